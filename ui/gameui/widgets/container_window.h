// Paged containers: ZGUI::SContainerWindow ("ZGUI/ContainerWindow") keeps a row or column of equal
// pages (its own children, "ZGUI/ContainerPage" windows with numbered slots) and moves each page;
// ZGUI::SContainerWindowEx ("ZGUI/ContainerWindowEx") keeps its pages inside one auto page that a
// window action moves as a whole, following the finger through eased steps. Both track one finger,
// start a drag past a distance or after a long press, slide on with inertia, resist being pulled
// past an end and dock the selected page at the datum point. Drawn by "Theme/ContainerWindow".
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "ui/gameui/widgets/common_window.h"
#include "ui/gameui/widgets/game_window.h"
#include "zgui/interpolation.h"
#include "zgui/window.h"

namespace ZGUI {

class SContainerWindow;
class SContainerWindowEx;

// One page: child windows by slot index (an entry may be empty). Touches pass through the page
// itself to the container.
class SContainerPage : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/ContainerPage";

    SContainerPage(const String& type, const String& name);

    std::vector<Window*>& Slots() { return m_Slots; }
    const std::vector<Window*>& Slots() const { return m_Slots; }
    bool GetAutoSort() const { return m_AutoSort; }
    void SetAutoSortFlag(bool on) { m_AutoSort = on; }

    // Over the slot list, skipping empty and hidden entries; 0 when none.
    uint FirstVisibleSlot() const;
    uint LastVisibleSlot() const;
    // The n-th visible slot after (before) a slot, else the last (first) visible slot.
    uint NextVisibleSlot(uint slot, uint n) const;
    uint PrevVisibleSlot(uint slot, uint n) const;
    // The visible slot under a page coordinate along an axis, or the next one when the
    // coordinate lies in its second half; the last visible slot when none contains it.
    uint SlotAt(float c, bool horizontal) const;

    void onChildRemoved(WindowEventArgs& e) override;
    uint getMemoryUsage() const override;

protected:
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "SContainerPage" || Window::testClassName_impl(class_name);
    }

private:
    std::vector<Window*> m_Slots;
    bool m_AutoSort = false;
};

// Places the pages inside the auto page of an Ex container; one per container, replaced when
// loop changes.
class SWindowAction {
public:
    virtual ~SWindowAction() = default;
    virtual void PlaceAutoPage(SContainerWindowEx& c) = 0;
    virtual void MoveBy(const Vector2& delta, SContainerWindowEx& c) = 0;
    virtual void GetFirstPageIndex(SContainerWindowEx& c, uint& index) = 0;
};

// Lays the visible pages out one after the other from the action's first page.
void ArrangePages(SWindowAction& action, SContainerWindowEx& c);

class SNoLoopAction : public SWindowAction {
public:
    void PlaceAutoPage(SContainerWindowEx& c) override;
    void MoveBy(const Vector2& delta, SContainerWindowEx& c) override;
    void GetFirstPageIndex(SContainerWindowEx& c, uint& index) override;
};

class SLoopAction : public SWindowAction {
public:
    void PlaceAutoPage(SContainerWindowEx& c) override;
    void MoveBy(const Vector2& delta, SContainerWindowEx& c) override;
    void GetFirstPageIndex(SContainerWindowEx& c, uint& index) override;
};

class SContainerWindow : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/ContainerWindow";
    static constexpr int EventTouchDown = 185;
    static constexpr int EventTouchUp = 186;
    // The bit of the action flags under which a pending arrangement is registered: one the window
    // leaves free (its own bits would draw the container last, above its later siblings).
    static constexpr uint ArrangePending = 0x10000;
    // Slot indices at or beyond this are refused: a slot list grows to its largest index.
    static constexpr uint MaxSlots = 4096;
    // Page counts above this are refused: each page is a window of its own.
    static constexpr uint MaxPages = 1024;

    SContainerWindow(const String& type, const String& name);

    // ---- operations scripts call -----------------------------------------------------------
    virtual void SetLoop(bool on);
    virtual void SelectWindow(uint page, uint window);
    virtual void NextPage();
    virtual void LastPage();
    virtual bool SetPageNum(uint n);
    virtual bool AddPage(Window* window);
    virtual bool AddChild(uint page, uint slot, Window* window);
    virtual bool RemoveChild(uint page, uint slot);
    virtual void RemoveChildren();
    virtual void HideChildren();
    virtual void SetAutoSort(uint page, bool on);
    virtual void SetPageSize(float width, float height);
    virtual bool MoveChild(uint fromPage, uint fromSlot, uint toPage, uint toSlot);
    virtual void UpdateSlide(float elapsed);
    virtual void OnSelWndChanged(WindowEventArgs& args);
    virtual void MovePages(const Vector2& delta);
    virtual Window* GetSelectedWindow() const;
    virtual Window* GetPageWindow(uint page, uint slot) const;
    virtual void GetNextWindowPos(uint page, uint slot, uint n, uint& outPage, uint& outSlot) const;
    virtual void GetPrevWindowPos(uint page, uint slot, uint n, uint& outPage, uint& outSlot) const;
    virtual void GetWindowAtPos(float c, bool horizontal, uint& outPage, uint& outSlot) const;
    virtual void GetFirstWindowPos(uint& outPage, uint& outSlot) const;
    virtual void GetLastWindowPos(uint& outPage, uint& outSlot) const;
    virtual void PerformArrange();
    virtual void CheckDragStart(const Vector2& position);
    virtual void EndDrag(const Vector2& position);
    virtual void BeginDrag(const Vector2& position);
    virtual void DragMove(const Vector2& position, const Vector2& previous);
    virtual void UpdateMovingState(const Vector2& delta);

    float GetWndSpace() const { return m_WndSpace; }
    void SetWndSpace(float space);
    void ArangeChildWindow() { RequestArrange(); }
    uint GetSelPageIdx() const { return m_CurPage; }
    void SetSinglePage(bool on);
    void SetAutoDocking(uint on) { m_AutoDocking = on != 0; }
    void DirectMovePage(uint page, uint window);
    int GetMovingState() const { return m_MovingState; }
    uint IsDraging() const { return m_Dragging ? 1 : 0; }
    void StopSlide();

    // ---- values behind the properties and the tests ------------------------------------------
    bool IsHorizontal() const { return m_DragType != 0; }
    void SetDragType(int type) { m_DragType = type; }
    bool GetLoop() const { return m_Loop; }
    bool GetAutoDocking() const { return m_AutoDocking; }
    bool GetAutoArrange() const { return m_AutoArrange; }
    void SetAutoArrange(bool on) { m_AutoArrange = on; }
    int GetDatumType() const { return m_DatumType; }
    void SetDatumType(int type) { m_DatumType = type; }
    const UVector2& GetDatumPoint() const { return m_DatumPoint; }
    void SetDatumPoint(const UVector2& p) { m_DatumPoint = p; }
    float GetSensitivity() const { return m_Sensitivity; }
    void SetSensitivity(float s) { m_Sensitivity = s; }
    float GetAutoMoveThreshold() const { return m_AutoMoveThreshold; }
    void SetAutoMoveThreshold(float t) { m_AutoMoveThreshold = t; }
    const String& GetTopOrLeftEdge() const { return m_TopOrLeftEdge; }
    const String& GetBottomOrRightEdge() const { return m_BottomOrRightEdge; }
    void SetTopOrLeftEdge(const String& image);
    void SetBottomOrRightEdge(const String& image);
    uint GetPageNum() const { return m_PageNum; }
    uint GetPrevPage() const { return m_PrevPage; }
    uint GetSelWindowIdx() const { return m_SelWnd; }
    bool IsSinglePage() const { return m_SinglePage; }
    int GetSlideMode() const { return m_SlideMode; }
    const Vector2& GetPageSize() const { return m_PageSize; }
    const Vector2& GetDragOffset() const { return m_DragOffset; }
    bool IsSnapRequested() const { return m_Snap; }
    bool IsArrangePending() const { return (getActionFlags() & ArrangePending) != 0; }
    // Page i, or null beyond the children.
    virtual Window* PageAt(uint i) const { return getChildAtIdx(i); }
    // After the moving state changed in a way that may need docking: dock or pick the end page.
    void ReapplyMovingState();

    // ---- window operations ---------------------------------------------------------------------
    void onTouchDown(TouchEventArgs& e) override;
    void onTouchMove(TouchEventArgs& e) override;
    void onTouchUp(TouchEventArgs& e) override;
    void notifyTouchDown(TouchEventArgs& e) override;
    void notifyTouchMove(TouchEventArgs& e) override;
    void notifyTouchUp(TouchEventArgs& e) override;
    void updateSelf(float elapsed) override;
    void updateAutoActions(float elapsed) override;
    void onChildRemoved(WindowEventArgs& e) override;
    uint getMemoryUsage() const override;

    // A page lost a slot window: a finger tracked on it is let go.
    void NotifySubtreeWindowRemoved(Window* window);

protected:
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "SContainerWindow" || Window::testClassName_impl(class_name);
    }
    // False, after a log line, for a page count beyond MaxPages.
    bool PageNumOk(uint n) const;

    friend class SNoLoopAction;
    friend class SLoopAction;
    friend void ArrangePages(SWindowAction& action, SContainerWindowEx& c);

    void RequestArrange();
    void ClearArrangeRequest() { endAutoAction(ArrangePending); }
    float Along(const Vector2& v) const { return IsHorizontal() ? v.d_x : v.d_y; }
    float& Along(Vector2& v) const { return IsHorizontal() ? v.d_x : v.d_y; }
    float PageExtent() const { return Along(m_PageSize); }
    float Extent() const { return IsHorizontal() ? getPixelSize().d_width : getPixelSize().d_height; }
    Vector2 AxisVector(float v) const { return IsHorizontal() ? Vector2(v, 0) : Vector2(0, v); }
    void SetAlong(Window* w, float c) const;
    static Vector2 PosOf(const Window* w);
    static bool Shown(const Window* w) { return w && w->isVisible(true); }
    // Where c lies along an axis of the pages' own frame: before the first page (when they do not
    // loop), on a shown page (page: that one, or the next when c is past its middle), or past them.
    enum class EPagePos { Before, On, Past };
    EPagePos PageUnder(float c, bool horizontal, uint& page) const;
    SContainerPage* SlotPage(uint page) const;
    uint LastVisiblePage() const;
    Vector2 Datum() const;
    Vector2 Anchor() const;
    Vector2 DockOffset(bool flag) const;
    int ComputeMovingState(const Vector2& delta) const;
    void SetMovingState(int state);
    void FireSelection();
    bool TrackTouch(TouchEventArgs& e);
    // A finger that went down on an item the player can lift belongs to the item, not the pages.
    bool OnLiftableItem(const Window* w) const;
    void TrackedMove(TouchEventArgs& e);
    void ReleaseTouch(const Vector2& position);
    // Zero or negative page sizes lay nothing out.
    bool PageSizeUsable(const char* op) const;
    void StopPages(bool finish);

    int m_DragType = 1;
    uint m_CurPage = 0;
    uint m_PrevPage = 0;
    uint m_SelWnd = 0;
    uint m_PageNum = 0;
    uint m_PageAtTouchDown = 0;
    float m_WndSpace = 0;
    float m_TouchDownTime = 0;
    float m_Sensitivity = 0.0016f;
    float m_AutoMoveThreshold = 200;
    bool m_SinglePage = false;
    bool m_Dragging = false;
    bool m_Snap = false;
    bool m_AutoDocking = false;
    bool m_AutoArrange = true;
    bool m_Loop = false;
    int m_SlideMode = 0;
    Vector2 m_TouchDownPoint;
    Vector2 m_DragOffset;
    Vector2 m_PageSize;
    UVector2 m_DatumPoint;
    int m_DatumType = 0;
    int m_MovingState = 0;
    String m_TopOrLeftEdge;
    String m_BottomOrRightEdge;
    Vector2 m_OvershootClamp;
    Vector2 m_SlideVelocity;
    Vector2 m_SlideAcceleration;
    Vector2 m_MoveAccumulator;
    Vector2 m_MeasuredVelocity;
    Vector2 m_LastTouchPoint;
    float m_SampleTime = 0;
    bool m_TouchActive = false;
    int m_TouchId = -1;
    // The window the tracked finger went down on; cleared when it leaves the tree.
    Window* m_TouchWindow = nullptr;
};

class SContainerWindowEx : public SContainerWindow {
    ZGUI_ELEMENT_PROPERTY_SET(SContainerWindow)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/ContainerWindowEx";
    static const char* const AutoPageSuffix;  // "__auto_container_page__"

    SContainerWindowEx(const String& type, const String& name);
    ~SContainerWindowEx() override;

    void SetLoop(bool on) override;
    void SelectWindow(uint page, uint window) override;
    void NextPage() override;
    void LastPage() override;
    bool SetPageNum(uint n) override;
    bool AddPage(Window* window) override;
    bool AddChild(uint page, uint slot, Window* window) override;
    bool RemoveChild(uint page, uint slot) override;
    void RemoveChildren() override;
    void HideChildren() override;
    void SetAutoSort(uint page, bool on) override;
    void SetPageSize(float width, float height) override;
    bool MoveChild(uint fromPage, uint fromSlot, uint toPage, uint toSlot) override;
    void UpdateSlide(float elapsed) override;
    void MovePages(const Vector2& delta) override;
    Window* GetPageWindow(uint page, uint slot) const override;
    void GetNextWindowPos(uint page, uint slot, uint n, uint& outPage, uint& outSlot) const override;
    void GetPrevWindowPos(uint page, uint slot, uint n, uint& outPage, uint& outSlot) const override;
    void GetWindowAtPos(float c, bool horizontal, uint& outPage, uint& outSlot) const override;
    void GetFirstWindowPos(uint& outPage, uint& outSlot) const override;
    void GetLastWindowPos(uint& outPage, uint& outSlot) const override;
    void PerformArrange() override;
    void EndDrag(const Vector2& position) override;
    void BeginDrag(const Vector2& position) override;
    void DragMove(const Vector2& position, const Vector2& previous) override;
    void UpdateMovingState(const Vector2& delta) override;

    void RemovePageChildren(uint page);
    Window* GetAutoPage() const { return m_AutoPage; }
    Window* PageAt(uint i) const override { return m_AutoPage ? m_AutoPage->getChildAtIdx(i) : nullptr; }
    size_t QueuedSteps() const { return m_Queue.size(); }
    SWindowAction* GetWindowAction() const { return m_Action.get(); }

    void initialiseComponents() override;
    void onChildRemoved(WindowEventArgs& e) override;
    uint getMemoryUsage() const override;

protected:
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "SContainerWindowEx" || SContainerWindow::testClassName_impl(class_name);
    }

private:
    friend class SNoLoopAction;
    friend class SLoopAction;
    friend void ArrangePages(SWindowAction& action, SContainerWindowEx& c);

    void ResizeAutoPage();
    void ArrangeAndPlace();
    void QueueFollowStep(float x);
    void ApplyFollowStep(float s);
    // The auto page moves, decelerating, until the current page sits at 0 along the axis.
    void DockAutoPage();
    bool OnAutoPageMoved(const EventArgs& e);

    std::vector<SQuadraticInterpolation<float>> m_Queue;
    Window* m_AutoPage = nullptr;
    std::unique_ptr<SWindowAction> m_Action;
    float m_Consumed = 0;
};

class SContainerPageFactory : public SGameWindowFactory<SContainerPage> {
public:
    SContainerPageFactory() : SGameWindowFactory<SContainerPage>(SContainerPage::WidgetTypeName) {}
};

class SContainerWindowFactory : public SGameWindowFactory<SContainerWindow> {
public:
    SContainerWindowFactory() : SGameWindowFactory<SContainerWindow>(SContainerWindow::WidgetTypeName) {}
};

class SContainerWindowExFactory : public SGameWindowFactory<SContainerWindowEx> {
public:
    SContainerWindowExFactory() : SGameWindowFactory<SContainerWindowEx>(SContainerWindowEx::WidgetTypeName) {}
};

// "Theme/ContainerWindow": the common game window's drawing; nothing after the children, and
// queued after them.
class SFalContainerWindow : public SFalCommonWindow {
public:
    static const char* const TypeName;
    explicit SFalContainerWindow(const String& type) : SFalCommonWindow(type) {}
    void renderAfter() override {}
    bool queueAfter() override { return true; }
};

}  // namespace ZGUI

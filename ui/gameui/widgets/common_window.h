// ZGUI::SCommonWindow ("ZGUI/CommonWindow"): a framed panel moved by its head strip and resized
// by its edges and corners, by touch or mouse, within a unified minimum and maximum size; drawn
// by "Theme/CommonWindow". ZGUI::SSwitchWindow ("ZGUI/SSwitchWindow"): stops the touch
// notifications that climb from its subtree and reports them as its events 185, 187 and 186.
// Main thread only.
#pragma once

#include "ui/gameui/widgets/game_window.h"
#include "zgui/window.h"
#include "zgui/window_renderer.h"

namespace ZGUI {

class SCommonWindow : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/CommonWindow";

    // Zones of TrackPos.
    enum Zone : uint32_t {
        ZoneNone = 0,
        ZoneMove = 1,
        ZoneTopLeft = 2,
        ZoneTopRight = 3,
        ZoneBottomLeft = 4,
        ZoneBottomRight = 5,
        ZoneTop = 6,
        ZoneLeft = 7,
        ZoneBottom = 8,
        ZoneRight = 9
    };

    SCommonWindow(const String& type, const String& name) : Window(type, name) {}

    // The zone of a point in window coordinates, from the look's areas "trackInner" and "Head".
    uint32_t TrackPos(const Vector2& p) const;

    bool GetDragMoveable() const { return m_DragMoveable; }
    void SetDragMoveable(bool on) { m_DragMoveable = on; }
    bool GetDragSizeable() const { return m_DragSizeable; }
    void SetDragSizeable(bool on) { m_DragSizeable = on; }
    const UVector2& GetMinSize() const { return m_MinSize; }
    void SetMinSize(const UVector2& size) { m_MinSize = size; }
    const UVector2& GetMaxSize() const { return m_MaxSize; }
    void SetMaxSize(const UVector2& size) { m_MaxSize = size; }
    bool IsMoving() const { return m_Moving; }
    bool IsSizing() const { return m_Sizing; }

    void onMouseButtonDown(MouseEventArgs& e) override;
    void onTouchDown(TouchEventArgs& e) override;
    void onMouseMove(MouseEventArgs& e) override;
    void onTouchMove(TouchEventArgs& e) override;
    void onMouseButtonUp(MouseEventArgs& e) override;
    void onTouchUp(TouchEventArgs& e) override;
    uint getMemoryUsage() const override;

protected:
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "SCommonWindow" || Window::testClassName_impl(class_name);
    }

private:
    void Press(const Vector2& screen);
    void Drag(const Vector2& screen);
    void Release();

    UVector2 m_MaxSize{UDim(1, 0), UDim(1, 0)};
    UVector2 m_MinSize{UDim(0, 0), UDim(0, 0)};
    bool m_DragMoveable = false;
    bool m_DragSizeable = false;
    bool m_Moving = false;
    bool m_Sizing = false;
    Vector2 m_DragPoint{0.0f, 0.0f};
    uint32_t m_Zone = ZoneNone;
};

class SSwitchWindow : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/SSwitchWindow";
    static constexpr int EventTouchDown = 185;
    static constexpr int EventTouchUp = 186;
    static constexpr int EventTouchMove = 187;

    SSwitchWindow(const String& type, const String& name) : Window(type, name) {}

    void notifyTouchDown(TouchEventArgs& e) override { fireWindowEvent(EventTouchDown, e); }
    void notifyTouchMove(TouchEventArgs& e) override { fireWindowEvent(EventTouchMove, e); }
    void notifyTouchUp(TouchEventArgs& e) override { fireWindowEvent(EventTouchUp, e); }

protected:
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "SSwitchWindow" || Window::testClassName_impl(class_name);
    }
};

class SCommonWindowFactory : public SGameWindowFactory<SCommonWindow> {
public:
    SCommonWindowFactory() : SGameWindowFactory<SCommonWindow>(SCommonWindow::WidgetTypeName) {}
};

class SSwitchWindowFactory : public SGameWindowFactory<SSwitchWindow> {
public:
    SSwitchWindowFactory() : SGameWindowFactory<SSwitchWindow>(SSwitchWindow::WidgetTypeName) {}
};

// "Theme/CommonWindow": state "WF" while the window's "FrameEnabled" property is true, else "NF",
// with "D" appended while the window is disabled.
class SFalCommonWindow : public WindowRenderer {
public:
    static const char* const TypeName;
    explicit SFalCommonWindow(const String& type) : WindowRenderer(type, "Window") {}
    void render() override;
};

}  // namespace ZGUI

// The tab control: a content pane showing one tab at a time and a scrollable row of tab buttons
// that the window renderer makes. UI thread only.
#pragma once

#include "zgui/window.h"
#include "zgui/window_renderer.h"
#include "zgui/elements/button_base.h"
#include "zgui/elements/element_properties.h"

#include <vector>

namespace ZGUI {

class TabButton : public ButtonBase {
public:
    static constexpr const char* WidgetTypeName = "ZGUI/TabButton";

    TabButton(const String& type, const String& name)
        : ButtonBase(type, name), d_dragging(false), d_targetWindow(nullptr) {}
    ~TabButton() override {}

    // Takes the content window's text as the button text.
    void setTargetWindow(Window* wnd);
    Window* getTargetWindow() const { return d_targetWindow; }
    bool isDragging() const { return d_dragging; }

    virtual void onClicked(WindowEventArgs& e);

    void onMouseMove(MouseEventArgs& e) override;
    void onMouseWheel(MouseEventArgs& e) override;
    void onMouseButtonDown(MouseEventArgs& e) override;
    void onMouseButtonUp(MouseEventArgs& e) override;
    void onTouchDown(TouchEventArgs& e) override;
    void onTouchUp(TouchEventArgs& e) override;
    void onTouchMove(TouchEventArgs& e) override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "TabButton" || ButtonBase::testClassName_impl(class_name);
    }

    bool d_dragging;
    Window* d_targetWindow;
};

class TabControlWindowRenderer : public WindowRenderer {
public:
    explicit TabControlWindowRenderer(const String& name) : WindowRenderer(name, "TabControl") {}
    // A new tab button window of that name.
    virtual Window* createTabButton(const String& name) const = 0;
};

class TabControl : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/TabControl";
    static const char* const ContentPaneNameSuffix;      // "__auto_TabPane__"
    static const char* const TabButtonPaneNameSuffix;    // "__auto_TabPane__Buttons"
    static const char* const ButtonScrollLeftSuffix;     // "__auto_TabPane__ScrollLeft"
    static const char* const ButtonScrollRightSuffix;    // "__auto_TabPane__ScrollRight"

    enum TabPanePosition { Top = 0, Bottom = 1 };

    TabControl(const String& type, const String& name);
    ~TabControl() override {}

    Window* getTabPane() const;
    Window* getTabButtonPane() const;
    TabButton* createTabButton(const String& name) const;
    String makeButtonName(Window* wnd) const;
    // Only for a child of the content pane.
    void removeTab(const String& name);
    void removeTab_impl(Window* wnd);
    size_t getTabButtonCount() const { return d_tabButtonVector.size(); }
    TabButton* getTabButtonAtIdx(size_t idx) const {
        return idx < d_tabButtonVector.size() ? d_tabButtonVector[idx] : nullptr;
    }
    float getFirstTabOffset() const { return d_firstTabOffset; }

    const UDim& getTabHeight() const { return d_tabHeight; }
    void setTabHeight(const UDim& height);
    const UDim& getTabTextPadding() const { return d_tabPadding; }
    void setTabTextPadding(const UDim& padding);
    TabPanePosition getTabPanePosition() const { return d_tabPanePos; }
    void setTabPanePosition(TabPanePosition pos);

    void drawSelf(bool) override {}
    virtual void addButtonForTabContent(Window* wnd);
    virtual void removeButtonForTabContent(Window* wnd);
    virtual void selectTab_impl(Window* wnd);
    virtual void makeTabVisible_impl(Window* wnd);
    virtual void onSelectionChanged(WindowEventArgs& e);

    void initialiseComponents() override;
    void performChildWindowLayout() override;
    void onFontChanged(WindowEventArgs& e) override;
    bool validateWindowRenderer(const String& name) const override { return name == "TabControl"; }

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "TabControl" || Window::testClassName_impl(class_name);
    }
    // A content window added to the control becomes a tab: it goes into the content pane with its
    // button, and the first tab shows.
    void addChild_impl(Window* wnd, bool atFront) override;
    void removeChild_impl(Window* wnd) override;
    // The tabs are written as the control's own children, after its look-made ones, so that
    // reading them back adds them as tabs; their buttons are made again from them.
    int writeChildWindowsXML(XMLSerializer& xml_stream) const override;
    bool writesChildInPlace(const Window& descendant) const override;

    Window* findComponent(const char* suffix, bool logMissing) const;
    void calculateTabButtonSizePosition(size_t index);
    bool handleTabButtonClicked(const EventArgs& e);
    bool handleScrollPane(const EventArgs& e);
    bool handleDraggedPane(const EventArgs& e);
    bool handleWheeledPane(const EventArgs& e);

    UDim d_tabHeight;
    UDim d_tabPadding;
    std::vector<TabButton*> d_tabButtonVector;
    float d_firstTabOffset;
    TabPanePosition d_tabPanePos;
    float d_btGrabPos;
};

}  // namespace ZGUI

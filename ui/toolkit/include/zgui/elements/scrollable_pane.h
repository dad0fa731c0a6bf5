// The scrollable pane: a content pane larger than the pane, seen through a viewport with a
// vertical and a horizontal scrollbar that show when the content does not fit. UI thread only.
#pragma once

#include "zgui/event.h"
#include "zgui/window.h"
#include "zgui/window_renderer.h"
#include "zgui/elements/element_properties.h"

namespace ZGUI {

class Scrollbar;
class ScrolledContainer;

class ScrollablePaneWindowRenderer : public WindowRenderer {
public:
    explicit ScrollablePaneWindowRenderer(const String& name) : WindowRenderer(name, "ScrollablePane") {}
    // Where content shows, given the scrollbars' current visibility; only its size is used.
    virtual Rect getViewableArea() const = 0;
};

class ScrollablePane : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/ScrollablePane";
    static const char* const VertScrollbarNameSuffix;  // "__auto_vscrollbar__"
    static const char* const HorzScrollbarNameSuffix;  // "__auto_hscrollbar__"
    static const char* const ScrolledContainerNameSuffix;  // "__auto_container__"

    // Creates the content pane as a child.
    ScrollablePane(const String& type, const String& name);
    ~ScrollablePane() override {}

    ScrolledContainer* getContentPane() const;
    Scrollbar* getVertScrollbar() const;
    Scrollbar* getHorzScrollbar() const;

    bool isVertScrollbarAlwaysShown() const { return d_forceVertScroll; }
    void setShowVertScrollbar(bool setting);
    bool isHorzScrollbarAlwaysShown() const { return d_forceHorzScroll; }
    void setShowHorzScrollbar(bool setting);

    bool isContentPaneAutoSized() const;
    void setContentPaneAutoSized(bool setting);
    const Rect& getContentPaneArea() const;
    void setContentPaneArea(const Rect& area);

    // Fractions of the viewable size; a pixel is the least step and overlap.
    float getHorizontalStepSize() const { return d_horzStep; }
    void setHorizontalStepSize(float step);
    float getHorizontalOverlapSize() const { return d_horzOverlap; }
    void setHorizontalOverlapSize(float overlap);
    float getVerticalStepSize() const { return d_vertStep; }
    void setVerticalStepSize(float step);
    float getVerticalOverlapSize() const { return d_vertOverlap; }
    void setVerticalOverlapSize(float overlap);
    // Fractions of the document; 0 for an empty document.
    float getHorizontalScrollPosition() const;
    void setHorizontalScrollPosition(float position);
    float getVerticalScrollPosition() const;
    void setVerticalScrollPosition(float position);

    Rect getViewableArea() const;

    void initialiseComponents() override;
    void destroy() override;
    bool validateWindowRenderer(const String& name) const override { return name == "ScrollablePane"; }

    virtual void onContentPaneChanged(WindowEventArgs& e);
    virtual void onVertScrollbarModeChanged(WindowEventArgs& e);
    virtual void onHorzScrollbarModeChanged(WindowEventArgs& e);
    virtual void onAutoSizeSettingChanged(WindowEventArgs& e);
    virtual void onContentPaneScrolled(WindowEventArgs& e);

    void onSized(WindowEventArgs& e) override;
    void onMouseWheel(MouseEventArgs& e) override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "ScrollablePane" || Window::testClassName_impl(class_name);
    }
    // Component windows ("__auto_" names) and stray direct children leave the pane itself;
    // any other window leaves the content pane.
    void removeChild_impl(Window* wnd) override;

    void configureScrollbars();
    bool isVertScrollbarNeeded() const;
    bool isHorzScrollbarNeeded() const;
    void updateContainerPosition();
    bool handleScrollChange(const EventArgs& e);
    bool handleContentAreaChange(const EventArgs& e);
    bool handleAutoSizePaneChanged(const EventArgs& e);

    bool d_forceVertScroll;
    bool d_forceHorzScroll;
    Rect d_contentRect;
    float d_vertStep;
    float d_vertOverlap;
    float d_horzStep;
    float d_horzOverlap;
    Event::Connection d_contentChangedConn;
    Event::Connection d_autoSizeChangedConn;
};

}  // namespace ZGUI

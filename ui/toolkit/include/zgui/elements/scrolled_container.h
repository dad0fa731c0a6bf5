// The content panes that scrolling widgets put between themselves and their content: the clipped
// container keeps a clip area set by its owner; the scrolled container measures the area its
// children cover and announces every change. UI thread only.
#pragma once

#include "zgui/event.h"
#include "zgui/window.h"
#include "zgui/elements/element_properties.h"

#include <map>

namespace ZGUI {

class ClippedContainer : public Window {
public:
    static constexpr const char* WidgetTypeName = "ClippedContainer";

    ClippedContainer(const String& type, const String& name);
    ~ClippedContainer() override {}

    const Rect& getClipArea() const { return d_clipArea; }
    Window* getClipperWindow() const { return d_clipperWindow; }
    // Each redraws and refreshes the cached clipping only on a new value.
    void setClipArea(const Rect& r);
    void setClipperWindow(Window* w);

    using Window::drawSelf;
    virtual void drawSelf(const RenderingContext&) {}

    // Also fires EventChildRemoved, so that the owner drops windows that are going away.
    void onChildRemoved(WindowEventArgs& e) override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "ClippedContainer" || Window::testClassName_impl(class_name);
    }

    Rect d_clipArea;
    Window* d_clipperWindow;  // not owned
};

class ScrolledContainer : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ScrolledContainer";

    ScrolledContainer(const String& type, const String& name);
    ~ScrolledContainer() override;

    bool isContentPaneAutoSized() const { return d_autosizePane; }
    void setContentPaneAutoSized(bool setting);
    const Rect& getContentArea() const { return d_contentArea; }
    // Ignored while auto-sized; otherwise announced even when unchanged.
    void setContentArea(const Rect& area);
    // The pixel area covered by the children, always holding the origin.
    Rect getChildExtentsArea() const;

    virtual void onContentChanged(WindowEventArgs& e);
    virtual void onAutoSizeSettingChanged(WindowEventArgs& e);

    void onParentSized(WindowEventArgs& e) override;
    void onChildAdded(WindowEventArgs& e) override;
    void onChildRemoved(WindowEventArgs& e) override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "ScrolledContainer" || Window::testClassName_impl(class_name);
    }
    // The parent's size from this container's corner, clipped and hit-tested as the parent.
    Rect getUnclippedInnerRect_impl() const override;
    Rect getInnerRectClipper_impl() const override;
    Rect getHitTestRect_impl() const override;
    bool handleChildMoved(const EventArgs& e);
    void dropConnections(Window* child);

    Rect d_contentArea;
    bool d_autosizePane;
    std::multimap<Window*, Event::Connection> d_eventConnections;
};

}  // namespace ZGUI

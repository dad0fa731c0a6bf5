// The plain root window ("DefaultWindow") that can let pointer input fall through to the game,
// and the framed group box whose children live in its content pane. UI thread only.
#pragma once

#include "zgui/window.h"

namespace ZGUI {

class GUISheet : public Window {
public:
    static const char* const WidgetTypeName;  // "DefaultWindow"

    // Covers its parent, or the display as a root.
    GUISheet(const String& type, const String& name);
    ~GUISheet() override {}

    // A root sheet with mouse pass-through leaves what it gets itself unhandled.
    void onMouseMove(MouseEventArgs& e) override;
    void onMouseWheel(MouseEventArgs& e) override;
    void onMouseButtonDown(MouseEventArgs& e) override;
    void onMouseButtonUp(MouseEventArgs& e) override;
    void onMouseClicked(MouseEventArgs& e) override;
    void onMouseDoubleClicked(MouseEventArgs& e) override;
    void onMouseTripleClicked(MouseEventArgs& e) override;
    void onTouchDown(TouchEventArgs& e) override;
    void onTouchDoubleClick(TouchEventArgs& e) override;
    void onTouchUp(TouchEventArgs& e) override;
    void onTouchMove(TouchEventArgs& e) override;
    void onTouchClick(TouchEventArgs& e) override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "DefaultWindow" || class_name == "GUISheet" || Window::testClassName_impl(class_name);
    }
    bool moveToFront_impl(bool wasClicked) override;
    bool passesInputThrough() const { return !d_parent && isMousePassThroughEnabled(); }
    void passThrough(EventArgs& e) const {
        if (passesInputThrough() && e.handled != 0) --e.handled;
    }
};

class GroupBox : public Window {
public:
    static constexpr const char* WidgetTypeName = "ZGUI/GroupBox";
    static const char* const ContentPaneNameSuffix;  // "__auto_contentpane__"

    // A click inside does not raise the group box.
    GroupBox(const String& type, const String& name);
    ~GroupBox() override {}

    // Null when the look made none.
    Window* getContentPane() const;
    void initialiseComponents() override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "GroupBox" || Window::testClassName_impl(class_name);
    }
    void addChild_impl(Window* wnd, bool atFront) override;
    // Removing a child destroys it when it is destroyed by its parent.
    void removeChild_impl(Window* wnd) override;
    static bool isContentPaneName(const String& name);
};

}  // namespace ZGUI

// The clickable buttons: the base that tracks pushed, hover and selected, and the push button
// that reports a completed left click. UI thread only.
#pragma once

#include "zgui/window.h"
#include "zgui/elements/element_properties.h"

namespace ZGUI {

class ButtonBase : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    ButtonBase(const String& type, const String& name);
    ~ButtonBase() override {}

    uint getMemoryUsage() const override;

    bool isPushed() const { return d_pushed; }
    bool isHovering() const { return d_hovering; }
    bool isSelected() const { return d_selected; }
    // Fires EventSelectStateChanged with the new value stored, then redraws.
    void setSelected(bool select);

    virtual void onSelectStateChanged(WindowEventArgs& e);

    void onCaptureLost(WindowEventArgs& e) override;
    void onMouseLeaves(MouseEventArgs& e) override;
    void onMouseMove(MouseEventArgs& e) override;
    // A button swallows the wheel silently: no event, not handled.
    void onMouseWheel(MouseEventArgs& e) override;
    void onMouseButtonDown(MouseEventArgs& e) override;
    void onMouseButtonUp(MouseEventArgs& e) override;
    void onTouchDown(TouchEventArgs& e) override;
    void onTouchUp(TouchEventArgs& e) override;
    void onTouchMove(TouchEventArgs& e) override;
    void onTouchClick(TouchEventArgs& e) override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "ButtonBase" || Window::testClassName_impl(class_name);
    }
    // Hovering only while this button gets the pointer (the capture holder, else the window
    // under the mouse) and the position hits it.
    void updateHoverState(const Vector2& position);
    // True when the System's GUI sheet finds this window topmost at `position`.
    bool isTopmostAt(const Vector2& position) const;
    static Vector2 cursorPosition();

    bool d_pushed;
    bool d_hovering;
    bool d_selected;
};

class PushButton : public ButtonBase {
public:
    static constexpr const char* WidgetTypeName = "ZGUI/PushButton";

    PushButton(const String& type, const String& name) : ButtonBase(type, name) {}
    ~PushButton() override {}

    virtual void onClicked(WindowEventArgs& e);

    // Clicks only from a left release over this button; touches never click.
    void onMouseButtonUp(MouseEventArgs& e) override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "PushButton" || ButtonBase::testClassName_impl(class_name);
    }
};

}  // namespace ZGUI

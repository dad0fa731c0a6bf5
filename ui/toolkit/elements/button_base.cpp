// The button base with its "Selected" property, and the push button's click.
#include "zgui/elements/button_base.h"

#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/mouse_cursor.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"

namespace ZGUI {

// Setting the property runs setSelected(), so a changed value fires the event and redraws, while
// an equal one does nothing.
ZGUI_ELEMENT_PROPERTY(ButtonProperties, Selected, ButtonBase, "Selected",
                      "Property to get/set the selecting state of the button. Value is either \"True\" or \"False\".",
                      "bool", "False", true, false, PropertyHelper::boolToString(w->isSelected()),
                      w->setSelected(PropertyHelper::stringToBool(v)))

ClassPropertyTable& ButtonBase::Initializer() {
    // The table holds the address of the property, so both are static; the property is built first
    // and therefore outlives the table.
    static ButtonProperties::Selected selected;
    static ClassPropertyTable table{&selected};
    return table;
}

ButtonBase::ButtonBase(const String& type, const String& name)
    : Window(type, name), d_pushed(false), d_hovering(false), d_selected(false) {}

uint ButtonBase::getMemoryUsage() const {
    return Window::getMemoryUsage() + uint(sizeof(d_pushed) + sizeof(d_hovering) + sizeof(d_selected));
}

void ButtonBase::setSelected(bool select) {
    if (d_selected == select) return;
    // The flag is written before the event, because handlers and overrides such as the radio
    // button's read isSelected() to learn the new state.
    d_selected = select;
    WindowEventArgs args(this);
    onSelectStateChanged(args);
    invalidate();
}

void ButtonBase::onSelectStateChanged(WindowEventArgs& e) { fireWindowEvent(EventSelectStateChanged, e); }

Vector2 ButtonBase::cursorPosition() {
    MouseCursor* cursor = MouseCursor::getSingletonPtr();
    return cursor ? cursor->getPosition() : Vector2(0, 0);
}

// Asks the GUI sheet which window lies at the point, so a button covered by another gets false.
// Without a system or a sheet the answer is also false.
bool ButtonBase::isTopmostAt(const Vector2& position) const {
    System* sys = System::getSingletonPtr();
    Window* sheet = sys ? sys->getGUISheet() : nullptr;
    return sheet && sheet->getTargetChildAtPosition(position, false) == this;
}

// A window that holds the capture is the only one that can hover. Without one, the window under
// the cursor counts, and the given position must also hit this button.
void ButtonBase::updateHoverState(const Vector2& position) {
    const bool old = d_hovering;
    d_hovering = false;
    Window* receiver = getCaptureWindow();
    if (!receiver) {
        System* sys = System::getSingletonPtr();
        receiver = sys ? sys->getTargetWindow(cursorPosition(), false) : nullptr;
    }
    if (receiver == this && isHit(position, false)) d_hovering = true;
    if (d_hovering != old) invalidate();
}

void ButtonBase::onCaptureLost(WindowEventArgs& e) {
    Window::onCaptureLost(e);
    // The pushed state ends here and not in the release handlers, so a press that loses the
    // capture for another reason ends as well.
    d_pushed = false;
    updateHoverState(getUnprojectedPosition(cursorPosition()));
    invalidate();
    ++e.handled;
}

void ButtonBase::onMouseLeaves(MouseEventArgs& e) {
    Window::onMouseLeaves(e);
    d_hovering = false;
    invalidate();
    ++e.handled;
}

void ButtonBase::onMouseMove(MouseEventArgs& e) {
    Window::onMouseMove(e);
    updateHoverState(e.position);
    ++e.handled;
}

void ButtonBase::onMouseWheel(MouseEventArgs&) {}

void ButtonBase::onMouseButtonDown(MouseEventArgs& e) {
    Window::onMouseButtonDown(e);
    if (e.button != LeftButton) return;
    // The button counts as pushed only if it gets the capture, yet the event is marked handled
    // either way.
    if (captureInput()) {
        d_pushed = true;
        updateHoverState(e.position);
        invalidate();
    }
    ++e.handled;
}

void ButtonBase::onMouseButtonUp(MouseEventArgs& e) {
    Window::onMouseButtonUp(e);
    if (e.button != LeftButton) return;
    releaseInput();
    ++e.handled;
}

// A touch press sets the same pushed and hover state as the left mouse button.
void ButtonBase::onTouchDown(TouchEventArgs& e) {
    Window::onTouchDown(e);
    if (captureInput()) {
        d_pushed = true;
        updateHoverState(e.position);
        invalidate();
    }
    ++e.handled;
}

void ButtonBase::onTouchUp(TouchEventArgs& e) {
    Window::onTouchUp(e);
    releaseInput();
    ++e.handled;
}

void ButtonBase::onTouchMove(TouchEventArgs& e) {
    Window::onTouchMove(e);
    updateHoverState(e.position);
    ++e.handled;
}

void ButtonBase::onTouchClick(TouchEventArgs& e) {
    Window::onTouchClick(e);
    releaseInput();
    ++e.handled;
}

// ---- push button ---------------------------------------------------------------------------------

void PushButton::onClicked(WindowEventArgs& e) { fireWindowEvent(EventClicked, e); }

// Clicks only when the press began on this button, which d_pushed records.
void PushButton::onMouseButtonUp(MouseEventArgs& e) {
    if (e.button == LeftButton && d_pushed) {
        // The topmost window at the release decides: a covered button does not click.
        if (isTopmostAt(cursorPosition())) {
            WindowEventArgs args(this);
            onClicked(args);
        }
        ++e.handled;
    }
    // The base handler runs last: it releases the capture, and onCaptureLost() clears the d_pushed
    // flag tested above.
    ButtonBase::onMouseButtonUp(e);
}

}  // namespace ZGUI

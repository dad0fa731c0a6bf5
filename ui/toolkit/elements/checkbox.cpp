// The check box's toggle and the radio button's group rule with its "RadioGroupID" property.
#include "zgui/elements/checkbox.h"

#include "zgui/input_event.h"
#include "zgui/property_helper.h"

namespace ZGUI {

// The state flips on release, and only if the press began here and the box is still topmost under
// the cursor. Dragging off before letting go leaves it unchanged.
void Checkbox::onMouseButtonUp(MouseEventArgs& e) {
    if (e.button == LeftButton && d_pushed) {
        if (isTopmostAt(cursorPosition())) setSelected(!isSelected());
        ++e.handled;
    }
    ButtonBase::onMouseButtonUp(e);
}

// Uses the position from the touch event, not the mouse cursor's.
void Checkbox::onTouchUp(TouchEventArgs& e) {
    if (d_pushed) {
        if (isTopmostAt(e.position)) setSelected(!isSelected());
        ++e.handled;
    }
    ButtonBase::onTouchUp(e);
}

// ---- radio button --------------------------------------------------------------------------------

ZGUI_ELEMENT_PROPERTY(RadioButtonProperties, GroupID, RadioButton, "RadioGroupID",
                      "Property to get/set the radio button group ID.  Value is an unsigned integer number.", "uint",
                      "0", true, false, PropertyHelper::uintToString(w->getGroupID()),
                      w->setGroupID(PropertyHelper::stringToUint(v)))

ClassPropertyTable& RadioButton::Initializer() {
    static RadioButtonProperties::GroupID groupID;
    static ClassPropertyTable table{&groupID};
    return table;
}

// A sibling has the same type name and the same group ID. The button itself also passes, so
// callers that mean the others must leave it out.
bool RadioButton::isGroupSibling(const Window* other) const {
    if (!other || other->getType() != getType()) return false;
    const RadioButton* rb = dynamic_cast<const RadioButton*>(other);
    return rb && rb->d_groupID == d_groupID;
}

// A selected button that joins a group wins there: the members already in it are cleared.
void RadioButton::setGroupID(uint group) {
    d_groupID = group;
    if (isSelected()) deselectOtherButtonsInGroup();
}

// The result may be this button itself. Without a parent there is no group to search, so it is
// null.
RadioButton* RadioButton::getSelectedButtonInGroup() const {
    if (!d_parent) return nullptr;
    for (size_t i = 0; i < d_parent->getChildCount(); ++i) {
        Window* child = d_parent->getChildAtIdx(i);
        if (!isGroupSibling(child)) continue;
        RadioButton* rb = static_cast<RadioButton*>(child);
        if (rb->isSelected()) return rb;
    }
    return nullptr;
}

void RadioButton::deselectOtherButtonsInGroup() const {
    if (!d_parent) return;
    // Clearing fires events whose handlers may change the children: walk by index, re-checked.
    for (size_t i = 0; i < d_parent->getChildCount(); ++i) {
        Window* child = d_parent->getChildAtIdx(i);
        if (child == this || !isGroupSibling(child)) continue;
        RadioButton* rb = static_cast<RadioButton*>(child);
        if (rb->isSelected()) rb->setSelected(false);
        // A handler may have detached this button, and the loop condition would then read through
        // a null parent.
        if (!d_parent) return;
    }
}

void RadioButton::onSelectStateChanged(WindowEventArgs& e) {
    // Only a button turning on clears the others. Each of those comes back here with isSelected()
    // false, so the recursion stops there.
    if (isSelected()) deselectOtherButtonsInGroup();
    invalidate();
    ButtonBase::onSelectStateChanged(e);
}

void RadioButton::onMouseButtonUp(MouseEventArgs& e) {
    if (e.button == LeftButton && d_pushed) {
        // Selects instead of toggling, so clicking the selected button changes nothing.
        if (isTopmostAt(cursorPosition())) setSelected(true);
        ++e.handled;
    }
    ButtonBase::onMouseButtonUp(e);
}

}  // namespace ZGUI

// Two-state buttons: the check box toggles per completed press, the radio button selects itself
// and clears the other selected buttons of its group among its siblings. UI thread only.
#pragma once

#include "zgui/elements/button_base.h"

namespace ZGUI {

class Checkbox : public ButtonBase {
public:
    static constexpr const char* WidgetTypeName = "ZGUI/Checkbox";

    Checkbox(const String& type, const String& name) : ButtonBase(type, name) {}
    ~Checkbox() override {}

    void onMouseButtonUp(MouseEventArgs& e) override;
    void onTouchUp(TouchEventArgs& e) override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "Checkbox" || ButtonBase::testClassName_impl(class_name);
    }
};

class RadioButton : public ButtonBase {
    ZGUI_ELEMENT_PROPERTY_SET(ButtonBase)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/RadioButton";

    RadioButton(const String& type, const String& name) : ButtonBase(type, name), d_groupID(0) {}
    ~RadioButton() override {}

    uint getGroupID() const { return d_groupID; }
    // A selected button clears the other selected members of its new group.
    void setGroupID(uint group);
    // The first selected sibling of this type and group (this button included), or null.
    RadioButton* getSelectedButtonInGroup() const;

    void onSelectStateChanged(WindowEventArgs& e) override;
    void onMouseButtonUp(MouseEventArgs& e) override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "RadioButton" || ButtonBase::testClassName_impl(class_name);
    }
    bool isGroupSibling(const Window* other) const;
    void deselectOtherButtonsInGroup() const;

    uint d_groupID;
};

}  // namespace ZGUI

// "Theme/TabControl": makes the tab control's buttons as windows of the type named by its
// "TabButtonType" property; draws nothing itself.
#pragma once

#include "zgui/elements/tab_control.h"

namespace ZGUI {

class ThemeTabControl : public TabControlWindowRenderer {
public:
    static const char* const TypeName;  // "Theme/TabControl"
    explicit ThemeTabControl(const String& type);

    void render() override {}
    // Null, logged, while no button type is set.
    Window* createTabButton(const String& name) const override;

    const String& getTabButtonType() const { return d_tabButtonType; }
    // Not checked against the window manager's types.
    void setTabButtonType(const String& type) { d_tabButtonType = type; }

private:
    String d_tabButtonType;
};

}  // namespace ZGUI

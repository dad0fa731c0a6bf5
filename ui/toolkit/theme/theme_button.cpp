// The button-family renderers.
#include "zgui/theme/theme_button.h"

#include "theme_log.h"
#include "zgui/property_helper.h"
#include "zgui/widget_look_feel.h"
#include "zgui/elements/button_base.h"
#include "zgui/theme/theme_imagery.h"

namespace ZGUI {

const char* const ThemeButton::TypeName = "Theme/Button";
const char* const ThemeToggleButton::TypeName = "Theme/ToggleButton";
const char* const ThemeSystemButton::TypeName = "Theme/SystemButton";
const char* const ThemeTabButton::TypeName = "Theme/TabButton";
const char* const ThemeTitlebar::TypeName = "Theme/Titlebar";

ThemeButton::ThemeButton(const String& type) : WindowRenderer(type, "Window") {}

void ThemeButton::render() {
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) {
        themeLog("ThemeButton::render: wlf is null. ");
        return;
    }
    // A window that is not a ButtonBase leaves this null, and it can then only be drawn as
    // Disabled or Normal.
    const ButtonBase* button = dynamic_cast<const ButtonBase*>(d_window);
    const bool pushed = button && button->isPushed();
    String state;
    if (d_window->isDisabled())
        state = "Disabled";
    else if (pushed)
        state = button->isHovering() ? "Pushed" : "PushedOff";
    else if (button && button->isSelected())
        state = "PushedOff";
    else
        state = "Normal";
    // The base name falls back before the renderer adds its prefix.
    if (state != "Normal" && !wlf->isStateImageryPresent(state)) state = "Normal";
    // A look lacking Pushed turns that state into Normal, which a selected toggle button renames
    // to SelectedNormal. The second presence test covers the prefixed name, and when that is
    // absent nothing is drawn.
    const String name = actualStateName(state);
    if (wlf->isStateImageryPresent(name)) wlf->getStateImagery(name).render(*d_window, d_window->getEffectiveScale());
}

// Runs on the state render has already settled, so the prefix is added to a name such as Disabled,
// giving SelectedDisabled. Without a window the name is returned unchanged.
String ThemeToggleButton::actualStateName(const String& name) const {
    const bool selected = d_window && PropertyHelper::stringToBool(d_window->getProperty("Selected"));
    return selected ? "Selected" + name : name;
}

}  // namespace ZGUI

// The menu renderers.
#include "zgui/theme/theme_menu.h"

#include "theme_log.h"
#include "zgui/widget_look_feel.h"
#include "zgui/theme/theme_imagery.h"

namespace ZGUI {

// Draws a menu bar from its look's "Enabled" or "Disabled" imagery and takes the area for its
// items from the look's "ItemRenderArea"; without a look, both methods log it, and the bar draws
// nothing and reports an empty area.
const char* const ThemeMenubar::TypeName = "Theme/Menubar";
const char* const ThemeMenuItem::TypeName = "Theme/MenuItem";
const char* const ThemePopupMenu::TypeName = "Theme/PopupMenu";

void ThemeMenubar::render() {
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) {
        themeLog("ThemeMenubar::render: wlf is null. ");
        return;
    }
    wlf->getStateImagery(d_window->isDisabled() ? "Disabled" : "Enabled")
        .render(*d_window, d_window->getEffectiveScale());
}

Rect ThemeMenubar::getItemRenderArea() const {
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) {
        themeLog("ThemeMenubar::getItemRenderArea: wlf is null. ");
        return Rect(0, 0, 0, 0);
    }
    return wlf->getNamedArea("ItemRenderArea").getArea().getPixelRect(*d_window);
}

}  // namespace ZGUI

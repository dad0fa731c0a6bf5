// The frame window and tooltip renderers.
#include "zgui/theme/theme_frame_window.h"

#include "theme_log.h"
#include "zgui/exceptions.h"
#include "zgui/widget_look_feel.h"
#include "zgui/elements/frame_window.h"
#include "zgui/theme/theme_imagery.h"

namespace ZGUI {

const char* const ThemeFrameWindow::TypeName = "Theme/FrameWindow";
const char* const ThemeTooltip::TypeName = "Theme/Tooltip";

namespace {

// The title and frame parts of the state and client area names.
String frameWindowTitleAndFrame(const FrameWindow* fw) {
    String parts = fw && fw->isTitlebarEnabled() ? "WithTitle" : "NoTitle";
    parts += fw && fw->isFrameEnabled() ? "WithFrame" : "NoFrame";
    return parts;
}

}  // namespace

void ThemeFrameWindow::render() {
    const FrameWindow* fw = dynamic_cast<const FrameWindow*>(d_window);
    if (fw && fw->isRolledUp()) return;
    String state = d_window->isDisabled() ? "Disabled" : (d_window->isActive() ? "Active" : "Inactive");
    state += frameWindowTitleAndFrame(fw);
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) {
        themeLog("ThemeFrameWindow::render: wlf is null. ");
        return;
    }
    wlf->getStateImagery(state).render(*d_window, d_window->getEffectiveScale());
}

Rect ThemeFrameWindow::getUnclippedInnerRect() const {
    const FrameWindow* fw = dynamic_cast<const FrameWindow*>(d_window);
    if (fw && fw->isRolledUp()) return Rect(0, 0, 0, 0);
    const String area = "Client" + frameWindowTitleAndFrame(fw);
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) {
        themeLog("ThemeFrameWindow::getUnclippedInnerRect: wlf is null. ");
        return Rect(0, 0, 0, 0);
    }
    try {
        return wlf->getNamedAreaPixelRect(area, *d_window, d_window->getUnclippedOuterRect());
    } catch (Exception&) {
        return Rect(0, 0, 0, 0);
    }
}

}  // namespace ZGUI

// The frame window and tooltip renderers.
#include "zgui/theme/theme_frame_window.h"

#include "theme_log.h"
#include "zgui/exceptions.h"
#include "zgui/formatted_rendered_string.h"
#include "zgui/widget_look_feel.h"
#include "zgui/elements/frame_window.h"
#include "zgui/theme/theme_imagery.h"

namespace ZGUI {

// Draws frame windows and tooltips from the state imagery of their look, and works out a frame
// window's client rectangle. A frame window's drawing and its client area build their names from
// the same title and frame parts, so the area used matches the frame drawn. A tooltip also writes
// its own text over its imagery and reports that text's extent as its size.
const char* const ThemeFrameWindow::TypeName = "Theme/FrameWindow";
const char* const ThemeTooltip::TypeName = "Theme/Tooltip";

namespace {

// The title and frame parts of the state and client area names.
String frameWindowTitleAndFrame(const FrameWindow* fw) {
    // An active window with a title bar but no frame gives "WithTitleNoFrame", hence the state
    // "ActiveWithTitleNoFrame" and the area "ClientWithTitleNoFrame". A null window counts as
    // having neither part.
    String parts = fw && fw->isTitlebarEnabled() ? "WithTitle" : "NoTitle";
    parts += fw && fw->isFrameEnabled() ? "WithFrame" : "NoFrame";
    return parts;
}

}  // namespace

void ThemeTooltip::render() {
    const WidgetLookFeel* wlf = getLookNFeel();
    const String state = d_window->isDisabled() ? "Disabled" : "Enabled";
    // The background is optional: with no look, or a look without this state, the text below is
    // still drawn.
    if (wlf && wlf->isStateImageryPresent(state)) wlf->getStateImagery(state).render(*d_window, d_window->getEffectiveScale());
    GeometryBuffer* buffer = d_window->getGeometryBuffer();
    if (!buffer) return;
    LeftAlignedRenderedString text(d_window->getRenderedString());
    text.format(d_window->getPixelSize());
    text.draw(*buffer, Point(0, 0), nullptr, nullptr, d_window->getEffectiveScale(),
              (d_window->getFlags() & (1u << Window::WF_UnderLine)) != 0,
              (d_window->getFlags() & (1u << Window::WF_Strikeout)) != 0);
}

Size ThemeTooltip::getTextSize() const {
    if (!d_window) return Size(0, 0);
    // A tooltip is for its text: it takes the text's size, where a look alone would leave it empty.
    const LeftAlignedRenderedString text(d_window->getRenderedString());
    return Size(text.getHorizontalExtent(), text.getVerticalExtent());
}

void ThemeFrameWindow::render() {
    const FrameWindow* fw = dynamic_cast<const FrameWindow*>(d_window);
    // A rolled-up window draws nothing here, and getUnclippedInnerRect gives it an empty client
    // area to match.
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
        // The area is measured against the unclipped outer rectangle. An exception from the lookup
        // or the measuring ends as an empty rectangle.
        return wlf->getNamedAreaPixelRect(area, *d_window, d_window->getUnclippedOuterRect());
    } catch (Exception&) {
        return Rect(0, 0, 0, 0);
    }
}

}  // namespace ZGUI

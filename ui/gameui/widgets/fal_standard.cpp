// The game's faces of the standard widgets that the standard renderers leave empty.
#include "ui/gameui/widgets/fal_standard.h"

#include "zgui/exceptions.h"
#include "zgui/formatted_rendered_string.h"
#include "zgui/widget_look_feel.h"
#include "zgui/elements/menu.h"
#include "zgui/elements/multi_line_editbox.h"
#include "zgui/elements/scrollable_pane.h"
#include "zgui/elements/scrollbar.h"
#include "zgui/elements/slider.h"
#include "zgui/elements/tab_control.h"
#include "zgui/elements/thumb.h"

#include <algorithm>
#include <cstring>

namespace ZGUI {

// Draws and measures six standard widgets: menu items, popup menus, tab buttons, sliders,
// scrollable panes and multi-line edit boxes. Their render methods first paint a state image if
// the look has one; menu items and tab buttons then draw their text over it. The slider also
// converts between its value and its thumb's position, and two widgets report the area their
// scrollbars leave free. SFalReplaceStandardFaces puts these classes into the registry by matching
// the names below, so a name that differs from the standard one would leave the standard renderer
// in place.
const char* const SFalStdMenuItem::TypeName = "Theme/MenuItem";
const char* const SFalStdPopupMenu::TypeName = "Theme/PopupMenu";
const char* const SFalStdTabButton::TypeName = "Theme/TabButton";
const char* const SFalStdSlider::TypeName = "Theme/Slider";
const char* const SFalStdScrollablePane::TypeName = "Theme/ScrollablePane";
const char* const SFalStdMultiLineEditbox::TypeName = "Theme/MultiLineEditbox";

namespace {

// Looks are optional here: a face without a look still shows its text.
void drawStateIfPresent(const WindowRenderer& wr, const Window& w, const String& state) {
    // Both checks come before the lookup, so a missing look or a look without this state simply
    // paints nothing.
    const WidgetLookFeel* wlf = wr.getLookNFeel();
    if (wlf && wlf->isStateImageryPresent(state)) wlf->getStateImagery(state).render(w, w.getEffectiveScale());
}

// Measures the text by itself, with no window size involved, so callers can use the result to
// centre the text or to size the item.
Size textExtent(const Window& w) {
    LeftAlignedRenderedString formatted(w.getRenderedString());
    return Size(formatted.getHorizontalExtent(), formatted.getVerticalExtent());
}

// The window's text at `at` (window pixels), in the window's own colours and scale.
void drawText(const Window& w, const Point& at) {
    GeometryBuffer* buffer = w.getGeometryBuffer();
    if (!buffer) return;
    LeftAlignedRenderedString formatted(w.getRenderedString());
    // The window's size is given to the formatter before drawing; the text's position comes only
    // from the caller's point.
    formatted.format(w.getPixelSize());
    formatted.draw(*buffer, at, nullptr, nullptr, w.getEffectiveScale(),
                   (w.getFlags() & (1u << Window::WF_UnderLine)) != 0,
                   (w.getFlags() & (1u << Window::WF_Strikeout)) != 0);
}

// The window less the scrollbars that show.
Rect lessVisibleBars(const Window& w, const Scrollbar* vert, const Scrollbar* horz) {
    // Starts from the full window at origin 0,0 and takes each visible bar off the right or bottom
    // edge. A null bar takes nothing.
    Rect area(Vector2(0, 0), w.getPixelSize());
    if (vert && vert->isVisible(true)) area.d_right -= vert->getPixelSize().d_width;
    if (horz && horz->isVisible(true)) area.d_bottom -= horz->getPixelSize().d_height;
    // Keeps the area from turning inside out: a window 10 wide with a bar 16 wide would have its
    // right edge at -6, and gets 0 instead, an empty area.
    area.d_right = std::max(area.d_right, area.d_left);
    area.d_bottom = std::max(area.d_bottom, area.d_top);
    return area;
}

}  // namespace

// ---- menu --------------------------------------------------------------------------------------------

void SFalStdMenuItem::render() {
    const MenuItem* item = dynamic_cast<const MenuItem*>(d_window);
    const bool hover = item && item->isHovering();
    // Disabled wins over hover. A window that is not a MenuItem leaves hover false and is painted
    // as Normal.
    drawStateIfPresent(*this, *d_window, d_window->isDisabled() ? "Disabled" : hover ? "Hover" : "Normal");
    const Size text = textExtent(*d_window);
    // Text starts at the left edge and is centred vertically: in an item 30 high, text 20 high
    // starts at y = 5.
    drawText(*d_window, Point(0, (d_window->getPixelSize().d_height - text.d_height) / 2));
}

// The item asks for exactly its text's extent, with no padding; without a window the size is zero.
Size SFalStdMenuItem::getItemPixelSize() const { return d_window ? textExtent(*d_window) : Size(0, 0); }

void SFalStdPopupMenu::render() { drawStateIfPresent(*this, *d_window, d_window->isDisabled() ? "Disabled" : "Enabled"); }

Rect SFalStdPopupMenu::getItemRenderArea() const {
    return d_window ? Rect(Vector2(0, 0), d_window->getPixelSize()) : Rect(0, 0, 0, 0);
}

// ---- tab button --------------------------------------------------------------------------------------

void SFalStdTabButton::render() {
    const ButtonBase* button = dynamic_cast<const ButtonBase*>(d_window);
    // Only the selected state is told apart; a window that is not a ButtonBase counts as Normal.
    drawStateIfPresent(*this, *d_window, button && button->isSelected() ? "Selected" : "Normal");
    const Size text = textExtent(*d_window);
    const Size sz = d_window->getPixelSize();
    drawText(*d_window, Point((sz.d_width - text.d_width) / 2, (sz.d_height - text.d_height) / 2));
}

// ---- slider ------------------------------------------------------------------------------------------

void SFalStdSlider::render() { drawStateIfPresent(*this, *d_window, d_window->isDisabled() ? "Disabled" : "Enabled"); }

// The pixels the thumb can move along the slider's axis: slider length less thumb length.
// updateThumb and getValueFromThumb both divide the track by this figure, which keeps them inverse
// to each other.
float SFalStdSlider::travel() const {
    const Slider* slider = dynamic_cast<const Slider*>(d_window);
    const Thumb* thumb = slider ? slider->getThumb() : nullptr;
    if (!thumb) return 0;
    const Size sz = slider->getPixelSize();
    const Size th = thumb->getPixelSize();
    // A thumb longer than its slider gives 0, not a negative distance.
    return std::max(isVertical() ? sz.d_height - th.d_height : sz.d_width - th.d_width, 0.0f);
}

void SFalStdSlider::updateThumb() {
    Slider* slider = dynamic_cast<Slider*>(d_window);
    Thumb* thumb = slider ? slider->getThumb() : nullptr;
    if (!thumb) return;
    const Size sz = slider->getPixelSize();
    const float length = isVertical() ? sz.d_height : sz.d_width;
    const float room = travel();
    const float maximum = slider->getMaxValue();
    // A maximum of 0 gives fraction 0 and avoids the division; values outside 0 to the maximum are
    // held at the nearer end.
    float fraction = maximum > 0 ? std::min(std::max(slider->getCurrentValue() / maximum, 0.0f), 1.0f) : 0.0f;
    // Vertical sliders grow upwards; reversed ones the other way.
    if (isVertical() != isReversedDirection()) fraction = 1 - fraction;
    // The position is stored as a share of the slider's whole length, not of the travel. A
    // vertical slider 200 high with a thumb 20 high has 180 of travel; value 25 of 100 flips to
    // 0.75, so the thumb's top is at 0.75 * 180 / 200 = 0.675, or 135 pixels. The limit is 180 /
    // 200 = 0.9, which keeps the thumb's far end inside the slider.
    const float at = length > 0 ? fraction * room / length : 0.0f;
    const float limit = length > 0 ? room / length : 0.0f;
    if (isVertical()) {
        // The thumb is freed and limited along the slider's axis only; across it, a pixel offset
        // centres the thumb.
        thumb->setVertFree(true);
        thumb->setVertRange(0, limit);
        thumb->setPosition(UVector2(UDim(0, (sz.d_width - thumb->getPixelSize().d_width) / 2), UDim(at, 0)));
    } else {
        thumb->setHorzFree(true);
        thumb->setHorzRange(0, limit);
        thumb->setPosition(UVector2(UDim(at, 0), UDim(0, (sz.d_height - thumb->getPixelSize().d_height) / 2)));
    }
}

float SFalStdSlider::getValueFromThumb() const {
    const Slider* slider = dynamic_cast<const Slider*>(d_window);
    const Thumb* thumb = slider ? slider->getThumb() : nullptr;
    const float room = travel();
    // With no thumb or no travel there is no position to read, so the value is 0; this also guards
    // the division below.
    if (!thumb || room <= 0) return 0;
    const Size sz = slider->getPixelSize();
    const UVector2& pos = thumb->getPosition();
    // Scale and offset are added up, so the thumb's start comes out in pixels whichever of the two
    // holds its position.
    const float start = isVertical() ? pos.d_y.d_scale * sz.d_height + pos.d_y.d_offset
                                     : pos.d_x.d_scale * sz.d_width + pos.d_x.d_offset;
    float fraction = std::min(std::max(start / room, 0.0f), 1.0f);
    // Must flip under the same condition as updateThumb. In the example there, 135 / 180 = 0.75
    // flips back to 0.25, which is 25 of 100.
    if (isVertical() != isReversedDirection()) fraction = 1 - fraction;
    return fraction * slider->getMaxValue();
}

// ---- scrollable pane ---------------------------------------------------------------------------------

void SFalStdScrollablePane::render() {
    drawStateIfPresent(*this, *d_window, d_window->isDisabled() ? "Disabled" : "Enabled");
}

Rect SFalStdScrollablePane::getViewableArea() const {
    const ScrollablePane* pane = dynamic_cast<const ScrollablePane*>(d_window);
    if (!pane) return Rect(0, 0, 0, 0);
    // The area follows the bars' visibility at the time of the call; nothing is cached here.
    return lessVisibleBars(*pane, pane->getVertScrollbar(), pane->getHorzScrollbar());
}

// ---- multi-line edit box -----------------------------------------------------------------------------

Rect SFalStdMultiLineEditbox::getTextRenderArea() const {
    const MultiLineEditbox* box = dynamic_cast<const MultiLineEditbox*>(d_window);
    if (!box) return Rect(0, 0, 0, 0);
    const WidgetLookFeel* wlf = getLookNFeel();
    // A "TextArea" defined by the look takes precedence and is used as it stands, without
    // subtracting the scrollbars. They count only in the fallback below.
    if (wlf && wlf->isNamedAreaDefined("TextArea")) return wlf->getNamedArea("TextArea").getArea().getPixelRect(*box);
    return lessVisibleBars(*box, box->getVertScrollbar(), box->getHorzScrollbar());
}

void SFalStdMultiLineEditbox::render() {
    // The state image goes first so that what the base class renders lands on top of it.
    drawStateIfPresent(*this, *d_window, d_window->isDisabled() ? "Disabled" : "Enabled");
    ThemeMultiLineEditbox::render();
}

// ---- registration ------------------------------------------------------------------------------------

void SFalReplaceStandardFaces(std::vector<WRFactoryRegisterer*>& registry) {
    // Iterates by reference to the pointer, so assigning r changes the registry entry itself. The
    // list keeps its length and order.
    for (WRFactoryRegisterer*& r : registry) {
        WRFactoryRegisterer* face = nullptr;
        const char* type = r->getTypeName();
        if (std::strcmp(type, SFalStdMenuItem::TypeName) == 0)
            face = new TplWRFactoryRegisterer<SFalStdMenuItem>();
        else if (std::strcmp(type, SFalStdPopupMenu::TypeName) == 0)
            face = new TplWRFactoryRegisterer<SFalStdPopupMenu>();
        else if (std::strcmp(type, SFalStdTabButton::TypeName) == 0)
            face = new TplWRFactoryRegisterer<SFalStdTabButton>();
        else if (std::strcmp(type, SFalStdSlider::TypeName) == 0)
            face = new TplWRFactoryRegisterer<SFalStdSlider>();
        else if (std::strcmp(type, SFalStdScrollablePane::TypeName) == 0)
            face = new TplWRFactoryRegisterer<SFalStdScrollablePane>();
        else if (std::strcmp(type, SFalStdMultiLineEditbox::TypeName) == 0)
            face = new TplWRFactoryRegisterer<SFalStdMultiLineEditbox>();
        // Entries with other names, the game's own among them, stay untouched.
        if (!face) continue;
        // The old registerer is deleted here because its slot is about to be overwritten. Its type
        // name was compared before this point and must not be read after it.
        delete r;
        r = face;
    }
}

}  // namespace ZGUI

// The scrollbar, slider and scrollable pane renderers.
#include "zgui/theme/theme_scrolling.h"

#include "theme_log.h"
#include "theme_renderer_property.h"
#include "zgui/coord_converter.h"
#include "zgui/exceptions.h"
#include "zgui/widget_look_feel.h"
#include "zgui/elements/scrollable_pane.h"
#include "zgui/elements/thumb.h"
#include "theme_scrolled_area.h"
#include "zgui/theme/theme_imagery.h"

#include <algorithm>

namespace ZGUI {

// Draws scrollbars, converts between a scroll position and the place of the thumb, tells which way
// a point beside a thumb should move the value, and finds the viewable rectangle of a scrollable
// pane. For scrollbars, updateThumb turns the scroll position into a thumb position and
// getValueFromThumb does the reverse. Both build on trackArea, scrollRange and the d_vertical
// flag, so a change to the arithmetic of one has to be matched in the other. The orientation and
// direction flags are reached by name through the property objects that the constructors register.
const char* const ThemeScrollbar::TypeName = "Theme/Scrollbar";
const char* const ThemeSlider::TypeName = "Theme/Slider";
const char* const ThemeScrollablePane::TypeName = "Theme/ScrollablePane";

namespace ThemeScrollbarProperties {

// The getter and setter are template arguments, so the class adds only the name and help text and
// holds no state of its own.
class VerticalScrollbar
    : public ThemeFlagProperty<ThemeScrollbar, &ThemeScrollbar::isVertical, &ThemeScrollbar::setVertical> {
public:
    VerticalScrollbar()
        : ThemeFlagProperty("VerticalScrollbar",
                            "Property to get/set whether the Scrollbar operates in the vertical direction.  Value "
                            "is either \"True\" or \"False\".") {}
};

// One object serves all scrollbar renderers. The constructor registers its address, so it has to
// live as long as they do, hence namespace scope.
VerticalScrollbar d_verticalScrollbarProperty;

}  // namespace ThemeScrollbarProperties

namespace ThemeSliderProperties {

class VerticalSlider : public ThemeFlagProperty<ThemeSlider, &ThemeSlider::isVertical, &ThemeSlider::setVertical> {
public:
    VerticalSlider()
        : ThemeFlagProperty("VerticalSlider",
                            "Property to get/set whether the Slider operates in the vertical direction.  Value is "
                            "either \"True\" or \"False\".") {}
};

// The flag flips only the sign that getAdjustDirectionFromPoint returns in this renderer.
class ReversedDirection
    : public ThemeFlagProperty<ThemeSlider, &ThemeSlider::isReversedDirection, &ThemeSlider::setReversedDirection> {
public:
    ReversedDirection()
        : ThemeFlagProperty("ReversedDirection",
                            "Property to get/set whether the Slider operates in reversed direction.  Value is either "
                            "\"True\" or \"False\".") {}
};

VerticalSlider d_verticalSliderProperty;
ReversedDirection d_reversedDirectionProperty;

}  // namespace ThemeSliderProperties

namespace {

// A document no larger than the page leaves nothing to scroll.
float scrollRange(const Scrollbar& bar) { return std::max(bar.getDocumentSize() - bar.getPageSize(), 0.0f); }

}  // namespace

// ---- ThemeScrollbar --------------------------------------------------------------------------

ThemeScrollbar::ThemeScrollbar(const String& type) : ScrollbarWindowRenderer(type), d_vertical(false) {
    registerProperty(&ThemeScrollbarProperties::d_verticalScrollbarProperty);
}

void ThemeScrollbar::render() {
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) {
        themeLog("ThemeScrollbar::render: wlf is null. ");
        return;
    }
    wlf->getStateImagery(d_window->isDisabled() ? "Disabled" : "Enabled")
        .render(*d_window, d_window->getEffectiveScale());
}

// Returns the pixel rectangle the look defines for the thumb's track. A missing look, or an
// exception while the area is looked up or resolved, gives an all-zero rectangle instead of
// passing the error on to the callers.
Rect ThemeScrollbar::trackArea() const {
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) return Rect(0, 0, 0, 0);
    try {
        return wlf->getNamedArea("ThumbTrackArea").getArea().getPixelRect(*d_window);
    } catch (Exception&) {
        return Rect(0, 0, 0, 0);
    }
}

// Places the thumb for the current scroll position and limits its movement to the track. Take a
// vertical bar 200 high with its track from 20 to 180 and a thumb 40 high: travel is 160 - 40 =
// 120, and the limits are 20 / 200 = 0.1 and 140 / 200 = 0.7. With a document of 500, a page of
// 100 and position 200, the range is 400 and the offset is (20 + 200 * 120 / 400) / 200 = 0.4.
void ThemeScrollbar::updateThumb() {
    if (!getLookNFeel()) {
        themeLog("ThemeScrollbar::render: wlf is null. ");
        return;
    }
    Scrollbar* bar = dynamic_cast<Scrollbar*>(d_window);
    const Rect track = trackArea();
    Thumb* thumb = bar ? bar->getThumb() : nullptr;
    if (!thumb) {
        themeLog("ThemeScrollbar::updateThumb: theThumb is null. ");
        return;
    }
    const Size barSize = bar->getPixelSize();
    const Size thumbSize = thumb->getPixelSize();
    const float barLength = d_vertical ? barSize.d_height : barSize.d_width;
    const float start = d_vertical ? track.d_top : track.d_left;
    const float travel = (d_vertical ? track.getHeight() : track.getWidth()) -
                         (d_vertical ? thumbSize.d_height : thumbSize.d_width);
    // The limits are fractions of the bar's own length, not of the track. A bar with no length
    // gets 0 for both, which avoids a division by zero.
    const float minimum = barLength != 0 ? start / barLength : 0.0f;
    const float maximum = barLength != 0 ? (start + travel) / barLength : 0.0f;
    if (d_vertical)
        thumb->setVertRange(minimum, maximum);
    else
        thumb->setHorzRange(minimum, maximum);
    // Both divisors below can be zero: the range when the document fits the page, the length when
    // the bar has no size. Either case gives offset 0.
    const float range = scrollRange(*bar);
    const float offset =
        range == 0 || barLength == 0 ? 0.0f : (start + bar->getScrollPosition() * travel / range) / barLength;
    // Along the bar the position is a fraction of its length; across it the thumb sits at a fixed
    // pixel offset, the edge of the track.
    if (d_vertical)
        thumb->setPosition(UVector2(UDim(0, track.d_left), UDim(offset, 0)));
    else
        thumb->setPosition(UVector2(UDim(offset, 0), UDim(0, track.d_top)));
}

// Inverse of updateThumb: reads where the thumb stands and returns the matching scroll position,
// or 0 when the look or thumb is missing.
float ThemeScrollbar::getValueFromThumb() const {
    if (!getLookNFeel()) {
        themeLog("ThemeScrollbar::getValueFromThumb: wlf is null. ");
        return 0;
    }
    const Scrollbar* bar = dynamic_cast<const Scrollbar*>(d_window);
    const Rect track = trackArea();
    const Thumb* thumb = bar ? bar->getThumb() : nullptr;
    if (!thumb) {
        themeLog("ThemeScrollbar::getValueFromThumb: theThumb is null. ");
        return 0;
    }
    // With the numbers used for updateThumb, a thumb at scale 0.4 of 200 starts at pixel 80, which
    // is 60 into the track. One unit of scrolling is 120 / 400 = 0.3 pixels, so the value is 60 /
    // 0.3 = 200.
    const UVector2& pos = thumb->getPosition();
    const Size barSize = bar->getPixelSize();
    // Adds the pixel part and the scaled part, so the result holds however the position is split
    // between the two.
    const float thumbStart = d_vertical ? pos.d_y.d_offset + pos.d_y.d_scale * barSize.d_height
                                        : pos.d_x.d_offset + pos.d_x.d_scale * barSize.d_width;
    const float trackStart = d_vertical ? track.d_top : track.d_left;
    const float travel = d_vertical ? track.getHeight() - thumb->getPixelSize().d_height
                                    : track.getWidth() - thumb->getPixelSize().d_width;
    const float range = scrollRange(*bar);
    // Nothing to scroll or nowhere to move: the top.
    if (range == 0 || travel == 0) return 0;
    return (thumbStart - trackStart) / (travel / range);
}

// Returns 1 for a point past the far edge of the thumb, -1 for one before the near edge and 0 for
// one on it, edges included. The point has to be in the same coordinates as the thumb's unclipped
// outer rectangle.
float ThemeScrollbar::getAdjustDirectionFromPoint(const Vector2& point) const {
    // Leaves quietly when there is no window. Without this the cast would yield null and the case
    // would be logged as a missing thumb.
    if (!d_window) return 0;
    const Scrollbar* bar = dynamic_cast<const Scrollbar*>(d_window);
    const Thumb* thumb = bar ? bar->getThumb() : nullptr;
    if (!thumb) {
        themeLog("ThemeScrollbar::getAdjustDirectionFromPoint(const Point& pt) const: theThumb is null. ");
        return 0;
    }
    const Rect r = thumb->getUnclippedOuterRect();
    if (d_vertical) {
        if (point.d_y > r.d_bottom) return 1;
        if (point.d_y < r.d_top) return -1;
        return 0;
    }
    if (point.d_x > r.d_right) return 1;
    if (point.d_x < r.d_left) return -1;
    return 0;
}

// ---- ThemeSlider -----------------------------------------------------------------------------

ThemeSlider::ThemeSlider(const String& type) : SliderWindowRenderer(type), d_vertical(false), d_reversed(false) {
    registerProperty(&ThemeSliderProperties::d_verticalSliderProperty);
    registerProperty(&ThemeSliderProperties::d_reversedDirectionProperty);
}

// Same test as for the scrollbar, but the vertical sign is opposite: with the thumb's top at 50, a
// point at y 30 gives 1 here and -1 there.
float ThemeSlider::getAdjustDirectionFromPoint(const Vector2& point) const {
    const Slider* slider = dynamic_cast<const Slider*>(d_window);
    const Thumb* thumb = slider ? slider->getThumb() : nullptr;
    if (!thumb) return 0;
    const Rect r = thumb->getUnclippedOuterRect();
    float direction = 0;
    // A vertical slider grows upwards.
    if (d_vertical) {
        if (point.d_y < r.d_top)
            direction = 1;
        else if (point.d_y > r.d_bottom)
            direction = -1;
    } else {
        if (point.d_x > r.d_right)
            direction = 1;
        else if (point.d_x < r.d_left)
            direction = -1;
    }
    // Reversal is applied once at the end, so it covers both orientations; a point on the thumb
    // stays at zero.
    return d_reversed ? -direction : direction;
}

// ---- ThemeScrollablePane ---------------------------------------------------------------------

Rect ThemeScrollablePane::getViewableArea() const {
    const ScrollablePane* pane = dynamic_cast<const ScrollablePane*>(d_window);
    if (!pane) return Rect(0, 0, 0, 0);
    // Both scrollbars are passed along with the pane because the area left for content is worked
    // out from all three.
    return themeScrolledArea(*pane, pane->getVertScrollbar(), pane->getHorzScrollbar());
}

// Until a look is assigned the whole outer rectangle counts as the inner one. After that the
// viewable area, which is relative to the window, is converted to screen coordinates.
Rect ThemeScrollablePane::getUnclippedInnerRect() const {
    if (!d_lookAssigned) return d_window->getUnclippedOuterRect();
    return CoordConverter::windowToScreen(*d_window, getViewableArea());
}

}  // namespace ZGUI

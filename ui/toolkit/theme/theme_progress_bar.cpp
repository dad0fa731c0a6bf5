// The progress bar renderer.
#include "zgui/theme/theme_progress_bar.h"

#include "theme_log.h"
#include "theme_renderer_property.h"
#include "zgui/exceptions.h"
#include "zgui/image.h"
#include "zgui/widget_look_feel.h"
#include "zgui/colour.h"
#include "zgui/elements/progress_bar.h"
#include "zgui/theme/theme_imagery.h"

namespace ZGUI {

// Draws a progress bar in layers: the state's base imagery, the two cap images, the progress
// imagery between them, and the front imagery last. layoutFill() works along a single axis and
// turns the progress into three adjoining spans, and render() chooses the axis and stretches the
// spans across the progress area. The direction comes from two renderer flags, which the
// registered properties read and write.
const char* const ThemeProgressBar::TypeName = "Theme/ProgressBar";

namespace ThemeProgressBarProperties {

class VerticalProgress
    : public ThemeFlagProperty<ThemeProgressBar, &ThemeProgressBar::isVertical, &ThemeProgressBar::setVertical> {
public:
    VerticalProgress()
        : ThemeFlagProperty("VerticalProgress",
                            "Property to get/set whether the ProgressBar operates in the vertical direction.  Value "
                            "is either \"True\" or \"False\".") {}
};

class ReversedProgress
    : public ThemeFlagProperty<ThemeProgressBar, &ThemeProgressBar::isReversed, &ThemeProgressBar::setReversed> {
public:
    ReversedProgress()
        : ThemeFlagProperty("ReversedProgress",
                            "Property to get/set whether the ProgressBar operates in reversed direction.  Value is "
                            "either \"True\" or \"False\".") {}
};

VerticalProgress d_verticalProgressProperty;
ReversedProgress d_reversedProgressProperty;

}  // namespace ThemeProgressBarProperties

// Both flags start false, matching the "False" default that ThemeFlagProperty declares.
ThemeProgressBar::ThemeProgressBar(const String& type)
    : WindowRenderer(type, "ProgressBar"), d_vertical(false), d_reversed(false) {
    registerProperty(&ThemeProgressBarProperties::d_verticalProgressProperty);
    registerProperty(&ThemeProgressBarProperties::d_reversedProgressProperty);
}

// With a range of 0 to 200, progress 0.5 and caps of 10 and 20, the fill is 100 and the middle 70.
// Growing from the start, the spans are 0-10, 10-80 and 80-100; growing from the end, they are
// 100-110, 110-180 and 180-200.
ThemeProgressBar::FillLayout ThemeProgressBar::layoutFill(float start, float end, float progress, float lw, float rw,
                                                          bool vertical, bool reversed) {
    const float fill = (end - start) * progress;
    float l, r, middle;
    if (fill > lw + rw) {
        l = lw;
        r = rw;
        middle = fill - lw - rw;
    } else {
        // A fill too short for both caps is shared equally between them: with caps of 10 and 20, a
        // fill of 20 gives 10 each and no middle. Zero progress makes all three spans empty.
        l = r = fill * 0.5f;
        middle = 0;
    }
    FillLayout out;
    // A vertical bar grows upwards unless reversed: both grow from the far end of the axis.
    if (vertical != reversed) {
        out.midTo = end - r;
        out.midFrom = out.midTo - middle;
    } else {
        out.midFrom = start + l;
        out.midTo = out.midFrom + middle;
    }
    // The left cap takes the lower coordinate whichever way the bar grows, so on a vertical bar it
    // is the top end.
    out.lFrom = out.midFrom - l;
    out.lTo = out.midFrom;
    out.rFrom = out.midTo;
    out.rTo = out.midTo + r;
    return out;
}

void ThemeProgressBar::render() {
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) {
        themeLog("ThemeProgressBar::render: wlf is null. ");
        return;
    }
    const float scale = d_window->getEffectiveScale();
    ColourRect capColours(colour(1, 1, 1, 1));
    capColours.modulateAlpha(d_window->getEffectiveAlpha());
    const bool disabled = d_window->isDisabled();
    wlf->getStateImagery(disabled ? "Disabled" : "Enabled").render(*d_window, scale);
    const StateImagery& progress = wlf->getStateImagery(disabled ? "DisabledProgress" : "EnabledProgress");

    Rect area(0, 0, 0, 0);
    // If the area cannot be had, it stays empty and the fill has no length, so the caps and middle
    // are left out while the base and front imagery still draw.
    try {
        area = wlf->getNamedArea("ProgressArea").getArea().getPixelRect(*d_window);
    } catch (Exception&) {
    }
    const ProgressBar* bar = dynamic_cast<const ProgressBar*>(d_window);
    const float p = bar ? bar->getProgress() : 0.0f;
    const float lw = bar ? bar->getLeftWidth() : 0.0f;
    const float rw = bar ? bar->getRightWidth() : 0.0f;
    // On a vertical bar the cap widths are measured down the axis, as heights.
    const FillLayout f = d_vertical ? layoutFill(area.d_top, area.d_bottom, p, lw, rw, true, d_reversed)
                                    : layoutFill(area.d_left, area.d_right, p, lw, rw, false, d_reversed);
    // Across the axis everything spans the progress area.
    auto along = [&](float from, float to) {
        return d_vertical ? Rect(area.d_left, from, area.d_right, to) : Rect(from, area.d_top, to, area.d_bottom);
    };
    GeometryBuffer* buffer = d_window->getGeometryBuffer();
    if (bar && buffer) {
        // An empty span skips the image lookup. A cap whose image is not loaded is left out, but
        // its span stays reserved and the middle does not widen.
        const Image* left = f.lTo - f.lFrom > 0 ? themeResolveImage(bar->getLeftImage()) : nullptr;
        if (left) left->draw(*buffer, along(f.lFrom, f.lTo), nullptr, scale, capColours, TopLeftToBottomRight, 0);
        const Image* right = f.rTo - f.rFrom > 0 ? themeResolveImage(bar->getRightImage()) : nullptr;
        if (right) right->draw(*buffer, along(f.rFrom, f.rTo), nullptr, scale, capColours, TopLeftToBottomRight, 0);
    }
    if (f.midTo - f.midFrom > 0) {
        const Rect middle = along(f.midFrom, f.midTo);
        progress.render(*d_window, scale, middle, nullptr, &middle);
    }
    // Comes last so that it lies over the fill.
    wlf->getStateImagery(disabled ? "DisabledFront" : "EnabledFront").render(*d_window, scale);
}

}  // namespace ZGUI

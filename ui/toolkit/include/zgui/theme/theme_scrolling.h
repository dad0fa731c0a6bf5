// The scrolling renderers: "Theme/Scrollbar" draws a scrollbar, places its thumb inside the
// look's "ThumbTrackArea" and maps thumb places and points back to the bar; "Theme/Slider" only
// tells which way a point lies from the thumb; "Theme/ScrollablePane" draws nothing and gives the
// pane an empty viewable area.
#pragma once

#include "zgui/elements/scrollable_pane.h"
#include "zgui/elements/scrollbar.h"
#include "zgui/elements/slider.h"

namespace ZGUI {

class ThemeScrollbar : public ScrollbarWindowRenderer {
public:
    static const char* const TypeName;  // "Theme/Scrollbar"
    explicit ThemeScrollbar(const String& type);

    void render() override;
    void performChildWindowLayout() override { updateThumb(); }
    void updateThumb() override;
    // 0 when the scroll range or the thumb's travel is 0.
    float getValueFromThumb() const override;
    float getAdjustDirectionFromPoint(const Vector2& point) const override;

    bool isVertical() const { return d_vertical; }
    // Stored only: the thumb moves at the next layout.
    void setVertical(bool setting) { d_vertical = setting; }

private:
    // The look's "ThumbTrackArea" for the bar, all zero when it cannot be had.
    Rect trackArea() const;

    bool d_vertical;
};

class ThemeSlider : public SliderWindowRenderer {
public:
    static const char* const TypeName;  // "Theme/Slider"
    explicit ThemeSlider(const String& type);

    void render() override {}
    void performChildWindowLayout() override { updateThumb(); }
    void updateThumb() override {}
    float getValueFromThumb() const override { return 0; }
    float getAdjustDirectionFromPoint(const Vector2& point) const override;

    bool isVertical() const { return d_vertical; }
    bool isReversedDirection() const { return d_reversed; }
    void setVertical(bool setting) { d_vertical = setting; }
    void setReversedDirection(bool setting) { d_reversed = setting; }

private:
    bool d_vertical;
    bool d_reversed;
};

class ThemeScrollablePane : public ScrollablePaneWindowRenderer {
public:
    static const char* const TypeName;  // "Theme/ScrollablePane"
    explicit ThemeScrollablePane(const String& type) : ScrollablePaneWindowRenderer(type), d_lookAssigned(false) {}

    void render() override {}
    // The viewable area on the screen once a look is assigned.
    Rect getUnclippedInnerRect() const override;
    void onLookNFeelAssigned() override { d_lookAssigned = true; }
    void onLookNFeelUnassigned() override { d_lookAssigned = false; }
    // The pane less its visible scroll bars: content outside it is clipped, and the bars page by it.
    Rect getViewableArea() const override;

private:
    bool d_lookAssigned;
};

}  // namespace ZGUI

// "Theme/ProgressBar": the base state, the filled part (a middle piece from the look between the
// progress bar's two cap images) and a front state, filling either way along either axis.
#pragma once

#include "zgui/window_renderer.h"

namespace ZGUI {

class ThemeProgressBar : public WindowRenderer {
public:
    static const char* const TypeName;  // "Theme/ProgressBar"
    explicit ThemeProgressBar(const String& type);

    void render() override;

    // Where the two caps and the middle go along the fill axis, for a bar whose progress area
    // runs from `start` to `end`: each as [from, to]; a length of 0 means not drawn.
    struct FillLayout {
        float lFrom, lTo;
        float midFrom, midTo;
        float rFrom, rTo;
    };
    // `vertical` fills upwards unless reversed, a horizontal bar rightwards unless reversed.
    static FillLayout layoutFill(float start, float end, float progress, float lw, float rw, bool vertical,
                                 bool reversed);

    bool isVertical() const { return d_vertical; }
    bool isReversed() const { return d_reversed; }
    // Stored without a redraw: they show at the next one.
    void setVertical(bool setting) { d_vertical = setting; }
    void setReversed(bool setting) { d_reversed = setting; }

private:
    bool d_vertical;
    bool d_reversed;
};

}  // namespace ZGUI

// "Theme/FrameWindow" draws a frame window from the state named by its activation, title bar and
// frame, and gives it the client area of the same combination; "Theme/Tooltip" draws the tooltip's
// look and its text, and sizes the tooltip to that text.
#pragma once

#include "zgui/window_renderer.h"
#include "zgui/elements/tooltip.h"

namespace ZGUI {

// Attach to frame windows only: the class asks for "Window" but reads the frame window's state.
class ThemeFrameWindow : public WindowRenderer {
public:
    static const char* const TypeName;  // "Theme/FrameWindow"
    explicit ThemeFrameWindow(const String& type) : WindowRenderer(type, "Window") {}

    void render() override;
    // The client area in screen pixels; empty while rolled up or without a look.
    Rect getUnclippedInnerRect() const override;
};

class ThemeTooltip : public TooltipWindowRenderer {
public:
    static const char* const TypeName;  // "Theme/Tooltip"
    explicit ThemeTooltip(const String& type) : TooltipWindowRenderer(type) {}

    // The look's "Enabled" or "Disabled" state where the look has it, then the text at the top left.
    void render() override;
    Size getTextSize() const override;
};

}  // namespace ZGUI

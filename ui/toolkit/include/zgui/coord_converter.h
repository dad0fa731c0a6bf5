// Conversions between a window's own coordinates and the screen.
#pragma once

#include "zgui/u_dim.h"

namespace ZGUI {

// Stateless conversions in both directions between a window and the screen, and from one window to
// another. The argument type picks the overload, either the UDim family or plain floats. Window is
// only declared because references are all this header needs.
class Window;

class CoordConverter {
public:
    static float windowToScreenX(const Window& window, const UDim& x);
    static float windowToScreenY(const Window& window, const UDim& y);
    static Vector2 windowToScreen(const Window& window, const UVector2& vec);
    static Rect windowToScreen(const Window& window, const URect& rect);
    // With the window's left edge at screen x 100, window x 5 corresponds to screen x 105.
    static float windowToScreenX(const Window& window, float x);
    static float windowToScreenY(const Window& window, float y);
    static Vector2 windowToScreen(const Window& window, const Vector2& vec);
    static Rect windowToScreen(const Window& window, const Rect& rect);

    static float screenToWindowX(const Window& window, const UDim& x);
    static float screenToWindowY(const Window& window, const UDim& y);
    static Vector2 screenToWindow(const Window& window, const UVector2& vec);
    static Rect screenToWindow(const Window& window, const URect& rect);
    static float screenToWindowX(const Window& window, float x);
    static float screenToWindowY(const Window& window, float y);
    static Vector2 screenToWindow(const Window& window, const Vector2& vec);
    static Rect screenToWindow(const Window& window, const Rect& rect);

    // With left edges at 100 for the source and 40 for the target, x 5 is 105 on the screen and 65
    // in the target.
    static float windowToWindowX(const Window& source, const Window& target, float x);
    static float windowToWindowY(const Window& source, const Window& target, float y);
    static Vector2 windowToWindow(const Window& source, const Window& target, const Vector2& vec);

private:
    // The window's top-left corner on the screen.
    static Vector2 getBaseValue(const Window& window);
};

}  // namespace ZGUI

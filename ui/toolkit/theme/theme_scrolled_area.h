// The area a scrolled widget shows its content in: the window less its visible scroll bars.
#pragma once

#include "zgui/rect.h"
#include "zgui/window.h"
#include "zgui/elements/scrollbar.h"

#include <algorithm>

namespace ZGUI {

inline Rect themeScrolledArea(const Window& window, const Scrollbar* vert, const Scrollbar* horz) {
    const Size size = window.getPixelSize();
    Rect area(0, 0, size.d_width, size.d_height);
    if (vert && vert->isVisible(true)) area.d_right = std::max(0.0f, area.d_right - vert->getPixelSize().d_width);
    if (horz && horz->isVisible(true)) area.d_bottom = std::max(0.0f, area.d_bottom - horz->getPixelSize().d_height);
    return area;
}

}  // namespace ZGUI

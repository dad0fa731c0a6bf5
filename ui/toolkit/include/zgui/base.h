// Basic types shared by every header of the UI toolkit.
#pragma once

#include <cstdint>

namespace ZGUI {

typedef uint8_t utf8;
typedef uint32_t utf32;
typedef uint32_t uint;
typedef uint8_t uchar;

// The glyph style with which text is measured and drawn.
enum GlyphType {
    GT_Normal = 0,
    GT_BoldNormal = 1,
    GT_Bordered = 2,
    GT_BoldBordered = 3,
    GT_Count = 4
};

}  // namespace ZGUI

// Width and height in pixels.
#pragma once

namespace ZGUI {

// A value pair, zero by default, that scales both sides alike into a new pair.
class Size {
public:
    Size() : d_width(0), d_height(0) {}
    Size(float width, float height) : d_width(width), d_height(height) {}

    // Exact comparison without tolerance: sizes that differ only by float rounding are unequal.
    bool operator==(const Size& s) const { return d_width == s.d_width && d_height == s.d_height; }
    bool operator!=(const Size& s) const { return !(*this == s); }
    Size operator*(float factor) const { return Size(d_width * factor, d_height * factor); }

    float d_width, d_height;
};

}  // namespace ZGUI

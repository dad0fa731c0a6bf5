// Unified dimensions: a fraction of a base length plus a pixel offset, alone or in vectors
// and rectangles.
#pragma once

#include "zgui/rect.h"

namespace ZGUI {

// Holds a length as a fraction of some base plus pixels, so one value can follow its parent's
// size: scale 0.5 and offset 10 on a base of 200 give 110. UVector2 pairs two of these, resolving
// x against the base's width and y against its height. URect stores two corners and works out its
// size from them, so its setters differ in which corner they move.
class UDim {
public:
    UDim() : d_scale(0), d_offset(0) {}
    UDim(float scale, float offset) : d_scale(scale), d_offset(offset) {}

    float asAbsolute(float base) const { return base * d_scale + d_offset; }
    // Folds the pixels into the fraction: scale 0.5 and offset 10 on a base of 200 give 0.55. A
    // zero base answers 0, dropping the scale too.
    float asRelative(float base) const { return base != 0.0f ? d_offset / base + d_scale : 0.0f; }

    UDim operator+(const UDim& o) const { return UDim(d_scale + o.d_scale, d_offset + o.d_offset); }
    UDim operator-(const UDim& o) const { return UDim(d_scale - o.d_scale, d_offset - o.d_offset); }
    // Term by term: to halve a length, both terms of the factor must be 0.5.
    UDim operator*(const UDim& o) const { return UDim(d_scale * o.d_scale, d_offset * o.d_offset); }
    // A zero term in the divisor makes that term of the result 0 instead of infinity: (0.5, 10) /
    // (0, 2) is (0, 5).
    UDim operator/(const UDim& o) const {
        return UDim(o.d_scale == 0.0f ? 0.0f : d_scale / o.d_scale, o.d_offset == 0.0f ? 0.0f : d_offset / o.d_offset);
    }
    const UDim& operator+=(const UDim& o) {
        d_scale += o.d_scale;
        d_offset += o.d_offset;
        return *this;
    }
    const UDim& operator-=(const UDim& o) {
        d_scale -= o.d_scale;
        d_offset -= o.d_offset;
        return *this;
    }
    // Compares the terms exactly, not the lengths they resolve to: (0.5, 0) and (0, 100) differ,
    // though both give 100 on a base of 200.
    bool operator==(const UDim& o) const { return d_scale == o.d_scale && d_offset == o.d_offset; }
    bool operator!=(const UDim& o) const { return !(*this == o); }

    float d_scale, d_offset;
};

class UVector2 {
public:
    UVector2() {}
    UVector2(const UDim& x, const UDim& y) : d_x(x), d_y(y) {}

    Vector2 asAbsolute(const Size& base) const {
        return Vector2(d_x.asAbsolute(base.d_width), d_y.asAbsolute(base.d_height));
    }
    Vector2 asRelative(const Size& base) const {
        return Vector2(d_x.asRelative(base.d_width), d_y.asRelative(base.d_height));
    }

    UVector2 operator+(const UVector2& o) const { return UVector2(d_x + o.d_x, d_y + o.d_y); }
    UVector2 operator-(const UVector2& o) const { return UVector2(d_x - o.d_x, d_y - o.d_y); }
    UVector2 operator*(const UVector2& o) const { return UVector2(d_x * o.d_x, d_y * o.d_y); }
    UVector2 operator/(const UVector2& o) const { return UVector2(d_x / o.d_x, d_y / o.d_y); }
    const UVector2& operator+=(const UVector2& o) {
        d_x += o.d_x;
        d_y += o.d_y;
        return *this;
    }
    const UVector2& operator-=(const UVector2& o) {
        d_x -= o.d_x;
        d_y -= o.d_y;
        return *this;
    }
    bool operator==(const UVector2& o) const { return d_x == o.d_x && d_y == o.d_y; }
    bool operator!=(const UVector2& o) const { return !(*this == o); }

    UDim d_x, d_y;
};

class URect {
public:
    URect() {}
    URect(const UVector2& min, const UVector2& max) : d_min(min), d_max(max) {}
    // The last two are edges, not a width and height as in Window::setArea().
    URect(const UDim& left, const UDim& top, const UDim& right, const UDim& bottom)
        : d_min(left, top), d_max(right, bottom) {}

    Rect asAbsolute(const Size& base) const;
    Rect asRelative(const Size& base) const;

    const UVector2& getPosition() const { return d_min; }
    UVector2 getSize() const { return d_max - d_min; }
    UDim getWidth() const { return d_max.d_x - d_min.d_x; }
    UDim getHeight() const { return d_max.d_y - d_min.d_y; }

    // The size is taken before d_min changes; read afterwards, it would be measured from the new
    // corner and the rectangle would stretch.
    void setPosition(const UVector2& pos) {
        const UVector2 sz(d_max - d_min);
        d_min = pos;
        d_max = d_min + sz;
    }
    // Keeps the top-left corner and moves the other one.
    void setSize(const UVector2& sz) { d_max = d_min + sz; }
    void setWidth(const UDim& w) { d_max.d_x = d_min.d_x + w; }
    void setHeight(const UDim& h) { d_max.d_y = d_min.d_y + h; }
    void offset(const UVector2& sz) {
        d_min += sz;
        d_max += sz;
    }

    bool operator==(const URect& o) const { return d_min == o.d_min && d_max == o.d_max; }
    bool operator!=(const URect& o) const { return !(*this == o); }

    UVector2 d_min, d_max;
};

}  // namespace ZGUI

// Pixel rectangles; a point is inside when left <= x < right and top <= y < bottom.
#pragma once

#include "zgui/size.h"
#include "zgui/vector.h"

namespace ZGUI {

// Holds four edges as floats and derives position, width and height from them, so a size is right
// minus left and bottom minus top. Nothing here orders the edges: a right below left gives a
// negative width. The tests only read the edges, while the setters and offset change them in
// place.
class Rect {
public:
    Rect() : d_top(0), d_bottom(0), d_left(0), d_right(0) {}
    Rect(float left, float top, float right, float bottom)
        : d_top(top), d_bottom(bottom), d_left(left), d_right(right) {}
    Rect(const Point& pos, const Size& sz)
        : d_top(pos.d_y), d_bottom(pos.d_y + sz.d_height), d_left(pos.d_x), d_right(pos.d_x + sz.d_width) {}

    Point getPosition() const { return Point(d_left, d_top); }
    float getWidth() const { return d_right - d_left; }
    float getHeight() const { return d_bottom - d_top; }
    Size getSize() const { return Size(getWidth(), getHeight()); }

    void setPosition(const Point& pt);
    // Keeps the left edge and moves the right one, so a position set earlier stays.
    void setWidth(float width) { d_right = d_left + width; }
    void setHeight(float height) { d_bottom = d_top + height; }
    void setSize(const Size& sz) {
        setWidth(sz.d_width);
        setHeight(sz.d_height);
    }

    // The shared area, or an all-zero Rect when the two do not overlap.
    // Inline: every drawn image asks, several times.
    Rect getIntersection(const Rect& rect) const {
        // Edges that only touch count as no overlap: 0..10 and 10..20 give the zero Rect, which no
        // longer tells where they met.
        if (!isOverlapped(rect)) return Rect(0, 0, 0, 0);
        return Rect(d_left > rect.d_left ? d_left : rect.d_left, d_top > rect.d_top ? d_top : rect.d_top,
                    d_right < rect.d_right ? d_right : rect.d_right,
                    d_bottom < rect.d_bottom ? d_bottom : rect.d_bottom);
    }
    bool isOverlapped(const Rect& rect) const {
        return rect.d_left < d_right && rect.d_right > d_left && rect.d_top < d_bottom && rect.d_bottom > d_top;
    }
    // True when the argument lies within this rectangle; shared edges count, so a rectangle
    // contains itself.
    bool isContained(const Rect& rect) const {
        return d_left <= rect.d_left && d_right >= rect.d_right && d_top <= rect.d_top && d_bottom >= rect.d_bottom;
    }
    bool isPointInRect(const Point& pt) const {
        return d_left <= pt.d_x && pt.d_x < d_right && d_top <= pt.d_y && pt.d_y < d_bottom;
    }
    // Moves opposite edges by the same amount to shift the rectangle, and returns it for chaining.
    Rect& offset(const Point& pt) {
        d_left += pt.d_x;
        d_right += pt.d_x;
        d_top += pt.d_y;
        d_bottom += pt.d_y;
        return *this;
    }
    Rect& constrainSizeMax(const Size& sz);
    Rect& constrainSizeMin(const Size& sz);
    Rect& constrainSize(const Size& max_sz, const Size& min_sz);

    // Compares floats exactly, with no tolerance for rounding.
    bool operator==(const Rect& r) const {
        return d_left == r.d_left && d_right == r.d_right && d_top == r.d_top && d_bottom == r.d_bottom;
    }
    bool operator!=(const Rect& r) const { return !(*this == r); }

    // Stored in a different order from the constructor's left, top, right, bottom.
    float d_top, d_bottom, d_left, d_right;
};

}  // namespace ZGUI

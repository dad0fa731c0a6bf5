// Points and offsets in pixels.
#pragma once

namespace ZGUI {

// Plain float tuples whose arithmetic works on each component separately; Vector3 offers only
// storage and comparison.
class Vector2 {
public:
    Vector2() : d_x(0), d_y(0) {}
    Vector2(float x, float y) : d_x(x), d_y(y) {}

    Vector2 operator+(const Vector2& v) const { return Vector2(d_x + v.d_x, d_y + v.d_y); }
    Vector2 operator-(const Vector2& v) const { return Vector2(d_x - v.d_x, d_y - v.d_y); }
    // Neither a dot product nor a length scaling: (2, 3) * (4, 5) is (8, 15).
    Vector2 operator*(const Vector2& v) const { return Vector2(d_x * v.d_x, d_y * v.d_y); }
    Vector2& operator+=(const Vector2& v) {
        d_x += v.d_x;
        d_y += v.d_y;
        return *this;
    }
    Vector2& operator-=(const Vector2& v) {
        d_x -= v.d_x;
        d_y -= v.d_y;
        return *this;
    }
    // Exact float comparison, so results that differ by rounding alone count as different.
    bool operator==(const Vector2& v) const { return d_x == v.d_x && d_y == v.d_y; }
    bool operator!=(const Vector2& v) const { return !(*this == v); }

    float d_x, d_y;
};

// An alias, not a distinct type: functions cannot be overloaded on Point against Vector2.
typedef Vector2 Point;

class Vector3 {
public:
    Vector3() : d_x(0), d_y(0), d_z(0) {}
    Vector3(float x, float y, float z) : d_x(x), d_y(y), d_z(z) {}

    bool operator==(const Vector3& v) const { return d_x == v.d_x && d_y == v.d_y && d_z == v.d_z; }
    bool operator!=(const Vector3& v) const { return !(*this == v); }

    float d_x, d_y, d_z;
};

}  // namespace ZGUI

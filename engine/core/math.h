// Engine float math value types: vectors, quaternions, matrices, planes, boxes, colours, Euler angles.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/fast_math.h"

// Left-handed, +Y up, +Z forward, +X right. Row vectors: a point transforms as v * M, translation
// in the fourth row. Angles are radians. Plain values: no virtual operations, no ownership.

struct SVector3;
struct SQuaternion;
struct SMatrix4;

// Below this length a vector normalises to zero instead of dividing.
constexpr float SMATH_NORMALIZE_EPSILON = 1e-8f;

struct SVector2 {
    float x = 0.0f, y = 0.0f;

    constexpr SVector2() = default;
    constexpr SVector2(float x_, float y_) : x(x_), y(y_) {}

    SVector2 operator+(const SVector2& v) const { return SVector2(x + v.x, y + v.y); }
    SVector2 operator-(const SVector2& v) const { return SVector2(x - v.x, y - v.y); }
    SVector2 operator-() const { return SVector2(-x, -y); }
    SVector2 operator*(float f) const { return SVector2(x * f, y * f); }
    SVector2 operator/(float f) const { return SVector2(x / f, y / f); }
    SVector2& operator+=(const SVector2& v) { x += v.x; y += v.y; return *this; }
    SVector2& operator-=(const SVector2& v) { x -= v.x; y -= v.y; return *this; }
    SVector2& operator*=(float f) { x *= f; y *= f; return *this; }
    bool operator==(const SVector2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const SVector2& v) const { return !(*this == v); }

    float Dot(const SVector2& v) const { return x * v.x + y * v.y; }
    float SquaredLength() const { return x * x + y * y; }
    float Length() const { return std::sqrt(SquaredLength()); }
    // Returns the former length; a vector shorter than 1e-8 becomes zero.
    float Normalize();
};
inline SVector2 operator*(float f, const SVector2& v) { return v * f; }

struct SVector3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr SVector3() = default;
    constexpr SVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    SVector3 operator+(const SVector3& v) const { return SVector3(x + v.x, y + v.y, z + v.z); }
    SVector3 operator-(const SVector3& v) const { return SVector3(x - v.x, y - v.y, z - v.z); }
    SVector3 operator-() const { return SVector3(-x, -y, -z); }
    SVector3 operator*(float f) const { return SVector3(x * f, y * f, z * f); }
    // Component-wise product.
    SVector3 operator*(const SVector3& v) const { return SVector3(x * v.x, y * v.y, z * v.z); }
    SVector3 operator/(float f) const { return SVector3(x / f, y / f, z / f); }
    SVector3& operator+=(const SVector3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    SVector3& operator-=(const SVector3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    SVector3& operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
    SVector3& operator/=(float f) { x /= f; y /= f; z /= f; return *this; }
    bool operator==(const SVector3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const SVector3& v) const { return !(*this == v); }
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    float Dot(const SVector3& v) const { return x * v.x + y * v.y + z * v.z; }
    SVector3 Cross(const SVector3& v) const
    {
        return SVector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }
    float SquaredLength() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(SquaredLength()); }
    float Distance(const SVector3& v) const { return (*this - v).Length(); }
    // Returns the former length; a vector shorter than 1e-8 becomes zero.
    float Normalize();
    SVector3 GetNormalized() const { SVector3 v(*this); v.Normalize(); return v; }

    // A unit axis that is surely not parallel to this vector.
    SVector3 GetNonParallel() const;
    // All three components below 1e-4 in magnitude.
    bool IsNearlyZero() const
    {
        return std::fabs(x) < 1e-4f && std::fabs(y) < 1e-4f && std::fabs(z) < 1e-4f;
    }
    // Shortest-arc rotation from this direction to dest; opposite directions turn half a turn
    // about fallbackAxis, or about an axis of our own when fallbackAxis is zero.
    SQuaternion GetQuaternionTo(const SVector3& dest, const SVector3& fallbackAxis) const;
    SQuaternion GetQuaternionTo(const SVector3& dest) const;

    // Point transform x*row0 + y*row1 + z*row2 + row3 (no w divide).
    SVector3 TransformCoord(const SMatrix4& m) const;
    // Direction transform x*row0 + y*row1 + z*row2.
    SVector3 TransformNormal(const SMatrix4& m) const;
    // Point transform with the divide by the resulting w.
    SVector3 TransformProject(const SMatrix4& m) const;
};
inline SVector3 operator*(float f, const SVector3& v) { return v * f; }
inline SVector3 operator*(const SVector3& v, const SMatrix4& m);

struct SVector4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    constexpr SVector4() = default;
    constexpr SVector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr SVector4(const SVector3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    SVector4 operator+(const SVector4& v) const { return SVector4(x + v.x, y + v.y, z + v.z, w + v.w); }
    SVector4 operator-(const SVector4& v) const { return SVector4(x - v.x, y - v.y, z - v.z, w - v.w); }
    SVector4 operator*(float f) const { return SVector4(x * f, y * f, z * f, w * f); }
    bool operator==(const SVector4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const SVector4& v) const { return !(*this == v); }
    float Dot(const SVector4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
    SVector3 XYZ() const { return SVector3(x, y, z); }
    // Full 4 by 4 transform v * M.
    SVector4 Transform(const SMatrix4& m) const;
};

struct SQuaternion {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    constexpr SQuaternion() = default;
    constexpr SQuaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    // Hamilton product: (p * q) rotates by q first, then by p.
    SQuaternion operator*(const SQuaternion& q) const
    {
        return SQuaternion(w * q.x + x * q.w + y * q.z - z * q.y,
                           w * q.y - x * q.z + y * q.w + z * q.x,
                           w * q.z + x * q.y - y * q.x + z * q.w,
                           w * q.w - x * q.x - y * q.y - z * q.z);
    }
    // Rotates v: q v q*.
    SVector3 operator*(const SVector3& v) const
    {
        SVector3 u(x, y, z);
        SVector3 uv = u.Cross(v);
        SVector3 uuv = u.Cross(uv);
        return v + uv * (2.0f * w) + uuv * 2.0f;
    }
    SQuaternion operator+(const SQuaternion& q) const { return SQuaternion(x + q.x, y + q.y, z + q.z, w + q.w); }
    SQuaternion operator-(const SQuaternion& q) const { return SQuaternion(x - q.x, y - q.y, z - q.z, w - q.w); }
    SQuaternion operator-() const { return SQuaternion(-x, -y, -z, -w); }
    SQuaternion operator*(float f) const { return SQuaternion(x * f, y * f, z * f, w * f); }
    bool operator==(const SQuaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const SQuaternion& q) const { return !(*this == q); }

    float Dot(const SQuaternion& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
    // Squared norm.
    float Norm() const { return x * x + y * y + z * z + w * w; }
    float Length() const { return std::sqrt(Norm()); }
    // Returns the former length; shorter than 1e-8 gives (0, 0, 0, 0).
    float Normalize();
    SQuaternion Conjugate() const { return SQuaternion(-x, -y, -z, w); }
    // Conjugate over the squared norm; the zero quaternion when the norm is not positive.
    SQuaternion Inverse() const;

    // Turn by angle about a unit axis; half-angle sine and cosine from the sine table.
    static SQuaternion FromAngleAxis(float angle, const SVector3& axis);
    // Rotation of yaw (about +Y), pitch (about +X) and roll (about +Z): yaw * pitch * roll, roll
    // acting first. fast: half-angle sines and cosines from the table, else the polynomial.
    static SQuaternion FromYawPitchRoll(float yaw, float pitch, float roll, bool fast = true);
    // Rotation part (upper 3 by 3) of a row-vector matrix.
    static SQuaternion FromRotationMatrix(const SMatrix4& m);
    void ToRotationMatrix(SMatrix4& m) const;
    // Pitch is clamped to +-pi/2 at the poles.
    void ToRotationYawPitchRoll(float& yaw, float& pitch, float& roll) const;

    static SQuaternion Slerp(float t, const SQuaternion& p, const SQuaternion& q, int shortestPath);
    // Cheaper interpolation between unit quaternions, renormalised; identity when it collapses.
    static void FastSlerpNormQuat(SQuaternion& out, const SQuaternion& p, const SQuaternion& q, float t);
};

struct alignas(16) SMatrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    constexpr SMatrix4() = default;
    constexpr SMatrix4(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                       float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                       float m32, float m33)
        : m{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33}
    {
    }

    float& operator()(int row, int col) { return m[4 * row + col]; }
    float operator()(int row, int col) const { return m[4 * row + col]; }
    SMatrix4 operator*(const SMatrix4& b) const;
    SMatrix4& operator*=(const SMatrix4& b) { *this = *this * b; return *this; }
    bool operator==(const SMatrix4& b) const;
    bool operator!=(const SMatrix4& b) const { return !(*this == b); }

    SVector3 GetRow3(int row) const { return SVector3(m[4 * row], m[4 * row + 1], m[4 * row + 2]); }
    SVector3 GetTranslation() const { return GetRow3(3); }
    void SetTranslation(const SVector3& t) { m[12] = t.x; m[13] = t.y; m[14] = t.z; }

    void SetIdentity();
    SMatrix4 GetTransposed() const;
    void MakeTranslation(const SVector3& t);
    void MakeScale(const SVector3& s);
    // scale * rotation * translation: the matrix of a placed node.
    void MakeTransform(const SVector3& position, const SVector3& scale, const SQuaternion& orientation);
    // The inverse of MakeTransform(position, scale, orientation).
    void MakeInverseAffine(const SVector3& position, const SVector3& scale, const SQuaternion& orientation);
    // roll * pitch * yaw in row-vector order.
    void MakeRotationYawPitchRoll(float yaw, float pitch, float roll);
    // View matrix of an eye at eye looking at at; no normalisation of y.
    void MakeViewMatrix(const SVector3& eye, const SVector3& at, const SVector3& up);
    // Negative scale is not detected.
    void Decompose(SVector3& scale, SQuaternion& rotation, SVector3& translation) const;
};

// out = a * b, four lanes at a time. out may alias a or b.
void SM4Multiply(SMatrix4& out, const SMatrix4& a, const SMatrix4& b);
// out[i] = a[i] * b[i] for count matrices.
void SM4MultiplyArray(SMatrix4* out, const SMatrix4* a, const SMatrix4* b, int count);
// General inverse by cofactors. Writes the determinant when determinant is not null; a singular
// matrix leaves out unchanged (callers substitute the identity).
void SM4Inverse(SMatrix4& out, float* determinant, const SMatrix4& m);

inline SVector3 operator*(const SVector3& v, const SMatrix4& m) { return v.TransformCoord(m); }

struct SPlane {
    SVector3 normal;
    float d = 0.0f;

    constexpr SPlane() = default;
    constexpr SPlane(const SVector3& n, float d_) : normal(n), d(d_) {}
    // Plane through three points, normal = normalise((p1 - p0) x (p2 - p0)).
    SPlane(const SVector3& p0, const SVector3& p1, const SVector3& p2);
    // Plane through point with the given normal.
    SPlane(const SVector3& n, const SVector3& point) : normal(n), d(-n.Dot(point)) {}

    enum ESide { POSITIVE_SIDE = 1, NEGATIVE_SIDE = 2, BOTH_SIDE = 3 };

    float GetDistance(const SVector3& p) const { return normal.Dot(p) + d; }
    // Side of an axis-aligned box given by centre and half size.
    ESide GetSide(const SVector3& centre, const SVector3& halfSize) const;
};

struct SBox {
    enum EExtent { EXTENT_NULL = 0, EXTENT_FINITE = 1, EXTENT_INFINITE = 2 };

    SVector3 min;
    SVector3 max;
    int32_t extent = EXTENT_NULL;

    constexpr SBox() = default;
    constexpr SBox(const SVector3& mn, const SVector3& mx) : min(mn), max(mx), extent(EXTENT_FINITE) {}
    SBox(const SBox& b) : extent(b.extent)
    {
        if (extent == EXTENT_FINITE) { min = b.min; max = b.max; }
    }
    // Copies the corners only of a finite box.
    SBox& operator=(const SBox& b)
    {
        extent = b.extent;
        if (extent == EXTENT_FINITE) { min = b.min; max = b.max; }
        return *this;
    }

    bool IsNull() const { return extent == EXTENT_NULL; }
    bool IsFinite() const { return extent == EXTENT_FINITE; }
    bool IsInfinite() const { return extent == EXTENT_INFINITE; }
    void SetNull() { extent = EXTENT_NULL; }
    void SetInfinite() { extent = EXTENT_INFINITE; }
    void SetExtents(const SVector3& mn, const SVector3& mx) { min = mn; max = mx; extent = EXTENT_FINITE; }
    SVector3 GetCenter() const { return (min + max) * 0.5f; }
    SVector3 GetHalfSize() const { return (max - min) * 0.5f; }

    // Bounds inclusive; a null box holds nothing, an infinite one everything.
    bool Contains(const SVector3& p) const;
    bool Intersects(const SVector3& p) const { return Contains(p); }
    void Merge(const SBox& other);
    void Merge(const SVector3& p);
    // Box around the eight corners transformed with the w divide; finite boxes only.
    void TransByMatrix(const SMatrix4& m);
    // Box around the box under an affine matrix; finite boxes only.
    void TransformAffine(const SMatrix4& m);
};

struct SSphere {
    float radius = 0.0f;
    SVector3 centre;

    constexpr SSphere() = default;
    constexpr SSphere(float r, const SVector3& c) : radius(r), centre(c) {}
};

struct SRay {
    SVector3 origin;
    SVector3 direction;

    constexpr SRay() = default;
    constexpr SRay(const SVector3& o, const SVector3& d) : origin(o), direction(d) {}
    SVector3 GetPoint(float t) const { return origin + direction * t; }
};

struct SColorI;

struct SColor {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    constexpr SColor() = default;
    constexpr SColor(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    // Each byte divided by 255.
    SColor(const SColorI& c);

    SColor operator+(const SColor& c) const { return SColor(r + c.r, g + c.g, b + c.b, a + c.a); }
    SColor operator-(const SColor& c) const { return SColor(r - c.r, g - c.g, b - c.b, a - c.a); }
    SColor operator*(float f) const { return SColor(r * f, g * f, b * f, a * f); }
    SColor operator*(const SColor& c) const { return SColor(r * c.r, g * c.g, b * c.b, a * c.a); }
    bool operator==(const SColor& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const SColor& c) const { return !(*this == c); }
    void Clamp();
};

// Four bytes in memory order blue, green, red, alpha: the 32-bit value 0xAARRGGBB.
struct SColorI {
    uint8_t b = 0, g = 0, r = 0, a = 0;

    constexpr SColorI() = default;
    constexpr SColorI(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : b(b_), g(g_), r(r_), a(a_) {}
    static constexpr SColorI FromARGB(uint32_t argb)
    {
        return SColorI(uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24));
    }
    constexpr uint32_t ToARGB() const
    {
        return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
    }

    bool operator==(const SColorI& c) const { return ToARGB() == c.ToARGB(); }
    bool operator!=(const SColorI& c) const { return !(*this == c); }
    // Scales every byte (alpha too) by k / 255 with k the whole part of f * 255, at most 255.
    SColorI operator*(float f) const;
    SColorI& operator*=(float f) { *this = *this * f; return *this; }
    // Per-byte sum, saturated at 255.
    SColorI operator+(const SColorI& c) const;
    // (hue, saturation, lightness), each in [0, 1].
    SVector3 GetAsHSL() const;
};
static_assert(sizeof(SColorI) == 4, "SColorI is four bytes");

struct SEuler {
    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;

    constexpr SEuler() = default;
    constexpr SEuler(float y, float p, float r) : yaw(y), pitch(p), roll(r) {}
    // Direction (sin yaw cos pitch, -sin pitch, cos yaw cos pitch); fast reads the sine table.
    SVector3 ToVector(int fast) const;
};

// Shared constants and scalar helpers.
struct SMath {
    static constexpr float PI = 3.1415927f;
    static constexpr float TWO_PI = 6.2831855f;
    static constexpr float HALF_PI = 1.5707964f;
    static constexpr float DEG_TO_RAD = 0.0174533f;
    static constexpr float RAD_TO_DEG = 57.2957764f;
    static constexpr float SLERP_EPSILON = 0.001f;
    static constexpr float POS_INFINITY = SMathConst::PosInfinity;
    static constexpr float NEG_INFINITY = SMathConst::NegInfinity;

    static constexpr SVector2 ZERO2 = SVector2(0, 0);
    static constexpr SVector3 ZERO3 = SVector3(0, 0, 0);
    static constexpr SVector3 UNIT_X = SVector3(1, 0, 0);
    static constexpr SVector3 UNIT_Y = SVector3(0, 1, 0);
    static constexpr SVector3 UNIT_Z = SVector3(0, 0, 1);
    static constexpr SVector3 UNIT_SCALE = SVector3(1, 1, 1);
    static constexpr SVector4 ZERO4 = SVector4(0, 0, 0, 0);
    static constexpr SQuaternion ZERO_QUATERNION = SQuaternion(0, 0, 0, 0);
    static constexpr SQuaternion IDENTITY_QUATERNION = SQuaternion(0, 0, 0, 1);
    static constexpr SMatrix4 IDENTITY_MATRIX = SMatrix4();

    // pi at or below -1, 0 at or above 1, else acos(x).
    static float ACos(float x)
    {
        if (x <= -1.0f)
            return PI;
        if (x >= 1.0f)
            return 0.0f;
        return std::acos(x);
    }
    // Sine and cosine by an odd polynomial (absolute error near 1e-6).
    static void PolySinCos(float x, float* sine, float* cosine);

    // Segment origin + t * segment, t in [0, 1], against a finite box; end is not used.
    static bool LineBoxIntersection(const SBox& box, const SVector3& origin, const SVector3& end,
                                    const SVector3& segment, const SVector3& inverseSegment);
};

// Typed forms of the foundation's geometry tests (base/fast_math.h).

// Unit normal of a triangle; zero when shorter than 1e-8.
SVector3 STriangleNormal(const SVector3& p0, const SVector3& p1, const SVector3& p2);
// Slab test; near and far (either may be null) are written only on a hit.
bool SRayIntersectBox(const SRay& ray, const SBox& box, float* outNear, float* outFar);
// Entry distance into the box (0 when the origin is inside); false when the ray misses.
bool SRayHitBox(const SRay& ray, const SBox& box, float* distance);
// Hit strictly in front of the origin; a ray parallel to the plane misses with distance 0.
bool SRayPlane(const SRay& ray, const SPlane& plane, float* distance);
// An origin inside the sphere hits at distance 0 when discardInside is set.
bool SRaySphere(const SRay& ray, const SSphere& sphere, float* distance, bool discardInside);
// The first entry point lies within length along a unit direction.
bool SSegmentHitsSphere(const SRay& ray, const SSphere& sphere, float length);
// Strided point arrays (strides in bytes): out = p * m, and its twin with the divide by w.
void SVec3TransformCoordArray(const SMatrix4& m, SVector3* out, uint32_t outStride, const SVector3* in,
                              uint32_t inStride, uint32_t count);
void SVec3ProjectArray(const SMatrix4& m, SVector3* out, const SVector3* in, uint32_t count);

// Centre of one of the eight children of a cubic cell (octant bits: x 4, y 2, z 1).
inline SVector3 SOctantCentre(const SVector3& centre, float half, int octant)
{
    const float q = half * 0.5f;
    return SVector3(centre.x + ((octant & 4) ? q : -q), centre.y + ((octant & 2) ? q : -q),
                    centre.z + ((octant & 1) ? q : -q));
}

inline float SLargestOf(const SVector3& v) { return std::max(v.x, std::max(v.y, v.z)); }

// v / |v|, or zero when shorter than 1e-8.
inline SVector3 SUnitOrZero(const SVector3& v)
{
    const float length = v.Length();
    return length < 1e-8f ? SVector3(0, 0, 0) : v / length;
}

inline float SClampF(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// ---- inline members that need complete types --------------------------------------------------

inline float SVector2::Normalize()
{
    float len = Length();
    if (len < SMATH_NORMALIZE_EPSILON) {
        x = y = 0.0f;
    } else {
        float inv = 1.0f / len;
        x *= inv;
        y *= inv;
    }
    return len;
}

inline float SVector3::Normalize()
{
    float len = Length();
    if (len < SMATH_NORMALIZE_EPSILON) {
        x = y = z = 0.0f;
    } else {
        float inv = 1.0f / len;
        x *= inv;
        y *= inv;
        z *= inv;
    }
    return len;
}

inline SQuaternion SVector3::GetQuaternionTo(const SVector3& dest) const
{
    return GetQuaternionTo(dest, SVector3(0, 0, 0));
}

inline SVector3 SVector3::TransformCoord(const SMatrix4& mat) const
{
    const float* m = mat.m;
    return SVector3(x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
                    x * m[2] + y * m[6] + z * m[10] + m[14]);
}

inline SVector3 SVector3::TransformNormal(const SMatrix4& mat) const
{
    const float* m = mat.m;
    return SVector3(x * m[0] + y * m[4] + z * m[8], x * m[1] + y * m[5] + z * m[9],
                    x * m[2] + y * m[6] + z * m[10]);
}

inline SVector4 SVector4::Transform(const SMatrix4& mat) const
{
    const float* m = mat.m;
    return SVector4(x * m[0] + y * m[4] + z * m[8] + w * m[12], x * m[1] + y * m[5] + z * m[9] + w * m[13],
                    x * m[2] + y * m[6] + z * m[10] + w * m[14], x * m[3] + y * m[7] + z * m[11] + w * m[15]);
}

inline float SQuaternion::Normalize()
{
    float len = Length();
    if (len < SMATH_NORMALIZE_EPSILON) {
        x = y = z = w = 0.0f;
    } else {
        float inv = 1.0f / len;
        x *= inv;
        y *= inv;
        z *= inv;
        w *= inv;
    }
    return len;
}

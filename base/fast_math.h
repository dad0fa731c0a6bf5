// Table-driven sine and tangent, small float geometry tests and array transforms for the engine.
#pragma once

#include <cstdint>
#include <limits>

// The engine's vector, plane, box and matrix types live above this layer, so these functions
// take plain floats: a vector is 3 consecutive floats, a plane 4 (a, b, c, d with distance
// a*x + b*y + c*z + d), a matrix 16 in rows (a point p maps to p.x*row0 + p.y*row1 + p.z*row2 + row3).
// A ray is an origin and a direction; a sphere a radius and a centre; a box two corners and a state.
// Every function is safe on any thread: the tables are built before main and never change.

enum SFastBoxState : int32_t {
    SFASTBOX_EMPTY = 0,
    SFASTBOX_FINITE = 1,
    SFASTBOX_INFINITE = 2,
};

// Plane side of a box.
enum SFastPlaneSide : int32_t {
    SPLANE_FRONT = 1,
    SPLANE_BEHIND = 2,
    SPLANE_BOTH = 3,
};

// Tables of 65536 steps per turn; angles in radians.
float SFastSin(float angle);
float SFastTan(float angle);
void SFastSinCos(float* outSin, float* outCos, float angle);
// Table index of an angle, 0 .. 65535 (a tiny negative angle gives 65535).
uint32_t SFastAngleIndex(float angle);

float SPlaneDistance(const float* plane, const float* point);
SFastPlaneSide SPlaneBoxSide(const float* plane, const float* centre, const float* halfSize);
// Replaces a finite box by the axis-aligned box of its corners transformed by m.
void STransformBox(float* boxMin, float* boxMax, int32_t boxState, const float* m);

// True when the ray meets the plane strictly in front of its origin; t is the distance along dir.
bool SRayPlane(const float* origin, const float* dir, const float* plane, float* t);
// True when the ray's line meets the sphere; an origin inside counts at distance 0 when insideCounts.
bool SRaySphere(const float* origin, const float* dir, float radius, const float* centre, float* t,
                bool insideCounts);
// True when the first entry point lies within the first length units of the ray (dir of unit length).
bool SSegmentHitsSphere(const float* origin, const float* dir, float radius, const float* centre, float length);
// True when the ray enters the box or starts strictly inside it; t is the entry distance (0 when none).
bool SRayHitBox(const float* origin, const float* dir, const float* boxMin, const float* boxMax, int32_t boxState,
                float* t);
// Slab test; near and far (either may be null) are written only on a hit.
bool SRayIntersectBox(const float* origin, const float* dir, const float* boxMin, const float* boxMax,
                      int32_t boxState, float* outNear, float* outFar);

// Unit normal of the triangle; (0, 0, 0) for a degenerate one.
void STriangleNormal(float* out, const float* p1, const float* p2, const float* p3);
// count packed points (3 floats each) transformed by m and divided by w; out may equal in.
void SVec3ProjectArray(const float* m, float* out, const float* in, uint32_t count);
// count points transformed by m without division; strides in bytes.
void SVec3TransformCoordArray(const float* m, void* out, uint32_t outStride, const void* in, uint32_t inStride,
                              uint32_t count);

// Shared engine constants, usable from static initialisers of any unit.
// Truncation toward zero of values read from files: NaN gives 0 and values beyond the int range
// saturate, where a plain cast would be undefined.
inline int32_t STruncToInt(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483520.0f)
        return 2147483647;
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

namespace SMathConst {
inline constexpr float Zero2[2] = {0.0f, 0.0f};
inline constexpr float Zero3[3] = {0.0f, 0.0f, 0.0f};
inline constexpr float UnitX[3] = {1.0f, 0.0f, 0.0f};
inline constexpr float UnitY[3] = {0.0f, 1.0f, 0.0f};
inline constexpr float UnitZ[3] = {0.0f, 0.0f, 1.0f};
inline constexpr float UnitScale[3] = {1.0f, 1.0f, 1.0f};
inline constexpr float Zero4[4] = {0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr float ZeroQuat[4] = {0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr float IdentityQuat[4] = {0.0f, 0.0f, 0.0f, 1.0f}; // x, y, z, w
inline constexpr float PosInfinity = std::numeric_limits<float>::infinity();
inline constexpr float NegInfinity = -std::numeric_limits<float>::infinity();
inline constexpr float Identity4x4[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                          0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
} // namespace SMathConst

namespace fast_math_detail {
// Builds the tables before the first static initialiser of any unit that includes this header.
struct STableInit {
    STableInit();
};
static STableInit s_TableInit;
} // namespace fast_math_detail

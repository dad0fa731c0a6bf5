// Sine and tangent tables, float geometry tests and point-array transforms.
#include "base/fast_math.h"

#include <math.h>

#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

// Provides table lookups for sine and tangent, ray, plane, sphere and box tests, and transforms of
// point arrays. An angle is first reduced to one of 65536 steps per turn, and the sine, cosine and
// tangent lookups share that index. The tables are filled once by the STableInit constructor and
// only read afterwards. The geometry functions keep no state and work on the caller's float
// arrays, with matrices applied to row vectors.
constexpr uint32_t kTableSize = 65536;
constexpr uint32_t kIndexMask = kTableSize - 1;
constexpr uint32_t kQuarterTurn = kTableSize / 4;
// Single-precision 65536 / 2pi.
constexpr float kAngleToIndex = 10430.378f;
// Within this many radians the product fits a 32-bit integer.
constexpr float kDirectRange = 200000.0f;

// Zero-initialised storage: valid (if empty) before any dynamic initialiser runs.
float s_SinTable[kTableSize];
// Index 16384 holds a large finite value, not infinity, because the single-precision quarter turn
// is not exactly pi/2.
float s_TanTable[kTableSize];

bool BuildTables() {
    for (uint32_t i = 0; i < kTableSize; ++i) {
        // Two single-precision products in this order, then the double-precision library call.
        float theta = static_cast<float>(i) * 6.2831855f;
        theta = theta * (1.0f / 65536.0f);
        const double d = theta;
        s_SinTable[i] = static_cast<float>(std::sin(d));
        s_TanTable[i] = static_cast<float>(std::tan(d));
    }
    return true;
}

// Casting a float outside the 64-bit range is undefined, so such values, infinities included, are
// clamped first. NaN must not get here; SFastAngleIndex's range comparisons keep it out.
int64_t SaturateToI64(float f) {
    if (f >= 9223372036854775808.0f) return INT64_MAX;
    if (f <= -9223372036854775808.0f) return INT64_MIN;
    return static_cast<int64_t>(f);
}

inline float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// p.x*row0 + p.y*row1 + p.z*row2 + row3, all four components.
inline void TransformPoint4(const float* m, float x, float y, float z, float* out) {
    for (int c = 0; c < 4; ++c) out[c] = x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c];
}

} // namespace

fast_math_detail::STableInit::STableInit() {
    // Each unit that includes the header constructs its own STableInit; the function-local static
    // makes the first one build the tables and the rest do nothing.
    static const bool built = BuildTables();
    (void)built;
}

// Truncates the angle to a table step and wraps it into one turn. An angle of 1.0 gives 10430;
// -1.0 gives 65535 - 10430 = 55105, the mirrored step counted back from the end of the table.
uint32_t SFastAngleIndex(float angle) {
    // Up to 200000 radians the product stays near 2.086e9, below the 32-bit limit; larger angles
    // take the slower 64-bit remainder.
    if (angle > kDirectRange || angle < -kDirectRange) {
        if (angle >= 0.0f) return static_cast<uint32_t>(SaturateToI64(angle * kAngleToIndex) % kTableSize);
        return kIndexMask - static_cast<uint32_t>(SaturateToI64(angle * -kAngleToIndex) % kTableSize);
    }
    if (angle >= 0.0f) return static_cast<uint32_t>(static_cast<int32_t>(angle * kAngleToIndex)) & kIndexMask;
    // NaN fails every comparison above and must be caught before the integer cast, which would be
    // undefined for it.
    if (std::isnan(angle)) return kIndexMask;
    return kIndexMask - (static_cast<uint32_t>(static_cast<int32_t>(angle * -kAngleToIndex)) & kIndexMask);
}

float SFastSin(float angle) { return s_SinTable[SFastAngleIndex(angle)]; }

float SFastTan(float angle) { return s_TanTable[SFastAngleIndex(angle)]; }

void SFastSinCos(float* outSin, float* outCos, float angle) {
    // The cosine is the sine a quarter turn further on, wrapped by the mask: index 55105 reads the
    // cosine at 71489 - 65536 = 5953.
    const uint32_t i = SFastAngleIndex(angle);
    *outSin = s_SinTable[i];
    *outCos = s_SinTable[(i + kQuarterTurn) & kIndexMask];
}

float SPlaneDistance(const float* plane, const float* point) { return Dot3(plane, point) + plane[3]; }

SFastPlaneSide SPlaneBoxSide(const float* plane, const float* centre, const float* halfSize) {
    const float e = SPlaneDistance(plane, centre);
    // r is the box's reach along the plane normal. For the plane (0, 0, 1, -5), a centre at z = 7
    // gives e = 2: a half size of 1 is in front, one of 2 touches and counts as both. The normal
    // need not be of unit length, since e and r scale alike.
    const float r = std::fabs(plane[0]) * halfSize[0] + std::fabs(plane[1]) * halfSize[1] +
                    std::fabs(plane[2]) * halfSize[2];
    if (e < -r) return SPLANE_BEHIND;
    if (e > r) return SPLANE_FRONT;
    return SPLANE_BOTH;
}

void STransformBox(float* boxMin, float* boxMax, int32_t boxState, const float* m) {
    // Empty and infinite boxes have no usable corners and stay unchanged.
    if (boxState != SFASTBOX_FINITE) return;
    float c[3];
    float h[3];
    for (int k = 0; k < 3; ++k) {
        c[k] = (boxMin[k] + boxMax[k]) * 0.5f;
        h[k] = (boxMax[k] - boxMin[k]) * 0.5f;
    }
    float nc[4];
    TransformPoint4(m, c[0], c[1], c[2], nc);
    for (int k = 0; k < 3; ++k) {
        // Absolute matrix entries give the largest reach of any corner, so eight corner transforms
        // are not needed. Under a quarter turn about z, half sizes (1, 2, 3) become (2, 1, 3).
        const float nh = h[0] * std::fabs(m[k]) + h[1] * std::fabs(m[4 + k]) + h[2] * std::fabs(m[8 + k]);
        boxMin[k] = nc[k] - nh;
        boxMax[k] = nc[k] + nh;
    }
}

bool SRayPlane(const float* origin, const float* dir, const float* plane, float* t) {
    const float den = Dot3(plane, dir);
    // The ray runs nearly parallel to the plane, and dividing by den would give a huge or
    // undefined distance.
    if (std::fabs(den) < 1.1920929e-7f) {
        *t = 0.0f;
        return false;
    }
    const float s = (Dot3(plane, origin) + plane[3]) / den;
    *t = -s;
    // An origin on the plane gives false. When the plane lies behind, the result is false too, but
    // t still holds the negative distance.
    return s < 0.0f;
}

bool SRaySphere(const float* origin, const float* dir, float radius, const float* centre, float* t,
                bool insideCounts) {
    const float q[3] = {origin[0] - centre[0], origin[1] - centre[1], origin[2] - centre[2]};
    const float qq = Dot3(q, q);
    const float rr = radius * radius;
    if (insideCounts && rr >= qq) {
        *t = 0.0f;
        return true;
    }
    const float g = Dot3(dir, dir);
    const float b = 2.0f * Dot3(q, dir);
    // Discriminant of g*t*t + b*t + (qq - rr) = 0, the squared distance to the centre set equal to
    // the squared radius. dir need not be of unit length; t is counted in multiples of it.
    const float disc = b * b - 4.0f * g * (qq - rr);
    // A zero direction has no line to meet the sphere with.
    if (disc < 0.0f || g == 0.0f) {
        *t = 0.0f;
        return false;
    }
    const float root = std::sqrt(disc);
    float hit = (-b - root) / (2.0f * g);
    // The nearer root lies behind the origin, so the farther one is tried. With the sphere wholly
    // behind, that root is negative as well and is returned with true.
    if (hit < 0.0f) hit = (root - b) / (2.0f * g);
    *t = hit;
    return true;
}

bool SSegmentHitsSphere(const float* origin, const float* dir, float radius, const float* centre, float length) {
    const float q[3] = {origin[0] - centre[0], origin[1] - centre[1], origin[2] - centre[2]};
    const float h = Dot3(q, dir);
    // l is the squared half chord, the squared radius minus the squared distance of the line from
    // the centre; negative means a miss. From 10 units before the centre with radius 2, h is -10
    // and l is 4, so the entry is at 8: a length of 10 hits, a length of 7 does not.
    const float l = radius * radius - (Dot3(q, q) - h * h);
    if (!(l >= 0.0f)) return false;
    const float m = (-h - std::sqrt(l)) / length;
    // An origin inside the sphere has its entry point behind it, so the result is false.
    return m >= 0.0f && m <= 1.0f;
}

bool SRayHitBox(const float* origin, const float* dir, const float* boxMin, const float* boxMax, int32_t boxState,
                float* t) {
    *t = 0.0f;
    if (boxState == SFASTBOX_INFINITE) return true;
    if (boxState != SFASTBOX_FINITE) return false;
    bool inside = true;
    for (int k = 0; k < 3; ++k)
        if (!(origin[k] > boxMin[k] && origin[k] < boxMax[k])) inside = false;
    if (inside) return true;

    bool found = false;
    float best = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        for (int face = 0; face < 2; ++face) {
            const float plane = face == 0 ? boxMin[axis] : boxMax[axis];
            // Only a face seen from outside and moved towards can be an entry, which leaves at
            // most one per axis and keeps a zero dir component out of the division.
            const bool approaches = face == 0 ? (origin[axis] < plane && dir[axis] > 0.0f)
                                              : (origin[axis] > plane && dir[axis] < 0.0f);
            if (!approaches) continue;
            const float tf = (plane - origin[axis]) / dir[axis];
            if (!(tf > 0.0f)) continue;
            bool within = true;
            // The point where the ray meets the face's plane must also lie within the box on the
            // other two axes.
            for (int k = 0; k < 3; ++k) {
                if (k == axis) continue;
                const float p = origin[k] + dir[k] * tf;
                if (!(p >= boxMin[k] && p <= boxMax[k])) within = false;
            }
            if (within && (!found || tf < best)) {
                best = tf;
                found = true;
            }
        }
    }
    if (found) *t = best;
    return found;
}

bool SRayIntersectBox(const float* origin, const float* dir, const float* boxMin, const float* boxMax,
                      int32_t boxState, float* outNear, float* outFar) {
    if (boxState == SFASTBOX_INFINITE) {
        if (outNear) *outNear = 0.0f;
        if (outFar) *outFar = SMathConst::PosInfinity;
        return true;
    }
    if (boxState != SFASTBOX_FINITE) return false;

    // Largest |d| first, so the well-conditioned slabs narrow the interval before the flat ones.
    int order[3] = {0, 1, 2};
    const float ad[3] = {std::fabs(dir[0]), std::fabs(dir[1]), std::fabs(dir[2])};
    for (int i = 1; i < 3; ++i)
        for (int j = i; j > 0 && ad[order[j]] > ad[order[j - 1]]; --j) std::swap(order[j], order[j - 1]);

    // Starting at 0 cuts off the part behind the origin, so a ray that starts inside the box
    // reports near as 0.
    float tNear = 0.0f;
    float tFar = SMathConst::PosInfinity;
    for (int axis : order) {
        // The ray hardly moves along this axis, so dividing would be unreliable; the origin must
        // already lie between the two faces.
        if (ad[axis] < 0.0001f) {
            if (origin[axis] < boxMin[axis] || origin[axis] > boxMax[axis]) return false;
            continue;
        }
        const float t1 = (boxMin[axis] - origin[axis]) / dir[axis];
        const float t2 = (boxMax[axis] - origin[axis]) / dir[axis];
        const float lo = t1 < t2 ? t1 : t2;
        const float hi = t1 < t2 ? t2 : t1;
        if (lo > tNear) tNear = lo;
        if (hi < tFar) tFar = hi;
        // The slab intervals no longer overlap, or the box lies behind the origin. For a box from
        // 0 to 1 on each axis, origin (-2, 0.5, 0.5) and direction (1, 0, 0), the interval ends as
        // 2 to 3.
        if (tNear > tFar || tFar < 0.0f) return false;
    }
    if (outNear) *outNear = tNear;
    if (outFar) *outFar = tFar;
    return true;
}

void STriangleNormal(float* out, const float* p1, const float* p2, const float* p3) {
    const float a[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const float b[3] = {p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
    // Cross product of the edges from p1, so the point order sets the sign: (0,0,0), (1,0,0),
    // (0,1,0) give +z, and swapping the last two gives -z.
    const float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const float len = std::sqrt(Dot3(n, n));
    // The length is twice the triangle's area; near zero the direction is meaningless and the
    // division could overflow.
    if (len < 1e-8f) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    const float inv = 1.0f / len;
    out[0] = n[0] * inv;
    out[1] = n[1] * inv;
    out[2] = n[2] * inv;
}

// Both array transforms read a point fully before writing it, so in-place use is fine.
// The projection divides by the exact w: a hardware estimate differs between processor makers.
void SVec3ProjectArray(const float* m, float* out, const float* in, uint32_t count) {
#if defined(__SSE__)
    const __m128 r0 = _mm_loadu_ps(m);
    const __m128 r1 = _mm_loadu_ps(m + 4);
    const __m128 r2 = _mm_loadu_ps(m + 8);
    const __m128 r3 = _mm_loadu_ps(m + 12);
    for (uint32_t i = 0; i < count; ++i) {
        const float* p = in + 3 * i;
        __m128 v = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(p[0]), r0), _mm_mul_ps(_mm_set1_ps(p[1]), r1));
        // Adds the terms in the same order as TransformPoint4, because float sums depend on the
        // order.
        v = _mm_add_ps(_mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(p[2]), r2)), r3);
        alignas(16) float r[4];
        _mm_store_ps(r, v);
        // w is not checked, so a point with w = 0 comes out as infinities or NaN.
        const float inv = 1.0f / r[3];
        float* o = out + 3 * i;
        o[0] = r[0] * inv;
        o[1] = r[1] * inv;
        o[2] = r[2] * inv;
    }
#else
    for (uint32_t i = 0; i < count; ++i) {
        float r[4];
        TransformPoint4(m, in[3 * i], in[3 * i + 1], in[3 * i + 2], r);
        const float inv = 1.0f / r[3];
        out[3 * i] = r[0] * inv;
        out[3 * i + 1] = r[1] * inv;
        out[3 * i + 2] = r[2] * inv;
    }
#endif
}

void SVec3TransformCoordArray(const float* m, void* out, uint32_t outStride, const void* in, uint32_t inStride,
                              uint32_t count) {
    const unsigned char* src = static_cast<const unsigned char*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
#if defined(__SSE__)
    const __m128 r0 = _mm_loadu_ps(m);
    const __m128 r1 = _mm_loadu_ps(m + 4);
    const __m128 r2 = _mm_loadu_ps(m + 8);
    const __m128 r3 = _mm_loadu_ps(m + 12);
#endif
    for (uint32_t i = 0; i < count; ++i) {
        float p[3];
        // Copying allows strides that leave the floats unaligned, and widening i first keeps the
        // byte offset from wrapping at 32 bits on 64-bit builds.
        std::memcpy(p, src + static_cast<size_t>(i) * inStride, sizeof(p));
        alignas(16) float r[4];
#if defined(__SSE__)
        __m128 v = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(p[0]), r0), _mm_mul_ps(_mm_set1_ps(p[1]), r1));
        v = _mm_add_ps(_mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(p[2]), r2)), r3);
        _mm_store_ps(r, v);
#else
        TransformPoint4(m, p[0], p[1], p[2], r);
#endif
        // Only 12 bytes per point are written, so other vertex fields within the output stride are
        // preserved.
        std::memcpy(dst + static_cast<size_t>(i) * outStride, r, 3 * sizeof(float));
    }
}

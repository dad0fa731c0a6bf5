// Building blocks of the particle emitters: value pairs and range vectors, the curve key records
// with the shared curve rule, and the particle record the kinds' vertex builders read.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "base/fast_math.h"
#include "engine/core/math.h"


// Two bounds, written first and second; they need not be ordered.
struct SValuePair {
    float first = 0.0f;
    float second = 0.0f;

    constexpr SValuePair() = default;
    constexpr SValuePair(float a, float b) : first(a), second(b) {}
    // second + (first - second) * u, one fresh draw.
    float Pick() const;
    float Min() const { return first < second ? first : second; }
    float Max() const { return first > second ? first : second; }
    float Mean() const { return (first + second) * 0.5f; }
};

struct SRangeVector {
    SValuePair x, y, z;

    constexpr SRangeVector() = default;
    constexpr SRangeVector(float v) : x(v, v), y(v, v), z(v, v) {}
    constexpr SRangeVector(SValuePair a, SValuePair b, SValuePair c) : x(a), y(b), z(c) {}
    // x, then y, then z: one draw each.
    SVector3 GetRand() const;
    SValuePair& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    const SValuePair& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};

// Curve keys: plain floats, the time last. Values() gives the values before the time.
struct SParticleColorScale {
    enum { VALUES = 4 };
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f, time = 0.0f;
    const float* Values() const { return &r; }
};
struct SParticleAlphaTest {
    enum { VALUES = 1 };
    float value = 0.0f, time = 0.0f;
    const float* Values() const { return &value; }
};
struct SRotSpeedMultiplier {
    enum { VALUES = 3 };
    float x = 0.0f, y = 0.0f, z = 0.0f, time = 0.0f;
    const float* Values() const { return &x; }
};
struct SRevolutionRadius {
    enum { VALUES = 1 };
    float value = 0.0f, time = 0.0f;
    const float* Values() const { return &value; }
};
struct SVector3Scale {
    enum { VALUES = 3 };
    float x = 0.0f, y = 0.0f, z = 0.0f, time = 0.0f;
    const float* Values() const { return &x; }
};
struct SDecayRateScale {
    float value = 0.0f, key = 0.0f;
};
struct SShellScript {
    std::string m_Line;
};
static_assert(sizeof(SParticleColorScale) == 20 && sizeof(SRotSpeedMultiplier) == 16 &&
                  sizeof(SVector3Scale) == 16 && sizeof(SParticleAlphaTest) == 8 && sizeof(SRevolutionRadius) == 8,
              "curve keys are packed floats");

// Easing of the blend factor between size keys.
enum ECurveEase : uint32_t {
    CURVE_EASE_LINEAR = 0,
    CURVE_EASE_OUT_QUAD = 1,   // 2f - f^2
    CURVE_EASE_IN_QUAD = 2,    // f^2
    CURVE_EASE_OUT_CUBIC = 3,  // 1 - (1 - f)^3
    CURVE_EASE_IN_CUBIC = 4,   // f^3
};

// The shared curve rule. t is a life fraction (or an age or cycle time where the caller says so),
// repeat the extra passes. Writes K::VALUES values to out and returns true, or returns false when
// no key lies at or after the wrapped input (the caller keeps its value). The lower key of the
// first key is an implicit key at time 0 with every value implicitValue.
template <class K>
bool SEvalCurve(const std::vector<K>& keys, float t, float repeat, bool spline, float implicitValue, float* out,
                uint32_t ease = CURVE_EASE_LINEAR)
{
    if (keys.empty())
        return false;
    const float scaled = t * (repeat + 1.0f);
    float tw = scaled - std::floor(scaled);
    if (tw == 0.0f)
        tw = scaled;
    size_t upper = keys.size();
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].time >= tw) {
            upper = i;
            break;
        }
    }
    if (upper == keys.size())
        return false;
    K implicitKey;
    float* iv = const_cast<float*>(implicitKey.Values());
    for (int i = 0; i < K::VALUES; ++i)
        iv[i] = implicitValue;
    implicitKey.time = 0.0f;
    const K& up = keys[upper];
    const K& lo = upper == 0 ? implicitKey : keys[upper - 1];
    float f = 1.0f;
    // Equal key times (a zero-length segment) read the upper key instead of dividing by zero.
    if (up.time != 0.0f && up.time != lo.time)
        f = (tw - lo.time) / (up.time - lo.time);
    switch (ease) {
    case CURVE_EASE_OUT_QUAD: f = 2.0f * f - f * f; break;
    case CURVE_EASE_IN_QUAD: f = f * f; break;
    case CURVE_EASE_OUT_CUBIC: f = 1.0f - (1.0f - f) * (1.0f - f) * (1.0f - f); break;
    case CURVE_EASE_IN_CUBIC: f = f * f * f; break;
    default: break;
    }
    if (!spline) {
        for (int i = 0; i < K::VALUES; ++i)
            out[i] = lo.Values()[i] + f * (up.Values()[i] - lo.Values()[i]);
        return true;
    }
    const K& p0 = upper >= 2 ? keys[upper - 2] : lo;
    const K& p3 = upper + 1 < keys.size() ? keys[upper + 1] : up;
    const float f2 = f * f, f3 = f2 * f;
    const float c0 = -f3 + 2.0f * f2 - f, c1 = 3.0f * f3 - 5.0f * f2 + 2.0f;
    const float c2 = -3.0f * f3 + 4.0f * f2 + f, c3 = f3 - f2;
    for (int i = 0; i < K::VALUES; ++i)
        out[i] = 0.5f * (c0 * p0.Values()[i] + c1 * lo.Values()[i] + c2 * up.Values()[i] + c3 * p3.Values()[i]);
    return true;
}

// One slot of an emitter's pool. The kinds' vertex builders read it directly, so the order of the
// fields is fixed; every field is 4 bytes.
struct SParticle {
    enum {
        FLAG_ALIVE = 0x1,
        FLAG_RATE_SPAWNED = 0x4,  // skips one integration
    };

    SVector3 m_Position;
    SVector3 m_PrevPosition;
    SVector3 m_SpawnPosition;
    SVector3 m_Direction;
    SVector3 m_PathPoint;
    SVector3 m_Velocity;
    SVector3 m_VelocityMultiplier;
    SVector3 m_SpinSpeed;
    SVector3 m_InitialRotation;
    SVector3 m_Rotation;
    float m_KindValues[3];  // the kinds' own; the base never touches them
    SVector3 m_OrbitPivot;
    SVector3 m_OrbitSpeed;
    SVector3 m_OrbitSpeedMultiplier;
    float m_OrbitRadialMultiplier;
    SVector3 m_BaseSize;
    SVector3 m_Size;
    SVector3 m_Tint;
    float m_Color[4];
    float m_Age;
    float m_Life;
    float m_RateFactor;
    int32_t m_BounceCount;
    uint32_t m_Flags;
    int32_t m_AtlasFrame;
    int32_t m_PathIndex;
    uint32_t m_UsedBefore;
};
static_assert(sizeof(SParticle) == 256, "a particle record is 64 words");
static_assert(std::is_trivially_copyable<SParticle>::value, "particle records are raw bytes");

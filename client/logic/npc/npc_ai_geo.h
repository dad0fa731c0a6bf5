// Integer plane geometry of the character AI: directions in 65536 turn units, distances in map
// units; through the logic math tables once they are ready, else the same from libm.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/logic_math.h"
#include "client/logic/npc/npc_math.h"

namespace SNpcAIGeo {

inline int64_t DistSq2D(const SLogicVectorBase& a, const SLogicVectorBase& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

inline int32_t Dist2D(const SLogicVectorBase& a, const SLogicVectorBase& b) { return SNpcMath::IntSqrt(DistSq2D(a, b)); }

// The box test: both axes nearer than r (-1 means 32).
inline bool IsNear(const SLogicVectorBase& a, const SLogicVectorBase& b, int32_t r)
{
    if (r == -1)
        r = 32;
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return (dx < 0 ? -dx : dx) < r && (dy < 0 ? -dy : dy) < r;
}

inline bool MathReady() { return g_pMathUtility && g_pMathUtility->IsReady(); }

// Direction of (dx, dy), 0..65535.
inline int32_t DirOf(int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0)
        return 0;
    if (MathReady())
        return g_pMathUtility->RotByZAxis(dx, dy) & 0xFFFF;
    const double a = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
    const int32_t d = static_cast<int32_t>(std::lround(a * 65536.0 / (2.0 * 3.14159265358979323846)));
    return d & 0xFFFF;
}

inline int32_t DirTo(const SLogicVectorBase& from, const SLogicVectorBase& to) { return DirOf(to.x - from.x, to.y - from.y); }

// Sine and cosine scaled by 65536.
inline int32_t Cos16(int32_t angle)
{
    if (MathReady())
        return g_pMathUtility->AngleCos(angle & 0xFFFF);
    return static_cast<int32_t>(std::lround(std::cos((angle & 0xFFFF) * 2.0 * 3.14159265358979323846 / 65536.0) * 65536.0));
}
inline int32_t Sin16(int32_t angle)
{
    if (MathReady())
        return g_pMathUtility->AngleSin(angle & 0xFFFF);
    return static_cast<int32_t>(std::lround(std::sin((angle & 0xFFFF) * 2.0 * 3.14159265358979323846 / 65536.0) * 65536.0));
}

// from moved dist units along angle in the plane; z kept.
inline SLogicVectorBase Advance(const SLogicVectorBase& from, int32_t angle, int32_t dist)
{
    SLogicVectorBase out = from;
    out.x += static_cast<int32_t>(static_cast<int64_t>(dist) * Cos16(angle) / 65536);
    out.y += static_cast<int32_t>(static_cast<int64_t>(dist) * Sin16(angle) / 65536);
    return out;
}

// from moved dist units toward to (away for a negative dist); from itself when they coincide.
inline SLogicVectorBase Toward(const SLogicVectorBase& from, const SLogicVectorBase& to, int32_t dist)
{
    if (from.x == to.x && from.y == to.y)
        return from;
    return Advance(from, DirTo(from, to), dist);
}

}  // namespace SNpcAIGeo

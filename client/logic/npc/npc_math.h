// Integer geometry the character code shares.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/logic_math.h"

namespace SNpcMath {

// Through the logic's square-root table once it is ready.
inline int32_t IntSqrt(int64_t v)
{
    if (v <= 0)
        return 0;
    if (g_pMathUtility && g_pMathUtility->IsReady())
        return g_pMathUtility->Sqrt(v);
    return static_cast<int32_t>(std::sqrt(static_cast<double>(v)));
}

// Shortest angular distance 0..32768.
inline int32_t AngleDistance(int32_t a, int32_t b)
{
    const int32_t d = ((a - b) % 65536 + 65536) % 65536;
    return d > 32768 ? 65536 - d : d;
}

// current moved by at most step toward target along the shorter arc.
inline int32_t TurnToward(int32_t target, int32_t current, int32_t step)
{
    const int32_t d = ((target - current) % 65536 + 65536) % 65536;
    if (d == 0)
        return target & 0xFFFF;
    if (d <= 32768)
        return d <= step ? target & 0xFFFF : (current + step) & 0xFFFF;
    return 65536 - d <= step ? target & 0xFFFF : (current - step + 65536) & 0xFFFF;
}

}  // namespace SNpcMath

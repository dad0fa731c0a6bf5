// Clock-hand sweeps laid over a rectangular icon as flat-coloured triangles: SCoolDownEffect
// covers what a hand turning clockwise from twelve o'clock has not yet swept (it shrinks as a
// cooldown runs out), SElapseEffect what it has swept (it grows as a buff runs). They keep no
// time: callers pass the fraction of the timer that has run. Main thread only.
#pragma once

#include <cstdint>
#include <map>

#include "zgui/rect.h"
#include "zgui/vector.h"
#include "zgui/colour.h"

namespace ZGUI {

class GeometryBuffer;

// The eight sectors, cut by the rectangle's corners and edge midpoints, and the shared drawing.
class SSweepEffect {
public:
    // Points relative to the rectangle's centre, y growing downwards; a sector writes A and B or
    // leaves both at (0, 0).
    typedef void (*SectorOp)(const Rect& rect, float theta, float corner, Vector2& a, Vector2& b);

    // Appends 24 untextured vertices (eight triangles: centre, centre + A, centre + B), none
    // when the ratio reaches 1, is not a number or is infinite.
    void Render(GeometryBuffer& buffer, const Rect& rect, const colour& colour, float ratio) const;

    static constexpr float kHalfPi = 1.5707964f;
    static constexpr float kPi = 3.1415927f;
    static constexpr float kThreeHalfPi = 4.712389f;
    static constexpr float kTwoPi = 6.2831855f;

protected:
    std::map<uint32_t, SectorOp> m_Sectors;
};

class SCoolDownEffect : public SSweepEffect {
public:
    SCoolDownEffect();
};

class SElapseEffect : public SSweepEffect {
public:
    SElapseEffect();
};

}  // namespace ZGUI

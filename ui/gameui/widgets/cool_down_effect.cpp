// The cooldown and elapse sweeps.
#include "ui/gameui/widgets/cool_down_effect.h"

#include <cmath>

#include "zgui/renderer.h"

namespace ZGUI {

namespace {

// Tangents in double precision, narrowed after the product or quotient.
float SweepHTan(float h, float theta) { return static_cast<float>(static_cast<double>(h) * std::tan(static_cast<double>(theta))); }
// Theta runs clockwise from twelve o'clock, so the hand meets the top or bottom edge at an x of h
// times tan and a side at a y of w over tan. The quotient falls to 0 near a quarter turn, where
// tan is huge and the product would run off.
float SweepWOverTan(float w, float theta) { return static_cast<float>(static_cast<double>(w) / std::tan(static_cast<double>(theta))); }
float SweepHalfW(const Rect& r) { return (r.d_right - r.d_left) / 2; }
float SweepHalfH(const Rect& r) { return (r.d_bottom - r.d_top) / 2; }

const float kSweepPi = SSweepEffect::kPi;
const float kSweepHalfPi = SSweepEffect::kHalfPi;
const float kSweepThreeHalfPi = SSweepEffect::kThreeHalfPi;
const float kSweepTwoPi = SSweepEffect::kTwoPi;

// The region from the hand to the end of the turn; B is always the sector's end point.
struct CoolDownSectors {
    // The pattern of this set: once the hand has passed the sector's end the method returns and A
    // and B keep the caller's values; before the hand arrives A is the sector's start; in between
    // A is where the hand meets the edge. In a 60 by 80 rectangle c is about 0.64; at a ratio of
    // 0.05 theta is 0.31, so A is (13, -40) and B the corner (30, -40).
    static void CalcSector0(const Rect& r, float t, float c, Vector2& a, Vector2& b)
    {
        if (t > c) return;
        const float w = SweepHalfW(r), h = SweepHalfH(r);
        a = Vector2(SweepHTan(h, t), -h);
        b = Vector2(w, -h);
    }
    static void CalcSector1(const Rect& r, float t, float c, Vector2& a, Vector2& b)
    {
        if (t > kSweepHalfPi) return;
        const float w = SweepHalfW(r), h = SweepHalfH(r);
        // The corner test must come before the quotient: below c the hand meets the line of this
        // side above the rectangle, and at 0 tan would be a zero divisor.
        a = t < c ? Vector2(w, -h) : Vector2(w, -SweepWOverTan(w, t));
        b = Vector2(w, 0);
    }
    static void CalcSector2(const Rect& r, float t, float c, Vector2& a, Vector2& b)
    {
        if (t > kSweepPi - c) return;
        const float w = SweepHalfW(r), h = SweepHalfH(r);
        // Past a quarter turn tan is negative, so the minus sign gives a y below the centre.
        a = t < kSweepHalfPi ? Vector2(w, 0) : Vector2(w, -SweepWOverTan(w, t));
        b = Vector2(w, h);
    }
    static void CalcSector3(const Rect& r, float t, float c, Vector2& a, Vector2& b)
    {
        if (t > kSweepPi) return;
        const float w = SweepHalfW(r), h = SweepHalfH(r);
        // Along the bottom x falls from w to -w while tan climbs from negative through 0 to
        // positive, hence the minus sign here and in CalcSector4.
        a = t < kSweepPi - c ? Vector2(w, h) : Vector2(-SweepHTan(h, t), h);
        b = Vector2(0, h);
    }
    static void CalcSector4(const Rect& r, float t, float c, Vector2& a, Vector2& b)
    {
        if (t > kSweepPi + c) return;
        const float w = SweepHalfW(r), h = SweepHalfH(r);
        a = t < kSweepPi ? Vector2(0, h) : Vector2(-SweepHTan(h, t), h);
        b = Vector2(-w, h);
    }
    static void CalcSector5(const Rect& r, float t, float c, Vector2& a, Vector2& b)
    {
        if (t > kSweepThreeHalfPi) return;
        const float w = SweepHalfW(r), h = SweepHalfH(r);
        // On the left side the quotient already has the right sign, positive below the centre and
        // negative above it. With 60 by 80 and a ratio of 0.65, theta is 4.08 and A is (-30,
        // 21.8).
        a = t < kSweepPi + c ? Vector2(-w, h) : Vector2(-w, SweepWOverTan(w, t));
        b = Vector2(-w, 0);
    }
    static void CalcSector6(const Rect& r, float t, float c, Vector2& a, Vector2& b)
    {
        if (t > kSweepTwoPi - c) return;
        const float w = SweepHalfW(r), h = SweepHalfH(r);
        a = t < kSweepThreeHalfPi ? Vector2(-w, 0) : Vector2(-w, SweepWOverTan(w, t));
        b = Vector2(-w, -h);
    }
    static void CalcSector7(const Rect& r, float t, float c, Vector2& a, Vector2& b)
    {
        if (t > kSweepTwoPi) return;
        const float w = SweepHalfW(r), h = SweepHalfH(r);
        a = t < kSweepTwoPi - c ? Vector2(-w, -h) : Vector2(SweepHTan(h, t), -h);
        b = Vector2(0, -h);
    }
};

// The region from the start of the turn to the hand; A is always the sector's start point.
struct ElapseSectors {
    // Uses the same edges and formulas as CoolDownSectors, but the hand's point is B and the early
    // return is for a hand that has not arrived. This sector has no return because the turn starts
    // here; at theta 0 A and B coincide and the triangle has no area.
    static void CalcSector0(const Rect& r, float t, float c, Vector2& a, Vector2& b)
    {
        const float w = SweepHalfW(r), h = SweepHalfH(r);
        a = Vector2(0, -h);
        b = t > c ? Vector2(w, -h) : Vector2(SweepHTan(h, t), -h);
    }
    static void CalcSector1(const Rect& r, float t, float c, Vector2& a, Vector2& b)
    {
        if (t < c) return;
        const float w = SweepHalfW(r), h = SweepHalfH(r);
        a = Vector2(w, -h);
        b = t > kSweepHalfPi ? Vector2(w, 0) : Vector2(w, -SweepWOverTan(w, t));
    }
    static void CalcSector2(const Rect& r, float t, float c, Vector2& a, Vector2& b)
    {
        if (t < kSweepHalfPi) return;
        const float w = SweepHalfW(r), h = SweepHalfH(r);
        a = Vector2(w, 0);
        b = t > kSweepPi - c ? Vector2(w, h) : Vector2(w, -SweepWOverTan(w, t));
    }
    static void CalcSector3(const Rect& r, float t, float c, Vector2& a, Vector2& b)
    {
        if (t < kSweepPi - c) return;
        const float w = SweepHalfW(r), h = SweepHalfH(r);
        a = Vector2(w, h);
        b = t > kSweepPi ? Vector2(0, h) : Vector2(-SweepHTan(h, t), h);
    }
    static void CalcSector4(const Rect& r, float t, float c, Vector2& a, Vector2& b)
    {
        if (t < kSweepPi) return;
        const float w = SweepHalfW(r), h = SweepHalfH(r);
        a = Vector2(0, h);
        b = t > kSweepPi + c ? Vector2(-w, h) : Vector2(-SweepHTan(h, t), h);
    }
    static void CalcSector5(const Rect& r, float t, float c, Vector2& a, Vector2& b)
    {
        if (t < kSweepPi + c) return;
        const float w = SweepHalfW(r), h = SweepHalfH(r);
        a = Vector2(-w, h);
        // For the ratio of 0.65 above, A is (-30, 40) and B is (-30, 21.8), exactly the part of
        // the sector that CoolDownSectors leaves out.
        b = t > kSweepThreeHalfPi ? Vector2(-w, 0) : Vector2(-w, SweepWOverTan(w, t));
    }
    static void CalcSector6(const Rect& r, float t, float c, Vector2& a, Vector2& b)
    {
        if (t < kSweepThreeHalfPi) return;
        const float w = SweepHalfW(r), h = SweepHalfH(r);
        a = Vector2(-w, 0);
        b = t > kSweepTwoPi - c ? Vector2(-w, -h) : Vector2(-w, SweepWOverTan(w, t));
    }
    static void CalcSector7(const Rect& r, float t, float c, Vector2& a, Vector2& b)
    {
        if (t < kSweepTwoPi - c) return;
        const float w = SweepHalfW(r), h = SweepHalfH(r);
        a = Vector2(-w, -h);
        b = t > kSweepTwoPi ? Vector2(0, -h) : Vector2(SweepHTan(h, t), -h);
    }
};

// S must supply eight static methods with the SectorOp signature, which is what lets them be
// stored as plain function pointers. The keys are the sector numbers Render looks up, clockwise
// from twelve o'clock.
template <class S>
void FillSweepSectorTable(std::map<uint32_t, SSweepEffect::SectorOp>& table)
{
    table[0] = &S::CalcSector0;
    table[1] = &S::CalcSector1;
    table[2] = &S::CalcSector2;
    table[3] = &S::CalcSector3;
    table[4] = &S::CalcSector4;
    table[5] = &S::CalcSector5;
    table[6] = &S::CalcSector6;
    table[7] = &S::CalcSector7;
}

}  // namespace

// Filling the table is all that sets the two sweeps apart; Render has no branch on the kind.
SCoolDownEffect::SCoolDownEffect() { FillSweepSectorTable<CoolDownSectors>(m_Sectors); }

SElapseEffect::SElapseEffect() { FillSweepSectorTable<ElapseSectors>(m_Sectors); }

void SSweepEffect::Render(GeometryBuffer& buffer, const Rect& rect, const colour& colour, float ratio) const
{
    // An unstarted timer divides 0 by 0: such a ratio draws nothing.
    if (!std::isfinite(ratio)) return;
    float theta = ratio * kSweepTwoPi;
    if (ratio > 1) theta = kSweepTwoPi;
    // Applies to both sweeps, so a finished elapse sweep disappears instead of covering the whole
    // rectangle.
    if (theta >= kSweepTwoPi) return;

    const float width = rect.d_right - rect.d_left;
    const float height = rect.d_bottom - rect.d_top;
    const float w = width / 2, h = height / 2;
    const float radius = static_cast<float>(std::sqrt(static_cast<double>(w * w + h * h)));
    // The angle from twelve o'clock to the top right corner: 30 over 50 for a 60 by 80 rectangle,
    // so 0.64, and an eighth of a turn for a square. The radius test keeps an empty rectangle from
    // dividing 0 by 0.
    const float corner = radius > 0 ? static_cast<float>(std::asin(static_cast<double>(width / (2 * radius)))) : 0.0f;
    const Vector2 centre(rect.d_left + w, rect.d_top + h);

    Vertex vertices[24];
    for (uint32_t k = 0; k < 8; ++k) {
        Vector2 a(0, 0), b(0, 0);
        std::map<uint32_t, SectorOp>::const_iterator it = m_Sectors.find(k);
        // A sector that writes nothing leaves all three of its vertices at the centre, a triangle
        // without area, so the vertex count can stay fixed at 24.
        if (it != m_Sectors.end()) it->second(rect, theta, corner, a, b);
        const Vector2 points[3] = {centre, centre + a, centre + b};
        for (int i = 0; i < 3; ++i) {
            Vertex& v = vertices[3 * k + i];
            v.position = Vector3(points[i].d_x, points[i].d_y, 0);
            v.tex_coords = Vector2(0, 0);
            v.colour_val = colour;
        }
    }
    buffer.setActiveTexture(nullptr, 0);
    buffer.appendGeometry(vertices, 24, 0);
}

}  // namespace ZGUI

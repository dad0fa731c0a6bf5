// Tests of the table trigonometry, the float geometry tests and the array transforms.
#include "base/fast_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Read during this unit's static initialisation: the tables must already be there.
const float g_EarlySin = SFastSin(1.5707964f);

constexpr float kInf = std::numeric_limits<float>::infinity();

// Rebuilds the table entry for index i with the same rounding as the table. The angle is formed in
// single precision, and only the sine is taken in double. The tests compare with EXPECT_EQ, so
// forming theta in double would change the last entries and break them.
float TableSin(uint32_t i) {
    float theta = static_cast<float>(i) * 6.2831855f;
    theta = theta * (1.0f / 65536.0f);
    return static_cast<float>(std::sin(static_cast<double>(theta)));
}

// Exact equality works as proof here: g_EarlySin was computed before main, and the order of static
// initialisation between units is unspecified, so tables filled by an ordinary initialiser
// elsewhere could still be unfilled at that moment.
TEST(FastTrig, TablesAreReadyForStaticInitialisers) { EXPECT_EQ(g_EarlySin, 1.0f); }

// The index is the angle times 65536 / 2pi (10430.378), truncated and wrapped to 16 bits. A
// negative angle takes 65535 minus the index of its magnitude, so -1.5707964 gives 65535 - 16384 =
// 49151 and not 49152.
TEST(FastTrig, AngleToIndex) {
    struct Case {
        float angle;
        uint32_t index;
    };
    // The large rows check wrapping. 200000 scales to about 2.09e9 and still fits int32_t, while
    // 1.0e6 scales to about 1.04e10 and does not, so its expected value goes through int64_t.
    // Infinity gives 65535, minus infinity gives the mirrored 65535 - 65535 = 0, and NaN must also
    // give an index within the table.
    const Case cases[] = {
        {0.0f, 0},
        {-1e-7f, 65535}, // a tiny negative angle reads the last entry, not entry 0
        {1.5707964f, 16384},
        {6.2831855f, 0},
        {-1.5707964f, 65535 - 16384},
        {200000.0f, static_cast<uint32_t>(static_cast<int32_t>(200000.0f * 10430.378f)) & 0xFFFF},
        {1.0e6f, static_cast<uint32_t>(static_cast<int64_t>(1.0e6f * 10430.378f) % 65536)},
        {-1.0e6f, 65535 - static_cast<uint32_t>(static_cast<int64_t>(1.0e6f * 10430.378f) % 65536)},
        {kInf, 65535},
        {-kInf, 0},
        {std::numeric_limits<float>::quiet_NaN(), 65535},
    };
    // The angle is streamed into the message because the index alone would not tell which row
    // failed.
    for (const Case& c : cases) EXPECT_EQ(SFastAngleIndex(c.angle), c.index) << c.angle;
}

// Angles that land on an entry are compared exactly, the others within a tolerance. One table step
// is 2pi / 65536, about 9.6e-5, and the index truncates, so a sine may be off by nearly one step.
TEST(FastTrig, SineAndTangentEntries) {
    EXPECT_EQ(SFastSin(0.0f), 0.0f);
    EXPECT_EQ(SFastSin(1.5707964f), 1.0f);
    EXPECT_EQ(SFastSin(6.2831855f), 0.0f);
    EXPECT_EQ(SFastSin(-1e-7f), TableSin(65535));
    EXPECT_NEAR(SFastSin(-1e-7f), -9.567e-5f, 1e-8f); // the single-precision angle, not -2pi/65536
    EXPECT_NEAR(SFastSin(1.0f), std::sin(1.0f), 1e-4f);
    EXPECT_NEAR(SFastSin(-2.5f), std::sin(-2.5f), 1e-4f);
    // The tangent rises with slope 2 at an eighth turn, so one step of angle costs about 1.9e-4
    // there; the sine's 1e-4 would be too tight.
    EXPECT_NEAR(SFastTan(0.7853982f), 1.0f, 1e-3f);
    EXPECT_EQ(SFastTan(0.0f), 0.0f);
}

// Cosine is the sine a quarter turn ahead, so it reads entry index + 16384. Near the end of the
// table that wraps to index + 16384 - 65536, which is index - 49152.
TEST(FastTrig, SinCosReadOneTable) {
    // Both start at -1, a value the call must not leave behind, so an output that was never
    // written shows up.
    float s = -1.0f, c = -1.0f;
    SFastSinCos(&s, &c, 0.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(c, 1.0f);

    // An index of 49152 or more takes its cosine from index - 49152.
    const float angle = 50000.5f / 10430.378f;
    // The extra .5 puts the angle in the middle of step 50000, so float rounding cannot push it
    // into a neighbouring entry. The cosine is then expected from entry 50000 - 49152 = 848.
    const uint32_t i = SFastAngleIndex(angle);
    // Fatal on purpose: i is unsigned, and a smaller index would make i - 49152 below wrap to a
    // huge number.
    ASSERT_GE(i, 49152u);
    SFastSinCos(&s, &c, angle);
    EXPECT_EQ(s, TableSin(i));
    EXPECT_EQ(c, TableSin(i - 49152));

    // The sine must match SFastSin bit for bit since both read the same entry. The cosine is
    // checked against the real function, with room for about two table steps.
    for (float a : {0.3f, -0.3f, 2.0f, -4.0f, 100.0f}) {
        SFastSinCos(&s, &c, a);
        EXPECT_EQ(s, SFastSin(a));
        EXPECT_NEAR(c, std::cos(a), 2e-4f) << a;
    }
}

TEST(FastGeometry, PlaneDistanceAndBoxSide) {
    // A plane is a normal followed by d, and the signed distance is normal . p + d: for y = 7 that
    // is 7 - 2 = 5.
    const float plane[4] = {0.0f, 1.0f, 0.0f, -2.0f}; // y = 2
    const float p[3] = {5.0f, 7.0f, -1.0f};
    EXPECT_FLOAT_EQ(SPlaneDistance(plane, p), 5.0f);

    // The box is given by its centre and half extents, so its reach along this normal is 1. The
    // centres lie at distances 2, -2, 0.5 and 1. Only a distance beyond the reach counts as one
    // side, so the touching box, where distance equals reach, is reported as SPLANE_BOTH.
    const float half[3] = {1.0f, 1.0f, 1.0f};
    const float above[3] = {0.0f, 4.0f, 0.0f};
    const float below[3] = {0.0f, 0.0f, 0.0f};
    const float across[3] = {0.0f, 2.5f, 0.0f};
    const float touching[3] = {0.0f, 3.0f, 0.0f};
    EXPECT_EQ(SPlaneBoxSide(plane, above, half), SPLANE_FRONT);
    EXPECT_EQ(SPlaneBoxSide(plane, below, half), SPLANE_BEHIND);
    EXPECT_EQ(SPlaneBoxSide(plane, across, half), SPLANE_BOTH);
    EXPECT_EQ(SPlaneBoxSide(plane, touching, half), SPLANE_BOTH);
}

TEST(FastGeometry, TransformBox) {
    // Scale 2 and a move by (10, 0, 0).
    const float scaleMove[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 10, 0, 0, 1};
    // The box is transformed in place, so each check below needs corners that no earlier call has
    // changed. With the move in elements 12 to 14, x runs from -1 * 2 + 10 = 8 to 1 * 2 + 10 = 12.
    float mn[3] = {-1.0f, -1.0f, -1.0f};
    float mx[3] = {1.0f, 1.0f, 1.0f};
    STransformBox(mn, mx, SFASTBOX_FINITE, scaleMove);
    EXPECT_FLOAT_EQ(mn[0], 8.0f);
    EXPECT_FLOAT_EQ(mx[0], 12.0f);
    EXPECT_FLOAT_EQ(mn[1], -2.0f);
    EXPECT_FLOAT_EQ(mx[2], 2.0f);

    // A quarter turn about z swaps the x and y extents.
    const float turn[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // This matrix maps (x, y) to (-y, x), so the y range 0..2 becomes the x range -2..0.
    // Transforming the two corners alone would leave minimum and maximum swapped on x; the result
    // has to be ordered again for each axis.
    float bmn[3] = {0.0f, 0.0f, 0.0f};
    float bmx[3] = {4.0f, 2.0f, 1.0f};
    STransformBox(bmn, bmx, SFASTBOX_FINITE, turn);
    EXPECT_FLOAT_EQ(bmn[0], -2.0f);
    EXPECT_FLOAT_EQ(bmx[0], 0.0f);
    EXPECT_FLOAT_EQ(bmn[1], 0.0f);
    EXPECT_FLOAT_EQ(bmx[1], 4.0f);

    // For an empty or infinite box the six floats carry no meaning and must stay as they are. Had
    // the matrix been applied, emn[0] would be 1 * 2 + 10 = 12.
    for (int32_t state : {SFASTBOX_EMPTY, SFASTBOX_INFINITE}) {
        float emn[3] = {1.0f, 2.0f, 3.0f};
        float emx[3] = {4.0f, 5.0f, 6.0f};
        STransformBox(emn, emx, state, scaleMove);
        EXPECT_EQ(emn[0], 1.0f);
        EXPECT_EQ(emx[2], 6.0f);
    }
}

// Solves origin + t * dir on the plane, t = -(distance of origin) / (normal . dir). t counts
// lengths of dir, not world units: a plane 10 away with a direction of length 2 gives 5.
TEST(FastGeometry, RayAgainstPlane) {
    const float plane[4] = {0.0f, 0.0f, 1.0f, -10.0f}; // z = 10
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    float t = -1.0f;

    // The divisor normal . dir is 0 here. The call has to report a miss and set t to 0 rather than
    // divide.
    const float parallel[3] = {1.0f, 0.0f, 0.0f};
    EXPECT_FALSE(SRayPlane(origin, parallel, plane, &t));
    EXPECT_EQ(t, 0.0f);

    const float toward[3] = {0.0f, 0.0f, 2.0f};
    EXPECT_TRUE(SRayPlane(origin, toward, plane, &t));
    EXPECT_FLOAT_EQ(t, 5.0f);

    // The return value alone says whether the plane is ahead. t is still written on this miss and
    // holds the negative solution, so a caller must not read a written t as a hit.
    const float away[3] = {0.0f, 0.0f, -1.0f};
    EXPECT_FALSE(SRayPlane(origin, away, plane, &t));
    EXPECT_FLOAT_EQ(t, -10.0f);

    const float onPlane[3] = {0.0f, 0.0f, 10.0f};
    EXPECT_FALSE(SRayPlane(onPlane, toward, plane, &t)); // strictly in front only
}

// The line meets the sphere where a quadratic in t is zero. The last argument decides what an
// origin inside gives: true treats the sphere as solid and answers 0, false answers with the
// surface crossing.
TEST(FastGeometry, RayAgainstSphere) {
    const float centre[3] = {10.0f, 0.0f, 0.0f};
    const float dir[3] = {1.0f, 0.0f, 0.0f};
    float t = -1.0f;

    // From x = 10.5 the surface is crossed at x = 8 and x = 12, which is t = -3.5 and t = 1.5; the
    // larger one is returned.
    const float inside[3] = {10.5f, 0.0f, 0.0f};
    EXPECT_TRUE(SRaySphere(inside, dir, 2.0f, centre, &t, true));
    EXPECT_EQ(t, 0.0f);
    EXPECT_TRUE(SRaySphere(inside, dir, 2.0f, centre, &t, false));
    EXPECT_FLOAT_EQ(t, 1.5f); // the exit point

    const float outside[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(SRaySphere(outside, dir, 2.0f, centre, &t, true));
    EXPECT_FLOAT_EQ(t, 8.0f);

    // The two crossings are at t = -12 and t = -8. With false the larger is returned as it is,
    // without being cut off at 0, so a caller that wants a ray and not a line has to check the
    // sign itself.
    const float behind[3] = {20.0f, 0.0f, 0.0f};
    EXPECT_TRUE(SRaySphere(behind, dir, 2.0f, centre, &t, false));
    EXPECT_FLOAT_EQ(t, -8.0f); // the line meets it behind the origin

    // The line passes 5 from the centre of a sphere of radius 2. The miss also clears t, which
    // still held -8 from the call before.
    const float offLine[3] = {0.0f, 5.0f, 0.0f};
    EXPECT_FALSE(SRaySphere(offLine, dir, 2.0f, centre, &t, true));
    EXPECT_EQ(t, 0.0f);

    // A zero direction has no squared length to divide by, so it is a miss wherever the origin
    // lies.
    const float none[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(SRaySphere(outside, none, 2.0f, centre, &t, false));
}

// The last argument limits the length of the segment. The surface is first met at 10 - 2 = 8, so a
// length of 8 just hits and 7.9 falls short.
TEST(FastGeometry, SegmentAgainstSphere) {
    const float centre[3] = {10.0f, 0.0f, 0.0f};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float dir[3] = {1.0f, 0.0f, 0.0f};
    EXPECT_TRUE(SSegmentHitsSphere(origin, dir, 2.0f, centre, 8.0f));
    EXPECT_TRUE(SSegmentHitsSphere(origin, dir, 2.0f, centre, 20.0f));
    EXPECT_FALSE(SSegmentHitsSphere(origin, dir, 2.0f, centre, 7.9f));
    const float back[3] = {-1.0f, 0.0f, 0.0f};
    EXPECT_FALSE(SSegmentHitsSphere(origin, back, 2.0f, centre, 100.0f));
    // At right angles to the centre the closest point is the origin itself, 10 away, so length
    // does not help.
    const float up[3] = {0.0f, 1.0f, 0.0f};
    EXPECT_FALSE(SSegmentHitsSphere(origin, up, 2.0f, centre, 100.0f));
}

// The box from -1 to 1 on each axis that the box tests share. Google Test builds a new fixture for
// each test, so a change to the corners cannot leak into the next one.
struct BoxFixture : ::testing::Test {
    float mn[3] = {-1.0f, -1.0f, -1.0f};
    float mx[3] = {1.0f, 1.0f, 1.0f};
};

TEST_F(BoxFixture, RayHitBoxStatesAndInside) {
    // The origin is outside the box and the ray leads away from it, so a hit for the infinite
    // state can only come from the state and not from the corners.
    const float o[3] = {5.0f, 5.0f, 5.0f};
    const float d[3] = {1.0f, 0.0f, 0.0f};
    float t = -1.0f;
    EXPECT_TRUE(SRayHitBox(o, d, mn, mx, SFASTBOX_INFINITE, &t));
    EXPECT_EQ(t, 0.0f);
    t = -1.0f;
    EXPECT_FALSE(SRayHitBox(o, d, mn, mx, SFASTBOX_EMPTY, &t));
    EXPECT_EQ(t, 0.0f);
    // From strictly inside, the hit is at the origin itself, t = 0, and not at the face where the
    // ray leaves.
    const float in[3] = {0.0f, 0.5f, -0.5f};
    t = -1.0f;
    EXPECT_TRUE(SRayHitBox(in, d, mn, mx, SFASTBOX_FINITE, &t));
    EXPECT_EQ(t, 0.0f);
}

TEST_F(BoxFixture, RayHitBoxFaces) {
    struct Case {
        float o[3];
        float d[3];
        bool hit;
        float t;
    };
    // t is in lengths of d: from x = 5 with d = -2 the face x = 1 is at (1 - 5) / -2 = 2. In the
    // (-3, -9) row the x face comes at t = 2, but y is -5 there and outside, so it is rejected;
    // the y face at t = 4 has x = 1, still on the box.
    const Case cases[] = {
        {{-5, 0, 0}, {1, 0, 0}, true, 4.0f},
        {{5, 0, 0}, {-2, 0, 0}, true, 2.0f},
        {{0, 0, 9}, {0, 0, -1}, true, 8.0f},
        {{-5, 1, 0}, {1, 0, 0}, true, 4.0f},  // edge of the face is included
        {{-5, 1.01f, 0}, {1, 0, 0}, false, 0.0f},
        {{-5, 0, 0}, {-1, 0, 0}, false, 0.0f}, // heading away
        {{-5, -5, 0}, {1, 1, 0}, true, 4.0f}, // corner: both faces give 4
        {{-3, -9, 0}, {1, 2, 0}, true, 4.0f}, // y face is first reached inside x range
        // Exactly on the minimum face is not inside, and no face lies ahead of it.
        {{-1, 0, 0}, {1, 0, 0}, false, 0.0f},
    };
    for (const Case& c : cases) {
        // Preset to -1 so that the rows without a hit prove that t is set to 0.
        float t = -1.0f;
        EXPECT_EQ(SRayHitBox(c.o, c.d, mn, mx, SFASTBOX_FINITE, &t), c.hit) << c.o[0] << "," << c.o[1];
        EXPECT_FLOAT_EQ(t, c.t) << c.o[0] << "," << c.o[1];
    }
}

// Each axis gives an interval of t between its two faces, and the ray hits when the intervals
// overlap at some t >= 0. Unlike SRayHitBox, this call writes its outputs only on a hit.
TEST_F(BoxFixture, RayIntersectBoxSlabs) {
    float nearT = -7.0f, farT = -7.0f;
    const float o[3] = {-5.0f, 0.0f, 0.0f};
    const float d[3] = {1.0f, 0.0f, 0.0f};
    EXPECT_FALSE(SRayIntersectBox(o, d, mn, mx, SFASTBOX_EMPTY, &nearT, &farT));
    EXPECT_TRUE(SRayIntersectBox(o, d, mn, mx, SFASTBOX_INFINITE, &nearT, &farT));
    EXPECT_EQ(nearT, 0.0f);
    EXPECT_EQ(farT, kInf);

    // x = -1 is reached at t = 4 and x = 1 at t = 6. The y and z directions are 0, so those axes
    // only test the origin.
    EXPECT_TRUE(SRayIntersectBox(o, d, mn, mx, SFASTBOX_FINITE, &nearT, &farT));
    EXPECT_FLOAT_EQ(nearT, 4.0f);
    EXPECT_FLOAT_EQ(farT, 6.0f);
    // Either output may be null when only the yes or no matters.
    EXPECT_TRUE(SRayIntersectBox(o, d, mn, mx, SFASTBOX_FINITE, nullptr, nullptr));

    // Starting inside: near is clamped to 0.
    const float in[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(SRayIntersectBox(in, d, mn, mx, SFASTBOX_FINITE, &nearT, &farT));
    EXPECT_EQ(nearT, 0.0f);
    EXPECT_FLOAT_EQ(farT, 1.0f);

    // Misses leave the outputs alone.
    nearT = farT = -7.0f;
    // The interval is -6..-4, entirely behind the origin, so it must not be clamped into a hit.
    const float away[3] = {-1.0f, 0.0f, 0.0f};
    EXPECT_FALSE(SRayIntersectBox(o, away, mn, mx, SFASTBOX_FINITE, &nearT, &farT));
    const float beside[3] = {-5.0f, 3.0f, 0.0f};
    EXPECT_FALSE(SRayIntersectBox(beside, d, mn, mx, SFASTBOX_FINITE, &nearT, &farT));
    // From (-5, -4.5) the x interval is 4..6 and the y interval is (-1 + 4.5) / 0.5 = 7 to 11.
    // Each axis is crossed ahead of the origin, but they do not overlap, since near 7 is greater
    // than far 6.
    const float skew[3] = {1.0f, 0.5f, 0.0f};
    const float high[3] = {-5.0f, -4.5f, 0.0f};
    EXPECT_FALSE(SRayIntersectBox(high, skew, mn, mx, SFASTBOX_FINITE, &nearT, &farT));
    EXPECT_EQ(nearT, -7.0f);
    EXPECT_EQ(farT, -7.0f);

    // A nearly flat axis only checks that the origin lies in its range.
    const float flat[3] = {1.0f, 0.00005f, 0.0f};
    EXPECT_TRUE(SRayIntersectBox(o, flat, mn, mx, SFASTBOX_FINITE, &nearT, &farT));
    const float flatOut[3] = {-5.0f, 1.5f, 0.0f};
    EXPECT_FALSE(SRayIntersectBox(flatOut, flat, mn, mx, SFASTBOX_FINITE, &nearT, &farT));
    // A zero direction from inside hits over the whole ray.
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(SRayIntersectBox(in, zero, mn, mx, SFASTBOX_FINITE, &nearT, &farT));
    // No axis narrows the interval when the direction is zero, so far keeps its starting value of
    // infinity.
    EXPECT_EQ(farT, kInf);
}

// The normal is (b - a) x (c - a) scaled to length 1, so the order of the corners sets its sign: x
// cross y gives +z.
TEST(FastGeometry, TriangleNormal) {
    const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
    float n[3] = {9, 9, 9};
    STriangleNormal(n, a, b, c);
    EXPECT_FLOAT_EQ(n[0], 0.0f);
    EXPECT_FLOAT_EQ(n[1], 0.0f);
    EXPECT_FLOAT_EQ(n[2], 1.0f);

    // The three points lie on one line, so the cross product is zero and has no length to divide
    // by. The result must be a zero vector, not NaN.
    const float p[3] = {1, 1, 1}, q[3] = {2, 2, 2}, r[3] = {5, 5, 5};
    STriangleNormal(n, p, q, r);
    EXPECT_EQ(n[0], 0.0f);
    EXPECT_EQ(n[1], 0.0f);
    EXPECT_EQ(n[2], 0.0f);
}

TEST(FastArrays, ProjectDividesByW) {
    // w = z: a point maps to (x / z, y / z, 1) with the scale below.
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
    float pts[6] = {2.0f, 4.0f, 2.0f, -3.0f, 6.0f, 3.0f};
    // Source and destination are the same array, so a point's three coordinates must all be read
    // before its first result is stored. The first point has w = 2, and (2, 4, 2) becomes (1, 2,
    // 1).
    SVec3ProjectArray(m, pts, pts, 2); // in place
    const float expect[6] = {1.0f, 2.0f, 1.0f, -1.0f, 2.0f, 1.0f};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(pts[i], expect[i]) << i;

    // Nothing is read or written for an empty array.
    SVec3ProjectArray(m, nullptr, nullptr, 0);
}

TEST(FastArrays, TransformCoordWithStrides) {
    // Scales by (1, 2, 3) and then moves by (10, 20, 30): the point (2, 3, 4) becomes (2 + 10, 6 +
    // 20, 12 + 30).
    const float m[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 10, 20, 30, 1};
    // Input points 16 bytes apart, output packed.
    const float in[8] = {1, 1, 1, 99, 2, 3, 4, 99};
    // The seventh float is a guard. Two packed results fill six floats, so a write of a fourth
    // component or a wrong output stride would overwrite the -5.
    float out[7] = {0, 0, 0, 0, 0, 0, -5};
    // The strides are in bytes, 12 for three packed floats and 16 to step over the 99 in each
    // input.
    SVec3TransformCoordArray(m, out, 12, in, 16, 2);
    const float expect[6] = {11, 22, 33, 12, 26, 42};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(out[i], expect[i]) << i;
    EXPECT_EQ(out[6], -5.0f);
    SVec3TransformCoordArray(m, nullptr, 12, nullptr, 12, 0);
}

TEST(FastMathConstants, Values) {
    // The quaternion keeps its real part last, so the identity has its 1 at index 3.
    EXPECT_EQ(SMathConst::IdentityQuat[3], 1.0f);
    EXPECT_EQ(SMathConst::UnitY[1], 1.0f);
    EXPECT_EQ(SMathConst::UnitScale[2], 1.0f);
    EXPECT_EQ(SMathConst::PosInfinity, kInf);
    EXPECT_EQ(SMathConst::NegInfinity, -kInf);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(SMathConst::Identity4x4[4 * r + c], r == c ? 1.0f : 0.0f);
}

} // namespace

// Tests of the integer logic math: tables, angle rules, vectors and the combat arranger.
#include "base/logic_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();

// One math object per test program, built as the client builds it.
class LogicMathTest : public ::testing::Test {
protected:
    // The object is static, so its tables are built once and outlive the suite. The IsReady check
    // avoids building them again when the suite is set up more than once in a run.
    static void SetUpTestSuite() {
        static SLogicMath math;
        if (!math.IsReady()) {
            ASSERT_TRUE(math.Init(65535, 65536, 65536));
        }
        g_pMathUtility = &math;
    }
    // Reads through the global pointer, so it is valid only after SetUpTestSuite has run.
    const SLogicMath& M() const { return *g_pMathUtility; }
};

// Init records the three sizes before it refuses the factor, so the getters show what was asked
// for. Only IsReady tells whether the tables exist.
TEST(LogicMathInit, RejectsZeroFactorAndKeepsSizes) {
    SLogicMath math;
    EXPECT_FALSE(math.Init(100, 64, 0));
    EXPECT_FALSE(math.IsReady());
    EXPECT_EQ(math.GetSqrtSize(), 100u);
    EXPECT_EQ(math.GetTurn(), 64u);
    EXPECT_EQ(math.GetFactor(), 0u);
}

// After the failure the recorded turn is 1 << 20 while the old tables hold only 64 entries.
// Keeping them would let an angle index far beyond their end, so they must go.
TEST(LogicMathInit, FailedReInitDropsTablesThatNoLongerMatch) {
    SLogicMath math;
    ASSERT_TRUE(math.Init(256, 64, 1024));
    EXPECT_FALSE(math.Init(256, 1 << 20, 0));
    EXPECT_FALSE(math.IsReady());
    EXPECT_EQ(math.GetTurn(), 1u << 20);
}

TEST(LogicMathInit, RejectsTurnTooSmallForTheArcTangentTable) {
    SLogicMath math;
    EXPECT_FALSE(math.Init(100, 2, 64));
    EXPECT_FALSE(math.IsReady());
}

TEST(LogicMathInit, ReInitReplacesTablesAndUnInitFreesThem) {
    SLogicMath math;
    ASSERT_TRUE(math.Init(256, 64, 1024));
    // 16 of 64 is a quarter turn, so the sine equals the factor. After the second Init a quarter
    // turn is 64 of 256 and the factor 4096, which shows that both were replaced.
    EXPECT_EQ(math.AngleSin(16), 1024);
    ASSERT_TRUE(math.Init(1024, 256, 4096));
    EXPECT_EQ(math.AngleSin(64), 4096);
    EXPECT_EQ(math.GetFactor(), 4096u);
    math.UnInit();
    EXPECT_FALSE(math.IsReady());
}

TEST_F(LogicMathTest, SqrtFromTableAndNewtonStep) {
    struct Case {
        int64_t x;
        int32_t root;
    };
    // Values below 65535 come from the table and round down. Negative input gives 0, and the
    // largest int64_t has a root of about 3.04e9, which does not fit and saturates at kMax32.
    const Case cases[] = {
        {0, 0},
        {-1, 0},
        {std::numeric_limits<int64_t>::min(), 0},
        {1, 1},
        {3, 1},
        {4, 2},
        {65534, 255},
        {65535, 256}, // first value past the table: guess 63 << 2, one Newton step
        {int64_t(1) << 31, 46340},
        {1000000000000LL, 1000000},
        {int64_t(3000) * 3000, 3000},
        {std::numeric_limits<int64_t>::max(), kMax32},
    };
    for (const Case& c : cases) EXPECT_EQ(M().Sqrt(c.x), c.root) << "x=" << c.x;
}

TEST_F(LogicMathTest, SqrtStaysCloseOverTheGuessedRange) {
    // Not exact past the table, but one table step plus Newton stays within 1/4096.
    for (int64_t r = 256; r < 2000000000; r = r * 3 / 2 + 7) {
        // Squares are used so that the true root is known. The growth by half plus 7 varies the
        // position within a table step instead of hitting only powers of two.
        const int32_t got = M().Sqrt(r * r);
        EXPECT_NEAR(got, r, 1 + r / 4096) << "r=" << r;
    }
    // Beyond 65535 << 28 the guess keeps coming from the table instead of a fixed 65535.
    EXPECT_NEAR(M().Sqrt(int64_t(20000000) * 20000000), 20000000, 20000000 / 4096);
    EXPECT_NEAR(M().Sqrt(int64_t(2000000000) * 2000000000), 2000000000, 2000000000 / 4096);
}

// Entries are scaled by 65536 and truncated toward zero: one step before a full turn the sine is
// -6.28 and is stored as -6, two steps before it is -12.57 and stored as -12.
TEST_F(LogicMathTest, TrigTableEntries) {
    EXPECT_EQ(M().AngleSin(0), 0);
    EXPECT_EQ(M().AngleCos(0), 65536);
    EXPECT_EQ(M().AngleSin(16384), 65536);
    EXPECT_EQ(M().AngleCos(16384), 0);
    EXPECT_EQ(M().AngleSin(32768), 0);
    EXPECT_EQ(M().AngleCos(32768), -65536);
    EXPECT_EQ(M().AngeleTan(8192), 65536);
    EXPECT_EQ(M().AngleSin(65535), -6);
    EXPECT_EQ(M().AngleSin(65534), -12);
}

TEST_F(LogicMathTest, NegativeAngleReadsOneEntryEarlier) {
    // A negative angle reads n + (a mod n) - 1, not the mathematical remainder.
    EXPECT_EQ(M().AngleSin(-1), -12);
    // -1 gives 65536 - 1 - 1 = 65534, and -65536 has remainder 0 and gives 65535. Positive angles
    // use the plain remainder.
    EXPECT_EQ(M().AngleSin(-1), M().AngleSin(65534));
    EXPECT_EQ(M().AngleSin(-65536), M().AngleSin(65535));
    EXPECT_EQ(M().AngleSin(65536), M().AngleSin(0));
    EXPECT_EQ(M().AngleSin(65536 * 3 + 5), M().AngleSin(5));
    // The % operator keeps the sign of a, so idx stays within 0..65535 even for kMin32, whose
    // remainder is 0.
    for (int32_t a : {-2, -100, -16384, -40000, -65535, -65537, kMin32}) {
        const int32_t idx = 65536 + (a % 65536) - 1;
        EXPECT_EQ(M().AngleSin(a), M().AngleSin(idx)) << a;
        EXPECT_EQ(M().AngleCos(a), M().AngleCos(idx)) << a;
        EXPECT_EQ(M().AngeleTan(a), M().AngeleTan(idx)) << a;
    }
}

// Inputs beyond the factor are clamped to the end angles. Inside the range the arc cosine may be
// one lower than the exact angle: 0 gives 16383, and -65536 gives 32767, while -65537 saturates to
// the full 32768.
TEST_F(LogicMathTest, ArcSineAndArcCosineSaturate) {
    EXPECT_EQ(M().AngleACos(65536), 0);
    EXPECT_EQ(M().AngleACos(kMax32), 0);
    EXPECT_EQ(M().AngleACos(-65537), 32768);
    EXPECT_EQ(M().AngleACos(-65536), 32767);
    EXPECT_EQ(M().AngleACos(0), 16383);
    EXPECT_EQ(M().AngleASin(-70000), 49152);
    EXPECT_EQ(M().AngleASin(70000), 16384);
    EXPECT_EQ(M().AngleASin(0), 0);
    // A negative arc sine is brought into 0 .. n - 1.
    const int32_t neg = M().AngleASin(-32768);
    // The arc sine of -0.5 is -30 degrees, about -5461 units, which becomes roughly 65536 - 5461 =
    // 60075.
    EXPECT_GT(neg, 60000);
    EXPECT_LT(neg, 65536);
}

// With one argument, the input is a tangent scaled by 65536. With two, the first is the divisor
// and the second the dividend.
TEST_F(LogicMathTest, ArcTangent) {
    struct Case {
        int32_t t;
        int32_t angle;
    };
    const Case cases[] = {
        {0, 65535}, // stops at the lower of the two enclosing entries
        {6, 1},
        {65536, 8191},
        {kMax32, 16384},
        {kMin32, 49152},
        {-kMax32, 49152},
    };
    for (const Case& c : cases) EXPECT_EQ(M().AngleAtan(c.t), c.angle) << "t=" << c.t;
    // A zero divisor returns 0 at once rather than dividing, so this result does not come from the
    // table.
    EXPECT_EQ(M().AngleAtan(0, 12345), 0);
    EXPECT_EQ(M().AngleAtan(7, 7), M().AngleAtan(65536));
    // 1 * 65536 / -3 truncates to -21845, which shows which argument is the divisor.
    EXPECT_EQ(M().AngleAtan(-3, 1), M().AngleAtan(-21845));
    // A ratio beyond the 32-bit range saturates instead of wrapping to an unrelated angle.
    EXPECT_EQ(M().AngleAtan(1, kMax32), 16384);
    EXPECT_EQ(M().AngleAtan(1, -kMax32), 49152);
}

// The direction runs from 0 at +x through +y. The lower half plane mirrors the upper: straight up
// is 16383 and straight down is 65535 - 16383 = 49152. A zero vector gives 0.
TEST_F(LogicMathTest, DirectionOfVector) {
    struct Case {
        int32_t x, y, angle;
    };
    const Case cases[] = {
        {1, 0, 0}, {-5, 0, 32768}, {0, 1, 16383}, {0, -1, 49152}, {0, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(M().RotByZAxis(c.x, c.y), c.angle) << c.x << "," << c.y;
    // The vector form ignores z.
    EXPECT_EQ(M().RotByZAxis(SLogicVectorBase{0, 1, 99}), 16383);
    // Diagonals land near the eighth turns.
    EXPECT_NEAR(M().RotByZAxis(1000, 1000), 8192, 2);
    EXPECT_NEAR(M().RotByZAxis(-1000, 1000), 24576, 2);
    EXPECT_NEAR(M().RotByZAxis(-1000, -1000), 40960, 2);
    EXPECT_NEAR(M().RotByZAxis(1000, -1000), 57344, 2);
    // Coordinates far beyond any map still give a direction, not an overflow.
    EXPECT_NEAR(M().RotByZAxis(kMax32, kMax32), 8192, 2);
    EXPECT_NEAR(M().RotByZAxis(kMin32, 1), 32768, 2);
}

// The angle comes from the dot product over the lengths, so it has no sign and carries the arc
// cosine's offset: a right angle is 16383 and opposite directions are 32767. A zero vector has no
// length to divide by and gives 0.
TEST_F(LogicMathTest, AngleBetweenLines) {
    EXPECT_EQ(M().AngleBetweenLine({0, 0, 0}, {1, 2, 3}), 0);
    EXPECT_EQ(M().AngleBetweenLine({1, 2, 3}, {0, 0, 0}), 0);
    EXPECT_EQ(M().AngleBetweenLine({5, 0, 0}, {7, 0, 0}), 0);
    EXPECT_EQ(M().AngleBetweenLine({5, 0, 0}, {0, 9, 0}), 16383);
    EXPECT_EQ(M().AngleBetweenLine({5, 0, 0}, {-9, 0, 0}), 32767);
}

TEST_F(LogicMathTest, RotationsAboutTheAxes) {
    SLogicVectorBase out{};
    M().RotVectorByZAxis({100, 0, 7}, 16384, out);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 100);
    EXPECT_EQ(out.z, 7);

    // Input and output are the same object, so the old x and y must both be read before either is
    // stored.
    SLogicVectorBase v{100, 50, 3};
    M().RotVectorByZAxis(v, 32768, v); // in place
    EXPECT_EQ(v.x, -100);
    EXPECT_EQ(v.y, -50);
    EXPECT_EQ(v.z, 3);

    // The form with three angles takes them in the order z, y, x, the reverse of the order in
    // which it turns. Swapping arguments still compiles and gives wrong positions.
    int32_t x = 0, y = 0, z = 0;
    M().TransDeltaLocalToWorld(100, 0, 16384, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 100);

    // About x first: (0, 100, 0) turns into +z; then nothing about y or z.
    M().TransDeltaLocalToWorld(0, 100, 0, 0, 0, 16384, x, y, z);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, 100);
    // About z only.
    M().TransDeltaLocalToWorld(100, 0, 0, 16384, 0, 0, x, y, z);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 100);
    EXPECT_EQ(z, 0);
    // About y only: (100, 0, 0) turns toward -z.
    M().TransDeltaLocalToWorld(100, 0, 0, 0, 16384, 0, x, y, z);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, -100);
}

TEST_F(LogicMathTest, ProjectionAndReflection) {
    // Starts at 9 so that the zero axis proves that the output is written and not left alone.
    SLogicVectorBase out{9, 9, 9};
    M().ProjectVector({0, 0, 0}, {3, 4, 5}, out);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.z, 0);
    // The second vector is projected onto the first: along x, (3, 4, 5) keeps only 3.
    M().ProjectVector({10, 0, 0}, {3, 4, 5}, out);
    EXPECT_EQ(out.x, 3);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.z, 0);

    // The normal need not have length 1 because the result is divided by its squared length: -5 -
    // 2 * (-10) * 2 / 4 = 5. A zero normal returns the direction unchanged.
    SLogicVectorBase r = M().ReflectDir({10, -5, 3}, {0, 2, 0});
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 5);
    EXPECT_EQ(r.z, 3);
    r = M().ReflectDir({10, -5, 3}, {0, 0, 0});
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, -5);
    EXPECT_EQ(r.z, 3);
}

// The formula is height * speed / d - g * d / (2 * speed), with d measured in the xy plane. A zero
// speed or a zero d would divide by zero, so both return 0.
TEST_F(LogicMathTest, LastSpeedOfAnArc) {
    EXPECT_EQ(M().CaluLastSpeed({0, 0, 0}, {300, 400, 100}, 0, 5), 0);
    EXPECT_EQ(M().CaluLastSpeed({7, 8, 0}, {7, 8, 100}, 10, 5), 0);
    // d = 500: 100 * 10 / 500 - 2 * 500 / 20.
    EXPECT_EQ(M().CaluLastSpeed({0, 0, 0}, {300, 400, 100}, 10, 2), 2 - 50);
    // A speed whose double wraps to 0 must not trap.
    EXPECT_NO_FATAL_FAILURE(M().CaluLastSpeed({0, 0, 0}, {300, 400, 100}, kMin32, 2));
}

TEST_F(LogicMathTest, AngleHelpers) {
    EXPECT_EQ(M().ClampAngle(-1), 65535);
    // A negative angle gets a full turn added to its remainder, so a negative multiple of the turn
    // gives 65536 and not 0. Callers that index a table with the result must allow for that.
    EXPECT_EQ(M().ClampAngle(-65536), 65536);
    EXPECT_EQ(M().ClampAngle(70000), 4464);
    EXPECT_EQ(M().ClampAngle(0), 0);
    // The difference goes the shorter way round: 65520 becomes 65536 - 65520 = 16. Half a turn is
    // the largest result.
    EXPECT_EQ(M().AngleDiff(10, 65530), 16);
    EXPECT_EQ(M().AngleDiff(0, 32768), 32768);
    EXPECT_EQ(M().AngleDiff(0, 32769), 32767);
    EXPECT_EQ(M().AngleDiff(500, 100), 400);
    EXPECT_EQ(M().Clamp(-5, 0, 10), 0);
    EXPECT_EQ(M().Clamp(15, 0, 10), 10);
    EXPECT_EQ(M().Clamp(5, 0, 10), 5);
    EXPECT_EQ(M().Abs(-7), 7);
    // The smallest int32_t has no positive counterpart and comes back unchanged, so Abs can return
    // a negative number.
    EXPECT_EQ(M().Abs(kMin32), kMin32);
    EXPECT_EQ(M().GetFactor(), 65536u);
    EXPECT_DOUBLE_EQ(M().Pow(2.0, 10), 1024.0);
    EXPECT_DOUBLE_EQ(M().Pow(4, 0.5), 2.0);
    // A null shape counts as no intersection.
    EXPECT_FALSE(M().PointIntersetShape({0, 0, 0}, nullptr));
    EXPECT_FALSE(M().ShapeIntersetShape(nullptr, nullptr));
}

TEST_F(LogicMathTest, DistancesAndLengths) {
    const SLogicVectorBase p{0, 0, 0};
    const SLogicVectorBase q{3, 4, 9};
    // The 2D forms leave out z: 9 + 16 = 25 against 9 + 16 + 81 = 106, whose root 10.3 rounds down
    // to 10.
    EXPECT_EQ(M().DistanceSquare2D(p, q), 25);
    EXPECT_EQ(M().DistanceSquare(p, q), 106);
    EXPECT_EQ(M().Distance2D(p, q), 5);
    EXPECT_EQ(M().Distance(p, q), 10);
    EXPECT_EQ(M().DotProduct({1, 2, 3}, {4, -5, 6}), 12);
    EXPECT_EQ(M().Length2D({30, 40, 1000}), 50);
    EXPECT_EQ(M().Length({2, 3, 6}), 7);
    // 32-bit differences squared in 64 bits.
    EXPECT_EQ(M().DistanceSquare2D({-1000000, 0, 0}, {1000000, 0, 0}), 4000000000000LL);
}

TEST(LogicAngleFreeFunctions, FixAngleMovesAlongTheShorterWay) {
    struct Case {
        int32_t a, b, d, result;
    };
    // b is the current angle, a the destination and d the step. From 0 to 40000 the shorter way is
    // down, so 0 - 10 wraps to 65525. From 40000 to 0 it is up, and 70000 wraps to 4465.
    const Case cases[] = {
        {500, 500, 10, 500},
        {100, 0, 10, 10},
        {40000, 0, 10, 65525},    // wraps below 0 by adding 0xFFFF
        {40000, 100, 10, 90},
        {0, 100, 10, 90},
        {0, 40000, 30000, 4465},  // wraps past the turn by subtracting 0xFFFF
        {0, 40000, 10, 40010},
    };
    for (const Case& c : cases) EXPECT_EQ(SFixAngle(c.a, c.b, c.d), c.result) << c.a << "," << c.b;
}

TEST(LogicAngleFreeFunctions, DestinationOnTheRightSide) {
    struct Case {
        int32_t a, b;
        bool right;
    };
    // For b = 40000 the right side runs from 40000 through the wrap to 40000 + 32768 - 65536 =
    // 7232, both ends included, so 1000 is on it and 20000 is not.
    const Case cases[] = {
        {0, 0, true},      {32768, 0, true},  {100, 0, true},     {40000, 0, false},
        {50000, 40000, true}, {1000, 40000, true}, {20000, 40000, false}, {7232, 40000, true},
        {65535, 32768, true}, {0, 32768, true}, {100, 32768, true},
    };
    for (const Case& c : cases) EXPECT_EQ(SIsDestDirRightSide(c.a, c.b), c.right) << c.a << "," << c.b;
}

TEST_F(LogicMathTest, VectorBasics) {
    SLogicVector v(1, 2, 3);
    EXPECT_FALSE(v.IsZero());
    // Clear sets each component to -1, Zero sets each to 0. They are not interchangeable: a
    // cleared vector is not zero for IsZero.
    v.Clear();
    EXPECT_EQ(v.x, -1);
    EXPECT_EQ(v.y, -1);
    EXPECT_EQ(v.z, -1);
    v.Zero();
    EXPECT_TRUE(v.IsZero());
    EXPECT_TRUE(SLogicVector().IsZero());
    SLogicAngle a = 1234;
    EXPECT_EQ(static_cast<int32_t>(a), 1234);
}

// The result has length 65536, not 1, and truncates: 3 * 65536 / 5 = 39321.6 becomes 39321. A zero
// vector stays zero instead of dividing by its length.
TEST_F(LogicMathTest, VectorNormalize) {
    SLogicVector v(3, 4, 0);
    v.Normalize();
    EXPECT_EQ(v.x, 39321);
    EXPECT_EQ(v.y, 52428);
    EXPECT_EQ(v.z, 0);
    SLogicVector zero;
    zero.Normalize();
    EXPECT_TRUE(zero.IsZero());
}

TEST_F(LogicMathTest, VectorExtendIsThreeDimensional) {
    SLogicVector p(10, 20, 30);
    // The direction has length 5, so a distance of 10 adds 2 * (0, 3, 4). A zero direction leaves
    // the point where it is.
    p.Extend({0, 3, 4}, 10);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 26);
    EXPECT_EQ(p.z, 38);
    p.Extend({0, 0, 0}, 10);
    EXPECT_EQ(p.y, 26);
    // Points at exact 100-unit spacing along a segment.
    for (int32_t i = 0; i < 5; ++i) {
        // Each point starts again from the origin, so no rounding adds up. The exact 60 * i needs
        // the product taken before the division; going through a normalized 39321 / 65536 would
        // give 59 for the first step.
        SLogicVector q(0, 0, 0);
        q.Extend({300, 400, 0}, 100 * i);
        EXPECT_EQ(q.x, 60 * i);
        EXPECT_EQ(q.y, 80 * i);
    }
    // Direction truncates toward zero.
    SLogicVector n(0, 0, 0);
    // -3 * 1 / 5 is -0.6 and gives 0. ExtendByAngle rounds the other way, down, so the two do not
    // agree for negative moves.
    n.Extend({-3, 0, 4}, 1);
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.z, 0);
}

TEST_F(LogicMathTest, VectorExtendByAngleRoundsDown) {
    SLogicVector p(0, 0, 5);
    p.ExtendByAngle(16384, 100);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 100);
    EXPECT_EQ(p.z, 5);

    // At an eighth turn sin = cos = 46340: a step of -1 moves by the floor of -46340 / 65536.
    ASSERT_EQ(M().AngleSin(8192), 46340);
    ASSERT_EQ(M().AngleCos(8192), 46340);
    SLogicVector back(0, 0, 0);
    back.ExtendByAngle(8192, -1);
    EXPECT_EQ(back.x, -1);
    EXPECT_EQ(back.y, -1);
    SLogicVector fwd(0, 0, 0);
    fwd.ExtendByAngle(8192, 1);
    EXPECT_EQ(fwd.x, 0);
    EXPECT_EQ(fwd.y, 0);
    SLogicVector far(0, 0, 0);
    // 1000 * 46340 / 65536 is 707.09, so rounding down gives 707 on both axes.
    far.ExtendByAngle(8192, 1000);
    EXPECT_EQ(far.x, 707);
    EXPECT_EQ(far.y, 707);
}

TEST(CombatArranger, ClearEmptiesEverything) {
    SCombatArranger arr;
    // The pointer is only stored and compared, never followed, so any non-null address will do.
    arr.m_Npcs[0] = reinterpret_cast<SNpc*>(&arr);
    arr.m_Count = 1;
    // Each member gets a non-empty value first, otherwise the checks after Clear would pass even
    // if it did nothing.
    arr.m_Elems.push_back({arr.m_Npcs[0], 3, 1});
    arr.m_RadiusSum = 40;
    arr.m_RowDepth[1] = 40;
    arr.Clear();
    EXPECT_EQ(arr.m_Npcs[0], nullptr);
    EXPECT_EQ(arr.m_Count, 0u);
    EXPECT_TRUE(arr.m_Elems.empty());
    EXPECT_EQ(arr.m_RadiusSum, 0);
    EXPECT_EQ(arr.m_RowDepth[1], 0);
}

} // namespace

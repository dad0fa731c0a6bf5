// Compound values and the level curve.
#include <gtest/gtest.h>

#include <climits>

#include "client/logic/player/compound_var.h"

namespace {

// Sets the parts one at a time, so the result read later must reflect all three, not just the last
// one set.
SCompoundVar Make(int32_t base, int32_t added, int32_t perMille)
{
    SCompoundVar v;
    v.Set(COMPOUND_BASE, base);
    v.Set(COMPOUND_APPEND, added);
    v.Set(COMPOUND_PERCENT, perMille);
    return v;
}

TEST(CompoundVar, ResultSaturatesAndTruncates)
{
    // Base plus added, times (1000 + perMille) / 1000, gives each row's result: 100 at 500 is 150,
    // and at -1500 it is -50, as the factor may fall below zero. The cut toward zero comes after
    // scaling: 7 * 999 / 1000 is 6, and -7 gives -6. The lower limit is -INT_MAX, not INT_MIN.
    struct Case {
        int32_t base, added, perMille, result;
    } cases[] = {
        {100, 0, 500, 150},
        {100, 0, -1000, 0},
        {100, 0, -1500, -50},
        {INT_MAX, INT_MAX, 0, INT_MAX},
        {-INT_MAX, -2, 0, -INT_MAX},
        {7, 0, -1, 6},
        {-7, 0, -1, -6},
        {INT_MAX, 0, INT_MAX, INT_MAX},
        {INT_MIN, INT_MIN, 0, -INT_MAX},
    };
    for (const Case& c : cases) {
        SCompoundVar v = Make(c.base, c.added, c.perMille);
        EXPECT_EQ(c.result, v.Get(COMPOUND_CURRENT)) << c.base << " " << c.added << " " << c.perMille;
    }
}

TEST(CompoundVar, SetModifyAndDirectResult)
{
    SCompoundVar v;
    EXPECT_EQ(0, v.Get(COMPOUND_CURRENT));
    EXPECT_EQ(0, v.Get(4));
    EXPECT_EQ(0, v.Get(-1));
    v.Set(COMPOUND_APPEND, 2147483645);
    v.Modify(COMPOUND_APPEND, 5);
    EXPECT_EQ(INT_MAX, v.Get(COMPOUND_APPEND));
    v.Modify(COMPOUND_APPEND, INT_MIN);
    // The first call brought INT_MAX down to -1; this one would pass the lower limit and stops at
    // -INT_MAX.
    v.Modify(COMPOUND_APPEND, INT_MIN);
    EXPECT_EQ(-INT_MAX, v.Get(COMPOUND_APPEND));

    SCompoundVar w = Make(10, 0, 0);
    // A result written directly holds until a part takes a different value: base 20 below replaces
    // the 999.
    w.Set(COMPOUND_CURRENT, 999);
    EXPECT_EQ(999, w.Get(COMPOUND_CURRENT));
    w.Set(COMPOUND_BASE, 10);  // unchanged value: nothing recomputed
    EXPECT_EQ(999, w.Get(COMPOUND_CURRENT));
    w.Modify(COMPOUND_BASE, 0);
    EXPECT_EQ(999, w.Get(COMPOUND_CURRENT));
    EXPECT_EQ(20, w.Set(COMPOUND_BASE, 20));
    w.Modify(COMPOUND_PERCENT, 1000);
    EXPECT_EQ(40, w.Get(COMPOUND_CURRENT));
    w.Set(7, 5);
    w.Modify(7, 5);
    EXPECT_EQ(40, w.Get(COMPOUND_CURRENT));
}

TEST(CompoundVar, QuadCurve)
{
    EXPECT_EQ(7, SCalcQuadCurve(10, 100, 0, 0, 7));
    // The linear term and the constant alone: 5 * 10 + 100.
    EXPECT_EQ(150, SCalcQuadCurve(5, 100, 0, 10, 100));
    EXPECT_EQ(-3, SCalcQuadCurve(1, 100, 0, 0, -3));
    EXPECT_EQ(INT_MAX, SCalcQuadCurve(255, INT_MAX, INT_MAX, INT_MAX, INT_MAX));
    // 65536^2 = 2^32: a percent of 50 reaches the limit, 49 stays below it.
    EXPECT_EQ(INT_MAX, SCalcQuadCurve(65536, 50, 1, 0, 0));
    // 49 * 2^32 / 100 is 2104533975, while 50 gives 2^31, one above INT_MAX. The product needs 64
    // bits before the division.
    EXPECT_EQ(static_cast<int32_t>((49LL << 32) / 100), SCalcQuadCurve(65536, 49, 1, 0, 0));
}

}  // namespace

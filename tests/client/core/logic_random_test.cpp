// Logic random numbers, seed slots and the calendar range test.
#include "client/core/logic_random.h"

#include <gtest/gtest.h>

#include "system/time.h"

// Pins exact outputs of the logic random generator, the month-day range check, the interval texts
// and the key hash. The random tests share one global seed, so a test that reads it sets it first.
// From 0 the seed steps to 2531011, then 505908858; bits 16 to 30 scaled to 100 match the draws:
// 38 * 100 / 32768 is 0, 7719 * 100 / 32768 is 23.
TEST(LogicRandom, SeedZeroGivesTheKnownSequence)
{
    SSetCurSeed(0);
    EXPECT_EQ(SLogicRand(100), 0);
    EXPECT_EQ(SGetCurSeed(), 2531011u);
    EXPECT_EQ(SLogicRand(100), 23);
    EXPECT_EQ(SGetCurSeed(), 505908858u);
    // n 0 neither draws nor steps.
    EXPECT_EQ(SLogicRand(0), 0);
    EXPECT_EQ(SGetCurSeed(), 505908858u);
}

TEST(LogicRandom, PercentRules)
{
    SSetCurSeed(7);
    EXPECT_TRUE(SLogicRandPercentHit(100));
    // A certain hit is settled without a draw here, while SLogicRandPercent below steps the seed
    // even at 100.
    EXPECT_EQ(SGetCurSeed(), 7u);
    EXPECT_TRUE(SLogicRandPercent(100));
    EXPECT_NE(SGetCurSeed(), 7u);
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(SLogicRandPercent(0));
}

TEST(LogicRandom, SeedSlotsAndTheGlobalSeed)
{
    SCreateRandomSeed(2);
    EXPECT_EQ(SSetRandomSeed(1, 0), 1);
    SSetCurSeed(0);
    // Slot 1 starts from 0 like the global seed did.
    EXPECT_EQ(SLogicRandBySeedIdx(100, 1), 0);
    EXPECT_EQ(SLogicRandBySeedIdx(100, 1), 23);
    EXPECT_EQ(SGetCurSeed(), 0u);
    // Outside the slots: the global seed.
    EXPECT_EQ(SLogicRandBySeedIdx(100, 5), 0);
    EXPECT_EQ(SGetCurSeed(), 2531011u);
    EXPECT_EQ(SSetRandomSeed(9, 1), 9);
    SDestroyRandomSeed();
    // With the slots gone, index 0 falls back to the global seed, still 2531011, so the refused
    // write to slot 9 left it alone.
    EXPECT_EQ(SLogicRandBySeedIdx(100, 0), 23);
}

TEST(LogicRandom, MonthDayRangeAcrossTheYearEnd)
{
    auto at = [](int y, int m, int d) {
        SDateTime dt{y, m, d, 12, 0, 0, 0};
        return SFromDataTime(&dt);
    };
    struct Case {
        int y, m, d;
        bool in;
    };
    // Both end days count as inside: 12/20 and 1/10 are in, 12/19 is out.
    const Case cases[] = {{2026, 1, 5, true}, {2026, 12, 25, true}, {2026, 1, 15, false}, {2026, 6, 1, false},
                          {2026, 1, 10, true}, {2026, 12, 20, true}, {2026, 12, 19, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m * 100 + c.d);
        EXPECT_EQ(SChkInMonthDayRangeAt(at(c.y, c.m, c.d), 12, 20, 1, 10), c.in);
    }
    // Same month, crossing the year end.
    EXPECT_TRUE(SChkInMonthDayRangeAt(at(2026, 3, 25), 3, 20, 3, 5));
    EXPECT_TRUE(SChkInMonthDayRangeAt(at(2026, 3, 2), 3, 20, 3, 5));
    EXPECT_FALSE(SChkInMonthDayRangeAt(at(2026, 3, 10), 3, 20, 3, 5));
    EXPECT_TRUE(SChkInMonthDayRangeAt(at(2026, 5, 1), 4, 1, 6, 30));
}

TEST(LogicRandom, IntervalTextsPickTheirUnits)
{
    // Without string resources the unit names are empty: only the numbers show.
    EXPECT_STREQ(STimeIntrvalToStr(3660), "1");
    // 90 seconds is 1 minute and 30 seconds, run together.
    EXPECT_STREQ(STimeIntrvalToStr(90), "130");
    EXPECT_STREQ(STimeIntrvalToStr(120), "2");
    EXPECT_STREQ(STimeIntrvalToStr(0), "");
    // Beside days the 5 seconds are dropped.
    EXPECT_STREQ(STimeIntrvalToStr(2 * 86400 + 5), "2");
    EXPECT_EQ(SHashKey(nullptr), 0u);
    // The CRC-32 of "abc".
    EXPECT_EQ(SHashKey("abc"), 0x352441C2u);
}

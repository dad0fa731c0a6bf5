// The fight's random numbers: every client must draw the same sequence from the same seed.
#include <gtest/gtest.h>

#include "client/logic/combat/combat_mgr.h"
#include "client/logic/player/skill_mgr.h"
#include "tests/support/combat_link_base.h"

TEST(CombatRand, SeedOneStepsToTheKnownState)
{
    uint32_t seed = 1;
    EXPECT_EQ(SCombatMgr::StepSeed(seed), 41);
    EXPECT_EQ(seed, 214013u + 2531011u);
}

TEST(CombatRand, BoundsOfTheFirstDrawFromSeedOne)
{
    struct Case {
        int32_t n;
        int32_t expect;
    } const cases[] = {{100, 0}, {1000, 1}, {32768, 41}, {-32768, -41}};
    for (const Case& c : cases) {
        SCombatMgr mgr;
        mgr.SetCombatRandSeed(1);
        EXPECT_EQ(mgr.CombatRand(c.n), c.expect) << c.n;
    }
}

TEST(CombatRand, ZeroBoundKeepsBothSeeds)
{
    SCombatMgr mgr;
    mgr.SetCombatRandSeed(1);
    EXPECT_EQ(mgr.CombatRand(0), 0);
    EXPECT_EQ(mgr.GetCombatRandSeed(), 1);
    EXPECT_EQ(mgr.ClientCombatRand(0), 0);
    EXPECT_EQ(mgr.GetClientSeed(), 1);
    EXPECT_EQ(mgr.GetLogSeed(), 1);
    // The client's first real draw is the one seed 1 gives.
    EXPECT_EQ(mgr.ClientCombatRand(32768), 41);
    // The percent draw always steps the client seed, also at its edges.
    EXPECT_FALSE(mgr.ClientCombatRandP(0));
    EXPECT_NE(static_cast<uint32_t>(mgr.GetClientSeed()), 214013u + 2531011u);
}

TEST(CombatRand, NegativeBoundsStayInRangeAndPercentsAtTheEdges)
{
    SCombatMgr mgr;
    mgr.SetCombatRandSeed(12345);
    for (int i = 0; i < 200; ++i) {
        const int32_t r = mgr.CombatRand(-10);
        EXPECT_GE(r, -9);
        EXPECT_LE(r, 0);
        EXPECT_FALSE(mgr.CombatRandP(0));
        EXPECT_TRUE(mgr.CombatRandP(100));
    }
}

TEST(CombatRand, RefusedInsideACalculationWithoutAnActingUnit)
{
    SCombatMgr mgr;
    mgr.SetCombatRandSeed(1);
    {
        SCombatCalcGuard calc;
        EXPECT_EQ(mgr.CombatRand(1000), 0);
        EXPECT_EQ(mgr.GetCombatRandSeed(), 1);
        // The client generator is never refused.
        mgr.ClientCombatRand(10);
        EXPECT_NE(mgr.GetClientSeed(), 1);
    }
    EXPECT_EQ(mgr.CombatRand(1000), 1);
}

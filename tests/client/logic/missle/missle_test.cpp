// One missile's ranges, expiry, launch, flight, catch-up and blocked moves.
#include "tests/client/logic/missle/missle_test_util.h"

namespace {

using missletest::MissleRow;

enum : int32_t { T_PLAIN = 1, T_RANGE = 2, T_LIFE = 3, T_FAST = 4, T_MAXDIST = 5, T_STYLE0 = 6, T_WAIT = 7 };

class MissleTest : public missletest::MissleFixture {
protected:
    std::vector<MissleRow> Missles() override
    {
        // The rows stand in id order from 1, so a row's index is its id - 1. The range test edits
        // its row by that rule, and a row added out of order would break it.
        return {
            MissleRow(T_PLAIN).Set(MISSLET_SPEED, 100),
            MissleRow(T_RANGE),
            MissleRow(T_LIFE).Set(MISSLET_LIFETIME, 5).Set(MISSLET_STARTWAITTIME, 3),
            MissleRow(T_FAST).Set(MISSLET_SPEED, 100000),
            MissleRow(T_MAXDIST).Set(MISSLET_SPEED, 300).Set(MISSLET_MAX_FLYED_DIST, 1000),
            MissleRow(T_STYLE0).Set(MISSLET_SPEED, 100).Set(MISSLET_IGNORE_BARRIER, 0),
            MissleRow(T_WAIT).Set(MISSLET_SPEED, 100).Set(MISSLET_STARTWAITTIME, 4),
        };
    }
};

TEST_F(MissleTest, CollideRangesFallBackAndKeepTheirFloor)
{
    struct Case {
        int32_t m_Range, m_ZRange, m_WantRange, m_WantHeight;
    };
    // A range of 0 or less becomes 80, and a height of -1 takes the resulting range. The height is
    // then raised to at least 48, while the range has no such floor: {30, -1} gives 30 and 48,
    // {-5, 10} gives 80 and 48.
    const Case cases[] = {
        {0, -1, 80, 80},   {-5, -1, 80, 80},   {-5, 10, 80, 48}, {30, -1, 30, 48},
        {100, -1, 100, 100}, {100, 47, 100, 48}, {200, 300, 200, 300}, {200, 48, 200, 48},
    };
    uint32_t id = 1;
    for (const Case& c : cases) {
        SGetMissleTemplateTable()->SetInt(T_RANGE - 1, MISSLET_COLIDE_RANGE, c.m_Range);
        SGetMissleTemplateTable()->SetInt(T_RANGE - 1, MISSLET_MCOLIDE_Z, c.m_ZRange);
        SMissle* m = Make(T_RANGE, id++);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetCollideRange(), c.m_WantRange) << c.m_Range << " " << c.m_ZRange;
        EXPECT_EQ(m->GetCollideHeight(), c.m_WantHeight) << c.m_Range << " " << c.m_ZRange;
        m_Set->Destroy(m->GetSlot());
    }
}

TEST_F(MissleTest, ExpiresWhenTheCounterReachesLifetimePlusWait)
{
    SMissle* m = Make(T_LIFE, 1);
    ASSERT_NE(m, nullptr);
    // Lifetime 5 plus wait 3 is 8: the eighth step brings the counter to 8 and the missile lives
    // on, and the ninth ends it. The wait is already over in the third step.
    for (int i = 1; i <= 8; ++i) {
        m->Step();
        EXPECT_FALSE(m->IsEnded()) << i;
        EXPECT_EQ(m->GetState(), i >= 3 ? MISSLE_FLYING : MISSLE_WAITING) << i;
    }
    EXPECT_EQ(m->GetStepCounter(), 8);
    m->Step();
    EXPECT_TRUE(m->IsEnded());
    EXPECT_EQ(m->GetState(), MISSLE_ENDED);
}

TEST_F(MissleTest, StraightMissileMovesItsSpeedEveryTick)
{
    const SLogicVectorBase start{1000, 2000, 50};
    SMissle* m = Make(T_PLAIN, 1, start);
    ASSERT_NE(m, nullptr);
    for (int n = 1; n <= 30; ++n) {
        m->Step();
        ASSERT_EQ(m->GetPos().x, start.x + 100 * n) << n;
        ASSERT_EQ(m->GetPos().y, start.y);
        ASSERT_EQ(m->GetPos().z, start.z);
    }
    // The missile's region follows it across the grid.
    SMissle* fast = Make(T_FAST, 2, {1000, 1000, 0});
    ASSERT_NE(fast, nullptr);
    // x becomes 101000, 201000 and 301000 with y still in the first row, so the regions are 2, 4
    // and 7. The map's entry for the slot must change along with the missile's own index.
    for (int n = 1; n <= 3; ++n) {
        fast->Step();
        ASSERT_EQ(fast->GetPos().x, 1000 + 100000 * n) << n;
        EXPECT_EQ(fast->GetRegionIndex(), (1000 + 100000 * n) / 40960);
        EXPECT_EQ(m_Map.m_Regions[fast->GetSlot()], fast->GetRegionIndex());
    }
}

TEST_F(MissleTest, WaitsBeforeLaunchAndFliesFromThere)
{
    SMissle* m = Make(T_WAIT, 1, {1000, 1000, 0});
    ASSERT_NE(m, nullptr);
    m->Start();
    for (int i = 1; i <= 3; ++i) {
        m->Step();
        EXPECT_EQ(m->GetState(), MISSLE_WAITING);
        EXPECT_EQ(m->GetPos().x, 1000);
    }
    // The fourth step uses up the wait and already moves the missile by its speed of 100.
    m->Step();
    EXPECT_EQ(m->GetState(), MISSLE_FLYING);
    EXPECT_EQ(m->GetPos().x, 1100);
}

TEST_F(MissleTest, MaximumDistanceCutsTheLastMoveAndEnds)
{
    SMissle* m = Make(T_MAXDIST, 1, {1000, 1000, 0});
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 3; ++i)
        m->Step();
    EXPECT_EQ(m->GetPos().x, 1900);
    EXPECT_FALSE(m->IsEnded());
    // Three moves of 300 make 900 of the allowed 1000, so the fourth is cut to 100 and ends the
    // missile in the same step.
    m->Step();
    EXPECT_EQ(m->GetPos().x, 2000);
    EXPECT_TRUE(m->IsEnded());
}

TEST_F(MissleTest, BlockedMoveAndLeavingTheGridEndTheMissile)
{
    SMissle* m = Make(T_STYLE0, 1, {1000, 1000, 0});
    ASSERT_NE(m, nullptr);
    m->Step();
    EXPECT_EQ(m->GetPos().x, 1100);
    // The fake map now answers a tested move with its starting point. This row has its barrier
    // flag at 0, so the missile stays at 1100 and ends.
    m_Map.m_Blocked = true;
    m->Step();
    EXPECT_TRUE(m->IsEnded());
    EXPECT_EQ(m->GetPos().x, 1100);

    // The start is x = 409550 and the grid ends at 409600: one move of 100 gives 409650, column
    // 10, which has no region.
    SMissle* edge = Make(T_PLAIN, 2, {10 * 40960 - 50, 1000, 0});
    ASSERT_NE(edge, nullptr);
    edge->Step();
    EXPECT_TRUE(edge->IsEnded());
}

TEST_F(MissleTest, CatchUpRunsNoStepOnItsFirstTickUnlessItWaited)
{
    SMissle* m = Make(T_PLAIN, 1, {1000, 1000, 0});
    ASSERT_NE(m, nullptr);
    m->MarkCatchUp();
    EXPECT_TRUE(m->IsCatchUp());
    // The first Tick only clears the mark, leaving counter and position alone; the second makes
    // the ordinary step of 100.
    m->Tick();
    EXPECT_FALSE(m->IsCatchUp());
    EXPECT_EQ(m->GetStepCounter(), 0);
    EXPECT_EQ(m->GetPos().x, 1000);
    m->Tick();
    EXPECT_EQ(m->GetStepCounter(), 1);
    EXPECT_EQ(m->GetPos().x, 1100);
}

TEST_F(MissleTest, ServerEndModesAndStartWaitAdjustment)
{
    SMissle* m = Make(T_WAIT, 1);
    ASSERT_NE(m, nullptr);
    // 4 - 10 is held at 0, and the next call counts from that 0 and not from -6, so it gives 6.
    m->AdjustStartWait(-10);
    EXPECT_EQ(m->GetStartWait(), 0);
    m->AdjustStartWait(6);
    EXPECT_EQ(m->GetStartWait(), 6);
    m->ServerEnd(0, 0);
    EXPECT_TRUE(m->IsEnded());
    SMissle* n = Make(T_WAIT, 2);
    ASSERT_NE(n, nullptr);
    n->ServerEnd(1, 77);
    EXPECT_TRUE(n->IsEnded());
    SMissle* k = Make(T_WAIT, 3);
    ASSERT_NE(k, nullptr);
    k->ServerEnd(5, 0);
    EXPECT_FALSE(k->IsEnded());
}

// The squared length and squared radius are passed in, so distances compare without a root. Only
// the start is rounded: (-90, 0) is a hit, but (1010, 50) is a miss although it lies about 51
// units from the far end, because it is past the length of 1000.
TEST(MissleCapsule, PointsInsideAndOutsideTheCapsule)
{
    struct Case {
        SLogicVectorBase m_Point;
        bool m_Hit;
    };
    // Capsule from the origin along +x, length 1000, radius 100.
    const Case cases[] = {
        {{50, 50, 0}, true},    {{-90, 0, 0}, true},   {{-150, 0, 0}, false}, {{500, 99, 0}, true},
        {{500, 101, 0}, false}, {{1000, 0, 0}, true},  {{1000, 40, 0}, true}, {{1010, 50, 0}, false}, {{1100, 0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SMissleCapsuleTest(c.m_Point, {0, 0, 0}, {1000, 0, 0}, 1000LL * 1000, 100LL * 100), c.m_Hit)
            << c.m_Point.x << "," << c.m_Point.y;
}

}  // namespace

// The action machine and the mover: scaled 50 ms steps, pauses, refused commands, the common
// end of an action over a floor, velocity channels in fixed point, motion frames and hold ranges.
#include <gtest/gtest.h>
#include <lua.hpp>

#include "base/logic_math.h"
#include "client/core/logic_world.h"
#include "client/logic/npc/npc_action.h"
#include "client/logic/npc/npc_anicfg.h"
#include "client/logic/npc/npc_figure.h"
#include "client/logic/npc/npc_motion.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "system/time.h"
#include "client/logic/npc/npc_map_link.h"
#include "tests/client/logic/npc/npc_motion_util.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/test_logic_links.h"

namespace {

using npctest::Entry;
using npctest::MotionBody;

class NpcActionTest : public npctest::NpcFixture {
protected:
    NpcActionTest() : m_Ani((m_Dir.path() + "/settings/npc/res/").c_str()), m_Motions((m_Dir.path() + "/settings/npc/").c_str()) {}

    void RegisterMoreCfgs() override
    {
        static SLogicMath math;
        if (!math.IsReady()) {
            ASSERT_TRUE(math.Init(65535, 65536, 65536));
        }
        g_pMathUtility = &math;
        npctest::WriteAniTables(m_Dir.path());
        npctest::WriteFigures(m_Dir.path(), {"wolf"}, 10);
        m_Figures.SetFilePath((m_Dir.path() + "/settings/npc/npcfigures.txt").c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("NpcFigure", &m_Figures, 0));
        MotionBody stand;
        stand.m_Frames = 20;
        MotionBody fall;
        fall.m_Frames = 10;
        // Frames 10; move key 5 units forward at frames 0 and 1.
        MotionBody walk;
        walk.Key(0, 5, 0, 0).Key(1, 5, 0, 0);
        // A hold range 3..5 while in the air (condition type 3, key mode 1).
        MotionBody hold;
        hold.Ctrl({5, 3, 0, 1, 3});
        MotionBody dive;
        dive.m_Collide = 2;
        dive.m_Response = 3;
        npctest::WriteSct(m_Dir.path(), "wolf",
                          npctest::FigureFile(2, "body",
                                              {Entry("act0", stand.Bytes(2)), Entry("act18", fall.Bytes(2)),
                                               Entry("act20", walk.Bytes(2)), Entry("act21", hold.Bytes(2)),
                                               Entry("act22", dive.Bytes(2))}));
        ASSERT_TRUE(m_Mgr->RegisterCfg("Anicfgs", &m_Ani, 0));
        ASSERT_TRUE(m_Mgr->RegisterCfg("MotionCfg", &m_Motions, 0));
        m_Maps.m_Regions = true;
    }
    void TearDown() override
    {
        NpcFixture::TearDown();
        g_pMathUtility = nullptr;
    }
    // A wolf of figure 1 on map 0 at (1000, 1000, z).
    SNpc* Wolf(int32_t z = 1000)
    {
        SNpc* npc = SGetLiveNpc(Spawn());
        if (!npc)
            return nullptr;
        npc->SetActAccPercent(NPC_NUM_FIGUREID, 1);
        npc->SetRegionIndex(0);
        npc->ChgPos({1000, 1000, z}, 0, 0);
        return npc;
    }

    SNpcAniCfgCreator m_Ani;
    SNpcMotionSetCreator m_Motions;
    SNpcFigureSetCreator m_Figures;
};

TEST_F(NpcActionTest, UpdateStepsScaleWithActionSpeed)
{
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    SNpcAction& a = npc->GetAction();
    EXPECT_EQ(NPCDO_NONE, a.GetCurKind());
    a.ForceStand();
    ASSERT_EQ(NPCDO_STAND, a.GetCurKind());
    EXPECT_EQ(0, a.GetStandTicks());
    EXPECT_EQ(0, a.GetMover().GetMotion());

    a.Update(50);  // speed 100: one step per 50 ms
    EXPECT_EQ(1, a.GetStandTicks());
    EXPECT_EQ(0, a.GetCarriedTime());

    npc->SetActAccPercent(NPC_NUM_ACTSPEED, 150);
    a.Update(50);  // one step and 25 ms carried
    EXPECT_EQ(2, a.GetStandTicks());
    EXPECT_EQ(25, a.GetCarriedTime());
    a.Update(50);  // then two steps
    EXPECT_EQ(4, a.GetStandTicks());
    EXPECT_EQ(0, a.GetCarriedTime());
    EXPECT_FLOAT_EQ(1.5f, npc->GetRepresent().GetAniRate());

    npc->SetActAccPercent(NPC_NUM_ACTSPEED, 0);
    a.Update(50);
    a.Update(5000);
    EXPECT_EQ(4, a.GetStandTicks());
    EXPECT_FLOAT_EQ(0.0f, npc->GetRepresent().GetAniRate());
}

TEST_F(NpcActionTest, PauseConsumesOneTickPerCallAndDropsItsTime)
{
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    SNpcAction& a = npc->GetAction();
    a.ForceStand();
    a.PauseAction(2);
    EXPECT_EQ(100, npc->GetRepresent().GetPausedMs());
    a.Update(30);  // no step: the time is kept
    EXPECT_EQ(30, a.GetCarriedTime());
    EXPECT_EQ(2, a.GetPauseTicks());
    a.Update(200);  // four steps' worth: one pause tick, the time dropped
    EXPECT_EQ(1, a.GetPauseTicks());
    EXPECT_EQ(30, a.GetCarriedTime());
    EXPECT_EQ(0, a.GetStandTicks());
    a.Update(20);
    a.Update(50);
    EXPECT_EQ(0, a.GetPauseTicks());
    EXPECT_EQ(1, a.GetStandTicks());
    a.StopPauseAction();
    EXPECT_EQ(0, npc->GetRepresent().GetPausedMs());
}

TEST_F(NpcActionTest, RefusedAndDeferredCommands)
{
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    SNpcAction& a = npc->GetAction();
    a.ForceStand();
    a.Update(50);
    const int32_t motion = a.GetMover().GetMotion();
    for (int32_t kind : {8, 10, 12, 99, -1}) {
        a.DoCmd(kind, 1, 2, 3, 4);
        EXPECT_EQ(NPCDO_STAND, a.GetCurKind()) << kind;
        EXPECT_EQ(1, a.GetStandTicks()) << kind;
        EXPECT_EQ(1, a.IsInterruptible()) << kind;
        EXPECT_EQ(motion, a.GetMover().GetMotion()) << kind;
    }
    // Stand while standing restarts nothing.
    a.DoCmd(NPCDO_STAND, 0, 0, 0, 0);
    EXPECT_EQ(1, a.GetStandTicks());

    // A cast at an unknown character is dropped.
    a.DoCmd(NPCDO_SKILL, 7, -1, 123456, 0);
    EXPECT_EQ(NPCDO_STAND, a.GetCurKind());

    // A run request in the air first drops the character onto the floor.
    m_Maps.m_HasFloor = true;
    m_Maps.m_Floor = 900;
    m_Maps.m_Ground = 0;
    npc->SetPosCheck(0);
    a.DoCmd(NPCDO_RUN, 1200, 1000, 0, 0);
    EXPECT_EQ(NPCDO_RUN, a.GetCurKind());
    EXPECT_EQ(900, npc->GetPos().z);
    EXPECT_TRUE(npc->IsRunning());
    m_Maps.m_Ground = 2;

    // A turn that arrives during a turn waits for it.
    a.DoCmd(NPCDO_TURN, -1, 1, 100, 0);
    ASSERT_EQ(NPCDO_TURN, a.GetCurKind());
    EXPECT_EQ(0, a.IsInterruptible());
    a.DoCmd(NPCDO_TURN, -1, 2, 100, 0);
    EXPECT_EQ(1, a.GetCurCmd().m_Param[1]);
    EXPECT_EQ(0, a.IsInterruptible());

    // The life state follows the death action and its latch.
    EXPECT_TRUE(npc->IsAlive());
    a.DoCmd(NPCDO_DEATH, 0, 0, 0, 0);
    EXPECT_TRUE(npc->IsDead());
    EXPECT_TRUE(npc->IsActDead());
    EXPECT_TRUE(npc->IsCombatDead());
    EXPECT_EQ(NPCDO_DEATH, npc->GetDoing());
    a.DoCmd(NPCDO_REVIVE, 0, 0, 0, 0);
    EXPECT_FALSE(npc->IsDead());
    EXPECT_EQ(0, a.GetDeathLatch());
}

// The common end of an action: over 100 units above the floor (with the fall motion 18) the
// character falls; otherwise it is put on the floor and stands.
TEST_F(NpcActionTest, EndActionFallsOrStandsOnTheFloor)
{
    struct Case {
        int32_t m_Height;
        int32_t m_Ground;
        int32_t m_Kind;
        int32_t m_Param4;
        int32_t m_Z;
    };
    const Case cases[] = {
        {150, 0, NPCDO_JUMP, 257, 1000},
        {80, 0, NPCDO_STAND, 0, 920},
        {150, 1, NPCDO_STAND, 0, 850},  // standing on something: no drop, put on the floor found
    };
    for (const Case& c : cases) {
        SNpc* npc = Wolf();
        ASSERT_NE(npc, nullptr);
        m_Maps.m_HasFloor = true;
        m_Maps.m_Floor = 1000 - c.m_Height;
        m_Maps.m_Ground = c.m_Ground;
        npc->SetPosCheck(-1);
        npc->GetAction().DoCmd(NPCDO_SKILL, 1, -2, 0, 0);
        ASSERT_EQ(NPCDO_SKILL, npc->GetDoing());
        npc->GetAction().EndAction();
        int32_t kind = 0;
        int32_t p[4];
        npc->GetAction().GetCurCmd(kind, p[0], p[1], p[2], p[3]);
        EXPECT_EQ(c.m_Kind, kind) << c.m_Height;
        EXPECT_EQ(c.m_Param4, p[3]) << c.m_Height;
        EXPECT_EQ(c.m_Z, npc->GetPos().z) << c.m_Height;
    }
}

TEST_F(NpcActionTest, ChannelsMoveInFixedPoint)
{
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    SNpcMover& m = npc->GetAction().GetMover();
    auto stepX = [&]() {
        const int32_t x = npc->GetPos().x;
        m.Step(50);
        return npc->GetPos().x - x;
    };
    m.SetChannel0({1, 0, 0}, {0, 0, 0});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(1, stepX());
    m.SetChannel0({512, 0, 0}, {0, 0, 0}, 1);  // half a unit per step
    EXPECT_EQ(0, stepX());
    EXPECT_EQ(1, stepX());
    EXPECT_EQ(0, stepX());
    EXPECT_EQ(1, stepX());
    m.SetChannel0Limited({4, 0, 0}, {0, 0, 0}, 10);
    EXPECT_EQ(4, stepX());
    EXPECT_EQ(4, stepX());
    EXPECT_EQ(2, stepX());
    EXPECT_EQ(0, stepX());
    EXPECT_TRUE(m.IsChannelIdle(0));

    // Gravity of -1 raw still changes the vertical velocity each step.
    m.SetChannel(1, {0, 0, 0}, {0, 0, -1}, 0, 0, 1);
    m.Step(50);
    m.Step(50);
    SLogicVectorBase v;
    SLogicVectorBase acc;
    m.GetChannel(1, v, acc, 1);
    EXPECT_EQ(-2, v.z);
    m.SetChannel(7, {9, 9, 9}, {0, 0, 0}, 0, 0, 0);  // ignored
    m.GetChannel(7, v, acc, 0);
    EXPECT_EQ(0, v.x);
}

TEST_F(NpcActionTest, MotionFramesFollowTheRate)
{
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    SNpcMover& m = npc->GetAction().GetMover();
    m.Start(20, 1.0f, 0, 0, 0);
    ASSERT_EQ(20, m.GetMotion());
    EXPECT_EQ(10, m.GetFrameCount());
    m.Step(50);
    m.Step(50);
    EXPECT_EQ(2, m.GetFrame());
    EXPECT_EQ(1010, npc->GetPos().x);  // move keys at frames 0 and 1, facing 0
    m.Start(20, 0.5f, 0, 0, 1);
    m.Step(50);
    EXPECT_EQ(0, m.GetFrame());
    m.Step(50);
    EXPECT_EQ(1, m.GetFrame());
    EXPECT_EQ(1010, npc->GetPos().x);  // no root motion
    m.Start(20, 2.0f, 0, 0, 1);
    m.Step(50);
    EXPECT_EQ(2, m.GetFrame());
    // A motion the figure lacks stops the mover.
    m.Start(77, 1.0f, 0, 0, 0);
    EXPECT_EQ(-1, m.GetMotion());
    EXPECT_TRUE(m.IsFinished());
}

TEST_F(NpcActionTest, AirHoldLoopsUntilTheCharacterStands)
{
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    SNpcMover& m = npc->GetAction().GetMover();
    npc->SetPosCheck(0);
    m.Start(21, 1.0f, 0, 0, 0);
    EXPECT_TRUE(m.HasAirHold());
    std::vector<int32_t> frames;
    for (int i = 0; i < 8; ++i) {
        m.Step(50);
        frames.push_back(m.GetFrame());
    }
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4, 5, 3, 4, 5}), frames);
    EXPECT_EQ(1, npc->GetRepresent().IsHolding());
    npc->SetPosCheck(1);
    m.Step(50);
    EXPECT_EQ(6, m.GetFrame());
    EXPECT_EQ(-1, m.GetActiveKey());
    EXPECT_EQ(0, npc->GetRepresent().IsHolding());
}

TEST_F(NpcActionTest, EarlyFloorContactWhileMovingDownIsFree)
{
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    SNpcMover& m = npc->GetAction().GetMover();
    m_Maps.m_SweepFlags = 4;
    m.Start(22, 1.0f, 0, 0, 1);
    ASSERT_EQ(2, m.GetCollisionMode());
    m.SetChannel(0, {0, 0, -2}, {0, 0, 0}, 0, 0, 0);
    m.Step(50);  // frame 0 < 4: the contact is dropped, the fall goes on
    SLogicVectorBase v;
    SLogicVectorBase acc;
    m.GetChannel(0, v, acc, 0);
    EXPECT_EQ(-2, v.z);
    for (int i = 0; i < 4; ++i)
        m.Step(50);
    m.GetChannel(0, v, acc, 0);
    EXPECT_EQ(0, v.z);  // past the early frames the floor stops it
}

TEST_F(NpcActionTest, CastTargetIdBecomesItsPoolIndex)
{
    SNpc* npc = Wolf();
    SNpc* other = Wolf();
    ASSERT_NE(npc, nullptr);
    ASSERT_NE(other, nullptr);
    npc->GetAction().DoCmd(NPCDO_SKILL, 7, -1, other->GetId(), 0);
    ASSERT_TRUE(npc->IsCasting());
    EXPECT_EQ(other->GetIndex(), npc->GetAction().GetCurCmd().m_Param[2]);
    EXPECT_EQ(7, npc->GetAction().GetCurCastSkillID());
    EXPECT_EQ(0, npc->GetAction().IsInterruptible());
    EXPECT_FALSE(npc->IsActionBusy());  // a cast is never busy
    npc->CancelCast();
    EXPECT_EQ(NPCDO_SKILL, npc->GetDoing());  // cancelled, it ends with its motion
    npc->GetAction().Update(50);
    EXPECT_EQ(NPCDO_STAND, npc->GetDoing());
}

TEST_F(NpcActionTest, SeekAndSkipLeaveTheHoldRange)
{
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    SNpcMover& m = npc->GetAction().GetMover();
    npc->SetPosCheck(0);
    m.Start(21, 1.0f, 0, 0, 0);
    for (int i = 0; i < 4; ++i)
        m.Step(50);
    ASSERT_EQ(0, m.GetActiveKey());
    m.SkipHold();
    EXPECT_EQ(6, m.GetFrame());
    EXPECT_EQ(-1, m.GetActiveKey());
    m.Start(21, 1.0f, 0, 0, 0);
    for (int i = 0; i < 4; ++i)
        m.Step(50);
    ASSERT_EQ(0, m.GetActiveKey());
    m.Seek(4);  // inside the range: the hold stays
    EXPECT_EQ(0, m.GetActiveKey());
    m.Seek(8);
    EXPECT_EQ(-1, m.GetActiveKey());
    EXPECT_EQ(8, m.GetReachedFrame());
    EXPECT_EQ(1, m.JumpToHoldKey(1, 0, 0, 0));
    EXPECT_EQ(6, m.GetFrame());
    EXPECT_EQ(3, m.GetKeyStart(0));
    EXPECT_EQ(-1, m.GetKeyStart(1));
}

TEST_F(NpcActionTest, PredictionLeavesTheMoverAsItIs)
{
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    SNpcMover& m = npc->GetAction().GetMover();
    m.SetChannel0({10, 0, 0}, {0, 0, 0});
    SLogicVectorBase out{0, 0, 0};
    m.Predict(100, out);
    EXPECT_EQ(1020, out.x);
    EXPECT_EQ(1000, npc->GetPos().x);
    m.SetChannel0Limited({10, 0, 0}, {0, 0, 0}, 5);
    m.Predict(100, out);
    EXPECT_EQ(1005, out.x);
}

}  // namespace

namespace {

class NpcRunTest : public NpcActionTest {};

TEST_F(NpcRunTest, ShortTargetsStandAndLongerOnesRun)
{
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    SNpcAction& a = npc->GetAction();
    a.ForceStand();
    a.DoCmd(NPCDO_RUN, 1002, 1002, 0, 0);  // distance 2 + 1 = 3
    EXPECT_EQ(NPCDO_STAND, a.GetCurKind());
    a.DoCmd(NPCDO_RUN, 1003, 1000, 0, 0);  // 3 + 1 = 4
    EXPECT_EQ(NPCDO_RUN, a.GetCurKind());
}

TEST_F(NpcRunTest, ExpectedDistanceGivesTheCatchUpRatio)
{
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    SNpcAction& a = npc->GetAction();
    struct Case {
        int32_t m_Actual;
        int32_t m_Expected;
        float m_Ratio;
    };
    // The distance counts one more than the straight line.
    const Case cases[] = {{200, 100, 1.3f}, {100, 300, 0.7f}, {50, 100, 1.0f}, {2070, 2000, 2071.0f / 2000.0f}};
    for (const Case& c : cases) {
        a.ForceStand();
        a.DoCmd(NPCDO_RUN, 1000 + c.m_Actual, 1000, 0, c.m_Expected * 256);
        ASSERT_EQ(NPCDO_RUN, a.GetCurKind()) << c.m_Actual;
        EXPECT_FLOAT_EQ(c.m_Ratio, a.GetRunRatio()) << c.m_Actual;
    }
}

TEST_F(NpcRunTest, FightStateRunMovesItsSpeedEachStep)
{
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    npc->SetFightState(true);
    SNpcAction& a = npc->GetAction();
    a.ForceStand();
    a.DoCmd(NPCDO_RUN, 1500, 1000, 0, 0);
    ASSERT_EQ(NPCDO_RUN, a.GetCurKind());
    EXPECT_EQ(1, a.GetStepInterval());
    for (int32_t step = 1; step <= 3; ++step) {
        a.Update(50);
        EXPECT_EQ(1000 + 10 * step, npc->GetPos().x) << step;
        EXPECT_EQ(1000, npc->GetPos().y) << step;
    }
    // Outside fight state the steps are 100 ms long.
    npc->SetFightState(false);
    a.ForceStand();
    a.DoCmd(NPCDO_RUN, 1500, 1000, 0, 0);
    EXPECT_EQ(2, a.GetStepInterval());
}

// Equal run speeds: the run-speed add makes this character run as the other does (both of figure
// 1, 10 units a step at 100 percent); without a figure row there is nothing to divide by.
TEST_F(NpcRunTest, EqualRunSpeedSetsTheRunSpeedAdd)
{
    SNpc* npc = Wolf();
    SNpc* other = Wolf();
    ASSERT_NE(npc, nullptr);
    ASSERT_NE(other, nullptr);
    struct Case {
        int32_t otherPercent;
        int32_t add;
    } const cases[] = {{150, 50}, {100, 0}, {40, -60}};
    for (const Case& c : cases) {
        other->SetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_BASE, c.otherPercent);
        npc->EqualRunSpeed(other);
        EXPECT_EQ(c.add, npc->GetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_APPEND)) << c.otherPercent;
        EXPECT_EQ(other->CalcRunSpeed(1, 0), npc->CalcRunSpeed(1, 0)) << c.otherPercent;
    }
    npc->EqualRunSpeed(nullptr);
    EXPECT_EQ(-60, npc->GetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_APPEND));
    npc->SetActAccPercent(NPC_NUM_FIGUREID, 0);
    npc->EqualRunSpeed(other);
    EXPECT_EQ(-60, npc->GetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_APPEND)) << "no figure row";
}

// A free step toward a point (no navigation) goes its length along the line, rounded: a step of
// one unit moves up an axis as it moves down one, and a point nearer than the length is reached.
TEST(NpcFreeMove, StepsAreRoundedAlongTheLine)
{
    struct Case {
        SLogicVectorBase from, to;
        int32_t length;
        SLogicVectorBase end;
    } const cases[] = {
        {{100, 100, 5}, {200, 150, 0}, 1, {101, 100, 5}},
        {{100, 100, 5}, {0, 50, 0}, 1, {99, 100, 5}},
        {{100, 100, 5}, {100, 300, 0}, 10, {100, 110, 5}},
        {{100, 100, 5}, {103, 104, 0}, 10, {103, 104, 5}},
        {{100, 100, 5}, {400, 500, 0}, 0, {400, 500, 5}},
    };
    for (const Case& c : cases) {
        SLogicVectorBase end{};
        SNpcFreeMoveTo(c.from, c.to, c.length, end);
        EXPECT_EQ(c.end.x, end.x) << c.to.x << "," << c.to.y << " by " << c.length;
        EXPECT_EQ(c.end.y, end.y) << c.to.x << "," << c.to.y << " by " << c.length;
        EXPECT_EQ(c.end.z, end.z);
    }
}

TEST_F(NpcRunTest, QuarterTurnWithoutMotionEndsAQuarterOn)
{
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    npc->Turn(60000, 1, 1, 1, 0);
    SNpcAction& a = npc->GetAction();
    a.ForceStand();
    a.DoCmd(NPCDO_TURN, -1, 1, 100, 0);
    ASSERT_EQ(NPCDO_TURN, a.GetCurKind());
    a.Update(50);
    EXPECT_EQ(10848, npc->GetDir());
    EXPECT_EQ(NPCDO_STAND, a.GetCurKind());
}

TEST_F(NpcRunTest, GlideMovesItsDistanceEachStepAndOnceMoreAtTheEnd)
{
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    SNpcAction& a = npc->GetAction();
    a.ForceStand();
    a.DoCmd(NPCDO_GLIDE, 1000, 1000, 1000, 0);
    EXPECT_EQ(NPCDO_STAND, a.GetCurKind());
    a.DoCmd(NPCDO_GLIDE, 1120, 1000, 1000, 50);
    ASSERT_EQ(NPCDO_GLIDE, a.GetCurKind());
    const int32_t expected[] = {1050, 1100, 1150};
    for (int32_t x : expected) {
        a.Update(50);
        EXPECT_EQ(x, npc->GetPos().x);
    }
    EXPECT_NE(NPCDO_GLIDE, a.GetCurKind());
}

}  // namespace

namespace {

// A wolf that runs and walks forward (3, 24) but has no sideways runs, and stops with the plain
// forward stop motion (96) only.
class NpcRunStopTest : public NpcActionTest {
protected:
    void RegisterMoreCfgs() override
    {
        NpcActionTest::RegisterMoreCfgs();
        MotionBody stand;
        stand.m_Frames = 20;
        MotionBody run;
        MotionBody stop;
        stop.m_Frames = 4;
        npctest::WriteSct(m_Dir.path(), "wolf",
                          npctest::FigureFile(2, "body",
                                              {Entry("act0", stand.Bytes(2)), Entry("act3", run.Bytes(2)),
                                               Entry("act24", run.Bytes(2)), Entry("act96", stop.Bytes(2))}));
    }
    // Runs to (x, y) and steps until the run is over; the kind it left it in.
    int32_t RunOut(SNpc& npc, int32_t x, int32_t y)
    {
        SNpcAction& a = npc.GetAction();
        a.ForceStand();
        a.DoCmd(NPCDO_RUN, x, y, 0, 0);
        EXPECT_EQ(NPCDO_RUN, a.GetCurKind());
        for (int32_t i = 0; i < 60 && a.GetCurKind() == NPCDO_RUN; ++i)
            a.Update(50);
        return a.GetCurKind();
    }
};

TEST_F(NpcRunStopTest, ARunEndsInItsStopMotionThenStands)
{
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    ASSERT_EQ(NPCDO_SPECIALACTION, RunOut(*npc, 1100, 1000));
    SNpcAction& a = npc->GetAction();
    EXPECT_EQ(96, a.GetCurCmd().m_Param[0]);
    EXPECT_EQ(0x640001, a.GetCurCmd().m_Param[1]);
    EXPECT_EQ(1100, npc->GetPos().x);
    for (int32_t i = 0; i < 20 && a.GetCurKind() == NPCDO_SPECIALACTION; ++i)
        a.Update(50);
    EXPECT_EQ(NPCDO_STAND, a.GetCurKind());

    // A walk ends standing.
    a.ForceStand();
    a.DoCmd(NPCDO_RUN, 1200, 1000, 1, 0);
    for (int32_t i = 0; i < 60 && a.GetCurKind() == NPCDO_RUN; ++i)
        a.Update(50);
    EXPECT_EQ(NPCDO_STAND, a.GetCurKind());
}

// Without a sideways stop the character stops facing along the run, turned by at most a sixth
// of a turn (non-player characters).
TEST_F(NpcRunStopTest, AMissingSidewaysStopTurnsTowardTheRun)
{
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    npc->Turn(0, 1, 1, 1, 0);
    ASSERT_EQ(NPCDO_SPECIALACTION, RunOut(*npc, 1000, 1100));
    EXPECT_EQ(10922, npc->GetDir());
    EXPECT_EQ(10922 * 256 + 1, npc->GetAction().GetCurCmd().m_Param[3]);
}

}  // namespace

namespace {

// A wolf with flinches (7, 8), death motions (14 short, 15 long), a jump (18) and a short act
// (50); skill 3 turns 360 degrees a second while casting.
class NpcActTest : public NpcActionTest {
protected:
    void RegisterMoreCfgs() override
    {
        NpcActionTest::RegisterMoreCfgs();
        auto body = [](int32_t frames) {
            MotionBody b;
            b.m_Frames = frames;
            return b.Bytes(2);
        };
        npctest::WriteSct(m_Dir.path(), "wolf",
                          npctest::FigureFile(2, "body",
                                              {Entry("act0", body(20)), Entry("act7", body(3)), Entry("act8", body(3)),
                                               Entry("act14", body(5)), Entry("act15", body(1000)),
                                               Entry("act18", body(10)), Entry("act43", body(10)),
                                               Entry("act50", body(4))}));
    }
    std::vector<npctest::TemplateRow> Templates() override
    {
        std::vector<npctest::TemplateRow> rows = npctest::DefaultTemplates();
        rows[2].Set(NPCTA_DEATHLIEFRAME, 0x8005);
        return rows;
    }
    std::vector<skilltest::SkillRow> SkillRows() override
    {
        std::vector<skilltest::SkillRow> rows = NpcActionTest::SkillRows();
        rows[2].Set(SKILLT_CHGDIR_ANGLE_LIMIT, 360);
        rows[4].Set(SKILLT_CANMOVECAST, 1);
        return rows;
    }
    // A wolf standing on the ground.
    SNpc* Grounded()
    {
        SNpc* npc = Wolf();
        if (!npc)
            return nullptr;
        m_Maps.m_Ground = 1;
        npc->SetPosCheck(1);
        npc->GetAction().ForceStand();
        return npc;
    }
    static int32_t DeathMode(const SNpcAction& a) { return static_cast<int32_t>(static_cast<uint32_t>(a.GetCurCmd().m_Param[3]) >> 28); }
};

TEST_F(NpcActTest, CastTurnLimitAndComboCount)
{
    SNpc* npc = Grounded();
    ASSERT_NE(npc, nullptr);
    SNpcAction& a = npc->GetAction();
    a.DoCmd(NPCDO_SKILL, 3, -2, 100, 0);
    ASSERT_EQ(NPCDO_SKILL, a.GetCurKind());
    EXPECT_EQ(3276, a.GetCastTurnStep());  // 65535 x 360 / 7200
    EXPECT_EQ(0, a.GetComboCount());
    EXPECT_EQ(100, npc->GetDir());
    a.DoCmd(NPCDO_SKILL, 3, -2, 100, 0);
    EXPECT_EQ(1, a.GetComboCount());
    a.DoCmd(NPCDO_SKILL, 3, -2, 100, 0);
    EXPECT_EQ(2, a.GetComboCount());
    a.DoCmd(NPCDO_SKILL, 4, -2, 100, 0);
    EXPECT_EQ(0, a.GetComboCount());
    EXPECT_EQ(0, a.GetCastTurnStep());
    EXPECT_FALSE(a.IsCastTriggered());
    a.OnSkillDone();
    EXPECT_TRUE(a.IsCastTriggered());
    // Cancelling twice does nothing the second time; the cast still runs until its motion ends.
    a.CancelCast(1);
    a.CancelCast(0);
    EXPECT_EQ(NPCDO_SKILL, a.GetCurKind());
    // Refused: a skill it cannot hold, a negative param3.
    EXPECT_FALSE(a.StartCast(99, -2, 0, 0));
    EXPECT_FALSE(a.StartCast(3, -2, -1, 0));
}

// A turn during a cast turns the cast's aim with the facing (the aim of a direction cast is its
// param3); a turn the action may not take now changes nothing and answers 0, cast or not, while
// the wanted direction waits for the step that may take it.
TEST_F(NpcActTest, ATurnDuringACastTurnsItsAimAndALockedTurnWaits)
{
    struct Case {
        const char* name;
        int32_t skill;  // 0: standing
        bool locked;
        int32_t apply;
        int32_t answer, dir, aim;
    };
    const Case cases[] = {
        {"a cast's aim turns with it", 4, false, 1, 20000, 20000, 20000},
        {"a cast limited in its turn turns at once when told to", 3, false, 1, 20000, 20000, 20000},
        {"a locked cast keeps its aim", 4, true, 1, 0, 100, 100},
        {"a locked cast keeps its aim for a wanted turn", 4, true, 0, 0, 100, 100},
        {"a standing turn is at once", 0, false, 1, 20000, 20000, 0},
        {"a wanted turn waits while locked", 0, true, 0, 0, 100, 0},
        {"a wanted turn is taken by the step", 0, false, 0, 20000, 20000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SNpc* npc = Grounded();
        ASSERT_NE(npc, nullptr);
        SNpcAction& a = npc->GetAction();
        npc->Turn(100, 1, 1, 1, 0);
        if (c.skill) {
            a.DoCmd(NPCDO_SKILL, c.skill, -2, 100, 0);
            ASSERT_EQ(NPCDO_SKILL, a.GetCurKind());
        }
        if (c.locked)
            a.LockTurn(100000);
        EXPECT_EQ(c.answer, npc->Turn(20000, 1, c.apply, 1, 0));
        EXPECT_EQ(c.dir, npc->GetDir());
        EXPECT_EQ(20000, npc->GetWantedDir());
        if (c.skill) {
            EXPECT_EQ(NPCDO_SKILL, a.GetCurKind()) << "the turn leaves the cast going";
            EXPECT_EQ(c.aim, a.GetCurCmd().m_Param[2]);
        }
        a.LockTurn(0);
        a.ForceStand();
        m_Set.Destroy(npc->GetIndex());
    }
}

TEST_F(NpcActTest, ARunDuringAMovingCastKeepsTheCastAndMoves)
{
    SNpc* npc = Grounded();
    ASSERT_NE(npc, nullptr);
    npc->SetFightState(true);
    SNpcAction& a = npc->GetAction();
    a.DoCmd(NPCDO_SKILL, 5, -2, 0, 0);
    ASSERT_EQ(NPCDO_SKILL, a.GetCurKind());
    EXPECT_FALSE(a.IsMoving());
    a.RunTo(1500, 1000, 0, 0);
    EXPECT_EQ(NPCDO_SKILL, a.GetCurKind());
    EXPECT_TRUE(a.IsMoving());
    EXPECT_EQ(1500, a.GetMoveTarget().x);
    a.Update(50);
    EXPECT_GT(npc->GetPos().x, 1000);
    // A skill that may not move while casting keeps the character in place.
    a.DoCmd(NPCDO_SKILL, 4, -2, 0, 0);
    const int32_t x = npc->GetPos().x;
    a.RunTo(1500, 1000, 0, 0);
    EXPECT_EQ(NPCDO_SKILL, a.GetCurKind());
    EXPECT_FALSE(a.IsMoving());
    EXPECT_EQ(x, npc->GetPos().x);
}

TEST_F(NpcActTest, KnockBackKeepsSmallPushesFacingAndIntegratesItsArc)
{
    SNpc* npc = Grounded();
    ASSERT_NE(npc, nullptr);
    npc->Turn(1234, 1, 1, 1, 0);
    SNpcAction& a = npc->GetAction();
    a.Hurt(0, 2, 5, -3, 10, 0, 0, 0xFF, 0);
    ASSERT_EQ(NPCDO_HURT, a.GetCurKind());
    EXPECT_EQ(1234, npc->GetDir());
    EXPECT_EQ(2, a.GetMover().GetCollisionMode());
    // Gravity 1 (no common value): the integer integration of velocity 10 under -1 per step.
    const int32_t rise[] = {9, 18, 25, 32};
    for (int32_t i = 0; i < 4; ++i) {
        a.Update(50);
        EXPECT_EQ(1000 + 5 * (i + 1), npc->GetPos().x) << i;
        EXPECT_EQ(1000 - 3 * (i + 1), npc->GetPos().y) << i;
        EXPECT_EQ(1000 + rise[i], npc->GetPos().z) << i;
    }
    // A larger push faces against it.
    a.ForceStand();
    a.Hurt(0, 2, 100, 0, 0, 0, 0, 0xFF, 0);
    EXPECT_EQ(32768, npc->GetDir());
    // Nothing under the character: refused.
    a.ForceStand();
    npc->SetPosCheck(0);
    a.Hurt(0, 2, 100, 0, 0, 0, 0, 0xFF, 0);
    EXPECT_EQ(NPCDO_STAND, a.GetCurKind());
}

TEST_F(NpcActTest, FlinchesAlternateAndDodgeModesPickTheirMotion)
{
    SNpc* npc = Grounded();
    ASSERT_NE(npc, nullptr);
    npc->SetFightState(true);
    SNpcAction& a = npc->GetAction();
    a.Hurt(0, 1, 0, 0, 0, 0, 0, 0, 0);
    const int32_t first = a.GetMover().GetMotion();
    a.ForceStand();
    a.Hurt(0, 1, 0, 0, 0, 0, 0, 0, 0);
    const int32_t second = a.GetMover().GetMotion();
    EXPECT_TRUE((first == 7 && second == 8) || (first == 8 && second == 7)) << first << " " << second;
    EXPECT_EQ(2, a.GetHurtCount());

    a.ForceStand();
    a.Dodge(0, 1);
    EXPECT_EQ(NPCDO_DODGE, a.GetCurKind());
    EXPECT_EQ(0, a.GetMover().GetMotion());
    EXPECT_EQ(1, a.GetLandedFlag());
    a.ForceStand();
    a.Dodge(4, 0);  // direction out of range
    EXPECT_EQ(NPCDO_STAND, a.GetCurKind());
}

TEST_F(NpcActTest, JumpOfTypeOneInFightStateFallsBackToEighteen)
{
    SNpc* npc = Grounded();
    ASSERT_NE(npc, nullptr);
    npc->SetFightState(true);
    SNpcAction& a = npc->GetAction();
    a.Jump(0, 0, 5, 1, 0);
    ASSERT_EQ(NPCDO_JUMP, a.GetCurKind());
    EXPECT_EQ(18, a.GetMover().GetMotion());
    EXPECT_EQ(0, a.IsInterruptible());
    EXPECT_TRUE(a.CanJump());  // a jump below type 2 may jump again
}

TEST_F(NpcActTest, DeathWithLieFrameBit15NeverEnds)
{
    SNpc* npc = Grounded();
    ASSERT_NE(npc, nullptr);
    SNpcAction& a = npc->GetAction();
    a.Die(0, 0, 0, 0, 0);
    ASSERT_EQ(NPCDO_DEATH, a.GetCurKind());
    EXPECT_EQ(static_cast<int16_t>(0x8005), a.GetState(0));
    for (int32_t i = 0; i < 400; ++i)
        a.Update(50);
    EXPECT_EQ(NPCDO_DEATH, a.GetCurKind());
    EXPECT_EQ(1, DeathMode(a));  // the motion ended, the count-down never runs
    // A second death while the latch is set is ignored.
    a.DoCmd(NPCDO_DEATH, 0, 0, 0, 0x30000000);
    EXPECT_EQ(1, DeathMode(a));
}

TEST_F(NpcActTest, DeathEndsTwoStepsAfterItsMotionOrAtTwoHundred)
{
    SNpc* npc = Grounded();
    ASSERT_NE(npc, nullptr);
    SNpcAction& a = npc->GetAction();
    const int32_t figure = npc->GetFigureId();
    a.DoCmd(NPCDO_DEATH, 0, 0, 0, 0);
    ASSERT_EQ(14, a.GetMover().GetMotion());
    int32_t ended = 0;
    for (int32_t i = 1; i <= 20 && DeathMode(a) != 3; ++i) {
        a.Update(50);
        if (!ended && a.GetMover().GetFrame() >= a.GetMover().GetFrameCount())
            ended = i;
        if (DeathMode(a) == 3) {
            EXPECT_EQ(ended + 2, i);
        }
    }
    EXPECT_EQ(3, DeathMode(a));
    EXPECT_EQ(NPCDO_DEATH, a.GetCurKind());

    // Mode 2 waits for the long motion 15 and gives up at step 200. The body vanished when the
    // death ended.
    npc->ChgRes(figure);
    a.DoCmd(NPCDO_REVIVE, 0, 0, 0, 0);
    a.ForceStand();
    a.DoCmd(NPCDO_DEATH, 0, 0, 0, 0x20000000);
    ASSERT_EQ(15, a.GetMover().GetMotion());
    for (int32_t i = 0; i < 199; ++i)
        a.Update(50);
    EXPECT_EQ(2, DeathMode(a));
    a.Update(50);
    EXPECT_EQ(3, DeathMode(a));
}

TEST_F(NpcActTest, SpecialActRepeatsThenStands)
{
    SNpc* npc = Grounded();
    ASSERT_NE(npc, nullptr);
    SNpcAction& a = npc->GetAction();
    a.SpecialAct(50, 0, 0, 3, -1, 0, 1, 100, 0);
    ASSERT_EQ(NPCDO_SPECIALACTION, a.GetCurKind());
    int32_t plays = 1;
    uint16_t serial = a.GetMover().GetSerial();
    for (int32_t i = 0; i < 40 && a.GetCurKind() == NPCDO_SPECIALACTION; ++i) {
        a.Update(50);
        if (a.GetMover().GetMotion() == 50 && a.GetMover().GetSerial() != serial)
            ++plays;
        serial = a.GetMover().GetSerial();
    }
    EXPECT_EQ(3, plays);
    EXPECT_EQ(NPCDO_STAND, a.GetCurKind());
    // A motion the figure lacks, or show mode 3, is ignored.
    a.SpecialAct(51, 0, 0, 1, -1, 0, 1, 100, 0);
    a.SpecialAct(50, 3, 0, 1, -1, 0, 1, 100, 0);
    EXPECT_EQ(NPCDO_STAND, a.GetCurKind());
}

TEST_F(NpcActTest, NamedActLastsAtLeastNineSteps)
{
    SNpc* npc = Grounded();
    ASSERT_NE(npc, nullptr);
    SNpcAction& a = npc->GetAction();
    a.NamedAct("wave", 1, 0, 0);
    ASSERT_EQ(NPCDO_NAMEDACT, a.GetCurKind());
    EXPECT_EQ("wave", a.GetCurCmd().m_Name);
    a.ClientEndNormalActLoop();
    for (int32_t i = 0; i < 8; ++i)
        a.Update(50);
    EXPECT_EQ(NPCDO_NAMEDACT, a.GetCurKind());
    a.Update(50);
    EXPECT_EQ(NPCDO_STAND, a.GetCurKind());
}

TEST_F(NpcActTest, AttachFollowsItsHostUntilReleased)
{
    SNpc* npc = Grounded();
    SNpc* host = Wolf();
    ASSERT_NE(npc, nullptr);
    ASSERT_NE(host, nullptr);
    host->ChgPos({1500, 1500, 1000}, 0, 0);
    SNpcAction& a = npc->GetAction();
    a.DoCmd(NPCDO_ATTACH, host->GetId(), 0, 0, 0);
    ASSERT_EQ(NPCDO_ATTACH, a.GetCurKind());
    EXPECT_TRUE(a.IsAttached());
    a.Update(50);  // the host has no model: the character keeps waiting
    EXPECT_EQ(-1, a.GetAttachHost());
    a.Release();
    a.Update(50);
    EXPECT_EQ(NPCDO_ATTACH, a.GetCurKind());
    a.Update(50);
    EXPECT_EQ(NPCDO_STAND, a.GetCurKind());
}

TEST(NpcCastMotion, ActionIndexesMapToCastMotions)
{
    EXPECT_EQ(43, SGetCastMotionId(0));
    EXPECT_EQ(74, SGetCastMotionId(31));
    EXPECT_EQ(0, SGetCastMotionId(32));
    EXPECT_EQ(0, SGetCastMotionId(66));
    EXPECT_EQ(-1, SGetCastMotionId(67));
    EXPECT_EQ(-1, SGetCastMotionId(-1));
}

}  // namespace

// The local player's control module hears when its character starts and stops running, casts and
// jumps; other characters tell it nothing.
class NpcCtrlNoticeTest : public NpcActionTest {
protected:
    void SetUp() override
    {
        NpcActionTest::SetUp();
        m_World.m_pClientPlayerCtrMgr = &m_Ctrl;
        SSetTestMilliSecondes(5000);
    }
    void TearDown() override
    {
        SClearTestMilliSecondes();
        NpcActionTest::TearDown();
    }
    // The local player's character, placed like Wolf().
    SNpc* Mine()
    {
        const int32_t index = m_Set.Create(3, 5, 0, true, 700, 0);
        SNpc* npc = SGetLiveNpc(index);
        if (!npc)
            return nullptr;
        npc->SetPlayerIndex(0);
        if (!m_Set.AddNpcToMap(index, 0, 100, 200, 0))
            return nullptr;
        npc->SetActAccPercent(NPC_NUM_FIGUREID, 1);
        npc->SetRegionIndex(0);
        npc->ChgPos({1000, 1000, 1000}, 0, 0);
        return npc;
    }

    SClientPlayerCtrMgr m_Ctrl;
    SClientLogicWorld m_World{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
};

TEST_F(NpcCtrlNoticeTest, RunsOfTheLocalCharacterAreStampedAndCleared)
{
    SNpc* other = Wolf();
    ASSERT_NE(other, nullptr);
    other->GetAction().ForceStand();
    other->GetAction().DoCmd(NPCDO_RUN, 1500, 1000, 0, 0);
    ASSERT_EQ(NPCDO_RUN, other->GetAction().GetCurKind());
    EXPECT_EQ(0u, m_Ctrl.GetRunStart()) << "another character's run";

    SNpc* me = Mine();
    ASSERT_NE(me, nullptr);
    ASSERT_EQ(me, SGetLocalPlayerNpc());
    SNpcAction& a = me->GetAction();
    a.ForceStand();
    a.DoCmd(NPCDO_RUN, 1500, 1000, 0, 0);
    ASSERT_EQ(NPCDO_RUN, a.GetCurKind());
    EXPECT_EQ(5000u, m_Ctrl.GetRunStart());
    SAdvanceTestMilliSecondes(100);
    a.DoCmd(NPCDO_RUN, 1600, 1000, 0, 0);
    EXPECT_EQ(5000u, m_Ctrl.GetRunStart()) << "a run that follows a run keeps its start";
    a.ForceStand();
    EXPECT_EQ(0u, m_Ctrl.GetRunStart());
}

TEST_F(NpcCtrlNoticeTest, JumpsOfTheLocalCharacterRaiseOnJumpWithTheirType)
{
    ASSERT_TRUE(m_Env->DoString("JUMPS = {} OnPlayerEvent = { OnJump = function(t) JUMPS[#JUMPS + 1] = t end }"));
    SNpc* me = Mine();
    ASSERT_NE(me, nullptr);
    me->GetAction().Jump(0, 0, 0, 2, 0);
    SNpc* other = Wolf();
    ASSERT_NE(other, nullptr);
    other->GetAction().Jump(0, 0, 0, 1, 0);
    lua_State* L = m_Env->GetLuaState();
    ASSERT_TRUE(m_Env->DoString("N = #JUMPS FIRST = JUMPS[1]"));
    lua_getglobal(L, "N");
    EXPECT_EQ(1, lua_tointeger(L, -1));
    lua_getglobal(L, "FIRST");
    EXPECT_EQ(2, lua_tointeger(L, -1));
    lua_pop(L, 2);
}

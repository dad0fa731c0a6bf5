// Move-line missiles and the turn after a hit: the template rows find their move lines and
// change angles at load, a missile follows its line's points scaled and turned, loops, turns
// along the line, and turns by the change-angle list after each hit.
#include "tests/client/logic/npc/npc_motion_util.h"
#include "tests/client/logic/missle/missle_test_util.h"

#include "client/logic/npc/npc_anicfg.h"
#include "client/logic/npc/npc_motion.h"

namespace {

using missletest::MissleRow;
using npctest::MotionBody;

enum : int32_t {
    L_PLAIN = 2,   // "zigzag", turned a quarter in yaw, x doubled
    L_LOOP = 3,    // "zigzag" looping
    L_TURN = 4,    // "zigzag" turning along the line
    L_PITCH = 5,   // "zigzag" turned a quarter in pitch
    L_NONE = 6,    // a line name the motion data lack
    L_SECOND = 7,  // "short": small keys
    C_HITTER = 8,  // resting-speed straight missile hitting missiles, turning 90 then 180 degrees
    C_TARGET = 9,  // a missile that other missiles hit
    C_NOLIST = 10, // as C_HITTER without a change-angle list
};

int32_t FindLine(const char* name)
{
    const SNpcMotionSet* set = SGetNpcMotionTable();
    return set ? set->GetMoveLineIndex(name) : -1;
}

class MissleLineTest : public missletest::MissleFixture {
protected:
    MissleLineTest() : missletest::MissleFixture(&FindLine) {}

    void RegisterMoreCfgs() override
    {
        const std::string root = m_Dir.path();
        npctest::WriteAniTables(root);
        npctest::WriteFigures(root, {""});
        MotionBody zigzag;
        zigzag.Key(0, 100, 0, 0).Key(1, 100, 50, 0).Key(2, 0, 100, 0);
        MotionBody small;
        small.Key(0, 10, 0, 0);
        npctest::WriteSct(root, "moveline",
                          npctest::MoveLineFile(2, {npctest::Entry("short", small.Bytes(2)),
                                                    npctest::Entry("zigzag", zigzag.Bytes(2))}));
        m_AniRoot = root + "/settings/npc/res/";
        m_MotionRoot = root + "/settings/npc/";
        m_Ani.reset(new SNpcAniCfgCreator(m_AniRoot.c_str()));
        m_Motions.reset(new SNpcMotionSetCreator(m_MotionRoot.c_str()));
        ASSERT_TRUE(m_Mgr->RegisterCfg("Anicfgs", m_Ani.get(), 0));
        ASSERT_TRUE(m_Mgr->RegisterCfg("MotionCfg", m_Motions.get(), 0));
        missletest::MissleFixture::RegisterMoreCfgs();
    }
    std::vector<MissleRow> Missles() override
    {
        auto line = [](int id, const char* name) {
            MissleRow r(id);
            r.Set(MISSLET_MOVE_KIND, MISSLE_MOVE_LINE);
            r.m_Cells[MISSLET_COM_MOVELINE] = name;
            return r;
        };
        MissleRow hitter(C_HITTER);
        hitter.Set(MISSLET_COLIDE_RANGE, 100).Set(MISSLET_MCOLIDE_FLAG, 0x1);
        MissleRow noList = MissleRow(hitter).Set(MISSLET_ID, C_NOLIST);
        hitter.m_Cells[MISSLET_COLIDE_CHGANGLE] = "90,180";
        noList.m_Cells[MISSLET_COLIDE_CHGANGLE] = "";
        return {MissleRow(1),
                line(L_PLAIN, "zigzag").Set(MISSLET_COM_MOVELINE_SCALE_X, 200).Set(MISSLET_COM_MOVELINE_YAW, 16384),
                line(L_LOOP, "zigzag").Set(MISSLET_COM_MOVELINE_LOOP, 1),
                line(L_TURN, "zigzag").Set(MISSLET_COM_MOVELINE_AUTOCHGDIR, 1),
                line(L_PITCH, "zigzag").Set(MISSLET_COM_MOVELINE_PITCH, 16384),
                line(L_NONE, "nowhere"),
                line(L_SECOND, "short").Set(MISSLET_COM_MOVELINE_AUTOCHGDIR, 1),
                hitter,
                MissleRow(C_TARGET).Set(MISSLET_MCOLIDE_FLAG, 0x2),
                noList};
    }

    // Steps the missile once; its position relative to the start.
    SLogicVectorBase StepFrom(SMissle* m, const SLogicVectorBase& start)
    {
        m->Step();
        const SLogicVectorBase& p = m->GetPos();
        return {p.x - start.x, p.y - start.y, p.z - start.z};
    }

    std::string m_AniRoot;
    std::string m_MotionRoot;
    std::unique_ptr<SNpcAniCfgCreator> m_Ani;
    std::unique_ptr<SNpcMotionSetCreator> m_Motions;
};

const SLogicVectorBase kStart{100000, 100000, 1000};

TEST_F(MissleLineTest, RowsFindTheirLinesAndChangeAnglesAtLoad)
{
    struct Case {
        int32_t m_Template;
        int32_t m_Line;
        int32_t m_Angles;
    };
    const Case cases[] = {{L_PLAIN, 1, 0}, {L_SECOND, 0, 0}, {L_NONE, -1, 0}, {1, -1, 0}, {C_HITTER, -1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Template);
        const SMissleTemplateLookup* l = SGetMissleTemplateLookup(c.m_Template);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->m_MoveLine, c.m_Line);
        EXPECT_EQ(l->m_ChgAngleCount, c.m_Angles);
    }
    const SMissleTemplateLookup* hitter = SGetMissleTemplateLookup(C_HITTER);
    EXPECT_EQ(hitter->m_ChgAngles[0], 16384);
    EXPECT_EQ(hitter->m_ChgAngles[1], 32768);
    EXPECT_EQ(SGetMissleTemplateLookup(0), nullptr);
    EXPECT_EQ(SGetMissleTemplateLookup(C_NOLIST + 1), nullptr);
}

TEST(MissleChgAngles, ParsesUpToFiveDegreesAndStopsAtJunk)
{
    struct Case {
        const char* m_Text;
        std::vector<int32_t> m_Angles;
    };
    const Case cases[] = {
        {"", {}},
        {nullptr, {}},
        {"90", {16384}},
        {" 90; -90|180 ,45", {16384, -16384, 32768, 8192}},
        {"1,2,3,4,5,6", {182, 364, 546, 728, 910}},
        {"450,720", {16384, 0}},
        {"90,abc,180", {16384}},
        {"90x", {}},
        {"99999999999999999999", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Text ? c.m_Text : "(null)");
        int32_t angles[SMissleTemplateLookup::MAX_CHG_ANGLES] = {};
        const int32_t n = SParseMissleChgAngles(c.m_Text, angles);
        ASSERT_EQ(n, static_cast<int32_t>(c.m_Angles.size()));
        for (int32_t i = 0; i < n; ++i)
            EXPECT_EQ(angles[i], c.m_Angles[static_cast<size_t>(i)]) << i;
    }
}

TEST_F(MissleLineTest, FollowsItsPointsScaledAndTurned)
{
    struct Case {
        int32_t m_Template;
        std::vector<SLogicVectorBase> m_Points;  // relative to the start after each tick
    };
    // Points of "zigzag": (100, 0, 0), (200, 50, 0), (200, 150, 0). A quarter turn in yaw maps
    // (x, y) to (-y, x); in pitch x goes to -z. A line ends where its last point is.
    const Case cases[] = {
        {L_PLAIN, {{0, 200, 0}, {-50, 400, 0}, {-150, 400, 0}, {-150, 400, 0}}},
        {L_PITCH, {{0, 0, -100}, {0, 50, -200}, {0, 150, -200}, {0, 150, -200}}},
        {L_LOOP, {{100, 0, 0}, {200, 50, 0}, {200, 150, 0}, {300, 150, 0}, {400, 200, 0}}},
    };
    uint32_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Template);
        SMissle* m = Make(c.m_Template, id++, kStart);
        ASSERT_NE(m, nullptr);
        m->SetSpeeds(0, 0);
        EXPECT_EQ(m->GetMoveLineIndex(), 1);
        for (size_t i = 0; i < c.m_Points.size(); ++i) {
            const SLogicVectorBase at = StepFrom(m, kStart);
            EXPECT_NEAR(at.x, c.m_Points[i].x, 1) << i;
            EXPECT_NEAR(at.y, c.m_Points[i].y, 1) << i;
            EXPECT_NEAR(at.z, c.m_Points[i].z, 1) << i;
        }
        EXPECT_FALSE(m->IsEnded());
        m_Set->Destroy(m->GetSlot());
    }
}

TEST_F(MissleLineTest, LoopRestartsAtTheFirstPoint)
{
    SMissle* m = Make(L_LOOP, 1, kStart);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetMoveLineSegment(), -1);
    m->Step();
    m->Step();
    EXPECT_EQ(m->GetMoveLineSegment(), 2);
    EXPECT_EQ(m->GetMoveLineOffset(0), 200);
    EXPECT_EQ(m->GetMoveLineOffset(1), 50);
    m->Step();
    EXPECT_EQ(m->GetMoveLineSegment(), 0);
    EXPECT_EQ(m->GetMoveLineOffset(0), 0);
    // A segment past the end from the server starts the loop again too.
    m->SetMotion(kStart.x, kStart.y, kStart.z, 7, 7, 7, -1, 9, 1);
    EXPECT_EQ(StepFrom(m, kStart).x, 100);
    EXPECT_EQ(m->GetMoveLineSegment(), 1);
    // Without loop the line stays at its end.
    SMissle* once = Make(L_PLAIN, 2, kStart);
    ASSERT_NE(once, nullptr);
    for (int i = 0; i < 5; ++i)
        once->Step();
    EXPECT_EQ(once->GetMoveLineSegment(), 3);
}

TEST_F(MissleLineTest, TurnsAlongTheLineOnlyForMovesOverSixteen)
{
    SMissle* m = Make(L_TURN, 1, kStart);
    ASSERT_NE(m, nullptr);
    m->Step();  // along +x
    EXPECT_EQ(m->GetYaw(), 0);
    m->Step();  // (100, 50): about 26.6 degrees
    EXPECT_NEAR(m->GetYaw(), g_pMathUtility->RotByZAxis(100, 50), 1);
    EXPECT_NE(m->GetYaw(), 0);
    m->Step();  // along +y
    EXPECT_NEAR(m->GetYaw(), 16384, 1);
    EXPECT_NEAR(m->GetDirVector().y, 65536, 1);

    // Keys of 10 units move the missile without turning it.
    SMissle* small = Make(L_SECOND, 2, kStart);
    ASSERT_NE(small, nullptr);
    small->SetDir({0, 65536, 0}, true);
    small->Step();
    EXPECT_EQ(small->GetPos().x, kStart.x + 10);
    EXPECT_NEAR(small->GetYaw(), 16384, 1);
}

TEST_F(MissleLineTest, ServerLineAndSegmentReplaceTheTemplates)
{
    SMissle* m = Make(L_PLAIN, 1, kStart);
    ASSERT_NE(m, nullptr);
    // Line 0 ("short") from its first point, without rotation.
    m->SetMoveLineRot(0, 0, 0);
    m->SetMotion(kStart.x, kStart.y, kStart.z, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(m->GetMoveLineIndex(), 0);
    EXPECT_EQ(StepFrom(m, kStart).x, 20);  // x scaled by 200 per cent
    // -1 goes back to the template's line, here from its last point.
    m->SetMotion(kStart.x, kStart.y, kStart.z, 200, 50, 0, -1, 2, 1);
    EXPECT_EQ(m->GetMoveLineIndex(), 1);
    const SLogicVectorBase at = StepFrom(m, kStart);
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(at.y, 100);
    // An unknown line moves nothing.
    SMissle* lost = Make(L_NONE, 2, kStart);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->GetMoveLineIndex(), -1);
    lost->Step();
    EXPECT_EQ(lost->GetPos().x, kStart.x);
    m->SetMotion(kStart.x, kStart.y, kStart.z, 0, 0, 0, 9, 0, 1);
    m->Step();
    EXPECT_EQ(m->GetPos().x, kStart.x);
}

TEST_F(MissleLineTest, EachHitTurnsByTheNextChangeAngle)
{
    SMissle* target = Make(C_TARGET, 100, kStart);
    ASSERT_NE(target, nullptr);
    target->SetCaster(7);
    struct Case {
        int32_t m_Template;
        std::vector<int32_t> m_Yaws;  // after each hit
    };
    // 90 after the first hit, 180 after the second, then 90 again.
    const Case cases[] = {{C_HITTER, {16384, 49152, 0, 32768}}, {C_NOLIST, {0, 0, 0, 0}}};
    uint32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Template);
        SMissle* m = Make(c.m_Template, id++, kStart);
        ASSERT_NE(m, nullptr);
        m->SetSpeeds(0, 0);
        for (size_t i = 0; i < c.m_Yaws.size(); ++i) {
            m->Step();
            EXPECT_EQ(m->GetHitCounter(), static_cast<int32_t>(i) + 1);
            EXPECT_EQ(m->GetYaw(), c.m_Yaws[i]) << i;
            EXPECT_EQ(m->GetDirVector().x, g_pMathUtility->AngleCos(c.m_Yaws[i])) << i;
            EXPECT_EQ(m->GetDirVector().y, g_pMathUtility->AngleSin(c.m_Yaws[i])) << i;
        }
        m_Set->Destroy(m->GetSlot());
    }
}

}  // namespace

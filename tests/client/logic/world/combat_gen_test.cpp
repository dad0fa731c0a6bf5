// Setting up and showing a turn fight: the scene, the request for the rounds, the hit counter,
// the arrangers and the server's start of a fight.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/output.h"
#include "client/core/c2s_rpc.h"
#include "client/core/client_log.h"
#include "client/core/record_schema.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_world.h"
#include "client/logic/map/instance_cfg.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/map/map_set.h"
#include "client/logic/player/skill_mgr.h"
#include "tests/support/started_world.h"
#include "tests/support/table_text.h"

namespace {


// A fight's set-up over the program's combat world in a started world: its parent a map of the
// meadow's template at instance level 6, the fight table four fights of given arrange types.
class CombatGenTest : public znvtest::StartedFightTest {
protected:
    void WriteData() override
    {
        std::vector<znvtest::TableCells> fights;
        for (const char* type : {"0", "1", "3", "2"})
            fights.push_back({{SCombatMgr::IFC_ARRANGE_TYPE, type}});
        znvtest::WriteFile(m_World.Dir() / SGetInstFightSetCreator().GetPath(),
                           znvtest::TableTextByColumn(SGetInstFightSetCreator(), fights));
    }
    void SetUp() override
    {
        znvtest::StartedFightTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ICombatWorld& world = SGetCombatWorld();
        m_Template = world.GetMapTemplateId(world.GetClientMapIndex());
        m_Parent = world.NewCombatMap(m_Template, 6);
        ASSERT_GE(m_Parent, 0);
        m_Mgr.Init(m_Parent);
    }
    // The fight's map and the parent go back to the world's pool.
    void TearDown() override
    {
        m_Mgr.Reset();
        if (m_Parent >= 0)
            SGetCombatWorld().FreeCombatMap(m_Parent);
        znvtest::StartedFightTest::TearDown();
    }
    // The named calls of that name sent so far: the test's own mark sent behind them is awaited,
    // so every call sent before it has arrived.
    int CountCalls(const char* name)
    {
        SC2SRPCCallerDef mark("ZnvTestMark");
        mark.DoCall(false, 10000, true);
        const int marks = m_Marks + 1;
        if (!m_World.FrameUntil([&] { return m_World.NamedCalls("ZnvTestMark") == marks; }))
            ADD_FAILURE() << "the mark never arrived";
        m_Marks = marks;
        return m_World.NamedCalls(name);
    }
    static int LiveMaps() { return SGetLMapPool()->GetUsedCount(); }

    SCombatMgr m_Mgr;
    int32_t m_Template = -1;
    int32_t m_Parent = -1;
    int m_Marks = 0;
};

TEST_F(CombatGenTest, BeginGenMakesTheSceneAndAReEntryStartsInModeOne)
{
    ICombatWorld& world = SGetCombatWorld();
    const int before = LiveMaps();
    ASSERT_TRUE(m_Mgr.BeginGen(m_Template));
    EXPECT_EQ(before + 1, LiveMaps());
    const int32_t first = m_Mgr.GetCombatMapIndex();
    ASSERT_NE(-1, first);
    EXPECT_NE(m_Parent, first);
    EXPECT_EQ(m_Template, world.GetMapTemplateId(first));
    EXPECT_EQ(6, world.GetInstanceLv(first)) << "the parent map's instance level";
    EXPECT_EQ(SCombatMgr::STATE_GENERATED, m_Mgr.GetState());
    EXPECT_EQ(-1, m_Mgr.GetResult());
    EXPECT_EQ(1, m_Mgr.GetSelfSide());
    EXPECT_EQ(0u, m_Mgr.GetUnitIdCounter());
    EXPECT_EQ(50, m_Mgr.GetMaxRound());
    EXPECT_EQ(0, m_Mgr.GetPreSceneMode());
    EXPECT_FALSE(m_Mgr.IsReEntered());
    EXPECT_EQ(100, m_Mgr.GetSideR(1));
    EXPECT_EQ(100, m_Mgr.GetSideR(2));
    EXPECT_TRUE(m_Mgr.IsJurger());

    ASSERT_TRUE(m_Mgr.BeginGen(znvtest::kGladeMapTemplate));
    EXPECT_TRUE(m_Mgr.IsReEntered());
    EXPECT_EQ(1, m_Mgr.GetPreSceneMode());
    // The first fight's map went; the new one is the glade's.
    EXPECT_EQ(before + 1, LiveMaps());
    ASSERT_NE(-1, m_Mgr.GetCombatMapIndex());
    EXPECT_EQ(znvtest::kGladeMapTemplate, world.GetMapTemplateId(m_Mgr.GetCombatMapIndex()));
}

TEST_F(CombatGenTest, BeginGenFailsWithoutAFreeMap)
{
    const int32_t count = SGetCombatWorld().GetInstFightCount();
    ASSERT_EQ(4, count);
    EXPECT_FALSE(m_Mgr.BeginGenByInstFight(0));
    EXPECT_FALSE(m_Mgr.BeginGenByInstFight(static_cast<uint32_t>(count + 1))) << "beyond the table";
    EXPECT_EQ(-1, m_Mgr.GetCombatMapIndex());
    // Every map of the pool taken: no fight's map can be made.
    std::vector<int> taken;
    for (int index = SGetLMapPool()->Require(); index >= 0; index = SGetLMapPool()->Require())
        taken.push_back(index);
    EXPECT_FALSE(m_Mgr.BeginGen(m_Template));
    EXPECT_EQ(-1, m_Mgr.GetCombatMapIndex());
    EXPECT_FALSE(m_Mgr.BeginGenByInstFight(0));
    EXPECT_FALSE(m_Mgr.BeginGenByInstFight(static_cast<uint32_t>(count + 1))) << "beyond the table";
    for (int index : taken)
        SGetLMapPool()->Release(index);
}

TEST_F(CombatGenTest, OnlyTheJudgeAsksForTheRounds)
{
    struct Case {
        int32_t mode, sync, want;
    } cases[] = {{2, 0, 1}, {2, 1, 0}, {0, 0, 1}, {1, 3, 0}};
    for (const Case& c : cases) {
        const int before = CountCalls("ReqTriggerPlay");
        SCombatMgr mgr;
        mgr.Init(m_Parent);
        mgr.SetPreSceneMode(c.mode);
        mgr.ResetSyncType(c.sync);
        mgr.PreSceneStep();
        EXPECT_EQ(c.want, CountCalls("ReqTriggerPlay") - before) << c.mode << " " << c.sync;
        EXPECT_EQ(c.want == 1, mgr.IsTriggerPlayRequested());
        EXPECT_EQ(c.want == 0, mgr.CanUseSkill());
    }
}

TEST_F(CombatGenTest, HitsOnTheOtherSideCountAndOwnHitsReset)
{
    m_Mgr.ResetSelfSide(1);
    m_Mgr.OnHitCnt(2);
    m_Mgr.OnHitCnt(2);
    EXPECT_EQ(2, m_Mgr.GetHitCnt());
    m_Mgr.OnHitCnt(1);
    EXPECT_EQ(0, m_Mgr.GetHitCnt());
}

TEST_F(CombatGenTest, ScriptsHaveThreeArrangers)
{
    SCombatArranger* a = m_Mgr.GetUtilArranger(0);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, m_Mgr.GetUtilArranger(0));
    EXPECT_NE(a, m_Mgr.GetUtilArranger(2));
    EXPECT_EQ(nullptr, m_Mgr.GetUtilArranger(3));
    EXPECT_EQ(nullptr, m_Mgr.GetUtilArranger(-1));
    EXPECT_EQ(0u, a->m_Count);
}

TEST_F(CombatGenTest, ArrangeTypesNameSinglePlayerAndCooperativeFights)
{
    EXPECT_FALSE(m_Mgr.IsSinglePVE()) << "no combat map";
    ASSERT_TRUE(m_Mgr.BeginGen(m_Template));
    const bool single[] = {true, false, true, false};
    for (uint32_t id = 1; id <= 4; ++id) {
        m_Mgr.SetFightId(id);
        EXPECT_EQ(single[id - 1], m_Mgr.IsSinglePVE()) << id;
        EXPECT_EQ(id == 2, m_Mgr.IsCooperate()) << id;
    }
}

TEST_F(CombatGenTest, AShortStartOfAFightIsRefused)
{
    const int before = LiveMaps();
    SStrOutput log;
    SSetClientLog(&log);
    // Header complete, but the one side-1 record says 300 bytes and holds 4.
    std::vector<uint8_t> msg = {85, 0, 1, 0, 0, 0, 2, 9, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0x2C, 0x01, 1, 2, 3, 4};
    // As the skill module hands them on: decoded by their layout, or refused with the line.
    for (const uint32_t length : {static_cast<uint32_t>(msg.size()), 10u}) {
        SRecordValues v;
        if (SDecodeRecordOrRefuse(SGetCombatRecordSchema(), msg.data(), length, v))
            m_Mgr.ApplySvrBeginFight(v);
    }
    SSetClientLog(&m_World.Log());
    EXPECT_EQ(SCombatMgr::STATE_IDLE, m_Mgr.GetState());
    EXPECT_EQ(0u, m_Mgr.GetFightId());
    EXPECT_EQ(before, LiveMaps()) << "no fight's map was made";
    EXPECT_NE(std::string::npos, log.GetString().find("refused"));
}

}  // namespace

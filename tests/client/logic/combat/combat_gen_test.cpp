// Setting up and showing a turn fight: the scene, the request for the rounds, the hit counter,
// the arrangers and the server's start of a fight.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "client/core/client_communication.h"
#include "client/core/client_core.h"
#include "base/output.h"
#include "client/core/client_log.h"
#include "client/core/record_schema.h"
#include "client/core/startup_progress.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_world.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "client/logic/player/skill_mgr.h"
#include "system/time.h"
#include "tests/support/combat_link_base.h"
#include "tests/support/recording_connection.h"
#include "tests/support/test_logic_links.h"

namespace {

// Maps 0..7 exist; new combat maps come from a counter; the fight table has rows of given
// arrange types.
class GenFakeWorld : public znvtest::CombatWorldBase {
public:
    // The addresses are one-byte slots and no real maps, good for a test against null but not for
    // reading through.
    SLMap* GetMap(int32_t mapIndex) override
    {
        return mapIndex >= 0 && mapIndex < 8 ? reinterpret_cast<SLMap*>(&m_Maps[mapIndex]) : nullptr;
    }
    // The template and level are noted before the refusal, so a failed attempt is on record too.
    // Indices count up from 2 and have to stay below 8 for GetMap to know them.
    int32_t NewCombatMap(int32_t templateId, int32_t level) override
    {
        m_Made.push_back(templateId);
        m_Level = level;
        return m_Refuse ? -1 : m_Next++;
    }
    int32_t GetInstanceLv(int32_t) override { return 6; }
    int32_t GetInstFightCount() override { return static_cast<int32_t>(m_ArrangeTypes.size()); }
    // Fight ids start at 1: id 1 reads the first element, and id 0 or one past the end gives -1.
    // Columns other than the arrange type read as 0.
    int32_t GetInstFightInt(uint32_t fightId, int32_t column) override
    {
        if (fightId == 0 || fightId > m_ArrangeTypes.size())
            return -1;
        return column == SCombatMgr::IFC_ARRANGE_TYPE ? m_ArrangeTypes[fightId - 1] : 0;
    }

    char m_Maps[8] = {};
    std::vector<int32_t> m_Made;
    std::vector<int32_t> m_ArrangeTypes;
    int32_t m_Next = 2;
    int32_t m_Level = -1;
    bool m_Refuse = false;
};

class CombatGenTest : public ::testing::Test {
protected:
    // Core, connection and world are put into their global places before Init, so the manager
    // starts with all three there.
    void SetUp() override
    {
        SSetClientCore(&m_Core);
        SGetClientCommunication()->SetConnection(&m_Conn);
        znvtest::TestLinks().pCombatWorld = &m_World;
        // Frame pumps of the set-up run on the test clock, 100 ms a frame.
        SSetTestMilliSecondes(1000);
        SSetStartupProgress(
            [](uint32_t) {
                SAdvanceTestMilliSecondes(100);
                return 1;
            },
            0);
        m_Mgr.Init(1);
    }
    // The globals point at members of this fixture, so they are cleared before those members are
    // destroyed.
    void TearDown() override
    {
        SSetStartupProgress(nullptr, 0);
        SClearTestMilliSecondes();
        znvtest::TestLinks().pCombatWorld = nullptr;
        SGetClientCommunication()->SetConnection(nullptr);
        SSetClientCore(nullptr);
    }
    int CountCalls(const char* name) const
    {
        // A call is sent as a zero byte followed by the CRC of the function's name. The size is
        // tested first, so the comparison of bytes 1 to 4 stays inside short messages.
        const uint32_t crc = SToCrc32(name, static_cast<int>(std::strlen(name)));
        int n = 0;
        for (const auto& r : m_Conn.m_Sent)
            n += r.size() >= 5 && r[0] == 0 && std::memcmp(&r[1], &crc, 4) == 0;
        return n;
    }

    SClientCore m_Core{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    RecordingConnection m_Conn;
    GenFakeWorld m_World;
    SCombatMgr m_Mgr;
};

TEST_F(CombatGenTest, BeginGenMakesTheSceneAndAReEntryStartsInModeOne)
{
    ASSERT_TRUE(m_Mgr.BeginGen(30));
    EXPECT_EQ(std::vector<int32_t>{30}, m_World.m_Made);
    EXPECT_EQ(6, m_World.m_Level) << "the parent map's instance level";
    EXPECT_EQ(2, m_Mgr.GetCombatMapIndex());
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

    // A second start without an end between counts as a re-entry: it takes the next map, 3, and
    // begins in scene mode 1 instead of 0.
    ASSERT_TRUE(m_Mgr.BeginGen(31));
    EXPECT_TRUE(m_Mgr.IsReEntered());
    EXPECT_EQ(1, m_Mgr.GetPreSceneMode());
    EXPECT_EQ(3, m_Mgr.GetCombatMapIndex());
}

TEST_F(CombatGenTest, BeginGenFailsWithoutAFreeMap)
{
    m_World.m_Refuse = true;
    EXPECT_FALSE(m_Mgr.BeginGen(30));
    // The refused map must not leave an index behind, since a value of 0 or more stands for a
    // fight with a scene.
    EXPECT_EQ(-1, m_Mgr.GetCombatMapIndex());
    EXPECT_FALSE(m_Mgr.BeginGenByInstFight(0));
    EXPECT_FALSE(m_Mgr.BeginGenByInstFight(1)) << "beyond the table";
}

TEST_F(CombatGenTest, OnlyTheJudgeAsksForTheRounds)
{
    // In these rows the request follows the sync type alone: 0 asks in modes 0 and 2, while 1 and
    // 3 stay silent.
    struct Case {
        int32_t mode, sync, want;
    } cases[] = {{2, 0, 1}, {2, 1, 0}, {0, 0, 1}, {1, 3, 0}};
    for (const Case& c : cases) {
        m_Conn.m_Sent.clear();
        // Each row gets a manager of its own, because the flag of an earlier request would
        // otherwise carry over.
        SCombatMgr mgr;
        mgr.Init(1);
        mgr.SetPreSceneMode(c.mode);
        mgr.ResetSyncType(c.sync);
        mgr.PreSceneStep();
        EXPECT_EQ(c.want, CountCalls("ReqTriggerPlay")) << c.mode << " " << c.sync;
        EXPECT_EQ(c.want == 1, mgr.IsTriggerPlayRequested());
        // Skills are held back while the requested rounds are outstanding, so this is the opposite
        // of the request.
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
    // The same index gives the same object, so a script can fill an arranger over several calls.
    EXPECT_EQ(a, m_Mgr.GetUtilArranger(0));
    EXPECT_NE(a, m_Mgr.GetUtilArranger(2));
    EXPECT_EQ(nullptr, m_Mgr.GetUtilArranger(3));
    EXPECT_EQ(nullptr, m_Mgr.GetUtilArranger(-1));
    EXPECT_EQ(0u, a->m_Count);
}

TEST_F(CombatGenTest, ArrangeTypesNameSinglePlayerAndCooperativeFights)
{
    // Fight ids 1 to 4 read types 0, 1, 3 and 2. Types 0 and 3 are single player, 1 is cooperative
    // and 2 is neither.
    m_World.m_ArrangeTypes = {0, 1, 3, 2};
    EXPECT_FALSE(m_Mgr.IsSinglePVE()) << "no combat map";
    ASSERT_TRUE(m_Mgr.BeginGen(30));
    const bool single[] = {true, false, true, false};
    for (uint32_t id = 1; id <= 4; ++id) {
        m_Mgr.SetFightId(id);
        EXPECT_EQ(single[id - 1], m_Mgr.IsSinglePVE()) << id;
        EXPECT_EQ(id == 2, m_Mgr.IsCooperate()) << id;
    }
}

TEST_F(CombatGenTest, AShortStartOfAFightIsRefused)
{
    SStrOutput log;
    SSetClientLog(&log);
    // Header complete, but the one side-1 record says 300 bytes and holds 4.
    std::vector<uint8_t> msg = {85, 0, 1, 0, 0, 0, 2, 9, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0x2C, 0x01, 1, 2, 3, 4};
    // As the skill module hands them on: decoded by their layout, or refused with the line.
    for (const uint32_t length : {static_cast<uint32_t>(msg.size()), 10u}) {
        // The full length fails at the record, whose size bytes 0x2C, 0x01 read as 300, low byte
        // first. Length 10 already ends inside the header. In both cases the manager is not
        // called.
        SRecordValues v;
        if (SDecodeRecordOrRefuse(SGetCombatRecordSchema(), msg.data(), length, v))
            m_Mgr.ApplySvrBeginFight(v);
    }
    // The log is a local object, so the global pointer to it has to go before the test ends.
    SSetClientLog(nullptr);
    // The state, the fight id and the list of maps together show that no part of the message took
    // effect.
    EXPECT_EQ(SCombatMgr::STATE_IDLE, m_Mgr.GetState());
    EXPECT_EQ(0u, m_Mgr.GetFightId());
    EXPECT_TRUE(m_World.m_Made.empty());
    EXPECT_NE(std::string::npos, log.GetString().find("refused"));
}

}  // namespace

// Screen picks on characters, fight switching, the instance guide, team following and the
// auto-path entries that find their target first, against a scripted world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/client_graphic.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "client/logic/player/player_ctr_world.h"
#include "engine/graphic/igraphic.h"
#include "system/time.h"
#include "tests/support/null_graphic.h"
#include "tests/support/player_ctr_world_base.h"
#include "tests/support/test_logic_links.h"

namespace {

// The name is copied into a string, so a recorded event stays readable after the caller's text is
// gone.
struct RaisedEvent {
    std::string m_Name;
    int32_t m_Kind;
    uint32_t m_Id;
};

// A local character at (1000, 1000) on map 1; picks answer what each test sets.
class FindWorld : public znvtest::PlayerCtrWorldBase {
public:
    bool HasLocal() override { return true; }
    bool IsDead() override { return false; }
    bool HasMap() override { return true; }
    int32_t GetMapId() override { return 1; }
    bool IsMapSceneLoaded() override { return true; }
    bool IsMapInCombat() override { return false; }
    int32_t GetDoing() override { return 1; }
    SLogicVectorBase GetPos() override { return m_Pos; }
    bool CanInterruptAction() override { return true; }
    bool CanActSkill() override { return true; }
    bool IsOnGround() override { return m_OnGround; }
    bool IsFightState() override { return m_Fight; }
    bool MoviePlaying() override { return m_Movie; }
    void RunTo(int32_t x, int32_t y, int32_t) override { m_Runs.push_back(SLogicVectorBase{x, y, 0}); }
    // Kind and node are filled in even when the answer is false. A test can thus offer a valid
    // character hit and still have the pick fail, which shows that the return value counts.
    bool Pick(uint32_t mask, int32_t, int32_t, int32_t, int32_t, SPickResult& out) override
    {
        m_Masks.push_back(mask);
        out.nKind = m_PickKind;
        out.nNodeID = m_Node;
        return m_PickOk;
    }
    // Node 4 is the one node that belongs to a character, id 44; 0 means that the node is
    // something else.
    uint32_t NodeNpcId(int32_t node) override { return node == 4 ? 44u : 0u; }
    bool IsOtherPlayerNpc(uint32_t id) override { return id == 44 && m_OtherPlayer; }
    void RaiseNpcEvent(const char* name, int32_t kind, uint32_t id) override
    {
        m_Events.push_back(RaisedEvent{name, kind, id});
    }
    void ReqSwFight() override { ++m_SwFight; }
    int32_t GetMapFlags() override { return m_MapFlags; }
    // Just template 198 is found, at the place the test chose, so the instance guide has to look
    // for that template.
    bool FindTemplateChar(int32_t templateId, SLogicVectorBase& pos) override
    {
        pos = m_GuidePos;
        return templateId == 198;
    }
    void ReqInstStep() override { ++m_InstSteps; }
    // The answer 5 is the one on which a press runs the instance guide. The id is left as the
    // caller set it.
    int32_t ClickNpcNode(int32_t, uint32_t&) override { return 5; }
    // One straight leg to the target, so a path's current x can be compared with the x of whatever
    // was looked up.
    bool BuildRoute(const SLogicVectorBase& to, std::vector<SLogicVectorBase>& out) override
    {
        out = {to};
        return true;
    }
    bool GetPlayerNpcPos(uint32_t playerId, SLogicVectorBase& pos) override
    {
        pos = m_PlayerPos;
        return playerId == 44;
    }
    bool GetTeamMember(uint32_t playerId, int32_t& mapId, SLogicVectorBase& pos) override
    {
        mapId = m_MemberMap;
        pos = m_MemberPos;
        return playerId == 9;
    }
    // A character is found for any flag, always at x 3000; only its height and type can be set.
    bool FindFuncChar(int32_t flag, SLogicVectorBase& pos, int32_t& templateId, int32_t& type) override
    {
        pos = SLogicVectorBase{3000, 1000, m_FuncZ};
        templateId = 60 + flag;
        type = m_FuncType;
        return true;
    }
    bool FetchAimPoint(int32_t& x, int32_t& y) override
    {
        x = y = 1;
        return true;
    }
    void ChatInRoom(const char* text) override { m_Chat = text; }
    bool GetNpcAutoPathPos(int32_t templateId, int32_t& mapId, SLogicVectorBase& pos) override
    {
        mapId = 1;
        pos = m_NpcPos;
        return templateId == 77;
    }
    // Task and id are kept as a pair in order of arrival, so a test can check which dialogue came
    // first and that none came twice.
    void ArriveForTask(SArriveTask task, uint32_t taskId) override { m_Tasks.push_back({task, taskId}); }
    // Map 2 is the one map with an entrance. A transfer map of 0 stands for an entrance that is
    // simply walked through.
    bool FindMapEntry(int32_t mapId, SLogicVectorBase& pos, int32_t& transferMap) override
    {
        pos = m_EntryPos;
        transferMap = m_TransferMap;
        return mapId == 2;
    }
    void ReqTrans(int32_t mapId) override { m_Transfers.push_back(mapId); }
    const char* GetCommonName(const char* key) override
    {
        // The key is compared as a string, since comparing the two pointers would not compare the
        // text.
        return std::string(key) == "RunTargetEFName" ? "arrow" : "";
    }

    SLogicVectorBase m_Pos{1000, 1000, 0};
    bool m_OnGround = true;
    bool m_Fight = false;
    bool m_Movie = false;
    bool m_PickOk = true;
    int32_t m_PickKind = 0;
    int32_t m_Node = 4;
    bool m_OtherPlayer = true;
    int32_t m_MapFlags = 0;
    int32_t m_SwFight = 0;
    int32_t m_InstSteps = 0;
    int32_t m_FuncType = 2;
    int32_t m_FuncZ = 10;
    int32_t m_MemberMap = 1;
    // 40 units from the character and so within the leg radius, which makes a follow arrive at
    // once until a test moves the member away.
    SLogicVectorBase m_MemberPos{1040, 1000, 5};
    SLogicVectorBase m_PlayerPos{1500, 1000, 0};  // another player's character, on ground at height 0
    SLogicVectorBase m_GuidePos{1040, 1000, 0};
    std::vector<uint32_t> m_Masks;
    std::vector<RaisedEvent> m_Events;
    std::vector<SLogicVectorBase> m_Runs;
    std::string m_Chat;
    SLogicVectorBase m_NpcPos{1010, 1000, 5};
    std::vector<std::pair<SArriveTask, uint32_t>> m_Tasks;
    // 10 units from the character, so the entrance counts as reached in the same call that starts
    // the path.
    SLogicVectorBase m_EntryPos{1010, 1000, 5};
    int32_t m_TransferMap = 0;
    std::vector<int32_t> m_Transfers;
};

// As the position never changes on its own, arrival is tested by placing targets near the
// character and walking by placing them far off. Tests that go through several cases on the shared
// world clear its records or stop the path in between.
class PlayerCtrFind : public ::testing::Test {
protected:
    void SetUp() override
    {
        SSetTestMilliSecondes(30000);
        znvtest::TestLinks().pPlayerCtrWorld = &m_World;
    }
    void TearDown() override
    {
        znvtest::TestLinks().pPlayerCtrWorld = nullptr;
        SClearTestMilliSecondes();
    }

    FindWorld m_World;
    SClientPlayerCtrMgr m_Ctr;
};

// A hit of kind 0 is split by its node: one that belongs to a character reports 1, any other
// reports 3. The last row differs from the first in the pick's return value alone and reports 0.
// Even a miss raises exactly one event, so the script always hears the outcome.
TEST_F(PlayerCtrFind, ScreenPickReportsWhatLiesUnderThePoint)
{
    struct Case {
        bool ok;
        int32_t pickKind;
        int32_t node;
        int32_t kind;
        uint32_t id;
    } cases[] = {
        {true, 0, 4, 1, 44},  // a character's node
        {true, 0, 5, 3, 0},   // a node of something else
        {true, 1, -1, 2, 0},  // the ground
        {true, 2, -1, 3, 0},  // another surface
        {true, 3, -1, 0, 0},  // nothing
        {false, 0, 4, 0, 0},  // no pick at all
    };
    for (const Case& c : cases) {
        m_World.m_Events.clear();
        m_World.m_PickOk = c.ok;
        m_World.m_PickKind = c.pickKind;
        m_World.m_Node = c.node;
        EXPECT_EQ(m_Ctr.ScreenPick(1, 1), c.kind) << c.pickKind << " " << c.node;
        ASSERT_EQ(m_World.m_Events.size(), 1u);
        EXPECT_EQ(m_World.m_Events[0].m_Name, "RayPickResult");
        EXPECT_EQ(m_World.m_Events[0].m_Kind, c.kind);
        EXPECT_EQ(m_World.m_Events[0].m_Id, c.id);
    }
    EXPECT_EQ(m_World.m_Masks.back(), 2u) << "characters by default";
}

// Outside a fight the click goes through without the third argument; in a fight it needs that
// argument to be 1. The last row shows that the argument does not help when the character is not
// another player.
TEST_F(PlayerCtrFind, ReleaseOnAnotherPlayerHonoursTheFightState)
{
    struct Case {
        bool other;
        bool fight;
        int32_t allow;
        bool clicked;
    } cases[] = {{true, false, 0, true}, {true, true, 0, false}, {true, true, 1, true}, {false, false, 1, false}};
    for (const Case& c : cases) {
        m_World.m_Events.clear();
        m_World.m_OtherPlayer = c.other;
        m_World.m_Fight = c.fight;
        m_Ctr.RReleaseScreen(1, 1, c.allow);
        EXPECT_EQ(m_World.m_Masks.back(), 3u);
        EXPECT_EQ(!m_World.m_Events.empty(), c.clicked) << c.other << c.fight << c.allow;
        if (c.clicked) {
            EXPECT_EQ(m_World.m_Events[0].m_Name, "PlayerClicked");
            EXPECT_EQ(m_World.m_Events[0].m_Id, 44u);
        }
    }
}

TEST_F(PlayerCtrFind, SecondaryTapRaisesJumpCastOnlyInTheAir)
{
    EXPECT_EQ(m_Ctr.RClickScreen(1, 1), 0);
    EXPECT_TRUE(m_World.m_Events.empty()) << "on the ground";
    m_World.m_OnGround = false;
    EXPECT_EQ(m_Ctr.RClickScreen(1, 1), 0);
    ASSERT_EQ(m_World.m_Events.size(), 1u);
    EXPECT_EQ(m_World.m_Events[0].m_Name, "JumpCast");
    m_World.m_Movie = true;
    m_Ctr.RClickScreen(1, 1);
    // The events were not cleared, so the count staying at 1 means that the cut-scene blocked a
    // second event although the character is still in the air.
    EXPECT_EQ(m_World.m_Events.size(), 1u) << "not during a cut-scene";
}

TEST_F(PlayerCtrFind, FightSwitchAsksTheServerOnlyWhenAllowed)
{
    m_Ctr.ChgCtrlStyle(0);
    EXPECT_EQ(m_World.m_SwFight, 0) << "the style is already 0";
    m_Ctr.ChgCtrlStyle(1);
    EXPECT_EQ(m_World.m_SwFight, 1);
    // The style stays 0 after the request. The later call with 1 is therefore a real change again,
    // and it is the map flag that stops it, not an equal style.
    EXPECT_EQ(m_Ctr.GetCtrlStyle(), 0) << "the server decides";
    m_World.m_MapFlags = 1;
    EXPECT_EQ(m_Ctr.CanSwitchFight(), 0);
    m_Ctr.ChgCtrlStyle(1);
    EXPECT_EQ(m_World.m_SwFight, 1);
    m_Ctr.SwitchFight();
    EXPECT_EQ(m_World.m_SwFight, 2) << "the plain switch ignores the map flags";
    m_World.m_Movie = true;
    m_Ctr.SwitchFight();
    EXPECT_EQ(m_World.m_SwFight, 2) << "not during a cut-scene";
}

// The boundary is the leg radius: 40 units away the step is asked for directly, while 48 units
// away is just too far and starts a walk.
TEST_F(PlayerCtrFind, InstanceGuideStepsWhenNearElseWalksThere)
{
    m_Ctr.InstProcess();
    EXPECT_EQ(m_World.m_InstSteps, 1) << "40 units away";
    EXPECT_FALSE(m_Ctr.IsAutoPathing());
    m_World.m_GuidePos = SLogicVectorBase{1048, 1000, 5};
    m_Ctr.InstProcess();
    EXPECT_EQ(m_World.m_InstSteps, 1);
    EXPECT_TRUE(m_Ctr.IsAutoPathing()) << "48 units away: an auto-path of kind 5";
    m_Ctr.StopAutoPath();

    // The guide character is put 10 units away, so the press leads straight to a step and the
    // count goes from 1 to 2.
    m_World.m_GuidePos = SLogicVectorBase{1010, 1000, 5};
    m_Ctr.LClickScreen(1, 1, 1);
    EXPECT_EQ(m_World.m_InstSteps, 2) << "a press on a non-neutral character runs the guide";
}

TEST_F(PlayerCtrFind, TeamFollowApproachesOrCrossesMaps)
{
    // The result is 0 because the member is 40 units away and the walk ends at once, yet the
    // follow mode stays on to keep up with later moves.
    ASSERT_EQ(m_Ctr.AutoFollowTeamMemb(9), 0) << "the member stands within the leg radius: arrival";
    EXPECT_EQ(m_Ctr.GetFollowMode(), SClientPlayerCtrMgr::FOLLOW_TEAM);
    EXPECT_EQ(m_Ctr.GetFollowTarget(), 9u);

    // The member is now 500 units away. The run stops 276 short of it, at 1500 - 276 = 1224.
    m_World.m_MemberPos = SLogicVectorBase{1500, 1000, 5};
    m_Ctr.Tick24();
    ASSERT_EQ(m_World.m_Runs.size(), 1u) << "beyond 200 units: approach";
    EXPECT_EQ(m_World.m_Runs[0].x, 1500 - 276);

    // The member leaves for another map. Four ticks are run so that the wait begun by the approach
    // is over when the follow looks again.
    m_World.m_MemberMap = 2;
    for (int i = 0; i < 4; ++i)
        m_Ctr.Tick24();
    EXPECT_EQ(m_Ctr.GetFollowMode(), SClientPlayerCtrMgr::FOLLOW_NONE) << "another map: the auto-path takes over";
    EXPECT_EQ(m_Ctr.AutoFollowTeamMemb(8), 0) << "no such member";
}

// Another player, or a team member, standing on ground at height 0 is walked to all the same; a
// player the world does not hold is not.
TEST_F(PlayerCtrFind, APlayerOnGroundAtHeightZeroIsWalkedTo)
{
    ASSERT_EQ(m_Ctr.AutoFindPlayer(44), 1);
    EXPECT_TRUE(m_Ctr.IsAutoPathing());
    EXPECT_EQ(m_Ctr.GetCurAutoPathDestX(), 1500);
    // Stopping here makes the next check meaningful: a path still running from the first search
    // would hide that player 45 started none.
    m_Ctr.StopAutoPath();
    EXPECT_EQ(m_Ctr.AutoFindPlayer(45), 0);
    EXPECT_FALSE(m_Ctr.IsAutoPathing());
    m_World.m_MemberPos = SLogicVectorBase{1500, 1000, 0};
    EXPECT_EQ(m_Ctr.AutoFollowTeamMemb(9), 1);
    EXPECT_TRUE(m_Ctr.IsAutoPathing());
}

// The keepers of the mail and of repairs are walked to wherever they stand, also on ground at
// height 0 (a live character on flat ground), which a plain target below height 1 would refuse.
TEST_F(PlayerCtrFind, MailAndRepairCharactersAreWalkedTo)
{
    const struct {
        const char* what;
        int32_t z;
    } cases[] = {{"raised", 10}, {"on the ground", 0}};
    for (const auto& c : cases) {
        m_World.m_FuncZ = c.z;
        ASSERT_EQ(m_Ctr.AutoFindMail(), 1) << c.what;
        EXPECT_EQ(m_Ctr.GetCurAutoPathDestX(), 3000) << c.what;
        // The first path is ended so that the repair search has to start its own, since both lead
        // to the same place.
        m_Ctr.StopAutoPath();
        EXPECT_EQ(m_Ctr.AutoFindRepair(), 1) << c.what;
        EXPECT_TRUE(m_Ctr.IsAutoPathing()) << c.what;
        m_Ctr.StopAutoPath();
    }
}

// Walking to a task's character ends in the task's dialogue, by value; a plain walk to a character
// ends in the arrival's own step.
TEST_F(PlayerCtrFind, ATaskWalkOpensItsDialogueOnArrival)
{
    // The character stands 10 units away, so the walk arrives within the call and the dialogue is
    // recorded before it returns.
    EXPECT_EQ(m_Ctr.AutoRecvTask(77, 31), 0) << "the character stands within the leg radius: arrival";
    EXPECT_EQ(m_Ctr.AutoRwdTask(77, 32), 0);
    EXPECT_EQ(m_Ctr.AutoFindNpc(77), 0);
    const std::vector<std::pair<SArriveTask, uint32_t>> expected = {{SArriveTask::Receive, 31u},
                                                                    {SArriveTask::Reward, 32u}};
    EXPECT_EQ(m_World.m_Tasks, expected);
    // An unknown character also returns 0, the same as an arrival. The unchanged number of tasks
    // is what tells them apart.
    EXPECT_EQ(m_Ctr.AutoRecvTask(78, 33), 0) << "no such character";
    EXPECT_EQ(m_World.m_Tasks.size(), 2u);
}

// An entrance that asks for a transfer asks for it when the character reaches it, once.
TEST_F(PlayerCtrFind, AnEntranceAsksForItsTransferWhenReached)
{
    m_World.m_TransferMap = 7;
    // The target is on map 2, so the path first makes for the entrance 10 units away. Reaching it
    // asks for transfer 7, but the result is 1, as the journey itself is not over.
    ASSERT_EQ(m_Ctr.AutoGoto(2, 5000, 5000, 5, 0), 1);
    EXPECT_EQ(m_World.m_Transfers, std::vector<int32_t>{7});
    m_Ctr.StopAutoPath();

    m_World.m_Transfers.clear();
    m_World.m_TransferMap = 0;
    ASSERT_EQ(m_Ctr.AutoGoto(2, 5000, 5000, 5, 0), 1);
    EXPECT_TRUE(m_World.m_Transfers.empty()) << "a plain entrance is walked through";
}

// The id in the text comes from the picked node: node 4 belongs to character 44. With node 5 there
// is no character and nothing may be sent, which is why the text is cleared first.
TEST_F(PlayerCtrFind, GameMasterStatusGoesToTheAimedCharacter)
{
    m_Ctr.GMAddBuffToFocuseNpc(12, 3, -4);
    EXPECT_EQ(m_World.m_Chat, "local p =NpcSet:FindNpcByID(44);GM.pPlayer:GetNpc():AddStatusTo(p,12,3,-4)");
    m_World.m_Chat.clear();
    m_World.m_Node = 5;
    m_Ctr.GMAddBuffToFocuseNpc(12, 3, -4);
    EXPECT_TRUE(m_World.m_Chat.empty()) << "nothing aimed at";
}

// Effects get node ids from 100 on; moves of nodes are counted.
class MarkerGraphic : public SNullGraphic {
public:
    // The id returned is the value before the increment, so m_NextNode minus 100 is the number of
    // effects created.
    int32_t PlayEffect(const SPlayEffectDesc&, SGameNotifyFun, uintptr_t) override { return m_NextNode++; }
    void SetSceneNodePos(int32_t, const SLogicVectorBase&) override { ++m_Moves; }
    int32_t m_NextNode = 100;
    int32_t m_Moves = 0;
};

// Creation and movement are told apart by two counters. The first call creates node 100, the shift
// to x 20 raises only the move count, and the forced change to x 30 takes node 101.
TEST_F(PlayerCtrFind, DestinationMarkerMovesUnlessForcedOrUnplaced)
{
    MarkerGraphic graphic;
    SSetClientGraphic(&graphic);
    m_Ctr.ShowDestMarker(SLogicVectorBase{10, 10, 0}, false);
    EXPECT_EQ(graphic.m_NextNode, 101) << "created at the first place";
    m_Ctr.ShowDestMarker(SLogicVectorBase{10, 10, 0}, true);
    EXPECT_EQ(graphic.m_NextNode, 101) << "the same place does nothing, even forced";
    m_Ctr.ShowDestMarker(SLogicVectorBase{20, 10, 0}, false);
    EXPECT_EQ(graphic.m_NextNode, 101);
    EXPECT_EQ(graphic.m_Moves, 1) << "moved there";
    m_Ctr.ShowDestMarker(SLogicVectorBase{30, 10, 0}, true);
    EXPECT_EQ(graphic.m_NextNode, 102) << "forced: made anew";
    // The marker is destroyed while the graphic it belongs to is still linked. The link is then
    // cleared because the graphic is local to this test.
    m_Ctr.DestroyDestMarker();
    SSetClientGraphic(nullptr);
}

}  // namespace

// The player's task part: task values and money texts, tasks in progress, the list sync, done
// counts, activities and the count-down.
#include "client/logic/task/player_task.h"

#include "client/core/client_login_mgr.h"
#include "client/core/login_state.h"
#include "system/time.h"
#include "tests/client/logic/task/task_test_util.h"

namespace {

// Drives one player's task part through direct calls, server messages and Lua scripts, and checks
// both the stored state and the script events it raises. The base fixture builds the tables, the
// script environment and the task part; the recorded events are then dropped, so a test sees just
// its own. TakeLog returns the record and empties it, so a test calls it before a step to discard
// earlier events and after the step to compare. Messages go through Receive to the task module,
// which finds the task part through the static s_Task.
class PlayerTaskTest : public tasktest::TaskFixture {
protected:
    void SetUp() override
    {
        tasktest::TaskFixture::SetUp();
        TakeLog();
    }
    void TearDown() override
    {
        // The test clock lives outside the fixture, so a time set by SettleInGame would otherwise
        // reach the next test.
        SClearTestMilliSecondes();
        tasktest::TaskFixture::TearDown();
    }
    // The player has been in the game for more than five seconds.
    void SettleInGame()
    {
        // The clock is set before OnEnterGame so that the entry has a known time: entered at 1000,
        // checked at 7000, which is 6 seconds later.
        SSetTestMilliSecondes(1000);
        m_Login.SetLoginState(kLoginStateInGame);
        m_Login.OnEnterGame();
        SAdvanceTestMilliSecondes(6000);
        m_World.m_pClientLoginMgr = &m_Login;
        ASSERT_TRUE(m_Login.IsEnterGameSettled());
    }
    // A sync message body (after category and sub-id) with the entries {id, param 0, timer 0}.
    static std::vector<uint8_t> SyncBody(uint16_t progress, std::vector<std::array<uint32_t, 3>> entries)
    {
        std::vector<uint8_t> m;
        Put(m, progress, 2);
        Put(m, 0, 4);
        // One byte per task, starting with task 1, so the leading 4 is what GetTaskDoneCnt(1)
        // returns after a sync.
        for (int i = 0; i < SPlayerTask::DONE_COUNTS; ++i)
            m.push_back(i == 0 ? 4 : 0);
        // An entry takes 44 bytes: the id, five params and five timers of 4 bytes each. The timers
        // filled with -3 count as not started.
        for (const auto& e : entries) {
            Put(m, e[0], 4);
            for (int k = 0; k < 5; ++k)
                Put(m, k == 0 ? e[1] : 0, 4);
            for (int k = 0; k < 5; ++k)
                Put(m, k == 0 ? e[2] : static_cast<uint32_t>(-3), 4);
        }
        return m;
    }

    SClientLoginMgr m_Login;
};

TEST_F(PlayerTaskTest, ValueChangesRaiseEventsOnlyOnRealChanges)
{
    m_Task.ChgTaskVal(5, 7);
    EXPECT_EQ("TaskEnv.OnTaskValChg(5,7) OnPlayerEvent.OnTaskValChged(5,7)", TakeLog());
    m_Task.ChgTaskVal(5, 7);
    // ModTaskVal adds to the value, 7 + 1 = 8, and unlike ChgTaskVal it raises no event.
    m_Task.ModTaskVal(5, 1);
    EXPECT_EQ("", TakeLog());
    EXPECT_EQ(8, m_Task.GetTaskVal(5));
    // Ids outside the value range are dropped on write and read as 0, without an event.
    for (int i : {0, 1025, -1}) {
        m_Task.ChgTaskVal(i, 3);
        EXPECT_EQ(0, m_Task.GetTaskVal(i));
    }
    EXPECT_EQ("", TakeLog());
}

TEST_F(PlayerTaskTest, BytesAndBits)
{
    m_Task.ChgTaskVal(9, 0x11223344);
    // Byte 0 is the lowest, so byte 1 of 0x11223344 is 0x33. An index of 4 reads 0, and a write to
    // it further down is ignored.
    EXPECT_EQ(0x33, m_Task.GetTaskValByte(9, 1));
    EXPECT_EQ(0, m_Task.GetTaskValByte(9, 4));
    // Just the low 8 bits are stored: 0x1FF becomes 0xFF.
    m_Task.ChgTaskValByte(9, 3, 0x1FF);
    EXPECT_EQ(static_cast<int32_t>(0xFF223344u), m_Task.GetTaskVal(9));
    // 0x44 + 0x1BC = 0x200, which leaves 0x00 in byte 0. The carry must not reach byte 1, which
    // stays 0x33.
    m_Task.ModTaskValByte(9, 0, 0xBC + 0x100);
    EXPECT_EQ(static_cast<int32_t>(0xFF223300u), m_Task.GetTaskVal(9));
    m_Task.ChgTaskValByte(9, 4, 0);
    EXPECT_EQ(static_cast<int32_t>(0xFF223300u), m_Task.GetTaskVal(9));
    m_Task.ChgTaskValBit(9, 0, true);
    EXPECT_EQ(1, m_Task.GetTaskValBit(9, 0));
    EXPECT_EQ(0, m_Task.GetTaskValBit(9, 32));
    // Clearing the sign bit turns the top byte 0xFF into 0x7F; the final 01 comes from setting bit
    // 0 before.
    m_Task.ChgTaskValBit(9, 31, false);
    EXPECT_EQ(0x7F223301, m_Task.GetTaskVal(9));
}

TEST_F(PlayerTaskTest, MoneyValueShowsNameColonAndSignedDifference)
{
    SettleInGame();
    // Value 20 has the money name "Gold" in the test table. This first change gives the base of
    // 100, so the next one shows 70 - 100 = -30.
    m_Task.ChgTaskVal(20, 100);
    TakeLog();
    m_Task.ChgTaskVal(20, 70);
    EXPECT_EQ("TaskEnv.OnTaskValChg(20,70) OnPlayerEvent.OnTaskValChged(20,70) "
              "OnCombatEvent.Dot(Gold\xEF\xBC\x9A-30,,1)",
              TakeLog());
    m_Task.ChgTaskVal(20, 100);
    EXPECT_NE(std::string::npos, TakeLog().find("OnCombatEvent.Dot(Gold\xEF\xBC\x9A+30,,1)"));
    // A value without a money name shows nothing.
    m_Task.ChgTaskVal(21, 5);
    EXPECT_EQ(std::string::npos, TakeLog().find("Dot"));
}

TEST_F(PlayerTaskTest, MoneyTextWaitsForTheGameToSettle)
{
    // The same change as in the test before, but without SettleInGame, so no text may appear.
    m_Task.ChgTaskVal(20, 100);
    EXPECT_EQ(std::string::npos, TakeLog().find("Dot"));
}

TEST_F(PlayerTaskTest, ThirtySeventhTaskIsRefusedSilently)
{
    for (uint32_t id = 100; id < 136; ++id)
        ASSERT_TRUE(m_Task.AddProcTask(id)) << id;
    TakeLog();
    EXPECT_FALSE(m_Task.AddProcTask(200));
    EXPECT_EQ("", TakeLog());
    EXPECT_FALSE(m_Task.IsTaskProc(200));
    EXPECT_EQ(36u, m_Task.GetProcTaskCount());
    // Replacing a task in progress is no new entry, yet the list is full.
    EXPECT_FALSE(m_Task.AddProcTask(100));
}

TEST_F(PlayerTaskTest, AddAndRemoveCallTheScriptsWhileTheTaskExists)
{
    // This OnRmv asks STILL whether the task is in progress. The logged "true" proves that the
    // script runs before the entry is erased, so it can still read the task.
    ASSERT_TRUE(m_Env->DoString("TaskEnv.OnRmv = function(id, r) LOG[#LOG + 1] = 'rmv' .. id .. ':' .. r ..\n"
                                "  ':' .. tostring(STILL(id)) end\n"
                                "TaskEnv.ProgressMain = function(id) return 42 end\n"));
    lua_State* L = m_Env->GetLuaState();
    // Lua takes a plain function pointer, so the lambda can't capture the fixture and reaches the
    // task part through s_Task.
    lua_pushcfunction(L, [](lua_State* s) -> int {
        lua_pushboolean(s, s_Task->IsTaskProc(static_cast<uint32_t>(lua_tonumber(s, 1))));
        return 1;
    });
    lua_setglobal(L, "STILL");
    EXPECT_TRUE(m_Task.AddProcTask(1));
    EXPECT_EQ("TaskEnv.OnAdd(1,1)", TakeLog());
    const SPlayerTaskNote* note = m_Task.GetNote(1);
    ASSERT_NE(nullptr, note);
    EXPECT_EQ(SPlayerTaskNote::TIMER_NONE, note->m_Timers[4]);
    m_Task.DelProcTask(1, 6);
    EXPECT_EQ("rmv1:6:true", TakeLog());
    EXPECT_FALSE(m_Task.IsTaskProc(1));
    EXPECT_EQ(42, m_Task.GetMainProgress());
    // A silent task with a schedule value.
    m_Task.AddProcTask(5);
    m_Task.ChgProcTaskParam(5, 2, 9);
    // Setting the same param again raises OnUpdate again; there is no check for equal values as in
    // ChgTaskVal. Task 5 raises ScheduleUpdate on add and removal in place of OnAdd and OnRmv.
    m_Task.ChgProcTaskParam(5, 2, 9);
    m_Task.DelProcTask(5, 0);
    EXPECT_EQ("OnTaskEvent.ScheduleUpdate(5) TaskEnv.OnUpdate(5,2) TaskEnv.OnUpdate(5,2) "
              "OnTaskEvent.ScheduleUpdate(5)",
              TakeLog());
    m_Task.DelProcTask(77, 0);
    EXPECT_EQ("", TakeLog());
}

TEST_F(PlayerTaskTest, IterationSurvivesRemoval)
{
    for (uint32_t id : {9u, 3u, 6u})
        m_Task.AddProcTask(id);
    m_Task.RestartIterTask();
    // Tasks come in ascending id order, not in the order added. With 6 removed after 3 was
    // returned, the next is 9, and 0 marks the end.
    EXPECT_EQ(3u, m_Task.IterTask());
    m_Task.DelProcTask(6, 0);
    EXPECT_EQ(9u, m_Task.IterTask());
    EXPECT_EQ(0u, m_Task.IterTask());
}

TEST_F(PlayerTaskTest, ListSyncReplacesTasksAndAnnouncesActivities)
{
    m_Task.AddProcTask(1);
    TakeLog();
    // Id 6 comes twice: OnAdd runs for both entries, but the later one wins, so its param reads 7.
    // The old task 1 is removed before the new entries are added. The second argument is 0 here,
    // while AddProcTask passes 1.
    Receive(0, SyncBody(12, {{1, 5, 60}, {6, 0, static_cast<uint32_t>(-2)}, {6, 7, 0}}));
    EXPECT_EQ("TaskEnv.OnRmv(1,0) TaskEnv.OnAdd(1,0) TaskEnv.OnAdd(6,0) TaskEnv.OnAdd(6,0) "
              "OnTaskEvent.OnRecommanded(2,3,4)",
              TakeLog());
    EXPECT_EQ(12, m_Task.GetMainProgress());
    EXPECT_EQ(4, m_Task.GetTaskDoneCnt(1));
    EXPECT_EQ(5, m_Task.GetProcTaskParam(1, 0));
    EXPECT_EQ(7, m_Task.GetProcTaskParam(6, 0));
    SProcTaskQueryer* q = m_Task.GetProcTaskQuery(1);
    ASSERT_NE(nullptr, q);
    EXPECT_TRUE(q->IsTimerStart(0));
    EXPECT_FALSE(q->IsTimerStart(1));
    // A sync without entries still announces the activities.
    Receive(0, SyncBody(0, {}));
    EXPECT_EQ("TaskEnv.OnRmv(1,0) TaskEnv.OnRmv(6,0) OnTaskEvent.OnRecommanded(2,3,4)", TakeLog());
    // Too short for the done counts: refused, nothing changes.
    m_Task.AddProcTask(1);
    TakeLog();
    Receive(0, {0, 0, 0, 0});
    EXPECT_EQ("", TakeLog());
    EXPECT_TRUE(m_Task.IsTaskProc(1));
}

TEST_F(PlayerTaskTest, MessagesDriveTheTaskPart)
{
    std::vector<uint8_t> m;
    Put(m, 1, 4);
    Receive(7, m);
    EXPECT_TRUE(m_Task.IsTaskProc(1));
    m.clear();
    Put(m, 1, 4);
    // Sub-id 8 carries a one-byte param index, while the timer index of sub-id 1 below takes four
    // bytes.
    Put(m, 2, 1);
    Put(m, static_cast<uint32_t>(-5), 4);
    Receive(8, m);
    EXPECT_EQ(-5, m_Task.GetProcTaskParam(1, 2));
    m.clear();
    Put(m, 1, 4);
    Put(m, 3, 4);
    Put(m, static_cast<uint32_t>(-2), 4);
    Receive(1, m);
    EXPECT_TRUE(m_Task.GetProcTaskQuery(1)->IsTimeCondFinish(3));
    m.clear();
    Put(m, 300, 2);
    Put(m, 77, 4);
    Receive(13, m);
    EXPECT_EQ(77, m_Task.GetTaskVal(300));
    m.clear();
    Put(m, 1, 4);
    // The byte after the id is the second argument of OnRmv, the next one the new done count.
    Put(m, 4, 1);
    Put(m, 2, 1);
    TakeLog();
    Receive(9, m);
    EXPECT_EQ("TaskEnv.OnRmv(1,4)", TakeLog());
    EXPECT_EQ(2, m_Task.GetTaskDoneCnt(1));
    // The table limits task 1 to 3 times, and 3 - 2 done leaves 1.
    EXPECT_EQ(1, m_Task.GetLeftTimes(1));
    // Short records are refused; sub-ids 10 and beyond 13 are ignored.
    Receive(13, {1, 0, 5});
    Receive(10, {});
    Receive(14, {});
    Receive(200, {});
    EXPECT_EQ("", TakeLog());
}

TEST_F(PlayerTaskTest, ActivitiesFollowEnableAndScript)
{
    ASSERT_NE(nullptr, m_Task.GetActivity(2));
    EXPECT_EQ(nullptr, m_Task.GetActivity(1));
    EXPECT_EQ(nullptr, m_Task.GetActivity(5));  // flag 8
    std::vector<uint8_t> m;
    Put(m, 2, 2);
    Put(m, 1, 1);
    Receive(12, m);
    EXPECT_EQ("OnAppEvent.Add(7,-1) OnAppEvent.Guid(7) OnTaskEvent.OnActivityOn(2)", TakeLog());
    EXPECT_EQ(1, m_Task.GetActivity(2)->m_Open);
    // The same flag again changes nothing.
    Receive(12, m);
    EXPECT_EQ("", TakeLog());
    // A done count of 256 is 0: stored and re-evaluated although it was 0.
    ASSERT_TRUE(m_Env->DoString("CAN_RCV = 0"));
    TakeLog();
    // The count is kept in 8 bits. The script's refusal takes effect at this call, and since task
    // 2 alone held entry 7, the entry goes too.
    m_Task.ChgTaskDoneCnt(2, 256);
    EXPECT_EQ(0, m_Task.GetTaskDoneCnt(2));
    EXPECT_EQ("OnAppEvent.Rmv(7) OnTaskEvent.OnActivityOff(2)", TakeLog());
}

TEST_F(PlayerTaskTest, CountDownShowsTheRemainingTime)
{
    m_Task.UpdateTimer(false, 60);
    EXPECT_EQ("OnAppEvent.Add(10,60)", TakeLog());
    // The entry receives the -1 of this call, while PrepareActivity is handed 60.
    m_Task.UpdateTimer(true, -1);
    EXPECT_EQ("OnAppEvent.Add(10,-1) OnPlayerEvent.PrepareActivity(0,60)", TakeLog());
}

TEST_F(PlayerTaskTest, CountedItemsAndPathInfo)
{
    m_Task.AddProcTask(1);
    TakeLog();
    SProcTaskQueryer* q = m_Task.GetProcTaskQuery(1);
    ASSERT_NE(nullptr, q);
    q->SetItemUsable(3, 1, 2, 1, 4);
    EXPECT_EQ("OnTaskEvent.ItemCondChg(1,nil)", TakeLog());  // no item template table here
    SItemTemplateId id;
    id.m_Genre = 3;
    id.m_Detail = 1;
    id.m_Particular = 2;
    id.m_Level = 1;
    m_Task.OnItemLost(id);
    // at() throws on a missing key, so the lost item must stay listed with a count of 0.
    EXPECT_EQ(0u, m_Task.GetNote(1)->m_ItemCounts.at(id));
    TakeLog();
    int32_t kept[2] = {7, 9};
    EXPECT_FALSE(q->GetAutoFindInfo(kept[0], kept[1]));
    EXPECT_EQ(7, kept[0]) << "without data the outputs stay";
    EXPECT_EQ(9, kept[1]);
    q->SetAutoFindInfo(4, 2);
    // Repeating the same target raises no second OnPathChg.
    q->SetAutoFindInfo(4, 2);
    EXPECT_EQ("TaskEnv.OnPathChg(1)", TakeLog());
    int32_t map = 0, point = 0;
    EXPECT_TRUE(q->GetAutoFindInfo(map, point));
    EXPECT_EQ(4, map);
    EXPECT_EQ(2, point);
}

TEST_F(PlayerTaskTest, CountedItemsOrderByTheirBytes)
{
    STaskItemIdLess less;
    SItemTemplateId a, b;
    // The order is that of the bytes in memory, not of the numbers: 00 sorts before 01, so 256
    // comes before 1.
    a.m_Genre = 256;  // bytes 00 01 ...
    b.m_Genre = 1;    // bytes 01 00 ...
    EXPECT_TRUE(less(a, b));
    EXPECT_FALSE(less(b, a));
}

}  // namespace

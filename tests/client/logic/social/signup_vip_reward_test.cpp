// The player's sign-in part with its month message and reminder, the VIP and first-recharge part,
// the reward part and module, and the social tables' columns.
#include "client/logic/player_local/player.h"
#include "client/logic/social/reward_mgr.h"
#include "client/logic/social/signup_mgr.h"
#include "client/logic/social/social_cfg.h"

#include "client/core/logic_cfg.h"
#include "system/time.h"
#include "tests/client/logic/social/social_econ_kit.h"
#include "tests/support/temp_dir.h"
#include "tests/support/table_text.h"

namespace {

using socialtest::Put32;

// Combines a local player with a table manager of its own. Every table is written as a text file
// into a temporary folder and loaded from there, so the parts read their values through the usual
// table lookup. Sign-in records go in through Receive, and effects are seen in the script log and
// the sent calls.
class SocialPartsTest : public socialtest::SocialFixture {
protected:
    void SetUp() override
    {
        socialtest::SocialFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_Mgr = SCreateLogicCfgMgr();
        ASSERT_NE(m_Mgr, nullptr);
        // The manager is reached through a global, which the player parts and SGetCfgAs read from.
        SSetLogicCfgMgr(m_Mgr);
        // VIP levels 1..3 (level 1 open to VIP 0, level 3 with a negative vip_lv), two targets, one task of category 3.
        AddTable("vipcfg", m_Vip, {{"0", "100", "", ""}, {"2", "300", "1,2,3,4", ""}, {"-1", "900"}});
        // Columns are id, name, icon, task id, condition and description. The task ids 0 and 5000
        // are chosen to lie outside the range that can be looked up.
        AddTable("TaskTargetReward", m_Target,
                 {{"1", "First", "icon1", "0", "cond1", "desc1"}, {"2", "Second", "icon2", "5000", "cond2", "desc2"}});
        AddTable("TaskLoginReward", m_Login, {{"1", "a", "b", "c", "d", "e"}});
        // The task table has no creator class here, so its 21 number columns are declared by hand.
        // The last one, col20, is the category: 3 for task 1, and 0 for task 2, whose missing
        // cells are filled with zeros.
        m_TaskCols.reset(new STabConfigCreator("", {}));
        for (int i = 0; i < 21; ++i)
            m_TaskCols->DecColInt(("col" + std::to_string(i)).c_str());
        AddTable("task", *m_TaskCols, {{"1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
                                        "0", "0", "0", "0", "3"},
                                       {"2"}});
        // Loading comes after every table is registered, as it reads them all in one go.
        ASSERT_TRUE(m_Mgr->LoadAll());
        TakeLog();
        TakeSent();
    }
    void TearDown() override
    {
        // The global is cleared before the release, so nothing can reach the manager once it is
        // gone.
        SSetLogicCfgMgr(nullptr);
        // SetUp may have stopped before the manager was made.
        if (m_Mgr)
            m_Mgr->Release();
        socialtest::SocialFixture::TearDown();
    }
    // Writes the rows in the column order of the creator, points the creator to that file and
    // registers it. The creators are members of the fixture because the manager is given their
    // address.
    void AddTable(const char* name, STabConfigCreator& creator, const std::vector<std::vector<std::string>>& rows)
    {
        const std::string path = m_Dir / (std::string(name) + ".txt");
        znvtest::WriteFile(path, znvtest::TableText(creator, rows, znvtest::TableBlank::Zero, "1"));
        creator.SetFilePath(path.c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg(name, &creator, 0));
    }
    // A month message of sub-id 0 with the flags and the entries.
    static std::vector<uint8_t> Month(uint32_t value, uint8_t listFlag, uint8_t success, const std::vector<uint32_t>& times)
    {
        // The head is 8 bytes: the month value at 2, the list flag at 6 and the success flag at 7.
        // Each time takes four bytes after it, and their number follows from the record's length
        // alone.
        std::vector<uint8_t> m(8 + 4 * times.size(), 0);
        m[0] = 125;
        Put32(m, 2, value);
        m[6] = listFlag;
        m[7] = success;
        for (size_t i = 0; i < times.size(); ++i)
            Put32(m, 8 + 4 * i, times[i]);
        return m;
    }
    void Receive(const std::vector<uint8_t>& m) { m_Signup.ProcessSvrMsg(m.data(), static_cast<uint32_t>(m.size())); }
    // Fetched anew on each use, since one test removes the player half-way.
    SPlayerSigngup& Signup() { return (*m_Player)->GetDailySignup(); }

    znvtest::TempDir m_Dir;
    ILogicCfgMgr* m_Mgr = nullptr;
    SVIPCfgCreator m_Vip;
    STargetRewardCfgCreator m_Target;
    SLoginRewardCfgCreator m_Login;
    std::unique_ptr<STabConfigCreator> m_TaskCols;
    SSignupMgr m_Signup;
};

TEST_F(SocialPartsTest, MonthMessageStoresAtMostThirtyOneTimes)
{
    std::vector<uint32_t> times;
    // 32 entries, 1001 to 1032, are one more than the longest month has days.
    for (uint32_t i = 1; i <= 32; ++i)
        times.push_back(1000 + i);
    Receive(Month(6, 1, 1, times));
    EXPECT_EQ(31, Signup().GetSignupTimeNum());
    EXPECT_EQ(31, Signup().GetSignupCnt());
    // The last time is that of entry 31. Entry 32 with 1032 is dropped.
    EXPECT_EQ(1031u, Signup().GetLastSignupTime());
    EXPECT_EQ(6u, Signup().GetMonthVal());
    // The success flag raises its own event first; the month event follows with the month value.
    EXPECT_EQ("Player.OnSignupSuc() Player.OnSignupMonthData(6)", TakeLog());

    // A 0 entry ends the list; the count is entries, not distinct days.
    Receive(Month(7, 1, 0, {500, 500, 0, 700}));
    // Both 500s count, while the 700 behind the 0 is not read. The success flag is 0 and the last
    // time is not today, so the event is the one for an open sign-in.
    EXPECT_EQ(2, Signup().GetSignupCnt());
    EXPECT_EQ(500u, Signup().GetLastSignupTime());
    EXPECT_EQ("Player.OnSignupAve() Player.OnSignupMonthData(7)", TakeLog());
}

TEST_F(SocialPartsTest, MonthMessageWithoutListFlagKeepsCountAndLastTime)
{
    const uint32_t now = SUnixTimeStamp();
    Receive(Month(1, 1, 0, {now}));
    EXPECT_FALSE(Signup().IsSignupOpen()) << "signed in today";
    TakeLog();
    // With the list flag at 0 the three times are stored, but count and last time stay those of
    // the first message. The success flag has no effect either.
    Receive(Month(2, 0, 1, {100, 200, 300}));
    EXPECT_EQ(3, Signup().GetSignupTimeNum());
    EXPECT_EQ(1, Signup().GetSignupCnt());
    EXPECT_EQ(now, Signup().GetLastSignupTime());
    EXPECT_EQ("Player.OnSignupMonthData(2)", TakeLog());

    // A record cut before its head is refused; one cut inside an entry keeps the whole entries.
    Receive({125, 0, 1, 0, 0});
    EXPECT_EQ("", TakeLog());
    std::vector<uint8_t> cut = Month(3, 0, 0, {100, 200});
    // The second entry has three of its four bytes left and is dropped, while the first is kept.
    cut.pop_back();
    Receive(cut);
    EXPECT_EQ(1, Signup().GetSignupTimeNum());
    // Without a local player the message goes nowhere.
    m_Player.reset();
    Receive(Month(4, 0, 0, {}));
    // The logged 3 belongs to the cut record above. The message with value 4 left no trace.
    EXPECT_EQ("Player.OnSignupMonthData(3)", TakeLog());
}

TEST_F(SocialPartsTest, ReminderFollowsTodaysSignInOpenness)
{
    // Never signed in: open, the reminder shows at the first update.
    EXPECT_TRUE(Signup().IsSignupOpen());
    Signup().TimeTrigger1FPS();
    EXPECT_TRUE(Signup().IsReminderShown());
    // The reminder icon is added once, on the change from hidden to shown, whereas the event is
    // repeated with each update.
    EXPECT_EQ("Player.OnSignupAve() App.Add(2,-1)", TakeLog());
    Signup().TimeTrigger1FPS();
    EXPECT_EQ("Player.OnSignupAve()", TakeLog()) << "raised every second while open";

    // A sign-in with the current time closes the day, so the next update takes the icon away.
    Receive(Month(1, 1, 1, {SUnixTimeStamp()}));
    TakeLog();
    Signup().SetMemGiftNotice(1);
    Signup().TimeTrigger1FPS();
    EXPECT_FALSE(Signup().IsReminderShown());
    EXPECT_EQ("App.Rmv(2) Player.OnNotifyMemGift()", TakeLog());
    // The gift notice was used up by the update before, and the icon is already gone.
    Signup().TimeTrigger1FPS();
    EXPECT_EQ("", TakeLog());
}

TEST_F(SocialPartsTest, FirstRechargeReminderShowsWithoutSpendingOrWithTheGift)
{
    SPlayerIBProvider& ib = (*m_Player)->GetIBProvider();
    ib.TimeTrigger1FPS();
    EXPECT_EQ("App.Add(1,-1)", TakeLog()) << "an item-mall total of 0";
    ib.TimeTrigger1FPS();
    EXPECT_EQ("", TakeLog());
    (*m_Player)->SetAttr(PLAYER_ATTR_IB_TOTAL, 50);
    // A total other than 0 removes the reminder; an unchanged state in the update before logged
    // nothing.
    ib.TimeTrigger1FPS();
    EXPECT_EQ("App.Rmv(1)", TakeLog());
    EXPECT_FALSE(ib.HasFirstIBGift());
    (*m_Player)->SetAttr(PLAYER_ATTR_FLAGS, 16);
    // Drops what setting the attribute may have logged, so that only the update is compared.
    TakeLog();
    // The total is still 50, so it is the gift flag alone that brings the reminder back.
    ib.TimeTrigger1FPS();
    EXPECT_EQ("App.Add(1,-1)", TakeLog());
    EXPECT_TRUE(ib.HasFirstIBGift());
}

TEST_F(SocialPartsTest, VipGiftStatesAndRequests)
{
    SPlayerIBProvider& ib = (*m_Player)->GetIBProvider();
    // No character: VIP level 0, which reaches level 1 only.
    EXPECT_EQ(1, ib.GetVipGiftState(1));
    // State 0 is a level that cannot be claimed, 1 one that can and 2 one already received. Levels
    // outside the table, 0 and 9, also give 0.
    EXPECT_EQ(0, ib.GetVipGiftState(2));
    EXPECT_EQ(0, ib.GetVipGiftState(9));
    EXPECT_EQ(0, ib.GetVipGiftState(0));
    EXPECT_EQ(0, ib.GetVipGiftState(3)) << "a negative vip_lv";
    EXPECT_EQ(100, ib.GetVipScoreLine(1));
    EXPECT_EQ(300, ib.GetVipScoreLine(2));
    EXPECT_EQ(0, ib.GetVipScoreLine(9));
    EXPECT_EQ(nullptr, ib.GetVipGift(1, 0)) << "an empty cell";
    EXPECT_EQ(nullptr, ib.GetVipGift(2, 2));
    EXPECT_EQ(nullptr, ib.GetVipGift(9, 0));
    // State 0, so no request leaves the client.
    ib.ReqVipGift(2);
    EXPECT_TRUE(TakeSent().empty());
    ib.ReqVipGift(1);
    EXPECT_TRUE(HasCall(TakeSent(), "ReqVipGift"));
    (*m_Player)->SetAttr(PLAYER_ATTR_VIP_GIFT, 1);
    // The attribute value 1 marks the gift of level 1, which moves its state from 1 to 2 and
    // blocks a further request.
    EXPECT_EQ(2, ib.GetVipGiftState(1));
    ib.ReqVipGift(1);
    EXPECT_TRUE(TakeSent().empty()) << "already received";

    ib.IBTrans(1, 2, 3, 4);
    EXPECT_TRUE(HasCall(TakeSent(), "ReqFreeTrans"));
    EXPECT_FALSE(ib.CanFreetransLeague(2));
    (*m_Player)->SetAttr(PLAYER_ATTR_NEWROLE, 2);
    EXPECT_TRUE(ib.CanFreetransLeague(6));
    // ReqDirectRcv has two conditions: a task of category 3 and bit 1 of the second flag word,
    // which is the value 2 set above. Task 2 fails the first one; with the word back at 0, task 1
    // fails the second.
    ib.ReqDirectRcv(2);
    EXPECT_TRUE(TakeSent().empty()) << "task 2 is not of category 3";
    ib.ReqDirectRcv(1);
    EXPECT_TRUE(HasCall(TakeSent(), "VCardRcvT"));
    (*m_Player)->SetAttr(PLAYER_ATTR_NEWROLE, 0);
    ib.ReqDirectRcv(1);
    EXPECT_TRUE(TakeSent().empty()) << "the second flag word lacks bit 1";
}

TEST_F(SocialPartsTest, RewardPartRequestsAndTargets)
{
    SPlayerReward& reward = (*m_Player)->GetReward();
    (*m_Player)->GetTask().ChgTaskVal(3, 12);
    // The number of sign-ins is read from task value 3 and not from the month list of the sign-in
    // part.
    EXPECT_EQ(12, reward.GetSignupTimes());
    reward.ReqLoginReward();
    EXPECT_TRUE(TakeSent().empty()) << "task value 7 is 0";
    (*m_Player)->GetTask().ChgTaskVal(7, 1);
    // Task value 7 has to be other than 0 before the login reward is requested.
    reward.ReqLoginReward();
    EXPECT_TRUE(HasCall(TakeSent(), "ReqLoginRwd"));
    reward.ReqRcvTargetReward(2);
    EXPECT_TRUE(HasCall(TakeSent(), "ReqTgtRwd"));
    // None of these three reaches a stored task state, so the answer is false whatever the player
    // has done.
    EXPECT_FALSE(reward.ChkHasRcvedTargetReward(1)) << "task id 0";
    EXPECT_FALSE(reward.ChkHasRcvedTargetReward(2)) << "task id above 4096";
    EXPECT_FALSE(reward.ChkHasRcvedTargetReward(3)) << "no such target";
}

TEST_F(SocialPartsTest, RewardModuleReadsTheTables)
{
    SRewardMgr rewards;
    ASSERT_TRUE(rewards.Init());
    // The login table has six columns: the id and five items.
    EXPECT_EQ(5, rewards.GetLoginRewardItemMaxNum());
    EXPECT_EQ(2, rewards.GetTargetRewardTotalNum());
    EXPECT_EQ(5000, rewards.GetTargetRewardTaskId(2));
    EXPECT_STREQ("Second", rewards.GetTargetRewardName(2));
    EXPECT_STREQ("icon2", rewards.GetTargetRewardIcon(2));
    EXPECT_STREQ("desc2", rewards.GetTargetRewardDesc(2));
    EXPECT_STREQ("cond2", rewards.GetTargetRewardCondition(2));
    // An unknown target gives an empty text and not a null pointer, so callers can use the result
    // directly.
    EXPECT_STREQ("", rewards.GetTargetRewardName(3));
    EXPECT_EQ(nullptr, rewards.GetLoginRewardItem(1, 5)) << "no item module in this world";
    // Reads the cell directly, since the item itself cannot be made here. Table rows count from 0,
    // while the module's ids count from 1.
    const STabConfigHelper* login = SGetCfgAs<STabConfigHelper>("TaskLoginReward");
    ASSERT_NE(login, nullptr);
    EXPECT_STREQ("e", login->GetStr(0, SLoginRewardCfg::COL_ITEM0 + 4)) << "the last item column";
}

TEST_F(SocialPartsTest, EndOfMonthComparesWithTheServerTimeOneDayLater)
{
    SDateTime jan31 = {2026, 1, 31, 12, 0, 0, 0};
    SDateTime jan30 = {2026, 1, 30, 12, 0, 0, 0};
    // The date and the server time name the same moment. One day later it is 1 February, another
    // month, so 31 January is an end; from 30 January the next day is still in January.
    EXPECT_TRUE(SRewardMgr::IsEndOfMonth(jan31, SFromDataTime(&jan31)));
    EXPECT_FALSE(SRewardMgr::IsEndOfMonth(jan30, SFromDataTime(&jan30)));
}

TEST_F(SocialPartsTest, SocialTablesDeclareTheirColumns)
{
    // The number of columns together with the last name shows a column that was added or lost. A
    // failed ASSERT leaves only the lambda, so the remaining tables are still checked.
    const auto check = [](const STabConfigCreator& creator, size_t cols, const char* last) {
        ASSERT_EQ(cols, creator.GetCols().size()) << last;
        EXPECT_EQ(last, creator.GetCols().back().m_Name);
    };
    check(SVIPCfgCreator(), 22, "vip_times_add_fatigue");
    check(SAssistantCfgCreator(), 7, "assistant_cfg_residue_time");
    check(SSignupRuleSetCreator(), 16, "signin_rewards_item_cnt6");
    // The id plus item0 to item4, which is where COL_ITEM0 + 4 finds the last item.
    check(SLoginRewardCfgCreator(), 6, "login_reward_item4");
    check(STargetRewardCfgCreator(), 6, "target_reward_func_desc");
}

}  // namespace

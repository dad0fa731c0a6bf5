// The task module: dialogue messages, table queries, description parsers, recommended tasks,
// signup and the day-task rule.
#include "client/logic/task/task_mgr.h"

#include <cstring>

#include "tests/client/logic/task/task_test_util.h"

namespace {

class TaskMgrTest : public tasktest::TaskFixture {
protected:
    void SetUp() override
    {
        tasktest::TaskFixture::SetUp();
        TakeLog();
    }
};

TEST_F(TaskMgrTest, FixedDialogueHandsTextAndOptions)
{
    std::vector<uint8_t> m;
    Put(m, 12, 4);
    Put(m, 0, 4);
    PutText(m, "Hello %d %s");
    PutText(m, "Yes");
    PutText(m, "No");
    Receive(3, m);
    EXPECT_EQ("DiagEnv.ShowFixDlg(nil,12,Hello %d %s,0,{Yes;No})", TakeLog());
    // No options: an empty table.
    m.clear();
    Put(m, 1, 4);
    Put(m, 9, 4);
    PutText(m, "Bye");
    Receive(3, m);
    EXPECT_EQ("DiagEnv.ShowFixDlg(nil,1,Bye,9,{})", TakeLog());
    // A text without its terminator is refused.
    m.clear();
    Put(m, 1, 4);
    Put(m, 9, 4);
    m.push_back('x');
    Receive(3, m);
    EXPECT_EQ("", TakeLog());
    // Without a local player nothing happens.
    s_Task = nullptr;
    m.push_back(0);
    Receive(3, m);
    EXPECT_EQ("", TakeLog());
}

TEST_F(TaskMgrTest, SayAndClose)
{
    std::vector<uint8_t> m;
    Put(m, 0xFFFE, 2);
    PutText(m, "Hi 100%");
    Receive(5, m);
    Receive(4, {});
    EXPECT_EQ("DiagEnv.ShowSayDlg(-2,Hi 100%) OnDialogEvent.OnClose()", TakeLog());
}

TEST_F(TaskMgrTest, FormattedSayUsesFourArgumentsAndNeverTrustsTheFormat)
{
    const uint8_t five[] = "a\0b\0c\0d\0e";
    EXPECT_EQ("a|b|c|d|%s", STaskMgr::FillSayText("%s|%s|%s|%s|%s", five, sizeof five));
    // "%d" with a text argument does not crash; a missing argument leaves its conversion.
    const uint8_t one[] = "x";
    const std::string t = STaskMgr::FillSayText("n=%d t=%s %n", one, sizeof one);
    EXPECT_EQ(0u, t.find("n="));
    EXPECT_NE(std::string::npos, t.find("t=%s"));
    // An unterminated last argument ends with the message.
    const uint8_t cut[] = {'a', 0, 'b', 'c'};
    EXPECT_EQ("a-bc", STaskMgr::FillSayText("%s-%s", cut, sizeof cut));
    EXPECT_EQ("plain", STaskMgr::FillSayText("plain", nullptr, 0));
    const std::string big(3000, 'y');
    EXPECT_EQ(2047u, STaskMgr::FillSayText(big.c_str(), nullptr, 0).size());
    // A text id without a string does nothing.
    std::vector<uint8_t> m;
    Put(m, 3, 2);
    Put(m, 99, 2);
    PutText(m, "x");
    Receive(6, m);
    EXPECT_EQ("", TakeLog());
}

TEST_F(TaskMgrTest, TableQueries)
{
    EXPECT_STREQ("Main", m_TaskMgr.GetTaskSeriesName(1));
    EXPECT_STREQ("main.png", m_TaskMgr.GetTaskSeriesImage(1));
    EXPECT_STREQ("", m_TaskMgr.GetTaskSeriesName(0));
    EXPECT_STREQ("", m_TaskMgr.GetTaskSeriesName(2));
    EXPECT_EQ(3, SGetTaskCategory(2));
    EXPECT_EQ(0, SGetTaskCategory(0));
    EXPECT_EQ(0, SGetTaskCategory(999));
    EXPECT_EQ(3, m_TaskMgr.GetTaskDoneLimit(1));
    EXPECT_EQ(-1, m_TaskMgr.GetTaskDoneLimit(999));
    // recommandlv -1: the player's level; a missing task reads -1 too.
    EXPECT_EQ(33, m_TaskMgr.GetTaskRecommandLv(1));
    EXPECT_EQ(33, m_TaskMgr.GetTaskRecommandLv(999));
    EXPECT_TRUE(m_TaskMgr.IsEnabled(999));
    EXPECT_FALSE(m_TaskMgr.HasTimeLimit(999));
    EXPECT_FALSE(m_TaskMgr.HasTimeDetailLimit(10));
    EXPECT_TRUE(m_TaskMgr.HasTimeDetailLimit(11));
    EXPECT_FALSE(m_TaskMgr.RcvGuardable(5));
    EXPECT_TRUE(m_TaskMgr.RcvGuardable(1));
    EXPECT_FALSE(m_TaskMgr.RcvGuardable(0));
    EXPECT_FALSE(m_TaskMgr.NeedRcvAutorun(999));
    EXPECT_EQ(17u, STaskMgr::GetTaskRwdNpcId("<N=17>"));
    EXPECT_EQ(0u, STaskMgr::GetTaskRwdNpcId("N=17"));
    EXPECT_EQ(0u, STaskMgr::GetTaskRwdNpcId(nullptr));
}

TEST_F(TaskMgrTest, DescriptionParsers)
{
    const STaskKillNpcDesc* k = m_TaskMgr.ObjDescToKillCount("12/5/'Kill wolves'/1");
    EXPECT_EQ(12u, k->ulTemplateId);
    EXPECT_EQ(5, k->Count);
    EXPECT_STREQ("Kill wolves", k->Desc);
    EXPECT_EQ(1u, k->IsCounting);
    k = m_TaskMgr.ObjDescToKillCount(nullptr);
    EXPECT_EQ(0u, k->ulTemplateId);
    const STaskTimeDesc* t = m_TaskMgr.ObjDescToTimer("300,2,Hurry/up");
    EXPECT_EQ(300, t->TimeLimit);
    EXPECT_EQ(2, t->TimerType);
    EXPECT_STREQ("Hurry/up", t->Desc);
    const SComplexCondDesc* c = m_TaskMgr.ObjDescToComplex("'Find'/3/p0/'p1'/tail");
    EXPECT_STREQ("Find", c->Desc);
    EXPECT_EQ(3, c->ShowStyle);
    EXPECT_STREQ("p0", c->Param0);
    EXPECT_STREQ("p1", c->Param1);
    const STaskDlgNpcDesc* d = m_TaskMgr.SObjDescToDlgNpc("44/Talk to/him");
    EXPECT_EQ(44u, d->TmplateId);
    EXPECT_STREQ("Talk to/him", d->Desc);
    // An over-long text is cut, never overflows.
    const std::string longText = "1/2/" + std::string(1000, 'x') + "/1";
    EXPECT_EQ(255u, std::strlen(m_TaskMgr.ObjDescToKillCount(longText.c_str())->Desc));
    EXPECT_EQ(nullptr, m_TaskMgr.RecvDescToItem(nullptr));
    EXPECT_EQ(nullptr, m_TaskMgr.RwdDescToItem(nullptr));
    EXPECT_EQ(nullptr, m_TaskMgr.PathDescToDetail(1, 9, "1,2,3,4"));
    const SAutoPathDesc* p = m_TaskMgr.PathDescToDetail(1, 1, "1,2,3,4");
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(4, p->PosZ);
    EXPECT_FALSE(m_TaskMgr.NeedProcessAutorun(1, 1, "1,2,3,4"));  // autorunmask bit 1 clear
    EXPECT_TRUE(m_TaskMgr.IsSuitItemProfLmt("1,2,3,4,1"));
    EXPECT_TRUE(m_TaskMgr.IsSuitItemProfLmt("1,2,3,4,1,2"));
    EXPECT_FALSE(m_TaskMgr.IsSuitItemProfLmt("1,2,3,4,1,1"));
    EXPECT_FALSE(m_TaskMgr.IsSuitItemProfLmt(nullptr));
}

TEST_F(TaskMgrTest, RecommendationsCountRealMembershipOnly)
{
    m_TaskMgr.AddRecommand(2);
    m_TaskMgr.AddRecommand(3);
    m_TaskMgr.AddRecommand(3);
    EXPECT_EQ("OnAppEvent.Add(7,-1) OnAppEvent.Guid(7)", TakeLog());
    EXPECT_EQ(2, m_TaskMgr.GetRecommandCount(1));
    m_TaskMgr.AddRecommand(4);
    EXPECT_EQ("OnAppEvent.Add(9,-1)", TakeLog());
    m_TaskMgr.RmvRecommand(2);
    m_TaskMgr.RmvRecommand(2);
    EXPECT_EQ("", TakeLog());
    EXPECT_EQ(1, m_TaskMgr.GetRecommandCount(1));
    m_TaskMgr.RestartIterRecommand();
    EXPECT_EQ(3u, m_TaskMgr.NextRecommand());
    m_TaskMgr.RmvRecommand(3);
    EXPECT_EQ("OnAppEvent.Rmv(7)", TakeLog());
    EXPECT_EQ(4u, m_TaskMgr.NextRecommand());
    EXPECT_EQ(0u, m_TaskMgr.NextRecommand());
    // A plain task is kept in the set but has no entry.
    m_TaskMgr.AddRecommand(1);
    EXPECT_EQ("", TakeLog());
    // After OnExit the guide is pending again.
    m_TaskMgr.OnExit();
    m_TaskMgr.AddRecommand(2);
    EXPECT_EQ("OnAppEvent.Add(7,-1) OnAppEvent.Guid(7)", TakeLog());
}

// The recommended set outlives an exit while the counts do not: a task still recommended when the
// role left is shown again when the next entry recommends it, and its removal then hides the entry.
TEST_F(TaskMgrTest, ARecommendationKeptOverAnExitShowsItsEntryAgainAtTheNextEntry)
{
    m_TaskMgr.AddRecommand(3);
    EXPECT_EQ("OnAppEvent.Add(7,-1) OnAppEvent.Guid(7)", TakeLog());
    m_TaskMgr.OnExit();
    EXPECT_EQ(0, m_TaskMgr.GetRecommandCount(1));
    m_TaskMgr.RestartIterRecommand();
    EXPECT_EQ(3u, m_TaskMgr.NextRecommand());
    // (each step and the events it raises)
    const struct {
        bool add;
        const char* events;
        int count;
    } steps[] = {{true, "OnAppEvent.Add(7,-1) OnAppEvent.Guid(7)", 1},
                 {true, "", 1},
                 {false, "OnAppEvent.Rmv(7)", 0},
                 {false, "", 0}};
    for (const auto& s : steps) {
        if (s.add)
            m_TaskMgr.AddRecommand(3);
        else
            m_TaskMgr.RmvRecommand(3);
        EXPECT_EQ(s.events, TakeLog()) << (s.add ? "add" : "remove");
        EXPECT_EQ(s.count, m_TaskMgr.GetRecommandCount(1));
    }
    // A removal of a task kept over an exit but not yet counted again hides nothing.
    m_TaskMgr.AddRecommand(3);
    m_TaskMgr.OnExit();
    TakeLog();
    m_TaskMgr.RmvRecommand(3);
    EXPECT_EQ("", TakeLog());
    m_TaskMgr.RestartIterRecommand();
    EXPECT_EQ(0u, m_TaskMgr.NextRecommand());
}

TEST_F(TaskMgrTest, SignupAndSignoff)
{
    m_TaskMgr.Signup(2, 0);
    EXPECT_EQ(2u, m_TaskMgr.GetCurSignupTaskId());
    EXPECT_EQ("OnPlayerEvent.ActivityChg()", TakeLog());
    m_TaskMgr.Signup(2, 0);
    EXPECT_EQ("OnPlayerEvent.ActivityChg()", TakeLog());
    m_TaskMgr.Signup(0, 3);
    EXPECT_EQ("OnAppEvent.Rmv(10) OnPlayerEvent.ActivityChg()", TakeLog());
    EXPECT_EQ(0u, m_TaskMgr.GetCurSignupTaskId());
}

TEST_F(TaskMgrTest, DayTaskRule)
{
    EXPECT_FALSE(STaskMgr::IsDayTaskCanGanedOn(9, 0, 0, 1));
    EXPECT_FALSE(STaskMgr::IsDayTaskCanGanedOn(9, 3, 0, 0));
    // Period 6, twice: every third day.
    EXPECT_TRUE(STaskMgr::IsDayTaskCanGanedOn(9, 6, 0, 2));
    EXPECT_FALSE(STaskMgr::IsDayTaskCanGanedOn(10, 6, 0, 2));
    EXPECT_TRUE(STaskMgr::IsDayTaskCanGanedOn(10, 6, 2, 2));
    // A step of 0 counts as 1.
    EXPECT_TRUE(STaskMgr::IsDayTaskCanGanedOn(7, 2, 0, 5));
    // Signed remainders truncate towards zero.
    EXPECT_TRUE(STaskMgr::IsDayTaskCanGanedOn(1, 3, -4, 1));
}

TEST_F(TaskMgrTest, MapRelatedTasksReadIntegerKeysFromZero)
{
    ASSERT_TRUE(m_Env->DoString("TaskEnv.GetMapRelatedTask = function(m) return {[0] = 5, 6, 7, nil, 9} end"));
    std::vector<uint32_t> out{1};
    m_TaskMgr.GetMapRelatedTask(3, out);
    EXPECT_EQ((std::vector<uint32_t>{5, 6, 7}), out);
    m_TaskMgr.GetMapRelatedTask(0, out);
    EXPECT_TRUE(out.empty());
}

}  // namespace

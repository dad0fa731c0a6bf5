// Open-time rules of tasks, activity start times and the date helpers (local time is UTC).
#include "client/logic/task/task_time.h"

#include "tests/client/logic/task/task_test_util.h"

namespace {

// Checks when task windows are open, how long it takes until they open, and when an activity's
// current period started. A rule is built from a table row through Rule, or from literal values
// through BuildFrom, and then asked about a fixed instant made by At, so results don't depend on
// the real clock. The base fixture sets the time zone to UTC, which makes those instants equal to
// local time.
class TaskTimeTest : public tasktest::TaskFixture {
protected:
    // An id without a table row still gives a usable object, as the test with 999 relies on.
    STaskTimeObj Rule(uint32_t id)
    {
        STaskTimeObj r;
        r.Build(id);
        return r;
    }
};

// 2026-12-09 is a Wednesday.
TEST_F(TaskTimeTest, DailyWindowOpensOnTheMinuteAndDayStateLagsByOne)
{
    const STaskTimeObj r = Rule(6);
    struct Case {
        int h, m, s;
        bool open;
        int day;
    };
    // The window includes 08:00 and excludes 10:00, by whole minutes. The day state (1 before, 2
    // during, 3 after) changes a minute later: at 08:00:59 the task is open with state 1, and at
    // 10:00:59 closed with state 2.
    const Case cases[] = {
        {7, 59, 59, false, 1}, {8, 0, 0, true, 1},   {8, 0, 59, true, 1},  {8, 1, 0, true, 2},
        {9, 59, 59, true, 2},  {10, 0, 0, false, 2}, {10, 0, 59, false, 2}, {10, 1, 0, false, 3},
    };
    for (const Case& c : cases) {
        const uint32_t now = At(2026, 12, 9, c.h, c.m, c.s);
        EXPECT_EQ(c.open, r.IsEnableAt(now)) << c.h << ":" << c.m << ":" << c.s;
        EXPECT_EQ(c.day, r.DayStateAt(now)) << c.h << ":" << c.m << ":" << c.s;
    }
    EXPECT_EQ(2 * 3600, r.GetWindowLength());
    // The 30 seconds are ignored: 07:00 to 08:00 gives 3600, not 3570.
    EXPECT_EQ(3600, r.LeftTimeAt(At(2026, 12, 9, 7, 0, 30), true));
}

TEST_F(TaskTimeTest, WeekdayRuleCountsDaysAheadAndWeekState)
{
    const STaskTimeObj r = Rule(7);  // Wednesday 08:00-10:00
    // Tuesday: one day ahead; Thursday: six days ahead.
    EXPECT_EQ(86400 + 3600, r.LeftTimeAt(At(2026, 12, 8, 7, 0, 0), true));
    EXPECT_EQ(6 * 86400 + 3600, r.LeftTimeAt(At(2026, 12, 10, 7, 0, 0), true));
    EXPECT_EQ(0, r.DayStateAt(At(2026, 12, 8, 9, 0, 0)));
    // Wednesday after the window: negative, closed for today.
    EXPECT_LT(r.LeftTimeAt(At(2026, 12, 9, 11, 0, 0), true), 0);
    EXPECT_EQ(3, r.DayStateAt(At(2026, 12, 9, 11, 0, 0)));
    // The week state is 1 before the rule's day, 2 on it and 3 after it, even though the left time
    // on Thursday already counts towards next week.
    EXPECT_EQ(1, r.WeakStateAt(At(2026, 12, 8, 9, 0, 0)));
    EXPECT_EQ(2, r.WeakStateAt(At(2026, 12, 9, 9, 0, 0)));
    EXPECT_EQ(3, r.WeakStateAt(At(2026, 12, 10, 9, 0, 0)));
    EXPECT_EQ(2, Rule(6).WeakStateAt(At(2026, 12, 10, 9, 0, 0)));
}

TEST_F(TaskTimeTest, WindowAcrossMidnightIsNeverOpen)
{
    const STaskTimeObj r = Rule(8);
    // The length is end minus start without a wrap: 02:00 - 22:00 is -20 hours.
    EXPECT_LT(r.GetWindowLength(), 0);
    for (int h : {0, 1, 21, 22, 23})
        EXPECT_FALSE(r.IsEnableAt(At(2026, 12, 9, h, 30, 0))) << h;
    // 22:30 is past the start but also past the 02:00 end, and the end decides: state 3.
    EXPECT_EQ(3, r.DayStateAt(At(2026, 12, 9, 22, 30, 0)));
}

TEST_F(TaskTimeTest, EmptyTimeIsOpenAllDayButTheLastMinute)
{
    const STaskTimeObj r = Rule(9);
    EXPECT_TRUE(r.IsEnableAt(At(2026, 12, 9, 0, 0, 0)));
    EXPECT_TRUE(r.IsEnableAt(At(2026, 12, 9, 23, 58, 59)));
    // The end is 23:59 and, as with other windows, excluded.
    EXPECT_FALSE(r.IsEnableAt(At(2026, 12, 9, 23, 59, 0)));
}

TEST_F(TaskTimeTest, ScriptRulesAskTaskEnv)
{
    // The flag of LeftTimeAt must reach Lua as the number 1, since true == 1 is false there and
    // would give 200.
    ASSERT_TRUE(m_Env->DoString("TaskEnv.ChkEnable = function(id) return id == 11 and 1 or 0 end\n"
                                "TaskEnv.DayOpenState = function(id) return 7 end\n"
                                "TaskEnv.WeakOpenState = function(id) return 9 end\n"
                                "TaskEnv.CustomLeftTimeToOpen = function(id, s) return s == 1 and 100 or 200 end\n"));
    STaskTimeObj r;
    r.BuildFrom(11, STaskTimeObj::DATE_SCRIPT, "", "");
    const uint32_t now = At(2026, 12, 9, 12, 0, 0);
    EXPECT_TRUE(r.IsEnableAt(now));
    EXPECT_EQ(7, r.DayStateAt(now));
    EXPECT_EQ(9, r.WeakStateAt(now));
    EXPECT_EQ(100, r.LeftTimeAt(now, true));
    EXPECT_EQ(200, r.LeftTimeAt(now, false));
    // A window of length 0 gives day state 0 before the script is asked.
    EXPECT_EQ(0, Rule(11).DayStateAt(now));
}

TEST_F(TaskTimeTest, FixedDateAndMissingTask)
{
    STaskTimeObj r;
    r.BuildFrom(1, STaskTimeObj::DATE_FIXED, "2026-12-25", "10:00-12:00");
    EXPECT_EQ(0, r.DayStateAt(At(2026, 12, 24, 11, 0, 0)));
    EXPECT_EQ(2, r.DayStateAt(At(2026, 12, 25, 11, 0, 0)));
    // Here the seconds do count, unlike in the daily rule: 25 hours less 30 seconds.
    EXPECT_EQ(86400 + 3600 - 30, r.LeftTimeAt(At(2026, 12, 24, 9, 0, 30), true));
    const STaskTimeObj missing = Rule(999);
    EXPECT_EQ(0, missing.LeftTimeAt(At(2026, 12, 9, 9, 0, 0), true));
    EXPECT_FALSE(missing.IsEnableAt(At(2026, 12, 9, 9, 0, 0)));
}

TEST_F(TaskTimeTest, ActivityStartOfThePeriod)
{
    // Weekly, Wednesday 20:30: on Wednesday morning today's start, in the future.
    EXPECT_EQ(At(2026, 12, 9, 20, 30, 0), STaskTimeObj::GetActivityStartTimeAt(1, At(2026, 12, 9, 8, 0, 0)));
    // Tuesday the 15th lies six days after the last Wednesday, so the period still began on the
    // 9th.
    EXPECT_EQ(At(2026, 12, 9, 20, 30, 0), STaskTimeObj::GetActivityStartTimeAt(1, At(2026, 12, 15, 8, 0, 0)));
    // Monthly on the 15th: before it, last month's; in January, December of the year before.
    EXPECT_EQ(At(2026, 11, 15, 12, 0, 0), STaskTimeObj::GetActivityStartTimeAt(2, At(2026, 12, 9, 8, 0, 0)));
    EXPECT_EQ(At(2026, 12, 15, 12, 0, 0), STaskTimeObj::GetActivityStartTimeAt(2, At(2026, 12, 20, 8, 0, 0)));
    // The month before January must also step the year back.
    EXPECT_EQ(At(2025, 12, 15, 12, 0, 0), STaskTimeObj::GetActivityStartTimeAt(2, At(2026, 1, 3, 8, 0, 0)));
    EXPECT_EQ(At(2026, 12, 9, 6, 0, 0), STaskTimeObj::GetActivityStartTimeAt(3, At(2026, 12, 9, 8, 0, 0)));
}

TEST_F(TaskTimeTest, DateHelpers)
{
    const uint32_t t = At(2026, 12, 9, 13, 14, 15);
    EXPECT_EQ(2026, STaskTimeObj::GetYearByTimeStamp(t));
    EXPECT_EQ(12, STaskTimeObj::GetMonthByTimeStamp(t));
    EXPECT_EQ(9, STaskTimeObj::GetDayByTimeStamp(t));
    EXPECT_EQ(3, STaskTimeObj::GetWeekDayByTimeStamp(t));
    EXPECT_EQ(13, STaskTimeObj::GetHourByTimeStamp(t));
    EXPECT_EQ(14, STaskTimeObj::GetMinuteByTimeStamp(t));
    EXPECT_EQ(15, STaskTimeObj::GetSecondByTimeStamp(t));
    EXPECT_EQ(t, STaskTimeObj::GetTimeStampByDateTime(2026, 12, 9, 13, 14, 15));
    EXPECT_EQ(8, STaskTimeObj::GetDeltaDateAt(2026, 12, 1, t));
    // The difference has no sign and compares dates, not instants: the 9th is 8 days from both the
    // 1st and the 17th, whatever the time of day.
    EXPECT_EQ(8, STaskTimeObj::GetDeltaDateAt(2026, 12, 17, t));
}

}  // namespace

// The open-time rules of tasks and the activity start time.
#include "client/logic/task/task_time.h"

#include <cstdio>
#include <cstdlib>

#include "base/ef_stat.h"
#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/logic/task/task_cfg.h"
#include "client/logic/task/task_script.h"
#include "script/script_call.h"
#include "system/time.h"

namespace {

// Timestamps of local dates: standard time, so that differences are whole minutes and days.
int64_t LocalStamp(const SDateTime& dt)
{
    // The converter reports failure as the largest 32-bit value. Turning it into -1 in a wider
    // signed type lets callers test for a negative stamp and subtract two stamps without wrapping.
    const uint32_t t = SFromDataTime(&dt);
    return t == static_cast<uint32_t>(-1) ? -1 : static_cast<int64_t>(t);
}

// Limits a 64-bit span to plus or minus 0x7FFFFFFF, so a far-off date keeps its sign when
// narrowed.
int32_t ClampSeconds(int64_t v)
{
    if (v > 0x7FFFFFFF)
        return 0x7FFFFFFF;
    if (v < -0x7FFFFFFF)
        return -0x7FFFFFFF;
    return static_cast<int32_t>(v);
}

SDateTime LocalOf(uint32_t t)
{
    SDateTime dt{};
    SToDataTime(t, &dt);
    return dt;
}

}  // namespace

// The open-time checks read this clock, while the activity start and the date difference read
// SSvrUnixTimeStamp.
uint32_t STaskTimeObj::Now() { return SGetTime(); }

void STaskTimeObj::Build(uint32_t taskId)
{
    BuildFrom(taskId, STaskInt(taskId, TASKCOL_DATETYPE), STaskStr(taskId, TASKCOL_DATEPARAM),
              STaskStr(taskId, TASKCOL_TIMEPARAM));
}

void STaskTimeObj::BuildFrom(uint32_t taskId, int32_t dateType, const char* dateParam, const char* timeParam)
{
    m_TaskId = taskId;
    m_DateType = dateType;
    // Cleared before parsing because sscanf writes just the fields it matches; a short or
    // malformed text then leaves zeros, not the values of an earlier build.
    m_Year = m_Month = m_Day = 0;
    if (!dateParam)
        dateParam = "";
    if (dateType == DATE_FIXED)
        std::sscanf(dateParam, "%d-%d-%d", &m_Year, &m_Month, &m_Day);
    else if (dateType == DATE_WEEKDAY)
        m_Day = std::atoi(dateParam);
    m_StartHour = m_StartMinute = m_EndHour = m_EndMinute = 0;
    // A missing window means the whole day: 00:00-23:59 gives 1439 minutes, so a length of 86340
    // seconds.
    const char* window = (timeParam && *timeParam) ? timeParam : "00:00-23:59";
    std::sscanf(window, "%d:%d-%d:%d", &m_StartHour, &m_StartMinute, &m_EndHour, &m_EndMinute);
    const int64_t minutes = (static_cast<int64_t>(m_EndHour) - m_StartHour) * 60 + m_EndMinute - m_StartMinute;
    m_WindowLength = ClampSeconds(minutes * 60);
}

// The task id goes first to the script, the flag after it when asked for. With no script
// environment or no such function the answer is 0, which reads as not enabled.
int32_t STaskTimeObj::ScriptInt(const char* hook, bool withFlag, int32_t flag) const
{
    return withFlag ? taskimpl::CallEventInt("TaskEnv", hook, m_TaskId, flag)
                    : taskimpl::CallEventInt("TaskEnv", hook, m_TaskId);
}

// Seconds from `now` to the start or end of the window, negative once it has passed. Daily and
// weekday targets keep the current second, so their result is in whole minutes: at 09:58:30 a
// 10:00 start is 120 seconds away.
int32_t STaskTimeObj::LeftTimeAt(uint32_t now, bool start) const
{
    const SDateTime today = LocalOf(now);
    SDateTime target = today;
    target.Hour = start ? m_StartHour : m_EndHour;
    target.Minute = start ? m_StartMinute : m_EndMinute;
    switch (m_DateType) {
    case DATE_FIXED:
        target.Year = m_Year;
        target.Month = m_Month;
        target.Day = m_Day;
        target.Second = 0;
        break;
    case DATE_DAILY:
        break;
    case DATE_WEEKDAY: {
        // Days until the wanted weekday, 0 to 6: from weekday 5 to 1, -4 becomes 3. On the day
        // itself it stays 0 even after the window has ended, so the result can turn negative.
        const int32_t ahead = ((m_Day - today.WeekDay) % 7 + 7) % 7;
        target.Day += ahead;  // the conversion carries the day into the next month
        break;
    }
    case DATE_SCRIPT:
        return ScriptInt("CustomLeftTimeToOpen", true, start ? 1 : 0);
    default:
        return 0;
    }
    const int64_t to = LocalStamp(target);
    const int64_t from = LocalStamp(today);
    // A date that can't be converted yields 0, and IsEnableAt then answers false because it needs
    // time left before the end.
    if (to < 0 || from < 0)
        return 0;
    return ClampSeconds(to - from);
}

bool STaskTimeObj::IsEnableAt(uint32_t now) const
{
    if (m_DateType == DATE_SCRIPT)
        return ScriptInt("ChkEnable", false, 0) != 0;
    // The start is inclusive and the end exclusive: a daily 10:00-12:00 task is enabled at 10:00
    // and no longer at 12:00.
    return LeftTimeAt(now, true) <= 0 && LeftTimeAt(now, false) > 0;
}

int32_t STaskTimeObj::DayStateAt(uint32_t now) const
{
    // Tested before the date type, so a window of equal start and end gives 0 even for a
    // script-dated task.
    if (m_WindowLength == 0)
        return 0;
    const SDateTime today = LocalOf(now);
    switch (m_DateType) {
    case DATE_FIXED:
        if (today.Year != m_Year || today.Month != m_Month || today.Day != m_Day)
            return 0;
        break;
    case DATE_DAILY:
        break;
    case DATE_WEEKDAY:
        if (today.WeekDay != m_Day)
            return 0;
        break;
    case DATE_SCRIPT:
        return ScriptInt("DayOpenState", false, 0);
    default:
        return 0;
    }
    // Both tests include zero: with a daily 10:00-12:00 window, 10:00 still gives 1, 12:00 gives 2
    // and 12:01 gives 3.
    if (LeftTimeAt(now, true) >= 0)
        return 1;
    if (LeftTimeAt(now, false) >= 0)
        return 2;
    return 3;
}

int32_t STaskTimeObj::WeakStateAt(uint32_t now) const
{
    if (m_DateType == DATE_SCRIPT)
        return ScriptInt("WeakOpenState", false, 0);
    // Without a weekday rule the week has no before or after, so the answer is the same 2 as on
    // the matching weekday.
    if (m_DateType != DATE_WEEKDAY)
        return 2;
    const int32_t w = LocalOf(now).WeekDay;
    return w < m_Day ? 1 : w == m_Day ? 2 : 3;
}

int32_t STaskTimeObj::LeftTime(bool start) const { return LeftTimeAt(Now(), start); }
bool STaskTimeObj::IsEnable() const { return IsEnableAt(Now()); }
int32_t STaskTimeObj::DayState() const { return DayStateAt(Now()); }
int32_t STaskTimeObj::WeakState() const { return WeakStateAt(Now()); }

uint32_t STaskTimeObj::GetActivityStartTimeAt(int32_t activityId, uint32_t svrNow)
{
    SDateTime dt = LocalOf(svrNow);
    const STabConfigHelper* table = SGetActivityTable();
    // Without a table or a positive id, the given time itself comes back.
    if (!table || activityId <= 0)
        return static_cast<uint32_t>(LocalStamp(dt));
    // Ids count from 1, table rows from 0.
    const int32_t row = activityId - 1;
    const int32_t type = table->GetInt(row, ACTCOL_DATE_TYPE);
    const char* date = table->GetStr(row, ACTCOL_BEGIN_DATE);
    const char* time = table->GetStr(row, ACTCOL_BEGIN_TIME);
    int32_t hour = 0, minute = 0;
    if (time && *time)
        std::sscanf(time, "%d|%d", &hour, &minute);
    // An empty time means midnight, and an empty date or another type keeps today's date.
    dt.Hour = hour;
    dt.Minute = minute;
    dt.Second = 0;
    if (date && *date) {
        if (type == 1) {
            const int32_t d = std::atoi(date);
            // Steps back to the latest such weekday, today included: from weekday 2 to 5 is 4 days
            // back. The day may fall below 1, which the conversion must carry into the previous
            // month.
            dt.Day -= ((dt.WeekDay - d) % 7 + 7) % 7;
        } else if (type == 2) {
            const int32_t n = std::atoi(date);
            // A day of the month not yet reached belongs to the previous month: on 10 January, day
            // 15 becomes 15 December of the year before.
            if (dt.Day < n) {
                if (--dt.Month < 1) {
                    dt.Month = 12;
                    --dt.Year;
                }
            }
            dt.Day = n;
        } else if (type == 3) {
            // The table writes the month counted from 1, as the dates of the task rules do.
            int32_t month = 0, day = 0;
            std::sscanf(date, "%d|%d", &month, &day);
            // Month 0 keeps the current month; the year is always the current one.
            if (month != 0)
                dt.Month = month;
            dt.Day = day;
        }
    }
    const int64_t t = LocalStamp(dt);
    return t < 0 ? 0 : static_cast<uint32_t>(t);
}

uint32_t STaskTimeObj::GetActivityStartTime(int32_t activityId)
{
    return GetActivityStartTimeAt(activityId, SSvrUnixTimeStamp());
}

int32_t STaskTimeObj::GetDeltaDateAt(int32_t year, int32_t month, int32_t day, uint32_t svrNow)
{
    const SDateTime now = LocalOf(svrNow);
    // Copying the time of day leaves just the dates to differ, so the division gives full days.
    // The result has no sign, and a failed conversion gives 0 just like the same day.
    SDateTime then = now;
    then.Year = year;
    then.Month = month;
    then.Day = day;
    const int64_t a = LocalStamp(now);
    const int64_t b = LocalStamp(then);
    if (a < 0 || b < 0)
        return 0;
    const int64_t d = a > b ? a - b : b - a;
    return static_cast<int32_t>(d / 86400);
}

int32_t STaskTimeObj::GetDeltaDate(int32_t year, int32_t month, int32_t day)
{
    return GetDeltaDateAt(year, month, day, SSvrUnixTimeStamp());
}

int32_t STaskTimeObj::GetYearByTimeStamp(uint32_t t) { return LocalOf(t).Year; }
int32_t STaskTimeObj::GetMonthByTimeStamp(uint32_t t) { return LocalOf(t).Month; }
int32_t STaskTimeObj::GetDayByTimeStamp(uint32_t t) { return LocalOf(t).Day; }
int32_t STaskTimeObj::GetWeekDayByTimeStamp(uint32_t t) { return LocalOf(t).WeekDay; }
int32_t STaskTimeObj::GetHourByTimeStamp(uint32_t t) { return LocalOf(t).Hour; }
int32_t STaskTimeObj::GetMinuteByTimeStamp(uint32_t t) { return LocalOf(t).Minute; }
int32_t STaskTimeObj::GetSecondByTimeStamp(uint32_t t) { return LocalOf(t).Second; }

uint32_t STaskTimeObj::GetTimeStampByDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                              int32_t second)
{
    SDateTime dt{};
    dt.Year = year;
    dt.Month = month;
    dt.Day = day;
    dt.Hour = hour;
    dt.Minute = minute;
    dt.Second = second;
    // Returned unchecked, so a failed conversion reaches the caller as the largest 32-bit value,
    // not as 0.
    return SFromDataTime(&dt);
}

// Open-time rules of tasks (fixed date, every day, one weekday or decided by script), the
// activity start time and the date helpers of the STaskTimeObj script table.
#pragma once

#include <cstdint>

struct SDateTime;

// A short-lived rule built from one task row. The ...At forms take the instant (Unix seconds)
// so that tests can give their own; the plain forms use the device's clock. Main thread only.
class STaskTimeObj {
public:
    enum : int32_t { DATE_FIXED = 0, DATE_DAILY = 1, DATE_WEEKDAY = 2, DATE_SCRIPT = 3 };

    // Reads datetype, dateparam and timeparam of the task.
    void Build(uint32_t taskId);
    // The rule from cells, for callers that hold them.
    void BuildFrom(uint32_t taskId, int32_t dateType, const char* dateParam, const char* timeParam);

    // Seconds from now to today's (or the rule day's) start or end of the window.
    int32_t LeftTimeAt(uint32_t now, bool start) const;
    bool IsEnableAt(uint32_t now) const;
    // 0 not open today, 1 opens later today, 2 open now, 3 closed for today.
    int32_t DayStateAt(uint32_t now) const;
    // 1 the day is still to come this week, 2 today is the day, 3 the day has passed.
    int32_t WeakStateAt(uint32_t now) const;

    int32_t LeftTime(bool start) const;
    bool IsEnable() const;
    int32_t DayState() const;
    int32_t WeakState() const;

    int32_t GetDateType() const { return m_DateType; }
    int32_t GetWindowLength() const { return m_WindowLength; }

    // Start of the activity's current period (server clock); ...At takes the server's now.
    static uint32_t GetActivityStartTimeAt(int32_t activityId, uint32_t svrNow);
    static uint32_t GetActivityStartTime(int32_t activityId);

    // Date helpers (local time of the device).
    static int32_t GetDeltaDateAt(int32_t year, int32_t month, int32_t day, uint32_t svrNow);
    static int32_t GetDeltaDate(int32_t year, int32_t month, int32_t day);
    static int32_t GetYearByTimeStamp(uint32_t t);
    static int32_t GetMonthByTimeStamp(uint32_t t);
    static int32_t GetDayByTimeStamp(uint32_t t);
    static int32_t GetWeekDayByTimeStamp(uint32_t t);
    static int32_t GetHourByTimeStamp(uint32_t t);
    static int32_t GetMinuteByTimeStamp(uint32_t t);
    static int32_t GetSecondByTimeStamp(uint32_t t);
    static uint32_t GetTimeStampByDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                           int32_t second);

    // The device's clock in Unix seconds.
    static uint32_t Now();

private:
    int32_t ScriptInt(const char* hook, bool withFlag, int32_t flag) const;

    int32_t m_DateType = -1;
    int32_t m_Year = 0, m_Month = 0, m_Day = 0;
    int32_t m_StartHour = 0, m_StartMinute = 0, m_EndHour = 0, m_EndMinute = 0;
    int32_t m_WindowLength = 0;
    uint32_t m_TaskId = 0;
};

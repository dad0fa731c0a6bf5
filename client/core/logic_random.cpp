// Logic random numbers and the client core's script utilities.
#include "client/core/logic_random.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/crc32.h"
#include "base/output.h"
#include "client/core/client_cfg_data.h"
#include "client/core/client_communication.h"
#include "client/core/client_core.h"
#include "client/core/client_log.h"
#include "client/core/client_settings.h"
#include "client/core/logic_links.h"
#include "client/core/startup_progress.h"
#include "client/core/string_res.h"
#include "script/script_call.h"
#include "system/time.h"

namespace {

// Seeded when the process starts, from the standard generator.
uint32_t g_LogicSeed = static_cast<uint32_t>(std::rand());
// Seed slots addressed by index; g_SeedCount is the length of this array, and the two must change
// together because the index checks look at the count alone.
std::unique_ptr<uint32_t[]> g_Seeds;
int32_t g_SeedCount = 0;
SClientSecondFun g_SecondFun = nullptr;

// One step; the draw is bits 16..30 of the new seed.
int32_t Step(uint32_t& seed)
{
    // Unsigned arithmetic wraps modulo 2^32, so the step is defined for every seed. From seed 0
    // the new seed is 2531011, and its bits 16..30 give the draw 38.
    seed = seed * 214013u + 2531011u;
    return static_cast<int32_t>((seed >> 16) & 0x7FFF);
}

uint32_t Clock() { return SUnixTimeStamp(); }

// Kind 0 asks for a date unit, 1 for a time unit, anything else for a day period. The answer is
// never null, because the callers hand it straight to "%s" or to the output stream.
const char* Res(uint32_t kind, uint32_t index)
{
    SStringRes* res = SGetStringRes();
    if (!res)
        return "";
    const char* t = kind == 0 ? res->DateUnitName(index) : kind == 1 ? res->TimeUnitName(index) : res->DayPeriodName(index);
    return t ? t : "";
}

// Day period index for Res(2, ...), each bound inclusive: hour 4 is still period 0, 5 starts
// period 1, 12 is period 2, 13 starts period 3, and 19 onwards is period 5.
uint32_t DayPeriod(int32_t hour)
{
    if (hour <= 4)
        return 0;
    if (hour <= 10)
        return 1;
    if (hour <= 12)
        return 2;
    if (hour <= 16)
        return 3;
    if (hour <= 18)
        return 4;
    return 5;
}

}  // namespace

int32_t SLogicRand(int32_t n) { return SLogicRandBySeed(n, nullptr); }

int32_t SLogicRandBySeed(int32_t n, uint32_t* seed)
{
    // Tested before the step, so a request for 0 leaves the seed where it was and later draws do
    // not shift.
    if (n == 0)
        return 0;
    const int32_t r = Step(seed ? *seed : g_LogicSeed);
    // r is 0..32767, so a positive n gives 0..n-1; the 64-bit product keeps a large n from
    // overflowing. A draw of 16384 with n 10 gives 5.
    return static_cast<int32_t>(static_cast<int64_t>(r) * n / 32768);
}

// The scaled draw is 0..99, so p of 0 or less never hits and p of 100 or more always does, each
// time at the cost of one step. A draw of 16384 scales to 50, which hits for p 51 but not for p
// 50.
bool SLogicRandPercent(int32_t p) { return Step(g_LogicSeed) * 100 / 32768 < p; }

// Swapping this with SLogicRandPercent keeps the answer for 100 but moves the global seed, which
// changes every later draw.
bool SLogicRandPercentHit(int32_t p) { return p == 100 || SLogicRandPercent(p); }

void SSetCurSeed(uint32_t seed) { g_LogicSeed = seed; }
uint32_t SGetCurSeed() { return g_LogicSeed; }

void SCreateRandomSeed(int32_t n)
{
    // Done before the check of n, so a call with n <= 0 still drops the old slots.
    SDestroyRandomSeed();
    if (n <= 0)
        return;
    // The trailing parentheses zero the slots: each one draws from seed 0 until SSetRandomSeed
    // gives it another.
    g_Seeds.reset(new uint32_t[static_cast<size_t>(n)]());
    g_SeedCount = n;
}

void SDestroyRandomSeed()
{
    g_Seeds.reset();
    g_SeedCount = 0;
}

int32_t SSetRandomSeed(int32_t index, uint32_t seed)
{
    if (index >= 0 && index < g_SeedCount)
        g_Seeds[static_cast<size_t>(index)] = seed;
    return index;
}

int32_t SLogicRandBySeedIdx(int32_t n, int32_t index)
{
    // A null seed makes SLogicRandBySeed fall back to the global one, so a draw on a slot that
    // does not exist still succeeds but advances the shared sequence.
    uint32_t* seed = index >= 0 && index < g_SeedCount ? &g_Seeds[static_cast<size_t>(index)] : nullptr;
    return SLogicRandBySeed(n, seed);
}

int64_t SGetMicroSecondesTime() { return SGetMicroSecondes(); }

int32_t SGetWeakday()
{
    SDateTime dt{};
    SToDataTime(Clock(), &dt);
    return dt.WeekDay;
}

const char* STimeToTimeStr(uint32_t seconds)
{
    static char s_Text[256];
    SDateTime dt{};
    SToDataTime(seconds, &dt);
    snprintf(s_Text, sizeof(s_Text), "%d%s%d%s %s %d:%02d", dt.Month, Res(0, 1), dt.Day, Res(0, 2),
             Res(2, DayPeriod(dt.Hour)), dt.Hour, dt.Minute);
    return s_Text;
}

const char* STimeIntrvalToStr(uint32_t seconds)
{
    static char s_Text[1024];
    SMemOutput<1024> out;
    // From an hour up only the largest unit is shown: 90000 seconds give 1 with unit 0, 7300 give
    // 2 with unit 1. Below an hour both parts appear, 125 giving 2 with unit 2 and 5 with unit 3.
    if (seconds >= 86400) {
        out << (seconds / 86400) << Res(1, 0);
    } else if (seconds % 86400 >= 3600) {
        out << (seconds % 86400 / 3600) << Res(1, 1);
    } else {
        const uint32_t minutes = seconds / 60, rest = seconds % 60;
        if (minutes)
            out << minutes << Res(1, 2);
        if (rest)
            out << rest << Res(1, 3);
    }
    // The sink stores each piece's NUL too; keep the text only.
    uint32_t n = 0;
    // The bound on n keeps one byte free for the terminator written after the loop.
    for (uint32_t i = 0; i < out.GetSize() && n + 1 < sizeof(s_Text); ++i)
        if (out.GetData()[i])
            s_Text[n++] = out.GetData()[i];
    s_Text[n] = 0;
    return s_Text;
}

bool SChkInMonthDayRangeAt(uint32_t clock, int32_t m1, int32_t d1, int32_t m2, int32_t d2)
{
    SDateTime today{};
    SToDataTime(clock, &today);
    const int32_t Y = today.Year, M = today.Month, D = today.Day;
    int32_t ys = Y, ye = Y;
    // The range crosses the year end. For 11/1 to 2/10, January belongs to the range begun last
    // year and December to the one ending next year. In June both years are the current one, which
    // puts the start after the end, so the final test fails.
    if (m2 < m1) {
        if (M < m1) {
            ys = M <= m2 ? Y - 1 : Y;
            ye = Y;
        } else {
            ys = Y;
            ye = Y + 1;
        }
    } else if (m1 < m2 || d2 >= d1) {
        // Both dates fall in order within one year, so the current year serves for both.
        ys = ye = Y;
    } else if (M > m1) {
        ys = Y;
        ye = Y + 1;
    } else if (M < m1) {
        ys = Y - 1;
        ye = Y;
    } else if (D < d1) {
        // Same month with the end day before the start day, a range of nearly a year. For 5/20 to
        // 5/10, May 5 lies in the range begun last year, while May 15 gets start after end and
        // fails.
        ys = D <= d2 ? Y - 1 : Y;
        ye = Y;
    } else {
        ys = Y;
        ye = Y + 1;
    }
    SDateTime start{ys, m1, d1, 0, 0, 0, 0};
    SDateTime end{ye, m2, d2, 23, 59, 0, 0};
    const uint32_t s = SFromDataTime(&start), e = SFromDataTime(&end);
    return s <= clock && clock <= e;
}

bool SChkInMonthDayRange(int32_t m1, int32_t d1, int32_t m2, int32_t d2)
{
    return SChkInMonthDayRangeAt(Clock(), m1, d1, m2, d2);
}

const char* SIdToString(uint32_t id)
{
    SStringRes* res = SGetStringRes();
    const char* t = res ? res->IdToText(id) : nullptr;
    return t ? t : "";
}

void SSysMessage(const char* text, int32_t a, int32_t b, int32_t last)
{
    // A string missing from the tables is no notice: the chat would show an empty line.
    if (text && *text)
        SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath("OnPlayerEvent", "RuntimeMessage"), false, nullptr, 0,
                         text, 2000, last);
}

// An id without a text becomes an empty string here, which SSysMessage drops.
void SSysMessageId(uint32_t id, int32_t a, int32_t b, int32_t last) { SSysMessage(SIdToString(id), a, b, last); }

uint32_t SHashKey(const char* text) { return text ? SToCrc32(text, static_cast<int>(strlen(text))) : 0; }

void SClientReport()
{
    SClientLog(kLogClient, "Connected:%d",
               SGetClientCommunication() && SGetClientCommunication()->GetConnection() ? 1 : 0);
    SClientLog(kLogClient, "IsConnecting:%d", static_cast<int>(SGetClientLoginState()));
    SClientLog(kLogClient, "Connection counter:%d", static_cast<int>(SGetConnectionCounter()));
    // The table belongs to the current world, so there is none without a world, and the hook
    // itself is optional.
    const SLogicWorldLinks* links = SGetLogicLinks();
    if (links && links->pfnClientReport)
        links->pfnClientReport();
}

void SGWait() { SCallStartupProgress(); }

void SGFlashWindow(int32_t value)
{
    if (g_SecondFun)
        g_SecondFun(0, value);
}

void SSetClientSecondFun(SClientSecondFun fn) { g_SecondFun = fn; }

bool SGIsTiny() { return SGetTinyMode() != 0; }

void SDumpMem(int32_t) {}

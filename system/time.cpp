// Monotonic clocks, the test clock hook and local calendar conversions.
#include "system/time.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include <atomic>

namespace {

// Monotonic time serves for intervals and wall time for calendar work. The millisecond and
// microsecond counters each subtract a base fixed on their first real reading, and the millisecond
// one can be switched to a value set by tests. The input marks are stamped from that same
// millisecond counter, so they follow the test value too. The calendar functions convert between
// 32-bit epoch seconds and local time through the C library.
int64_t MonotonicMicros() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Each Set flag guards the value beside it: writers store the value first and the flag last with
// release, so a reader that sees the flag also sees a value.
std::atomic<bool> g_TestClockSet{false};
std::atomic<uint32_t> g_TestClockMs{0};
std::atomic<uint64_t> g_TestClockReads{0};
std::atomic<bool> g_InputTakenSet{false};
std::atomic<uint32_t> g_InputTakenMs{0};
std::atomic<bool> g_InputHoldSet{false};
std::atomic<uint32_t> g_InputHoldMs{0};

}  // namespace

uint32_t SGetMilliSecondes() {
    if (g_TestClockSet.load(std::memory_order_acquire)) {
        const uint32_t ms = g_TestClockMs.load(std::memory_order_acquire);
        // Counted after the value is loaded, so a test that sees the count rise knows the reader
        // already has its value.
        g_TestClockReads.fetch_add(1, std::memory_order_acq_rel);
        return ms;
    }
    // Initialised before the second clock read below, so the difference is never negative.
    static const int64_t base = MonotonicMicros();
    return static_cast<uint32_t>(static_cast<uint64_t>((MonotonicMicros() - base) / 1000));
}

void SSetTestMilliSecondes(uint32_t ms) {
    g_TestClockMs.store(ms, std::memory_order_release);
    g_TestClockSet.store(true, std::memory_order_release);
}

void SAdvanceTestMilliSecondes(uint32_t deltaMs) {
    if (g_TestClockSet.load(std::memory_order_acquire)) g_TestClockMs.fetch_add(deltaMs, std::memory_order_acq_rel);
}

void SClearTestMilliSecondes() { g_TestClockSet.store(false, std::memory_order_release); }

uint64_t STestMilliSecondesReads() { return g_TestClockReads.load(std::memory_order_acquire); }

void SNoteInputTaken() {
    g_InputTakenMs.store(SGetMilliSecondes(), std::memory_order_release);
    g_InputTakenSet.store(true, std::memory_order_release);
}

bool SGetInputTakenTime(uint32_t* ms) {
    const bool taken = g_InputTakenSet.load(std::memory_order_acquire);
    const bool held = g_InputHoldSet.load(std::memory_order_acquire);
    if (!taken && !held) return false;
    uint32_t at = g_InputTakenMs.load(std::memory_order_acquire);
    const uint32_t hold = g_InputHoldMs.load(std::memory_order_acquire);
    // The earlier of the two moments wins. The signed difference keeps this right across the wrap:
    // hold 0xFFFFFFF0 and at 0x10 give -32, so hold is earlier although its number is larger.
    if (held && (!taken || int32_t(hold - at) < 0)) at = hold;
    if (ms) *ms = at;
    return true;
}

void SClearInputTaken() {
    g_InputTakenSet.store(false, std::memory_order_release);
    g_InputHoldSet.store(false, std::memory_order_release);
}

void SHoldInputTakenAt(uint32_t ms) {
    g_InputHoldMs.store(ms, std::memory_order_release);
    g_InputHoldSet.store(true, std::memory_order_release);
}

void SEndInputTakenHold() { g_InputHoldSet.store(false, std::memory_order_release); }

// Ignores the test clock and keeps its own base, so its zero differs from that of
// SGetMilliSecondes.
int64_t SGetMicroSecondes() {
    static const int64_t base = MonotonicMicros();
    return MonotonicMicros() - base;
}

uint32_t SGetTime() { return static_cast<uint32_t>(time(nullptr)); }

void SToDataTime(uint32_t seconds, SDateTime* out) {
    if (!out) return;
    time_t t = static_cast<time_t>(seconds);
    tm local;
    if (!localtime_r(&t, &local)) {
        memset(out, 0, sizeof(*out));
        return;
    }
    // tm counts years from 1900 and months from 0: 125 and 0 become 2025 and 1.
    out->Year = local.tm_year + 1900;
    out->Month = local.tm_mon + 1;
    out->Day = local.tm_mday;
    out->Hour = local.tm_hour;
    out->Minute = local.tm_min;
    out->Second = local.tm_sec;
    out->WeekDay = local.tm_wday;
}

void SGetDateTime(SDateTime* out) { SToDataTime(SGetTime(), out); }

uint32_t SFromDataTime(const SDateTime* in) {
    if (!in) return static_cast<uint32_t>(-1);
    tm local;
    memset(&local, 0, sizeof(local));
    local.tm_year = in->Year - 1900;
    local.tm_mon = in->Month - 1;
    local.tm_mday = in->Day;
    local.tm_hour = in->Hour;
    local.tm_min = in->Minute;
    local.tm_sec = in->Second;
    local.tm_isdst = 0;
    // mktime normalises fields out of range, so month 13 becomes January of the next year.
    time_t t = mktime(&local);
    if (t == static_cast<time_t>(-1) || t < 0 || t > static_cast<time_t>(UINT32_MAX)) return static_cast<uint32_t>(-1);
    return static_cast<uint32_t>(t);
}

char* STimeToString(uint32_t seconds, char* buf) {
    if (!buf) return buf;
    SDateTime dt;
    SToDataTime(seconds, &dt);
    // The fields are in range for any 32-bit time; the bounds tell the compiler the 19 characters fit.
    const auto field = [](int32_t v, unsigned limit) { return static_cast<unsigned>(v) % limit; };
    // The precisions pad with zeros, so month 3 prints as 03.
    snprintf(buf, 20, "%.4u-%.2u-%.2u %.2u:%.2u:%.2u", field(dt.Year, 10000), field(dt.Month, 100), field(dt.Day, 100),
             field(dt.Hour, 100), field(dt.Minute, 100), field(dt.Second, 100));
    return buf;
}

char* SGetNowString(char* buf) { return STimeToString(SGetTime(), buf); }

// The results are dropped; the calls only fix the static bases. While the test clock is set, the
// first call returns before reaching its base.
void SInitTimeBase() {
    SGetMilliSecondes();
    SGetMicroSecondes();
}

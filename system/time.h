// Clocks and calendar conversions in local time.
#pragma once

#include <cstdint>

// Milliseconds since the first call in the process (0 on that call), from the monotonic
// clock so that a step of the wall clock never breaks a time-out; wraps after about
// 49.7 days, so callers compare differences only. Any thread.
uint32_t SGetMilliSecondes();

// Test clock hook for SGetMilliSecondes (tests only): while set, SGetMilliSecondes answers
// the fixed value instead of reading the clock. SSetTestMilliSecondes sets it,
// SAdvanceTestMilliSecondes moves it forward (nothing happens while it is not set),
// SClearTestMilliSecondes returns to the real clock. Any thread.
void SSetTestMilliSecondes(uint32_t ms);
void SAdvanceTestMilliSecondes(uint32_t deltaMs);
void SClearTestMilliSecondes();
// How many times SGetMilliSecondes answered from the test clock so far: lets a test wait until
// a thread has looked at the clock instead of sleeping. Any thread.
uint64_t STestMilliSecondesReads();

// The platform takes input in (touches, keys) at known moments: whatever a person did before the
// last of them has been delivered, so a finger not seen lifted then was still down then. Work
// that runs long after that moment (a slow frame) must not judge a finger by the time it ends.
// SNoteInputTaken marks such a moment (SGetMilliSecondes of now); SGetInputTakenTime gives the
// last one marked and true, or false when nothing marked one (input then comes in as it is
// made, so now stands for it); SClearInputTaken forgets them (tests). Any thread.
void SNoteInputTaken();
bool SGetInputTakenTime(uint32_t* ms);
void SClearInputTaken();
// A scripted hand whose next move was due at `ms` (SGetMilliSecondes) but is given only once the
// program has run the frames it waits for: until SEndInputTakenHold, input counts as taken no
// later than that moment, so the wait for frames does not lengthen the hand's hold. Any thread.
void SHoldInputTakenAt(uint32_t ms);
void SEndInputTakenHold();

// Microseconds since its own first call in the process, from the monotonic clock.
int64_t SGetMicroSecondes();

// Seconds since the Unix epoch (wall clock).
uint32_t SGetTime();

// A local calendar time.
struct SDateTime {
    int32_t Year;     // four digits
    int32_t Month;    // 1-12
    int32_t Day;      // 1-31
    int32_t Hour;     // 0-23
    int32_t Minute;
    int32_t Second;
    int32_t WeekDay;  // 0-6, 0 = Sunday
};
typedef SDateTime SDATETIME;

// Fills the record with the local time of the instant.
void SToDataTime(uint32_t seconds, SDateTime* out);
// The local time of now.
void SGetDateTime(SDateTime* out);
// Epoch seconds of the local time in the record, read as standard time (daylight saving off);
// the weekday is not read. (uint32_t)-1 when the time cannot be represented.
uint32_t SFromDataTime(const SDateTime* in);
// Writes the local time as "YYYY-MM-DD hh:mm:ss" into buf (20 bytes) and returns buf.
char* STimeToString(uint32_t seconds, char* buf);
// STimeToString of now.
char* SGetNowString(char* buf);
// Sets the bases of both clocks; called once at start-up before other threads read them.
void SInitTimeBase();

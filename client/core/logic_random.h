// The game logic's deterministic random numbers with per-purpose seed slots, and the script
// utilities of the client core (time texts, date ranges, string hash, diagnostics, shell callbacks).
#pragma once

#include <cstdint>

// --- random numbers (one linear congruential generator; main thread only) ---
// 0 for n 0 (no step); else steps the global seed and returns r * n / 32768.
int32_t SLogicRand(int32_t n);
// The same on the given seed word, or on the global seed when seed is null.
int32_t SLogicRandBySeed(int32_t n, uint32_t* seed);
bool SLogicRandPercent(int32_t p);
// True without a step for 100.
bool SLogicRandPercentHit(int32_t p);
void SSetCurSeed(uint32_t seed);
uint32_t SGetCurSeed();
// Seed slots: a new array of n slots (n <= 0: none); the old one is freed.
void SCreateRandomSeed(int32_t n);
void SDestroyRandomSeed();
// Sets slot index when it exists; returns the index.
int32_t SSetRandomSeed(int32_t index, uint32_t seed);
// On slot index, or on the global seed when the index is outside the slots.
int32_t SLogicRandBySeedIdx(int32_t n, int32_t index);

// --- time and text ---
int64_t SGetMicroSecondesTime();
// Weekday (0 = Sunday) of the core's seconds clock.
int32_t SGetWeakday();
// Static texts, valid until the next call.
const char* STimeToTimeStr(uint32_t seconds);
const char* STimeIntrvalToStr(uint32_t seconds);
// True when the core's seconds clock lies between m1/d1 00:00:00 and m2/d2 23:59:00 (local
// time), the range crossing the year end where the months say so.
bool SChkInMonthDayRange(int32_t m1, int32_t d1, int32_t m2, int32_t d2);
// The same test on a given time (for callers that hold their own clock).
bool SChkInMonthDayRangeAt(uint32_t clock, int32_t m1, int32_t d1, int32_t m2, int32_t d2);
const char* SIdToString(uint32_t id);
// "OnPlayerEvent"."RuntimeMessage"(text, 2000, last), nothing for an empty text; a and b are not
// used.
void SSysMessage(const char* text, int32_t a, int32_t b, int32_t last);
void SSysMessageId(uint32_t id, int32_t a, int32_t b, int32_t last);
// CRC-32 of the text's bytes; 0 for no text.
uint32_t SHashKey(const char* text);

// --- diagnostics and shell callbacks ---
// Three lines to the client log, then the report hook of the current world's table when the
// application gave one.
void SClientReport();
// The start-up progress callback.
void SGWait();
// The shell's second callback with 0 and value, when the logic start was given one.
void SGFlashWindow(int32_t value);
typedef void (*SClientSecondFun)(int32_t a, int32_t b);
void SSetClientSecondFun(SClientSecondFun fn);
bool SGIsTiny();
void SDumpMem(int32_t);

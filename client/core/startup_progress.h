// The start-up progress callback that the shell hands to the client's logic start: called during
// long start-up work so that the loading screen stays alive.
#pragma once

#include <cstdint>

// The result is not used.
typedef int (*SStartupProgressFunc)(uint32_t arg);

// Stores the callback and its argument (null: none). Main thread only.
void SSetStartupProgress(SStartupProgressFunc func, uint32_t arg);
// Calls the stored callback with its argument; nothing when none is set.
void SCallStartupProgress();
// The stored callback and its argument; null when none is set.
SStartupProgressFunc SGetStartupProgress(uint32_t* arg);

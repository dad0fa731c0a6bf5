// The one source of random draws for effects and emitters, so that tests can script it.
#pragma once

#include <cstdint>

// A source of 31-bit values (0 .. 2^31 - 1), like the platform's rand().
typedef int32_t (*SEffectRandSource)();

// Engine thread. Null restores the C library generator rand() runs, on a state of each thread's own
// seeded from rand().
void SSetEffectRandSource(SEffectRandSource source);
// One draw from the source.
int32_t SEffectRand();
// One draw times 2^-31: 0 inclusive, 1 exclusive.
float SEffectRandUnit();

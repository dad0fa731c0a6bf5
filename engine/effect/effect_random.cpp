// The random seam of effects: rand() unless a test installs its own source.
#include "engine/effect/effect_random.h"

#include <cstdlib>

namespace {

int32_t PlatformRand() { return static_cast<int32_t>(std::rand() & 0x7FFFFFFF); }

SEffectRandSource s_pfnSource = &PlatformRand;

}  // namespace

void SSetEffectRandSource(SEffectRandSource source) { s_pfnSource = source ? source : &PlatformRand; }

int32_t SEffectRand() { return s_pfnSource() & 0x7FFFFFFF; }

float SEffectRandUnit()
{
    // The largest draws round up to 1.0 in float; keep the range open at 1.
    float u = static_cast<float>(static_cast<double>(SEffectRand()) * (1.0 / 2147483648.0));
    return u < 1.0f ? u : 0.99999994f;
}

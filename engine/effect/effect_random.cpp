// The random seam of effects: the C library's generator unless a test installs its own source.
#include "engine/effect/effect_random.h"

#include <cstdlib>

namespace {

// The generator rand() runs (the C library's additive feedback one, at rand()'s state size), on a
// state of the calling thread's own. rand() takes a process-wide lock for every draw, and an
// effect draws several per particle: the lock was a tenth of a map load's engine-thread time.
// The state is seeded by one rand() draw, so a program that seeds rand() seeds the effects too.
class SThreadRandom {
public:
    int32_t Next()
    {
        if (!m_bSeeded) Seed();
        int32_t value = 0;
        if (random_r(&m_Data, &value) != 0) return static_cast<int32_t>(std::rand() & 0x7FFFFFFF);
        return value;
    }

private:
    void Seed()
    {
        m_bSeeded = true;
        // random_r reads a zeroed record as the start of initstate_r's.
        m_Data = random_data{};
        initstate_r(static_cast<unsigned int>(std::rand()), m_State, sizeof(m_State), &m_Data);
    }

    // 128 bytes: the state size rand() itself uses (a degree-31 trinomial).
    char m_State[128] = {};
    random_data m_Data{};
    bool m_bSeeded = false;
};

int32_t PlatformRand()
{
    thread_local SThreadRandom t_Random;
    return t_Random.Next() & 0x7FFFFFFF;
}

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

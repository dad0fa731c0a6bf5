// SFogEmitter: its defaults.
#include "engine/effect/emitters/fog_emitter.h"

// Sets up a pool of one particle with a very large size and ticks the base emitter unless hidden.
ZNV_IMPLEMENT_CLASS(SFogEmitter)

SFogEmitter::SFogEmitter()
{
    m_MaxParticles = 1;
    m_SizeRange = SRangeVector(SValuePair(2000.0f, 2000.0f), SValuePair(10000.0f, 10000.0f), SValuePair(0.0f, 0.0f));
}

void SFogEmitter::Update(float dt)
{
    if (m_bHidden)
        return;
    SParticleEmitter::Update(dt);
}

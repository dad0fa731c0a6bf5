// SLightEmitter: one dynamic light that follows the first particle. For now the emitter base's spawning and update
// without drawing of its own, so that effect files naming it load and play.
#pragma once

#include "engine/effect/particle_emitter.h"

class SLightEmitter : public SParticleEmitter {
    ZNV_DECLARE_CLASS(SLightEmitter)
public:
    SLightEmitter() = default;
};

// SBeamEmitter: beams from each particle to a target. For now the emitter base's spawning and update
// without drawing of its own, so that effect files naming it load and play.
#pragma once

#include "engine/effect/particle_emitter.h"

class SBeamEmitter : public SParticleEmitter {
    ZNV_DECLARE_CLASS(SBeamEmitter)
public:
    SBeamEmitter() = default;
};

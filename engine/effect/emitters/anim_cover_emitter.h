// SAnimCoverEmitter: an animated colour cover over a skeletal character. For now the emitter base's spawning and update
// without drawing of its own, so that effect files naming it load and play.
#pragma once

#include "engine/effect/particle_emitter.h"

class SAnimCoverEmitter : public SParticleEmitter {
    ZNV_DECLARE_CLASS(SAnimCoverEmitter)
public:
    SAnimCoverEmitter() = default;
};

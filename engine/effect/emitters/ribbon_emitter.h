// SRibbonEmitter: the swept band between two bones of a character. For now the emitter base's spawning and update
// without drawing of its own, so that effect files naming it load and play.
#pragma once

#include "engine/effect/particle_emitter.h"

class SRibbonEmitter : public SParticleEmitter {
    ZNV_DECLARE_CLASS(SRibbonEmitter)
public:
    SRibbonEmitter() = default;
};

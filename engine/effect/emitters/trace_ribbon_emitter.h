// STraceRibbonEmitter: a ribbon along the path of its particle. For now the emitter base's spawning and update
// without drawing of its own, so that effect files naming it load and play.
#pragma once

#include "engine/effect/particle_emitter.h"

class STraceRibbonEmitter : public SParticleEmitter {
    ZNV_DECLARE_CLASS(STraceRibbonEmitter)
public:
    STraceRibbonEmitter() = default;
};

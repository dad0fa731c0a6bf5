// SFogEmitter: a plain emitter set up for one very large particle.
#pragma once

#include "engine/effect/particle_emitter.h"

class SFogEmitter : public SParticleEmitter {
    ZNV_DECLARE_CLASS(SFogEmitter)
public:
    SFogEmitter();

    // Only the emitter's own instance is counted.
    uint32_t GetMemBytes() override { return sizeof(*this); }
    void Update(float dt) override;
};

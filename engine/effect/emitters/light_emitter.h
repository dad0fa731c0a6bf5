// SLightEmitter: drives one dynamic light that sits at the effect's position and takes its colour
// and range from the emitter's first particle. The emitter draws nothing itself.
#pragma once

#include "engine/effect/particle_emitter.h"

class SLight;
class SSceneNode;

class SLightEmitter : public SParticleEmitter {
    ZNV_DECLARE_CLASS(SLightEmitter)
public:
    SLightEmitter() = default;
    ~SLightEmitter() override;

    void Serialize(SArchive& archive) override;
    int Clone(SGraphicObject* target) override;
    uint32_t GetMemBytes() override;
    void Init(int capacity) override;
    void ClearParticles() override;
    void Update(float dt) override;
    void Render(IRenderInterface* ri, SViewport* viewport) override {}

    // The light as an SLight, or null.
    SLight* GetLight() const;

    SSceneNode* m_Light = nullptr;  // one reference; not stored
    float m_LightParamA = 0.0f;
    float m_LightParamB = 4.0f;
    float m_LightParamC = 0.0f;

private:
    bool m_bOnLogged = false;  // the light's first switching on is logged once
};

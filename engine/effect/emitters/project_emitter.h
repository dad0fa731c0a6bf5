// SProjectEmitter: each live particle throws the emitter's texture onto the scene through a
// projector taken from the graphics facade's pool, placed 200 units above the particle looking
// down and kept in step with it. The emitter draws nothing itself.
#pragma once

#include <vector>

#include "engine/effect/particle_emitter.h"

class SProject;
class STexture;

class SProjectEmitter : public SParticleEmitter {
    ZNV_DECLARE_CLASS(SProjectEmitter)
public:
    SProjectEmitter();
    ~SProjectEmitter() override;

    void Serialize(SArchive& archive) override;
    int Clone(SGraphicObject* target) override;
    uint32_t GetMemBytes() override;
    void Restart() override;
    void Init(int capacity) override;
    void ClearParticles() override;
    void SpawnParticle(int slot, float time, uint32_t flags, uint32_t options, const SVector3& offset) override;
    void Update(float dt) override;
    void Render(IRenderInterface* ri, SViewport* viewport) override;

    // The angle a particle gives its projector, in degrees.
    float ParticleAngle(const SParticle& p) const;
    // The pool's projector at an index, or null.
    static SProject* PoolProject(int32_t index);
    // Takes a reference on texture (null clears) and drops the one held before.
    void SetTexture(STexture* texture);

    uint32_t m_ProjectFlags = 3;
    uint32_t m_FollowColor = 1;
    float m_ProjectFov = 5.0f;
    float m_ProjectFar = 500.0f;
    float m_ProjectSize = 1.0f;
    uint32_t m_BlendMode = 2;
    uint32_t m_TexWidth = 256;
    uint32_t m_TexHeight = 256;
    uint32_t m_ProjectParam1 = 6;
    uint32_t m_ProjectParam2 = 6;
    std::vector<int32_t> m_ProjectorIndex;  // per slot; -1 where the slot holds none
    STexture* m_Texture = nullptr;         // one reference
    uint32_t m_AngleMode = 0;

private:
    // Every projector held goes back to the pool; the list is then sized to the pool of slots.
    void ReturnProjectors(bool keepList);
};

// SSkeletalmeshEmitter: an animated character on every particle. Each particle slot has its own
// character instance of the emitter's skeletal mesh, placed on its living particle, started on the
// named action whenever the slot spawns and drawn with the particle's opacity when asked.
#pragma once

#include <string>
#include <vector>

#include "engine/effect/particle_emitter.h"

class SSkeletalInstance;
class SSkeletalMesh;

class SSkeletalmeshEmitter : public SParticleEmitter {
    ZNV_DECLARE_CLASS(SSkeletalmeshEmitter)
public:
    SSkeletalmeshEmitter() = default;
    ~SSkeletalmeshEmitter() override;

    void Serialize(SArchive& archive) override;
    int Clone(SGraphicObject* target) override;
    uint32_t GetMemBytes() override;
    void Init(int capacity) override;
    void ClearParticles() override;
    void NotifySpawnParticle(uint32_t slot) override;
    void Update(float dt) override;
    void Render(IRenderInterface* ri, SViewport* viewport) override;

    // Starts name on every instance now and on every later spawn. Nothing for null.
    void SetAction(const char* name, uint32_t loop);
    // Takes a reference on mesh (null clears) and drops the one held before.
    void SetSkeletalMesh(SSkeletalMesh* mesh);

    SSkeletalMesh* m_SkeletalMesh = nullptr;  // one reference
    SVector3 m_InstanceOffset;
    uint32_t m_OrientMode = 0;  // 2: turn toward the particle's direction
    uint32_t m_OrientAxis = 1;  // 0: the +Z axis, 1: the +Y axis
    std::vector<SSkeletalInstance*> m_Instances;  // one reference each; null entries are skipped
    std::string m_ActionName;
    uint32_t m_ActionLoop = 1;
    float m_ActionRate = 1.0f;
    SVector3 m_HalfExtents = SVector3(1.0f, 1.0f, 1.0f);
    uint32_t m_UseParticleAlpha = 0;

private:
    void PlayAction(SSkeletalInstance* instance, uint32_t kind, uint32_t loop);
    void ReleaseInstances();
};

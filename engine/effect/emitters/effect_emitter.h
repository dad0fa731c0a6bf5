// SEffectEmitter: whole effects as particles. Every particle slot has a child effect made from one
// named effect resource; the child is placed on its living particle, updated and drawn by this
// emitter only (the children are in no scene) and restarted whenever its slot spawns.
#pragma once

#include <string>
#include <vector>

#include "engine/effect/particle_emitter.h"

class SEffect;

class SEffectEmitter : public SParticleEmitter {
    ZNV_DECLARE_CLASS(SEffectEmitter)
public:
    // Below this the part of the name before its last '.' must stay.
    enum { MAX_RESOURCE_NAME = 256 };

    SEffectEmitter();
    ~SEffectEmitter() override;

    void Serialize(SArchive& archive) override;
    int Clone(SGraphicObject* target) override;
    void FileOverlapAsynComplete(const void* data, uint32_t result) override;
    uint32_t GetMemBytes() override;
    void Init(int capacity) override;
    void NotifySpawnParticle(uint32_t slot) override;
    void Update(float dt) override;
    void OfferCarriedHits() override;
    // Also while a living member's own effect has not given its first particle: its member shows
    // nothing yet, however long the frames that brought it took.
    bool IsStarting() const override;
    void Render(IRenderInterface* ri, SViewport* viewport) override;
    void RenderFast(IRenderInterface* ri, SViewport* viewport, int32_t vertexBuffer, int32_t indexBuffer) override;

    // The resource the children link: m_EffectName before its last '.'; false without a '.'.
    static bool ResourceName(const std::string& fileName, std::string* out);

    std::vector<SEffect*> m_Effects;  // one reference each; null entries are skipped
    uint32_t m_AlignToDirection = 0;
    std::string m_EffectName;
    uint32_t m_Reserved = 0;

private:
    void ReleaseChildren();
    // Asks for the children's effect resource as the body naming it is read.
    void RequestChildResource() const;
    // The child of a slot drawn or moved this frame: alive particle, in the list, not null.
    SEffect* LiveChild(int32_t slot) const;
};

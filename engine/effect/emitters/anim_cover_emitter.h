// SAnimCoverEmitter: an animated colour cover over a skeletal character. It follows the emitter's
// first particle, hands that particle's colour to the character it covers, can make the character
// translucent as the cover becomes opaque, and can draw the character once more with a material.
#pragma once

#include "engine/effect/particle_emitter.h"

class SMaterial;
class SSkeletalInstance;

class SAnimCoverEmitter : public SParticleEmitter {
    ZNV_DECLARE_CLASS(SAnimCoverEmitter)
public:
    // The character's flag word bit that the cover flag's bit 0 goes into.
    enum : uint32_t { CHARACTER_COVER_STYLE = 1u << 14 };

    SAnimCoverEmitter();
    ~SAnimCoverEmitter() override;

    void Serialize(SArchive& archive) override;
    int Clone(SGraphicObject* target) override;
    uint32_t GetMemBytes() override;
    void Update(float dt) override;
    void Render(IRenderInterface* ri, SViewport* viewport) override;

    // The character covered now: the effect's bound node when that is one, else the character the
    // effect hangs on; null without either.
    SSkeletalInstance* FindCharacter() const;
    // Takes a reference on material (null clears) and drops the one held before.
    void SetCoverMaterial(SMaterial* material);

    uint32_t m_CoverFlag = 1;
    uint32_t m_FadeTarget = 0;
    int32_t m_TargetId = -1;  // not stored
    uint32_t m_DrawWithMaterial = 0;
    SMaterial* m_CoverMaterial = nullptr;  // one reference
    uint32_t m_ApplyColor = 1;

private:
    bool m_bCoverLogged = false;  // the first character covered is logged once
};

// SAnimCoverEmitter: its body, the cover colour handed to the character and its clean-up.
#include "engine/effect/emitters/anim_cover_emitter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/graphic_log.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/effect/body_io.h"
#include "engine/effect/effect.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/material.h"
#include "engine/skeletal/skeletal_instance.h"

// Each update looks up the character the effect is bound to or hangs on, derives a colour from
// particle slot 0 and hands it over as a cover request, along with the character's transparency
// and alpha. Render looks the character up again and draws it with the cover material once that
// has loaded. m_TargetId carries the last covered character from Update to the destructor, which
// undoes the fade. The material is held by one reference, kept balanced by SetCoverMaterial,
// Serialize and the destructor.
ZNV_IMPLEMENT_CLASS(SAnimCoverEmitter)

namespace {

uint32_t CoverPackArgb(const float c[4])
{
    uint32_t bytes[4];
    for (int i = 0; i < 4; ++i) {
        const float v = c[i] * 255.0f;
        // Channels outside 0..1 are held to a byte so that one cannot spill into its neighbour.
        bytes[i] = v >= 255.0f ? 255u : (v > 0.0f ? static_cast<uint32_t>(v) : 0u);
    }
    return bytes[3] << 24 | bytes[0] << 16 | bytes[1] << 8 | bytes[2];
}

SSkeletalInstance* CoverAsCharacter(SSceneNode* node)
{
    // The kind check is what makes the downcast below valid; a node of another class counts as no
    // character.
    if (node == nullptr || !node->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance)))
        return nullptr;
    return static_cast<SSkeletalInstance*>(node);
}

}  // namespace

SAnimCoverEmitter::SAnimCoverEmitter() { m_MaxParticles = 1; }

SAnimCoverEmitter::~SAnimCoverEmitter()
{
    // The character is looked up by id instead of being kept as a pointer, so one that has gone
    // since the last update is simply not found.
    if (m_FadeTarget && m_TargetId != -1) {
        SGraphic* graphic = SGraphic::Instance();
        SSceneNode* node = graphic ? graphic->FindSceneNode(m_TargetId) : nullptr;
        if (node == nullptr && m_pOwner != nullptr && m_pOwner->GetScene() != nullptr)
            node = m_pOwner->GetScene()->FindSceneNode(m_TargetId);
        if (node != nullptr) {
            node->SetTransparent(0);
            node->SetAlpha(1.0f);
        }
    }
    SetCoverMaterial(nullptr);
}

void SAnimCoverEmitter::SetCoverMaterial(SMaterial* material)
{
    // The new reference is taken before the old one is dropped, so setting the material already
    // held cannot free it in between.
    if (material)
        material->AddRef();
    if (m_CoverMaterial)
        m_CoverMaterial->Release();
    m_CoverMaterial = material;
}

void SAnimCoverEmitter::Serialize(SArchive& archive)
{
    SParticleEmitter::Serialize(archive);
    SBodyIO io(archive);
    io.Fields(m_CoverFlag, m_FadeTarget, m_DrawWithMaterial, m_ApplyColor);
    if (io.Storing()) {
        SWriteObjectRef(archive, m_CoverMaterial);
    } else if (io.Ok()) {
        SGraphicObject* material = nullptr;
        SReadObjectRef(archive, &material);
        // The object read arrives with a reference that this emitter takes over, hence no AddRef
        // below. The material held before has to be released first or its reference would leak.
        SetCoverMaterial(nullptr);
        // A reference of another class is dropped.
        if (material && material->IsKindOf(&ZNV_RUNTIME_CLASS(SMaterial)))
            m_CoverMaterial = static_cast<SMaterial*>(material);
        else if (material)
            material->Release();
    }
}

int SAnimCoverEmitter::Clone(SGraphicObject* target)
{
    if (!SParticleEmitter::Clone(target) || !target->IsKindOf(&ZNV_RUNTIME_CLASS(SAnimCoverEmitter)))
        return 0;
    SAnimCoverEmitter* to = static_cast<SAnimCoverEmitter*>(target);
    to->m_CoverFlag = m_CoverFlag;
    to->m_FadeTarget = m_FadeTarget;
    // The material is shared, not copied; the setter gives the clone its own reference, which its
    // destructor releases.
    to->SetCoverMaterial(m_CoverMaterial);
    to->m_ApplyColor = m_ApplyColor;
    to->m_DrawWithMaterial = m_DrawWithMaterial;
    return 1;
}

uint32_t SAnimCoverEmitter::GetMemBytes()
{
    return SParticleEmitter::GetMemBytes() + sizeof(*this) + (m_CoverMaterial ? m_CoverMaterial->GetMemBytes() : 0);
}

SSkeletalInstance* SAnimCoverEmitter::FindCharacter() const
{
    const SEffect* owner = m_pOwner;
    if (owner == nullptr)
        return nullptr;
    const int32_t bound = owner->GetFollowedNode();
    // A bound node that the scene finds settles the result, even when it is no character. The
    // attached character is tried only without a bound id, without a scene or when the id is
    // unknown there.
    if (bound != -1 && owner->GetScene() != nullptr) {
        if (SSceneNode* node = owner->GetScene()->FindSceneNode(bound))
            return CoverAsCharacter(node);
    }
    return CoverAsCharacter(owner->GetSkeletalAttach());
}

void SAnimCoverEmitter::Update(float dt)
{
    if (m_bHidden)
        return;
    SParticleEmitter::Update(dt);
    SSkeletalInstance* character = FindCharacter();
    if (character == nullptr || m_nHighWater < 1) {
        m_TargetId = -1;
        return;
    }
    m_pOwner->SetLocalBox(character->GetLocalBox());
    m_TargetId = character->GetID();
    if (!m_ApplyColor || m_Particles.empty() || !(m_Particles[0].m_Flags & SParticle::FLAG_ALIVE))
        return;
    const SParticle& p = m_Particles[0];
    float c[4] = {p.m_Color[0], p.m_Color[1], p.m_Color[2], p.m_Color[3]};
    // Only a fading cover works its colour out from curve, tint and opacity; otherwise the
    // particle's colour goes on unchanged apart from the effect's own fade.
    if (m_FadeTarget) {
        // The share of life used up: age 0.5 of life 2 gives 0.25. A zero life would divide by
        // zero, so it counts as 0 and the curve is skipped.
        float t = p.m_Life != 0.0f ? p.m_Age / p.m_Life : 0.0f;
        t = std::max(0.0f, std::min(1.0f, t));
        if (m_UseColorCurve && p.m_Life != 0.0f && !m_ColorCurve.empty()) {
            float keyed[4];
            // A time past the last key keeps the particle's colour.
            if (SEvalCurve(m_ColorCurve, t, m_ColorCurveRepeat, m_ColorSpline != 0, 1.0f, keyed))
                for (int i = 0; i < 4; ++i)
                    c[i] = keyed[i];
        }
        // Reads x, y and z of the tint as an array, which relies on them lying next to each other.
        // Alpha is not tinted.
        for (int i = 0; i < 3; ++i)
            c[i] *= (&p.m_Tint.x)[i];
        if (m_Opacity < 1.0f)
            for (float& v : c)
                v *= m_Opacity;
    }
    if (m_pOwner->GetFadeFlags() & SSceneNode::FADE_ACTIVE)
        for (float& v : c)
            v *= m_pOwner->GetFadeAlpha();
    // The character fades as the cover fills in: a cover alpha of 0.75 leaves the character at
    // 0.25.
    character->SetTransparent(m_FadeTarget & 1);
    character->SetAlpha(m_FadeTarget ? 1.0f - c[3] : 1.0f);
    // The cover request the character, and every character it carries, takes up at its next update.
    character->SetFlag(CHARACTER_COVER_STYLE, (m_CoverFlag & 1) != 0);
    const uint32_t argb = CoverPackArgb(c);
    character->SetCoverRequest(true, argb);
    if (!m_bCoverLogged) {
        m_bCoverLogged = true;
        SGraphicLogLine() << "Effect " << m_pOwner->GetEffectResName() << " Covers Node " << character->GetID()
                          << " Colour " << int((argb >> 16) & 0xFF) << "," << int((argb >> 8) & 0xFF) << ","
                          << int(argb & 0xFF) << "," << int(argb >> 24);
    }
}

void SAnimCoverEmitter::Render(IRenderInterface* ri, SViewport* viewport)
{
    SSkeletalInstance* character = m_bHidden || !m_bVisible ? nullptr : FindCharacter();
    if (character == nullptr || !m_DrawWithMaterial || m_CoverMaterial == nullptr)
        return;
    // Drawing starts with the first frame that finds the material loaded. Until then a frame
    // either runs the wait hook or asks for the load, and a failed load is not asked for again.
    if (m_CoverMaterial->IsLoadPending())
        m_CoverMaterial->WaitLoadHook();
    else if (m_CoverMaterial->IsLoaded())
        character->DrawWithMaterial(ri, viewport, m_CoverMaterial);
    else if (!m_CoverMaterial->IsLoadFailed())
        m_CoverMaterial->RequestAsyncLoad();
}

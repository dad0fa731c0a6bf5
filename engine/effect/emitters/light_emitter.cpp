// SLightEmitter: its body and the light it keeps in the effect's scene.
#include "engine/effect/emitters/light_emitter.h"

#include <algorithm>

#include "engine/core/graphic_log.h"
#include "engine/core/light.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/effect/body_io.h"
#include "engine/effect/effect.h"

// Keeps one scene light in step with particle 0. Init cuts the pool to one slot and creates the
// light, switched off, in the owner's scene. Update runs the base emitter first, then copies the
// particle's colour and size to the light and moves it to the owner's position. m_Light holds a
// reference of its own, so the destructor both takes the node out of the scene and releases it.
ZNV_IMPLEMENT_CLASS(SLightEmitter)

namespace {

// Input order is r, g, b, a; the result is packed as ARGB with fractions cut off. {1, 0.5, 0, 1}
// gives 255, 127, 0, 255, hence 0xFFFF7F00. A NaN fails both comparisons and becomes 0.
uint32_t LightPackArgb(const float c[4])
{
    uint32_t bytes[4];
    for (int i = 0; i < 4; ++i) {
        const float v = c[i] * 255.0f;
        // Channels outside 0..1 are held to a byte so that one cannot spill into its neighbour.
        bytes[i] = v >= 255.0f ? 255u : (v > 0.0f ? static_cast<uint32_t>(v) : 0u);
    }
    return bytes[3] << 24 | bytes[0] << 16 | bytes[1] << 8 | bytes[2];
}

}  // namespace

SLightEmitter::~SLightEmitter()
{
    if (m_Light == nullptr)
        return;
    // The owner's scene is preferred; the light's own scene serves when the owner is gone or in no
    // scene.
    SOctreeSceneManager* scene = m_pOwner != nullptr ? m_pOwner->GetScene() : nullptr;
    if (scene == nullptr)
        scene = m_Light->GetScene();
    if (scene != nullptr)
        scene->RemoveSceneNode(m_Light);
    else
        SGraphicLogLine() << "Light Is Not Free!";
    m_Light->Release();
    m_Light = nullptr;
}

SLight* SLightEmitter::GetLight() const
{
    // Init keeps whatever node the scene created, so the class is checked before the cast.
    if (m_Light == nullptr || !m_Light->IsKindOf(&ZNV_RUNTIME_CLASS(SLight)))
        return nullptr;
    return static_cast<SLight*>(m_Light);
}

void SLightEmitter::Serialize(SArchive& archive)
{
    SParticleEmitter::Serialize(archive);
    SBodyIO io(archive);
    io.Fields(m_LightParamA, m_LightParamB, m_LightParamC);
}

int SLightEmitter::Clone(SGraphicObject* target)
{
    if (!SParticleEmitter::Clone(target) || !target->IsKindOf(&ZNV_RUNTIME_CLASS(SLightEmitter)))
        return 0;
    SLightEmitter* to = static_cast<SLightEmitter*>(target);
    to->m_LightParamA = m_LightParamA;
    to->m_LightParamB = m_LightParamB;
    to->m_LightParamC = m_LightParamC;
    return 1;
}

uint32_t SLightEmitter::GetMemBytes() { return SParticleEmitter::GetMemBytes() + sizeof(*this); }

void SLightEmitter::Init(int capacity)
{
    // The requested capacity is ignored, since only slot 0 ever drives the light.
    SParticleEmitter::Init(1);
    // A repeated Init keeps the light it already has, and parameters changed since then do not
    // reach it here.
    if (m_Light != nullptr || m_pOwner == nullptr || m_pOwner->GetScene() == nullptr)
        return;
    SSceneNode* node = m_pOwner->GetScene()->CreateSceneNode("SLight");
    if (node == nullptr)
        return;
    if (node->IsKindOf(&ZNV_RUNTIME_CLASS(SLight))) {
        SLight* light = static_cast<SLight*>(node);
        // The light starts dark and is switched on by the first Update that finds the particle
        // alive.
        light->m_Enabled = 0;
        light->m_KeepColour = 1;
        light->UpdateBound();
        light->m_LightType = SLight::TYPE_POINT;
        light->UpdateBound();
        light->m_ShadeParam1 = m_LightParamA;
        light->m_Attenuation = m_LightParamB;
        light->m_ShadeParam2 = m_LightParamC;
        // The box must hold the light at its largest. A size of 100 with curve keys 0.5 and 2
        // gives a half-width of 200; keys all below 1 leave it at 100, because the factor starts
        // at 1.
        float d = m_SizeRange.x.Max();
        if (m_UseSizeCurve) {
            float largest = 1.0f;
            for (const SVector3Scale& key : m_SizeCurve)
                largest = std::max(largest, key.x);
            d *= largest;
        }
        light->SetLocalBox(SBox(SVector3(-d, -d, -d), SVector3(d, d, d)));
    }
    // This reference is the emitter's own and is released in the destructor.
    node->AddRef();
    m_Light = node;
}

void SLightEmitter::ClearParticles()
{
    SParticleEmitter::ClearParticles();
    if (SLight* light = GetLight())
        light->m_Enabled = 0;
}

void SLightEmitter::Update(float dt)
{
    if (m_bHidden)
        return;
    SParticleEmitter::Update(dt);
    SEffect* owner = m_pOwner;
    if (m_Light == nullptr || owner == nullptr)
        return;
    // A light that is in no scene joins the owner's as soon as the owner has one.
    if (m_Light->GetScene() == nullptr && owner->GetScene() != nullptr)
        owner->GetScene()->AddSceneNode(m_Light);
    SLight* light = GetLight();
    if (m_nHighWater < 1 || m_Particles.empty()) {
        if (light) {
            light->m_Enabled = 0;
            light->SetPosition(owner->GetPosition());
        }
        return;
    }
    const SParticle& p = m_Particles[0];
    if (light) {
        float c[4] = {p.m_Color[0], p.m_Color[1], p.m_Color[2], p.m_Color[3]};
        if (p.m_Flags & SParticle::FLAG_ALIVE) {
            // A fading owner scales all four channels, so the light dims along with the effect.
            if (owner->GetFadeFlags() & SSceneNode::FADE_ACTIVE)
                for (float& v : c)
                    v *= owner->GetFadeAlpha();
            light->m_Colour = SColorI::FromARGB(LightPackArgb(c));
            light->m_Enabled = 1;
        } else {
            light->m_Colour = SColorI::FromARGB(LightPackArgb(c));
            light->m_Enabled = 0;
        }
        light->UpdateBound();
        light->m_Range = p.m_Size.x;
        light->UpdateBound();
        if (light->m_Enabled && !m_bOnLogged) {
            m_bOnLogged = true;
            SGraphicLogLine() << "Effect " << owner->GetEffectResName() << " Light On " << int(light->m_Colour.r) << ","
                              << int(light->m_Colour.g) << "," << int(light->m_Colour.b) << " Range "
                              << int(light->m_Range);
        }
    }
    // This stands outside the class check, so a node that is no SLight still follows the owner.
    m_Light->SetPosition(owner->GetPosition());
    m_Light->NotifyTransformChanged();
}

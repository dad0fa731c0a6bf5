// SEffect: the emitter list and what the emitters read of their owner.
#include "engine/effect/effect.h"

#include <algorithm>
#include <cstring>

#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_services.h"
#include "engine/effect/effect_trigger.h"
#include "engine/effect/particle_emitter.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/iaudio_system.h"
#include "engine/graphic/material.h"

ZNV_IMPLEMENT_CLASS(SEffect)

SEffect::SEffect()
{
    m_LocalBox = SBox(SVector3(-50, -50, -50), SVector3(50, 50, 50));
}

SSceneNode* SEffect::GetSkeletalAttach() const
{
    SSceneNode* owner = m_pSkeletalAttach;
    // A carrier forgets its effects when it detaches them (the character does so as it dies);
    // without an id the setter answers for the character's life.
    if (owner == nullptr || owner == GetAttachedTo() || m_nSkeletalAttachId == -1)
        return owner;
    if (SOctreeSceneManager* scene = GetScene())
        if (scene->FindSceneNode(m_nSkeletalAttachId) == owner)
            return owner;
    ISceneServices* services = SGetSceneServices();
    return services && services->FindSceneNode(m_nSkeletalAttachId) == owner ? owner : nullptr;
}

SEffect::~SEffect()
{
    // Leaves its carrier while still an effect, so the carrier's ribbons and owner links let go.
    if (SSceneNode* carrier = GetAttachedTo())
        carrier->DetachNode(this);
    if (IAudioSystem* audio = SGraphic::GetExistingAudioSystem())
        audio->StopMatchedSound(this, nullptr, -1);
    RemoveAllEmitters();
    if (m_pEffectRes) {
        m_pEffectRes->Release();
        m_pEffectRes = nullptr;
    }
    for (SMaterial* m : m_EffectMaterials)
        if (m)
            m->Release();
    m_EffectMaterials.clear();
    for (SGraphicObject* t : m_Triggers)
        if (t)
            t->Release();
    m_Triggers.clear();
}

SParticleEmitter* SEffect::FindEmitterByName(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (SParticleEmitter* e : m_Emitters)
        if (e && std::strcmp(e->GetName(), name) == 0)
            return e;
    return nullptr;
}

SParticleEmitter* SEffect::FindEmitterById(int32_t id) const
{
    for (SParticleEmitter* e : m_Emitters)
        if (e && e->GetID() == id)
            return e;
    return nullptr;
}

SParticleEmitter* SEffect::GetEmitter(int index) const
{
    return index >= 0 && index < static_cast<int>(m_Emitters.size()) ? m_Emitters[static_cast<size_t>(index)] : nullptr;
}

int SEffect::AddEmitter(SParticleEmitter* emitter)
{
    if (emitter == nullptr)
        return 0;
    if (std::find(m_Emitters.begin(), m_Emitters.end(), emitter) != m_Emitters.end())
        return 1;
    emitter->m_pOwner = this;
    emitter->AddRef();
    m_Emitters.push_back(emitter);
    return 1;
}

int SEffect::RemoveEmitter(int index)
{
    if (index < 0 || index >= static_cast<int>(m_Emitters.size()))
        return 0;
    SParticleEmitter* e = m_Emitters[static_cast<size_t>(index)];
    m_Emitters.erase(m_Emitters.begin() + index);
    if (e) {
        e->m_pOwner = nullptr;
        e->Release();
    }
    return 1;
}

void SEffect::RemoveAllEmitters()
{
    std::vector<SParticleEmitter*> emitters;
    emitters.swap(m_Emitters);
    for (SParticleEmitter* e : emitters) {
        if (e) {
            if (e->m_pOwner == this)
                e->m_pOwner = nullptr;
            e->Release();
        }
    }
}

void SEffect::UpdateEmitters(float dt)
{
    for (SParticleEmitter* e : m_Emitters)
        if (e)
            e->Update(dt);
}

void SEffect::OfferHits()
{
    // One event a frame for each emitter whose particles met the world, however many steps the
    // frame took; effects an emitter carries offer theirs with their owner's.
    for (size_t i = 0; i < m_Emitters.size(); ++i) {
        SParticleEmitter* e = m_Emitters[i];
        if (e && e->m_nPendingHits) {
            e->m_nPendingHits = 0;
            OfferEvent(SEffectTrigger::EVENT_PARTICLE_HIT, static_cast<unsigned>(i));
        }
    }
    for (size_t i = 0; i < m_Emitters.size(); ++i)
        if (SParticleEmitter* e = m_Emitters[i])
            e->OfferCarriedHits();
}

void SEffect::RenderFast(IRenderInterface* ri, SViewport* viewport, int32_t vertexBuffer, int32_t indexBuffer)
{
    for (SParticleEmitter* e : m_Emitters)
        if (e)
            e->RenderFast(ri, viewport, vertexBuffer, indexBuffer);
}

void SEffect::MergeLocalBox(const SBox& box)
{
    m_LocalBox.Merge(box);
    m_bWorldBoxDirty = 1;
}

void SEffect::GrowLocalBox(const SVector3& point)
{
    m_LocalBox.Merge(point);
    m_bWorldBoxDirty = 1;
}

bool SEffect::IsStarting() const
{
    // Until its first update copies its resource's emitters or asks the loader for them, nothing
    // else says it is on its way.
    if (!m_nLoaded) return !m_bUpdated && !m_nLoadFailed && !IsRemoved();
    for (int i = 0; i < GetEmitterCount(); ++i)
        if (const SParticleEmitter* emitter = GetEmitter(i))
            if (emitter->IsStarting()) return true;
    return false;
}

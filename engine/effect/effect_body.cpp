// SEffect's resource body, the resource link, cloning a resource into an instance and load completion.
#include <cstring>

#include "engine/core/graphic_log.h"
#include "engine/core/resource_cache.h"
#include "engine/effect/body_io.h"
#include "engine/effect/effect.h"
#include "engine/effect/particle_emitter.h"
#include "engine/graphic/material.h"

namespace {

// Embedded objects of one class (triggers, emitters): a list that keeps null slots. A trigger of
// another class or an unknown class fails the load (the record has no length to skip it by);
// an emitter entry of another class becomes a null slot.
template <class T>
void SerializeEmbeddedList(SBodyIO& io, std::vector<T*>& list, const SCRuntime* kind, bool failOnOtherClass)
{
    uint32_t count = 0;
    if (!io.Count(count, list.size(), 4))
        return;
    if (io.Storing()) {
        for (T* object : list)
            SWriteEmbeddedObject(io.Archive(), object);
        return;
    }
    for (T* object : list)
        if (object)
            object->Release();
    // Each slot is null before the first read, so a load that fails midway leaves nulls that the
    // loops over these lists skip, not stray pointers.
    list.assign(count, nullptr);
    for (uint32_t i = 0; i < count && io.Ok(); ++i) {
        SGraphicObject* object = nullptr;
        SReadEmbeddedObject(io.Archive(), &object);
        if (object && object->IsKindOf(kind)) {
            // The reference that came with the read passes to the list, so there is no AddRef
            // here.
            list[i] = static_cast<T*>(object);
        } else if (object) {
            // The slot stays null and later entries keep their index: with the second of three
            // emitters of another class, the list is first, null, third.
            object->Release();
            if (failOnOtherClass)
                SArFail("Unexpected Embedded Class");
        }
    }
}

}  // namespace

// One routine both reads and writes, with SBodyIO choosing the direction, so the order of the
// calls is the file layout. Moving, adding or dropping a field breaks existing files unless a
// version check guards it, as for the map-height flag.
void SEffect::Serialize(SArchive& archive)
{
    SSceneNode::Serialize(archive);
    SBodyIO io(archive);
    const int version = io.Storing() ? static_cast<int>(SRESOURCE_VERSION) : io.Version();
    io.Fields(m_bLoop, m_OffsetRange, m_ReplayInterval);
    // Placeholders hold two positions in the layout: zeros go out when storing, and whatever a
    // file has there is read and dropped.
    uint32_t reserved = 0;
    io.Fields(reserved, m_nBodyTargetMode);
    float reservedF = 0.0f;
    io.F32(reservedF);
    SerializeEmbeddedList(io, m_Triggers, &ZNV_RUNTIME_CLASS(SEffectTrigger), true);
    io.F32s(m_StoredA, 15);
    for (uint32_t& v : m_StoredB)
        io.U32(v);
    io.Fields(m_fFlightSpeed, m_nReplayCount, m_bStartAtSourceCentre);
    for (uint32_t& v : m_StoredC)
        io.U32(v);
    io.Fields(m_fFlightTime, m_fLightInfluence, m_nStored23, m_bTimeDilationRequest, m_fTimeDilationDuration,
              m_fTimeDilationFactor, m_nStored27, m_nStored28, m_bScaleEnabled, m_fScaleMax, m_fFadeOutTime,
              m_fScaleMin);
    uint32_t count = 0;
    if (io.Count(count, m_NotifyTimes.size(), 4)) {
        // Only a load resizes the list; storing walks the values already there. A file with a
        // count of 3 gives three zeros, which the loop below then overwrites.
        if (!io.Storing())
            m_NotifyTimes.assign(count, 0.0f);
        for (float& t : m_NotifyTimes)
            io.F32(t);
    }
    io.U32(m_bDilationEnabled);
    if (io.Count(count, m_Dilations.size(), 8)) {
        if (!io.Storing())
            m_Dilations.assign(count, SEffectDilation());
        for (SEffectDilation& d : m_Dilations) {
            io.Fields(d.m_fRate, d.m_fTime);
        }
    }
    io.Fields(m_fStored36, m_bLink);
    io.Text(m_strSourcePoint);
    io.Text(m_strTargetPoint);
    io.Fields(m_nSourceSearchMask, m_nTargetSearchMask, m_StoredD);
    io.Text(m_strStored49);
    io.Fields(m_StoredE, m_nStored58, m_fStored59, m_fStored60, m_nStored61);
    // A version 331 file has no such field, so the flag keeps its current value. Reading it anyway
    // would swallow the start of the emitter list and shift all that follows.
    if (version >= VERSION_MAP_HEIGHT)
        io.U32(m_bMapHeight);
    // This fills the list directly, without AddEmitter, so the emitters have no owner set until
    // FileOverlapAsynComplete gives them one.
    SerializeEmbeddedList(io, m_Emitters, &ZNV_RUNTIME_CLASS(SParticleEmitter), false);
    if (io.Count(count, m_EffectMaterials.size(), 4)) {
        if (io.Storing()) {
            for (SMaterial* m : m_EffectMaterials)
                SWriteObjectRef(archive, m);
        } else {
            // Loading replaces the list, so the references it held go first. The new ones are kept
            // until the destructor or another load releases them.
            for (SMaterial* m : m_EffectMaterials)
                if (m)
                    m->Release();
            m_EffectMaterials.assign(count, nullptr);
            for (uint32_t i = 0; i < count && io.Ok(); ++i) {
                SGraphicObject* object = nullptr;
                SReadObjectRef(archive, &object);
                if (object && object->IsKindOf(&ZNV_RUNTIME_CLASS(SMaterial)))
                    m_EffectMaterials[i] = static_cast<SMaterial*>(object);
                else if (object)
                    object->Release();
            }
        }
    }
}

void SEffect::SetEffectRes(const char* name)
{
    if (m_pEffectRes) {
        m_pEffectRes->Release();
        m_pEffectRes = nullptr;
    }
    // The lookup returns a reference for its caller, which the link simply keeps. A null name
    // gives null, and so the link stays dropped.
    m_pEffectRes = FindEffectRes(name);
}

SEffect* SEffect::FindEffectRes(const char* name)
{
    SResourceCache* cache = SGetResourceCache();
    if (name == nullptr || cache == nullptr)
        return nullptr;
    SGraphicObject* object = cache->GetOrCreate("SEffect", name, 1);
    // GetOrCreate's reference goes on to the caller. An object of another class is given back
    // below and reported as null, like a missing cache.
    if (object && object->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect)))
        return static_cast<SEffect*>(object);
    if (object)
        object->Release();
    return nullptr;
}

void SEffect::ShareEffectRes(SEffect* res)
{
    if (res == m_pEffectRes)
        return;
    // The new reference is taken before the old one is dropped, in case the old resource's release
    // would let go of the last hold on the new one.
    if (res)
        res->AddRef();
    if (m_pEffectRes)
        m_pEffectRes->Release();
    m_pEffectRes = res;
}

const char* SEffect::GetEffectResName() const { return m_pEffectRes ? m_pEffectRes->GetName() : nullptr; }

void SEffect::SerializeEffectRes(SArchive& archive)
{
    if (archive.IsStoring()) {
        SWriteObjectRef(archive, m_pEffectRes);
        return;
    }
    SGraphicObject* object = nullptr;
    SReadObjectRef(archive, &object);
    // The old link goes even when the read yields nothing or an object of another class; the
    // effect then has no resource.
    if (m_pEffectRes)
        m_pEffectRes->Release();
    m_pEffectRes = nullptr;
    if (object && object->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect)))
        m_pEffectRes = static_cast<SEffect*>(object);
    else if (object)
        object->Release();
}

// Triggers and effect materials are not copied here: they belong to the shared resource, and
// OfferEvent looks for triggers there.
int SEffect::Clone(SGraphicObject* target)
{
    SSceneNode::Clone(target);
    if (target == nullptr || !target->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect))) {
        SGraphicLogLine() << "error : Clone Effect failure, it is not effect:  " << GetName();
        return 0;
    }
    SEffect* to = static_cast<SEffect*>(target);
    to->m_bLoop = m_bLoop;
    to->m_OffsetRange = m_OffsetRange;
    to->m_ReplayInterval = m_ReplayInterval;
    std::memcpy(to->m_StoredA, m_StoredA, sizeof(m_StoredA));
    std::memcpy(to->m_StoredB, m_StoredB, sizeof(m_StoredB));
    to->m_fFlightSpeed = m_fFlightSpeed;
    to->m_nReplayCount = m_nReplayCount;
    to->m_bStartAtSourceCentre = m_bStartAtSourceCentre;
    std::memcpy(to->m_StoredC, m_StoredC, sizeof(m_StoredC));
    to->m_fFlightTime = m_fFlightTime;
    to->m_fLightInfluence = m_fLightInfluence;
    to->m_bTimeDilationRequest = m_bTimeDilationRequest;
    to->m_fTimeDilationDuration = m_fTimeDilationDuration;
    to->m_fTimeDilationFactor = m_fTimeDilationFactor;
    to->m_nStored27 = m_nStored27;
    to->m_nStored28 = m_nStored28;
    to->m_bScaleEnabled = m_bScaleEnabled;
    to->m_fScaleMax = m_fScaleMax;
    to->m_fFadeOutTime = m_fFadeOutTime;
    to->m_fScaleMin = m_fScaleMin;
    to->m_NotifyTimes = m_NotifyTimes;
    to->m_bDilationEnabled = m_bDilationEnabled;
    to->m_Dilations = m_Dilations;
    to->m_fStored36 = m_fStored36;
    to->m_bLink = m_bLink;
    // Socket names and search masks matter to links alone; for any other effect the target keeps
    // the values it had.
    if (m_bLink) {
        to->m_strSourcePoint = m_strSourcePoint;
        to->m_strTargetPoint = m_strTargetPoint;
        to->m_nSourceSearchMask = m_nSourceSearchMask;
        to->m_nTargetSearchMask = m_nTargetSearchMask;
    }
    to->m_bMapHeight = m_bMapHeight;
    // Clones are appended to whatever the target already holds, so cloning twice into one target
    // doubles its emitters.
    to->m_Emitters.reserve(to->m_Emitters.size() + m_Emitters.size());
    for (SParticleEmitter* source : m_Emitters) {
        if (source == nullptr)
            continue;
        // Creating from the source's runtime class keeps a derived emitter's own type.
        SObject* created = SCRuntime::CreateObject(source->GetClass());
        if (created == nullptr)
            continue;
        if (created->IsKindOf(&ZNV_RUNTIME_CLASS(SParticleEmitter))) {
            SParticleEmitter* e = static_cast<SParticleEmitter*>(created);
            e->SetName(source->GetName());
            source->Clone(e);
            to->AddEmitter(e);
        }
        // AddEmitter took its own reference, so this drops just the one from creation. An object
        // that turned out to be no emitter is let go here.
        created->Release();
    }
    to->m_bEmittersCloned = 1;
    return 1;
}

void SEffect::FileOverlapAsynComplete(const void* data, uint32_t result)
{
    m_nLoadPending = 0;
    if (result != 0) {
        // Three outcomes: 0 is a failure, 0xFFFFFFFF clears both flags, and any other result, such
        // as 1, marks the effect loaded. With both flags clear, IsStarting still answers true
        // until the first update, unless the node is removed.
        m_nLoaded = result != 0xFFFFFFFFu ? 1 : 0;
        m_nLoadFailed = 0;
    } else {
        SGraphicLogLine() << "SEffect Load Failed! Name : " << GetName();
        m_nLoaded = 0;
        m_nLoadFailed = 1;
    }
    // Runs after a failure too, so emitters from a partly read list also get their owner.
    for (SParticleEmitter* e : m_Emitters)
        if (e)
            e->m_pOwner = this;
}

// Strings count by length and vectors by capacity, spare room included. Emitters add their own
// memory, while triggers and materials add only their pointer slots.
uint32_t SEffect::GetMemBytes()
{
    size_t bytes = SSceneNode::GetMemBytes() + sizeof(SEffect) + m_strSourcePoint.size() + m_strTargetPoint.size() +
                   m_strStored49.size() + m_strHitAction.size() + m_strAttachName.size() + m_strAttachParam.size() +
                   m_Emitters.capacity() * sizeof(SParticleEmitter*) + m_Triggers.capacity() * sizeof(void*) +
                   m_EffectMaterials.capacity() * sizeof(void*) + m_NotifyTimes.capacity() * sizeof(float) +
                   m_Dilations.capacity() * sizeof(SEffectDilation);
    for (SParticleEmitter* e : m_Emitters)
        if (e)
            bytes += e->GetMemBytes();
    return static_cast<uint32_t>(bytes);
}

// SEffectEmitter: its body, the child effects, their placement on the particles and their drawing.
#include "engine/effect/emitters/effect_emitter.h"

#include "engine/core/graphic_log.h"
#include "engine/core/resource_cache.h"
#include "engine/effect/body_io.h"
#include "engine/effect/effect.h"
#include "engine/effect/emitter_draw.h"

// Runs one child effect per particle slot. Reading the body asks the cache for the named resource
// early, Init makes the children and links them all to that one resource, and a spawn replays the
// child of its slot. Update lets the base emitter move the particles first, then copies each
// living particle's transform onto its child and ticks it. Moving, drawing and the starting test
// pick children through LiveChild, so a dead particle's child stands still and unseen. m_Effects
// is indexed by particle slot like m_Particles, and ReleaseChildren gives back the reference each
// non-null entry holds.
ZNV_IMPLEMENT_CLASS(SEffectEmitter)

namespace {

SVector3 EffectPerAxis(const SVector3& a, const SVector3& b) { return SVector3(a.x * b.x, a.y * b.y, a.z * b.z); }

}  // namespace

SEffectEmitter::SEffectEmitter() { m_SizeRange = SRangeVector(1.0f); }

SEffectEmitter::~SEffectEmitter() { ReleaseChildren(); }

void SEffectEmitter::ReleaseChildren()
{
    for (SEffect*& child : m_Effects) {
        if (child)
            child->Release();
        child = nullptr;
    }
    m_Effects.clear();
}

bool SEffectEmitter::ResourceName(const std::string& fileName, std::string* out)
{
    // The cut is at the last '.', so "a.b.eff" gives "a.b". A dot at index 256 or beyond is
    // refused like a missing one, and *out is then left untouched.
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot >= MAX_RESOURCE_NAME)
        return false;
    *out = fileName.substr(0, dot);
    return true;
}

void SEffectEmitter::Serialize(SArchive& archive)
{
    SParticleEmitter::Serialize(archive);
    SBodyIO io(archive);
    io.Text(m_EffectName);
    io.Fields(m_AlignToDirection, m_Reserved);
    // Only a body that was read through without an error has a name worth asking for; storing
    // requests nothing.
    if (!io.Storing() && io.Ok())
        RequestChildResource();
}

void SEffectEmitter::RequestChildResource() const
{
    // The children ask for their resource only at their first update, which comes as their first
    // particles are born, frames after this body was read: the file is asked for now instead, with
    // the rest of what the effect names. The cache keeps it for them.
    std::string name;
    SResourceCache* cache = SGetResourceCache();
    if (cache == nullptr || !ResourceName(m_EffectName, &name))
        return;
    SGraphicObject* object = cache->GetOrCreate("SEffect", name.c_str(), 1);
    if (object == nullptr)
        return;
    // The cache may hold an object of another class under this name, which must not be queued as
    // an effect. Either way the reference got from GetOrCreate is given back below.
    if (object->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect)))
        SRequestLoadAhead(object);
    object->Release();
}

int SEffectEmitter::Clone(SGraphicObject* target)
{
    if (!SParticleEmitter::Clone(target) || target == nullptr || !target->IsKindOf(&ZNV_RUNTIME_CLASS(SEffectEmitter)))
        return 0;
    SEffectEmitter* to = static_cast<SEffectEmitter*>(target);
    // Only the settings are copied. The children stay with their owner, since each is referenced
    // by one emitter's list; the clone makes its own in Init.
    to->m_EffectName = m_EffectName;
    to->m_AlignToDirection = m_AlignToDirection;
    to->m_Reserved = m_Reserved;
    return 1;
}

void SEffectEmitter::FileOverlapAsynComplete(const void* data, uint32_t result)
{
    m_nLoadPending = 0;
    if (result == 0) {
        SGraphicLogLine() << "SEffectEmitter Load Failed! Name : " << GetName();
        m_nLoaded = 0;
        m_nLoadFailed = 1;
    } else if (result == static_cast<uint32_t>(-1)) {
        // All bits set leaves both flags clear: the emitter then counts as neither loaded nor
        // failed. Zero is the failure, and other values mean loaded.
        m_nLoaded = 0;
        m_nLoadFailed = 0;
    } else {
        m_nLoaded = 1;
        m_nLoadFailed = 0;
    }
}

uint32_t SEffectEmitter::GetMemBytes()
{
    uint32_t bytes = SParticleEmitter::GetMemBytes() + sizeof(*this) + 4 * static_cast<uint32_t>(m_Effects.size());
    for (SEffect* child : m_Effects)
        if (child)
            bytes += child->GetMemBytes();
    return bytes;
}

void SEffectEmitter::Init(int capacity)
{
    SParticleEmitter::Init(capacity);
    // Init can run again on a used emitter, so the old children go first. This comes before the
    // name check, which means an emitter without a usable name ends with an empty list.
    ReleaseChildren();
    std::string name;
    // Without a '.' there is no resource to link: the particles run and show nothing.
    if (!ResourceName(m_EffectName, &name))
        return;
    // A negative maximum gives no slots, and one above MAX_POOL_SLOTS is cut to it.
    const int32_t slots = m_MaxParticles < 0 ? 0 : (m_MaxParticles > MAX_POOL_SLOTS ? MAX_POOL_SLOTS : m_MaxParticles);
    m_Effects.assign(static_cast<size_t>(slots), nullptr);
    if (slots == 0)
        return;
    // One lookup for every child: they all play the same resource, each with its own reference.
    SEffect* res = SEffect::FindEffectRes(name.c_str());
    for (SEffect*& child : m_Effects) {
        SObject* object = SCRuntime::CreateObject(&ZNV_RUNTIME_CLASS(SEffect));
        // A slot whose child cannot be made keeps its null entry, so the index still equals the
        // particle slot; the loops over the list skip it.
        if (object == nullptr)
            continue;
        if (!object->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect))) {
            object->Release();
            continue;
        }
        child = static_cast<SEffect*>(object);
        child->m_bOwnedByEmitter = 1;
        child->ShareEffectRes(res);
    }
    // FindEffectRes handed over a reference for this function; it is dropped only after the
    // children have been linked.
    if (res)
        res->Release();
}

void SEffectEmitter::NotifySpawnParticle(uint32_t slot)
{
    if (slot >= m_Effects.size())
        return;
    SEffect* child = m_Effects[slot];
    // A child that is not loaded yet has no emitters to replay, so this spawn leaves it as it is.
    if (child == nullptr || !child->IsLoaded())
        return;
    child->ReplayEmitters();
    if (SEffect* res = child->GetEffectRes()) {
        // A child told to stop spawning gets its looping back from the resource.
        for (int i = 0; i < res->GetEmitterCount(); ++i) {
            SParticleEmitter* from = res->GetEmitter(i);
            SParticleEmitter* to = child->GetEmitter(i);
            if (from && to) {
                to->m_Respawn = from->m_Respawn;
                to->m_Loop = from->m_Loop;
            }
        }
        child->SetFinishing(false);
        child->m_bLoop = res->m_bLoop;
    }
    // Bounds gathered during the slot's previous life are dropped, so that the restarted effect
    // begins with an empty box.
    SBox none;
    none.SetNull();
    child->SetLocalBox(none);
}

SEffect* SEffectEmitter::LiveChild(int32_t slot) const
{
    // The particle pool and the child list are sized separately, so the slot is checked against
    // both before either is read.
    if (slot < 0 || static_cast<size_t>(slot) >= m_Particles.size() || static_cast<size_t>(slot) >= m_Effects.size())
        return nullptr;
    if (!(m_Particles[static_cast<size_t>(slot)].m_Flags & SParticle::FLAG_ALIVE))
        return nullptr;
    return m_Effects[static_cast<size_t>(slot)];
}

void SEffectEmitter::Update(float dt)
{
    if (m_bHidden)
        return;
    SParticleEmitter::Update(dt);
    if (m_fDelayLeft > 0.0f)
        return;
    // A name without a '.' leaves m_Effects empty while particles still live; placement is then
    // skipped as a whole.
    if (m_nHighWater > static_cast<int32_t>(m_Effects.size()))
        return;
    SEffect* owner = m_pOwner;
    const SMatrix4 toWorld = SEmitterParticleToWorld(this);
    for (int32_t i = 0; i < m_nHighWater; ++i) {
        SEffect* child = LiveChild(i);
        if (child == nullptr)
            continue;
        const SParticle& p = m_Particles[static_cast<size_t>(i)];
        const SQuaternion spin = m_UseRotation ? SParticleSpin(p) : SQuaternion();
        SQuaternion rotation;
        SVector3 scale, position;
        if (m_LocalSpace == 0) {
            // Aligning turns the child's +Y axis onto the particle's direction of travel.
            const SQuaternion direction =
                m_AlignToDirection ? SVector3(0, 1, 0).GetQuaternionTo(p.m_Direction, SVector3(0, 0, 0)) : SQuaternion();
            position = p.m_Position.TransformProject(toWorld);
            scale = p.m_Size;
            rotation = direction * spin * m_Rotation;
        } else {
            // In local space the owner's transform is read anew at every update, so the children
            // follow a moving owner. Without an owner an identity transform stands in.
            const SQuaternion O = owner ? owner->GetRotation() : SQuaternion();
            const SVector3 P = owner ? owner->GetPosition() : SVector3();
            const SVector3 S = owner ? owner->GetScale() : SVector3(1, 1, 1);
            rotation = O * spin * m_Rotation;
            scale = EffectPerAxis(S, p.m_Size);
            position = m_Rotation * (P + O * EffectPerAxis(p.m_Position, p.m_Size)) + m_Position;
        }
        // Written as the node's own fields: the effect's scalar scale stays as its resource made it.
        child->SetPosition(position);
        child->SSceneNode::SetScale(scale);
        child->SetRotation(rotation);
        child->Update(dt);
    }
    // The children's own boxes are not merged here; a fixed reach of 2000 per axis stands for them
    // in the owner's bounds.
    if (owner)
        owner->LocalBoxExpand(SVector3(2000.0f, 2000.0f, 2000.0f));
}

void SEffectEmitter::OfferCarriedHits()
{
    // This goes over every child in the list, also those whose particle has died, unlike the loops
    // that use LiveChild.
    for (SEffect* child : m_Effects)
        if (child)
            child->OfferHits();
}

bool SEffectEmitter::IsStarting() const
{
    if (SParticleEmitter::IsStarting())
        return true;
    // With fewer children than used slots Update places none, so none can be waited for.
    if (m_bHidden || m_nHighWater > static_cast<int32_t>(m_Effects.size()))
        return false;
    for (int32_t i = 0; i < m_nHighWater; ++i)
        if (const SEffect* child = LiveChild(i))
            if (child->IsStarting())
                return true;
    return false;
}

void SEffectEmitter::Render(IRenderInterface* ri, SViewport* viewport)
{
    if (m_bHidden || !m_bVisible)
        return;
    SParticleEmitter::Render(ri, viewport);
    for (int32_t i = 0; i < m_nHighWater; ++i)
        if (SEffect* child = LiveChild(i))
            child->Render(ri, viewport);
}

void SEffectEmitter::RenderFast(IRenderInterface* ri, SViewport* viewport, int32_t vertexBuffer, int32_t indexBuffer)
{
    // The base emitter's drawing is not called on this path; the same two buffers are passed on to
    // each living child.
    if (m_bHidden || !m_bVisible || m_nHighWater == 0)
        return;
    for (int32_t i = 0; i < m_nHighWater; ++i)
        if (SEffect* child = LiveChild(i))
            child->RenderFast(ri, viewport, vertexBuffer, indexBuffer);
}

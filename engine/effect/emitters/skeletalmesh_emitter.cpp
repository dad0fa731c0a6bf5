// SSkeletalmeshEmitter: its body, the character instances, their placement, actions and drawing.
#include "engine/effect/emitters/skeletalmesh_emitter.h"

#include <algorithm>

#include "engine/effect/body_io.h"
#include "engine/effect/effect.h"
#include "engine/effect/emitter_draw.h"
#include "engine/graphic/special_material.h"
#include "engine/skeletal/skel_attached.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"

// Shows each live particle as an animated character, pairing particle slot i with m_Instances[i].
// Init creates the characters and gives them mesh, lighting and material; a spawn starts the
// action on the character of its slot; Update places and advances the characters, and Render sets
// their opacity and draws them. The emitter holds a reference to the mesh and to each character.
// ClearParticles gives the characters up, so none are shown again until another Init.
ZNV_IMPLEMENT_CLASS(SSkeletalmeshEmitter)

namespace {

SVector3 SkelPerAxis(const SVector3& a, const SVector3& b) { return SVector3(a.x * b.x, a.y * b.y, a.z * b.z); }

// Ends the effects hung on a character before the character goes.
void SkelFinishAttachedEffects(SSkeletalInstance* instance)
{
    for (auto& group : instance->m_AttachedGroups)
        for (auto& entry : group.second) {
            SSkelAttached* attached = entry.second;
            SSceneNode* node = attached ? attached->m_pNode : nullptr;
            // Attached nodes of other classes are left alone, as are entries without a node.
            if (node && node->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect)))
                static_cast<SEffect*>(node)->Finish();
        }
}

}  // namespace

SSkeletalmeshEmitter::~SSkeletalmeshEmitter()
{
    // Drops the emitter's own mesh reference; the characters are released separately just after.
    SetSkeletalMesh(nullptr);
    ReleaseInstances();
}

void SSkeletalmeshEmitter::SetSkeletalMesh(SSkeletalMesh* mesh)
{
    // The new mesh is referenced before the old one is released. When both are the same object,
    // the reverse order could destroy it in between.
    if (mesh)
        mesh->AddRef();
    if (m_SkeletalMesh)
        m_SkeletalMesh->Release();
    m_SkeletalMesh = mesh;
}

void SSkeletalmeshEmitter::ReleaseInstances()
{
    for (SSkeletalInstance*& instance : m_Instances) {
        if (instance) {
            // Has to come before the Release, which may destroy the character and with it the list
            // of attached effects.
            SkelFinishAttachedEffects(instance);
            instance->Release();
        }
        instance = nullptr;
    }
    m_Instances.clear();
}

void SSkeletalmeshEmitter::Serialize(SArchive& archive)
{
    SParticleEmitter::Serialize(archive);
    SBodyIO io(archive);
    // The action name, the fields and then the mesh reference are read back in the order they are
    // stored; the order is the format.
    io.Text(m_ActionName);
    io.Fields(m_ActionRate, m_ActionLoop, m_UseParticleAlpha, m_OrientMode, m_OrientAxis, m_InstanceOffset);
    if (io.Storing()) {
        SWriteObjectRef(archive, m_SkeletalMesh);
    } else if (io.Ok()) {
        // A reference of another class is dropped.
        SSkeletalMesh* mesh = SReadObjectRefOf<SSkeletalMesh>(archive);
        SetSkeletalMesh(nullptr);
        // Assigned directly, without the AddRef of SetSkeletalMesh: the emitter keeps the
        // reference that the read returned and releases it later. The line above has already
        // released the former mesh.
        m_SkeletalMesh = mesh;
        // Read with the effect's other files, not when the first particle's character first
        // updates.
        SRequestLoadAhead(mesh);
    }
}

int SSkeletalmeshEmitter::Clone(SGraphicObject* target)
{
    if (!SParticleEmitter::Clone(target) || target == nullptr ||
        !target->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalmeshEmitter)))
        return 0;
    SSkeletalmeshEmitter* to = static_cast<SSkeletalmeshEmitter*>(target);
    to->m_ActionRate = m_ActionRate;
    to->m_ActionLoop = m_ActionLoop;
    to->m_ActionName = m_ActionName;
    to->m_UseParticleAlpha = m_UseParticleAlpha;
    to->m_OrientMode = m_OrientMode;
    to->m_OrientAxis = m_OrientAxis;
    to->m_InstanceOffset = m_InstanceOffset;
    // The copy shares the mesh and takes its own reference through the setter. Characters are not
    // copied; the target makes its own in Init.
    to->SetSkeletalMesh(m_SkeletalMesh);
    return 1;
}

uint32_t SSkeletalmeshEmitter::GetMemBytes()
{
    uint32_t bytes = SParticleEmitter::GetMemBytes() + sizeof(*this) + 4 * static_cast<uint32_t>(m_Instances.size());
    for (SSkeletalInstance* instance : m_Instances)
        if (instance)
            bytes += instance->GetMemBytes();
    return bytes;
}

void SSkeletalmeshEmitter::Init(int capacity)
{
    SParticleEmitter::Init(capacity);
    // Taken from the mesh box before the collision extent at the end of Init is worked out from
    // it. Without a mesh the former value stays.
    if (m_SkeletalMesh)
        m_HalfExtents = SEmitterBoxSize(m_SkeletalMesh->m_BoundingBox, true);
    for (SSkeletalInstance*& instance : m_Instances) {
        if (instance)
            instance->Release();
        instance = nullptr;
    }
    // Slots beyond the pool never hold a particle: no character is made for them.
    const int32_t slots = capacity < 0 ? 0 : std::min<int32_t>(capacity, m_nSlotCount);
    m_Instances.assign(static_cast<size_t>(slots), nullptr);
    for (SSkeletalInstance*& instance : m_Instances) {
        SObject* object = SCRuntime::CreateObject(&ZNV_RUNTIME_CLASS(SSkeletalInstance));
        // A failed creation leaves a null entry. The list keeps its length so that indices still
        // match particle slots, which is why the other methods test each entry.
        if (object == nullptr)
            continue;
        if (!object->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance))) {
            // An object of the wrong class is released here, since no entry will own it.
            object->Release();
            continue;
        }
        instance = static_cast<SSkeletalInstance*>(object);
        if (m_SkeletalMesh)
            instance->SetMesh(m_SkeletalMesh);
        // Lit like the effect when the emitter takes the effect's colour.
        instance->SetDynamicLighting(m_UseEffectColor != 0);
        if (m_Material) {
            m_Material->FileOverlapAsynComplete(nullptr, 1);
            instance->SetMaterial(0, m_Material);
        }
        // A fresh instance is not drawn for the UI, which is what UI-owned effects ask of it.
    }
    // Scales the collision extent by the mesh, axis by axis: an extent of (1, 1, 0.5) with half
    // extents (20, 30, 90) gives (20, 30, 45).
    m_CollisionExtentCopy = SkelPerAxis(m_CollisionExtent, m_HalfExtents);
}

void SSkeletalmeshEmitter::ClearParticles()
{
    SParticleEmitter::ClearParticles();
    // Empties the list as well, so Update and Render find no character for any slot until Init
    // fills it again.
    ReleaseInstances();
}

// The name and the rate come from the emitter, so a spawn plays whatever SetAction stored last.
void SSkeletalmeshEmitter::PlayAction(SSkeletalInstance* instance, uint32_t kind, uint32_t loop)
{
    instance->DoPlayAction(kind, m_ActionName.c_str(), loop, "", 2, m_ActionRate, 0.5f, 0, 0.2f, 0, SQuaternion());
}

void SSkeletalmeshEmitter::NotifySpawnParticle(uint32_t slot)
{
    // The slot may lie beyond the list, after ClearParticles for example, or its character may not
    // have been created.
    if (slot < m_Instances.size() && m_Instances[slot] != nullptr)
        PlayAction(m_Instances[slot], 0, m_ActionLoop);
}

void SSkeletalmeshEmitter::SetAction(const char* name, uint32_t loop)
{
    if (name == nullptr)
        return;
    // The loop and the stored name both work from this copy, so a name that points into
    // m_ActionName is no problem.
    const std::string action = name;
    for (SSkeletalInstance* instance : m_Instances)
        if (instance)
            instance->DoPlayAction(1, action.c_str(), loop, "", 2, m_ActionRate, 0.5f, 0, 0.2f, 0, SQuaternion());
    // Stored as well as played: characters of particles spawned later start with this action, and
    // Update asks whether it has finished.
    m_ActionName = action;
    m_ActionLoop = loop;
}

void SSkeletalmeshEmitter::Update(float dt)
{
    if (m_bHidden)
        return;
    SParticleEmitter::Update(dt);
    if (m_fDelayLeft > 0.0f)
        return;
    SEffect* owner = m_pOwner;
    // Slots at or above the high-water mark are not visited; the vector's size bounds the loop
    // too.
    const int32_t slots = std::min<int32_t>(m_nHighWater, static_cast<int32_t>(m_Particles.size()));
    for (int32_t i = 0; i < slots; ++i) {
        const SParticle& p = m_Particles[static_cast<size_t>(i)];
        if (!(p.m_Flags & SParticle::FLAG_ALIVE) || static_cast<size_t>(i) >= m_Instances.size())
            continue;
        SSkeletalInstance* n = m_Instances[static_cast<size_t>(i)];
        if (n == nullptr)
            continue;
        // Stays the identity unless the orient mode is 2 with axis 0 or 1. Axis 0 turns the
        // character's Z axis to the particle's direction, axis 1 its Y axis.
        SQuaternion direction;
        if (m_OrientMode == 2 && m_OrientAxis == 0)
            direction = SVector3(0, 0, 1).GetQuaternionTo(p.m_Direction, SVector3(0, 0, 0));
        else if (m_OrientMode == 2 && m_OrientAxis == 1)
            direction = SVector3(0, 1, 0).GetQuaternionTo(p.m_Direction, SVector3(0, 0, 0));
        const SQuaternion spin = m_UseRotation ? SParticleSpin(p) : SQuaternion();
        if (m_LocalSpace == 0) {
            // Without spin the instance is not turned at all, not even toward the direction.
            const SQuaternion rotation = m_UseRotation ? direction * spin : SQuaternion();
            // The qualified call runs the SSceneNode version, bypassing any override in the
            // character's class.
            n->SSceneNode::SetScale(p.m_Size);
            n->SetRotation(rotation);
            // The offset is turned with the character, so it stays fixed relative to the body and
            // not to the world.
            n->SetPosition(p.m_Position + rotation * m_InstanceOffset);
        } else {
            const SQuaternion O = owner ? owner->GetRotation() : SQuaternion();
            const SVector3 P = owner ? owner->GetPosition() : SVector3();
            const SVector3 S = owner ? owner->GetScale() : SVector3(1, 1, 1);
            // The particle's own turn is applied inside the owner's rotation, so the characters
            // follow when the effect is turned.
            const SQuaternion turn = direction * spin;
            n->SetRotation(O * turn);
            n->SSceneNode::SetScale(SkelPerAxis(S, p.m_Size));
            n->SetPosition(P + O * SkelPerAxis(p.m_Size, p.m_Position + turn * m_InstanceOffset));
        }
        // Comes after placement, so the character is updated with this frame's transform.
        n->Update(dt);
        // Just the character in slot 0 reports the end of the action, and only for UI-owned
        // effects. The callback is cleared after the notification, so the client hears of it once.
        if (i == 0 && owner && owner->m_bUiOwned && n->IsActionFinished(m_ActionName.c_str(), 1)) {
            owner->NotifyClient();
            owner->SetClientCallback(nullptr, 0);
        }
    }
    if (owner && !owner->GetLocalBox().IsNull()) {
        const float t = SEmitterLargestSize(this);
        const float m = std::max({m_HalfExtents.x, m_HalfExtents.y, m_HalfExtents.z});
        // The largest half extent is doubled to a full size and scaled by the largest particle
        // size: 30 and 1.5 give a factor of 90 on m_LargestExtent.
        owner->LocalBoxExpand(m_LargestExtent * (2.0f * t * m));
    }
}

void SSkeletalmeshEmitter::Render(IRenderInterface* ri, SViewport* viewport)
{
    if (m_bHidden || !m_bVisible)
        return;
    SParticleEmitter::Render(ri, viewport);
    if (m_nHighWater < 1)
        return;
    const SEffect* owner = m_pOwner;
    const bool fading = owner && (owner->GetFadeFlags() & SSceneNode::FADE_ACTIVE);
    const float fade = owner ? owner->GetFadeAlpha() : 1.0f;
    const int32_t slots = std::min<int32_t>(m_nHighWater, static_cast<int32_t>(m_Particles.size()));
    for (int32_t i = 0; i < slots; ++i) {
        SParticle& p = m_Particles[static_cast<size_t>(i)];
        if (!(p.m_Flags & SParticle::FLAG_ALIVE))
            continue;
        float a = 1.0f;
        // The blend mode decides what counts as opacity: modes 1 and 2 use the alpha, mode 0 stays
        // at 1, and the others use the mean of the colour, so that (0.9, 0.6, 0.3) gives about
        // 0.6.
        if (m_nBlendMode == 1 || m_nBlendMode == 2) {
            if (fading)
                p.m_Color[3] *= fade;
            a = p.m_Color[3];
        } else if (m_nBlendMode != 0) {
            if (fading)
                for (int c = 0; c < 3; ++c)
                    p.m_Color[c] *= fade;
            a = (p.m_Color[0] + p.m_Color[1] + p.m_Color[2]) * 0.333333f;
        }
        if (static_cast<size_t>(i) >= m_Instances.size() || m_Instances[static_cast<size_t>(i)] == nullptr)
            continue;
        SSkeletalInstance* n = m_Instances[static_cast<size_t>(i)];
        if (m_UseParticleAlpha) {
            // A steady opacity: fading out at speed 0.
            n->SSceneNode::StartFade(false, 0.0f);
            // Set after StartFade, so that this value is the last one written before the character
            // is drawn.
            n->SetFadeAlpha(a);
        } else {
            // Clears the three fade bits and keeps the other flags, ending a steady fade that an
            // earlier Render may have set while m_UseParticleAlpha was on.
            n->SetFadeFlags(static_cast<uint8_t>(n->GetFadeFlags() & ~(SSceneNode::FADE_ACTIVE | SSceneNode::FADE_IN |
                                                                     SSceneNode::FADE_OUT)));
            n->SetFadeAlpha(0.0f);
        }
        n->Render(ri, viewport);
    }
}

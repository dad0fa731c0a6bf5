// SProjectEmitter: its body, the projectors it holds per particle slot and their placement.
#include "engine/effect/emitters/project_emitter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/effect/body_io.h"
#include "engine/effect/effect.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/texture.h"
#include "engine/world/project.h"

// Gives living particles a projector from the graphics pool and keeps the two matched.
// SpawnParticle claims a pool index, stores it in m_ProjectorIndex under the particle's slot and
// fills in the projector's settings. Update then moves, turns and colours that projector, and
// hands it back once the particle is dead. Restart, Init, ClearParticles and the destructor hand
// back the whole list through ReturnProjectors. A stored index is this emitter's claim on the
// pool, so an entry has to be returned before it is overwritten or dropped.
ZNV_IMPLEMENT_CLASS(SProjectEmitter)

namespace {

constexpr float kProjectDegrees = 57.2957763f;
// The projector hangs this far above its particle.
constexpr float kProjectHeight = 200.0f;

// Packs red, green, blue, alpha floats with alpha in the top byte and blue in the lowest.
// Fractions are cut off: (1, 0.5, 0, 1) gives bytes 255, 127, 0, 255 and so 0xFFFF7F00. A NaN
// channel fails both comparisons and becomes 0.
uint32_t ProjectPackArgb(const float c[4])
{
    uint32_t bytes[4];
    for (int i = 0; i < 4; ++i) {
        const float v = c[i] * 255.0f;
        // Channels outside 0..1 are held to a byte so that one cannot spill into its neighbour.
        bytes[i] = v >= 255.0f ? 255u : (v > 0.0f ? static_cast<uint32_t>(v) : 0u);
    }
    return bytes[3] << 24 | bytes[0] << 16 | bytes[1] << 8 | bytes[2];
}

// The particle's colour, faded with the owner node (alpha in blend modes 1 and 2, else colour).
void ProjectFadedColour(const SParticleEmitter* e, const SParticle& p, float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = p.m_Color[i];
    const SEffect* owner = e->m_pOwner;
    // Blend mode 0 takes no fade at all. The mode tested is the base class's m_nBlendMode, which
    // SpawnParticle sets from m_BlendMode.
    if (owner == nullptr || !(owner->GetFadeFlags() & SSceneNode::FADE_ACTIVE) || e->m_nBlendMode == 0)
        return;
    const float f = owner->GetFadeAlpha();
    if (e->m_nBlendMode == 1 || e->m_nBlendMode == 2) {
        out[3] *= f;
    } else {
        out[0] *= f;
        out[1] *= f;
        out[2] *= f;
    }
}

}  // namespace

SProjectEmitter::SProjectEmitter() { m_MaxParticles = 1; }

SProjectEmitter::~SProjectEmitter()
{
    // The projectors live in the pool, not in this object, so they would stay active after the
    // emitter is gone unless returned here.
    ReturnProjectors(false);
    SetTexture(nullptr);
}

void SProjectEmitter::SetTexture(STexture* texture)
{
    // The new reference is taken before the old one is dropped, so passing the texture already
    // held cannot destroy it in between.
    if (texture)
        texture->AddRef();
    if (m_Texture)
        m_Texture->Release();
    m_Texture = texture;
}

void SProjectEmitter::Serialize(SArchive& archive)
{
    SParticleEmitter::Serialize(archive);
    SBodyIO io(archive);
    // The order of these fields is the stored layout, shared by reading and writing; the texture
    // reference follows them.
    io.Fields(m_ProjectFlags, m_FollowColor, m_ProjectFov, m_ProjectFar, m_ProjectSize, m_BlendMode, m_TexWidth,
              m_TexHeight, m_ProjectParam1, m_ProjectParam2, m_AngleMode);
    if (io.Storing()) {
        SWriteObjectRef(archive, m_Texture);
    } else if (io.Ok()) {
        SGraphicObject* texture = nullptr;
        SReadObjectRef(archive, &texture);
        // The old texture goes first because the one just read is stored directly: it already
        // carries its reference, and going through SetTexture would count it twice.
        SetTexture(nullptr);
        // A reference of another class is dropped.
        if (texture && texture->IsKindOf(&ZNV_RUNTIME_CLASS(STexture)))
            m_Texture = static_cast<STexture*>(texture);
        else if (texture)
            texture->Release();
    }
}

int SProjectEmitter::Clone(SGraphicObject* target)
{
    // The base class copies its own part first; a target that is not an SProjectEmitter ends with
    // 0 and none of the fields below written.
    if (!SParticleEmitter::Clone(target) || !target->IsKindOf(&ZNV_RUNTIME_CLASS(SProjectEmitter)))
        return 0;
    SProjectEmitter* to = static_cast<SProjectEmitter*>(target);
    to->m_ProjectFlags = m_ProjectFlags;
    to->m_FollowColor = m_FollowColor;
    to->m_ProjectFov = m_ProjectFov;
    to->m_ProjectFar = m_ProjectFar;
    to->m_ProjectSize = m_ProjectSize;
    to->m_BlendMode = m_BlendMode;
    to->m_TexWidth = m_TexWidth;
    to->m_TexHeight = m_TexHeight;
    to->m_ProjectParam1 = m_ProjectParam1;
    to->m_ProjectParam2 = m_ProjectParam2;
    to->m_AngleMode = m_AngleMode;
    // The copy takes its own texture reference. m_ProjectorIndex is not copied, since two emitters
    // holding the same pool index would both move it and both return it.
    to->SetTexture(m_Texture);
    return 1;
}

uint32_t SProjectEmitter::GetMemBytes()
{
    return SParticleEmitter::GetMemBytes() + sizeof(*this) + (m_Texture ? m_Texture->GetMemBytes() : 0);
}

SProject* SProjectEmitter::PoolProject(int32_t index)
{
    SGraphic* graphic = SGraphic::Instance();
    SSceneNode* node = graphic ? graphic->GetProject(index) : nullptr;
    if (node == nullptr || !node->IsKindOf(&ZNV_RUNTIME_CLASS(SProject)))
        return nullptr;
    return static_cast<SProject*>(node);
}

void SProjectEmitter::ReturnProjectors(bool keepList)
{
    SGraphic* graphic = SGraphic::Instance();
    for (int32_t& index : m_ProjectorIndex) {
        if (index != -1 && graphic)
            graphic->RemoveActiveProject(index);
        index = -1;
    }
    // With keepList the list gets one empty entry per particle slot, otherwise it is left empty
    // until SpawnParticle sizes it again.
    if (keepList)
        m_ProjectorIndex.assign(m_Particles.size(), -1);
    else
        m_ProjectorIndex.clear();
}

void SProjectEmitter::Restart()
{
    SParticleEmitter::Restart();
    ReturnProjectors(true);
}

void SProjectEmitter::Init(int capacity)
{
    // The base class runs first because ReturnProjectors sizes the list from m_Particles, which
    // must already have its new length.
    SParticleEmitter::Init(capacity);
    ReturnProjectors(true);
}

void SProjectEmitter::ClearParticles()
{
    SParticleEmitter::ClearParticles();
    ReturnProjectors(false);
}

// Adds the particle's starting angle and its turn so far, both in radians: 0.5 and 0.25 give about
// 43 degrees. With m_AngleMode set, the y part of the initial rotation is subtracted instead.
float SProjectEmitter::ParticleAngle(const SParticle& p) const
{
    if (m_AngleMode)
        return (p.m_Rotation.x - p.m_InitialRotation.y) * kProjectDegrees;
    return (p.m_InitialRotation.x + p.m_Rotation.x) * kProjectDegrees;
}

void SProjectEmitter::SpawnParticle(int slot, float time, uint32_t flags, uint32_t options, const SVector3& offset)
{
    SParticleEmitter::SpawnParticle(slot, time, flags, options, offset);
    if (slot < 0 || slot >= static_cast<int>(m_Particles.size()))
        return;
    const SParticle& p = m_Particles[static_cast<size_t>(slot)];
    // The base class may leave the slot without a living particle, and such a slot must not claim
    // a projector.
    if (!(p.m_Flags & SParticle::FLAG_ALIVE))
        return;
    // A spawn after the list was emptied sizes it again.
    if (m_ProjectorIndex.size() < m_Particles.size())
        m_ProjectorIndex.resize(m_Particles.size(), -1);
    int32_t& entry = m_ProjectorIndex[static_cast<size_t>(slot)];
    SGraphic* graphic = SGraphic::Instance();
    // A slot can be spawned again before Update has noticed the old particle's death, so its
    // former projector is returned here.
    if (entry != -1 && graphic)
        graphic->RemoveActiveProject(entry);
    // With no facade or no free projector the index is -1; the particle then lives on without a
    // projection and Update skips its slot.
    int32_t index = graphic ? graphic->AllocProject() : -1;
    if (index != -1) {
        graphic->AddActiveProject(index);
        if (SProject* project = PoolProject(index)) {
            project->m_Valid = 1;
            project->SetPosition(p.m_Position);
            const float half = 0.70710678f;  // sin and cos of 45 degrees
            // A quaternion holds half the angle, so 45 degrees here makes a quarter turn, which
            // points the projector down.
            project->SetRotation(SQuaternion(half, 0.0f, 0.0f, half));
            project->m_ProjectOnTerrain = m_ProjectFlags & 1;
            project->m_ProjectFlag2 = m_ProjectFlags & 2;
            project->m_Color = ProjectPackArgb(p.m_Color);
            project->m_UseColor = m_FollowColor;
            project->m_FovY = m_ProjectFov;
            project->m_FarDistance = m_ProjectFar;
            project->m_Scale = m_ProjectSize;
            project->SetProjectMaterial(m_Texture);
            project->m_BlendMode = m_BlendMode;
            project->m_DefaultWidth = m_TexWidth;
            project->m_DefaultHeight = m_TexHeight;
            project->m_StageOpA = m_ProjectParam1;
            project->m_StageOpB = m_ProjectParam2;
            project->m_RotateTexture = m_UseRotation;
            project->m_TextureAngle = ParticleAngle(p);
            // The projection follows the projector as it moves.
            project->m_Dynamic = 1;
            // The projector is told this emitter's place in the owner's list; 0 also stands for no
            // owner or not being found there.
            uint32_t position = 0;
            for (int i = 0; m_pOwner && i < m_pOwner->GetEmitterCount(); ++i)
                if (m_pOwner->GetEmitter(i) == this)
                    position = static_cast<uint32_t>(i);
            project->m_EmitterIndex = position;
            // Called after the settings above are in place, so that creation sees them.
            project->OnCreate();
        }
    }
    m_nBlendMode = m_BlendMode;
    entry = index;
}

void SProjectEmitter::Update(float dt)
{
    if (m_bHidden)
        return;
    SParticleEmitter::Update(dt);
    SGraphic* graphic = SGraphic::Instance();
    // The two lengths can differ, as ClearParticles empties the list, so the loop stays within the
    // shorter.
    const size_t slots = std::min(m_ProjectorIndex.size(), m_Particles.size());
    for (size_t k = 0; k < slots; ++k) {
        int32_t& entry = m_ProjectorIndex[k];
        if (entry == -1)
            continue;
        const SParticle& p = m_Particles[k];
        if (!(p.m_Flags & SParticle::FLAG_ALIVE)) {
            if (graphic)
                graphic->RemoveActiveProject(entry);
            entry = -1;
            continue;
        }
        SProject* project = PoolProject(entry);
        // The entry is kept even when the pool gives no projector for it, so the index is still
        // returned later.
        if (project == nullptr)
            continue;
        if (m_FollowColor) {
            float c[4];
            ProjectFadedColour(this, p, c);
            project->m_Color = ProjectPackArgb(c);
        }
        SVector3 position = p.m_Position;
        if (m_LocalSpace == 1 && m_pOwner != nullptr) {
            // Particles in local space are carried into the world by the owner's matrix, as the
            // projector is placed in world space.
            position = position.TransformProject(m_pOwner->GetWorldMatrix());
            // The owner's forward axis is flattened onto the ground to find its heading. acos
            // yields 0 to pi, so the sign comes from x: a heading of (-1, 0, 0) gives a yaw of -90
            // degrees, which adds 90 to the texture angle. The clamp keeps rounding from pushing
            // acos out of its range, and the length test avoids dividing by zero when the owner
            // faces straight up or down.
            SVector3 n = m_pOwner->GetRotation() * SVector3(0, 0, 1);
            n.y = 0.0f;
            const float len = n.Length();
            n = len < 1e-8f ? SVector3(0, 0, 0) : n / len;
            float yaw = std::acos(std::max(-1.0f, std::min(1.0f, n.z / std::max(1e-6f, n.Length()))));
            if (n.x < 0.0f)
                yaw = -yaw;
            project->m_TextureAngle = (p.m_InitialRotation.x - yaw + p.m_Rotation.x) * kProjectDegrees;
        } else if (m_UseRotation) {
            project->m_TextureAngle = ParticleAngle(p);
        }
        project->SetPosition(position + SVector3(0, kProjectHeight, 0));
        // The particle's size scales the emitter's setting, so a size curve on the particle also
        // grows or shrinks the projection.
        project->m_Scale = m_ProjectSize * p.m_Size.x;
        project->Update(dt);
    }
}

void SProjectEmitter::Render(IRenderInterface* ri, SViewport* viewport)
{
    if (m_Texture == nullptr)
        return;
    // A load already under way is waited for; otherwise one is requested, unless the texture is
    // loaded or has failed, so a failed load is not retried every frame.
    if (m_Texture->IsLoadPending())
        m_Texture->WaitLoadHook();
    else if (!m_Texture->IsLoaded() && !m_Texture->IsLoadFailed())
        m_Texture->RequestAsyncLoad();
}

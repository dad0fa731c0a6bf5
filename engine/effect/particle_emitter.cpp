// SParticleEmitter: construction, the resource body, cloning, load completion, memory, duration,
// scaling and the material.
#include "engine/effect/particle_emitter.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/graphic_log.h"
#include "engine/effect/body_io.h"
#include "engine/effect/effect.h"
#include "engine/effect/emitters/simple_emitter.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/particle_sound.h"
#include "engine/graphic/special_material.h"
#include "engine/world/engine_capability_table.h"

// Holds the parts shared by the emitter kinds that are not per-frame simulation: reading and
// writing the resource body, copying, reference ownership, duration, scaling and the material.
// Plain parameters sit in the SParticleEmitterParams base, so Clone copies them in one assignment,
// while curves, sounds, scripts, material and mesh are handled one by one. Material, mesh and
// sounds are counted references: Serialize, Clone and SetMaterial acquire them, and ReleaseShared
// gives them back, both on destruction and before a clone overwrites its target. A load works in
// stored order, and its version checks decide which bytes exist.
ZNV_IMPLEMENT_CLASS(SParticleEmitter)

float SValuePair::Pick() const { return second + (first - second) * SEffectRandUnit(); }

SVector3 SRangeVector::GetRand() const
{
    // The three draws are separate statements because C++ leaves the evaluation order of function
    // arguments unspecified. Inside the constructor call, the same random sequence could land on
    // different axes from one build to another.
    const float rx = x.Pick();
    const float ry = y.Pick();
    const float rz = z.Pick();
    return SVector3(rx, ry, rz);
}

uint32_t SGetParticleDensity() { return SGetEngineCapabilityTable().Current().m_ParticleDensity; }

int32_t SScaleParticleCount(int32_t count, uint32_t density)
{
    // Adding 0.5 before truncation rounds to nearest: 11 particles at density 70 give 7.7 + 0.5 =
    // 8.2, so 8 slots. Zero or negative results become 1, so a pool has at least one slot.
    const int32_t n = STruncToInt(static_cast<float>(count) * 0.01f * static_cast<float>(density) + 0.5f);
    // Counts come from effect files: a pool never grows past what one frame could draw.
    return n < 2 ? 1 : (n > SParticleEmitter::MAX_POOL_SLOTS ? SParticleEmitter::MAX_POOL_SLOTS : n);
}

SParticleEmitter::SParticleEmitter() = default;

SSceneNode* SParticleEmitter::GetBatchOwner() { return m_pOwner; }

SParticleEmitter::~SParticleEmitter() { ReleaseShared(); }

// Drops the references held on the material, mesh and sounds. Pointers are nulled and the list
// emptied, so a second call does nothing. The curves and scripts are plain values and stay.
void SParticleEmitter::ReleaseShared()
{
    if (m_Material) {
        m_Material->Release();
        m_Material = nullptr;
    }
    if (m_Mesh) {
        m_Mesh->Release();
        m_Mesh = nullptr;
    }
    for (SParticleSound*& sound : m_Sounds) {
        if (sound)
            sound->Release();
        sound = nullptr;
    }
    m_Sounds.clear();
}

int32_t SParticleEmitter::DensityScaledCount() const { return SScaleParticleCount(m_MaxParticles, SGetParticleDensity()); }

// ---- Body ----------------------------------------------------------------------------------------

namespace {

// Emitters embedded in an effect: sound entries are the only objects an emitter body creates by
// class name, and a class that is not a sound entry must not be used.
void SerializeSounds(SBodyIO& io, std::vector<SParticleSound*>& sounds)
{
    uint32_t count = 0;
    // When the count cannot be handled, the function leaves before the existing sounds are
    // released, so the old list stays intact.
    if (!io.Count(count, sounds.size(), 4))
        return;
    if (io.Storing()) {
        for (SParticleSound* sound : sounds)
            SWriteEmbeddedObject(io.Archive(), sound);
        return;
    }
    for (SParticleSound* sound : sounds)
        if (sound)
            sound->Release();
    // The list is filled with nulls first, so a read that stops halfway leaves null entries, which
    // the other loops over m_Sounds skip, rather than dangling pointers.
    sounds.assign(count, nullptr);
    for (uint32_t i = 0; i < count && io.Ok(); ++i) {
        SGraphicObject* object = nullptr;
        SReadEmbeddedObject(io.Archive(), &object);
        // An accepted object's reference passes to the list without an AddRef. An object of
        // another class is released and its slot stays null, so later sounds keep their index.
        if (object && object->IsKindOf(&ZNV_RUNTIME_CLASS(SParticleSound)))
            sounds[i] = static_cast<SParticleSound*>(object);
        else if (object)
            object->Release();
    }
}

}  // namespace

void SParticleEmitter::Serialize(SArchive& archive)
{
    SGraphicObject::Serialize(archive);
    // The same calls serve loading and storing, so the order of the fields below is the file
    // format. Moving, adding or removing one without a version check shifts everything after it in
    // existing resources.
    SBodyIO io(archive);
    const int version = io.Storing() ? static_cast<int>(SRESOURCE_VERSION) : io.Version();

    // Run A.
    io.Fields(m_Acceleration, m_Spare0, m_LocalSpace, m_MaxParticles, m_Respawn, m_HideWhenFinished, m_Loop,
              m_LoopDelay, m_RateFromLife, m_Rate, m_Spare1, m_Offset, m_BoxRange, m_FollowEmitter, m_Shape,
              m_SphereRadius, m_SphericalRange, m_SphericalByIndex, m_SphericalStart, m_SphericalStep, m_RateScale);
    io.ColorKeys(m_ColorCurve);

    // Run B.
    // m_UseRevolution is stored twice.
    io.Fields(m_UseColorCurve, m_ColorCurveRepeat, m_TintRange, m_Opacity, m_FadeOutAmount, m_FadeOutStart,
              m_UseFadeOut, m_FadeInAmount, m_FadeInTime, m_UseFadeIn, m_UseRevolution, m_UseRevolutionSpeedCurve,
              m_RevolutionPivot, m_RevolutionSpeed, m_RevolutionSpeedCurveRepeat, m_RevolutionRadialSpeed,
              m_UseRevolution, m_UseRevolutionRadiusCurve, m_RevolutionRadiusCurveRepeat);
    io.Keys(m_RevolutionSpeedCurve);
    io.Keys(m_RevolutionRadiusCurve);

    // Run C.
    io.Fields(m_UseRotation, m_SpinFlipChance, m_SpinSpeed, m_InitialRotation, m_ScaleSpinOnBounce, m_BounceSpinScale,
              m_Spare14, m_UseSpinCurve);
    io.Keys(m_SpinCurve);

    // Run D.
    io.Fields(m_SpinCurveRepeat, m_UseSizeCurve, m_ShrinkWithAge);
    io.Keys(m_SizeCurve);

    // Run E.
    io.Fields(m_SizeCurveRepeat, m_SizeRange, m_UniformSize, m_StretchSpeedLimit, m_StretchX, m_StretchY, m_StretchZ,
              m_StretchFactor, m_SizeCurveByAge, m_StretchByMovement, m_AtlasColumns, m_AtlasRows, m_BlendFrames,
              m_FirstFrame, m_LastFrame, m_RandomStartFrame, m_FrameLoops, m_UseVelocityCurve, m_InheritOwnerVelocity,
              m_VelocityRange, m_RadialSpeed, m_UseDrag, m_MaxSpeed, m_Drag, m_DragInEmitterFrame, m_InheritEmitter,
              m_InheritScale, m_VelocityMode);
    io.Keys(m_VelocityCurve);

    // Run F.
    io.Fields(m_VelocityCurveRepeat, m_UseJitter, m_Jitter, m_StartAge, m_Life, m_StartDelay, m_Retrigger,
              m_RetriggerTogglesHidden, m_RetriggerRestarts, m_BurstCount, m_Spare2, m_StartHidden, m_Spare3, m_PreWarm,
              m_Collide, m_LimitBounces, m_HitSpawnPush, m_CollisionExtent, m_Restitution, m_BounceCount,
              m_HitSpawnEmitter, m_HitSpawnCount, m_HitSpawnSpeed, m_UseTargetMesh, m_UseMeshSection, m_MeshSection,
              m_MeshSpawn, m_UseNormalSpeed, m_NormalSpeed, m_VertexScale, m_UniformVertexScale, m_UniformNormalSpeed,
              m_Spare4, m_FacingTest, m_FacingDirection, m_FacingSpread, m_UsePath, m_PathScale, m_PathRange);
    SerializeSounds(io, m_Sounds);

    // Run G.
    io.Fields(m_SoundMode, m_SoundWindow, m_SoundChance);
    if (io.Storing()) {
        SWriteEmbeddedObject(archive, m_Material);
        SWriteObjectRef(archive, m_Mesh);
    } else if (io.Ok()) {
        SGraphicObject* material = nullptr;
        SReadEmbeddedObject(archive, &material);
        // The old material is dropped here, and the one just read is assigned directly because the
        // read already handed over a reference. Passing it through SetMaterial would add a second
        // one that nobody releases.
        SetMaterial(nullptr);
        if (material && material->IsKindOf(&ZNV_RUNTIME_CLASS(SParticleMaterial)))
            m_Material = static_cast<SParticleMaterial*>(material);
        else if (material)
            material->Release();
        SGraphicObject* mesh = nullptr;
        // After a failed material read the archive position means nothing, so no mesh is read; the
        // old mesh is still dropped and m_Mesh ends up null.
        if (io.Ok())
            SReadObjectRef(archive, &mesh);
        if (m_Mesh)
            m_Mesh->Release();
        m_Mesh = nullptr;
        if (mesh && mesh->IsKindOf(&ZNV_RUNTIME_CLASS(SStaticMesh))) {
            m_Mesh = mesh;
            // A mesh may be shared with other users and already loaded. A load is requested only
            // if it has neither finished nor failed, so a failed mesh is not retried here.
            if (!m_Mesh->IsLoaded() && !m_Mesh->IsLoadFailed())
                m_Mesh->RequestAsyncLoad();
        } else if (mesh) {
            mesh->Release();
        }
    }

    // Run H.
    io.Fields(m_UseShake, m_ShakeTarget, m_ShakeAt, m_ShakeA, m_ShakeB, m_ShakeC, m_ShakeD, m_ShakeRange, m_ShakeTime,
              m_ShakeValue, m_ShakeMode, m_ShakeByDistance, m_ShakeKind, m_SegmentCount, m_Spare5, m_SizeCurveEase,
              m_Spare6, m_InitialRotationInWorld, m_Spare7, m_CameraOffset, m_Spare8, m_RandomSpinDirection, m_MinSize,
              m_MaxSize, m_Spare9, m_IgnoreOwnerTransform, m_Spare10, m_Spare11, m_IgnoreOwnerPosition,
              m_UseEffectColor, m_NoSpawnInterpolation, m_ShakeUsePost, m_ShakePost1, m_ColorSpline, m_SizeSpline,
              m_VelocitySpline, m_Spare12, m_Distortion, m_DrawNormally, m_SpiralRise, m_SpiralMode, m_Spare13,
              m_KeepRotation, m_StickToFollowed);
    // Bodies before version 332 have 8 bytes here that no field takes. They must be stepped over,
    // or the fields that follow would be read from the wrong position.
    if (version < 332)
        io.Skip(8);
    io.Fields(m_RevolutionInEmitterFrame, m_SizeByIndex, m_SizeIndexStep, m_StickAxes, m_FollowByRatio, m_ShakePost2,
              m_ShakePost3, m_ShakeStrength);
    if (version < 332)
        io.Skip(4);
    io.U32(m_UseAlphaTestCurve);
    io.Keys(m_AlphaTestCurve);

    // Run I.
    io.Fields(m_ShakeOwnOnly, m_Position, m_Rotation.x, m_Rotation.y, m_Rotation.z, m_Rotation.w);
    // A body older than 322 has no such value, so m_NoBatch keeps what it had before the load,
    // which is 0 on a new emitter.
    if (version >= 322)
        io.U32(m_NoBatch);
    if (version >= 333) {
        uint32_t count = 0;
        if (io.Count(count, m_Scripts.size(), 4)) {
            // Only a load resizes the list to the count read. When storing, the loop below writes
            // the lines already there.
            if (!io.Storing())
                m_Scripts.assign(count, SShellScript());
            for (SShellScript& line : m_Scripts)
                io.Text(line.m_Line);
        }
    }
}

// ---- Cloning and life cycle ----------------------------------------------------------------------

int SParticleEmitter::Clone(SGraphicObject* target)
{
    if (target == nullptr || !target->IsKindOf(&ZNV_RUNTIME_CLASS(SParticleEmitter)))
        return 0;
    SParticleEmitter* to = static_cast<SParticleEmitter*>(target);
    if (to == this)
        return 1;
    // The cast limits the assignment to the parameter base. A plain field added there is copied
    // automatically, but a list or object reference added to the emitter needs its own line below.
    static_cast<SParticleEmitterParams&>(*to) = *this;
    to->m_bHidden = m_bHidden;
    // The capacity is copied but the particle pool is not, so the target gets no live particles
    // from this emitter.
    to->m_nCapacity = m_nCapacity;
    to->m_ColorCurve = m_ColorCurve;
    to->m_AlphaTestCurve = m_AlphaTestCurve;
    to->m_RevolutionSpeedCurve = m_RevolutionSpeedCurve;
    to->m_RevolutionRadiusCurve = m_RevolutionRadiusCurve;
    to->m_SpinCurve = m_SpinCurve;
    to->m_SizeCurve = m_SizeCurve;
    to->m_VelocityCurve = m_VelocityCurve;
    // The target's own references must go before its pointers are overwritten, or they would leak.
    // Objects that both emitters share survive this, since this emitter still holds its
    // references.
    to->ReleaseShared();
    to->m_Material = m_Material;
    if (m_Material)
        m_Material->AddRef();
    to->m_Mesh = m_Mesh;
    if (m_Mesh)
        m_Mesh->AddRef();
    // Copying the vector copies only pointers, so both emitters share the sound objects and each
    // non-null entry needs a reference of its own.
    to->m_Sounds = m_Sounds;
    for (SParticleSound* sound : to->m_Sounds)
        if (sound)
            sound->AddRef();
    to->m_Scripts = m_Scripts;
    return 1;
}

void SParticleEmitter::FileOverlapAsynComplete(const void* data, uint32_t result)
{
    // A nonzero result means success here. It is passed on to the material with no data, while
    // zero is only logged.
    if (result != 0) {
        if (m_Material)
            m_Material->FileOverlapAsynComplete(nullptr, result);
        return;
    }
    SGraphicLogLine() << "SParticleEmitter Load Failed! Name : " << GetName();
}

uint32_t SParticleEmitter::GetMemBytes()
{
    // Counts elements in use, not the capacity the vectors have reserved. Sounds and material are
    // shared between clones, so adding up several emitters counts them more than once.
    size_t bytes = m_Particles.size() * sizeof(SParticle) + m_PathPoints.size() * sizeof(SVector3) +
                   m_ColorCurve.size() * sizeof(SParticleColorScale) +
                   m_AlphaTestCurve.size() * sizeof(SParticleAlphaTest) +
                   m_RevolutionSpeedCurve.size() * sizeof(SRotSpeedMultiplier) +
                   m_RevolutionRadiusCurve.size() * sizeof(SRevolutionRadius) +
                   m_SpinCurve.size() * sizeof(SRotSpeedMultiplier) + m_SizeCurve.size() * sizeof(SVector3Scale) +
                   m_VelocityCurve.size() * sizeof(SVector3Scale) + m_Sounds.size() * sizeof(SParticleSound*);
    for (SParticleSound* sound : m_Sounds)
        if (sound)
            bytes += 220;
    if (m_Material)
        bytes += m_Material->GetMemBytes();
    return static_cast<uint32_t>(bytes);
}

// Empties the pool by resetting its counters only. m_Particles keeps its storage and old contents,
// so slots must be judged by the counters, not by what they hold.
void SParticleEmitter::ClearParticles()
{
    m_bStarted = 0;
    m_nSlotCount = 0;
    m_nHighWater = 0;
    m_nNextSlot = 0;
}

// Multiplies the stored parameters in place, so repeated calls compound: scaling by 2 and then by
// 3 gives 6 times the first values.
void SParticleEmitter::Scale(float factor)
{
    for (int i = 0; i < 3; ++i) {
        m_BoxRange[i].first *= factor;
        m_BoxRange[i].second *= factor;
        m_SizeRange[i].first *= factor;
        m_SizeRange[i].second *= factor;
        m_VelocityRange[i].first *= factor;
        m_VelocityRange[i].second *= factor;
    }
    m_MaxSpeed = m_MaxSpeed * factor;
    // Only z, the radius, is a length. x and y are angles and stay as they are: with factor 2, a
    // radius range of 2 to 5 becomes 4 to 10 over the same arc.
    m_SphericalRange.z.first *= factor;
    m_SphericalRange.z.second *= factor;
}

float SParticleEmitter::GetDuration() const
{
    if (m_Loop || m_Respawn)
        return std::numeric_limits<float>::infinity();
    // The tail is the longest wait plus the longest life, so the result covers the last particle
    // to die. With a capacity of 10, a rate of 1000, a life of 4 and no delay, emission takes 0.01
    // s and the total is 4.01 s.
    const float tail = m_Life.Max() + m_StartDelay.Max();
    if (m_RateFromLife)
        return m_Life.Mean() + tail;
    return static_cast<float>(m_nCapacity) / m_Rate + tail;
}

void SParticleEmitter::SetMaterial(SParticleMaterial* material)
{
    if (m_Material)
        m_Material->Release();
    m_Material = material;
    if (material == nullptr)
        return;
    material->AddRef();
    // A material that has neither loaded nor failed is completed at once, with 1 as the success
    // result. One that has failed is left alone.
    if (!material->IsLoaded() && !material->IsLoadFailed())
        material->FileOverlapAsynComplete(nullptr, 1);
}

int SParticleEmitter::FillDistortVertices(SParticleEmitter* emitter, void* dst)
{
    if (emitter == nullptr)
        return 0;
    // Simple emitters are written in the compact vertex layout, with viewport and particle count
    // taken from their vertex stream. Other kinds supply their own vertices through FillVertices.
    if (!emitter->IsKindOf(&ZNV_RUNTIME_CLASS(SSimpleEmitter)))
        return emitter->FillVertices(dst);
    SSimpleEmitter* simple = static_cast<SSimpleEmitter*>(emitter);
    const SSimpleEmitterVertexStream& stream = simple->m_VertexStream;
    const uint32_t count = stream.GetCount();
    const uint32_t written = SFillSimpleCompactVertices(simple, stream.m_pViewport, stream.m_nParticles,
                                                        static_cast<SCompactVertex*>(dst));
    // Fewer vertices may be written than the stream announces, yet the full size is returned. The
    // rest is zeroed so no stale buffer contents are drawn: with 8 announced and 6 written, the
    // last 2 become zero.
    if (dst != nullptr && written < count * sizeof(SCompactVertex))
        std::memset(static_cast<uint8_t*>(dst) + written, 0, count * sizeof(SCompactVertex) - written);
    return static_cast<int>(count * sizeof(SCompactVertex));
}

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

ZNV_IMPLEMENT_CLASS(SParticleEmitter)

float SValuePair::Pick() const { return second + (first - second) * SEffectRandUnit(); }

SVector3 SRangeVector::GetRand() const
{
    const float rx = x.Pick();
    const float ry = y.Pick();
    const float rz = z.Pick();
    return SVector3(rx, ry, rz);
}

uint32_t SGetParticleDensity() { return SGetEngineCapabilityTable().Current().m_ParticleDensity; }

int32_t SScaleParticleCount(int32_t count, uint32_t density)
{
    const int32_t n = STruncToInt(static_cast<float>(count) * 0.01f * static_cast<float>(density) + 0.5f);
    // Counts come from effect files: a pool never grows past what one frame could draw.
    return n < 2 ? 1 : (n > SParticleEmitter::MAX_POOL_SLOTS ? SParticleEmitter::MAX_POOL_SLOTS : n);
}

SParticleEmitter::SParticleEmitter() = default;

SSceneNode* SParticleEmitter::GetBatchOwner() { return m_pOwner; }

SParticleEmitter::~SParticleEmitter() { ReleaseShared(); }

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
    sounds.assign(count, nullptr);
    for (uint32_t i = 0; i < count && io.Ok(); ++i) {
        SGraphicObject* object = nullptr;
        SReadEmbeddedObject(io.Archive(), &object);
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
    SBodyIO io(archive);
    const int version = io.Storing() ? static_cast<int>(SRESOURCE_VERSION) : io.Version();

    // Run A.
    io.Vec3(m_Acceleration);
    io.U32(m_Spare0);
    io.U32(m_LocalSpace);
    io.I32(m_MaxParticles);
    io.U32(m_Respawn);
    io.U32(m_HideWhenFinished);
    io.U32(m_Loop);
    io.Pair(m_LoopDelay);
    io.U32(m_RateFromLife);
    io.F32(m_Rate);
    io.U32(m_Spare1);
    io.Vec3(m_Offset);
    io.Range(m_BoxRange);
    io.I32(m_FollowEmitter);
    io.U32(m_Shape);
    io.Pair(m_SphereRadius);
    io.Range(m_SphericalRange);
    io.U32(m_SphericalByIndex);
    io.Vec3(m_SphericalStart);
    io.Vec3(m_SphericalStep);
    io.Pair(m_RateScale);
    io.ColorKeys(m_ColorCurve);

    // Run B.
    io.U32(m_UseColorCurve);
    io.F32(m_ColorCurveRepeat);
    io.Range(m_TintRange);
    io.F32(m_Opacity);
    io.F32s(m_FadeOutAmount, 4);
    io.F32(m_FadeOutStart);
    io.U32(m_UseFadeOut);
    io.F32s(m_FadeInAmount, 4);
    io.F32(m_FadeInTime);
    io.U32(m_UseFadeIn);
    io.U32(m_UseRevolution);
    io.U32(m_UseRevolutionSpeedCurve);
    io.Range(m_RevolutionPivot);
    io.Range(m_RevolutionSpeed);
    io.F32(m_RevolutionSpeedCurveRepeat);
    io.F32(m_RevolutionRadialSpeed);
    io.U32(m_UseRevolution);  // stored twice
    io.U32(m_UseRevolutionRadiusCurve);
    io.F32(m_RevolutionRadiusCurveRepeat);
    io.Keys(m_RevolutionSpeedCurve);
    io.Keys(m_RevolutionRadiusCurve);

    // Run C.
    io.U32(m_UseRotation);
    io.Vec3(m_SpinFlipChance);
    io.Range(m_SpinSpeed);
    io.Range(m_InitialRotation);
    io.U32(m_ScaleSpinOnBounce);
    io.Range(m_BounceSpinScale);
    io.Vec3(m_Spare14);
    io.U32(m_UseSpinCurve);
    io.Keys(m_SpinCurve);

    // Run D.
    io.F32(m_SpinCurveRepeat);
    io.U32(m_UseSizeCurve);
    io.U32(m_ShrinkWithAge);
    io.Keys(m_SizeCurve);

    // Run E.
    io.F32(m_SizeCurveRepeat);
    io.Range(m_SizeRange);
    io.U32(m_UniformSize);
    io.F32(m_StretchSpeedLimit);
    io.U32(m_StretchX);
    io.U32(m_StretchY);
    io.U32(m_StretchZ);
    io.Vec3(m_StretchFactor);
    io.U32(m_SizeCurveByAge);
    io.U32(m_StretchByMovement);
    io.I32(m_AtlasColumns);
    io.I32(m_AtlasRows);
    io.U32(m_BlendFrames);
    io.I32(m_FirstFrame);
    io.I32(m_LastFrame);
    io.U32(m_RandomStartFrame);
    io.I32(m_FrameLoops);
    io.U32(m_UseVelocityCurve);
    io.U32(m_InheritOwnerVelocity);
    io.Range(m_VelocityRange);
    io.Pair(m_RadialSpeed);
    io.U32(m_UseDrag);
    io.Vec3(m_MaxSpeed);
    io.Range(m_Drag);
    io.U32(m_DragInEmitterFrame);
    io.I32(m_InheritEmitter);
    io.Range(m_InheritScale);
    io.U32(m_VelocityMode);
    io.Keys(m_VelocityCurve);

    // Run F.
    io.F32(m_VelocityCurveRepeat);
    io.U32(m_UseJitter);
    io.Range(m_Jitter);
    io.Pair(m_StartAge);
    io.Pair(m_Life);
    io.Pair(m_StartDelay);
    io.U32(m_Retrigger);
    io.U32(m_RetriggerTogglesHidden);
    io.U32(m_RetriggerRestarts);
    io.Pair(m_BurstCount);
    io.F32(m_Spare2);
    io.U32(m_StartHidden);
    io.F32(m_Spare3);
    io.F32(m_PreWarm);
    io.U32(m_Collide);
    io.U32(m_LimitBounces);
    io.U32(m_HitSpawnPush);
    io.Vec3(m_CollisionExtent);
    io.Range(m_Restitution);
    io.Pair(m_BounceCount);
    io.I32(m_HitSpawnEmitter);
    io.I32(m_HitSpawnCount);
    io.Range(m_HitSpawnSpeed);
    io.U32(m_UseTargetMesh);
    io.U32(m_UseMeshSection);
    io.U32(m_MeshSection);
    io.U32(m_MeshSpawn);
    io.U32(m_UseNormalSpeed);
    io.Range(m_NormalSpeed);
    io.Range(m_VertexScale);
    io.U32(m_UniformVertexScale);
    io.U32(m_UniformNormalSpeed);
    io.U32(m_Spare4);
    io.U32(m_FacingTest);
    io.Vec3(m_FacingDirection);
    io.Pair(m_FacingSpread);
    io.U32(m_UsePath);
    io.Vec3(m_PathScale);
    io.Pair(m_PathRange);
    SerializeSounds(io, m_Sounds);

    // Run G.
    io.U32(m_SoundMode);
    io.Pair(m_SoundWindow);
    io.Pair(m_SoundChance);
    if (io.Storing()) {
        SWriteEmbeddedObject(archive, m_Material);
        SWriteObjectRef(archive, m_Mesh);
    } else if (io.Ok()) {
        SGraphicObject* material = nullptr;
        SReadEmbeddedObject(archive, &material);
        SetMaterial(nullptr);
        if (material && material->IsKindOf(&ZNV_RUNTIME_CLASS(SParticleMaterial)))
            m_Material = static_cast<SParticleMaterial*>(material);
        else if (material)
            material->Release();
        SGraphicObject* mesh = nullptr;
        if (io.Ok())
            SReadObjectRef(archive, &mesh);
        if (m_Mesh)
            m_Mesh->Release();
        m_Mesh = nullptr;
        if (mesh && mesh->IsKindOf(&ZNV_RUNTIME_CLASS(SStaticMesh))) {
            m_Mesh = mesh;
            if (!m_Mesh->IsLoaded() && !m_Mesh->IsLoadFailed())
                m_Mesh->RequestAsyncLoad();
        } else if (mesh) {
            mesh->Release();
        }
    }

    // Run H.
    io.U32(m_UseShake);
    io.U32(m_ShakeTarget);
    io.F32(m_ShakeAt);
    io.Vec3(m_ShakeA);
    io.Vec3(m_ShakeB);
    io.Vec3(m_ShakeC);
    io.Vec3(m_ShakeD);
    io.F32(m_ShakeRange);
    io.F32(m_ShakeTime);
    io.F32(m_ShakeValue);
    io.U32(m_ShakeMode);
    io.U32(m_ShakeByDistance);
    io.U32(m_ShakeKind);
    io.I32(m_SegmentCount);
    io.U32(m_Spare5);
    io.U32(m_SizeCurveEase);
    io.I32(m_Spare6);
    io.U32(m_InitialRotationInWorld);
    io.U32(m_Spare7);
    io.F32(m_CameraOffset);
    io.U32(m_Spare8);
    io.U32(m_RandomSpinDirection);
    io.F32(m_MinSize);
    io.F32(m_MaxSize);
    io.U32(m_Spare9);
    io.U32(m_IgnoreOwnerTransform);
    io.F32(m_Spare10);
    io.Pair(m_Spare11);
    io.U32(m_IgnoreOwnerPosition);
    io.U32(m_UseEffectColor);
    io.U32(m_NoSpawnInterpolation);
    io.U32(m_ShakeUsePost);
    io.F32(m_ShakePost1);
    io.U32(m_ColorSpline);
    io.U32(m_SizeSpline);
    io.U32(m_VelocitySpline);
    io.U32(m_Spare12);
    io.U32(m_Distortion);
    io.U32(m_DrawNormally);
    io.F32(m_SpiralRise);
    io.U32(m_SpiralMode);
    io.U32(m_Spare13);
    io.U32(m_KeepRotation);
    io.U32(m_StickToFollowed);
    if (version < 332)
        io.Skip(8);
    io.U32(m_RevolutionInEmitterFrame);
    io.U32(m_SizeByIndex);
    io.F32(m_SizeIndexStep);
    io.U32(m_StickAxes);
    io.U32(m_FollowByRatio);
    io.F32(m_ShakePost2);
    io.F32(m_ShakePost3);
    io.F32(m_ShakeStrength);
    if (version < 332)
        io.Skip(4);
    io.U32(m_UseAlphaTestCurve);
    io.Keys(m_AlphaTestCurve);

    // Run I.
    io.U32(m_ShakeOwnOnly);
    io.Vec3(m_Position);
    io.F32(m_Rotation.x);
    io.F32(m_Rotation.y);
    io.F32(m_Rotation.z);
    io.F32(m_Rotation.w);
    if (version >= 322)
        io.U32(m_NoBatch);
    if (version >= 333) {
        uint32_t count = 0;
        if (io.Count(count, m_Scripts.size(), 4)) {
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
    static_cast<SParticleEmitterParams&>(*to) = *this;
    to->m_bHidden = m_bHidden;
    to->m_nCapacity = m_nCapacity;
    to->m_ColorCurve = m_ColorCurve;
    to->m_AlphaTestCurve = m_AlphaTestCurve;
    to->m_RevolutionSpeedCurve = m_RevolutionSpeedCurve;
    to->m_RevolutionRadiusCurve = m_RevolutionRadiusCurve;
    to->m_SpinCurve = m_SpinCurve;
    to->m_SizeCurve = m_SizeCurve;
    to->m_VelocityCurve = m_VelocityCurve;
    to->ReleaseShared();
    to->m_Material = m_Material;
    if (m_Material)
        m_Material->AddRef();
    to->m_Mesh = m_Mesh;
    if (m_Mesh)
        m_Mesh->AddRef();
    to->m_Sounds = m_Sounds;
    for (SParticleSound* sound : to->m_Sounds)
        if (sound)
            sound->AddRef();
    to->m_Scripts = m_Scripts;
    return 1;
}

void SParticleEmitter::FileOverlapAsynComplete(const void* data, uint32_t result)
{
    if (result != 0) {
        if (m_Material)
            m_Material->FileOverlapAsynComplete(nullptr, result);
        return;
    }
    SGraphicLogLine() << "SParticleEmitter Load Failed! Name : " << GetName();
}

uint32_t SParticleEmitter::GetMemBytes()
{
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

void SParticleEmitter::ClearParticles()
{
    m_bStarted = 0;
    m_nSlotCount = 0;
    m_nHighWater = 0;
    m_nNextSlot = 0;
}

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
    m_SphericalRange.z.first *= factor;
    m_SphericalRange.z.second *= factor;
}

float SParticleEmitter::GetDuration() const
{
    if (m_Loop || m_Respawn)
        return std::numeric_limits<float>::infinity();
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
    if (!material->IsLoaded() && !material->IsLoadFailed())
        material->FileOverlapAsynComplete(nullptr, 1);
}

int SParticleEmitter::FillDistortVertices(SParticleEmitter* emitter, void* dst)
{
    if (emitter == nullptr)
        return 0;
    if (!emitter->IsKindOf(&ZNV_RUNTIME_CLASS(SSimpleEmitter)))
        return emitter->FillVertices(dst);
    SSimpleEmitter* simple = static_cast<SSimpleEmitter*>(emitter);
    const SSimpleEmitterVertexStream& stream = simple->m_VertexStream;
    const uint32_t count = stream.GetCount();
    const uint32_t written = SFillSimpleCompactVertices(simple, stream.m_pViewport, stream.m_nParticles,
                                                        static_cast<SCompactVertex*>(dst));
    if (dst != nullptr && written < count * sizeof(SCompactVertex))
        std::memset(static_cast<uint8_t*>(dst) + written, 0, count * sizeof(SCompactVertex) - written);
    return static_cast<int>(count * sizeof(SCompactVertex));
}

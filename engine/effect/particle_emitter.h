// SParticleEmitter: the base of every particle emitter kind: its stored parameters and resource
// body, its particle pool, spawning, per-frame update, life cycle and drawing hooks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/graphic_object.h"
#include "engine/core/math.h"
#include "engine/effect/particle_types.h"
#include "engine/graphic/post_effect_material.h"
#include "engine/world/emitter_batch.h"

class IRenderInterface;
class SViewport;
class SEffect;
class SGraphic;
class SParticleMaterial;
class SParticleSound;
struct SVertexComponent;

// Every stored parameter that is a plain value, with the default the constructor gives it. Clone
// copies this part as a whole; lists and object references live in the emitter itself.
struct SParticleEmitterParams {
    // Pool, emission and life.
    int32_t m_MaxParticles = 10;
    float m_Rate = 1000.0f;
    uint32_t m_RateFromLife = 0;
    SValuePair m_Life = SValuePair(4.0f, 4.0f);
    SValuePair m_StartAge;
    SValuePair m_StartDelay;
    uint32_t m_Loop = 1;
    SValuePair m_LoopDelay;
    uint32_t m_Respawn = 0;
    uint32_t m_HideWhenFinished = 0;
    uint32_t m_StartHidden = 0;
    uint32_t m_Retrigger = 0;
    uint32_t m_RetriggerRestarts = 1;
    uint32_t m_RetriggerTogglesHidden = 0;
    SValuePair m_BurstCount = SValuePair(1.0f, 1.0f);
    float m_PreWarm = 0.0f;
    SValuePair m_RateScale = SValuePair(1.0f, 1.0f);
    uint32_t m_LocalSpace = 0;
    uint32_t m_IgnoreOwnerTransform = 0;
    uint32_t m_IgnoreOwnerPosition = 0;
    uint32_t m_NoSpawnInterpolation = 0;

    // Spawn shape.
    SVector3 m_Offset;
    uint32_t m_Shape = 0;  // 0 box, 1 sphere shell, 2 spherical, 3 all three
    SRangeVector m_BoxRange;
    SValuePair m_SphereRadius;
    SRangeVector m_SphericalRange;  // azimuth, polar angle (degrees), radius
    uint32_t m_SphericalByIndex = 0;
    SVector3 m_SphericalStart;
    SVector3 m_SphericalStep;
    uint32_t m_SpiralMode = 0;
    float m_SpiralRise = 0.0f;

    // Spawning on a mesh or a path.
    uint32_t m_UseTargetMesh = 0;
    uint32_t m_MeshSpawn = 0;
    uint32_t m_UseMeshSection = 0;
    uint32_t m_MeshSection = 0;
    SRangeVector m_VertexScale = SRangeVector(1.0f);
    uint32_t m_UniformVertexScale = 0;
    uint32_t m_UseNormalSpeed = 0;
    SRangeVector m_NormalSpeed = SRangeVector(1.0f);
    uint32_t m_UniformNormalSpeed = 0;
    uint32_t m_FacingTest = 0;
    SVector3 m_FacingDirection = SVector3(0.0f, 1.0f, 0.0f);
    SValuePair m_FacingSpread;
    uint32_t m_UsePath = 0;
    SVector3 m_PathScale;
    SValuePair m_PathRange;

    // Following other emitters of the same owner.
    int32_t m_FollowEmitter = -1;
    uint32_t m_FollowByRatio = 0;
    uint32_t m_StickToFollowed = 0;
    uint32_t m_StickAxes = 0;
    int32_t m_InheritEmitter = -1;
    SRangeVector m_InheritScale = SRangeVector(1.0f);
    uint32_t m_InheritOwnerVelocity = 0;

    // Velocity and forces.
    SRangeVector m_VelocityRange;
    uint32_t m_VelocityMode = 0;
    SValuePair m_RadialSpeed;
    SVector3 m_Acceleration;
    uint32_t m_UseVelocityCurve = 0;
    float m_VelocityCurveRepeat = 0.0f;
    uint32_t m_VelocitySpline = 0;
    uint32_t m_UseDrag = 0;
    SVector3 m_MaxSpeed = SVector3(50000.0f, 50000.0f, 50000.0f);
    SRangeVector m_Drag;
    uint32_t m_DragInEmitterFrame = 0;
    uint32_t m_UseJitter = 0;
    SRangeVector m_Jitter = SRangeVector(SValuePair(-1.0f, 1.0f), SValuePair(1.0f, 1.0f), SValuePair(-1.0f, 1.0f));

    // Orbit.
    uint32_t m_UseRevolution = 0;
    SRangeVector m_RevolutionPivot;
    SRangeVector m_RevolutionSpeed;
    uint32_t m_RevolutionInEmitterFrame = 0;
    float m_RevolutionRadialSpeed = 0.0f;
    uint32_t m_UseRevolutionSpeedCurve = 0;
    float m_RevolutionSpeedCurveRepeat = 0.0f;
    uint32_t m_UseRevolutionRadiusCurve = 0;
    float m_RevolutionRadiusCurveRepeat = 0.0f;

    // Spin.
    uint32_t m_UseRotation = 0;
    SRangeVector m_SpinSpeed;
    uint32_t m_RandomSpinDirection = 0;
    SVector3 m_SpinFlipChance = SVector3(0.5f, 0.5f, 0.5f);
    SRangeVector m_InitialRotation;
    uint32_t m_InitialRotationInWorld = 0;
    uint32_t m_KeepRotation = 0;
    uint32_t m_UseSpinCurve = 0;
    float m_SpinCurveRepeat = 0.0f;
    uint32_t m_ScaleSpinOnBounce = 0;
    SRangeVector m_BounceSpinScale;

    // Size.
    SRangeVector m_SizeRange = SRangeVector(5.0f);
    uint32_t m_UniformSize = 0;
    uint32_t m_SizeByIndex = 0;
    float m_SizeIndexStep = 0.0f;
    uint32_t m_UseSizeCurve = 0;
    float m_SizeCurveRepeat = 0.0f;
    uint32_t m_SizeCurveByAge = 0;
    uint32_t m_SizeCurveEase = 0;
    uint32_t m_SizeSpline = 0;
    uint32_t m_ShrinkWithAge = 0;
    uint32_t m_StretchX = 0;
    uint32_t m_StretchY = 0;
    uint32_t m_StretchZ = 0;
    SVector3 m_StretchFactor = SVector3(1.0f, 1.0f, 1.0f);
    float m_StretchSpeedLimit = 1.0f;
    uint32_t m_StretchByMovement = 0;
    float m_MinSize = 0.0f;
    float m_MaxSize = 0.0f;

    // Colour and fading.
    uint32_t m_UseColorCurve = 0;
    float m_ColorCurveRepeat = 0.0f;
    uint32_t m_ColorSpline = 0;
    SRangeVector m_TintRange = SRangeVector(1.0f);
    float m_Opacity = 1.0f;
    uint32_t m_UseFadeIn = 0;
    float m_FadeInTime = 0.0f;
    float m_FadeInAmount[4] = {0, 0, 0, 0};
    uint32_t m_UseFadeOut = 0;
    float m_FadeOutStart = 0.0f;
    float m_FadeOutAmount[4] = {0, 0, 0, 0};

    // Texture atlas.
    int32_t m_AtlasColumns = 0;
    int32_t m_AtlasRows = 0;
    uint32_t m_RandomStartFrame = 0;
    int32_t m_FirstFrame = 0;
    int32_t m_LastFrame = 0;
    int32_t m_FrameLoops = 0;
    uint32_t m_BlendFrames = 0;

    // Collision (world space only).
    uint32_t m_Collide = 0;
    // Particles that met the world since the effect last offered that event (not stored).
    uint32_t m_nPendingHits = 0;
    SVector3 m_CollisionExtent = SVector3(1.0f, 1.0f, 1.0f);
    SRangeVector m_Restitution;
    uint32_t m_LimitBounces = 0;
    SValuePair m_BounceCount;
    int32_t m_HitSpawnEmitter = -1;
    int32_t m_HitSpawnCount = 0;
    uint32_t m_HitSpawnPush = 0;
    SRangeVector m_HitSpawnSpeed;

    // Sounds.
    uint32_t m_SoundMode = 0;
    SValuePair m_SoundWindow = SValuePair(1.0f, 1.0f);
    SValuePair m_SoundChance = SValuePair(1.0f, 1.0f);

    // Camera shake.
    uint32_t m_UseShake = 0;
    uint32_t m_ShakeTarget = 0;
    float m_ShakeAt = 0.0f;
    uint32_t m_ShakeByDistance = 1;
    float m_ShakeRange = 3000.0f;
    uint32_t m_ShakeOwnOnly = 0;
    uint32_t m_ShakeUsePost = 0;
    SVector3 m_ShakeA;
    SVector3 m_ShakeB = SVector3(10.0f, 10.0f, 10.0f);
    SVector3 m_ShakeC = SVector3(10.0f, 10.0f, 10.0f);
    SVector3 m_ShakeD = SVector3(10.0f, 10.0f, 10.0f);
    float m_ShakeTime = 1.0f;
    float m_ShakeValue = 10.0f;
    uint32_t m_ShakeMode = 0;
    uint32_t m_ShakeKind = 0;
    float m_ShakePost1 = 0.0f;
    float m_ShakePost2 = 0.0f;
    float m_ShakePost3 = 0.0f;
    float m_ShakeStrength = 1.0f;

    // Drawing and placement.
    uint32_t m_UseEffectColor = 0;
    uint32_t m_Distortion = 0;
    uint32_t m_DrawNormally = 0;
    uint32_t m_NoBatch = 0;
    uint32_t m_UseAlphaTestCurve = 0;
    SVector3 m_Position;
    SQuaternion m_Rotation = SQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
    float m_CameraOffset = 0.0f;
    int32_t m_SegmentCount = 0;

    // Spare values: stored, copied and written back only.
    uint32_t m_Spare0 = 0;
    uint32_t m_Spare1 = 0;
    float m_Spare2 = 0.0f;
    float m_Spare3 = 0.0f;
    uint32_t m_Spare4 = 0;
    uint32_t m_Spare5 = 0;
    int32_t m_Spare6 = -1;
    uint32_t m_Spare7 = 0;
    uint32_t m_Spare8 = 0;
    uint32_t m_Spare9 = 0;
    float m_Spare10 = 10.0f;
    SValuePair m_Spare11;
    uint32_t m_Spare12 = 0;
    uint32_t m_Spare13 = 1;
    SVector3 m_Spare14 = SVector3(0.0f, 0.0f, 1.0f);
};

// Engine thread only (the render thread in multithreaded mode); nothing here is locked.
class SParticleEmitter : public SGraphicObject,
                         public SParticleEmitterParams,
                         public IBatchEmitter,
                         public IDistortEmitter {
    ZNV_DECLARE_CLASS(SParticleEmitter)
public:
    SParticleEmitter();
    ~SParticleEmitter() override;
    SParticleEmitter(const SParticleEmitter&) = delete;
    SParticleEmitter& operator=(const SParticleEmitter&) = delete;

    // The body; a kind appends its own fields after it.
    void Serialize(SArchive& archive) override;
    // Copies this emitter into target (an emitter); 1 on success.
    int Clone(SGraphicObject* target) override;
    void FileOverlapAsynComplete(const void* data, uint32_t result) override;
    uint32_t GetMemBytes() override;

    virtual int ZeroQuery() { return 0; }
    virtual void Restart();
    virtual void Retrigger();
    // Returns the new pending-emit total.
    virtual int EmitParticles(int count);
    virtual void Init(int capacity);
    virtual void ClearParticles();
    virtual void Scale(float factor);
    virtual void HookA(int) {}
    virtual void HookB(int) {}
    // Returns the new carry.
    virtual float EmitByRate(float carry, float rate, float dt);
    // A steady emitter past its start delay that has not given its first particle yet.
    virtual bool IsStarting() const
    {
        return m_fDelayLeft <= 0.0f && (m_Rate > 0.0f || m_RateFromLife) && !m_bNoRateEmission && !m_bNoSpawn &&
               !m_bFinished && m_nSlotCount > 0 && m_nSpawnCounter == 0;
    }
    virtual void SpawnParticle(int slot, float time, uint32_t flags, uint32_t options, const SVector3& offset);
    virtual void NotifySpawnParticle(uint32_t slot) {}
    virtual void Breathe(float dt, int slot) {}
    virtual void Update(float dt);
    // Kinds that carry effects of their own offer those effects' hits of the frame.
    virtual void OfferCarriedHits() {}
    virtual void Render(IRenderInterface* ri, SViewport* viewport) {}
    virtual void RenderFast(IRenderInterface* ri, SViewport* viewport, int32_t vertexBuffer, int32_t indexBuffer) {}
    // Batching operations (emitter batches of the scene render).
    int GetVertexComponents(SVertexComponent* out) override { return 0; }
    int GetVertexCount() override { return 0; }
    int GetVertexStride() override { return 0; }
    int FillVertices(void* dst) override { return 0; }
    int GetVertexDataSize() override { return 0; }
    int GetIndexDataSize() override { return 0; }
    int GetIndexCount() override { return 0; }
    int FillIndices(void* dst) override { return 0; }
    void SetIndexOffset(int offset) override {}
    SParticleMaterial* GetBatchMaterial() override { return m_Material; }
    bool IsNoBatch() override { return m_NoBatch != 0; }
    SSceneNode* GetBatchOwner() override;
    SObject* GetBatchObject() override { return this; }
    void GetNoiseOffset(float out[2]) override
    {
        out[0] = m_afNoiseOffset[0];
        out[1] = m_afNoiseOffset[1];
    }
    virtual void ResetParticles() { ClearParticles(); }
    // The screen distortion pass draws the emitter's geometry (world space) with its material.
    bool HasDistortMaterial() const override { return m_Material != nullptr; }
    uint32_t GetDistortVertexCount() override { return static_cast<uint32_t>(GetVertexCount()); }
    uint32_t GetDistortIndexCount() override { return static_cast<uint32_t>(GetIndexCount()); }
    uint32_t WriteDistortVertices(void* dst) override { return static_cast<uint32_t>(FillDistortVertices(this, dst)); }
    void SetDistortBaseVertex(uint32_t base) override { SetIndexOffset(static_cast<int>(base)); }
    uint32_t WriteDistortIndices(void* dst) override { return static_cast<uint32_t>(FillIndices(dst)); }
    SParticleMaterial* GetDistortMaterial() override { return m_Material; }

    // One cycle's play time in seconds; +infinity for looping or respawning emitters.
    float GetDuration() const;
    // Takes a reference on material (null clears) and drops the one held before.
    void SetMaterial(SParticleMaterial* material);
    // The emitter's share of the distortion pass's vertex buffer; bytes written.
    static int FillDistortVertices(SParticleEmitter* emitter, void* dst);

    // Largest pool; larger counts in a file are cut to it.
    enum { MAX_POOL_SLOTS = 65536 };

    // Option bits of SpawnParticle.
    enum {
        SPAWN_NO_SHIFT = 0x1,      // the owner's spawn shift is not added
        SPAWN_ABSOLUTE = 0x2,      // world space: the offset is an absolute position
    };

    // ---- Lists and shared objects (stored) ----
    std::vector<SParticleColorScale> m_ColorCurve;
    std::vector<SParticleAlphaTest> m_AlphaTestCurve;
    std::vector<SRotSpeedMultiplier> m_RevolutionSpeedCurve;
    std::vector<SRevolutionRadius> m_RevolutionRadiusCurve;
    std::vector<SRotSpeedMultiplier> m_SpinCurve;
    std::vector<SVector3Scale> m_SizeCurve;
    std::vector<SVector3Scale> m_VelocityCurve;
    std::vector<SParticleSound*> m_Sounds;  // one reference each; null entries allowed
    std::vector<SShellScript> m_Scripts;
    SParticleMaterial* m_Material = nullptr;
    SGraphicObject* m_Mesh = nullptr;  // an SStaticMesh, or null

    // ---- Run-time state (not stored; Clone copies only the hidden flag and the capacity) ----
    SEffect* m_pOwner = nullptr;
    int32_t m_nIndexInOwner = 0;
    uint32_t m_bStarted = 0;
    std::vector<SParticle> m_Particles;
    int32_t m_nSlotCount = 0;
    int32_t m_nCapacity = 0;
    int32_t m_nNextSlot = 0;
    int32_t m_nHighWater = 0;
    float m_fRateCarry = 0.0f;
    int32_t m_nPendingBurst = 0;
    int32_t m_nPendingEmit = 0;
    int32_t m_nSpawnCounter = 0;
    int32_t m_nVertexCursor = 0;
    int32_t m_nSoundCursor = 0;
    float m_fDelayLeft = 0.0f;
    float m_fLoopWait = 0.0f;
    uint32_t m_bFinished = 0;
    // When the last particle died within the latest update, how long before its end; -1 otherwise.
    float m_fEmptyFor = -1.0f;
    uint32_t m_bNoSpawn = 0;
    uint32_t m_bNoRateEmission = 0;
    uint32_t m_bHidden = 0;
    uint32_t m_bVisible = 1;
    uint32_t m_bPreWarmed = 0;
    float m_fSpawnScale = 1.0f;
    SVector3 m_SpawnShift;
    SVector3 m_LastOwnerPosition;
    uint32_t m_bFirstFrame = 0;
    uint32_t m_bHiddenAtInit = 0;
    SVector3 m_CollisionExtentCopy;
    SVector3 m_FacingDirectionCopy;
    SRangeVector m_DragInUse;
    std::vector<SVector3> m_PathPoints;  // pairs: two points per path entry
    SVector3 m_LargestExtent = SVector3(1.0f, 1.0f, 1.0f);
    uint32_t m_nBlendMode = 2;
    float m_fCycleTime = 0.0f;
    float m_fAlphaTestRef = 0.0f;
    float m_afNoiseOffset[2] = {0.0f, 0.0f};
    float m_fNoiseClock = 0.0f;

protected:
    uint32_t m_bInRespawn = 0;
    // Whether SpawnParticle would place a particle in slot now (the kinds add their part only then).
    bool SpawnWouldRun(int slot) const;
    // Pool size for the current quality level: max(1, m_MaxParticles x density / 100, rounded).
    int32_t DensityScaledCount() const;
    // Spawns into the ring slot and moves the cursor and high-water mark.
    void SpawnNext(float time, uint32_t flags, uint32_t options, const SVector3& offset);
    void PlaySpawnSound(int slot, const SVector3& position);
    // A particle passed the shake mark: the facade's camera shakes, weaker with the viewer's distance.
    void ShakeCamera(SEffect* owner);
    // The particle's move of this frame tested against the world through the facade's line check:
    // on a hit it spawns the hit emitter's particles and bounces, respawns or dies. False when it died.
    bool CollideParticle(SParticle& p, int32_t slot, float dt, SGraphic* graphic);
    void ReleaseShared();
};

// Particle density of the current quality level, in percent.
uint32_t SGetParticleDensity();
// Slots for count particles at density percent: max(1, trunc(count x 0.01 x density + 0.5)).
int32_t SScaleParticleCount(int32_t count, uint32_t density);

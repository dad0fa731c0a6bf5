// SEffect: the scene node that shows a visual effect: a list of particle emitters that move, draw
// and end together. The same class is the shared effect resource ("Effect/<name>.SEffect") and
// the instance played in the world, which clones the resource's emitters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/interpolation.h"
#include "engine/core/scene_effect.h"
#include "engine/core/scene_node.h"
#include "engine/effect/particle_types.h"

class SParticleEmitter;
class SMaterial;
class SGraphic;

struct SEffectDilation {
    float m_fRate = 1.0f;
    float m_fTime = 0.0f;
};

// Engine thread only (the render thread in multithreaded mode). Game code reaches effects through
// the graphics facade's commands; the way back is the notify callback.
class SEffect : public SSceneNode, public ISceneEffect {
    ZNV_DECLARE_CLASS(SEffect)
public:
    // The character the effect reads bones from while it hangs on it or, loose in the scene,
    // while that character is still in the scene under its id; otherwise null.
    SSceneNode* GetSkeletalAttach() const;
    enum {
        TYPE_RESOURCE = 0,
        TYPE_WORLD = 1,
        TYPE_ATTACHED = 2,
        TYPE_TRIGGER = 3,
        TYPE_UI = 6,
        TYPE_UI_FLYING = 7,
        // Files before this version lack the map-height flag.
        VERSION_MAP_HEIGHT = 332,
    };

    SEffect();
    ~SEffect() override;

    void Serialize(SArchive& archive) override;
    // Copies the settings and clones the emitters into target (an instance); 1 on success.
    int Clone(SGraphicObject* target) override;
    void FileOverlapAsynComplete(const void* data, uint32_t result) override;
    uint32_t GetMemBytes() override;
    void Render(IRenderInterface* ri, SViewport* viewport) override;
    void Update(float dt) override;
    int GetRenderGroup() const override { return 6; }
    int LineCheck(const SVector3& start, const SVector3& end, uint32_t flags, SVector3* hitPoint,
                  float* distance) override
    {
        return 0;
    }
    bool IsNeedBreathe() const override;
    bool CanPick(uint32_t pickFlags) override { return (pickFlags & 8) != 0; }

    virtual void Start();
    // Offers an event to the effect triggers of the effect's resource (SEffectTrigger).
    void OfferEvent(int32_t type, unsigned value);
    virtual void Finish();
    virtual void Fire();
    virtual void Replay() { ReplayEmitters(); }
    virtual void ReplayEmitters();
    virtual SParticleEmitter* FindEmitterByName(const char* name) const;
    virtual SParticleEmitter* FindEmitterById(int32_t id) const;
    virtual SParticleEmitter* GetEmitter(int index) const;
    virtual int GetEmitterCount() const { return static_cast<int>(m_Emitters.size()); }
    bool IsStarting() const override;
    // A loop that tells nobody of its progress and never ends by itself only changes the picture
    // and plays its ambience.
    bool RaisesEvents() const override;
    // 0 for a bad index, else 1.
    virtual int RemoveEmitter(int index);
    virtual void RemoveAllEmitters();
    virtual void SetTargetNode(int32_t nodeID) { m_nTargetNode = nodeID; }

    // Appends emitter unless null or listed already, sets its owner and takes a reference. 0 for null.
    int AddEmitter(SParticleEmitter* emitter);
    void UpdateEmitters(float dt);
    // Offers the particles' hits of this frame to the triggers, once a frame.
    void OfferHits();
    void ReplayWithinStep();
    // The number of emitter steps a frame of dt seconds is advanced in.
    static int EmitterStepCount(float dt);
    enum { MAX_EMITTER_STEPS = 32 };
    static constexpr float MAX_EMITTER_STEP = 0.1f;
    void RenderFast(IRenderInterface* ri, SViewport* viewport, int32_t vertexBuffer, int32_t indexBuffer);

    // Links the shared resource of that name (null drops the link); the resource is not loaded here.
    void SetEffectRes(const char* name);
    // The resource a caller already found (or none), with a reference of this effect's own: an
    // emitter's children all play the one resource it looked up once.
    void ShareEffectRes(SEffect* res);
    // The cached effect resource of that name, held for the caller; null without a cache or one.
    static SEffect* FindEffectRes(const char* name);
    const char* GetEffectResName() const;
    SEffect* GetEffectRes() const { return m_pEffectRes; }
    // The resource link as an object reference (effects embedded in other resources).
    void SerializeEffectRes(SArchive& archive);

    void SetScale(float s);
    float GetEffectScale() const { return m_fScale; }
    void ScaleTo(float target, float duration);
    void SetTargetMode(uint32_t mode) { m_nTargetMode = mode; }
    uint32_t GetTargetMode() const { return m_nTargetMode; }
    void SetTargetBox(const float box[6]);
    void SetAttachName(const char* text) { m_strAttachName = text ? text : ""; }
    void SetAttachParam(const char* text) { m_strAttachParam = text ? text : ""; }
    void RefreshPlacement(int flag);
    int StopSpawn();
    void Stop();
    float GetLifeTime() const;
    bool IsLooping() const;
    // Progress marks; 1 while more marks remain, 0 once the end was reported.
    int NotifyProgress(float t, bool finished);
    int NotifyClientCall(uint32_t kind, uint32_t index);

    // ---- ISceneEffect (automatic moves) ----
    bool IsEffectLoaded() override { return IsLoaded(); }
    void StopEffect() override { Stop(); }
    // No emitter reacts to an arrival; the effect ends through its hit marks.
    void OnMoveArrived() override {}
    int32_t StepHitMarks(float sinceArrival, int32_t final) override { return NotifyProgress(sinceArrival, final != 0); }
    void SetEndAfterHits(int32_t on) override { SetFinishing(on != 0); }
    float GetBeamLength() override { return m_fBeamLength; }
    // A link joins the source point on its second node to the target point on its target node.
    const char* GetStartSocketName() override { return m_strSourcePoint.c_str(); }
    uint32_t GetStartSocketFlags() override { return m_nSourceSearchMask; }
    const char* GetTargetSocketName() override { return m_strTargetPoint.c_str(); }
    uint32_t GetTargetSocketFlags() override { return m_nTargetSearchMask; }
    void SetEffectResource(const char* name) override { SetEffectRes(name); }
    void SetEffectScale(float scale) override { SetScale(scale); }
    void RestartEffect() override { RefreshPlacement(0); }
    void StopEffectSpawn() override { StopSpawn(); }
    bool IsEffectEnded() override { return m_bEnded != 0 || IsRemoved(); }
    bool IsEffectStopping() override { return m_bFinishing != 0; }
    void UINotifyCall();
    SColor ComputeLightColour();
    // Callback kinds of the notify callback.
    enum { NOTIFY_PROGRESS = 1, NOTIFY_UI_DROPPED = 8 };

    // ---- What emitters read of their owner ----
    // Position after the owner's last update (the emitters' "previous owner position").
    const SVector3& GetLastPosition() const { return m_LastPosition; }
    const SVector3& GetEffectVelocity() const { return m_EffectVelocity; }
    bool IsAttachedNode() const { return m_pAttachedTo != nullptr; }
    uint8_t GetSoundFlags() const { return m_nSoundFlags; }
    void SetSoundFlags(uint8_t flags) { m_nSoundFlags = flags; }
    float GetSoundVolume() const { return m_fSoundVolume; }
    void SetSoundVolume(float volume) { m_fSoundVolume = volume; }
    // Emitters build the node's local box while its kind is 0 (see Update).
    void MergeLocalBox(const SBox& box);
    void GrowLocalBox(const SVector3& point);
    const SColor& GetLightColour() const { return m_LightColour; }
    float GetShakeScale() const { return m_fShakeScale; }
    void SetShakeScale(float s) { m_fShakeScale = s; }
    uint32_t GetSkyFlag() const { return m_nSkyFlag; }
    void SetSkyFlag(uint32_t f) { m_nSkyFlag = f; }
    bool IsStarted() const { return m_bStarted != 0; }
    bool IsEnded() const { return m_bEnded != 0; }
    bool IsFinishing() const { return m_bFinishing != 0; }
    void SetFinishing(bool on) { m_bFinishing = on ? 1 : 0; }
    bool AreEmittersCloned() const { return m_bEmittersCloned != 0; }
    void SetNotify(ClientCallback callback, uintptr_t user) { SetClientCallback(callback, user); }
    float GetAge() const { return m_fAge; }
    float GetFadeSpeed() const { return m_fFadeSpeed; }
    // Progress marks follow the node's elapsed time from now on (the movement's tracking flag).
    void StartProgressTracking() { m_bTrackProgress = 1; m_fProgressElapsed = 0.0f; }
    bool IsTrackingProgress() const { return m_bTrackProgress != 0; }
    float GetLocalTime() const { return m_fLocalTime; }

    // ---- Authored settings (the body) ----
    uint32_t m_bLoop = 0;
    SRangeVector m_OffsetRange;
    SValuePair m_ReplayInterval;
    uint32_t m_nBodyTargetMode = 0;
    std::vector<SGraphicObject*> m_Triggers;  // SEffectTrigger objects; resource only
    float m_StoredA[15] = {0, 0, 0, 10, 10, 10, 10, 10, 10, 10, 10, 10, 100, 1, 10};
    uint32_t m_StoredB[4] = {0, 1, 1, 0};  // fields 11 to 14
    float m_fFlightSpeed = 10.0f;
    uint32_t m_nReplayCount = 0;
    uint32_t m_bStartAtSourceCentre = 0;
    uint32_t m_StoredC[3] = {0, 0, 0};  // fields 18 to 20
    float m_fFlightTime = 0.0f;
    float m_fLightInfluence = 0.6f;
    uint32_t m_nStored23 = 0;
    uint32_t m_bTimeDilationRequest = 0;
    float m_fTimeDilationDuration = 0.0f;
    float m_fTimeDilationFactor = 1.0f;
    uint32_t m_nStored27 = 0;
    uint32_t m_nStored28 = 0;
    uint32_t m_bScaleEnabled = 1;
    float m_fScaleMax = 4.0f;
    float m_fFadeOutTime = 0.5f;
    float m_fScaleMin = 0.0f;
    std::vector<float> m_NotifyTimes;
    uint32_t m_bDilationEnabled = 0;
    std::vector<SEffectDilation> m_Dilations;
    float m_fStored36 = 1000.0f;
    uint32_t m_bLink = 0;
    std::string m_strSourcePoint;
    std::string m_strTargetPoint;
    uint32_t m_nSourceSearchMask = 15;
    uint32_t m_nTargetSearchMask = 15;
    float m_StoredD[7] = {1.0f, 2000.0f, 8000.0f, 1.0f, 1.0f, 1.0f, 0.0f};  // fields 42 to 48
    std::string m_strStored49;
    float m_StoredE[8] = {1.0f, 1000.0f, 1000.0f, 0.1f, 0.1f, 0.0f, 0.0f, 0.0f};  // fields 50 to 57
    uint32_t m_nStored58 = 0;
    float m_fStored59 = 0.0f;
    float m_fStored60 = 0.0f;
    uint32_t m_nStored61 = 1;
    uint32_t m_bMapHeight = 0;
    std::vector<SMaterial*> m_EffectMaterials;  // resource only; one reference each

    // ---- Placement and driving fields ----
    uint32_t m_nType = TYPE_RESOURCE;
    float m_fSize = 100.0f;
    uint32_t m_bMoving = 0;
    uint32_t m_nTargetMode = 0;
    int32_t m_nTargetNode = -1;
    float m_TargetBox[6] = {0, 0, 0, 0, 0, 0};
    uint32_t m_nNotifyValue = 0;
    uint32_t m_NotifyIDs[3] = {0, 0, 0};
    int32_t m_nHitNodeID = -1;
    std::string m_strHitAction;
    // Set by the character that plays or carries the effect.
    uint32_t m_nCallerValue = 0;
    uint32_t m_bFocusOnly = 0;
    // Played where a hit lands; runs in real time on the character that carries it.
    uint32_t m_bHitEffect = 0;
    std::string m_strAttachName;
    std::string m_strAttachParam;
    SVector3 m_AttachOffset[2];
    SVector3 m_AttachDirection[2] = {SVector3(0, 1, 0), SVector3(0, 1, 0)};
    // The character whose bones the effect reads, and its node id (-1: whoever set the pointer
    // keeps it alive). An effect left in the scene without hanging on the character outlives a
    // character that leaves: read it through GetSkeletalAttach.
    SSceneNode* m_pSkeletalAttach = nullptr;
    int32_t m_nSkeletalAttachId = -1;
    uint32_t m_nSkyFlag = 0;
    uint32_t m_bUiOwned = 0;
    uint32_t m_nUiLayer = 0;
    uint32_t m_nUiWidth = 0;
    uint32_t m_nUiHeight = 0;
    uint32_t m_bExcludeFrom3DUi = 0;
    // Carried by an effect emitter, which advances it in its own steps and offers its hits.
    uint32_t m_bOwnedByEmitter = 0;
    // Beams of automatic moves: the length a z scale of 1 spans. No authored setting gives
    // another, so a beam's z scale is its length.
    float m_fBeamLength = 1.0f;

protected:
    void SetupMovement();
    // One step of the emitters: their starts, delays, loops and replays, and their update; false
    // once the effect finished.
    bool AdvanceEmitters(float dt, SGraphic* graphic);
    // UI effects: simple emitters that fit the screen or the UI rectangle get their size.
    void FitUiEmitters();
    void StartFlight();
    void PreWarm();
    void ApplyScaleChange();

    SEffect* m_pEffectRes = nullptr;
    std::vector<SParticleEmitter*> m_Emitters;
    uint32_t m_bStarted = 0;
    uint32_t m_bEmittersCloned = 0;
    uint32_t m_bFinishing = 0;
    uint32_t m_bEnded = 0;
    float m_fAge = 0.0f;
    uint32_t m_bUpdated = 0;
    float m_fDilationClock = 0.0f;
    float m_fLocalTime = 0.0f;
    float m_fReplayTimer = 0.0f;
    uint32_t m_nReplaysLeft = 0;
    SVector3 m_RandomOffset;
    SVector3 m_LastPosition;
    SVector3 m_PreviousPosition;
    SVector3 m_EffectVelocity;
    float m_fScale = 1.0f;
    float m_fPreviousScale = 1.0f;
    uint32_t m_bScaleChanged = 0;
    SQuadraticInterpolation<float> m_ScaleInterpolator;
    uint32_t m_nDensitySnapshot = 0;
    SColor m_LightColour = SColor(1, 1, 1, 1);
    bool m_bLitLogged = false;
    float m_fLastNotifyTime = 0.0f;
    float m_fShakeScale = 1.0f;
    uint32_t m_bTrackProgress = 0;
    float m_fProgressElapsed = 0.0f;
};

// The node as an effect, or null.
inline SEffect* SAsEffect(SSceneNode* node)
{
    return node && node->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect)) ? static_cast<SEffect*>(node) : nullptr;
}

// SSkeletalInstance: the animated character node. It shows one skeletal mesh and plays actions on
// three animation channels. Engine thread only.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "engine/core/interpolation.h"
#include "engine/core/scene_character.h"
#include "engine/core/scene_node.h"
#include "engine/skeletal/anim_channel.h"
#include "engine/skeletal/skel_mesh_material.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"

struct SCallBackTriggerDesc;
class SClientNotifyObject;
class SClientNotifyTrigger;

class IRenderInterface;
class SEdgeMaterial;
class SLight;
class SMaterial;
class SViewport;
class SSkeletalMesh;
class SSkeletalMeshLODModel;
class SSkelAnimation;
class SAnimSequence;
class SSkelAttached;
class SCamera;
struct SAnimMoveChunk;
struct SPhontom;
struct SSkelMeshAttachedInfo;

// One afterimage of a character: the record of a phantom key, plus the pose it was taken in.
struct SAfterimage {
    uint32_t m_nLod = 0;
    SVector3 m_Position;
    float m_fLifetime = 0.0f;
    float m_fAge = 0.0f;
    float m_fFade = 0.0f;
    float m_fValue2 = 0.0f;
    float m_fFadeLimit = 0.0f;
    uint32_t m_nValue4 = 0;
    // The skin matrices of the moment it started; the copy is drawn with them.
    std::vector<SMatrix4> m_SkinMatrices;
};

// A scene node hung on a bone of a character.
struct SSceneNodeAttachedInfo {
    std::string m_BoneName;
    SQuaternion m_Rotation;
    SVector3 m_Offset;
    SVector3 m_Scale = SVector3(1, 1, 1);
    const void* m_pTag = nullptr;  // who attached it (an animation trigger)
    int32_t m_bFollow = 0;         // re-placed every frame
    int32_t m_bKeepTransform = 0;  // never placed from the bone
    int32_t m_bHasText = 0;
    int32_t m_bRide = 0;           // a riding character
    std::string m_Text;            // attach point of the hung character that meets the bone
    // A trigger's node is born at the trigger, inside the update that hangs it: its first step is
    // 0, so a long update does not age it past its end before it was ever drawn.
    int32_t m_bStepped = 1;
};

// Samples one bone's track of a move chunk at a normalised time: its local rotation and
// translation (identity and zero when the track does not exist).
void SampleBoneTrack(const SAnimMoveChunk& chunk, uint16_t track, float time, SQuaternion& rotation,
                     SVector3& translation);

// Callback trigger request (trigger property kind 1).
struct SSkelCallBackTrigger {
    SSkelNotifyFun pfnQueued = nullptr;
    // Called at once when bit 2 of m_nFlags is set.
    SSkelNotifyFun pfnDirect = nullptr;
    uintptr_t nArg1 = 0;
    uintptr_t nArg2 = 0;
    char szAction[64] = {0};
    int32_t nTargetId = -1;
    int32_t nValue = -1;
    uint32_t nNotifyFlags = 0;  // bit 0: spawn no hit effect
    int32_t nNotifyIndex = 0;
    uint8_t nFlags = 0;  // bit 0: queue through the notify trigger; bit 2: direct call, remembered
};

// Action-end request (trigger property kind 3).
struct SSkelAnimEndTrigger {
    SSkelNotifyFun pfnCallback = nullptr;
    uintptr_t nUser = 0;
    uint32_t nArg = 0;
    char szAction[64] = {0};
};

// The settings one draw hands down DrawMesh and the section draws.
struct SSkelRenderOptions {
    uint32_t m_bFade = 0;       // translucent colour pass
    uint32_t m_nUnused = 0;
    uint32_t m_FadeColor = 0;   // only its alpha byte is used
    uint32_t m_bDepthOnly = 0;  // depth pass: no attached scene nodes
    uint32_t m_bHighlight = 0;
    uint32_t m_bCover = 0;
    uint32_t m_bAdditive = 0;   // the highlight blends additively
    uint32_t m_bMapLightScale = 0;
};

// Copies skin[palette[k]] into entry k of the process's 24-matrix palette buffer; the buffer.
SMatrix4* GatherBonePalette(const SMatrix4* skin, const uint32_t* palette, uint32_t count);

// One bone of a saved pose: the cross-fade source.
struct SPoseTransHelp {
    SQuaternion m_Rotation;
    SVector3 m_Position;
};

class SSkeletalInstance : public SSceneNode, public ISceneCharacter {
    ZNV_DECLARE_CLASS(SSkeletalInstance)
public:
    enum {
        CHANNEL_PARTIAL = 0,
        CHANNEL_WHOLE = 1,
        CHANNEL_OVERLAY = 2,
        MAX_DELAY_ACTIONS = 3,
        // More turns than this in one list are refused.
        MAX_TURNS = 16,
        VERSION_DEFAULT_ACTION_RATE = 316,
    };
    // m_Flags bits.
    enum : uint32_t {
        FLAG_SETUP_DONE = 1u << 0,
        FLAG_BOX_FROM_MESH = 1u << 1,
        FLAG_DEFAULT_ACTION_STARTED = 1u << 2,
        FLAG_USE_OWNER_SKELETON = 1u << 3,
        FLAG_AFTERIMAGE_ON = 1u << 4,
        FLAG_RENDER_SWITCH_A = 1u << 6,
        FLAG_RENDER_SWITCH_B = 1u << 7,
        FLAG_DISPLAY_SWITCH_A = 1u << 9,
        FLAG_DISPLAY_SWITCH_B = 1u << 10,
        FLAG_SEQUENCE_INFOS_LOADED = 1u << 11,
        FLAG_SKIN_MATRICES_VALID = 1u << 12,
        FLAG_ATTACHMENTS_PREPARED = 1u << 13,
        FLAG_COVER_ON = 1u << 15,
        FLAG_COVER_PENDING = 1u << 16,
        FLAG_SYNC_WITH_PARENT = 1u << 18,
        FLAG_DYNAMIC_LIGHTING = 1u << 17,
        FLAG_USE_LOD = 1u << 22,
        FLAG_FADE_VISIBLE = 1u << 23,
        FLAG_SEQUENCE_MOVE = 1u << 24,
        FLAG_FACADE_PLAY = 1u << 25,
        FLAG_STAND_HEIGHT_CACHED = 1u << 26,
        FLAG_TWO_PASS_RENDER = 1u << 27,
        FLAG_PENDING_RATE_ALL = 1u << 28,
        FLAG_PENDING_RATE = 1u << 29,
        FLAG_ALWAYS_ANIMATE = 1u << 30,
        FLAG_SEEK_PENDING = 1u << 31,
    };
    // m_Flags2 bits.
    enum : uint8_t {
        FLAG2_DEFAULT_FACE_ON = 1u << 0,
        FLAG2_ALT_RENDER_GROUP = 1u << 3,
        FLAG2_MATERIALS_CHECKED = 1u << 4,
        FLAG2_TURNING = 1u << 2,
        FLAG2_REPLAYING_DELAYED = 1u << 5,
    };
    // Part bits of the rotation requests.
    enum { TURN_PITCH = 1, TURN_YAW = 2 };
    enum { MAX_LIGHTS = 8, MAX_AFTERIMAGES = 10 };

    SSkeletalInstance();
    ~SSkeletalInstance() override;

    void Serialize(SArchive& archive) override;
    bool CanPick(uint32_t pickFlags) override { return (GetPickFlags() & pickFlags & 4) != 0; }
    int LineCheck(const SVector3& start, const SVector3& end, uint32_t flags, SVector3* hitPoint,
                  float* distance) override;

    // ---- Binding ----
    void Reset();
    void ClearResources();
    // The facade's "SetAnimationRes": binds the mesh of that name from the resource cache.
    void SetAnimationRes(const char* meshName);
    void SetMesh(SSkeletalMesh* mesh);
    SSkelAnimation* SetAnimation(SSkelAnimation* animation);
    int EnsureAnimation();
    SAnimSequence* FindSequence(const char* name);
    int HasSequence(const char* name);
    // The sequence name of an action of the configuration's sequence group, or null.
    const char* ResolveAction(const char* actionName);
    SAnimSequence* GetCurSequence() const;
    uint32_t IsPlayingOffsetTranslation() const;
    int GetBoneIndex(const char* name) const;
    SAnimSequence* FindSequenceByString(const std::string& name) const;
    void GetScaledMeshMatrix(SMatrix4& out) const;

    // ---- Actions ----
    void PlayAction(const char* actionName, uint32_t mode, uint32_t loop, uint32_t bodyPart, float weight, float rate,
                    uint32_t userValue, float holdDuration, uint32_t actionFlags, const SQuaternion& rotation);
    SMeshAnimChannel* DoPlayAction(uint32_t mode, const char* sequenceName, uint32_t loop, const char* actionName,
                                   uint32_t bodyPart, float rate, float weight, uint32_t userValue, float holdDuration,
                                   uint32_t actionFlags, const SQuaternion& rotation);
    SMeshAnimChannel* PlayOverlayAction(const char* sequenceName, uint32_t loop, const char* actionName,
                                        uint32_t bodyPart, float weight, float rate);
    int SetupChannel(SMeshAnimChannel& channel, SMeshAnimChannel& other, const char* actionName,
                     SAnimSequence* sequence, uint32_t bodyPart, uint32_t loop, float rate);
    void Stop(int index, int fireEnd);
    void StopAction(const char* name, int bySequence, int fireEnd);
    int IsActionFinished(const char* name, int bySequence);
    float GetActionRate() const;
    float GetCurFrame() const;
    void SetActionRate(float rate, const char* name, int all);
    void BeginTransition(SMeshAnimChannel& channel, int kind);
    void UpdateMoveType();
    void ActivateSequenceTriggers(SAnimSequence* sequence);
    void ReleaseSequenceTriggers(SAnimSequence* sequence);
    void NotifySequenceStopped(SAnimSequence* sequence);

    // ---- Facial actions ----
    void PlayFacialAction(const char* name, uint32_t loop, float speed, int stopAll);
    void StartFaceTrack(const char* name, float speed, uint32_t loop);
    void StopFacialAction(const char* name);
    void SetDefaultFaceAction(const char* name);
    void SetDefaultFaceOn(int on);

    // ---- Action rotation ----
    void ApplyActionRotation(float yaw, float pitch, int kind, uint32_t parts);
    void ChangeActionRotation(float yaw, float pitch, float time, int kind, uint32_t parts);
    void BlendActionRotation(float yaw, float pitch, float time, uint32_t parts);

    // ---- Frame update ----
    void Update(float dt) override;
    void UpdateAnimation(float dt, int32_t seeking) override;
    void UpdateBlendChannel(float dt, int32_t seeking);
    int ComputePose(SSkeletalInstance* owner, SSkeletalInstance* source, uint32_t flags, int forceBox);
    void FireActionControlTriggers(int channel, float from, float to, SAnimSequence* sequence);
    void FireSequenceTriggers(int channel, float from, float to, SAnimSequence* sequence, int allow);
    void GetOffsetTranslation(SAnimSequence* sequence, float time, SVector3& out);
    void ComputeRootDelta();
    void SelectLod(SCamera* camera);
    // The LOD for a screen-area ratio r with the mesh's scale s, from start, clamped to last.
    static uint32_t LodFromScreenRatio(float r, float s, uint32_t start, uint32_t last);
    // The facade's seek: advances the node outside the frame.
    void AdvanceTime(float dt);
    void ResourcesReadySetup();
    void CheckMaterials();
    // Replays the plays queued while the resources loaded.
    void FlushDelayedActions();
    // The mesh's bone map towards the bound animation set; null when there is none.
    const uint16_t* GetBoneMap(uint32_t* count = nullptr);

    // ---- Pose ----
    // Evaluates the channels' sequences into the frame's bone matrices and m_BoneBox; pair k is
    // the pose buffer of channel k, each at least as long as the bone count.
    void EvaluatePose(SQuaternion* q0, SVector3* v0, SQuaternion* q1, SVector3* v1, SQuaternion* q2, SVector3* v2);
    void BlendFullPose(SQuaternion* q, SVector3* v, SMeshAnimChannel* ch);
    void BlendSingleSequence(SQuaternion* q, SVector3* v);
    void BlendSingleSequenceUpRot(SQuaternion* q, SVector3* v);
    void BlendSingleSequenceAlphaBlend(SQuaternion* q, SVector3* v, SQuaternion* qo, SVector3* vo,
                                       SMeshAnimChannel* cho);
    void BlendSingleSequenceAlphaBlendUpRot(SQuaternion* q, SVector3* v, SQuaternion* qo, SVector3* vo,
                                            SMeshAnimChannel* cho);
    void BlendUpPose(SQuaternion* q, SVector3* v, SQuaternion* qs, SVector3* vs, SMeshAnimChannel* ch);
    void BlendUpPoseUpRot(SQuaternion* q, SVector3* v, SQuaternion* qs, SVector3* vs, SMeshAnimChannel* ch);
    void BlendDownPose(SQuaternion* q, SVector3* v, SQuaternion* qs, SVector3* vs, SMeshAnimChannel* ch);
    void BlendDownPoseUpRot(SQuaternion* q, SVector3* v, SQuaternion* qs, SVector3* vs, SMeshAnimChannel* ch);
    void BlendUpPosAlphaBlend(SQuaternion* q, SVector3* v, SQuaternion* qs, SVector3* vs, SQuaternion* qo,
                              SVector3* vo, SMeshAnimChannel* ch, SMeshAnimChannel* cho);
    void BlendUpPosAlphaBlendUpRot(SQuaternion* q, SVector3* v, SQuaternion* qs, SVector3* vs, SQuaternion* qo,
                                   SVector3* vo, SMeshAnimChannel* ch, SMeshAnimChannel* cho);
    void BlendDownPosAlphaBlend(SQuaternion* q, SVector3* v, SQuaternion* qs, SVector3* vs, SQuaternion* qo,
                                SVector3* vo, SMeshAnimChannel* ch, SMeshAnimChannel* cho);
    void BlendDownPosAlphaBlendUpRot(SQuaternion* q, SVector3* v, SQuaternion* qs, SVector3* vs, SQuaternion* qo,
                                     SVector3* vo, SMeshAnimChannel* ch, SMeshAnimChannel* cho);
    // What the blend members differ in: the channel 2 pose faded over the result (null: none) with
    // its weight, the upper-body turn, and for the two-layer members where the transition runs.
    struct SBlendArgs {
        SQuaternion* qo = nullptr;
        SVector3* vo = nullptr;
        float a = 0.0f;
        bool upRot = false;
        bool down = false;
    };
    void BlendSingle(SQuaternion* q, SVector3* v, const SBlendArgs& args);
    void BlendSplit(SQuaternion* q, SVector3* v, SQuaternion* qs, SVector3* vs, SMeshAnimChannel* ch,
                    const SBlendArgs& args);
    // One log line at the first frame a transition takes a split member.
    void TellSplit(bool turning);

    // ---- Callbacks to the game ----
    void SetCallBackTrigger(const SCallBackTriggerDesc& record);
    void ForceCallBack(const SCallBackTriggerDesc& record);
    // Answers a registration that nothing of this node can show, with nothing shown.
    void AnswerUnshown(const SCallBackTriggerDesc& record, const char* desc);
    // A hit effect at the target of a notify: the target's beaten effect, else effectName, placed
    // where the hit meets the target's box and turned along the hit vector (this node's space).
    void SpawnHitEffect(const char* effectName, const char* bone, const SVector3& boneOffset, int32_t targetId,
                        const SVector3& hitVector, int pullBack);
    void SetAnimEndTrigger(const SSkelAnimEndTrigger& record);
    void SetTriggerParam(const char* actionName, uint32_t first, uint32_t second);
    void SetNotifyOffset(const char* actionName, const SVector3& offset);
    void ProcessSequenceTriggerEnd(SMeshAnimChannel& channel);
    void AdvanceNotifyCursor(const char* sequenceName, uint32_t n);
    // Posts a channel's end record ("UpdateBlendChannel", "Stop", "SetAnimEndTrigger").
    void PostEndCallback(SSkelNotifyFun callback, uintptr_t user, uint32_t arg, const char* name, const char* desc);

    // ---- Calls of the animation triggers ----
    using SSceneNode::StartFade;
    // Visibility control: at once without fade, else a node fade over seconds (0.5 s for none).
    void StartFade(int show, int fade, float seconds);
    void SetGroupVisible(const char* group, uint32_t value);
    void SetAttachedVisible(const char* group, const char* name, uint32_t value);
    // Selector 0 "OwnerStatic", 1 "Effect"; mode 1 name prefix, 2 name suffix.
    void SetAttachedVisibleByPattern(int32_t selector, const char* pattern, int32_t mode, uint32_t value);
    // An afterimage of this character (and its attached characters) for a phantom key.
    void StartAfterimage(const uint32_t* colour, const SPhontom* key);
    // The fading copies of the live afterimages (Render draws them after the character).
    void DrawAfterimages(IRenderInterface* ri);
    // The afterimage on the character attached under group with that attach name (any when null).
    void StartPhantomAt(const char* group, const char* name, const uint32_t* colour, const SPhontom* key);

    // ---- Attached objects of the configuration ----
    struct SAutoAttachedDesc {
        std::string m_Group;
        std::string m_Name;
    };
    struct SAutoAttachedEffectDesc {
        std::string m_Name;
        uint32_t m_nParameter = 0;
    };
    struct SDelayAttachedDesc {
        std::string m_Name;
        std::string m_Text;
        int32_t m_bHasText = 0;
        SSceneNode* m_pNode = nullptr;  // one reference held while pending
    };
    struct SDelayAttachSelfDesc {
        SSceneNode* m_pParent = nullptr;  // one reference held while pending
        std::string m_Name;
    };
    // Requests wait until the mesh and configuration are loaded.
    void AddAutoAttach(const char* group, const char* name);
    void RemoveAutoAttach(const char* group, const char* name);
    int RemoveAttached(const char* group, const char* name);
    // The handle of the effect: the CRC-32 of its name (all ones for a null name).
    uint32_t AddAutoAttachedEffect(const char* name, uint32_t parameter);
    void RemoveAttachedEffect(uint32_t handle);
    int AttachByName(const char* group, const char* name);
    uint32_t AttachEffect(const char* name, uint32_t parameter);
    SSkelAttached* CreateAttached(SSkelMeshAttachedInfo* info, uint32_t parameter);
    SSkelAttached* FindAttached(const char* group, const char* name);
    // The frame's flush of the pending requests: group attachments, at most three effects, then
    // the delayed node attachments.
    void FlushAttachRequests();
    // The attached sub-characters take their actions from the owner's channels.
    void SyncAttachedActions();
    void SyncAttachedAction(SSkelAttached* attached);
    // Stops on the attached sub-characters the actions mapped to the owner's stopped sequence; part:
    // 2 channel 0 alone, 1 every channel (lower and upper body bones), 0 channel 1.
    void StopAttachedActions(const char* sequenceName, int fireEnd, int part);
    const std::vector<SAutoAttachedDesc>& GetAutoAttached() const { return m_AutoAttached; }
    const std::vector<SAutoAttachedEffectDesc>& GetAutoAttachedEffects() const { return m_AutoAttachedEffects; }

    // Display settings: each stores its value and passes it on to every attached character.
    void SetAfterimage(bool on);
    void SetAfterimageInterval(float seconds);
    void SetAfterimageCount(uint32_t count);
    void SetAfterimageTiming(float seconds);
    void SetAfterimageColor(uint32_t colour);
    void SetDisplaySwitchA(bool on);
    void SetDisplaySwitchB(bool on);
    void SetRenderSwitchA(bool on);
    void SetRenderSwitchB(bool on);
    void SetHighlightColor(uint32_t colour);
    void SetCoverRequest(bool on, uint32_t colour);
    // The hurt flash: colour added as the cover for seconds, rising over rise and falling over
    // fall seconds; each frame of the update requests it again.
    void StartFlash(uint32_t colour, float seconds, float rise, float fall);
    bool IsFlashing() const { return m_fFlashLeft > 0.0f; }
    void SetUseLod(bool on);
    // Every setting above with this instance's values, and the cover, onto child.
    void CopyDisplaySettingsTo(SSkeletalInstance* child) const;

    // ---- Attachment placement per frame ----
    void UpdateAttachments(float scaledStep, float dt);
    void PlaceAttachment(SSkelAttached* record);
    void PlaceAttachedNode(SSceneNode* node, SSceneNodeAttachedInfo& info);
    void PlaceAllAttachments(int clearSkinMark);
    void SetupOwnerStatic();
    void AttachSelfNow(SSceneNode* parent, const char* name);
    void FlushDelayedAttachSelf();

    // ---- Scene nodes hung on bones ----
    void AttachNode(SSceneNode* node, const char* bone, const SQuaternion& rotation, const SVector3& offset,
                    const SVector3& scale, const void* tag, int32_t follow, int32_t keepTransform, const char* text,
                    int32_t ride);
    void AttachNodeToPoint(SSceneNode* node, const char* pointName, const char* text);
    void FlushDelayedAttach();
    void AttachSelfTo(SSceneNode* parent, const char* name);
    void AttachEffectToBone(const char* effectName, const char* bone, const SVector3& offset,
                            const SQuaternion& rotation, float uniformScale);
    void DetachNode(SSceneNode* node) override;
    bool DrivesAttachedNodes() const override { return true; }
    void DetachAllNodes();
    void DetachByTag(const void* tag, int stopNow, int stopSpawn);
    int HasAttachedWithTag(const void* tag) const;
    void StopAttachedEffectsNow();
    void GetAttachMatrix(const char* bone, const SQuaternion& rotation, const SVector3& offset, const SVector3& scale,
                         SMatrix4& out);
    void GetAttachMatrixLocal(const char* bone, const SQuaternion& rotation, const SVector3& offset,
                              const SVector3& scale, SMatrix4& out);
    int GetAttachPointTransform(const char* pointName, SVector3& outPosition, SQuaternion& outRotation,
                                SVector3& outScale);
    // flags 1 "OwnerStatic" objects, 2 "Effect" objects then the node itself, 4 the objects of the
    // group named pointName, 8 tagged hung nodes.
    int FindAttachPointTransform(uint32_t flags, const char* pointName, SVector3& outPosition,
                                 SQuaternion& outRotation, SVector3& outScale);
    void GetNotifyAttachMatrix(const char* bone, float angleX, float angleY, float angleZ, const SVector3& offset,
                               const SVector3& scale, SMatrix4& out);
    void GetBoneWorldMatrix(const char* bone, SMatrix4& out);
    SVector3 GetRootBoneOffset() const;
    void SetActionGroup(const char* name);
    void LeaveActionGroup(const char* name);
    void ReplayGroupActions();
    // The rotation of three stored angles in degrees (about X, about Z, about Y).
    static SQuaternion AttachRotation(const SVector3& degrees);
    const std::map<SSceneNode*, SSceneNodeAttachedInfo>& GetAttachedNodes() const { return m_AttachedNodes; }
    const std::vector<SDelayAttachedDesc>& GetDelayAttached() const { return m_DelayAttached; }
    const std::vector<SDelayAttachSelfDesc>& GetDelayAttachSelf() const { return m_DelayAttachSelf; }

    // ---- Seeking, control-point loops, trigger switches and scale ----
    // frame counts at 20 a second; mode 1 and 2 take the skill key frames instead.
    void SeekActionByFrame(const char* name, int32_t frame, int32_t mode, int32_t restart);
    void SeekControlAction(const char* name, int32_t index, int32_t mode, const SVector3& position, int32_t restart,
                           int32_t seek, int32_t placeNode);
    // flags bit 1: a point already passed moves the node to position.
    void StartNodeActionLooping(const char* name, int32_t index, const SVector3& position, uint32_t flags);
    void StartActionLooping(const char* name, int32_t index, const SVector3& position, uint32_t flags);
    // flags bit 0: jump to the loop's restart point.
    void EndNodeActionLooping(const char* name, int32_t index, uint32_t flags);
    void StopLoopControlPoint(const char* name, int32_t index);
    void EnableActionLoop(const char* name, uint32_t loop);
    void SleepTrigger(const char* triggerName, const char* actionName);
    void WakeUpTrigger(const char* triggerName, const char* actionName);
    void LaunchActionTriggers(const char* actionName);
    void LaunchHook() {}
    using SSceneNode::SetScale;
    void SetScale(float scale);
    void ChangeScale(float scale, float seconds);
    void SetMoveType(int32_t type) { m_MoveType = type; }
    void EnableEnvironmentEffect(uint32_t on) { SetFlag(FLAG_SEQUENCE_MOVE, on != 0); }

    // ---- Drawing (GPU skinning) ----
    void Render(IRenderInterface* ri, SViewport* viewport) override;
    void DrawMesh(IRenderInterface* ri, SViewport* viewport, uint32_t lighting, const SSkelRenderOptions* options);
    void DrawEdgePass(IRenderInterface* ri, SViewport* viewport, uint32_t lighting, const SSkelRenderOptions* options);
    void DrawSkinnedSections(IRenderInterface* ri, SViewport* viewport, uint32_t lighting,
                             const SSkelRenderOptions* options, SSkeletalMeshLODModel* lod);
    void DrawNormalMapSections(IRenderInterface* ri, SViewport* viewport, uint32_t lighting,
                               const SSkelRenderOptions* options, SSkeletalMeshLODModel* lod);
    void DrawOutlineMask(IRenderInterface* ri, SViewport* viewport, const SColorI& color);
    void DrawShadowCaster(IRenderInterface* ri, SViewport* viewport, const SMatrix4& projection);
    void DrawWithMaterial(IRenderInterface* ri, SViewport* viewport, SMaterial* material);
    // This frame's skin matrices, one per mesh bone, computed at most once a frame; null without
    // a mesh or bones.
    SMatrix4* PrepareSkinMatrices();
    SMatrix4* ComputeSkinMatrices(SMatrix4* out);
    // Slot material: the instance's skin, else the node's override, else the mesh's.
    SMaterial* GetMaterial(uint32_t slot) const;
    void SetSkin(const SSkelMeshMaterial& skin, uint32_t slot);
    const SMatrix4* GetBoneMatrices() const;
    uint32_t GetBoneMatrixCount() const;
    const SMatrix4* GetMeshWorldMatrix();
    const SMatrix4* GetSkeletonMeshWorldMatrix();

    // ---- Readiness and render helpers ----
    int CheckResourceReady(int requestLoad);
    void PrepareAttachments();
    // The shadow projector's draw: its viewport and projection (with its warp).
    bool CastsShadow() override { return m_bCastShadow != 0; }
    void RenderShadowCaster(IRenderInterface* ri, SViewport* viewport, const SMatrix4& projection) override;
    void RenderEdge(IRenderInterface* ri, SViewport* viewport);
    // The outline: asked for while the colour pulse runs; drawn flat by RenderEdge.
    bool WantsOutline() override { return m_nPulseState != 0; }
    // The highest bone of the current pose.
    bool GetBoneReferencePoint(SVector3* point) override;
    void RenderOutline(IRenderInterface* ri, SCamera* camera) override;
    // Draws the node into a UI view: one directional light when the quality level lights, LOD
    // model 1 on the lower levels.
    void RenderUi(IRenderInterface* ri, SViewport* viewport);
    void RenderTwoPass(IRenderInterface* ri, SViewport* viewport, uint32_t lighting, const SSkelRenderOptions* options);
    void RenderAttachedNodes(IRenderInterface* ri, SViewport* viewport);
    int AttachedSkinPathWanted() const { return 0; }
    void RenderHook() {}
    int GetRenderGroup() const override;
    // The mesh box in node space, or the configuration's UI box of that name as stored.
    void GetBoundingBox(const char* regionName, SBox& outBox) const;
    int FindBoneIndex(const char* name) const;
    SVector3 GetBonePos(const char* boneName);
    SVector3 GetBonePosByIndex(int32_t index);

    // ---- Body queries ----
    // The root-motion switch of the first active channel's sequence; 1 without one.
    uint32_t GetRootMotionFlag() const;
    // The loop's movement vectors while a loop runs with valid offsets, else zero.
    SVector3 GetLoopMoveOffset() const;
    SVector3 GetLoopMoveOffset2() const;
    uint32_t IsEnvironmentEffectEnabled() const { return (m_Flags & FLAG_SEQUENCE_MOVE) ? 1 : 0; }
    // fromSequence 0: the node's own move type; else that of the first active channel's sequence.
    int32_t GetMoveType(int fromSequence) const;
    SQuaternion GetNodeRotation() const { return GetRotation(); }
    float GetBindPoseHeight() const;
    float GetMeshHeight() const;
    const SBox& GetBoneBox() const { return m_BoneBox; }
    const SMatrix4* GetBoneMatrix(int32_t index) const;
    // Node-space position of bone 0.
    SVector3 GetRootBonePos() const;
    void PostLoad() override;
    uint32_t GetMemBytes() override;

    // ---- ISceneCharacter ----
    // An idle loop without key-frame triggers only changes the picture; an action that ends, a
    // trigger, a blend under way or a timed request is heard of by the game.
    bool RaisesEvents() const override;
    // Only a shown, loaded character that can be posed changes the picture by itself: a hidden one
    // is not posed, one still loading draws nothing yet, one without an animation set holds still.
    bool IsAnimating() const override;
    bool IsMeshLoaded() override;
    float GetStandHeight() override;
    float GetCharacterHeight() override;
    bool GetBodyBox(SBox* box) override;
    SBox GetPickBox() override;
    const char* GetCurrentSequenceName() override;
    float GetWalkSpeed(const char* sequence) override;
    bool FindSocket(const char* name, uint32_t flags, SVector3* position) override;
    bool IsPlayingOffsetTranslation() override;
    bool IsPlayingOffsetTranslationMT() override;
    bool IsSimpleSkeleton() override;
    bool IsSnapshotCurrent() override;
    int32_t GetMoveType() override;
    bool GetSequenceOffset(SVector3* offset) override;
    bool GetBonePos(const char* bone, SVector3* out) override;
    SVector3 GetBonePosByIndex(int32_t index, const SVector3& offset) override;
    SMatrix4 GetScaledMeshMatrix() override;
    bool GetMeshBox(SBox* box, SMatrix4* meshMatrix) override;
    void GetPartBox(const char* part, SBox* box) override;
    void RequestMeshLoad() override;
    bool IsMeshLoadFailed() override;
    void MarkShownInView() override
    {
        SetAlwaysAnimate(true);
        SetUseLod(false);
    }
    void RenderInView(IRenderInterface* ri, SViewport* viewport) override { RenderUi(ri, viewport); }
    void RefreshAttachments() override;

    // Named setters of the drawing switches (the facade and the attachment code use these).
    void SetTwoPassRender(bool on) { SetFlag(FLAG_TWO_PASS_RENDER, on); }
    void SetCoverOn(bool on) { SetFlag(FLAG_COVER_ON, on); }
    void SetDynamicLighting(bool on) { SetFlag(FLAG_DYNAMIC_LIGHTING, on); }
    void SetAlwaysAnimate(bool on) { SetFlag(FLAG_ALWAYS_ANIMATE, on); }
    void SetUseOwnerSkeleton(bool on) { SetFlag(FLAG_USE_OWNER_SKELETON, on); }

    SSkeletalMesh* GetMesh() const { return m_pMesh; }
    SSkelAnimation* GetAnimation() const { return m_pAnimation; }
    SMeshAnimChannel& GetChannel(int i) { return m_Channels[i]; }
    uint32_t GetFlags() const { return m_Flags; }
    void SetFlag(uint32_t bit, bool on) { m_Flags = on ? (m_Flags | bit) : (m_Flags & ~bit); }
    uint8_t GetFlags2() const { return m_Flags2; }
    const std::vector<SDelayPlatAction>& GetDelayActions() const { return m_DelayActions; }
    const std::vector<SPoseTrackBlendChannel>& GetFaceTracks() const { return m_FaceTracks; }

    // Public state read by the frame update, the render and the facade.
    SSkeletalMesh* m_pMesh = nullptr;
    SSkelAnimation* m_pAnimation = nullptr;
    uint32_t m_nLod = 0;
    SMeshAnimChannel m_Channels[3];
    uint32_t m_nPoseFrame = 0;
    SSkeletalInstance* m_pSkeletonOwner = nullptr;
    float m_fPoseTime = 0.0f;
    SFrameThreadData m_FrameData[2];
    int32_t m_nFrameDataIndex = 0;
    int32_t m_nPoseDataIndex = 0;
    std::vector<SSkelMeshMaterial> m_NodeMaterials;  // per-slot overrides
    std::map<uint32_t, std::map<uint32_t, SSkelAttached*>> m_AttachedGroups;
    uint32_t m_bIsAttachment = 0;
    uint32_t m_bPlayDefaultAction = 0;
    uint32_t m_bRandomStartTime = 0;
    uint32_t m_bCastShadow = 0;
    float m_fAfterimageInterval = 0.1f;
    uint32_t m_nAfterimageCount = 0;
    float m_fAfterimageTiming = 0.1f;
    uint32_t m_AfterimageColor = 0xFFFFFF00u;
    // Live afterimages, at most MAX_AFTERIMAGES; aged by the attachment update, drawn by Render.
    std::list<SAfterimage> m_Afterimages;
    uint32_t m_HighlightColor = 0xFFFFFF00u;
    uint32_t m_PendingCoverColor = 0;
    uint32_t m_CoverColor = 0;
    std::vector<SDelayPlatAction> m_DelayActions;
    SMatrix4 m_MeshWorldMatrix;
    std::string m_ActiveActionGroup;
    std::map<uint32_t, SSequenceInfo> m_SequenceInfos;
    std::vector<SAutoAttachedDesc> m_AutoAttached;
    std::vector<SAutoAttachedEffectDesc> m_AutoAttachedEffects;
    std::vector<SDelayAttachedDesc> m_DelayAttached;
    std::vector<SDelayAttachSelfDesc> m_DelayAttachSelf;
    std::map<SSceneNode*, SSceneNodeAttachedInfo> m_AttachedNodes;
    float m_fLightScale = 1.0f;
    float m_fAmbientScale = 1.0f;
    SBox m_BoneBox;
    // The pose keeps m_BoneBox in node space; the ground placement keeps it in world space.
    int32_t m_bBoneBoxInWorld = 0;
    SVector3 m_RootMotionOffset;
    SVector3 m_RootMotionDelta;
    int32_t m_MoveType = 0;
    float m_fLoopStart = 0.0f;
    float m_fLoopRestart = 0.0f;
    SVector3 m_LoopMoveOffset;
    SVector3 m_LoopMoveOffset2;
    std::vector<SPoseTransHelp> m_SavedPose;
    SVLinearInterpolation<float> m_TransitionWeight;
    int32_t m_nTransitionKind = 0;
    SAnimSequence* m_pTransitionSequence = nullptr;
    // The running transition blends one body part over a pose of its own (the split members):
    // told once a transition, so a look at the log shows the split was taken; told turned when the
    // upper body had a heading of its own as the transition began, which a slow frame's turn can
    // end before the first pose of the transition is drawn.
    bool m_bSplitTold = false;
    bool m_bSplitTurning = false;
    // Begun since the last update: its blend counts from the first frame that shows it, not from
    // the frame before it, however long that one was.
    bool m_bTransitionFresh = false;
    int32_t m_nFadeState = 0;
    SSkeletalInstance* m_pAttachOwner = nullptr;
    std::vector<SPoseTrackBlendChannel> m_FaceTracks;
    float m_fTurnYaw = 0.0f;
    std::vector<SQuadraticInterpolation<float>> m_YawTurns;
    std::vector<SQuadraticInterpolation<float>> m_PitchTurns;
    float m_fTurnPitch = 0.0f;
    std::map<uint32_t, SDynamicAttachInfo> m_DynamicAttachInfos;
    uint32_t m_nDefaultFaceStopTime = 0;
    std::string m_DefaultFace;
    std::string m_LoopSequence;
    std::string m_DefaultAction;
    float m_fDefaultActionRate = 1.0f;
    uint32_t m_nRenderFrame = 0;
    float m_fScale = 1.0f;
    SQuadraticInterpolation<float> m_ScaleInterp;
    float m_fPendingSeekTime = 0.0f;
    std::string m_PendingRateAction;
    float m_fPendingRate = 1.0f;
    int32_t m_nPulseState = 0;
    SQuadraticInterpolation<float> m_PulseInterp;
    float m_fPulseIntensity = 0.0f;
    uint32_t m_PulseColor = 0;
    uint32_t m_FlashColor = 0;
    float m_fFlashLeft = 0.0f;
    float m_fFlashTotal = 0.0f;
    float m_fFlashRise = 0.0f;
    float m_fFlashFall = 0.0f;
    uint32_t m_EdgeColor = 0xFFFF0000u;
    uint32_t m_bLoopOffsetsValid = 0;
    uint32_t m_bActionLooping = 0;
    uint32_t m_Flags = 0;
    uint8_t m_Flags2 = 0;
    std::vector<SMatrix4> m_SkinMatrices;
    // This frame's lights (not counted) and ambient colour.
    uint32_t m_nLightCount = 0;
    uint32_t m_AmbientColor = 0xFF3F3F3Fu;
    SLight* m_Lights[MAX_LIGHTS] = {};
    float m_LightIntensities[MAX_LIGHTS] = {};

private:
    // Set while a seek runs the frame: the channels moved already.
    uint32_t m_bSeekStep = 0;
    void QueueAction(const char* name, uint32_t bySequence, uint32_t mode, uint32_t loop, uint32_t bodyPart,
                     float weight, float rate, uint32_t userValue, float holdDuration, uint32_t actionFlags,
                     const SQuaternion& rotation);
    bool ResourcesLoaded() const;
    // Drops the pending attachment requests and the references they hold.
    void ReleaseAttachRequests();
    SSkeletalMeshCFG* Config() const;
    // Fade-out copy of a channel on channel 2 (when it is idle).
    void FadeOutCopy(const SMeshAnimChannel& source);
    void CurrentYawPitch(float* yaw, float* pitch) const;
    // Posts a notify answer (record kind of the trigger list) under desc.
    void PostNotify(uint32_t notifyIndex, int32_t userValue, SSkelNotifyFun callback, uintptr_t arg1, uintptr_t arg2,
                    const char* desc);
    // Bind-pose entries (the sampled convention) into a pose buffer.
    void FillBindPose(SQuaternion* q, SVector3* v) const;
    void WriteBone(uint32_t index, const SQuaternion& q, const SVector3& t);
    bool IsUpperBody(uint32_t bone) const;
    // The section draws' shared steps.
    bool SlotMaterial(uint32_t slot, SMaterial** out) const;
    // skin: the matrices to gather from (this frame's when null).
    template <class Section>
    void DrawStreams(IRenderInterface* ri, const Section& section, int32_t format, const SMatrix4* skin = nullptr);
    void SetSectionLights(IRenderInterface* ri, const SSkelRenderOptions* options, uint32_t count);
    void FillEdgeMaterial(SViewport* viewport, SEdgeMaterial& edge);
    void DrawFlat(IRenderInterface* ri, SSkeletalMeshLODModel* lod, bool normalMapList, uint32_t color);
    template <class Fn>
    void ForEachReadyChild(Fn fn);
    bool MeshLoaded() const;
    // The mesh's local matrix, or the scaled one when the scale is not 1.
    SMatrix4 MeshMatrix() const;
    float m_fStandHeight = 0.0f;
    // The "LODModel Is Empty" line is written once per bound mesh, not every frame.
    uint32_t m_bEmptyLodLogged = 0;
};

// The node as a character, or null.
inline SSkeletalInstance* SAsCharacter(SSceneNode* node)
{
    return node && node->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance)) ? static_cast<SSkeletalInstance*>(node)
                                                                          : nullptr;
}

// SSceneNode: the placeable object of the 3D scene, with its transform caches, boxes, stored record
// and the small state machines that live in the node (shake, pause, fade, spin).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/graphic_object.h"
#include "engine/core/interpolation.h"
#include "engine/core/math.h"

class IRenderInterface;
class SCamera;
class SViewport;
class SOctreeSceneManager;
struct SOctreeCell;
class SCameraAction;

// Per-node client rotation blend, made on demand.
struct SClientRotBlend {
    SQuaternion target;
    SQuaternion start;
    float duration = 0.0f;
    float elapsed = 0.0f;
    int32_t refresh = 1;
};

// Automatic move of a node, stepped by UpdateMovement; filled by its starters after Clear.
struct SAutoMoveBlend {
    int32_t kind = 0;
    int32_t hasTargetNode = 1;
    int32_t targetNode = -1;
    std::string boneName;
    SVector3 boneOffset;        // kind 4: accumulated drift
    SVector3 targetPoint;       // kinds 2, 3 in speed mode: direction of flight
    int32_t faceMovement = 1;
    float speed = 0.0f;
    int32_t active = 0;
    int32_t arrived = 0;
    float timeSinceArrival = 0.0f;
    SVector3 start;
    int32_t secondNode = -1;
    int32_t socketFlag = 0;
    float duration = 0.0f;      // 0: speed mode
    float elapsed = 0.0f;
    int32_t aimMode = 1;
    float arcFactor = 0.0f;
    SVector3 velocity;
    SVector3 p0, p1, p2, p3;
    SQuaternion rotation;
    int32_t keepHeight = 0;

    void Clear() { *this = SAutoMoveBlend(); }
};

class SSceneNode : public SGraphicObject {
    ZNV_DECLARE_CLASS(SSceneNode)
public:
    typedef void (*ClientCallback)(int32_t, uintptr_t, const void*, int32_t);

    enum {
        NODE_FLAG_DRAWN = 0x01,
        NODE_FLAG_LOGIC = 0x02,
        NODE_FLAG_COLLECTED = 0x04,
        NODE_FLAG_ANY_DISTANCE = 0x08,
        MOVE_FLAG_REFRESH = 0x01,
        MOVE_FLAG_IGNORE_WALK_SPEED = 0x02,
        MOVE_FLAG_NOTIFY = 0x04,
        FADE_ACTIVE = 0x01,
        FADE_IN = 0x02,
        FADE_OUT = 0x04,
        // Stored-record versions that added blocks.
        VERSION_SPIN = 302,
        VERSION_EXTRA = 308,
    };

    SSceneNode();
    ~SSceneNode() override;

    void Serialize(SArchive& archive) override;
    void PostLoad() override {}
    int Clone(SGraphicObject* source) override { return 1; }
    uint32_t GetMemBytes() override;

    virtual void Render(IRenderInterface* ri, SViewport* viewport) {}
    // The outline pass: the node and what is attached to it in one flat colour with the current
    // render state. Animated characters draw here; other nodes draw nothing.
    virtual void RenderOutline(IRenderInterface* ri, SCamera* camera) {}
    virtual void Update(float seconds);
    virtual int GetRenderGroup() const { return 3; }
    // Loaded but not yet showing what it shows (an effect whose emitters gave no particle yet).
    virtual bool IsStarting() const { return false; }
    // After the update: whether the node may look different at the next frame without being
    // moved (it plays, flows, sways, fades or shakes). Kinds that hold still say so.
    virtual bool IsAnimating() const { return true; }
    // After the update: whether the next update may raise what the game hears of (a key frame's
    // hit or sound, an action's end, a callback) or still has timed work. A node whose motion only
    // changes the picture says no; what cannot tell keeps to its animating answer.
    virtual bool RaisesEvents() const { return IsAnimating(); }
    virtual const SBox& GetBox();
    virtual const SBox& GetLocalBox() const { return m_LocalBox; }
    // The volume a tap on the screen meets: the node's box, unless its kind knows a fuller one.
    virtual SBox GetPickBox() { return GetBox(); }
    // Segment test of a node's own geometry; hit gets the point and distance.
    virtual int LineCheck(const SVector3& start, const SVector3& end, uint32_t flags, SVector3* hitPoint, float* distance)
    {
        return 0;
    }
    virtual bool IsNeedBreathe() const { return (m_nNodeFlags & NODE_FLAG_COLLECTED) != 0; }
    virtual bool CanPick(uint32_t pickFlags) { return false; }
    virtual void UpdateMovement(float seconds);
    virtual void UpdateAnimation(float seconds, int32_t flag) {}
    virtual void BreatheFading(float seconds);

    // Sets every default of a fresh node.
    void Clear();

    const SMatrix4& GetWorldMatrix();
    // Overwrites the cached world matrix until the transform next changes (a node placed at a bone).
    void SetCachedWorldMatrix(const SMatrix4& m)
    {
        m_WorldMatrix = m;
        m_bWorldDirty = 0;
    }
    const SMatrix4& GetInverseWorldMatrix();
    void LocalBoxExpand(const SVector3& v);
    void SetLocalBox(const SBox& box);
    void NotifyTransformChanged();
    void RefreshPosition();

    const SVector3& GetPosition() const { return m_Position; }
    const SVector3& GetScale() const { return m_Scale; }
    const SQuaternion& GetRotation() const { return m_Rotation; }
    void SetPosition(const SVector3& p) { m_Position = p; m_bTransformChanged = 1; }
    void SetScale(const SVector3& s) { m_Scale = s; m_bTransformChanged = 1; }
    void SetRotation(const SQuaternion& q) { m_Rotation = q; m_bTransformChanged = 1; }
    void SetHeightOffset(float h) { m_fHeightOffset = h; m_bWorldDirty = 1; m_bWorldBoxDirty = 1; }
    void SetHasBounds(bool on) { m_bHasBounds = on ? 1 : 0; }
    void MarkTransformChanged() { m_bTransformChanged = 1; }
    void MarkWorldBoxDirty() { m_bWorldBoxDirty = 1; }

    void SetLogicPosition(const SVector3& p) { m_LogicPosition = p; m_nMoveFlags |= MOVE_FLAG_REFRESH; }
    const SVector3& GetLogicPosition() const { return m_LogicPosition; }
    const SVector3& GetPlacedPosition() const { return m_PlacedPosition; }
    void RequestMovementRefresh() { m_nMoveFlags |= MOVE_FLAG_REFRESH; }
    void ClientSetRot(const SQuaternion& q);
    // Moves the node along a camera track from its start (duration in seconds, 0 or less: the
    // track's own); null takes it off its track.
    void SetCameraTrack(SCameraAction* track, float duration);
    SCameraAction* GetCameraTrack() const { return m_pCameraTrack; }
    int32_t GetCameraTrackMode() const { return m_nCameraTrackMode; }
    void SetKinematics(const SVector3& velocity, const SVector3& acceleration);
    void SetKinematicsTimeK(float k) { m_fKinematicsTimeK = k; }
    void SetBeatenEffectName(const char* name) { m_strBeatenEffect = name ? name : ""; }
    const std::string& GetBeatenEffectName() const { return m_strBeatenEffect; }
    // Keeps a reference on the new material and drops the old one (corona: an SParticleMaterial).
    void SetCoronaMaterial(SGraphicObject* material);
    SGraphicObject* GetCoronaMaterial() const { return m_pCoronaMaterial; }
    void SetMaterial(uint32_t slot, SGraphicObject* material);
    SGraphicObject* GetMaterial(uint32_t slot) const { return slot < m_Materials.size() ? m_Materials[slot] : nullptr; }
    size_t GetMaterialCount() const { return m_Materials.size(); }

    void StartShake(float duration, const SVector3& frequency, const SVector3& amplitude);
    void BreathShake(float dt);
    bool IsShaking() const { return m_bShakeActive != 0; }
    // What any node does by itself: a fade, a shake, a corona's glow following what hides it.
    bool IsChangingByItself() const
    {
        return (m_nFadeFlags & FADE_ACTIVE) != 0 || IsFading() || m_bShakeActive != 0 || m_bCoronaEnabled != 0;
    }
    const SVector3& GetShakeOffset() const { return m_ShakeOffset; }

    void Pause(float duration);
    void GoOn(int32_t ownTime);
    bool IsPaused() const { return (m_nPauseFlags & 1) != 0; }

    void StartFade(bool fadeIn, float speed);
    float GetFadeAlpha() const { return m_fFadeAlpha; }
    // Fading in or out at a speed that gets it there.
    bool IsFading() const { return (m_nFadeFlags & (FADE_IN | FADE_OUT)) != 0 && m_fFadeSpeed > 0.0f; }
    uint8_t GetFadeFlags() const { return m_nFadeFlags; }
    void SetFadeAlpha(float a) { m_fFadeAlpha = a; }
    void SetFadeFlags(uint8_t flags) { m_nFadeFlags = flags; }
    uint8_t GetSoundFlags() const { return m_nSoundFlags; }
    void SetSoundFlags(uint8_t flags) { m_nSoundFlags = flags; }
    float GetSoundVolume() const { return m_fSoundVolume; }
    void SetSoundVolume(float v) { m_fSoundVolume = v; }
    // The node drawn see-through (an animated cover fading its character) and its alpha.
    uint32_t GetTransparent() const { return m_nTransparent; }
    void SetTransparent(uint32_t on) { m_nTransparent = on; }
    float GetAlpha() const { return m_fAlpha; }
    void SetAlpha(float a) { m_fAlpha = a; }
    // Scales the camera shakes that animation triggers play on the node.
    float GetCameraShakeFactor() const { return m_fCameraShakeFactor; }
    void SetCameraShakeFactor(float f) { m_fCameraShakeFactor = f; }

    void SetSpin(bool enabled, float yawSpeed, float pitchSpeed, float rollSpeed);
    bool IsSpinning() const { return m_bSpin != 0; }
    void StopSpin() { m_bSpin = 0; }
    // The light map of a node placed in a map: an index into the map's light maps (the third stored
    // setting word), all ones for none.
    uint32_t GetLightMapIndex() const { return m_SettingsA[2]; }
    void SetLightMapIndex(uint32_t index) { m_SettingsA[2] = index; }
    bool UsesLightMap() const { return m_SettingsA[2] != 0xFFFFFFFFu; }

    void AddFollowNode(int32_t id);
    void DeleteFollowedNode(int32_t id);
    const std::vector<int32_t>& GetFollowers() const { return m_Followers; }
    void SetFollowedNode(int32_t id) { m_nFollowedNode = id; }
    void SetFollowMode(int32_t mode) { m_nFollowMode = mode; }
    void SetFollowOffset(const SVector3& offset) { m_FollowOffset = offset; }
    void SetFollowSteps(int32_t cameraRight, int32_t up) { m_nCameraRightSteps = cameraRight; m_nUpSteps = up; }
    void SetPlacedPosition(const SVector3& p) { m_PlacedPosition = p; }
    int32_t GetFollowedNode() const { return m_nFollowedNode; }

    void SetClientCallback(ClientCallback cb, uintptr_t user) { m_pfnClient = cb; m_nClientUser = user; }
    ClientCallback GetClientCallback() const { return m_pfnClient; }
    uintptr_t GetClientUser() const { return m_nClientUser; }
    void NotifyClient();

    bool IsVisible() const { return m_bVisible != 0; }
    void SetVisible(bool v) { m_bVisible = v ? 1 : 0; }
    bool IsRemoved() const { return (m_nRemoved & 1) != 0; }
    void MarkRemoved() { m_nRemoved |= 1; }
    uint8_t GetNodeFlags() const { return m_nNodeFlags; }
    void SetNodeFlags(uint8_t f) { m_nNodeFlags = f; }
    uint8_t GetMoveFlags() const { return m_nMoveFlags; }
    void SetMoveFlags(uint8_t f) { m_nMoveFlags = f; }
    uint32_t GetPickFlags() const { return m_nPickFlags; }
    void SetPickFlags(uint32_t f) { m_nPickFlags = f; }
    bool IsCoronaEnabled() const { return m_bCoronaEnabled != 0; }
    void SetCoronaEnabled(bool on) { m_bCoronaEnabled = on ? 1 : 0; }
    float GetCoronaVisibleDistance() const { return m_fCoronaVisibleDistance; }
    // The settings coronas read: fade speed, size and its bounds, the glow's offset from the node,
    // how far short of the light the occlusion ray stops (or whether it runs on), and the cone.
    struct SCoronaSettings {
        float fadeSpeed, size, minSize, maxSize;
        SVector3 glowOffset;
        float rayShortening;
        uint32_t infiniteRay, cone;
        float coneAngle;  // degrees
    };
    SCoronaSettings GetCoronaSettings() const
    {
        return SCoronaSettings{m_fCorona1, m_fCorona2, m_fCorona4, m_fCorona5, SVector3(m_fCorona6, m_fCorona7, m_fCorona8),
                               m_fCorona9, m_nCoronaFlag1, m_nCoronaFlag2, m_fCorona10};
    }
    void SetCoronaSettings(const SCoronaSettings& c)
    {
        m_fCorona1 = c.fadeSpeed, m_fCorona2 = c.size, m_fCorona4 = c.minSize, m_fCorona5 = c.maxSize;
        m_fCorona6 = c.glowOffset.x, m_fCorona7 = c.glowOffset.y, m_fCorona8 = c.glowOffset.z;
        m_fCorona9 = c.rayShortening, m_nCoronaFlag1 = c.infiniteRay, m_nCoronaFlag2 = c.cone, m_fCorona10 = c.coneAngle;
    }
    void SetCoronaVisibleDistance(float d) { m_fCoronaVisibleDistance = d; }

    SSceneNode* GetAttachedTo() const { return m_pAttachedTo; }
    void SetAttachedTo(SSceneNode* holder) { m_pAttachedTo = holder; }
    // The carrier lets go of a node hung on it (and clears the node's attached-to pointer). A
    // node going away calls it on its carrier, so no carrier keeps a freed node in its lists.
    virtual void DetachNode(SSceneNode* node) { (void)node; }
    // True when the carrier updates and draws the nodes hung on it itself (a character moves its
    // attachments with its bones): the scene then leaves them to it. Other carriers only name
    // themselves to what hangs on them; the scene goes on updating and drawing those.
    virtual bool DrivesAttachedNodes() const { return false; }

    // Octree bookkeeping of the scene that holds the node.
    SOctreeCell* GetCell() const { return m_pCell; }
    SOctreeSceneManager* GetScene() const { return m_pScene; }
    void SetCell(SOctreeCell* cell, SOctreeSceneManager* scene) { m_pCell = cell; m_pScene = scene; }
    uint32_t m_nLastQueryMark = 0;

    // Movement (see scene_node_update.cpp).
    SClientRotBlend* GetClientRotBlend(bool create);
    SQuadraticInterpolation<SVector3>* GetClientLogicMoveBlend(bool create);
    void DisableClientLogicMoveBlend();
    // New logic position reached over 0.1 s by an accelerate-decelerate run.
    void ForceMoveTo(const SVector3& logic);
    void StartTimedScreenMove(const SVector3& from, const SVector3& to, float duration, float startScale, float endScale);
    SAutoMoveBlend& GetAutoMoveBlend() { return m_AutoMove; }
    // The hit effect of a blow from a logic position (raised by half of height) by the source
    // node: placed 30 units outside the box face the blow comes through, sized by the box.
    void PlayCallBackEffect(const SVector3& logicPosition, int32_t height, int32_t sourceId, const char* effectName);
    // Scale of the hit effect played on a node with this world box: its height over 170.
    static float GetCallBackEffectScale(const SBox& box) { return (box.max.y - box.min.y) / 170.0f; }
    static constexpr float CALLBACK_EFFECT_GAP = 30.0f;

protected:
    void ReleaseMaterials();
    // Time this update gives the node's parts (pause and dilation).
    float StepTime(float dt);
    void LogicStep(float t);
    // A character's logic move blend named after a walking animation moves at that animation's
    // speed in this step.
    void MatchWalkSpeed(SQuadraticInterpolation<SVector3>& blend);
    void GroundPlacement(float t);
    // Height of the ground under a placed character: a terrain's within GROUND_TERRAIN_REACH of
    // the point or higher above it, else the navigation's.
    float GroundHeight(const SVector3& p);
    static constexpr float GROUND_TERRAIN_REACH = 80.0f;
    // Position, logic position and refresh mark of an automatic move.
    void PlaceAt(const SVector3& x);
    void Face(const SVector3& d);
    // Kind 1 target point: box centre of the target node (or the node's own position).
    SVector3 TargetPoint(SSceneNode* target);
    // Kinds 1 and 6: the flight's target point; false when kind 6 has no camera this step.
    bool FlightTarget(SVector3* out);
    void RunFlight(float t, float ws);
    void RunBeam(int32_t kind);
    void Follow();
    void RunAutoMove(float t);
    void AfterMove(float t);

    // The initialisers are the values Clear() restores (a test holds the two together).
    SVector3 m_Position;
    SVector3 m_Scale = SVector3(1, 1, 1);
    SQuaternion m_Rotation;
    SBox m_LocalBox;
    SBox m_WorldBox;
    SMatrix4 m_WorldMatrix;
    SMatrix4 m_InverseWorldMatrix;
    SMatrix4 m_ShakenWorldMatrix;
    int32_t m_bInverseDirty = 1, m_bWorldDirty = 1, m_bTransformChanged = 1, m_bWorldBoxDirty = 1, m_bBoxChanged = 0,
            m_bHasBounds = 1;
    uint32_t m_SettingsA[8] = {1, 32, 0xFFFFFFFFu, 0x3F800000u /* 1.0 */, 0, 1, 0, 0};
    int32_t m_bVisible = 1;
    int32_t m_nFollowedNode = -1;
    int32_t m_nFollowMode = 1;
    int32_t m_nCameraRightSteps = 0, m_nUpSteps = 0;
    SVector3 m_FollowOffset;
    SQuaternion m_FollowRotationOffset;
    // Shake.
    int32_t m_bShakeActive = 0;
    float m_fShakeElapsed = 0.0f, m_fShakeDuration = 0.0f, m_fShakeDamping = 10.0f;
    SVector3 m_ShakeAmplitude, m_ShakeFrequency, m_ShakeOffset;
    // Spin.
    int32_t m_bSpin = 0;
    float m_fSpinYaw = 0.0f, m_fSpinPitch = 0.0f, m_fSpinRoll = 0.0f;
    // Corona settings; stored in this order with the cone flag (m_nCoronaFlag2) after the angle.
    uint32_t m_bCoronaEnabled = 0;
    float m_fCorona1 = 1.0f, m_fCorona2 = 100.0f;
    SGraphicObject* m_pCoronaMaterial = nullptr;
    float m_fCoronaVisibleDistance = 3000.0f, m_fCorona4 = 0.1f, m_fCorona5 = 10.0f, m_fCorona6 = 0.0f, m_fCorona7 = 0.0f,
          m_fCorona8 = 0.0f, m_fCorona9 = 200.0f;
    uint32_t m_nCoronaFlag1 = 0, m_nCoronaFlag2 = 0;
    float m_fCorona10 = 90.0f;
    // Extra settings (subclasses).
    uint32_t m_nExtraFlag = 0;
    float m_ExtraSettings[15] = {};
    uint8_t m_nRemoved = 0;
    SOctreeCell* m_pCell = nullptr;
    SOctreeSceneManager* m_pScene = nullptr;
    std::vector<SGraphicObject*> m_Materials;
    std::vector<int32_t> m_Followers;
    // Pause.
    uint8_t m_nPauseFlags = 0;
    float m_fPauseDuration = 0.0f, m_fPauseElapsed = 0.0f;
    int32_t m_bOwnTime = 0;
    uint8_t m_nSoundFlags = 3;
    float m_fSoundVolume = 1.0f;
    uint8_t m_nNodeFlags = NODE_FLAG_DRAWN | NODE_FLAG_COLLECTED;
    float m_fCameraShakeFactor = 1.0f;
    uint8_t m_nMoveFlags = MOVE_FLAG_REFRESH;
    SVector3 m_LogicPosition;
    SVector3 m_PlacedPosition;
    int32_t m_nCameraTrackMode = 0;
    SCameraAction* m_pCameraTrack = nullptr;  // lists this node among its bound nodes
    float m_fTrackElapsed = 0.0f, m_fTrackDuration = 1.0f;
    std::unique_ptr<SClientRotBlend> m_pRotBlend;
    std::unique_ptr<SQuadraticInterpolation<SVector3>> m_pLogicMoveBlend;
    SAutoMoveBlend m_AutoMove;
    // Timed screen move.
    SVector3 m_ScreenMoveStart, m_ScreenMoveEnd;
    float m_fScreenMoveDuration = 0.0f, m_fScreenMoveElapsed = 0.0f;
    int32_t m_bScreenMoveActive = 0;
    float m_fScreenMoveStartScale = 1.0f, m_fScreenMoveEndScale = 1.0f;
    SQuadraticInterpolation<SVector3> m_PositionSmoothing;
    SSceneNode* m_pAttachedTo = nullptr;
    SVector3 m_Velocity, m_Acceleration;
    float m_fKinematicsTimeK = 1.0f;
    uint32_t m_nPickFlags = 0;
    float m_fHeightOffset = 0.0f;
    std::string m_strBeatenEffect;
    uint8_t m_nFadeFlags = 0;
    float m_fFadeAlpha = 1.0f, m_fFadeSpeed = 0.0f;
    uint8_t m_nCoverFlags = 0;
    uint32_t m_nTransparent = 0;
    float m_fAlpha = 1.0f;
    ClientCallback m_pfnClient = nullptr;
    uintptr_t m_nClientUser = 0;
};

// SViewController: the camera controller that turns a focus node, a distance, view angles and
// camera tracks into the pose of one SCamera every engine frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/graphic_object.h"
#include "engine/core/interpolation.h"
#include "engine/core/math.h"

// Pointers and return types are all this header needs from these four, so a source file that
// dereferences one has to include its definition itself.
class ISceneCharacter;
class SCamera;
class SCameraAction;
class SSceneNode;

class SViewController : public SGraphicObject {
    // SGraphicObject supplies the virtual functions overridden below, and this macro adds the
    // class's own declarations to it.
    ZNV_DECLARE_CLASS(SViewController)
public:
    // The values skip 3, and the model travels through the class as a plain int32_t, so the
    // compiler does not reject a number outside this list.
    enum { MODEL_ORBIT = 0, MODEL_FOLLOW = 1, MODEL_FREE = 2, MODEL_FOLLOW_CURVE = 4 };
    // Close-up is the zero value, yet m_nDistanceModel starts at DISTANCE_NORMAL, so zero-filling
    // that field would put a new controller in close-up.
    enum { DISTANCE_CLOSE_UP = 0, DISTANCE_NORMAL = 1 };
    // The kind tells SetCameraFocus how to read its untyped target pointer, so kind and pointed-to
    // type must agree. The compiler cannot check the pair.
    enum { FOCUS_NONE = 0, FOCUS_NODE = 1, FOCUS_POINT = 2 };
    enum { MAX_QUEUE = 48 };
    static constexpr float CLOSE_UP_DISTANCE = 30.0f;
    // Seeds the current, desired, saved desired and maximum distance alike, so a new controller
    // starts at its upper limit with current and desired distance equal.
    static constexpr float DEFAULT_DISTANCE = 1600.0f;

    typedef SQuadraticInterpolation<float> SFloatRun;
    typedef SQuadraticInterpolation<SVector3> SVectorRun;

    // A track played by the free-control model, or kept in the cache slot.
    struct SCameraActionFreeControlCurve {
        // A raw pointer, so assigning one curve struct to another copies the address without
        // adding a reference. Code that moves a track between slots must clear the source or take
        // a second reference, or two holders would share one.
        SCameraAction* track = nullptr;  // one reference
        SVector3 originPosition;
        SQuaternion originRotation;
        int32_t relative = 0;
        float length = 0.0f;
        float time = 0.0f;
        int32_t loop = 0;
        int32_t loopKey = -1;
        // Starts at 1, the neutral factor, while the length and time beside it start at 0.
        float scale = 1.0f;
        SVector3 anchor;
        std::vector<SFloatRun> scaleQueue;

        // Defaults again; the track reference is neither released nor forgotten.
        void Init();
    };

    // Camera-focus target of kind 1.
    struct SFocusNodeTarget {
        int32_t nodeID = -1;
        int32_t wholeNode = 1;
        const char* bone = nullptr;  // empty or null: none
    };

    SViewController();
    ~SViewController() override;

    // Empty on purpose of the override: no controller state goes into or comes out of an archive,
    // so whatever must survive a save has to be stored elsewhere.
    void Serialize(SArchive& archive) override {}
    uint32_t GetMemBytes() override;

    // ---- Frame ----
    void SetCamera(SCamera* camera);
    // Null until SetCamera has supplied a camera, because the field starts as null.
    SCamera* GetCamera() const { return m_pCamera; }
    void Update(float dt);
    // Only raises the flag. Nothing is recomputed inside this call.
    void Invalidate() { m_bDirty = 1; }
    void SetDirty(int32_t flag);
    // Looks at the position blend alone and ignores the control model, so a blend left over from a
    // model change still counts here, unlike in IsBlending.
    bool IsPositionBlending() const { return m_PositionBlend.m_bActive != 0; }
    // A blend still carries the camera toward its pose; counted only in the models whose frames
    // advance blends, so one left behind by a model change never reads as motion.
    bool IsBlending() const;

    // ---- Queues (Part of the moves and turns) ----
    void AddPitchInterpolation(float speed, float acceleration, float duration, float total);
    // The total is passed beside the other three values, so callers should keep them consistent.
    // Under constant acceleration, speed 2 and acceleration -1 over a duration of 2 travel 4 - 2 =
    // 2.
    void AddYawInterpolation(float speed, float acceleration, float duration, float total);
    void AddRollInterpolation(float speed, float acceleration, float duration, float total);
    void AddFocusHeightInterpolation(float speed, float acceleration, float duration, float total);
    void AddPitchOffsetInterpolation(float speed, float acceleration, float duration, float total);
    void AddYawOffsetInterpolation(float speed, float acceleration, float duration, float total);
    // All three axes share one duration, so a move whose axes end at different times needs
    // separate runs.
    void AddPositionInterpolation(const SVector3& speed, const SVector3& acceleration, float duration,
                                  const SVector3& total);

    // ---- Distance ----
    void SetViewDistance(float time, float change, int32_t clamp);
    // Drops the queued runs only. The current and desired distances keep their values, so the two
    // getters can go on returning different numbers afterwards.
    void ClearDistanceInterpolations() { m_DistanceQueue.clear(); }
    void SetDistanceNow(float distance);
    void SetCurrentViewDistance(float distance, int32_t reset);
    float GetDesiredViewDistance() const { return m_fDesiredDistance; }
    // Stores the number and nothing else: the distance, its queue and the saved close-up values
    // stay as they are.
    void SetViewDistanceModel(int32_t model) { m_nDistanceModel = model; }
    // The facade's model switch: close-up (0) or back to normal (1).
    void SwitchDistanceModel(int32_t model);

    // ---- Moves and turns ----
    void MoveCameraTo(const SVector3& position, float time);
    // angles: x yaw, y pitch, z roll.
    void RotCameraTo(const SVector3& angles, float time);
    // Target angles with what the queues still add: x roll, y pitch, z yaw.
    SVector3 GetTargetAngles() const;
    void SetCameraPosition(const SVector3& position);
    void SetViewPosition(const SVector3& position);
    void SetCameraRotation(const SQuaternion& rotation);
    void SetViewRotation(const SQuaternion& rotation, int32_t take);
    // Empties the main yaw queue only. The yaw angle, the yaw blend and the yaw offset queue are
    // separate state and stay untouched.
    void ClearYawInterpolations() { m_YawQueue.clear(); }
    void ClearInterpolations();
    void StopCameraInterpolation();

    // ---- Focus ----
    void SetViewFocus(SSceneNode* node);
    // target: SFocusNodeTarget for kind 1, a logic SVector3 for kind 2.
    void SetCameraFocus(int32_t kind, const void* target, int32_t timeMs);
    // Takes a float, whereas SetCameraFocus takes an integer time. A fractional value such as 0.5f
    // passed there would be truncated to 0.
    void SeekCameraFocusInterpolation(float time);

    // ---- Models ----
    void SetCameraControlModel(int32_t model, int32_t resume, float blendTime, int32_t take);
    int32_t GetCameraControlModel() const { return m_nControlModel; }
    void ResetFreeControlOffsets(float time);
    void BlendToFollow(float time, int32_t take);

    // ---- Tracks ----
    bool PlayCameraAction(SCameraAction* track, int32_t relative, const SVector3& originPosition,
                          const SQuaternion& originRotation, float length, float blendTime, int32_t loop,
                          int32_t loopKey, float scale, float startTime, int32_t anchorFlag,
                          const SVector3& anchorPoint);
    void StopCameraAction();
    // Hands out the pointer without adding a reference, so a caller that keeps it beyond the
    // current playback needs a reference of its own.
    SCameraAction* GetCurrentCurveAction() const { return m_PlayingCurve.track; }
    void SetCurCurveRelative(int32_t relative, const SVector3& originPosition, const SQuaternion& originRotation,
                             int32_t blend, float blendTime);
    // The cache is a single struct, not a stack, so it holds one track at a time.
    void CacheFreeControlCurve();
    void RestoreFreeControlCurve(float blendTime);
    void ChangeFreeModeCurveScale(float scale, float time);
    void SetCameraFollowCurve(SCameraAction* track, int32_t a, int32_t b, float length, float blendTime,
                              float startTime);
    void SetCurCameraFollowCurveLeftTime(float timeLeft);
    void ClearFreeControlOffsetAngle(float angularSpeed);
    void SeekCamera(float time);
    // Raises the camera in 5-unit steps until its near-plane corners are clear of the ground.
    static void LiftCameraAboveGround(SCamera* camera);

    // ---- Open state ----
    float m_fPitch = 0.0f, m_fYaw = 0.0f, m_fRoll = 0.0f;
    // Public like the angles above, so writing it runs no code and does not raise m_bDirty by
    // itself.
    SVector3 m_FocusPoint;
    int32_t m_bDirty = 0;

    float GetDistance() const { return m_fDistance; }
    const SVector3& GetViewPosition() const { return m_ViewPosition; }
    SSceneNode* GetFocusNode() const { return m_pFocusNode; }
    bool IsCollided() const { return m_bCollided != 0; }
    int32_t GetDistanceModel() const { return m_nDistanceModel; }
    float GetYawOffset() const { return m_fYawOffset; }
    float GetPitchOffset() const { return m_fPitchOffset; }
    // Each maximum precedes its minimum, the reverse of SetDistanceLimits. With four floats in a
    // row, a wrong order goes unnoticed by the compiler.
    void SetOffsetLimits(float pitchMax, float pitchMin, float yawMax, float yawMin);
    float GetFollowHeight() const { return m_fFollowHeight; }
    void SetLateralOffset(float c) { m_fLateralOffset = c; }
    // Stores the limits without checking their order or touching the current distance. With a
    // distance of 1600 and a new maximum of 800, GetDistance still returns 1600 right after this
    // call.
    void SetDistanceLimits(float followMin, float clampedMin, float max)
    {
        m_fMinDistanceFollow = followMin;
        m_fMinDistanceClamped = clampedMin;
        m_fMaxDistance = max;
    }
    float GetCurveLength() const { return m_fFollowCurveLength; }
    float GetCurveTime() const { return m_fFollowCurveTime; }
    SCameraAction* GetFollowCurve() const { return m_pFollowCurve; }
    // A reference to the live member, so its contents change as playback does. A copy of it
    // carries the track pointer but no reference.
    const SCameraActionFreeControlCurve& GetPlayingCurve() const { return m_PlayingCurve; }
    const SCameraActionFreeControlCurve& GetCachedCurve() const { return m_CachedCurve; }
    size_t GetPitchQueueSize() const { return m_PitchQueue.size(); }
    size_t GetYawQueueSize() const { return m_YawQueue.size(); }
    // These queue getters expose the live vectors. Adding or removing a run can invalidate
    // iterators and element references a caller still holds.
    const std::vector<SFloatRun>& GetYawQueue() const { return m_YawQueue; }
    const std::vector<SFloatRun>& GetPitchQueue() const { return m_PitchQueue; }
    const std::vector<SFloatRun>& GetDistanceQueue() const { return m_DistanceQueue; }
    const std::vector<SVectorRun>& GetPositionQueue() const { return m_PositionQueue; }
    // Returned as non-const, so callers can alter the running move directly, without going through
    // MoveCameraTo. The turn below works the same way.
    SVLinearInterpolation<SVector3>& GetDirectMove() { return m_DirectMove; }
    SQuaternionInterpolation& GetDirectTurn() { return m_DirectTurn; }
    // Yaw comes first, as in RotCameraTo but opposite to GetTargetAngles. A GetTargetAngles result
    // of (5, 10, 90) therefore has to be passed as 90, 10, 5. The snapshot distance is left alone.
    void SetSnapshotAngles(float yaw, float pitch, float roll)
    {
        m_fSnapshotYaw = yaw;
        m_fSnapshotPitch = pitch;
        m_fSnapshotRoll = roll;
    }

private:
    // Steps of the models.
    void UpdateOrbit(float dt);
    void UpdateFollow(float dt);
    void UpdateFreeControl(float dt);
    void UpdateFollowCurve(float dt);
    void UpdateFocus(float dt);
    void RunDirectMoves(float dt);
    bool ComputeFocusOrientation(float dt, SQuaternion* out);
    bool ResolveCollision(const SVector3& lookAt, float maxDistance, const SVector3& right, const SVector3& up,
                          const SVector3& dir, float* distance);
    void TakeCollisionDistance(float d);
    // Advances the four blends and the offset queues and places the camera (follow step 12 and 13).
    void PlaceWithBlends(float dt, const SQuaternion& q);
    void AdvanceOffsets(float dt);
    // Rotation from the angles less the blends' remaining parts plus the offsets.
    SQuaternion BlendedRotation(float yawRemaining, float pitchRemaining, float rollRemaining) const;

    // Queue steps.
    float UpdateDistance(float dt);
    float UpdatePitch(float dt, bool wrapAndLimit);
    float UpdateYaw(float dt);
    void UpdateRoll(float dt);
    void UpdatePosition(float dt);

    void BlendToPose(const SVector3& position, const SQuaternion& rotation, float blendTime, bool jumpRule);
    bool GetFocusTargetPoint(SVector3* out);
    SVector3 ScaleAboutFocus(const SVector3& p, float scale);
    void RunFocusNodeUpdate(float dt, bool onlyFree);
    void SampleCurve(float length, float time, SVector3* p, SQuaternion* q);
    bool IsWorldController() const;
    ISceneCharacter* FocusCharacter() const;
    void StopBlends();
    void StopFocusBlends();
    SVector3 GroundPosition(SSceneNode* node) const;

    float m_fDistance = DEFAULT_DISTANCE;
    float m_fCloseUpSavedDistance = 0.0f;
    float m_fCloseUpSavedDesired = DEFAULT_DISTANCE;
    float m_fLateralOffset = 0.0f;
    SVector3 m_ViewPosition;
    SCamera* m_pCamera = nullptr;
    SSceneNode* m_pFocusNode = nullptr;
    SSceneNode* m_pFocusCharacter = nullptr;
    int32_t m_nControlModel = MODEL_ORBIT;
    float m_fDesiredDistance = DEFAULT_DISTANCE;
    int32_t m_bEaseOutStarted = 0;
    int32_t m_bClampedChange = 0;
    // One vector per quantity, so each can be emptied or extended while the others carry on.
    std::vector<SFloatRun> m_DistanceQueue, m_PitchQueue, m_YawQueue, m_RollQueue, m_FocusHeightQueue;
    std::vector<SVectorRun> m_PositionQueue;
    SVectorRun m_PositionBlend;
    // Each blend holds the part of a turn still to come, while the angle fields already hold the
    // goal. With a yaw of 90 degrees, 30 remaining and an offset of 5, the displayed yaw is 90 -
    // 30 + 5 = 65.
    SFloatRun m_PitchBlend, m_YawBlend, m_RollBlend;
    float m_fMinDistanceFollow = 10.0f;
    float m_fMinDistanceClamped = 10.0f;
    float m_fMaxDistance = DEFAULT_DISTANCE;
    // Radians: the two pitch limits are minus and plus a third of pi, or 60 degrees. This stays
    // short of 90, where the view direction would be parallel to the vertical.
    float m_fMinPitch = -1.0471976f;
    float m_fMaxPitch = 1.0471976f;
    int32_t m_bSnapFocus = 1;
    float m_fSnapshotDistance = 0.0f, m_fSnapshotPitch = 0.0f, m_fSnapshotYaw = 0.0f, m_fSnapshotRoll = 0.0f;
    SQuaternionInterpolation m_DirectTurn;
    SVLinearInterpolation<SVector3> m_DirectMove;
    int32_t m_nFocusKind = FOCUS_NONE;
    int32_t m_bFocusWholeNode = 1;
    int32_t m_nFocusNodeID = -1;
    // Owns its text, while SFocusNodeTarget carries a bare pointer that may be null. A null must
    // be turned into an empty string first, because std::string cannot be built from a null
    // pointer.
    std::string m_strFocusBone;
    SVector3 m_FocusTargetPoint;
    // Kept apart from the ordinary angle blends, so either set can be stopped without disturbing
    // the other.
    SFloatRun m_FocusPitchBlend, m_FocusYawBlend, m_FocusRollBlend;
    float m_fFollowHeight = 30.0f;
    int32_t m_bCollided = 0;
    int32_t m_nDistanceModel = DISTANCE_NORMAL;
    float m_fYawOffset = 0.0f, m_fPitchOffset = 0.0f;
    std::vector<SFloatRun> m_PitchOffsetQueue, m_YawOffsetQueue;
    SCameraAction* m_pFollowCurve = nullptr;
    float m_fFollowCurveLength = 0.0f, m_fFollowCurveTime = 0.0f;
    int32_t m_nFollowCurveA = -1, m_nFollowCurveB = -1;
    // Offset limits in radians: yaw may swing 45 degrees to either side, and pitch about 59.9
    // degrees up or down, since 0.333 is slightly less than a third.
    float m_fYawOffsetMax = 0.25f * SMath::PI;
    float m_fPitchOffsetMax = 0.333f * SMath::PI;
    float m_fPitchOffsetMin = -0.333f * SMath::PI;
    float m_fYawOffsetMin = -0.25f * SMath::PI;
    SCameraActionFreeControlCurve m_PlayingCurve;
    SCameraActionFreeControlCurve m_CachedCurve;
};

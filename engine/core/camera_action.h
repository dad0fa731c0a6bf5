// Camera tracks: SCameraAction with its key points (SCameraKeyPoint) joined by sampled Bezier
// segments, timed markers (SCameraSubKeyAction), the blend timer SCameraInterpolator and SBezier.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/graphic_object.h"
#include "engine/core/interpolation.h"
#include "engine/core/math.h"
#include "engine/core/scene_node.h"

class SCamera;
class SCameraAction;

class SCameraSubKeyAction : public SGraphicObject {
    ZNV_DECLARE_CLASS(SCameraSubKeyAction)
public:
    void Serialize(SArchive& archive) override;

    float m_fTimeOffset = 0.0f;  // seconds after the start of its key point's segment
    float m_fDuration = 0.0f;
    int32_t m_nState = 0;
    float m_fStartFraction = 0.0f, m_fEndFraction = 0.0f, m_fFractionLength = 0.0f;
};

class SCameraKeyPoint : public SSceneNode {
    ZNV_DECLARE_CLASS(SCameraKeyPoint)
public:
    enum { ROTATION_LOOK_AT = 1, ROTATION_PATH = 2, ROTATION_KEY = 3 };

    SCameraKeyPoint();
    ~SCameraKeyPoint() override;

    void Serialize(SArchive& archive) override;
    // Ray from start towards end against the key point's box; a hit lies within the segment.
    int LineCheck(const SVector3& start, const SVector3& end, uint32_t flags, SVector3* hitPoint,
                  float* distance) override;

    float m_fSegmentDuration = 1.0f;  // from the previous key point to this one
    int32_t m_nWord = 0;
    uint32_t m_nSettingA = 1;
    uint32_t m_nSettingB = 0;
    float m_fSettingC = 0.0f;
    float m_fSegmentLength = 0.0f;
    float m_fStartFraction = 0.0f, m_fEndFraction = 0.0f, m_fFractionLength = 0.0f;
    SVector3 m_OutHandle = SVector3(800, 0, 800);    // used by the next segment
    SVector3 m_InHandle = SVector3(-800, 0, -800);   // used by the segment ending here
    std::vector<SVector3> m_Samples;                 // the sampled segment ending here
    std::vector<SCameraSubKeyAction*> m_Markers;     // owned; null for an empty slot
    uint32_t m_nCurved = 1;
    SCameraAction* m_pOwner = nullptr;
    uint32_t m_nSampleCount = 100;
    uint32_t m_nRotationMode = ROTATION_KEY;
    uint32_t m_nLinearRotation = 0;
    SQuadraticInterpolation<float> m_PitchChange, m_RollChange, m_YawChange;
};

// Blend timer: accelerates to the middle of its duration, then decelerates.
struct SCameraInterpolator {
    int32_t m_bDone = 1;
    float m_fProgress = 1.0f;
    float m_fRemaining = 0.0f;
    float m_fDuration = 0.0f;
    float m_fSpeed = 0.0f;
    float m_fAcceleration = 0.0f;

    void Start(float duration);
    void Work(float dt);
};

struct SBezier {
    // Appends count samples of the cubic through p[0..3] and returns the polyline length.
    static float Calc(const SVector3 p[4], uint32_t count, std::vector<SVector3>& samples);
};

class SCameraAction : public SGraphicObject {
    ZNV_DECLARE_CLASS(SCameraAction)
public:
    // Settings D, E and F joined the file at these versions.
    enum { VERSION_SETTING_D = 303, VERSION_SETTING_E = 304, VERSION_SETTING_F = 307 };
    // Samples the path build may make for one track, all segments together (12 bytes each): a
    // file asking for more is refused, since the counts are not bounded by the file's bytes.
    static constexpr uint64_t MAX_TRACK_SAMPLES = 1u << 18;

    SCameraAction();
    ~SCameraAction() override;

    void Serialize(SArchive& archive) override;
    // Takes the facade's 3D camera.
    void PostLoad() override;
    uint32_t GetMemBytes() override;

    SCameraKeyPoint* GetKeyPoint(int32_t index) const;
    int32_t IndexOfKeyPoint(const SCameraKeyPoint* keyPoint) const;
    SCameraKeyPoint* GetPrevKeyPoint(const SCameraKeyPoint* keyPoint) const;
    SCameraKeyPoint* GetNextKeyPoint(const SCameraKeyPoint* keyPoint) const;
    int32_t FindKeyPoint(const char* name) const;
    int32_t GetKeyPointCount() const { return int32_t(m_KeyPoints.size()); }
    // Appends a key point (the track takes the caller's reference).
    void AddKeyPoint(SCameraKeyPoint* keyPoint);
    void AddBoundNode(SSceneNode* node);
    void RemoveBoundNode(SSceneNode* node);
    const std::vector<SSceneNode*>& GetBoundNodes() const { return m_BoundNodes; }

    void BuildSegments();
    void BuildPath();
    void Prepare();

    void Play(float durationOverride, int32_t relative, const SVector3& startPosition, const SQuaternion& startRotation);
    void Update(float dt);
    void Stop();
    void StopBlends();
    void ApplyAt(float fraction);
    void EvaluateAt(float length, float time, int32_t relative, const SQuaternion& originRotation,
                    const SVector3& originPosition, SVector3* outPosition, SQuaternion* outRotation);
    void EvaluateBetween(int32_t fromIndex, int32_t toIndex, float time, float duration, SVector3* outPosition,
                         SQuaternion* outRotation);
    void MoveNode(SSceneNode* node, float fraction);
    // Angles are radians (x pitch, y yaw, z roll); positions are logic. Needs a first key point.
    int GetStartTransform(const SVector3& referencePos, const SVector3& currentPos, const SVector3& referenceAngles,
                          const SVector3& currentAngles, SVector3* outPosition, SQuaternion* outRotation);

    bool IsPlaying() const { return m_bPlaying != 0; }
    bool IsStarted() const { return m_bStarted != 0; }
    bool IsPrepared() const { return m_bPrepared != 0; }
    float GetTotalDuration() const { return m_fTotalDuration; }
    float GetElapsed() const { return m_fElapsed; }
    void SetElapsed(float t) { m_fElapsed = t; }
    float GetProgress() const { return m_fProgress; }
    void SetProgress(float f) { m_fProgress = f; }
    SCameraKeyPoint* GetCurrentKeyPoint() const { return m_pCurrentKeyPoint; }
    void SetCamera(SCamera* camera) { m_pCamera = camera; }
    SCamera* GetCamera() const { return m_pCamera; }
    // Look-at target of rotation mode 1; not referenced.
    void SetTargetNode(SSceneNode* node) { m_BlendRecord.target = node; }
    void SetBlendFromCamera(float duration) { m_bBlendFromCamera = 1; m_fBlendDuration = duration; }
    const SVector3& GetFirstKeyLogicPos() const { return m_FirstKeyLogicPos; }
    void SetFirstKeyLogicPos(const SVector3& p) { m_FirstKeyLogicPos = p; }
    uint32_t GetSettingD() const { return m_nSettingD; }
    uint32_t GetSettingE() const { return m_nSettingE; }
    uint32_t GetSettingF() const { return m_nSettingF; }
    void SetSettings(uint32_t d, uint32_t e, uint32_t f) { m_nSettingD = d; m_nSettingE = e; m_nSettingF = f; }

private:
    struct SBlendRecord {
        int32_t mode = 3;
        SSceneNode* target = nullptr;
        float duration = 0.0f;
    };

    // Current key point and segment parameter of a fraction; null for an empty track.
    SCameraKeyPoint* Locate(float fraction, float* segment) const;
    SVector3 PositionAt(SCameraKeyPoint* k, float s) const;
    SQuaternion RotationAt(SCameraKeyPoint* k, float s) const;
    // Places a pose by the start transform.
    void PlaceRelative(const SVector3& origin, const SQuaternion& rotation, SVector3* position,
                       SQuaternion* orientation) const;
    void FollowWithViewController(const SVector3& position, const SQuaternion& rotation);
    void LiftCamera();

    int32_t m_bPlaying = 0, m_bStarted = 0;
    std::vector<SCameraKeyPoint*> m_KeyPoints;  // one reference each; null for an empty slot
    float m_fTotalDuration = 0.0f;
    float m_fElapsed = 0.0f;
    float m_fPlayFactor = 1.0f;
    SCameraKeyPoint* m_pCurrentKeyPoint = nullptr;
    SBlendRecord m_BlendRecord;
    SBlendRecord m_SecondRecord;
    int32_t m_nSecondWord = 0;
    SVector3 m_PoseAPosition;
    SQuaternion m_PoseARotation;
    float m_fPoseFloat = 0.0f;
    SVector3 m_PoseBPosition;
    SQuaternion m_PoseBRotation;
    SCameraInterpolator m_BlendTimer;
    SCamera* m_pCamera = nullptr;
    float m_fProgress = 0.0f;
    SVector3 m_Offset;
    int32_t m_bPrepared = 0;
    float m_fReservedFloat = 30.0f;
    int32_t m_nReserved1 = 0, m_nReserved2 = -1;
    std::vector<SSceneNode*> m_BoundNodes;
    std::string m_strText;
    float m_fDurationOverride = 1.0f;
    int32_t m_bRelative = 0;
    SVector3 m_StartPosition;
    SQuaternion m_StartRotation;
    SVector3 m_FirstKeyLogicPos;
    uint32_t m_nSettingD = 1, m_nSettingE = 500, m_nSettingF = 0;
    SQuadraticInterpolation<SVector3> m_BlendPosition;
    SQuadraticInterpolation<float> m_BlendPitch, m_BlendYaw, m_BlendRoll;
    int32_t m_bBlendFromCamera = 0;
    float m_fBlendDuration = 0.0f;
};

// Shared by the camera tracks and the view controller.
namespace SCameraMath {
// [0, 2pi).
float NormalizeAngle(float a);
// Into [-pi, pi] by one turn.
float WrapDifference(float d);
// Yaw, pitch and roll of a rotation after normalising it.
void AnglesOf(SQuaternion q, float* yaw, float* pitch, float* roll);
// The normalised rotation from angles (table sines), all zeros when degenerate.
SQuaternion RotationFrom(float yaw, float pitch, float roll);
}  // namespace SCameraMath

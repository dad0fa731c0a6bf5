// SViewController: the free-control and follow-curve models, which play camera tracks, with the
// operations that start, stop, cache, restore and reshape those tracks.
#include <algorithm>
#include <cmath>

#include "engine/core/camera_action.h"
#include "engine/core/frustum.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_character.h"
#include "engine/core/scene_node.h"
#include "engine/core/scene_services.h"
#include "engine/core/view_controller.h"
#include "engine/core/view_queue.h"

using namespace SViewQueue;
using SCameraMath::NormalizeAngle;
using SCameraMath::RotationFrom;
using SCameraMath::WrapDifference;

namespace {

constexpr float JUMP_YAW = 0.785398f;  // a start yaw this far away jumps instead of blending
// Blend time used when UpdateFreeControl restarts a looping track.
constexpr float LOOP_BLEND = 0.5f;


}  // namespace

void SViewController::SampleCurve(float length, float time, SVector3* p, SQuaternion* q)
{
    const SCameraActionFreeControlCurve& c = m_PlayingCurve;
    c.track->EvaluateAt(length, time, c.relative, c.originRotation, c.originPosition, p, q);
}

// Makes the pose the new target at once and lets the blends hide the change. The members hold the
// target, the blends what is still owed, and the shown pose is target minus remaining. Changes are
// thus measured from the shown pose: with m_fYaw at 1.0 and 0.4 remaining the camera shows 0.6, so
// a new yaw of 1.5 gives 1.5 - 1.0 + 0.4 = 0.9 to blend.
void SViewController::BlendToPose(const SVector3& position, const SQuaternion& rotation, float blendTime,
                                  bool jumpRule)
{
    float yaw, pitch, roll;
    SCameraMath::AnglesOf(rotation, &yaw, &pitch, &roll);
    yaw = NormalizeAngle(yaw);
    pitch = NormalizeAngle(pitch);
    roll = NormalizeAngle(roll);
    // Too short to blend. The old blends must stop, or what they still owe would be taken off the
    // new pose in the next update.
    if (blendTime <= 1e-5f) {
        m_fYaw = yaw;
        m_fPitch = pitch;
        m_fRoll = roll;
        m_ViewPosition = position;
        StopBlends();
        return;
    }
    m_fYaw = NormalizeAngle(m_fYaw);
    m_fPitch = NormalizeAngle(m_fPitch);
    m_fRoll = NormalizeAngle(m_fRoll);
    float d = WrapDifference(roll - m_fRoll + Remaining(m_RollBlend));
    if (std::fabs(d) > 1e-4f) {
        StartBlend(m_RollBlend, d, blendTime);
        m_fRoll = roll;
    }
    d = WrapDifference(pitch - m_fPitch + Remaining(m_PitchBlend));
    if (std::fabs(d) > 1e-4f) {
        StartBlend(m_PitchBlend, d, blendTime);
        m_fPitch = pitch;
    }
    d = WrapDifference(yaw - m_fYaw + Remaining(m_YawBlend));
    // Changed roll and pitch targets are already written above, so stopping the blends and setting
    // position and yaw lands them together. A yaw change of 0.9 jumps here, one of 0.5 blends.
    if (jumpRule && std::fabs(d) >= JUMP_YAW) {
        StopBlends();
        m_ViewPosition = position;
        m_fYaw = yaw;
        return;
    }
    if (std::fabs(d) > 1e-4f) {
        StartBlend(m_YawBlend, d, blendTime);
        m_fYaw = yaw;
    }
    const SVector3 delta = position - m_ViewPosition + Remaining(m_PositionBlend);
    if (delta.Length() > 0.001f) {
        StartBlend(m_PositionBlend, delta, blendTime);
        m_ViewPosition = position;
    }
}

// A fixed point is returned as it is; a node is looked up by id and must be a character. Otherwise
// the result is false and out stays untouched.
bool SViewController::GetFocusTargetPoint(SVector3* out)
{
    if (m_nFocusKind == FOCUS_POINT) {
        *out = m_FocusTargetPoint;
        return true;
    }
    if (m_nFocusKind != FOCUS_NODE) return false;
    ISceneServices* s = SGetSceneServices();
    SSceneNode* node = s ? s->FindSceneNode(m_nFocusNodeID) : nullptr;
    ISceneCharacter* character = node ? dynamic_cast<ISceneCharacter*>(node) : nullptr;
    if (!character) return false;
    const SVector3 ground = GroundPosition(node);
    // Bone 0 gives the horizontal place and the ground the height, so a root moving up and down
    // does not carry the point along.
    if (character->IsMeshLoaded() && !m_bFocusWholeNode) {
        const SVector3 root = character->GetBonePosByIndex(0, SVector3());
        *out = SVector3(root.x, ground.y, root.z);
    } else {
        *out = ground;
    }
    return true;
}

// With the centre at x 10, p at 16 and a scale of 0.5 the result is 13. Nodes that are not
// characters use their ground position; without a centre p stays unscaled.
SVector3 SViewController::ScaleAboutFocus(const SVector3& p, float scale)
{
    SVector3 centre;
    if (!GetFocusTargetPoint(&centre)) {
        ISceneServices* s = SGetSceneServices();
        SSceneNode* node = m_nFocusKind == FOCUS_NODE && s ? s->FindSceneNode(m_nFocusNodeID) : nullptr;
        if (!node) return p;
        centre = GroundPosition(node);
    }
    return centre + (p - centre) * scale;
}

// Makes the track the playing curve and blends from the shown pose to its pose at startTime. A
// null track clears the slot and gives false. The result is also false when the pose landed
// without a position blend.
bool SViewController::PlayCameraAction(SCameraAction* track, int32_t relative, const SVector3& originPosition,
                                       const SQuaternion& originRotation, float length, float blendTime, int32_t loop,
                                       int32_t loopKey, float scale, float startTime, int32_t anchorFlag,
                                       const SVector3& anchorPoint)
{
    SCameraActionFreeControlCurve& c = m_PlayingCurve;
    // The new reference first: the track may be the one playing now.
    if (track) track->AddRef();
    if (c.track) c.track->Release();
    // Runs left in the queue would be added on top of the new scale.
    c.scaleQueue.clear();
    c.relative = relative;
    c.originPosition = originPosition;
    c.originRotation = originRotation;
    c.time = startTime;
    c.length = length;
    c.loop = loop;
    c.loopKey = loopKey;
    c.scale = scale;
    c.track = track;
    // A loop restart passes 0 and so keeps the anchor that focus movement is measured from.
    if (anchorFlag) c.anchor = anchorPoint;
    if (!track) return false;
    SVector3 p;
    SQuaternion q;
    SampleCurve(length, startTime, &p, &q);
    SQuaternion focus;
    // UpdateFreeControl makes the same choice of rotation and the same anchor shift; the two must
    // agree, or the blend would aim at another pose than the track then shows.
    if (!relative && ComputeFocusOrientation(0.0f, &focus)) q = focus;
    SVector3 target = p;
    SVector3 v;
    if (relative && GetFocusTargetPoint(&v)) target = p + (v - c.anchor);
    target = ScaleAboutFocus(target, scale);
    BlendToPose(target, q, blendTime, true);
    return IsPositionBlending();
}

void SViewController::StopCameraAction()
{
    if (m_PlayingCurve.track) m_PlayingCurve.track->Release();
    m_PlayingCurve.track = nullptr;
}

// Restarts the playing track at its current time, so the place in it is kept. PlayCameraAction
// drops queued scale changes, which leaves the scale at its present value.
void SViewController::SetCurCurveRelative(int32_t relative, const SVector3& originPosition,
                                          const SQuaternion& originRotation, int32_t blend, float blendTime)
{
    const SCameraActionFreeControlCurve c = m_PlayingCurve;
    PlayCameraAction(c.track, relative, originPosition, originRotation, c.length, blend ? blendTime : 0.0f, c.loop,
                     c.loopKey, c.scale, c.time, 0, SVector3());
}

// The cache holds its own reference. AddRef comes before Release because both slots may hold the
// same track.
void SViewController::CacheFreeControlCurve()
{
    if (m_PlayingCurve.track) m_PlayingCurve.track->AddRef();
    if (m_CachedCurve.track) m_CachedCurve.track->Release();
    m_CachedCurve = m_PlayingCurve;
}

// Resumes at the time stored in the cache, then empties it. With nothing cached the null track
// goes through and ends the playing one.
void SViewController::RestoreFreeControlCurve(float blendTime)
{
    const SCameraActionFreeControlCurve c = m_CachedCurve;
    PlayCameraAction(c.track, c.relative, c.originPosition, c.originRotation, c.length, blendTime, c.loop, c.loopKey,
                     c.scale, c.time, 0, SVector3());
    if (m_CachedCurve.track) m_CachedCurve.track->Release();
    m_CachedCurve.track = nullptr;
}

void SViewController::ChangeFreeModeCurveScale(float scale, float time)
{
    SCameraActionFreeControlCurve& c = m_PlayingCurve;
    if (!c.track) return;
    const float pending = Pending(c.scaleQueue);
    if (time < 1e-5f) {
        // The queued runs still play out, so a target of 2.0 with 0.5 pending gives 1.5 now and
        // 2.0 at the end.
        c.scale = scale - pending;
        return;
    }
    const float delta = scale - (pending + c.scale);
    // No queue limit here, since a dropped run would leave the scale off its target.
    if (std::fabs(delta) > 1e-4f) AppendRun(c.scaleQueue, delta, time, size_t(-1));
}

// Without the jump rule a large yaw change is blended too. A null track just clears the curve.
void SViewController::SetCameraFollowCurve(SCameraAction* track, int32_t a, int32_t b, float length, float blendTime,
                                           float startTime)
{
    if (track) track->AddRef();
    if (m_pFollowCurve) m_pFollowCurve->Release();
    m_pFollowCurve = track;
    m_fFollowCurveTime = startTime;
    m_nFollowCurveA = a;
    m_nFollowCurveB = b;
    m_fFollowCurveLength = length;
    if (!track) return;
    SVector3 p;
    SQuaternion q;
    track->EvaluateBetween(a, b, startTime, length, &p, &q);
    BlendToPose(p, q, blendTime, false);
}

// Keeps the fraction already played and stretches the rest to timeLeft. Time 2 of length 8 is
// 0.25; with timeLeft 3 the length becomes 3 / 0.75 = 4 and the time 1.
void SViewController::SetCurCameraFollowCurveLeftTime(float timeLeft)
{
    if (!m_pFollowCurve || !(m_fFollowCurveLength > 0.0f)) return;
    const float f = m_fFollowCurveTime / m_fFollowCurveLength;
    // A fraction of 1 would divide by zero, so a finished curve keeps its length.
    if (f != 1.0f) m_fFollowCurveLength = timeLeft / (1.0f - f);
    m_fFollowCurveTime = f * m_fFollowCurveLength;
}

// Brings both offsets to zero at the same moment, the larger one at angularSpeed. Offsets 0.6 and
// 0.3 at speed 0.3 give t = 2 and speeds -0.3 and -0.15. A speed near zero empties the queues and
// leaves the offsets standing.
void SViewController::ClearFreeControlOffsetAngle(float angularSpeed)
{
    m_PitchOffsetQueue.clear();
    m_YawOffsetQueue.clear();
    if (std::fabs(angularSpeed) <= 1e-5f) return;
    const float t = std::max(std::fabs(m_fYawOffset / angularSpeed), std::fabs(m_fPitchOffset / angularSpeed));
    const float yawSpeed = t > 0.0f ? -m_fYawOffset / t : 0.0f;
    const float pitchSpeed = t > 0.0f ? -m_fPitchOffset / t : 0.0f;
    Append(m_YawOffsetQueue, yawSpeed, 0.0f, t, -m_fYawOffset);
    Append(m_PitchOffsetQueue, pitchSpeed, 0.0f, t, -m_fPitchOffset);
}

void SViewController::RunFocusNodeUpdate(float dt, bool onlyViewFocus)
{
    if (!m_pFocusNode) return;
    ISceneServices* s = SGetSceneServices();
    if (onlyViewFocus) {
        if (s && s->GetFocusNodeID() == m_pFocusNode->GetID()) m_pFocusNode->Update(dt);
    } else if (!m_pFocusNode->GetAttachedTo()) {
        m_pFocusNode->Update(dt);
    }
}

// Without a track the update steps and the focus change the target pose; with one the track sets
// it. Both branches then use place to show the target minus what the blends still owe.
void SViewController::UpdateFreeControl(float dt)
{
    SCameraActionFreeControlCurve& c = m_PlayingCurve;
    AdvanceOffsets(dt);
    float scaleStep = 0.0f;
    Step(c.scaleQueue, dt, &scaleStep, static_cast<float*>(nullptr));
    c.scale += scaleStep;
    const auto place = [this](float dt2) {
        const SVector3 positionRemaining = Advance(m_PositionBlend, dt2);
        const float pitchRemaining = Advance(m_PitchBlend, dt2);
        const float yawRemaining = Advance(m_YawBlend, dt2);
        const float rollRemaining = Advance(m_RollBlend, dt2);
        const SQuaternion rotation = BlendedRotation(yawRemaining, pitchRemaining, rollRemaining);
        if (m_pCamera) {
            m_pCamera->SetOrientation(rotation);
            m_pCamera->SetPosition(m_ViewPosition - positionRemaining);
        }
    };
    if (!c.track) {
        m_bCollided = 0;
        UpdateRoll(dt);
        UpdatePitch(dt, false);
        UpdateYaw(dt);
        UpdatePosition(dt);
        if (m_pFocusNode) {
            RunFocusNodeUpdate(dt, true);
            UpdateFocus(dt);
            m_bDirty = 1;
        }
        SQuaternion q;
        if (ComputeFocusOrientation(dt, &q)) {
            SCameraMath::AnglesOf(q, &m_fYaw, &m_fPitch, &m_fRoll);
            if (m_pCamera) m_pCamera->SetOrientation(q);
        }
        place(dt);
        if (m_pCamera) m_pCamera->UpdateMatrices();
        RunDirectMoves(dt);
    } else {
        // Tested before the step, which clamps to length, so the end pose is shown once before a
        // restart. A track that does not loop returns here and the camera keeps its last pose.
        if (c.time >= c.length) {
            if (!c.loop) return;
            SCameraAction* track = c.track;
            float startTime = 0.0f;
            if (SCameraKeyPoint* key = track->GetKeyPoint(c.loopKey)) {
                track->Prepare();
                startTime = key->m_fStartFraction * track->GetTotalDuration();
            }
            // A copy, because PlayCameraAction takes the origins by reference while it rewrites
            // the playing curve.
            const SCameraActionFreeControlCurve again = c;
            PlayCameraAction(track, again.relative, again.originPosition, again.originRotation, again.length,
                             LOOP_BLEND, again.loop, again.loopKey, again.scale, startTime, 0, SVector3());
            return;
        }
        c.time = SClampF(c.time + dt, 0.0f, c.length);
        RunFocusNodeUpdate(dt, false);
        SVector3 p;
        SQuaternion q;
        SampleCurve(c.length, c.time, &p, &q);
        SQuaternion focus;
        if (!c.relative && ComputeFocusOrientation(dt, &focus)) q = focus;
        SVector3 target = p;
        SVector3 v;
        if (c.relative && GetFocusTargetPoint(&v)) target = p + (v - c.anchor);
        // The target follows the track while the blends shrink, so the start blend fades into a
        // moving pose.
        m_ViewPosition = ScaleAboutFocus(target, c.scale);
        SCameraMath::AnglesOf(q, &m_fYaw, &m_fPitch, &m_fRoll);
        place(dt);
        if (m_pCamera) m_pCamera->UpdateMatrices();
    }
    if (m_pCamera) LiftCameraAboveGround(m_pCamera);
}

void SViewController::UpdateFollowCurve(float dt)
{
    SVector3 position = m_ViewPosition;
    if (m_pFollowCurve) {
        m_fFollowCurveTime = std::min(m_fFollowCurveTime + dt, m_fFollowCurveLength);
        SVector3 p;
        SQuaternion q;
        m_pFollowCurve->EvaluateBetween(m_nFollowCurveA, m_nFollowCurveB, m_fFollowCurveTime, m_fFollowCurveLength,
                                        &p, &q);
        SCameraMath::AnglesOf(q, &m_fYaw, &m_fPitch, &m_fRoll);
        position = m_ViewPosition = p;
    }
    const SVector3 positionRemaining = Advance(m_PositionBlend, dt);
    const float pitch = m_fPitch - Advance(m_PitchBlend, dt);
    const float yaw = m_fYaw - Advance(m_YawBlend, dt);
    const float roll = m_fRoll - Advance(m_RollBlend, dt);
    // The local copy changes, not m_ViewPosition, so neither this nor the height added below
    // builds up from frame to frame.
    position -= positionRemaining;
    AdvanceOffsets(dt);
    ISceneServices* s = SGetSceneServices();
    SVector3 logic;
    if (s && m_pFocusNode && s->EngineToLogicPos(GroundPosition(m_pFocusNode), &logic) && logic.z > 0.0f)
        position.y += logic.z;
    if (!m_pCamera) return;
    // The offsets are added for display alone; m_fYaw and m_fPitch keep the target angles.
    m_pCamera->SetOrientation(RotationFrom(NormalizeAngle(yaw + m_fYawOffset), NormalizeAngle(pitch + m_fPitchOffset),
                                           NormalizeAngle(roll)));
    m_pCamera->SetPosition(position);
    m_pCamera->UpdateMatrices();
}

// Moves the free model ahead by time in one step and shows the target pose directly, without
// advancing the blends or a track.
void SViewController::SeekCamera(float time)
{
    if (m_nControlModel != MODEL_FREE) return;
    UpdateRoll(time);
    UpdatePitch(time, false);
    UpdateYaw(time);
    UpdatePosition(time);
    RunFocusNodeUpdate(time, true);
    UpdateFocus(time);
    m_bDirty = 1;
    if (!m_pCamera) return;
    const SQuaternion q = RotationFrom(m_fYaw, m_fPitch, m_fRoll);
    m_pCamera->SetOrientation(q);
    m_pCamera->SetPosition(m_ViewPosition);
    LiftCameraAboveGround(m_pCamera);
}

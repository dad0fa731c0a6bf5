// SViewController: state, the per-frame steps of the orbit and follow models and what they share
// (focus, collision, blends, direct moves, focus orientation), and the queued moves and turns.
// The track-playing models live in view_controller_curve.cpp.
#include "engine/core/view_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/camera_action.h"
#include "engine/core/frustum.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_character.h"
#include "engine/core/scene_node.h"
#include "engine/core/scene_services.h"
#include "engine/core/view_queue.h"

ZNV_IMPLEMENT_CLASS(SViewController)

using SCameraMath::NormalizeAngle;
using SCameraMath::RotationFrom;
using SCameraMath::WrapDifference;

namespace {


// Turns a unit axis by q; renormalising removes rounding error, so callers can multiply the result
// by a distance. UNIT_Z gives the view direction.
SVector3 Axis(const SQuaternion& q, const SVector3& unit)
{
    SVector3 v = q * unit;
    v.Normalize();
    return v;
}

}  // namespace

using namespace SViewQueue;

// ---- Life cycle ---------------------------------------------------------------------------------

void SViewController::SCameraActionFreeControlCurve::Init()
{
    originPosition = SVector3();
    originRotation = SQuaternion();
    relative = 0;
    length = 0.0f;
    time = 0.0f;
    loop = 0;
    loopKey = -1;
    scale = 1.0f;
    anchor = SVector3();
    scaleQueue.clear();
}

SViewController::SViewController() = default;

// Gives back the track references held for the playing, cached and follow curves. The camera and
// the focus node are not released here.
SViewController::~SViewController()
{
    if (m_PlayingCurve.track) m_PlayingCurve.track->Release();
    if (m_CachedCurve.track) m_CachedCurve.track->Release();
    if (m_pFollowCurve) m_pFollowCurve->Release();
}

// Counts the reserved capacity of the queues, not their current length, because that is the memory
// they hold. The tracks are not included.
uint32_t SViewController::GetMemBytes()
{
    size_t bytes = sizeof(*this);
    for (const auto* q : {&m_DistanceQueue, &m_PitchQueue, &m_YawQueue, &m_RollQueue, &m_FocusHeightQueue,
                          &m_PitchOffsetQueue, &m_YawOffsetQueue})
        bytes += q->capacity() * sizeof(SFloatRun);
    bytes += m_PositionQueue.capacity() * sizeof(SVectorRun);
    return uint32_t(bytes);
}

void SViewController::SetCamera(SCamera* camera)
{
    m_pCamera = camera;
    // Without this, an orbit camera with no focus node and no running change would return early
    // and leave the new camera unplaced.
    m_bDirty = 1;
}

void SViewController::SetDirty(int32_t flag)
{
    m_bDirty = flag;
    // Clearing the flag also drops these runs: distance, pitch and yaw steps would set it again on
    // the next frame.
    if (flag == 0) {
        m_DistanceQueue.clear();
        m_PitchQueue.clear();
        m_YawQueue.clear();
        m_FocusHeightQueue.clear();
    }
}

// Brings each maximum into 0..PI and each minimum into -PI..maximum. The maximum must be clamped
// first, as it bounds the minimum: a request of max -0.5 and min 0.3 ends as 0 and 0.
void SViewController::SetOffsetLimits(float pitchMax, float pitchMin, float yawMax, float yawMin)
{
    m_fPitchOffsetMax = SClampF(pitchMax, 0.0f, SMath::PI);
    m_fPitchOffsetMin = SClampF(pitchMin, -SMath::PI, m_fPitchOffsetMax);
    m_fYawOffsetMax = SClampF(yawMax, 0.0f, SMath::PI);
    m_fYawOffsetMin = SClampF(yawMin, -SMath::PI, m_fYawOffsetMax);
}

// UpdateOrbit asks this so that, among orbit controllers, just the facade's own one drives the
// focus node's update. False without services.
bool SViewController::IsWorldController() const
{
    ISceneServices* s = SGetSceneServices();
    return s && s->GetWorldViewController() == this;
}

// The focus character is stored as a scene node, so the interface is obtained by a cast at each
// use. Null when the focus is no character.
ISceneCharacter* SViewController::FocusCharacter() const
{
    return m_pFocusCharacter ? dynamic_cast<ISceneCharacter*>(m_pFocusCharacter) : nullptr;
}

SVector3 SViewController::GroundPosition(SSceneNode* node) const { return node->GetPlacedPosition(); }

// Turns the model blends off where they stand; the queues and the focus blends are separate and go
// on.
void SViewController::StopBlends()
{
    m_PositionBlend.m_bActive = 0;
    m_PitchBlend.m_bActive = 0;
    m_YawBlend.m_bActive = 0;
    m_RollBlend.m_bActive = 0;
}

void SViewController::StopFocusBlends()
{
    m_FocusPitchBlend.m_bActive = 0;
    m_FocusYawBlend.m_bActive = 0;
    m_FocusRollBlend.m_bActive = 0;
}

// ---- The frame ----------------------------------------------------------------------------------

void SViewController::Update(float dt)
{
    // Cleared before the model runs, and set again by ResolveCollision. Between frames it tells
    // SetViewDistance whether the last frame hit something.
    m_bCollided = 0;
    switch (m_nControlModel) {
    case MODEL_ORBIT:
        UpdateOrbit(dt);
        break;
    case MODEL_FOLLOW:
        // Leaving here also skips the direct moves and the focus orientation below.
        if (!m_pFocusNode) return;
        UpdateFollow(dt);
        break;
    case MODEL_FREE:
        UpdateFreeControl(dt);
        return;
    case MODEL_FOLLOW_CURVE:
        UpdateFollowCurve(dt);
        break;
    default:
        return;
    }
    // Runs after the model so that a direct move or turn overrides the pose the model gave the
    // camera.
    RunDirectMoves(dt);
    SQuaternion q;
    // Last of all, so the focus wins over the model's rotation and over a direct turn. The call
    // comes before the camera test, so its blends advance even without a camera.
    if (ComputeFocusOrientation(dt, &q) && m_pCamera) {
        m_pCamera->SetOrientation(q);
        m_pCamera->UpdateMatrices();
    }
}

void SViewController::RunDirectMoves(float dt)
{
    // Moves the camera but not m_ViewPosition, so the model's own position is unaffected. The run
    // advances even when there is no camera.
    if (m_DirectMove.Interpolation(dt) && m_pCamera) {
        m_pCamera->SetPosition(m_DirectMove.m_Value);
        m_pCamera->UpdateMatrices();
    }
    if (m_DirectTurn.Interpolation(dt) && m_pCamera) {
        m_pCamera->SetOrientation(m_DirectTurn.m_Value);
        m_pCamera->UpdateMatrices();
    }
}

void SViewController::UpdateFocus(float dt)
{
    ISceneCharacter* character = FocusCharacter();
    if (!character) {
        if (!m_pFocusNode) return;
        // A logic-driven node is followed by its logic position converted to engine space; other
        // nodes by their engine position.
        if (m_pFocusNode->GetNodeFlags() & SSceneNode::NODE_FLAG_LOGIC) {
            ISceneServices* s = SGetSceneServices();
            m_FocusPoint = s ? s->LogicToEnginePos(m_pFocusNode->GetLogicPosition()) : m_pFocusNode->GetLogicPosition();
        } else {
            m_FocusPoint = m_pFocusNode->GetPosition();
        }
        return;
    }
    // The old focus point and a pending snap are kept until the mesh is loaded, since the stand
    // height is needed below.
    if (!character->IsMeshLoaded()) return;
    const float h = character->GetStandHeight() + 10.0f;
    ISceneServices* s = SGetSceneServices();
    const bool mt = s && s->IsMultiThread();
    const bool moving = (mt ? character->IsPlayingOffsetTranslationMT() : character->IsPlayingOffsetTranslation()) ||
                        character->GetMoveType() == 1;
    const SVector3 p = GroundPosition(m_pFocusCharacter);
    // After a change of focus the point jumps to the new character instead of easing over from the
    // old one.
    if (m_bSnapFocus) {
        m_FocusPoint = SVector3(p.x, p.y + h, p.z);
        m_bSnapFocus = 0;
        return;
    }
    float step = 0.0f, r = 0.0f;
    // step is this frame's share of the queued height runs, r what they still have to add.
    Step(m_FocusHeightQueue, dt, &step, &r);
    m_FocusPoint.y += step;
    m_FocusPoint.x = p.x;
    m_FocusPoint.z = p.z;
    const float target = p.y + h;
    // While such a character moves, its height is followed loosely: deviations of up to 10 units
    // are ignored, so small bumps don't shake the camera.
    if (moving && !character->IsSimpleSkeleton()) {
        if (std::fabs(m_FocusPoint.y + r - target) > 10.0f) {
            const float delta = target - (m_FocusPoint.y + r);
            // The acceleration 4 * delta / 0.2² covers half of delta in the first 0.1 s: for delta
            // 20 it is 2000, and 0.5 * 2000 * 0.1² = 10. Subtracting r in delta keeps queued runs
            // from being counted twice.
            AddFocusHeightInterpolation(0.0f, 4.0f * delta / (0.2f * 0.2f), 0.2f, delta);
        }
    } else {
        // Leaves room for what is still queued: with target 180 and r 5 the point is set to 175,
        // and the run brings it to 180.
        m_FocusPoint.y = target - r;
    }
}

void SViewController::UpdateOrbit(float dt)
{
    UpdatePitch(dt, true);
    UpdateYaw(dt);
    const SQuaternion q = RotationFrom(NormalizeAngle(m_fYaw), NormalizeAngle(m_fPitch), 0.0f);
    const SVector3 d = Axis(q, SMath::UNIT_Z);
    if (m_pFocusNode) {
        // The node must move before UpdateFocus reads its position, or the camera would trail it
        // by a frame. Attached nodes are not updated from here.
        if (!m_pFocusNode->GetAttachedTo() && IsWorldController()) m_pFocusNode->Update(dt);
        UpdateFocus(dt);
        // A focus node may have moved without any queued change, so the camera is placed again.
        m_bDirty = 1;
    }
    UpdateDistance(dt);
    if (!m_bDirty) return;
    // Steps back from the focus along the view direction: focus (0, 100, 0), direction (0, 0, 1)
    // and distance 300 give (0, 100, -300).
    m_ViewPosition = m_FocusPoint - d * m_fDistance;
    if (m_pCamera) {
        m_pCamera->SetPosition(m_ViewPosition);
        m_pCamera->SetOrientation(q);
        m_pCamera->UpdateMatrices();
    }
    m_bDirty = 0;
}

void SViewController::UpdateFollow(float dt)
{
    UpdatePitch(dt, true);
    UpdateYaw(dt);
    const SQuaternion q = RotationFrom(NormalizeAngle(m_fYaw), NormalizeAngle(m_fPitch), 0.0f);
    const SVector3 forward = Axis(q, SMath::UNIT_Z);
    const SVector3 right = Axis(q, SMath::UNIT_X);
    const SVector3 up = Axis(q, SMath::UNIT_Y);
    // As in the orbit model, the node moves before the focus is read, but here whichever
    // controller this is.
    if (!m_pFocusNode->GetAttachedTo()) m_pFocusNode->Update(dt);
    UpdateFocus(dt);
    m_bDirty = 1;
    // pending is the distance change still queued after this frame; the return to the desired
    // distance below takes it into account.
    const float pending = UpdateDistance(dt);
    if (!m_bDirty) return;
    const float c = m_fLateralOffset;
    const SVector3 lookAt = m_FocusPoint + SVector3(0.0f, m_fFollowHeight, 0.0f);
    if (!m_pCamera) {
        m_ViewPosition = lookAt + right * c - forward * m_fDistance;
        m_bDirty = 0;
        return;
    }
    const float maxDistance = m_fMaxDistance;
    // Shortens the way back so that the point, sideways offset included, lies maxDistance from
    // lookAt: 500 with an offset of 300 leaves 400. The inner max keeps the root valid when the
    // offset is larger.
    const SVector3 far = lookAt + right * c - forward * std::sqrt(std::max(0.0f, maxDistance * maxDistance - c * c));
    SVector3 dir = far - lookAt;
    dir.Normalize();
    float hitDistance = maxDistance;
    // Checked along the slanted line to the far point, so the sideways offset is covered too. A
    // hit changes m_fDistance through TakeCollisionDistance.
    const bool hit = ResolveCollision(lookAt, maxDistance, right, up, dir, &hitDistance);
    // With the way free, and no clamped change under way, the camera eases back to the distance it
    // had before something pushed it in.
    if (!hit && !m_bClampedChange && m_nDistanceModel == DISTANCE_NORMAL) {
        m_bCollided = 0;
        const float gap = m_fDesiredDistance - m_fDistance;
        // Acts when more than 1 unit is missing beyond what is queued. Desired 600, current 400
        // and 50 pending give a gap of 200 and a further run of 150.
        if (gap > 1.0f && gap - pending > 1.0f) {
            // The first return replaces whatever is queued by one run over the whole gap; later
            // frames add just the missing part.
            if (!m_bEaseOutStarted) {
                m_bEaseOutStarted = 1;
                m_DistanceQueue.clear();
                SetViewDistance(0.8f, gap, 0);
            } else {
                SetViewDistance(0.8f, gap - pending, 0);
            }
        }
    }
    // A clamped change may go beyond the old desired distance, so it is limited by the maximum
    // instead.
    const float upper = m_bClampedChange ? m_fMaxDistance : m_fDesiredDistance;
    // The inner max keeps the upper bound from falling below the lower one when the desired
    // distance is under the minimum.
    m_fDistance = SClampF(m_fDistance, m_fMinDistanceFollow, std::max(m_fMinDistanceFollow, upper));
    m_ViewPosition = lookAt + right * c - forward * m_fDistance;
    PlaceWithBlends(dt, q);
    m_bDirty = 0;
}

// Adds this frame's share of the offset runs, then applies the limits to the sums, so the runs
// themselves may overshoot them.
void SViewController::AdvanceOffsets(float dt)
{
    float s = 0.0f;
    Step(m_PitchOffsetQueue, dt, &s, static_cast<float*>(nullptr));
    m_fPitchOffset += s;
    Step(m_YawOffsetQueue, dt, &s, static_cast<float*>(nullptr));
    m_fYawOffset += s;
    m_fPitchOffset = SClampF(m_fPitchOffset, m_fPitchOffsetMin, m_fPitchOffsetMax);
    m_fYawOffset = SClampF(m_fYawOffset, m_fYawOffsetMin, m_fYawOffsetMax);
}

SQuaternion SViewController::BlendedRotation(float yawRemaining, float pitchRemaining, float rollRemaining) const
{
    // The angles already hold their final values, so what a blend still has to cover is taken off:
    // yaw 1.0 with 0.4 remaining is shown as 0.6, plus the offset.
    return RotationFrom(NormalizeAngle(m_fYaw - yawRemaining + m_fYawOffset),
                        NormalizeAngle(m_fPitch - pitchRemaining + m_fPitchOffset),
                        NormalizeAngle(m_fRoll - rollRemaining));
}

// The orbit and free models report false even if a blend is marked active, as does the follow
// model without a focus node.
bool SViewController::IsBlending() const
{
    const bool advanced = m_nControlModel == MODEL_FOLLOW_CURVE || (m_nControlModel == MODEL_FOLLOW && m_pFocusNode);
    return advanced && (m_PositionBlend.m_bActive || m_PitchBlend.m_bActive || m_YawBlend.m_bActive ||
                        m_RollBlend.m_bActive);
}

void SViewController::PlaceWithBlends(float dt, const SQuaternion& q)
{
    // The four blends advance together before the test below, so one that ends early does not hold
    // back the others.
    const SVector3 positionRemaining = Advance(m_PositionBlend, dt);
    const float pitchRemaining = Advance(m_PitchBlend, dt);
    const float yawRemaining = Advance(m_YawBlend, dt);
    const float rollRemaining = Advance(m_RollBlend, dt);
    SQuaternion rotation = q;
    SVector3 position = m_ViewPosition;
    // Once nothing remains, the model's own position and rotation are used and the offsets no
    // longer count.
    if (positionRemaining != SVector3() || pitchRemaining != 0.0f || yawRemaining != 0.0f || rollRemaining != 0.0f) {
        AdvanceOffsets(dt);
        rotation = BlendedRotation(yawRemaining, pitchRemaining, rollRemaining);
        // The drawn camera trails the model by the remainder: x 100 with 30 remaining is drawn at
        // 70.
        position = m_ViewPosition - positionRemaining;
    }
    if (m_pCamera) {
        m_pCamera->SetPosition(position);
        m_pCamera->SetOrientation(rotation);
        m_pCamera->UpdateMatrices();
    }
}

void SViewController::TakeCollisionDistance(float d)
{
    // With nothing queued the camera takes the free distance at once. During a queued change it is
    // only pulled in, and the run is dropped so that it can't push the camera back into the
    // obstacle.
    if (m_DistanceQueue.empty()) {
        m_fDistance = d;
    } else if (m_fDistance > d) {
        m_fDistance = d;
        m_DistanceQueue.clear();
    }
    m_bCollided = 1;
}

bool SViewController::ResolveCollision(const SVector3& lookAt, float maxDistance, const SVector3& right,
                                       const SVector3& up, const SVector3& dir, float* distance)
{
    *distance = maxDistance;
    ISceneServices* s = SGetSceneServices();
    SOctreeSceneManager* scene = s ? s->GetCameraScene() : nullptr;
    // In these cases the caller gets the full distance and no collision, and m_fDistance is left
    // alone.
    if (m_nDistanceModel == DISTANCE_CLOSE_UP || !scene || !m_pCamera) return false;
    bool hit = false;
    // First a line from the look-at point towards the camera: the nearest hit limits the distance.
    std::unique_ptr<SLineCheckResult> result =
        scene->LineCheck(lookAt, lookAt + dir * maxDistance, 0x301, nullptr);
    if (result && result->Nearest()) {
        *distance = (result->Nearest()->point - lookAt).Length();
        hit = true;
    }
    // Half the height of the near plane with a margin of one half: near 10 and a vertical field of
    // view of 90 degrees give 10 * 1 * 1.5 = 15.
    const float h = m_pCamera->GetNearClip() * std::tan(m_pCamera->GetFOVy() / 2.0f) * 1.5f;
    const float w = h * m_pCamera->GetAspectRatio();
    // A free centre line is not enough, as the lower corners of the view may still be in
    // something. The camera is drawn in by 5 units until both are free; the result may reach zero
    // or less, and UpdateFollow clamps the distance afterwards.
    while (*distance > 0.0f) {
        const SVector3 centre = lookAt + dir * *distance;
        const SVector3 low = centre - up * h;
        if (scene->IsLineBlocked(low + right * w) || scene->IsLineBlocked(low - right * w)) {
            hit = true;
            *distance -= 5.0f;
        } else {
            break;
        }
    }
    if (hit) TakeCollisionDistance(*distance);
    return hit;
}

// Computes the rotation that looks at the focus target. It advances the focus blends by dt, so
// callers outside the frame pass 0. On false, out is not written.
bool SViewController::ComputeFocusOrientation(float dt, SQuaternion* out)
{
    if (m_nFocusKind == FOCUS_NONE) return false;
    SVector3 target;
    bool exactZeroRule = false;
    if (m_nFocusKind == FOCUS_POINT) {
        target = m_FocusTargetPoint;
    } else {
        ISceneServices* s = SGetSceneServices();
        // Looked up by id on each call instead of keeping a pointer, so a node that has gone is
        // noticed here.
        SSceneNode* node = s ? s->FindSceneNode(m_nFocusNodeID) : nullptr;
        if (!node) {
            StopFocusBlends();
            return false;
        }
        ISceneCharacter* character = dynamic_cast<ISceneCharacter*>(node);
        if (character && character->IsMeshLoaded() && !m_bFocusWholeNode) {
            SVector3 bone;
            // A named bone is the exact target; without one, or if it isn't found, the middle of
            // the body is used.
            if (!m_strFocusBone.empty() && character->GetBonePos(m_strFocusBone.c_str(), &bone)) {
                target = bone;
                exactZeroRule = true;
            } else {
                SBox box;
                SMatrix4 meshMatrix;
                float half = 0.0f;
                if (character->GetMeshBox(&box, &meshMatrix)) {
                    // A node scaled by more than 0.005 from 1 on x needs the scaled matrix, or the
                    // box height would be that of the unscaled mesh.
                    if (std::fabs(node->GetScale().x - 1.0f) > 0.005f) meshMatrix = character->GetScaledMeshMatrix();
                    box.TransformAffine(meshMatrix);
                    half = (box.max.y - box.min.y) * 0.5f;
                }
                // Aims at half the box height above the placed position; without a mesh box half
                // stays 0 and the target is the placed position itself.
                target = GroundPosition(node) + SVector3(0.0f, half, 0.0f);
            }
        } else {
            target = node->GetBox().GetCenter();
            exactZeroRule = true;
        }
    }
    const SVector3 eye = m_pCamera ? m_pCamera->GetPosition(0) : m_ViewPosition;
    SVector3 v = target - eye;
    // With the eye exactly on a bone or box centre there is no direction to look in, so the
    // camera's rotation is left as it is.
    if (exactZeroRule && v == SVector3()) return false;
    v.Normalize();
    // Yaw is measured from +Z towards +X: a target straight along +X gives PI / 2.
    const float yaw = std::atan2(v.x, v.z);
    // This elevation is positive upwards, while the rotation's pitch runs the other way, hence the
    // subtraction below.
    const float pitch = std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z));
    // The blends hold the difference from the target to the old camera rotation. Added to the
    // target it starts at the old view and shrinks to nothing.
    const float pitchRemaining = Advance(m_FocusPitchBlend, dt);
    const float yawRemaining = Advance(m_FocusYawBlend, dt);
    const float rollRemaining = Advance(m_FocusRollBlend, dt);
    *out = RotationFrom(yaw + yawRemaining, pitchRemaining - pitch, rollRemaining);
    return true;
}

// ---- Queues -------------------------------------------------------------------------------------

void SViewController::AddPitchInterpolation(float speed, float acceleration, float duration, float total)
{
    // Stored as given: UpdatePitch applies the pitch limits to the resulting angle when the run is
    // played.
    Append(m_PitchQueue, speed, acceleration, duration, total);
}

void SViewController::AddYawInterpolation(float speed, float acceleration, float duration, float total)
{
    Append(m_YawQueue, speed, acceleration, duration, total);
}

void SViewController::AddRollInterpolation(float speed, float acceleration, float duration, float total)
{
    Append(m_RollQueue, speed, acceleration, duration, total);
}

// Also used by UpdateFocus itself to ease the height of a moving character.
void SViewController::AddFocusHeightInterpolation(float speed, float acceleration, float duration, float total)
{
    Append(m_FocusHeightQueue, speed, acceleration, duration, total);
}

void SViewController::AddPitchOffsetInterpolation(float speed, float acceleration, float duration, float total)
{
    Append(m_PitchOffsetQueue, speed, acceleration, duration, total);
}

void SViewController::AddYawOffsetInterpolation(float speed, float acceleration, float duration, float total)
{
    Append(m_YawOffsetQueue, speed, acceleration, duration, total);
}

void SViewController::AddPositionInterpolation(const SVector3& speed, const SVector3& acceleration, float duration,
                                               const SVector3& total)
{
    // Played by UpdatePosition, which moves m_ViewPosition and leaves the camera to its caller.
    Append(m_PositionQueue, speed, acceleration, duration, total);
}

// Returns the change still queued, which UpdateFollow subtracts from the gap it has to close.
float SViewController::UpdateDistance(float dt)
{
    ISceneCharacter* character = FocusCharacter();
    ISceneServices* s = SGetSceneServices();
    // With a render thread and an outdated character snapshot the distance waits; the queue is not
    // advanced, so nothing of the change is lost.
    if (character && s && s->IsMultiThread() && !character->IsSnapshotCurrent()) return 0.0f;
    float sum = 0.0f, remaining = 0.0f;
    Step(m_DistanceQueue, dt, &sum, &remaining);
    if (sum != 0.0f) {
        m_bDirty = 1;
        m_fDistance += sum;
        // A clamped change has its own lower limit, other changes use the follow minimum.
        const float lower = m_bClampedChange ? m_fMinDistanceClamped : m_fMinDistanceFollow;
        m_fDistance = SClampF(m_fDistance, lower, std::max(lower, m_fMaxDistance));
    }
    // The clamped state lasts as long as its runs; after that the follow model's desired distance
    // applies again.
    if (m_DistanceQueue.empty()) m_bClampedChange = 0;
    return remaining;
}

float SViewController::UpdatePitch(float dt, bool wrapAndLimit)
{
    float sum = 0.0f, remaining = 0.0f;
    Step(m_PitchQueue, dt, &sum, &remaining);
    if (sum != 0.0f) {
        m_bDirty = 1;
        m_fPitch += sum;
        if (wrapAndLimit) {
            // The angle is brought to the range around zero before the limits are applied. A pitch
            // of -0.1 wraps to about 6.18, which would otherwise be clamped to the maximum.
            m_fPitch = NormalizeAngle(m_fPitch);
            if (m_fPitch > SMath::PI) m_fPitch -= SMath::TWO_PI;
            m_fPitch = SClampF(m_fPitch, m_fMinPitch, m_fMaxPitch);
        }
    }
    return remaining;
}

// The sum is not wrapped here; the callers normalise it when they build the rotation.
float SViewController::UpdateYaw(float dt)
{
    float sum = 0.0f, remaining = 0.0f;
    Step(m_YawQueue, dt, &sum, &remaining);
    if (sum != 0.0f) {
        m_bDirty = 1;
        m_fYaw += sum;
    }
    return remaining;
}

void SViewController::UpdateRoll(float dt)
{
    float sum = 0.0f;
    Step(m_RollQueue, dt, &sum, static_cast<float*>(nullptr));
    // Unlike pitch and yaw, roll does not mark the view dirty.
    m_fRoll += sum;
}

void SViewController::UpdatePosition(float dt)
{
    SVector3 sum;
    Step(m_PositionQueue, dt, &sum, static_cast<SVector3*>(nullptr));
    m_ViewPosition += sum;
}

// ---- Distance -----------------------------------------------------------------------------------

void SViewController::SetViewDistance(float time, float change, int32_t clamp)
{
    float delta = change;
    if (clamp) {
        // The first clamped change discards ordinary runs; further ones build on the clamped runs
        // already queued.
        if (!m_bClampedChange) m_DistanceQueue.clear();
        const float pending = Pending(m_DistanceQueue);
        const float target = SClampF(m_fDistance + pending + change, m_fMinDistanceClamped,
                                   std::max(m_fMinDistanceClamped, m_fMaxDistance));
        // While an obstacle holds the camera in, the shortened distance must not become the one to
        // return to.
        if (!m_bCollided) m_fDesiredDistance = target;
        // With distance 400, 50 pending, a change of 200 and a maximum of 600, the target is 600
        // and the new run covers 150.
        delta = target - m_fDistance - pending;
        // Changes of up to 5 units start no run, though the desired distance has already been
        // updated.
        if (std::fabs(delta) <= 5.0f) return;
        m_bClampedChange = 1;
    }
    AppendRun(m_DistanceQueue, delta, time);
}

// Sets the distance without a run. Queued runs are kept and go on from the new value.
void SViewController::SetDistanceNow(float distance)
{
    if (m_nControlModel == MODEL_FOLLOW) {
        distance = SClampF(distance, m_fMinDistanceFollow, std::max(m_fMinDistanceFollow, m_fMaxDistance));
        m_fSnapshotDistance = distance;
    }
    m_fDistance = m_fDesiredDistance = distance;
    m_bDirty = 1;
}

// Leaves the current distance alone: the new value is what the follow model returns to. With reset
// set, the distance argument is ignored.
void SViewController::SetCurrentViewDistance(float distance, int32_t reset)
{
    m_fDesiredDistance = m_fSnapshotDistance = reset ? DEFAULT_DISTANCE : distance;
}

void SViewController::SwitchDistanceModel(int32_t model)
{
    if (model == DISTANCE_NORMAL) {
        // Zero marks that entering the close-up changed nothing, so there is no distance to go
        // back to.
        if (m_fCloseUpSavedDistance != 0.0f) {
            m_DistanceQueue.clear();
            SetViewDistance(1.0f, m_fCloseUpSavedDistance - m_fDistance, 1);
            // Must follow SetViewDistance, whose clamped form writes the desired distance itself.
            m_fDesiredDistance = m_fCloseUpSavedDesired;
        }
        m_nDistanceModel = DISTANCE_NORMAL;
    } else if (model == DISTANCE_CLOSE_UP) {
        // The close-up only brings the camera nearer; one that is already close keeps its
        // distance.
        if (m_fDistance > CLOSE_UP_DISTANCE) {
            // Saved before SetViewDistance replaces the desired distance by the close-up one.
            m_fCloseUpSavedDesired = m_fDesiredDistance;
            m_fCloseUpSavedDistance = m_fDistance;
            m_DistanceQueue.clear();
            SetViewDistance(1.0f, CLOSE_UP_DISTANCE - m_fDistance, 1);
        } else {
            m_fCloseUpSavedDistance = 0.0f;
        }
        m_nDistanceModel = DISTANCE_CLOSE_UP;
    }
}

// ---- Moves and turns ----------------------------------------------------------------------------

void SViewController::MoveCameraTo(const SVector3& position, float time)
{
    if (m_nControlModel == MODEL_FREE) {
        // Queued runs keep playing beside the new one, so the change is measured from where they
        // will end: at x 0 with 40 still to come, a request for 100 adds 60.
        SVector3 target = m_ViewPosition;
        float longest = 0.0f;
        for (const SVectorRun& run : m_PositionQueue) {
            if (!run.m_bActive) continue;
            target += run.GetRemaining();
            longest = std::max(longest, float(run.m_fDuration - run.m_fElapsed));
        }
        const SVector3 delta = position - target;
        if (delta == SVector3()) return;
        // Lasts at least as long as the longest queued run: a request of 0.5 s beside one with 0.8
        // s left takes 0.8 s.
        AppendRun(m_PositionQueue, delta, std::max(time, longest));
        return;
    }
    // The other models compute their own position, so the move goes to the camera itself through
    // RunDirectMoves.
    if (m_pCamera) m_DirectMove.Start(m_pCamera->GetPosition(0), position, time);
}

SVector3 SViewController::GetTargetAngles() const
{
    // The order is roll, pitch, yaw, each with its queued remainder; RotCameraTo takes its request
    // as yaw, pitch, roll.
    return SVector3(m_fRoll + Pending(m_RollQueue), m_fPitch + Pending(m_PitchQueue), m_fYaw + Pending(m_YawQueue));
}

void SViewController::RotCameraTo(const SVector3& angles, float time)
{
    if (m_nControlModel == MODEL_FREE) {
        const SVector3 target = GetTargetAngles();
        // Pairs each requested angle with its target and queue across the two differing orders; x
        // and z swap places.
        struct {
            float requested, current;
            std::vector<SFloatRun>* queue;
        } turns[3] = {{angles.y, target.y, &m_PitchQueue}, {angles.x, target.z, &m_YawQueue},
                      {angles.z, target.x, &m_RollQueue}};
        for (auto& t : turns) {
            const float a = NormalizeAngle(t.requested), b = NormalizeAngle(t.current);
            if (a == b) continue;
            // Wrapping makes the turn go the short way round: from 6.2 to 0.1 is about +0.18, not
            // -6.1.
            AppendRun(*t.queue, WrapDifference(a - b), time);
        }
        return;
    }
    if (m_pCamera) m_DirectTurn.Start(m_pCamera->GetOrientation(0), RotationFrom(angles.x, angles.y, angles.z), time);
}

// A jump in position. Turns that are queued or blending go on; the camera itself is not touched
// here.
void SViewController::SetCameraPosition(const SVector3& position)
{
    m_PositionQueue.clear();
    m_ViewPosition = position;
    m_DistanceQueue.clear();
    m_PositionBlend.m_bActive = 0;
}

// Stricter than SetCameraPosition: turns, offsets and blends are dropped as well.
void SViewController::SetViewPosition(const SVector3& position)
{
    m_ViewPosition = position;
    ClearInterpolations();
}

void SViewController::SetCameraRotation(const SQuaternion& rotation)
{
    // Turns still queued would otherwise be added to the new rotation.
    m_PitchQueue.clear();
    m_YawQueue.clear();
    m_RollQueue.clear();
    SQuaternion q = rotation;
    q.Normalize();
    q.ToRotationYawPitchRoll(m_fYaw, m_fPitch, m_fRoll);
    // In the follow model the snapshot is kept in step, so that a later return to it does not
    // bring back the old view.
    if (m_nControlModel == MODEL_FOLLOW) SetSnapshotAngles(m_fYaw, m_fPitch, m_fRoll);
    if (m_pCamera) {
        m_pCamera->SetOrientation(q);
        m_pCamera->UpdateMatrices();
    }
    m_PitchBlend.m_bActive = m_YawBlend.m_bActive = m_RollBlend.m_bActive = 0;
}

void SViewController::SetViewRotation(const SQuaternion& rotation, int32_t take)
{
    float yaw, pitch, roll;
    SCameraMath::AnglesOf(rotation, &yaw, &pitch, &roll);
    m_fYaw = NormalizeAngle(yaw);
    m_fPitch = NormalizeAngle(pitch);
    m_fRoll = NormalizeAngle(roll);
    ClearInterpolations();
    // take makes this view the one BlendToFollow returns to and has the focus jump to its node on
    // the next update.
    if (take) {
        SetSnapshotAngles(m_fYaw, m_fPitch, m_fRoll);
        m_bSnapFocus = 1;
    }
}

// Drops the model's runs and blends along with the offsets and flags that depend on them. Direct
// moves and focus blends are not affected.
void SViewController::ClearInterpolations()
{
    StopBlends();
    for (auto* q : {&m_DistanceQueue, &m_PitchQueue, &m_YawQueue, &m_RollQueue, &m_FocusHeightQueue,
                    &m_PitchOffsetQueue, &m_YawOffsetQueue})
        q->clear();
    m_PositionQueue.clear();
    m_bEaseOutStarted = 0;
    m_bClampedChange = 0;
    m_fYawOffset = m_fPitchOffset = 0.0f;
}

void SViewController::StopCameraInterpolation()
{
    // The other models ignore the call and keep their runs, direct moves included.
    if (m_nControlModel != MODEL_FREE) return;
    for (auto* q : {&m_RollQueue, &m_PitchQueue, &m_DistanceQueue, &m_YawQueue, &m_FocusHeightQueue}) q->clear();
    m_PositionQueue.clear();
    m_DirectMove.m_bActive = 0;
    m_DirectTurn.m_bActive = 0;
}

// ---- Focus --------------------------------------------------------------------------------------

void SViewController::SetViewFocus(SSceneNode* node)
{
    const bool isCharacter = node && dynamic_cast<ISceneCharacter*>(node) != nullptr;
    // Setting the same focus again returns here, so it doesn't snap the view or drop queued runs.
    if (node && node == m_pFocusNode && isCharacter == (m_pFocusCharacter != nullptr)) return;
    if (node) {
        // The node is stored without taking a reference, so the focus has to be changed before the
        // node is destroyed.
        m_pFocusNode = node;
        if (node->GetNodeFlags() & SSceneNode::NODE_FLAG_LOGIC) {
            ISceneServices* s = SGetSceneServices();
            m_FocusPoint = s ? s->LogicToEnginePos(node->GetLogicPosition()) : node->GetLogicPosition();
        } else {
            m_FocusPoint = node->GetPosition();
        }
        m_bDirty = 1;
        m_pFocusCharacter = isCharacter ? node : nullptr;
    } else {
        if (!m_pFocusNode && !m_pFocusCharacter) return;
        m_pFocusNode = nullptr;
        m_pFocusCharacter = nullptr;
    }
    // The queued runs were meant for the old focus; the next update starts afresh at the new one.
    m_bSnapFocus = 1;
    m_DistanceQueue.clear();
    m_PitchQueue.clear();
    m_YawQueue.clear();
    m_FocusHeightQueue.clear();
    m_bEaseOutStarted = 0;
}

void SViewController::SetCameraFocus(int32_t kind, const void* target, int32_t timeMs)
{
    if (kind == FOCUS_NODE && target && m_nFocusKind == FOCUS_NODE) {
        const SFocusNodeTarget* t = static_cast<const SFocusNodeTarget*>(target);
        // Asking again for the same node and bone leaves a running blend alone instead of
        // restarting it.
        if (t->nodeID == m_nFocusNodeID && m_strFocusBone == (t->bone ? t->bone : "")) return;
    }
    m_nFocusKind = kind;
    StopFocusBlends();
    if (kind == FOCUS_NONE || !target || !m_pCamera) return;
    float cameraYaw, cameraPitch, cameraRoll;
    SCameraMath::AnglesOf(m_pCamera->GetOrientation(0), &cameraYaw, &cameraPitch, &cameraRoll);
    SVector3 dir;
    ISceneServices* s = SGetSceneServices();
    if (kind == FOCUS_NODE) {
        const SFocusNodeTarget* t = static_cast<const SFocusNodeTarget*>(target);
        m_nFocusNodeID = t->nodeID;
        m_bFocusWholeNode = t->wholeNode;
        m_strFocusBone = t->bone ? t->bone : "";
        // The focus stays set although the node is not there; the frame looks it up again, and no
        // blend is started.
        if (!s || !s->FindSceneNode(t->nodeID)) return;
        // The look direction as the frame will compute it, without advancing the blends.
        SQuaternion q;
        // The focus blends were stopped above, so this yields the plain target rotation.
        if (!ComputeFocusOrientation(0.0f, &q)) return;
        dir = Axis(q, SMath::UNIT_Z);
    } else if (kind == FOCUS_POINT) {
        const SVector3 logic = *static_cast<const SVector3*>(target);
        // A point focus is given in logic space and is converted once, here.
        m_FocusTargetPoint = s ? s->LogicToEnginePos(logic) : logic;
        dir = m_FocusTargetPoint - m_pCamera->GetPosition(0);
    } else {
        return;
    }
    dir.Normalize();
    // Without a time there is no blend, and the next frame looks straight at the target.
    if (dir == SVector3() || timeMs <= 0) return;
    const float t = float(timeMs) * 0.001f;
    const float yaw = std::atan2(dir.x, dir.z);
    // The rotation's pitch is the opposite of the look direction's elevation.
    const float pitch = -std::atan2(dir.y, std::sqrt(dir.x * dir.x + dir.z * dir.z));
    struct {
        float current, target;
        SFloatRun* blend;
    } parts[3] = {{cameraYaw, yaw, &m_FocusYawBlend}, {cameraPitch, pitch, &m_FocusPitchBlend},
                  {cameraRoll, 0.0f, &m_FocusRollBlend}};
    for (auto& p : parts) {
        // The blend holds current minus target: camera yaw 0.5 and target 0.2 give 0.3, so the
        // first frame shows 0.2 + 0.3, the old view.
        const float d = WrapDifference(NormalizeAngle(p.current) - NormalizeAngle(p.target));
        if (std::fabs(d) <= 0.001f) continue;
        p.blend->Start(d, t);
        // Replaces the profile chosen by Start with a constant speed: 0.3 over 0.5 s is 0.6 per
        // second.
        p.blend->m_Speed = d / t;
        p.blend->m_Acceleration = 0.0f;
        p.blend->m_bDecelerate = 0;
    }
}

void SViewController::SeekCameraFocusInterpolation(float time)
{
    if (m_nFocusKind == FOCUS_NONE || !m_pCamera) return;
    if (m_nFocusKind == FOCUS_NODE) {
        ISceneServices* s = SGetSceneServices();
        if (!s || !s->FindSceneNode(m_nFocusNodeID)) {
            StopFocusBlends();
            return;
        }
    }
    for (SFloatRun* b : {&m_FocusPitchBlend, &m_FocusYawBlend, &m_FocusRollBlend}) {
        // A blend that was never given a duration has nothing to seek.
        if (!(b->m_fDuration > 0.0)) continue;
        // Each blend is rewound and then advanced in one step, so time counts from its start and
        // even a finished blend can be sought back.
        b->m_fElapsed = 0.0;
        b->m_Accumulated = 0.0f;
        b->m_Step = 0.0f;
        b->m_bActive = 1;
        b->Interpolation(time);
    }
    // The blends keep what the seek advanced; this pass reads them without a further step.
    SQuaternion q;
    // Computing the rotation advances the blends as a side effect; the copies undo that.
    const SFloatRun saved[3] = {m_FocusPitchBlend, m_FocusYawBlend, m_FocusRollBlend};
    if (ComputeFocusOrientation(0.0f, &q)) {
        m_pCamera->SetOrientation(q);
        m_pCamera->UpdateMatrices();
    }
    m_FocusPitchBlend = saved[0];
    m_FocusYawBlend = saved[1];
    m_FocusRollBlend = saved[2];
}

// ---- Models -------------------------------------------------------------------------------------

void SViewController::SetCameraControlModel(int32_t model, int32_t resume, float blendTime, int32_t take)
{
    const int32_t previous = m_nControlModel;
    m_nControlModel = model;
    // Pairs of models not handled below just change the model number; their runs and blends stay
    // as they are.
    if ((previous == MODEL_FREE || previous == MODEL_FOLLOW_CURVE) && model == MODEL_FOLLOW) {
        ResetFreeControlOffsets(blendTime);
        BlendToFollow(blendTime, take);
    } else if (previous == MODEL_FOLLOW && model == MODEL_FOLLOW_CURVE) {
        if (m_pFollowCurve) {
            SCameraAction* track = m_pFollowCurve;
            // Holds a reference of its own across the call, in case the controller gives up its
            // own while taking the track again.
            track->AddRef();
            SetCameraFollowCurve(track, m_nFollowCurveA, m_nFollowCurveB, m_fFollowCurveLength,
                                 resume ? blendTime : 0.0f, m_fFollowCurveTime);
            track->Release();
        }
    } else if (previous == MODEL_FOLLOW && model == MODEL_FREE) {
        SetCameraPosition(m_ViewPosition);
        // The follow model shows no roll, so the free model starts from the same rotation, without
        // a jump.
        SetCameraRotation(RotationFrom(NormalizeAngle(m_fYaw), NormalizeAngle(m_fPitch), 0.0f));
        m_fSnapshotDistance = m_fDistance;
        // Needed explicitly: the model is already MODEL_FREE here, so SetCameraRotation did not
        // save the snapshot.
        SetSnapshotAngles(m_fYaw, m_fPitch, m_fRoll);
        StopBlends();
    }
}

void SViewController::ResetFreeControlOffsets(float time)
{
    m_PitchOffsetQueue.clear();
    m_YawOffsetQueue.clear();
    // Constant speed that brings the offset to zero in the given time: 0.4 over 2 s is -0.2 per
    // second. A time of zero would divide by zero.
    const float pitchSpeed = time > 0.0f ? -m_fPitchOffset / time : 0.0f;
    const float yawSpeed = time > 0.0f ? -m_fYawOffset / time : 0.0f;
    Append(m_PitchOffsetQueue, pitchSpeed, 0.0f, time, -m_fPitchOffset);
    Append(m_YawOffsetQueue, yawSpeed, 0.0f, time, -m_fYawOffset);
}

void SViewController::BlendToFollow(float time, int32_t take)
{
    m_PositionQueue.clear();
    m_FocusHeightQueue.clear();
    m_PitchQueue.clear();
    m_RollQueue.clear();
    m_YawQueue.clear();
    // The target below is built from the focus point, so the node and the focus have to be up to
    // date first.
    if (m_pFocusNode) {
        m_pFocusNode->Update(0.0f);
        m_pFocusNode->NotifyTransformChanged();
        UpdateFocus(0.0f);
    }
    m_fSnapshotRoll = 0.0f;
    // With take the present yaw and pitch are kept; otherwise the camera turns back to the
    // snapshot.
    if (take) {
        m_fSnapshotYaw = m_fYaw;
        m_fSnapshotPitch = m_fPitch;
    }
    const SQuaternion q = RotationFrom(m_fSnapshotYaw, m_fSnapshotPitch, 0.0f);
    const SVector3 forward = Axis(q, SMath::UNIT_Z);
    const SVector3 right = Axis(q, SMath::UNIT_X);
    m_fSnapshotDistance =
        SClampF(m_fSnapshotDistance, m_fMinDistanceFollow, std::max(m_fMinDistanceFollow, m_fMaxDistance));
    // The same placement as in UpdateFollow, but before any collision is considered.
    const SVector3 target = m_FocusPoint + SVector3(0.0f, m_fFollowHeight, 0.0f) + right * m_fLateralOffset -
                            forward * m_fSnapshotDistance;
    // A camera in mid-blend is drawn at view minus remainder, and the new blend starts there:
    // target 100, view 60 and 10 remaining is drawn at 50 and has 50 to go.
    StartBlend(m_PositionBlend, target - m_ViewPosition + Remaining(m_PositionBlend), time);
    m_fDistance = m_fSnapshotDistance;
    struct {
        float* snapshot;
        float* current;
        SFloatRun* blend;
    } parts[3] = {{&m_fSnapshotPitch, &m_fPitch, &m_PitchBlend},
                  {&m_fSnapshotYaw, &m_fYaw, &m_YawBlend},
                  {&m_fSnapshotRoll, &m_fRoll, &m_RollBlend}};
    for (auto& p : parts) {
        *p.snapshot = NormalizeAngle(*p.snapshot);
        *p.current = NormalizeAngle(*p.current);
        // The same rule for each angle, wrapped so that the turn goes the short way.
        const float d = WrapDifference(*p.snapshot - *p.current + Remaining(*p.blend));
        if (std::fabs(d) > 0.001f) {
            // The angle itself jumps to its final value and the blend holds the difference, which
            // BlendedRotation takes off while it lasts.
            StartBlend(*p.blend, d, time);
            *p.current = *p.snapshot;
        }
    }
}

// ---- Shared by the track models -----------------------------------------------------------------

void SViewController::LiftCameraAboveGround(SCamera* camera)
{
    if (!camera) return;
    const float h = camera->GetNearClip() * std::tan(camera->GetFOVy() / 2.0f);
    const float w = h * camera->GetAspectRatio();
    const SQuaternion q = camera->GetOrientation(0);
    const SVector3 right = Axis(q, SMath::UNIT_X);
    const SVector3 up = Axis(q, SMath::UNIT_Y);
    SVector3 p = camera->GetPosition(0);
    ISceneServices* s = SGetSceneServices();
    // Without a scene the position is written back unchanged and the matrices are still updated.
    if (SOctreeSceneManager* scene = s ? s->GetCameraScene() : nullptr) {
        // Bounded: a point that stays blocked however high must not hang the engine frame.
        for (int step = 0; step < 4096; ++step) {
            const bool blocked = scene->IsLineBlocked(p + right * h + up * w) ||
                                 scene->IsLineBlocked(p + right * h - up * w) ||
                                 scene->IsLineBlocked(p - right * h + up * w) ||
                                 scene->IsLineBlocked(p - right * h - up * w);
            if (!blocked) break;
            // Raises the camera straight up, leaving its rotation alone. At 5 units a step, the
            // bound allows 4096 * 5 = 20480 units.
            p.y += 5.0f;
        }
    }
    camera->SetPosition(p);
    camera->UpdateMatrices();
}

// Scene node per-frame update: own time, spin, fade, logic-driven moves and ground placement.
#include <cmath>
#include <memory>

#include "engine/core/camera_action.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_character.h"
#include "engine/core/scene_node.h"
#include "engine/core/scene_services.h"

// Yields the time the rest of Update advances by. Pause time is counted in raw dt, so a dilated or
// paused scene doesn't stretch a node's own pause.
float SSceneNode::StepTime(float dt)
{
    if (m_nPauseFlags & 1) {
        m_fPauseElapsed += dt;
        // The overshoot past the pause is handed on as step time, so no time is lost: with a
        // duration of 1.0, 0.95 elapsed and dt 0.1, the node moves on by 0.05.
        if (m_fPauseElapsed >= m_fPauseDuration) {
            m_nPauseFlags &= ~1;
            return m_fPauseElapsed - m_fPauseDuration;
        }
        return 0.0f;
    }
    ISceneServices* services = SGetSceneServices();
    // These cases take the caller's dt; otherwise dt is ignored in favour of the facade's dilated
    // frame time.
    if (m_bOwnTime || services == nullptr || services->IsScenePaused())
        return dt;
    return services->GetDilatedFrameTime();
}

void SSceneNode::Update(float dt)
{
    const float t = StepTime(dt);
    // The spin rates are per second of step time. The angles are read back from the quaternion, so
    // spin adds to whatever else turned the node.
    if (m_bSpin) {
        float yaw, pitch, roll;
        m_Rotation.ToRotationYawPitchRoll(yaw, pitch, roll);
        m_Rotation = SQuaternion::FromYawPitchRoll(yaw + t * m_fSpinYaw, pitch + t * m_fSpinPitch,
                                                   roll + t * m_fSpinRoll, true);
        m_bTransformChanged = 1;
    }
    if (m_nFadeFlags & FADE_ACTIVE)
        BreatheFading(t);
    UpdateAnimation(t, 0);
    UpdateMovement(t);
    // LogicStep has to run before GroundPlacement: it raises MOVE_FLAG_REFRESH, which the
    // placement consumes in the same frame.
    if (m_nNodeFlags & NODE_FLAG_LOGIC) {
        LogicStep(t);
        if (!IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance)))
            GroundPlacement(t);
    }
    if (m_bShakeActive) {
        BreathShake(t);
        m_bWorldDirty = 1;
    }
    NotifyTransformChanged();
}


// The node keeps ownership. LogicStep destroys the blend once it has run out, so callers must not
// hold the pointer across frames.
SClientRotBlend* SSceneNode::GetClientRotBlend(bool create)
{
    if (!m_pRotBlend && create)
        m_pRotBlend.reset(new SClientRotBlend());
    return m_pRotBlend.get();
}

SQuadraticInterpolation<SVector3>* SSceneNode::GetClientLogicMoveBlend(bool create)
{
    // An existing blend is returned untouched, even in mid-run; the deceleration flag is cleared
    // just on creation.
    if (!m_pLogicMoveBlend && create) {
        m_pLogicMoveBlend.reset(new SQuadraticInterpolation<SVector3>());
        m_pLogicMoveBlend->m_bDecelerate = 0;
    }
    return m_pLogicMoveBlend.get();
}

void SSceneNode::DisableClientLogicMoveBlend() { m_pLogicMoveBlend.reset(); }

void SSceneNode::ForceMoveTo(const SVector3& logic)
{
    // The logic position stays at the old point and the run's steps carry it to the new one, so
    // that it arrives exactly once (storing the new point as well would move it twice).
    const SVector3 d = logic - m_LogicPosition;
    m_PositionSmoothing = SQuadraticInterpolation<SVector3>();
    m_PositionSmoothing.m_Speed = SVector3(0, 0, 0);
    // From rest, 4 * d / duration² gives 4 / 0.1² = 400. The first 0.05 s covers 0.5 * 400 * 0.05²
    // = half of d, and the decelerating part covers the rest.
    m_PositionSmoothing.m_Acceleration = d * 400.0f;
    m_PositionSmoothing.m_Total = d;
    m_PositionSmoothing.m_bDecelerate = 1;
    m_PositionSmoothing.m_fDuration = 0.1;
    m_PositionSmoothing.m_fElapsed = 0.0;
    m_PositionSmoothing.m_bActive = 1;
    // Both runs add their steps to m_LogicPosition, so a leftover logic move would carry the node
    // past the forced point.
    m_pLogicMoveBlend.reset();
}

// Stores the move; the node stays where it is until LogicStep plays it, which requires
// NODE_FLAG_LOGIC.
void SSceneNode::StartTimedScreenMove(const SVector3& from, const SVector3& to, float duration, float startScale,
                                      float endScale)
{
    m_ScreenMoveStart = from;
    m_ScreenMoveEnd = to;
    m_fScreenMoveDuration = duration;
    m_fScreenMoveElapsed = 0.0f;
    m_bScreenMoveActive = 1;
    m_fScreenMoveStartScale = startScale;
    m_fScreenMoveEndScale = endScale;
}

void SSceneNode::SetCameraTrack(SCameraAction* track, float duration)
{
    // The old track must forget this node before the pointer is replaced.
    if (m_pCameraTrack && m_pCameraTrack != track)
        m_pCameraTrack->RemoveBoundNode(this);
    m_pCameraTrack = track;
    m_nCameraTrackMode = 0;
    if (track == nullptr)
        return;
    track->AddBoundNode(this);
    m_nCameraTrackMode = 1;
    m_fTrackElapsed = 0.0f;
    // A duration of zero or less makes LogicStep use the track's own total duration.
    m_fTrackDuration = duration;
}

// Changes the speed of the run while leaving its total alone; LogicStep puts the original speed
// back after the step.
void SSceneNode::MatchWalkSpeed(SQuadraticInterpolation<SVector3>& blend)
{
    ISceneCharacter* character = dynamic_cast<ISceneCharacter*>(this);
    if (character == nullptr || blend.m_strLabel.empty() || (m_nMoveFlags & MOVE_FLAG_IGNORE_WALK_SPEED) ||
        !character->IsMeshLoaded())
        return;
    const float walk = character->GetWalkSpeed(blend.m_strLabel.c_str());
    if (walk <= 0.0f)
        return;
    // Along the run at the pace the walking animation shows.
    SVector3 direction = blend.m_Speed.Length() > 1e-8f ? blend.m_Speed : blend.m_Total;
    const float length = direction.Length();
    if (length > 1e-8f)
        blend.m_Speed = direction * (walk / length);
}

void SSceneNode::LogicStep(float t)
{
    // A playing track has the node to itself: the blends and screen move below wait, without
    // losing time, until it ends.
    if (m_nCameraTrackMode == 1) {
        SCameraAction* track = m_pCameraTrack;
        if (track == nullptr) {
            m_nCameraTrackMode = 0;
            return;
        }
        track->Prepare();
        m_fTrackElapsed += t;
        const float duration = m_fTrackDuration > 0.0f ? m_fTrackDuration : track->GetTotalDuration();
        // A track without any duration gets 2.0, which counts as finished and goes straight to the
        // end pose.
        const float u = duration > 0.0f ? m_fTrackElapsed / duration : 2.0f;
        if (u > 1.0f) {
            // The end pose is set at exactly 1.0 before unbinding, since u may overshoot: 2.1 s of
            // a 2 s track gives 1.05.
            track->MoveNode(this, 1.0f);
            SetCameraTrack(nullptr, 0.0f);
        } else {
            track->MoveNode(this, u);
        }
        m_bTransformChanged = 1;
        return;
    }
    if (m_nCameraTrackMode != 0)
        return;
    if (m_pRotBlend) {
        SClientRotBlend& b = *m_pRotBlend;
        // Capping elapsed time makes u reach exactly 1, so the last frame lands on the target
        // before the blend is freed.
        b.elapsed = std::min(b.elapsed + t, b.duration);
        const float u = b.duration > 0.0f ? b.elapsed / b.duration : 1.0f;
        m_Rotation = SQuaternion::Slerp(u, b.start, b.target, 1);
        m_bTransformChanged = 1;
        if (b.refresh)
            m_nMoveFlags |= MOVE_FLAG_REFRESH;
        if (b.elapsed >= b.duration)
            m_pRotBlend.reset();
    }
    if (m_pLogicMoveBlend) {
        SQuadraticInterpolation<SVector3>& b = *m_pLogicMoveBlend;
        // MatchWalkSpeed overwrites the speed for this step. Restoring it below while the run is
        // active lets the next frame match from the original value again.
        const SVector3 speed = b.m_Speed;
        MatchWalkSpeed(b);
        // The last step of a run already lands on its total (see SQuadraticInterpolation).
        if (b.Interpolation(t))
            m_LogicPosition = m_LogicPosition + b.m_Step;
        if (b.m_bActive)
            b.m_Speed = speed;
        m_nMoveFlags |= MOVE_FLAG_REFRESH;
        if (!b.m_bActive)
            m_pLogicMoveBlend.reset();
    }
    if (m_bScreenMoveActive) {
        m_fScreenMoveElapsed += t;
        bool ended = false;
        if (m_fScreenMoveElapsed > m_fScreenMoveDuration) {
            m_bScreenMoveActive = 0;
            // Capped so that the last frame shows the exact end position and scale.
            m_fScreenMoveElapsed = m_fScreenMoveDuration;
            ended = true;
        }
        const float u = m_fScreenMoveDuration > 0.0f ? m_fScreenMoveElapsed / m_fScreenMoveDuration : 1.0f;
        // Writes the drawn position directly and leaves m_LogicPosition alone; a ground placement
        // later in the frame would replace it.
        m_Position = m_ScreenMoveStart + (m_ScreenMoveEnd - m_ScreenMoveStart) * u;
        const float s = m_fScreenMoveStartScale + (m_fScreenMoveEndScale - m_fScreenMoveStartScale) * u;
        m_Scale = SVector3(s, s, s);
        m_bTransformChanged = 1;
        // The client is told after the final position and scale are in place.
        if (ended)
            NotifyClient();
    }
}

float SSceneNode::GroundHeight(const SVector3& p)
{
    // The point's own height is the starting answer, for when no ground is found.
    float y = p.y;
    if (ISceneServices* services = SGetSceneServices())
        services->GetGroundHeight(p, &y);
    // A terrain within reach of the point takes precedence over the navigation.
    const SVector3 reach(0.0f, GROUND_TERRAIN_REACH, 0.0f);
    std::unique_ptr<SLineCheckResult> hits =
        m_pScene->LineCheck(p + reach, p - reach, SOctreeSceneManager::LINE_NEAREST_ONLY | 3, this);
    const SLineHit* nearest = hits ? hits->Nearest() : nullptr;
    // Just the nearest hit counts here: if another kind of node lies in front of the terrain, the
    // search goes on below.
    if (nearest && nearest->node && nearest->node->IsKindOf(&ZNV_RUNTIME_CLASS(STerrain)))
        return nearest->point.y;
    // So does a terrain that rises higher over it, where the navigation's floor runs under a
    // slope: a body is never drawn inside the ground. Of several, the lowest above the point.
    hits = m_pScene->LineCheck(SVector3(p.x, SOctreeSceneManager::WORLD_HALF, p.z), p + reach, 3, this);
    if (!hits)
        return y;
    bool found = false;
    float terrain = 0.0f;
    for (const SLineHit& hit : hits->hits) {
        // Skips hits that are not lower than the best so far: heights 120, 90, 150 leave 90.
        if (!hit.node || !hit.node->IsKindOf(&ZNV_RUNTIME_CLASS(STerrain)) || (found && hit.point.y >= terrain))
            continue;
        terrain = hit.point.y;
        found = true;
    }
    return found ? terrain : y;
}

void SSceneNode::GroundPlacement(float t)
{
    // Returning before the flag is cleared keeps a pending refresh for when the node is detached
    // or gets a scene.
    if (m_pScene == nullptr || m_pAttachedTo != nullptr)
        return;
    // Plays the run set up by ForceMoveTo, one step per frame.
    if (m_PositionSmoothing.Interpolation(t)) {
        m_LogicPosition = m_LogicPosition + m_PositionSmoothing.m_Step;
        m_nMoveFlags |= MOVE_FLAG_REFRESH;
    }
    if ((m_nMoveFlags & MOVE_FLAG_REFRESH) == 0)
        return;
    ISceneServices* services = SGetSceneServices();
    m_PlacedPosition = services ? services->LogicToEnginePos(m_LogicPosition) : m_LogicPosition;
    // Characters are set on the ground; other nodes keep the height the conversion gave.
    if (dynamic_cast<ISceneCharacter*>(this))
        m_PlacedPosition.y = GroundHeight(m_PlacedPosition);
    m_Position = m_PlacedPosition;
    m_bTransformChanged = 1;
    m_bWorldBoxDirty = 1;
    NotifyTransformChanged();
    // Cleared once placed, so frames without movement skip the conversion and the line checks.
    m_nMoveFlags &= ~MOVE_FLAG_REFRESH;
}

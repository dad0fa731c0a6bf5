// Scene node automatic moves and following (UpdateMovement).
#include <algorithm>
#include <cmath>

#include "engine/core/frustum.h"
#include "engine/core/scene_node.h"
#include "engine/core/scene_services.h"

namespace {
SSceneNode* Find(int32_t id)
{
    ISceneServices* s = SGetSceneServices();
    return s && id != -1 ? s->FindSceneNode(id) : nullptr;
}

float WorldScale()
{
    ISceneServices* s = SGetSceneServices();
    return s ? s->GetWorldScale() : 1.0f;
}

SCamera* Camera()
{
    ISceneServices* s = SGetSceneServices();
    return s ? s->GetCamera() : nullptr;
}

// Centre of a node's world box; its position when the box has no centre.
SVector3 BoxCentre(SSceneNode* n)
{
    const SBox& b = n->GetBox();
    return b.IsFinite() ? b.GetCenter() : n->GetPosition();
}
}  // namespace

void SSceneNode::PlaceAt(const SVector3& x)
{
    m_Position = x;
    m_bTransformChanged = 1;
    ISceneServices* s = SGetSceneServices();
    m_LogicPosition = s ? s->EngineToLogicPosOrZero(x) : x;
    m_nMoveFlags |= MOVE_FLAG_REFRESH;
}

void SSceneNode::Face(const SVector3& d)
{
    m_Rotation = SVector3(0, 0, 1).GetQuaternionTo(d.GetNormalized(), SVector3(0, 0, 0));
    m_bTransformChanged = 1;
}

SVector3 SSceneNode::TargetPoint(SSceneNode* target)
{
    if (m_pScene != nullptr && target != nullptr)
        return BoxCentre(target);
    return m_Position;
}

void SSceneNode::UpdateMovement(float t)
{
    if (m_nFollowedNode != -1) {
        Follow();
        return;
    }
    if (m_AutoMove.active)
        RunAutoMove(t);
    AfterMove(t);
}

void SSceneNode::Follow()
{
    SSceneNode* leader = Find(m_nFollowedNode);
    if (leader == nullptr)
        return;
    m_Rotation = leader->GetRotation();
    m_bTransformChanged = 1;
    SVector3 r = BoxCentre(leader);
    const SBox& lb = leader->GetBox();
    switch (m_nFollowMode) {
    case 0:
        r.x += m_FollowOffset.x;
        r.z += m_FollowOffset.z;
        r.y = (lb.IsFinite() ? lb.max.y : r.y) + m_FollowOffset.y;
        break;
    case 1:
        r = r + m_FollowOffset;
        break;
    case 2:
        r = leader->GetPlacedPosition();
        r.y += m_FollowOffset.y;
        break;
    case 3:
        r.y += (lb.IsFinite() ? lb.max.y - lb.min.y : 0.0f) * 0.5f;
        m_Rotation = leader->GetRotation() * m_FollowRotationOffset;
        r = r + m_FollowOffset;
        break;
    default:
        break;
    }
    if (m_nCameraRightSteps != 0) {
        if (SCamera* cam = Camera())
            r = r + cam->GetRight(0) * (50.0f * float(m_nCameraRightSteps));
    }
    if (m_nUpSteps != 0)
        r.y += 50.0f * float(m_nUpSteps);
    PlaceAt(r);
}

void SSceneNode::RunAutoMove(float t)
{
    SAutoMoveBlend& m = m_AutoMove;
    const float ws = WorldScale();
    switch (m.kind) {
    case 1: {
        SVector3 target = m.targetPoint;
        if (m.hasTargetNode && m.targetNode != -1)
            target = TargetPoint(Find(m.targetNode));
        if (m.keepHeight)
            target.y = m.start.y;
        const SVector3 old = m_Position;
        if (m.duration <= 0.0f) {
            const float distance = (target - m_Position).Length();
            const float step = m.speed * t * ws;
            if (m.speed >= 0.0f && step < distance) {
                SVector3 p = m_Position + (target - m_Position).GetNormalized() * step;
                if (m.keepHeight)
                    p.y = m.start.y;
                PlaceAt(p);
                if (m.faceMovement)
                    Face(target - old);
            } else {
                PlaceAt(target);
                m.arrived = 1;
            }
        } else {
            m.elapsed += t;
            if (m.elapsed >= m.duration) {
                PlaceAt(target);
                m.arrived = 1;
            } else {
                const float u = m.elapsed / m.duration;
                SVector3 p = m.start + (target - m.start) * u;
                if (m.keepHeight)
                    p.y = m.start.y;
                PlaceAt(p);
                if (m.faceMovement)
                    Face(target - old);
            }
        }
        break;
    }
    case 2:
    case 3: {
        SVector3 aim = m_Position;
        if (!(m.hasTargetNode && m.targetNode != -1)) {
            aim = m.targetPoint;
        } else if (SSceneNode* target = Find(m.targetNode)) {
            const SBox& b = target->GetBox();
            if (b.IsFinite()) {
                const SVector3 c = b.GetCenter();
                if (m.aimMode == 0)
                    aim = SVector3(c.x, b.max.y + 50.0f, c.z);
                else if (m.aimMode == 1)
                    aim = c;
                else if (m.aimMode == 2)
                    aim = SVector3(c.x, b.min.y, c.z);
            }
        }
        const SVector3 old = m_Position;
        if (m.duration <= 0.0f) {
            if (m.speed > 0.0f) {
                const SVector3 dir = m.kind == 2 ? m.targetPoint : m.targetPoint.GetNormalized();
                PlaceAt(m_Position + dir * (m.speed * t * ws));
                if (m.faceMovement)
                    Face(m.kind == 2 ? m.targetPoint : m_Position - old);
            }
            break;
        }
        m.elapsed += t;
        if (m.elapsed >= m.duration) {
            PlaceAt(aim);
            m.active = 0;
            break;
        }
        const float u = m.elapsed / m.duration;
        SVector3 p = m.start + (aim - m.start) * u;
        if (m.kind == 3) {
            const float e = m.elapsed, d = m.duration;
            p.y = m.start.y + e * m.arcFactor * (d - e) / 2.0f;
            if (e >= d / 2.0f)
                p.y += (aim.y - m.start.y) * (2.0f * e / d - 1.0f);
        }
        PlaceAt(p);
        if (m.faceMovement)
            Face(aim - old);
        break;
    }
    case 4: {
        if (m.elapsed >= m.duration) {
            m_Position = m.targetPoint;
            m_bTransformChanged = 1;
            m.arrived = 1;
        } else {
            m.elapsed += t;
            const float u = std::max(0.0f, std::min(1.0f, m.duration > 0.0f ? m.elapsed / m.duration : 1.0f));
            m.boneOffset = m.boneOffset + m.velocity * (ws * t);
            const SVector3 s = m.start, target = m.targetPoint, so = m.start + m.boneOffset;
            const SVector3 l = s + (target - s) * u;
            const SVector3 p = so + (target - so) * u;
            m_Position = p + (l - p) * (0.65f * u);
            m_bTransformChanged = 1;
        }
        if (SCamera* cam = Camera()) {
            SVector3 d = cam->GetDisplacementSinceTick();
            d.z = 0.0f;
            d.Normalize();
            m.velocity = m.velocity + d * (ws * t * 0.2f);
        }
        break;
    }
    case 5: {
        if (m.elapsed >= m.duration) {
            PlaceAt(m.p2);
            m.active = 0;
            break;
        }
        m.elapsed += t;
        const float u = std::max(0.0f, std::min(1.0f, m.duration > 0.0f ? m.elapsed / m.duration : 1.0f));
        const float u2 = u * u, u3 = u2 * u;
        PlaceAt((m.p0 * (-u3 + 2 * u2 - u) + m.p1 * (3 * u3 - 5 * u2 + 2) + m.p2 * (-3 * u3 + 4 * u2 + u) +
                 m.p3 * (u3 - u2)) *
                0.5f);
        break;
    }
    default:
        // Kinds 6, 9 and 10 need the viewport and effects; the others do nothing.
        break;
    }
}

void SSceneNode::AfterMove(float t)
{
    SAutoMoveBlend& m = m_AutoMove;
    if (m.arrived) {
        m.active = 0;
        m.timeSinceArrival += t;
        m.arrived = 0;
    }
    if (m.active)
        return;
    if (m.hasTargetNode && m.targetNode != -1) {
        SSceneNode* target = Find(m.targetNode);
        if (target == nullptr) {
            m.arrived = 0;
            return;
        }
        PlaceAt(TargetPoint(target));
    }
}

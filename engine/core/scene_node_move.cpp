// Scene node automatic moves and following (UpdateMovement).
#include <algorithm>
#include <cmath>

#include "engine/core/frustum.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_character.h"
#include "engine/core/scene_effect.h"
#include "engine/core/scene_node.h"
#include "engine/core/scene_services.h"

namespace {
// Id -1 means no node. It gives null just as absent services do, so callers need a single null
// test.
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

SViewport* Viewport()
{
    ISceneServices* s = SGetSceneServices();
    return s ? s->GetViewport() : nullptr;
}

// Centre of a node's world box; its position when the box has no centre.
SVector3 BoxCentre(SSceneNode* n)
{
    const SBox& b = n->GetBox();
    return b.IsFinite() ? b.GetCenter() : n->GetPosition();
}

ISceneCharacter* AsCharacter(SSceneNode* n) { return dynamic_cast<ISceneCharacter*>(n); }
ISceneEffect* AsEffect(SSceneNode* n) { return dynamic_cast<ISceneEffect*>(n); }

// The point of a beam end on a node: its box centre, or the effect's socket on a character.
SVector3 BeamEnd(SSceneNode* node, const char* socket, uint32_t flags)
{
    // The box centre stays the answer when the socket name is null or empty, when the node is no
    // character, or when the character does not find the socket.
    SVector3 p = BoxCentre(node);
    if (socket && socket[0])
        if (ISceneCharacter* c = AsCharacter(node)) {
            SVector3 found;
            if (c->FindSocket(socket, flags, &found))
                p = found;
        }
    return p;
}

// The point 1000 units along the ray through a screen point; false without a camera.
bool ScreenPoint(const SVector3& screen, SVector3* out)
{
    // Only x and y of the screen point are read. On false, out is left as it was, so callers must
    // not use it.
    SViewport* view = Viewport();
    if (view == nullptr)
        return false;
    const SRay ray = SViewport::ScreenToRay(view, screen.x, screen.y, 0);
    *out = ray.origin + ray.direction * 1000.0f;
    return true;
}
}  // namespace

void SSceneNode::PlaceAt(const SVector3& x)
{
    m_Position = x;
    m_bTransformChanged = 1;
    ISceneServices* s = SGetSceneServices();
    // The logic position is derived from the engine position here, so the two stay in step.
    // Without services the engine position is taken over unchanged.
    m_LogicPosition = s ? s->EngineToLogicPosOrZero(x) : x;
    m_nMoveFlags |= MOVE_FLAG_REFRESH;
}

void SSceneNode::Face(const SVector3& d)
{
    // Turns the node's +z axis onto d and replaces the old rotation rather than adding to it.
    // Callers pass a direction, not a point; its length does not matter.
    m_Rotation = SVector3(0, 0, 1).GetQuaternionTo(d.GetNormalized(), SVector3(0, 0, 0));
    m_bTransformChanged = 1;
}

// Later choices override earlier ones: box centre, then the named bone, then the effect's socket.
// With no scene or target the node's own position comes back, so a speed flight that has lost its
// target and does not keep its height sees distance 0 and arrives at once.
SVector3 SSceneNode::TargetPoint(SSceneNode* target)
{
    if (m_pScene == nullptr || target == nullptr)
        return m_Position;
    const SAutoMoveBlend& m = m_AutoMove;
    SVector3 t = BoxCentre(target);
    ISceneCharacter* character = AsCharacter(target);
    if (!m.boneName.empty() && character) {
        SVector3 bone;
        // A named bone that is not found falls back to the target's position, not to its box
        // centre.
        t = character->GetBonePos(m.boneName.c_str(), &bone) ? bone + m.boneOffset : target->GetPosition();
    }
    if (m.socketFlag && character) {
        ISceneEffect* effect = AsEffect(this);
        SVector3 socket;
        // The socket name and flags come from this node's own effect, so they are read only once
        // it reports itself loaded.
        if (effect && effect->IsEffectLoaded() &&
            character->FindSocket(effect->GetTargetSocketName(), effect->GetTargetSocketFlags(), &socket))
            t = socket;
    }
    return t;
}

void SSceneNode::UpdateMovement(float t)
{
    // Following takes precedence. An automatic move is frozen meanwhile, not cancelled: its
    // elapsed time stands still and it goes on once the followed id is -1 again.
    if (m_nFollowedNode != -1) {
        Follow();
        return;
    }
    if (m_AutoMove.active)
        RunAutoMove(t);
    // Runs whether or not a move is active, because it also finishes arrivals and holds a node on
    // its target after the move has ended.
    AfterMove(t);
}

void SSceneNode::Follow()
{
    SSceneNode* leader = Find(m_nFollowedNode);
    // A missing leader leaves the follower where it stands and keeps the id, so following resumes
    // if the lookup finds a node again.
    if (leader == nullptr)
        return;
    m_Rotation = leader->GetRotation();
    m_bTransformChanged = 1;
    ISceneCharacter* character = AsCharacter(leader);
    SVector3 r = character ? character->GetBonePosByIndex(0, SVector3(0, 0, 0)) : BoxCentre(leader);
    const SBox& lb = leader->GetBox();
    switch (m_nFollowMode) {
    case 0:
        r.x += m_FollowOffset.x;
        r.z += m_FollowOffset.z;
        // Height is counted from the top of the leader's box: a top at 180 with an offset of 20
        // gives 200.
        r.y = (lb.IsFinite() ? lb.max.y : r.y) + m_FollowOffset.y;
        break;
    case 1:
        r = r + m_FollowOffset;
        break;
    case 2:
        // Drops the bone or box point found above in favour of the leader's placed position; of
        // the offset only y counts.
        r = leader->GetPlacedPosition();
        r.y += m_FollowOffset.y;
        break;
    case 3:
        // Raises the point by half the leader's height, taken from the character or else from a
        // finite box, before the full offset is added.
        r.y += (character ? character->GetCharacterHeight() : (lb.IsFinite() ? lb.max.y - lb.min.y : 0.0f)) * 0.5f;
        m_Rotation = leader->GetRotation() * m_FollowRotationOffset;
        r = r + m_FollowOffset;
        break;
    default:
        break;
    }
    // Each step is 50 units, and negative counts go the other way: -2 moves the node 100 units
    // against the camera's right vector.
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
    case 1:
    case 6:
        RunFlight(t, ws);
        break;
    case 2:
    case 3: {
        // The node's own position is the fallback aim when the target is gone or its box is not
        // finite.
        SVector3 aim = m_Position;
        if (!(m.hasTargetNode && m.targetNode != -1)) {
            aim = m.targetPoint;
        } else if (SSceneNode* target = Find(m.targetNode)) {
            SBox b = target->GetBox();
            if (ISceneCharacter* c = AsCharacter(target)) {
                SBox body;
                // A character's body box, when it has one, replaces its whole box for aiming.
                if (c->GetBodyBox(&body))
                    b = body;
            }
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
        // Speed mode flies along targetPoint as a direction, does not read aim and does not end by
        // itself. Kind 2 uses the vector as stored, so its length scales the speed; kind 3
        // normalises it.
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
            // The arc term is zero at both ends, and the height difference to the aim is blended
            // in over the second half only. With d = 2, arcFactor = 100, start y 0 and aim y 40: e
            // = 1 gives 50, e = 1.5 gives 37.5 + 20 = 57.5, and the end lands on 40.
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
        // Time is tested before it is advanced, so the landing comes in the step after elapsed
        // reaches the duration. This kind writes m_Position directly and leaves the logic position
        // alone.
        if (m.elapsed >= m.duration) {
            m_Position = m.targetPoint;
            m_bTransformChanged = 1;
            m.arrived = 1;
            if (ISceneEffect* effect = AsEffect(this))
                effect->SetEndAfterHits(1);
        } else {
            m.elapsed += t;
            const float u = std::max(0.0f, std::min(1.0f, m.duration > 0.0f ? m.elapsed / m.duration : 1.0f));
            // The drift shifts the start of a second line to the same target. Both lines meet at u
            // = 1, so the drift fades out by itself, and the 0.65 * u pull towards the straight
            // line speeds that up. At u = 0.5 a drift of 10 leaves 5, then 5 * 0.675 = 3.375.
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
            // Only the direction of the camera's displacement counts, not its distance. The
            // velocity gained here is felt from the next step on.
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
        // A Catmull-Rom segment: it runs from p1 at u = 0 to p2 at u = 1, while p0 and p3 only
        // shape the curve. At u = 0.5 the weights are -0.0625, 0.5625, 0.5625 and -0.0625.
        PlaceAt((m.p0 * (-u3 + 2 * u2 - u) + m.p1 * (3 * u3 - 5 * u2 + 2) + m.p2 * (-3 * u3 + 4 * u2 + u) +
                 m.p3 * (u3 - u2)) *
                0.5f);
        break;
    }
    case 9:
    case 10:
        RunBeam(m.kind);
        break;
    default:
        break;
    }
}

bool SSceneNode::FlightTarget(SVector3* out)
{
    SAutoMoveBlend& m = m_AutoMove;
    // The target is worked out anew each step, so kind 6 keeps to its screen point as the camera
    // moves and kind 1 chases a moving node.
    if (m.kind == 6)
        return ScreenPoint(m.targetPoint, out);
    *out = m.hasTargetNode && m.targetNode != -1 ? TargetPoint(Find(m.targetNode)) : m.targetPoint;
    return true;
}

void SSceneNode::RunFlight(float t, float ws)
{
    SAutoMoveBlend& m = m_AutoMove;
    SVector3 target;
    if (!FlightTarget(&target))
        return;
    // Levelled before the distance is measured, so a target higher or lower than the start does
    // not delay arrival.
    if (m.keepHeight)
        target.y = m.start.y;
    ISceneEffect* effect = AsEffect(this);
    const SVector3 old = m_Position;
    if (m.duration <= 0.0f) {
        const float distance = (target - m_Position).Length();
        const float step = m.speed * t * ws;
        // A step that would reach or pass the target lands on it instead. With a step of 30, a
        // distance of 80 shrinks to 50, then 20, then the node arrives. A negative speed jumps
        // there at once.
        if (m.speed >= 0.0f && step < distance) {
            SVector3 p = m_Position + (target - m_Position).GetNormalized() * step;
            if (m.keepHeight)
                p.y = m.start.y;
            PlaceAt(p);
            if (m.faceMovement)
                Face(target - old);
        } else {
            PlaceAt(target);
            // active is left set on purpose: AfterMove, later in the same update, reports the
            // arrival only while both marks are set, then clears active itself.
            m.arrived = 1;
            if (effect)
                effect->StopEffect();
        }
        return;
    }
    m.elapsed += t;
    if (m.elapsed >= m.duration) {
        PlaceAt(target);
        m.arrived = 1;
        if (effect)
            effect->StopEffect();
        if (m.kind == 6)
            NotifyClient();
        return;
    }
    const float u = m.elapsed / m.duration;
    // The start is fixed while the target may move, so the path bends but still ends on time.
    SVector3 p = m.start + (target - m.start) * u;
    if (m.keepHeight)
        p.y = m.start.y;
    PlaceAt(p);
    if (m.faceMovement)
        Face(target - old);
    if (m.kind != 6)
        return;
    // The node grows or shrinks from its size at the start to the target size.
    const float v = std::max(0.0f, std::min(1.0f, u));
    // Kind 6 reuses the curve points as storage: p2.x is the target size, p2.y the starting size
    // and p3 the starting scale.
    float& targetSize = m.p2.x;
    float& startSize = m.p2.y;
    // Zero means not yet measured. Measuring once matters because the scale changes below; a box
    // that is not finite leaves zero, and the scale is then untouched.
    if (startSize == 0.0f) {
        SBox box = GetBox();
        if (ISceneCharacter* c = AsCharacter(this)) {
            SBox mesh;
            if (c->GetMeshBox(&mesh, nullptr))
                box = mesh;
        }
        startSize = box.IsFinite() ? (box.max - box.min).Length() : 0.0f;
        m.p3 = m_Scale;
    }
    if (startSize != 0.0f) {
        // Start size 200 and target size 50 at v = 0.5 give 125 / 200, or 0.625 of the starting
        // scale.
        m_Scale = m.p3 * ((startSize + v * (targetSize - startSize)) / startSize);
        m_bTransformChanged = 1;
    }
    if (SCamera* cam = Camera()) {
        // Replaces any rotation Face gave above, so the node keeps a fixed attitude to the camera.
        m_Rotation = cam->GetOrientation(0) * m.rotation;
        m_bTransformChanged = 1;
    }
}

void SSceneNode::RunBeam(int32_t kind)
{
    ISceneEffect* effect = AsEffect(this);
    if (effect == nullptr)
        return;
    SAutoMoveBlend& m = m_AutoMove;
    SSceneNode* second = Find(m.secondNode);
    SVector3 start, end;
    if (kind == 9) {
        start = second ? BoxCentre(second) : m_Position;
        end = m.targetPoint;
    } else {
        SSceneNode* target = Find(m.targetNode);
        // Kind 10 needs both nodes and a loaded effect; otherwise the beam keeps its last
        // placement. Kind 9 can start from its own position.
        if (second == nullptr || target == nullptr || !effect->IsEffectLoaded())
            return;
        start = BeamEnd(second, effect->GetStartSocketName(), effect->GetStartSocketFlags());
        end = BeamEnd(target, effect->GetTargetSocketName(), effect->GetTargetSocketFlags());
    }
    const SVector3 d = end - start;
    const float length = effect->GetBeamLength();
    // Stretches the beam along z to span the gap: 300 units with a beam length of 100 give 3. A
    // length of zero gives scale 0 instead of a division by zero.
    const float z = length > 0.0f ? d.Length() / length : 0.0f;
    if (kind == 9)
        m_Scale.z = z;
    else
        m_Scale = SVector3(1.0f, 1.0f, z);
    PlaceAt(start);
    Face(d);
}

void SSceneNode::PlayCallBackEffect(const SVector3& logicPosition, int32_t height, int32_t sourceId,
                                    const char* effectName)
{
    if (effectName == nullptr || effectName[0] == 0 || m_pScene == nullptr)
        return;
    ISceneServices* services = SGetSceneServices();
    SVector3 p = services ? services->LogicToEnginePos(logicPosition) : logicPosition;
    p.y += float(height) * 0.5f;
    SSceneNode* source = Find(sourceId);
    const SBox box = GetBox();
    // An infinite box, or one holding the point, has no face in front of the blow, so the effect
    // is sought backwards from the point.
    const bool around = box.IsInfinite() || (box.IsFinite() && box.Contains(p));
    const float gap = CALLBACK_EFFECT_GAP;
    bool placed = false;
    SVector3 x = p;
    float nearD = 0.0f, farD = 0.0f, d = 0.0f;
    if (source) {
        const SVector3 f = source->GetRotation() * SVector3(0, 0, 1);
        if (around) {
            if (SRayIntersectBox(SRay(p, -f), box, &nearD, &farD)) {
                // Goes back against the source's facing to the far distance and 30 units more: a
                // distance of 40 puts the effect 70 behind the point.
                x = p - f * (farD + gap);
                placed = true;
            }
        } else if (SRayHitBox(SRay(p, f), box, &d)) {
            x = p + f * (d - gap);
            placed = true;
        }
    }
    SViewport* view = Viewport();
    if (!placed && source == nullptr && view) {
        // Seen from the middle of the screen, a little above it.
        const SRay ray = SViewport::ScreenToRay(view, float(view->m_nWidth) * 0.5f,
                                                float(view->m_nHeight) * 0.5f - 50.0f, 1);
        x = SRayHitBox(ray, box, &d) ? ray.origin + ray.direction * (d - gap) : p;
    } else if (!placed && around) {
        // Reached when the source's facing gave no hit, or with neither source nor viewport. It
        // leaves the box horizontally, away from its centre; a point straight above or below the
        // centre has no such direction, and the zero vector avoids dividing by zero.
        SVector3 to = box.IsFinite() ? box.GetCenter() - p : SVector3(0, 0, 0);
        to.y = 0.0f;
        const float length = to.Length();
        to = length < 1e-8f ? SVector3(0, 0, 0) : to / length;
        x = SRayIntersectBox(SRay(p, -to), box, &nearD, &farD) ? p - to * (farD + gap) : p;
    }
    SSceneNode* node = m_pScene->CreateSceneNode("SEffect");
    ISceneEffect* effect = node ? dynamic_cast<ISceneEffect*>(node) : nullptr;
    if (effect == nullptr)
        return;
    effect->SetEffectResource(effectName);
    effect->SetEndAfterHits(1);
    effect->StopEffect();
    node->SetNodeFlags(uint8_t(node->GetNodeFlags() | NODE_FLAG_ANY_DISTANCE));
    // A box 340 high gives 2. The same value goes to the effect and to the node.
    const float s = GetCallBackEffectScale(box);
    effect->SetEffectScale(s);
    node->SetScale(SVector3(s, s, s));
    node->SetPosition(x);
    // Restarted last, once resource, scale and position are set.
    effect->RestartEffect();
}

void SSceneNode::AfterMove(float t)
{
    SAutoMoveBlend& m = m_AutoMove;
    // Looked up only for an arrival (the one case that reads it below): every node runs this each
    // frame, and the cast costs more than the rest of a resting node's step.
    ISceneEffect* effect = nullptr;
    if (m.arrived) {
        effect = AsEffect(this);
        // Clearing active right after makes this call happen once per arrival.
        if (m.active && effect)
            effect->OnMoveArrived();
        m.active = 0;
        m.timeSinceArrival += t;
        // The result decides whether this block runs again next step with a larger time. A node
        // that is no effect is finished at once.
        m.arrived = effect ? effect->StepHitMarks(m.timeSinceArrival, 0) : 0;
    }
    if (m.active)
        return;
    // A node whose move has ended stays pinned to its target each step. A cleared record has
    // target -1 and skips this.
    if (m.hasTargetNode && m.targetNode != -1) {
        SSceneNode* target = Find(m.targetNode);
        if (target == nullptr) {
            // The target is gone: an effect still waiting for its hits fires the last one now.
            if (m.arrived && effect && (m.kind == 1 || m.kind == 6))
                effect->StepHitMarks(m.timeSinceArrival, 1);
            m.arrived = 0;
            return;
        }
        PlaceAt(TargetPoint(target));
        return;
    }
    // A finished kind 6 move keeps holding its screen point and its attitude to the camera.
    if (m.kind == 6) {
        SVector3 p;
        if (!ScreenPoint(m.targetPoint, &p))
            return;
        PlaceAt(p);
        if (SCamera* cam = Camera()) {
            m_Rotation = cam->GetOrientation(0) * m.rotation;
            m_bTransformChanged = 1;
        }
    }
}

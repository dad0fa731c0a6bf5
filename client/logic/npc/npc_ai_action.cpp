// The AI's actions (run to a point, follow, cast, patrol, random run) and its movement layer:
// the moves with which actions and atom operations drive the action machine.
#include <algorithm>

#include "client/core/logic_random.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_ai.h"
#include "client/logic/npc/npc_ai_events.h"
#include "client/logic/npc/npc_ai_geo.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/player/skill.h"
#include "client/logic/player/skill_link.h"
#include "system/time.h"

namespace {

// Held in 64 bits because HandleFollow compares its square, 3,774,873,600, which is beyond a
// signed 32-bit integer.
constexpr int64_t kFollowDropDist = 61440;

// Accepts null, so callers can hand over the result of Owner or AvailableOwner directly; a true
// result also proves that the pointer is set.
bool ActOnMap(const SNpc* npc) { return npc && SIsValidNpcMap(npc->GetMapIndex()); }

// pos dropped onto the ground of the character's map from 150 above it.
bool ActGround(const SNpc& npc, const SLogicVectorBase& pos, SLogicVectorBase& out)
{
    INpcMapLink* link = SGetNpcMapLink();
    if (!link)
        return false;
    SLogicVectorBase probe = pos;
    probe.z += 150;
    return link->SnapToGround(npc.GetMapIndex(), probe, out);
}

}  // namespace

// ---- movement ----

void SNpcAI::MoveTo(const SLogicVectorBase& point, uint32_t flags, int32_t kind, int32_t runMode, int32_t glide)
{
    const SNpc* o = Owner();
    if (kind == 0 || !o)
        return;
    // While a move is pending, a request whose target lies within 32 units of the stored one (160
    // when running) is dropped whole, flags and run mode included. This lets handlers ask again on
    // every call without restarting the move. Running towards x=1000, a request for x=1100 is
    // ignored because 100 squared is below 160 squared.
    if (m_Move.m_Kind != 0) {
        const int64_t t = o->IsRunning() ? 160 : 32;
        if (SNpcAIGeo::DistSq2D(point, m_Move.m_Target) < t * t)
            return;
    }
    // Start from an empty block so that nothing of the previous move survives; the run mode is
    // filled in just for kind 1.
    m_Move = SMoveBlock{};
    m_Move.m_Kind = kind;
    m_Move.m_Target = point;
    m_Move.m_Flags = flags;
    m_Move.m_Glide = glide;
    if (kind == 1)
        m_Move.m_RunMode = runMode;
    UpdateMove();
}

// Turns the stored move into commands for the action machine. Kind 1 is issued again on each call
// until the owner arrives, while kind 5 is issued once and forgotten.
void SNpcAI::UpdateMove()
{
    const SNpc* o = Owner();
    if (m_Move.m_Kind == 0 || !ActOnMap(o))
        return;
    const bool turn = (m_Move.m_Flags & 0x2) != 0;
    if (m_Move.m_Kind == 1) {
        // Arrival counts from 31 units. Clearing the block is also the signal by which HandleRunTo
        // sees that the run is over.
        if (SNpcAIGeo::IsNear(o->GetPos(), m_Move.m_Target, 31)) {
            m_Move = SMoveBlock{};
            return;
        }
        IssueRun(m_Move.m_Target, m_Move.m_RunMode, turn);
        m_Act.m_Wait = 2;
    } else if (m_Move.m_Kind == 5) {
        // The block is emptied before the glide starts so that the next call does not issue it
        // again; the copy keeps its values for the call below.
        const SMoveBlock move = m_Move;
        m_Move = SMoveBlock{};
        IssueGlide(move.m_Target, move.m_Glide, turn);
    }
}

// Faces the point if asked, settles the run mode and starts the run. A focus position takes
// precedence over turning, so a focused owner can move one way and look another.
void SNpcAI::IssueRun(const SLogicVectorBase& point, int32_t requested, bool turn)
{
    SNpc* o = Owner();
    if (!o)
        return;
    if (turn) {
        SLogicVectorBase focus{};
        if (!((m_Flags & AIF_FOCUS_TARGET) && FocusPos(focus)))
            o->TurnToPos(point, 1, 0);
    }
    // A run type other than 2 overrides what the caller requested; type 2 leaves the choice to the
    // walk distance and the request.
    int32_t mode = m_RunType;
    if (m_RunType == 2) {
        const bool targeted = SlotNpc(SLOT_ATOM_CUR) || (m_Act.m_Type != ACT_NONE && o->GetTargetNpc());
        // With m_WalkDist at 500 and a target, a point 800 away gives mode 0, and a point 300 away
        // gives mode 1 if AIF_WALK_NEAR is set, otherwise the requested mode. Without a target or
        // a walk distance the request stands.
        if (m_WalkDist >= 1 && targeted) {
            if (SNpcAIGeo::IsNear(o->GetPos(), point, m_WalkDist))
                mode = (m_Flags & AIF_WALK_NEAR) ? 1 : requested;
            else
                mode = 0;
        } else {
            mode = requested;
        }
    }
    o->GetAction().RunTo(point.x, point.y, mode, 0);
}

// Turns by the same focus rule as IssueRun. A parameter of zero or less still turns the owner but
// starts no glide.
void SNpcAI::IssueGlide(const SLogicVectorBase& point, int32_t parameter, bool turn)
{
    SNpc* o = Owner();
    if (!o)
        return;
    if (turn) {
        SLogicVectorBase focus{};
        if (!((m_Flags & AIF_FOCUS_TARGET) && FocusPos(focus)))
            o->TurnToPos(point, 1, 0);
    }
    if (parameter > 0)
        o->GetAction().Glide(point.x, point.y, point.z, parameter);
}

// Runs or walks to a point, stopping keep units short of it. A walkRequest of 0 forces running and
// 1 forces walking; any other value, such as the -1 passed by ChaseTarget, lets the method decide.
void SNpcAI::RunToSpot(const SLogicVectorBase& point, int32_t walkRequest, bool setWait, int32_t keep)
{
    SNpc* o = Owner();
    INpcMapLink* link = SGetNpcMapLink();
    if (!o || !link || !o->CanInterruptAction() || !ActOnMap(o))
        return;
    SLogicVectorBase dest = point;
    if (keep) {
        const SLogicVectorBase moved = SNpcAIGeo::Toward(point, o->GetPos(), keep);
        // If the shortened point finds no ground, it is used as it is; the grounding further down
        // still has to succeed before anything moves.
        if (!link->SnapToGround(o->GetMapIndex(), moved, dest))
            dest = moved;
    }
    int32_t d = SNpcAIGeo::Dist2D(o->GetPos(), dest);
    const int32_t runSpeed = o->CalcRunSpeed(1, 0);
    // Legs shorter than two run speeds are stretched to that length in the same direction. With a
    // run speed of 20, a spot 25 away becomes one 40 away. The height is restored because Advance
    // starts from the owner's own position.
    if (d < 2 * runSpeed) {
        const int32_t z = dest.z;
        dest = SNpcAIGeo::Advance(o->GetPos(), SNpcAIGeo::DirTo(o->GetPos(), dest), 2 * runSpeed);
        dest.z = z;
        d = 2 * runSpeed;
    }
    SLogicVectorBase grounded{};
    if (!ActGround(*o, dest, grounded))
        return;
    dest = grounded;
    int32_t walk = 0;
    if (walkRequest == 0 || walkRequest == 1) {
        walk = walkRequest;
    } else if (SNpc* t = o->GetTargetNpc()) {
        // AI parameter 5 is the distance under which the owner walks; unset or below 1 it counts
        // as 300, so a target 250 away is approached at a walk.
        int32_t nearDist = GetAIParam(5);
        if (nearDist < 1)
            nearDist = 300;
        walk = SNpcAIGeo::Dist2D(o->GetPos(), t->GetPos()) < nearDist ? 1 : 0;
    } else {
        // Without a target, the owner runs in about 60 of 100 cases and walks in the rest.
        walk = SLogicRandPercentHit(60) ? 0 : 1;
    }
    // Follow and attack actions store the move through MoveTo, so their later UpdateMove calls can
    // carry it on. For other actions a single run command is enough.
    if (m_Act.m_Type == ACT_FOLLOW || m_Act.m_Type == ACT_FOLLOWATK)
        MoveTo(point, 0x2, 1, walk, 0);
    else
        IssueRun(dest, walk, true);
    if (setWait) {
        const int32_t v = walk ? o->CalcWalkSpeed(1, 0) : runSpeed;
        // The wait grows with the estimated travel time, in integer steps: d=900 at speed 30 gives
        // 30 * 3 / 20 = 4. The check on v keeps a zero speed out of the division.
        if (v >= 1)
            m_Act.m_Wait = (d / v) * 3 / 20;
    }
}

// Heads for where the target is going to be rather than where it is, leading a running target by
// another 100 units along its direction. A negative keep is refused.
void SNpcAI::ChaseTarget(SNpc* target, int32_t keep)
{
    SNpc* o = Owner();
    if (!o || !target || keep < 0 || !o->CanInterruptAction() || o->IsPendingRemoval())
        return;
    int32_t dir = 0;
    SLogicVectorBase p = target->PredictPos(3, dir);
    if (target->IsRunning())
        p = SNpcAIGeo::Advance(p, dir, 100);
    // Aims 40 units closer than asked so that the owner ends up inside the distance, not on its
    // edge: keep 200 becomes 160, and keep 30 becomes 0.
    RunToSpot(p, -1, false, std::max(keep - 40, 0));
}

// Picks a point in a square about range wide centred on the given position, so the offset per axis
// is at most about half of range. When it returns false no ground was found and the result must
// not be used.
bool SNpcAI::RandPointAround(const SLogicVectorBase& center, int32_t range, SLogicVectorBase& out)
{
    const SNpc* o = Owner();
    if (!o)
        return false;
    SLogicVectorBase p = center;
    p.x += Rand(range) - range / 2;
    p.y += Rand(range) - range / 2;
    return ActGround(*o, p, out);
}

// Checks the skill, builds its three cast parameters and starts it. Bit 0x1 of aim means exact
// aim, bit 0x2 means face the target instead of using the owner's direction plus offset. False
// means that no cast began, so callers may simply try again.
bool SNpcAI::TryCastSkill(int32_t skillId, SNpc* target, int32_t aim, int32_t offset, int32_t spread)
{
    SNpc* o = AvailableOwner();
    if (!target || !o || skillId < 1 || skillId > 4000)
        return false;
    SSkill* skill = o->GetSkillList().FindSkill(skillId);
    if (!skill || !skill->PayCost(o->GetIndex(), true) || !o->CanActSkill())
        return false;
    int32_t a = 0, b = 0, c = 0;
    // The first parameter tells the styles apart: -1 is followed by a target index, -2 by a
    // direction, and a position cast carries x, y and z.
    if (skill->IsTargetStyle()) {
        a = -1;
        b = target->GetIndex();
    } else if (skill->IsSelfStyle()) {
        int32_t dir = (aim & 0x2) ? SNpcAIGeo::DirTo(o->GetPos(), target->GetPos()) : ((o->GetDir() + offset) & 0xFFFF);
        // Inexact aim turns the direction by up to 8192 to either side, an eighth of a full
        // circle.
        if (!(aim & 0x1)) {
            const bool add = SLogicRandPercentHit(50);
            const int32_t spreadDir = Rand(8192);
            dir = add ? dir + spreadDir : dir - spreadDir;
        }
        a = -2;
        b = dir;
    } else if (skill->IsPosStyle()) {
        SLogicVectorBase p = target->GetPos();
        if (!(aim & 0x1)) {
            const int32_t r = target->GetR();
            // An inexact position cast lands beside the target, and a higher spread brings it
            // closer. With a radius of 40 and spread 50, the distance of 80 plus up to 80 is
            // halved to between 40 and 80.
            const int32_t dist =
                static_cast<int32_t>(static_cast<int64_t>(2 * r + Rand(2 * r)) * (100 - spread) / 100);
            p = SNpcAIGeo::Advance(p, Rand(65535), dist);
        }
        a = p.x;
        b = p.y;
        c = p.z;
    }
    // Zero is the success value here. The cast target is set after this check, so a refused cast
    // leaves it unchanged.
    if (o->GetSkillList().CanCastSkill(skillId, a, b, c, 7, nullptr, nullptr) != 0)
        return false;
    o->SetCastTarget(target->GetIndex());
    return o->StartCast(skillId, a, b, c);
}

// ---- actions ----

SNpc* SNpcAI::GetCurActionTarget() const
{
    SNpc* o = AvailableOwner();
    return o && m_Act.m_Type != ACT_NONE ? o->GetTargetNpc() : nullptr;
}

void SNpcAI::SetCurActionTarget(SNpc* npc)
{
    if (SNpc* o = Owner())
        if (m_Act.m_Type != ACT_NONE)
            o->SetTargetNpc(npc);
}

// The arguments say when to reset while the flags say when to keep, hence the inversion: a zero
// sets the matching keep flag.
void SNpcAI::ForceChgRunType(int32_t type, int32_t resetAfterAtomOp, int32_t resetAfterAction)
{
    m_RunType = type;
    SetFlag(AIF_KEEP_RUN_ATOM, resetAfterAtomOp == 0);
    SetFlag(AIF_KEEP_RUN_ACTION, resetAfterAction == 0);
}

void SNpcAI::ActionStand()
{
    EndAction();
    if (SNpc* o = Owner())
        o->StopRun();
}

void SNpcAI::ActionRuntoSpawnPos()
{
    SNpc* o = AvailableOwner();
    if (!ActOnMap(o))
        return;
    const SLogicVectorBase spawn = o->GetSpawnPos();
    if (spawn.x < 0 || spawn.y < 0)
        return;
    SLogicVectorBase point = spawn;
    INpcMapLink* link = SGetNpcMapLink();
    SLogicVectorBase grounded{};
    // Grounding is optional here: without a map link or a ground hit the raw spawn position is
    // used.
    if (link && link->SnapToGround(o->GetMapIndex(), spawn, grounded))
        point = grounded;
    BeginAction(ACT_RUNTO);
    MoveTo(point, 0x2, 1, 0, 0);
}

// After arrival UpdateMove empties the block, and the following call ends the action.
void SNpcAI::HandleRunTo()
{
    if (!AvailableOwner() || m_Move.m_Kind == 0)
        EndAction();
    else
        UpdateMove();
}

void SNpcAI::ActionFollow(SNpc* npc)
{
    SNpc* o = AvailableOwner();
    // Asking again for the character already being followed changes nothing, so scripts may repeat
    // the call without interrupting the run.
    if (!npc || !o || (m_Act.m_Type == ACT_FOLLOW && o->GetTargetNpc() == npc))
        return;
    BeginAction(ACT_FOLLOW);
    o->SetTargetNpc(npc);
    o->ForceStand();
    HandleFollow();
}

void SNpcAI::HandleFollow()
{
    SNpc* o = Owner();
    if (!o)
        return;
    SNpc* t = GetCurActionTarget();
    // Following ends when the target is gone, out of reach or more than kFollowDropDist away. The
    // run is stopped as well, since ending the action is separate from halting the owner.
    if (!t || IsOutOfReach(t->GetPos()) ||
        SNpcAIGeo::DistSq2D(o->GetPos(), t->GetPos()) > kFollowDropDist * kFollowDropDist) {
        o->StopRun();
        EndAction();
        return;
    }
    // The two radii added give the contact distance. With 40 and 60, the owner stops at 100 units
    // or less and chases beyond that.
    const int32_t f = o->GetR() + t->GetR();
    if (SNpcAIGeo::Dist2D(o->GetPos(), t->GetPos()) <= f)
        o->StopRun();
    else
        ChaseTarget(t, f);
    m_Act.m_Wait = 3;
}

void SNpcAI::ActionCastSkill(SNpc* npc, int32_t skillId, int32_t exact, int32_t spreadPercent)
{
    SNpc* o = AvailableOwner();
    if (!npc || !o || skillId < 1 || skillId > 4000)
        return;
    SSkill* skill = o->GetSkillList().FindSkill(skillId);
    // All checks come before BeginAction, so a refused request leaves the current action running.
    if (!skill || !skill->PayCost(o->GetIndex(), true))
        return;
    BeginAction(ACT_CAST);
    m_Act.m_Param[0] = skillId;
    m_Act.m_Param[1] = exact;
    m_Act.m_Param[2] = spreadPercent;
    // Slot 3 records whether the cast has started; HandleCast uses it to tell its two phases
    // apart.
    m_Act.m_Param[3] = 0;
    o->SetTargetNpc(npc);
    HandleCast();
}

void SNpcAI::HandleCast()
{
    SNpc* o = Owner();
    SNpc* t = o ? o->GetTargetNpc() : nullptr;
    if (!t) {
        EndAction();
        return;
    }
    const int32_t skill = m_Act.m_Param[0];
    if (m_Act.m_Param[3]) {
        // The started cast is over once the machine shows another skill or the cast has triggered.
        if (o->GetAction().GetCurCastSkillID() != skill || o->IsCastTriggered())
            EndAction();
        return;
    }
    // A failed attempt leaves slot 3 at zero, so the next call tries again. Exact casts pass aim
    // 3, others aim 2; both face the target.
    if (o->CanActSkill() && TryCastSkill(skill, t, m_Act.m_Param[1] ? 3 : 2, 0, m_Act.m_Param[2]))
        m_Act.m_Param[3] = 1;
}

void SNpcAI::ActionPatrol(int32_t pathId, int32_t fromNearest, int32_t startIndex, int32_t kind, int32_t param)
{
    SNpc* o = AvailableOwner();
    INpcMapLink* link = SGetNpcMapLink();
    if (!ActOnMap(o) || !link)
        return;
    SNpcPatrolPath path;
    // The path must belong to the owner's map template and have at least two points, which the
    // turning back in HandlePatrol needs for valid indices.
    if (!link->GetPatrolPath(pathId, path) || path.m_MapTemplate != o->GetMapTemplateId() || path.m_Count < 2)
        return;
    if (fromNearest) {
        startIndex = -1;
        int64_t best = 0;
        const SLogicVectorBase& pos = o->GetPos();
        // Height counts in this search, so a point directly above or below is not mistaken for the
        // closest. Equal distances keep the lower index.
        for (int32_t i = 0; i < path.m_Count; ++i) {
            const SLogicVectorBase& p = path.m_Points[i].m_Pos;
            const int64_t dz = static_cast<int64_t>(p.z) - pos.z;
            const int64_t d = SNpcAIGeo::DistSq2D(p, pos) + dz * dz;
            if (startIndex < 0 || d < best) {
                best = d;
                startIndex = i;
            }
        }
    }
    const int32_t index = startIndex >= 0 && startIndex < path.m_Count ? startIndex : 0;
    BeginAction(ACT_PATROL);
    // Kind 1 becomes a run and kind 2 a glide with its parameter divided by 20, so 1000 becomes
    // 50. Kind 0 is a run with run type 1 forced and the keep flags cleared.
    int32_t moveKind = 0;
    if (kind == 1) {
        moveKind = 1;
    } else if (kind == 2) {
        moveKind = 5;
        param /= 20;
    } else if (kind == 0) {
        moveKind = 1;
        m_RunType = 1;
        m_Flags &= ~(AIF_KEEP_RUN_ATOM | AIF_KEEP_RUN_ACTION);
    }
    m_Patrol.m_Path = pathId;
    m_Patrol.m_Index = index;
    m_Patrol.m_MoveKind = moveKind;
    m_Patrol.m_MoveParam = param;
    // With focus on, IssueRun and IssueGlide would not turn the owner towards the next point.
    m_Flags &= ~AIF_FOCUS_TARGET;
    HandlePatrol();
}

void SNpcAI::HandlePatrol()
{
    SNpc* o = AvailableOwner();
    INpcMapLink* link = SGetNpcMapLink();
    SNpcPatrolPath path;
    // The path is fetched and checked again on each call, because the owner's map or the path data
    // may differ from when the patrol began.
    if (!ActOnMap(o) || !link || !link->GetPatrolPath(m_Patrol.m_Path, path) ||
        path.m_MapTemplate != o->GetMapTemplateId() || path.m_Count < 2 || m_Patrol.m_Index < 0 ||
        m_Patrol.m_Index >= path.m_Count) {
        PatrolStop();
        return;
    }
    const int32_t index = m_Patrol.m_Index;
    const SNpcPatrolPath::SPoint& point = path.m_Points[index];
    SLogicVectorBase p = point.m_Pos;
    // Within 50 units the point counts as reached (2500 is 50 squared).
    if (SNpcAIGeo::DistSq2D(o->GetPos(), p) <= 2500) {
        if (point.m_Op != 0) {
            // Bit 0x2 makes the point use the operation shared by the whole path; otherwise its
            // own applies. Bit 0x1 suppresses the operation, 0x4 turns the owner and 0x8 starts a
            // special action. A point with 0x2 on a path with type 0xC both turns and acts.
            const bool common = (point.m_Op & 0x2) != 0;
            const int32_t flags = common ? path.m_OpType : point.m_Op;
            if (!(flags & 0x1)) {
                if (flags & 0x4)
                    o->Turn(point.m_Dir, 1, 1, 1, 0);
                if (flags & 0x8) {
                    const int32_t id = common ? path.m_OpParam[0] : point.m_Param;
                    const int32_t prm = path.m_OpParam[1];
                    if (id != 0 && prm != 0 && !IsOwnerInSpecial(*o) && o->CanInterruptAction()) {
                        // The patrol ends before the special action starts. The index is still
                        // advanced below, so PatrolResume goes on to the following point.
                        PatrolStop();
                        StartOwnerSpecial(*o, id, 0, 1, prm, 1, 0, -1);
                    }
                }
            }
        }
        Raise("OnReachPathPt", static_cast<int>(m_Patrol.m_Path), static_cast<int>(point.m_ReviveId),
              static_cast<int>(index));
        // The script may have stopped the patrol, killed or removed the owner.
        o = AvailableOwner();
        // End type 1 goes back and forth: four points are visited as 0, 1, 2, 3, 2, 1, 0, 1. End
        // type 0 wraps from the last point to the first.
        if (path.m_EndType == 1) {
            if (m_Patrol.m_Backwards) {
                if (--m_Patrol.m_Index < 0) {
                    m_Patrol.m_Backwards = 0;
                    m_Patrol.m_Index = 1;
                }
            } else if (++m_Patrol.m_Index >= path.m_Count) {
                m_Patrol.m_Backwards = 1;
                m_Patrol.m_Index = path.m_Count - 2;
            }
        } else if (path.m_EndType == 0) {
            m_Patrol.m_Index = (m_Patrol.m_Index + 1) % path.m_Count;
        }
        p = path.m_Points[m_Patrol.m_Index].m_Pos;
        // This return comes after the index has moved on, so a patrol stopped by the script does
        // not resume at the point just reached.
        if (m_Act.m_Type != ACT_PATROL || !o)
            return;
    }
    // A glide is removed from the move block as soon as it is issued, so without the check on
    // GetDoing each call would start it afresh.
    if (p.x >= 0 && p.y >= 0 && p.z >= 0 && !(m_Patrol.m_MoveKind == 5 && o->GetDoing() == NPCDO_GLIDE))
        MoveTo(p, 0x2, m_Patrol.m_MoveKind, 0, m_Patrol.m_MoveParam);
    UpdateMove();
}

void SNpcAI::PatrolStop()
{
    SNpc* o = Owner();
    if (o && o->IsRunning())
        o->StopRun();
    if (m_Act.m_Type == ACT_PATROL)
        EndAction();
}

// Restarts from the stored path and index. Passing kind 0 means that it continues as a run with
// run type 1, whatever kind it began with.
void SNpcAI::PatrolResume()
{
    if (m_Act.m_Type != ACT_PATROL)
        ActionPatrol(m_Patrol.m_Path, 0, m_Patrol.m_Index, 0, 0);
}

void SNpcAI::ActionRandRunAroundSpawn(int32_t range)
{
    SNpc* o = Owner();
    if (!ActOnMap(o))
        return;
    BeginAction(ACT_RANDRUN);
    m_Act.m_Param[0] = range;
    // The first leg is not grounded; the run command takes just x and y. Later legs come from
    // HandleRandRun.
    SLogicVectorBase p = o->GetSpawnPos();
    p.x += Rand(range) - range / 2;
    p.y += Rand(range) - range / 2;
    MoveTo(p, 0x2, 1, 1, 0);
}

void SNpcAI::HandleRandRun()
{
    SNpc* o = Owner();
    if (!ActOnMap(o))
        return;
    if (IsActionTimeout()) {
        EndAction();
        return;
    }
    // Let the current leg finish before picking another. If no ground is found for the new point,
    // the next call picks again.
    if (o->IsRunning())
        return;
    SLogicVectorBase p{};
    if (RandPointAround(o->GetSpawnPos(), m_Act.m_Param[0], p))
        MoveTo(p, 0x2, 1, 1, 0);
}

// A single random run around the current position, with no action behind it, so no handler follows
// it up with further legs.
void SNpcAI::RandRun(int32_t range)
{
    SNpc* o = Owner();
    if (!ActOnMap(o))
        return;
    EndAction();
    SLogicVectorBase p{};
    if (RandPointAround(o->GetPos(), range, p))
        MoveTo(p, 0x2, 1, 1, 0);
}

void SNpcAI::RunAroundNearestTrap(int32_t range)
{
    SNpc* o = Owner();
    INpcMapLink* link = SGetNpcMapLink();
    if (!ActOnMap(o))
        return;
    // The current action ends even when the search below finds no trap.
    EndAction();
    SLogicVectorBase p{};
    int32_t trapRange = 0;
    if (!link || !link->FindNearestPlainTrap(o->GetMapIndex(), o->GetPos(), range, p, trapRange))
        return;
    p.x += Rand(trapRange) - trapRange / 2;
    p.y += Rand(trapRange) - trapRange / 2;
    MoveTo(p, 0x2, 1, 1, 0);
}

// With nearest set, returns the closest targetable character in range; otherwise the first match
// in the order given by the link, which is cheaper but arbitrary. Owners of the normal type get
// null.
SNpc* SNpcAI::FindAtkable(int32_t range, int32_t skipType4, int32_t nearest) const
{
    const SNpc* o = Owner();
    if (!ActOnMap(o) || o->GetType() == NPC_TYPE_NORMAL)
        return nullptr;
    std::vector<int32_t> near;
    ISkillNpcLink& link = SGetSkillNpcLink();
    link.GetNearNpcs(m_Owner, near);
    const int64_t r2 = static_cast<int64_t>(range) * range;
    SNpc* best = nullptr;
    int64_t bestD = 0;
    for (const int32_t idx : near) {
        SNpc* n = SGetLiveNpc(idx);
        if (!n || n == o || (skipType4 && n->GetType() == NPC_TYPE_SCENEOBJ))
            continue;
        const int64_t d = SNpcAIGeo::DistSq2D(o->GetPos(), n->GetPos());
        if (d > r2 || !link.IsTargetable(m_Owner, idx, 10))
            continue;
        if (!nearest)
            return n;
        if (!best || d < bestD) {
            best = n;
            bestD = d;
        }
    }
    return best;
}

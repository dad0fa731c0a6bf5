// The AI's atom operations (turn, run, follow, formation, special act), their end reports, and
// the geometric queries and direct turns scripts use beside them.
#include <algorithm>

#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_ai.h"
#include "client/logic/npc/npc_ai_events.h"
#include "client/logic/npc/npc_ai_geo.h"
#include "client/logic/npc/npc_map_link.h"
#include "system/time.h"

namespace {

// Script degrees to turn units, truncated toward zero.
int32_t AtomDegToUnits(int32_t degrees) { return static_cast<int32_t>(static_cast<int64_t>(degrees) * 65536 / 360); }

// A turn still unfinished after this long is ended through the timeout path, so a blocked turn
// cannot hold up a script forever.
constexpr int32_t kAtomTurnLimitMs = 3000;

}  // namespace

// Clears the operation slot, both before a new operation and when EndAtomOp closes one. It drops
// the old operation without reporting it. Since the limit goes back to -1 (none), SetAtomOpLmtTime
// has to be called after the operation has been started.
void SNpcAI::BeginAtomOp()
{
    // Run type and near-walking belong to the operation being replaced, so they are reset only if
    // there was one; AIF_KEEP_RUN_ATOM lets the run type outlive it.
    if (m_Atom.m_Op != ATOM_NONE) {
        if (!(m_Flags & AIF_KEEP_RUN_ATOM))
            m_RunType = 2;
        m_Flags &= ~AIF_WALK_NEAR;
    }
    m_Atom.m_Op = ATOM_NONE;
    m_Atom.m_Tag = 0;
    std::fill(m_Atom.m_Param, m_Atom.m_Param + 6, 0);
    m_Atom.m_Limit = -1;
}

// Records the end of an operation that was decided while starting it. The report waits for
// FlushAtomOpEnd in the next update, so the script is not called back from inside its own start
// call. There is one slot: a second call before the flush overwrites the first, and tag 0 reads as
// empty.
void SNpcAI::PendAtomEnd(int32_t tag, int32_t result)
{
    m_Atom.m_PendTag = tag;
    m_Atom.m_PendResult = result;
}

bool SNpcAI::IsAtomOpTimeout() const
{
    return m_Atom.m_Op != ATOM_NONE && m_Atom.m_Limit != -1 &&
           SGetMilliSecondes() - m_Atom.m_Start >= static_cast<uint32_t>(m_Atom.m_Limit);
}

void SNpcAI::EndAtomOp(int32_t result)
{
    if (m_Atom.m_Tag == 0)
        return;
    // With the hold flag a result is kept back until the limit has passed. The handler keeps being
    // called meanwhile and offers its result again.
    if ((m_Atom.m_LimitFlags & 0x2) && !IsAtomOpTimeout())
        return;
    // The tag is copied first because BeginAtomOp zeroes it. The slot is cleared before the
    // report, so an operation the script starts in its callback is not wiped afterwards.
    const int32_t tag = m_Atom.m_Tag;
    m_Atom.m_PendTag = 0;
    BeginAtomOp();
    OnAtomOpEnd(tag, result);
}

void SNpcAI::FlushAtomOpEnd()
{
    if (m_Atom.m_PendTag == 0)
        return;
    // Emptying the slot before the report lets the callback pend a new end, which then waits for
    // the next flush.
    const int32_t tag = m_Atom.m_PendTag;
    m_Atom.m_Op = ATOM_NONE;
    m_Atom.m_PendTag = 0;
    OnAtomOpEnd(tag, m_Atom.m_PendResult);
}

// Routes a finished operation to the script and, when it was the current act of a running chain,
// moves the chain on. Result 1 alone counts as success; the raw result is passed along as well.
void SNpcAI::OnAtomOpEnd(int32_t tag, int32_t result)
{
    if (tag == 0 || !IsActive())
        return;
    const int32_t success = result == 1 ? 1 : 0;
    if (m_ChainRunning && m_ChainIndex >= 0 && m_ChainIndex < m_ChainCount &&
        m_Acts[static_cast<size_t>(m_ChainIndex)].m_Kind == 1) {
        if (m_ChainFlags & CHAIN_REPORT_ATOM)
            Raise("OnAtomOpEnd", static_cast<int>(tag), success, static_cast<int>(result));
        // The callback just raised may have stopped the chain; going on would then advance or end
        // it a second time.
        if (!m_ChainRunning)
            return;
        if (result == 1) {
            NextAct();
        } else {
            // One failed act ends the whole chain, reported with 0.
            StopActChain();
            Raise("OnActChainEnd", static_cast<int>(m_ChainId), 0);
        }
        return;
    }
    Raise("OnAtomOpEnd", static_cast<int>(tag), success, static_cast<int>(result));
}

void SNpcAI::UpdateAtomOp()
{
    // Pended ends go out first. If the callback starts a new operation, the switch below already
    // runs it in this same update.
    FlushAtomOpEnd();
    switch (m_Atom.m_Op) {
    case ATOM_TURN: HandleAtomTurn(); break;
    case ATOM_RUN: HandleAtomRun(); break;
    case ATOM_FOLLOW: HandleAtomFollow(); break;
    case ATOM_FORMATION: HandleAtomFormation(); break;
    case ATOM_SPECIAL: HandleAtomSpecial(); break;
    default: break;
    }
}

// The end conditions shared by the handlers: owner or target lost gives 0, a passed limit gives
// the result chosen in SetAtomOpLmtTime. A false return guarantees an owner, and a target when
// needTarget is set, so handlers use both without checking. True means stop for this update, even
// if EndAtomOp held the result back.
bool SNpcAI::AtomEndedByCommon(bool needTarget)
{
    if (!AvailableOwner() || (needTarget && !SlotNpc(SLOT_ATOM_TARGET))) {
        EndAtomOp(0);
        return true;
    }
    if (IsAtomOpTimeout()) {
        EndAtomOp((m_Atom.m_LimitFlags & 0x1) ? 1 : 0);
        return true;
    }
    return false;
}

// The time counts from the start of the operation, not from this call, and -1 means no limit. With
// (5000, 1, 1) an early arrival is held back and success is reported once 5000 ms have passed.
void SNpcAI::SetAtomOpLmtTime(int32_t ms, int32_t resultOnTimeout, int32_t hold)
{
    m_Atom.m_Limit = ms;
    m_Atom.m_LimitFlags = (resultOnTimeout ? 0x1u : 0u) | (hold ? 0x2u : 0u);
}

SLogicVectorBase SNpcAI::GetRevPos(int32_t i) const
{
    // Revive points count from 1. All coordinates at -1 stand for "no such point", which
    // AtomRunToPos refuses as a negative position.
    SLogicVectorBase out{-1, -1, -1};
    const SNpc* o = Owner();
    INpcMapLink* link = SGetNpcMapLink();
    if (!o || !link || i < 1 || !link->GetRevivePos(o->GetMapIndex(), i, out))
        return SLogicVectorBase{-1, -1, -1};
    return out;
}

// ---- operation 1: turn ----

void SNpcAI::AtomTurnToPos(const SLogicVectorBase& point, int32_t within, int32_t angle, int32_t tag)
{
    SNpc* o = AvailableOwner();
    if (!o || !o->GetAction().CanChgDir()) {
        PendAtomEnd(tag, 0);
        return;
    }
    const int32_t g = SNpcAIGeo::DirTo(o->GetPos(), point);
    const int32_t f = o->GetDir() & 0xFFFF;
    const int32_t d = SNpcMath::AngleDistance(f, g);
    // With within set, the owner must end at most angle away from the point's direction; otherwise
    // at least angle away from it. A facing that already satisfies this succeeds without a turn.
    const bool needed = within ? d > angle : d < angle;
    if (!needed) {
        PendAtomEnd(tag, 1);
        return;
    }
    // The turn goes only to the edge of the allowed range. Facing 0 with the point at 16384 and
    // angle 8192, within gives 16384 - 8192 = 8192. Turning away from a point at 4096 gives 4096 -
    // 8192, wrapped to 61440, which is 8192 from the point.
    const bool ahead = ((g - f) & 0xFFFF) < 32768;
    const int32_t target = (ahead ? g - angle : g + angle) & 0xFFFF;
    BeginAtomOp();
    m_Atom.m_Op = ATOM_TURN;
    m_Atom.m_Tag = tag;
    m_Atom.m_Param[1] = target;
    m_Atom.m_Start = SGetMilliSecondes();
    m_Atom.m_Limit = kAtomTurnLimitMs;
    o->Turn(target, 1, 1, 1, 0);
}

void SNpcAI::HandleAtomTurn()
{
    if (AtomEndedByCommon(false))
        return;
    const SNpc* o = Owner();
    const int32_t target = m_Atom.m_Param[1];
    // Facing the target is success. If the character has settled on its wanted direction and that
    // is not the target, something else has redirected it and the turn failed.
    if ((o->GetDir() & 0xFFFF) == target)
        EndAtomOp(1);
    else if ((o->GetDir() & 0xFFFF) == (o->GetWantedDir() & 0xFFFF))
        EndAtomOp(0);
}

void SNpcAI::AtomTurnToNpc(int32_t tag, SNpc* npc, int32_t within, int32_t angle)
{
    if (!npc) {
        PendAtomEnd(tag, 0);
        return;
    }
    // Scripts give degrees while AtomTurnToPos takes turn units: 90 becomes 16384.
    AtomTurnToPos(npc->GetPos(), within, AtomDegToUnits(angle), tag);
}

void SNpcAI::AtomTurnToRevPos(int32_t tag, int32_t revivePoint, int32_t within, int32_t angle)
{
    AtomTurnToPos(GetRevPos(revivePoint), within, AtomDegToUnits(angle), tag);
}

void SNpcAI::AtomTurnByAngle(int32_t tag, int32_t angle)
{
    const SNpc* o = Owner();
    if (!o) {
        PendAtomEnd(tag, 0);
        return;
    }
    const int32_t dir = (o->GetDir() + AtomDegToUnits(angle) + 65535) % 65535;
    // The new direction is expressed as a point 300 units away, so AtomTurnToPos does the checks
    // and the reporting; within 1 and angle 0 ask for exactly that direction.
    AtomTurnToPos(SNpcAIGeo::Advance(o->GetPos(), dir, 300), 1, 0, tag);
}

// ---- operation 2: run to a point ----

void SNpcAI::AtomRunToPos(const SLogicVectorBase& point, int32_t tag)
{
    SNpc* o = AvailableOwner();
    if (!o || point.x < 0 || point.y < 0 || point.z < 0 || !o->CanInterruptAction()) {
        PendAtomEnd(tag, 0);
        return;
    }
    // Only x and y are stored, because arrival is judged in the plane. No limit is set here, so
    // the run lasts until it arrives, stops or is given one.
    BeginAtomOp();
    m_Atom.m_Op = ATOM_RUN;
    m_Atom.m_Tag = tag;
    m_Atom.m_Param[1] = point.x;
    m_Atom.m_Param[2] = point.y;
    m_Atom.m_Start = SGetMilliSecondes();
    MoveTo(point, 0, 1, 0, 0);
}

void SNpcAI::HandleAtomRun()
{
    if (AtomEndedByCommon(false))
        return;
    const SNpc* o = Owner();
    const SLogicVectorBase target{m_Atom.m_Param[1], m_Atom.m_Param[2], o->GetPos().z};
    // Within 20 units (20 * 20 = 400) counts as arrived. This is tested before the running check,
    // so a character standing on its goal succeeds.
    if (SNpcAIGeo::DistSq2D(o->GetPos(), target) <= 400) {
        EndAtomOp(1);
        return;
    }
    UpdateMove();
    // Standing still short of the goal means the move was blocked or interrupted.
    if (!Owner()->IsRunning())
        EndAtomOp(0);
}

void SNpcAI::AtomRunDist(int32_t tag, int32_t angle, int32_t distance)
{
    const SNpc* o = Owner();
    if (distance < 1) {
        PendAtomEnd(tag, 1);
        return;
    }
    if (!o) {
        PendAtomEnd(tag, 0);
        return;
    }
    // The angle is relative to the current facing, so 0 runs straight ahead.
    const int32_t dir = (o->GetDir() + AtomDegToUnits(angle)) & 0xFFFF;
    AtomRunToPos(SNpcAIGeo::Advance(o->GetPos(), dir, distance), tag);
}

void SNpcAI::AtomRandRun(int32_t tag, int32_t range)
{
    const SNpc* o = Owner();
    if (range < 1) {
        PendAtomEnd(tag, 1);
        return;
    }
    if (!o) {
        PendAtomEnd(tag, 0);
        return;
    }
    SLogicVectorBase p = o->GetPos();
    // Half the range is subtracted to centre the draw on the owner: range is the full width of the
    // square, not a radius.
    p.x += Rand(range) - range / 2;
    p.y += Rand(range) - range / 2;
    AtomRunToPos(p, tag);
}

void SNpcAI::AtomRunToRevPos(int32_t tag, int32_t revivePoint) { AtomRunToPos(GetRevPos(revivePoint), tag); }

void SNpcAI::AtomRunToBack(int32_t tag, SNpc* npc, int32_t angle)
{
    const SNpc* o = Owner();
    if (!npc || !o) {
        PendAtomEnd(tag, 0);
        return;
    }
    // Moves the owner around npc on a circle of their present distance. With npc at (1000, 1000),
    // the owner at (1200, 1000) and angle 180, the goal is (800, 1000), the opposite side.
    const int32_t dist = SNpcAIGeo::Dist2D(npc->GetPos(), o->GetPos());
    const int32_t dir = SNpcAIGeo::DirTo(npc->GetPos(), o->GetPos()) + AtomDegToUnits(angle);
    SLogicVectorBase p = SNpcAIGeo::Advance(npc->GetPos(), dir, dist);
    // Advance keeps the height of npc, so the owner's own is put back.
    p.z = o->GetPos().z;
    AtomRunToPos(p, tag);
}

void SNpcAI::AtomRunToNpcFace(int32_t tag, SNpc* npc, int32_t distance, int32_t toFace)
{
    if (toFace == 0) {
        AtomRunFollowNpc(tag, npc, distance);
        return;
    }
    SNpc* o = AvailableOwner();
    if (!npc || !o) {
        PendAtomEnd(tag, 0);
        return;
    }
    // -1 asks for a default reach: both radii plus 200.
    const int32_t c = distance == -1 ? o->GetR() + npc->GetR() + 200 : distance;
    if (SNpcAIGeo::IsNear(o->GetPos(), npc->GetPos(), c)) {
        PendAtomEnd(tag, 1);
        return;
    }
    // The goal lies on the owner's side of npc, 150 closer than the distance asked for: 500 gives
    // a point 350 from npc. It is fixed at the start and does not follow npc.
    const int32_t away = distance - 150 < 0 ? 150 - distance : distance - 150;
    AtomRunToPos(SNpcAIGeo::Toward(npc->GetPos(), o->GetPos(), away), tag);
}

// ---- operation 4: follow ----

void SNpcAI::SetFollowTarget(SNpc* npc, int32_t distance)
{
    m_Atom.m_Start = SGetMilliSecondes();
    SetAINpcData(SLOT_ATOM_TARGET, npc);
    if (SlotNpc(SLOT_ATOM_CUR))
        SetAINpcData(SLOT_ATOM_CUR, npc);
    const SNpc* o = Owner();
    // Near-walking is switched on when the distance is within four times the run speed of
    // m_WalkDist. Formation passes -1 to skip this.
    if (distance >= 0 && o && m_WalkDist >= 1) {
        const int64_t near = 4LL * o->GetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_CURRENT);
        const int64_t diff = static_cast<int64_t>(distance) - m_WalkDist;
        if ((diff < 0 ? -diff : diff) <= near)
            m_Flags |= AIF_WALK_NEAR;
    }
}

void SNpcAI::AtomRunFollowNpc(int32_t tag, SNpc* npc, int32_t distance)
{
    SNpc* o = AvailableOwner();
    if (!npc || !o) {
        PendAtomEnd(tag, 0);
        return;
    }
    const int32_t b = distance == -1 ? o->GetR() + npc->GetR() + 200 : distance;
    if (SNpcAIGeo::IsNear(o->GetPos(), npc->GetPos(), b)) {
        PendAtomEnd(tag, 1);
        return;
    }
    BeginAtomOp();
    m_Atom.m_Op = ATOM_FOLLOW;
    m_Atom.m_Tag = tag;
    m_Atom.m_Param[1] = b;
    // A distance of -1 makes the follow open-ended: once under way, reaching the target does not
    // end it.
    m_Atom.m_Param[2] = distance == -1 ? 1 : 0;
    SetFollowTarget(npc, b);
}

void SNpcAI::HandleAtomFollow()
{
    if (AtomEndedByCommon(true))
        return;
    SNpc* o = Owner();
    const SNpc* t = SlotNpc(SLOT_ATOM_TARGET);
    const int32_t b = m_Atom.m_Param[1];
    if (SNpcAIGeo::IsNear(o->GetPos(), t->GetPos(), b)) {
        if (!m_Atom.m_Param[2])
            EndAtomOp(1);
        return;
    }
    // The current move is kept while its goal is still within reach of the target, which avoids a
    // new MoveTo at every update.
    if (m_Move.m_Kind != 0 && SNpcAIGeo::IsNear(m_Move.m_Target, t->GetPos(), b)) {
        UpdateMove();
        return;
    }
    const int32_t dist = SNpcAIGeo::Dist2D(o->GetPos(), t->GetPos());
    // Aims 150 inside the reach: at distance 1000 with reach 300 the step is 850, ending 150 from
    // the target. Four times the run speed is the least step.
    const int32_t step = std::max(dist - b + 150, 4 * o->GetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_CURRENT));
    MoveTo(SNpcAIGeo::Toward(o->GetPos(), t->GetPos(), step), 0, 1, 0, 0);
}

// ---- operation 5: formation ----

void SNpcAI::AtomFormationFollow(int32_t tag, SNpc* npc, int32_t angle, int32_t distance)
{
    SNpc* o = AvailableOwner();
    if (!npc || !o) {
        PendAtomEnd(tag, 0);
        return;
    }
    // The owner's speed is the divisor of the percentage below, so a character that cannot move is
    // refused.
    const int32_t s = o->CalcWalkSpeed(1, 0);
    if (s < 1) {
        PendAtomEnd(tag, 0);
        return;
    }
    BeginAtomOp();
    m_Atom.m_Op = ATOM_FORMATION;
    m_Atom.m_Tag = tag;
    m_Atom.m_Param[1] = AtomDegToUnits(angle);
    m_Atom.m_Param[2] = distance;
    SetFollowTarget(npc, -1);
    // Scales the owner's pace to the leader's: leader 15 and owner 10 give 150 percent.
    o->SetActAccPercent(NPC_NUM_ACTSPEED, static_cast<int32_t>(static_cast<int64_t>(npc->CalcWalkSpeed(1, 0)) * 100 / s));
}

void SNpcAI::HandleAtomFormation()
{
    if (AtomEndedByCommon(true))
        return;
    SNpc* o = Owner();
    SNpc* t = SlotNpc(SLOT_ATOM_TARGET);
    const int32_t d = m_Atom.m_Param[2];
    // A formation place at distance 0 has no scale to match speeds by: the operation ends.
    if (d == 0) {
        EndAtomOp(0);
        return;
    }
    // The place turns with the leader: its direction is the leader's facing plus the stored angle.
    // e is how far the owner lies from straight ahead of the leader.
    const int32_t tf = t->GetDir() & 0xFFFF;
    const int32_t c = (tf + m_Atom.m_Param[1]) & 0xFFFF;
    const int32_t l = SNpcAIGeo::Dist2D(o->GetPos(), t->GetPos());
    const int32_t e = SNpcMath::AngleDistance(tf, SNpcAIGeo::DirTo(t->GetPos(), o->GetPos()));
    const int32_t own = o->CalcWalkSpeed(1, 0);
    const auto matchPercent = [&]() {
        if (own >= 1)
            o->SetActAccPercent(NPC_NUM_ACTSPEED,
                                static_cast<int32_t>(static_cast<double>(t->CalcWalkSpeed(1, 0)) * 100.0 / own));
    };
    // Within a quarter turn of the leader's front, the owner is ahead or level and waits to be
    // passed. The operation goes on.
    if (e <= 16384) {
        o->StopRun();
        return;
    }
    if (l < d) {
        matchPercent();
        o->StopRun();
        return;
    }
    if (l < d + 32)
        matchPercent();
    // At twenty or more speed units behind, the owner hurries in proportion to the gap, up to 150
    // percent. With d 1000, own 10 and l 1250, 250 / 10 = 25 and the pace is 125.
    if (l > d && own >= 1 && (l - d) / own >= 20)
        o->SetActAccPercent(NPC_NUM_ACTSPEED, static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(l) * 100 / d, 150)));
    int32_t dir = 0;
    // The place is laid out from the leader's predicted position, so the owner does not trail
    // behind a moving leader.
    const SLogicVectorBase ahead = t->PredictPos(20, dir);
    MoveTo(SNpcAIGeo::Advance(ahead, c, d), 0x2, 1, 1, 0);
}

// ---- operation 6: special act ----

void SNpcAI::AtomDoSpecial(int32_t tag, int32_t specialId, int32_t p1, int32_t p2, int32_t p3, int32_t p4, int32_t p5,
                           int32_t p6)
{
    SNpc* o = AvailableOwner();
    if (!o) {
        PendAtomEnd(tag, 0);
        return;
    }
    BeginAtomOp();
    m_Atom.m_Op = ATOM_SPECIAL;
    m_Atom.m_Tag = tag;
    m_Atom.m_Param[1] = specialId;
    m_Atom.m_Start = SGetMilliSecondes();
    StartOwnerSpecial(*o, specialId, p1, p2, p3, p4, p5, p6);
}

// Does not use AtomEndedByCommon, because a timeout must first break off the act. That update only
// forces the stand; a later one finds the owner out of the act and reports the timeout result. An
// act that finishes in time is a success.
void SNpcAI::HandleAtomSpecial()
{
    SNpc* o = AvailableOwner();
    if (!o) {
        EndAtomOp(0);
        return;
    }
    if (IsOwnerInSpecial(*o)) {
        if (IsAtomOpTimeout())
            EndOwnerSpecial(*o);
        return;
    }
    if (IsAtomOpTimeout())
        EndAtomOp((m_Atom.m_LimitFlags & 0x1) ? 1 : 0);
    else
        EndAtomOp(1);
}

// Call points of the special-act action: the action machine's special command, until the
// character's own StartSpecial and EndSpecial take over.
void SNpcAI::StartOwnerSpecial(SNpc& npc, int32_t id, int32_t p1, int32_t p2, int32_t p3, int32_t /*p4*/,
                               int32_t /*p5*/, int32_t /*p6*/)
{
    npc.GetAction().DoCmd(NPCDO_SPECIALACTION, id, p1, p2, p3);
}

void SNpcAI::EndOwnerSpecial(SNpc& npc) { npc.ForceStand(); }

bool SNpcAI::IsOwnerInSpecial(const SNpc& npc) { return npc.GetDoing() == NPCDO_SPECIALACTION; }

// ---- queries and direct turns ----

int32_t SNpcAI::GetDistToNpc(SNpc* npc) const
{
    const SNpc* o = Owner();
    // 0 also covers a missing character and the owner itself, so it does not prove contact.
    if (!npc || !o || npc == o)
        return 0;
    return SNpcAIGeo::Dist2D(o->GetPos(), npc->GetPos());
}

int32_t SNpcAI::GetDistToRevPos(int32_t revivePoint) const
{
    const SNpc* o = Owner();
    return o ? SNpcAIGeo::Dist2D(o->GetPos(), GetRevPos(revivePoint)) : 0;
}

// The distance includes height, while the bearing is in the plane, relative to the owner's facing.
// The bearing may be negative; Cos16 and Sin16 wrap it. On false the outputs are untouched.
bool SNpcAI::GetRelToNpc(SNpc* npc, int32_t& dist, int32_t& bearing) const
{
    const SNpc* o = Owner();
    if (!npc || !o)
        return false;
    const SLogicVectorBase& a = o->GetPos();
    const SLogicVectorBase& b = npc->GetPos();
    const int64_t dz = static_cast<int64_t>(b.z) - a.z;
    dist = SNpcMath::IntSqrt(SNpcAIGeo::DistSq2D(a, b) + dz * dz);
    bearing = SNpcAIGeo::DirTo(a, b) - (o->GetDir() & 0xFFFF);
    return true;
}

int32_t SNpcAI::GetRelDxToNpc(SNpc* npc) const
{
    int32_t l = 0, m = 0;
    if (!GetRelToNpc(npc, l, m))
        return 0x7fffffff;
    // The part of the distance along the owner's facing; a bearing of 16384 gives 0. The product
    // is 64-bit since 32768 * 65536 already exceeds 32 bits.
    return static_cast<int32_t>(static_cast<int64_t>(l) * SNpcAIGeo::Cos16(m) / 65536);
}

int32_t SNpcAI::GetRelDyToNpc(SNpc* npc) const
{
    int32_t l = 0, m = 0;
    if (!GetRelToNpc(npc, l, m))
        return 0x7fffffff;
    return static_cast<int32_t>(static_cast<int64_t>(l) * SNpcAIGeo::Sin16(m) / 65536);
}

// Acts on the character at once: no operation is begun, no tag is kept and no end is reported.
void SNpcAI::NpcTurnAngle(int32_t angle)
{
    SNpc* o = Owner();
    if (!o || angle == 0)
        return;
    o->Turn((o->GetDir() + AtomDegToUnits(angle) + 65535) % 65535, 1, 1, 1, 0);
}

void SNpcAI::ForceDodge(int32_t angle, int32_t p1, int32_t p2)
{
    SNpc* o = Owner();
    if (!o)
        return;
    o->Turn((o->GetDir() + AtomDegToUnits(angle) + 65535) % 65535, 1, 1, 1, 0);
    o->GetAction().Dodge(p1, p2);
}

void SNpcAI::ForceStand()
{
    SNpc* o = Owner();
    if (!o)
        return;
    // A run is ended through StopRun; any other action is broken off by force.
    if (o->GetDoing() == NPCDO_RUN)
        o->StopRun();
    else
        o->ForceStand();
}

// A missile's flight, hit tests, effects and end.
#include "client/logic/missle/missle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "client/logic/npc/damage_pre_data.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_motion.h"
#include "client/logic/missle/missle_map_link.h"
#include "client/logic/missle/missle_set.h"
#include "client/logic/player/missle_template.h"
#include "client/logic/player/skill.h"
#include "client/logic/player/skill_events.h"
#include "client/logic/player/skill_link.h"
#include "client/logic/player/skill_list.h"
#include "client/logic/player/skill_template.h"

namespace {

// Products of two 32-bit values are taken in 64 bits and brought back.
int32_t MulDiv(int64_t a, int64_t b, int64_t c) { return c == 0 ? 0 : static_cast<int32_t>(a * b / c); }

SLogicMath& Math() { return *g_pMathUtility; }

// Each component is widened before it is multiplied, since a 32-bit square already overflows above
// 46340.
int64_t Length2(const SLogicVectorBase& v)
{
    return static_cast<int64_t>(v.x) * v.x + static_cast<int64_t>(v.y) * v.y + static_cast<int64_t>(v.z) * v.z;
}

// The fraction is cut off, so (1, 1, 0) has length 1.
int32_t Length3(const SLogicVectorBase& v) { return static_cast<int32_t>(std::sqrt(static_cast<double>(Length2(v)))); }

SLogicVectorBase Add(const SLogicVectorBase& a, const SLogicVectorBase& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
SLogicVectorBase Sub(const SLogicVectorBase& a, const SLogicVectorBase& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Brings an angle into 0..65535, with 65536 units to a full turn. The remainder keeps the sign of
// its operand in C++, so -1 stays -1 and needs the extra turn to become 65535.
int32_t WrapAngle(int32_t a)
{
    a %= 65536;
    return a < 0 ? a + 65536 : a;
}

// Saturates instead of wrapping, so an oversized sum stays at the nearest 32-bit limit.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX)); }

// npcta_barrier of characters whose collision body is a map object.
constexpr int32_t kBarrierBody = 2;

// A move kind 5 displacement longer than this turns a missile that follows its line.
constexpr int32_t kLineTurnLength = 16;

// A point of the unit circle scaled by 65536.
SLogicVectorBase CirclePoint(int32_t phase) { return {Math().AngleCos(phase), Math().AngleSin(phase), 0}; }

}  // namespace

// Tests a point against the path that leaves start along dir. len2 is the squared reach and may
// exceed the length of dir; r2 is the squared radius. With start at the origin, dir (100, 0, 0),
// len2 10000, r2 2500 and p (60, 30, 0), d2 is 4500 and dot 6000, so the squared distance to the
// line is 4500 - 3600 = 900, a hit.
bool SMissleCapsuleTest(const SLogicVectorBase& p, const SLogicVectorBase& start, const SLogicVectorBase& dir,
                        int64_t len2, int64_t r2)
{
    const SLogicVectorBase v = Sub(p, start);
    const int64_t d2 = Length2(v);
    if (d2 <= r2)
        return true;
    // The far end is bounded by a sphere around start, not by a cap on the end point.
    if (d2 > len2 + r2)
        return false;
    // The dot product is squared below, which could leave the range of 64-bit integers, so it is
    // kept as a double.
    const double dot = static_cast<double>(v.x) * dir.x + static_cast<double>(v.y) * dir.y +
                       static_cast<double>(v.z) * dir.z;
    // A point behind the start can only hit through the radius test above.
    if (dot < 0)
        return false;
    // A zero direction would divide by zero below; such a path has nothing beyond the sphere at
    // its start.
    const double dl2 = static_cast<double>(Length2(dir));
    if (dl2 <= 0)
        return false;
    const double line2 = static_cast<double>(d2) - dot * dot / dl2;
    return line2 < static_cast<double>(r2);
}

SMissle::~SMissle() { DestroyEffects(); }

STabConfigQueryer SMissle::Row() const { return SGetMissleTemplateRow(m_TemplateId); }

int32_t SMissle::GetFlag(int32_t col) const { return Row().GetInt(col); }

// Resets every run-time value and then loads the template row. When the row is missing it returns
// false and leaves the reset state, where m_Region is -1 and Tick does nothing.
bool SMissle::Init(SMissleSet* set, int32_t slot, uint32_t id, int32_t templateId)
{
    // Effect units left from an earlier use must go before the fields that describe them are
    // reset.
    DestroyEffects();
    m_Set = set;
    m_TemplateId = templateId;
    m_Id = id;
    m_MoveKind = 0;
    m_Dir = {0, 0, 0};
    m_Yaw = m_Pitch = 0;
    m_SkillId = 0;
    m_TargetFilter = 10;
    m_Step = 0;
    m_StartWait = 0;
    m_Pos = m_StartPos = {0, 0, 0};
    m_Target.Clear();
    m_Caster.Clear();
    m_State = MISSLE_WAITING;
    m_Ended = 0;
    m_Slot = slot;
    m_Map = -1;
    m_Region = -1;
    m_Phase = 0;
    // -1 means no limit on hits; 0 is kept for a limit that has been used up.
    m_HitsLeft = -1;
    // -1 marks a free entry of the ring.
    for (int32_t& h : m_HitRing)
        h = -1;
    m_HitCursor = 0;
    m_Speed = m_ZSpeed = m_ZAccel = m_Accel = 0;
    m_Range = 0;
    // -1 makes GetCollideHeight fall back to the collide range.
    m_ZRange = -1;
    m_Lifetime = -1;
    m_Flown = m_MaxDist = m_MaxReached = 0;
    m_SpeedLimit = 1;
    m_Collide = 1;
    m_LineIndex = -1;
    m_Segment = -1;
    for (int i = 0; i < 3; ++i) {
        m_LineOffset[i] = 0;
        // Scales are percentages, so 100 leaves the move line as it is.
        m_LineScale[i] = 100;
        m_LineRot[i] = 0;
    }
    m_AttachOffset = {0, 0, 0};
    m_NextHitTick = m_Stopped = m_HitCounter = m_FollowTicks = 0;
    m_Shape = SMissleShape();
    m_CatchUp = 0;
    // Both waits start from the same value, because Tick subtracts what is left of them from
    // CATCHUP_WAIT to learn how long it waited.
    m_TargetWait = m_EndWait = CATCHUP_WAIT;
    m_RemovalDelay = REMOVAL_DELAY;
    m_SpawnPoint = -1;

    const STabConfigQueryer row = Row();
    if (!row.IsValid())
        return false;
    m_MoveKind = row.GetInt(MISSLET_MOVE_KIND);
    const int32_t hits = row.GetInt(MISSLET_MAX_HITCOUNT);
    // A template value of 0 must not be stored as 0, or MustVanish would take an unlimited missile
    // for one that has used up its hits.
    m_HitsLeft = hits > 0 ? hits : -1;
    m_StartWait = row.GetInt(MISSLET_STARTWAITTIME);
    m_Speed = row.GetInt(MISSLET_SPEED);
    m_ZSpeed = row.GetInt(MISSLET_ZSPEED);
    m_Accel = row.GetInt(MISSLET_ACCELERATE);
    m_ZAccel = row.GetInt(MISSLET_ZACCELERATION);
    m_Range = row.GetInt(MISSLET_COLIDE_RANGE);
    m_ZRange = row.GetInt(MISSLET_MCOLIDE_Z);
    m_Lifetime = row.GetInt(MISSLET_LIFETIME);
    m_MaxDist = row.GetInt(MISSLET_MAX_FLYED_DIST);
    m_LineScale[0] = row.GetInt(MISSLET_COM_MOVELINE_SCALE_X);
    m_LineScale[1] = row.GetInt(MISSLET_COM_MOVELINE_SCALE_Y);
    m_LineScale[2] = row.GetInt(MISSLET_COM_MOVELINE_SCALE_Z);
    // Adds to the zero rotation set above, which also wraps the template's angles into 0..65535.
    AddMoveLineRot(row.GetInt(MISSLET_COM_MOVELINE_YAW), row.GetInt(MISSLET_COM_MOVELINE_PITCH),
                   row.GetInt(MISSLET_COM_MOVELINE_ROL));
    return true;
}

void SMissle::DestroyEffects()
{
    m_FlightUnit.Destroy();
    m_SecondUnit.Destroy();
}

// A missing or negative range counts as 80, so the pieces and tests built on it never work with
// zero.
int32_t SMissle::GetCollideRange() const { return m_Range <= 0 ? 80 : m_Range; }

// The height is at least 48 whatever its source: a z range of 30 gives 48, while -1 with a collide
// range of 0 gives 80.
int32_t SMissle::GetCollideHeight() const
{
    const int32_t z = m_ZRange == -1 ? GetCollideRange() : m_ZRange;
    return std::max(z, 48);
}

// A hit of the map's ray test settles it; otherwise the position must lie below the ground height
// or less than 100 above it. Where no ground height is known the answer is no.
bool SMissle::IsNearGround() const
{
    IMissleMapLink& link = SGetMissleMapLink();
    if (link.RayTestHit(m_Map, m_Pos))
        return true;
    int32_t h = 0;
    if (!link.GetGroundHeight(m_Map, m_Pos, h))
        return false;
    return h > m_Pos.z || static_cast<int64_t>(m_Pos.z) - h < 100;
}

// Finds the caster's index, or -1. The id is compared as well as the index, because the index may
// meanwhile belong to another character. A caster that is pending removal counts as gone.
int32_t SMissle::LiveCaster()
{
    if (m_Caster.IsEmpty())
        return -1;
    const SNpc* n = SGetLiveNpc(m_Caster.GetIndex());
    return n && n->GetId() == m_Caster.GetId() && !n->IsPendingRemoval() ? n->GetIndex() : -1;
}

// Works like LiveCaster, except that a target pending removal still counts.
int32_t SMissle::LiveTarget() const
{
    if (m_Target.IsEmpty())
        return -1;
    const SNpc* n = SGetLiveNpc(m_Target.GetIndex());
    return n && n->GetId() == m_Target.GetId() ? n->GetIndex() : -1;
}

bool SMissle::IsLocalCaster() const
{
    const SNpc* local = SGetLocalPlayerNpc();
    return local && !m_Caster.IsEmpty() && local->GetIndex() == m_Caster.GetIndex() &&
           local->GetId() == m_Caster.GetId();
}

// The current range as a percentage of the template's, used to size effects as the range grows:
// 150 against a template range of 100 gives 150. A template range of 0 gives 100, which avoids the
// division.
int32_t SMissle::RangeScale() const
{
    const int32_t base = Row().GetInt(MISSLET_COLIDE_RANGE);
    return base == 0 ? 100 : MulDiv(m_Range, 100, base);
}

// Plays the effect named in a template column at a fixed place, apart from the flight unit. An
// empty name plays nothing.
void SMissle::PlayEffect(int32_t col, const SLogicVectorBase& pos) const
{
    const char* name = Row().GetStr(col);
    if (!name || !*name)
        return;
    SEffectParamBlock params{};
    // Effects of other characters' missiles get a smaller factor than those of the local player.
    params.fFactor = IsLocalCaster() ? 1.0f : 0.3f;
    params.nValueA = RangeScale();
    // The effect is tilted only if the template asks for it with bit 0x4; otherwise it keeps the
    // yaw alone.
    const int32_t pitch = (GetFlag(MISSLET_REPRESENT_FLAG) & 0x4) != 0 ? m_Pitch : 0;
    SPlayGlobalEffect(name, pos.x, pos.y, pos.z, m_Yaw, pitch, 0, &params);
}

// Replaces the flight unit. The old one is destroyed even if the new column is empty, so a missile
// without a second effect shows nothing rather than the first one.
void SMissle::CreateFlightEffect(int32_t col)
{
    m_FlightUnit.Destroy();
    const char* name = Row().GetStr(col);
    if (!name || !*name)
        return;
    if (m_FlightUnit.Create(name, m_Pos.x, m_Pos.y, m_Pos.z, nullptr, 0, nullptr)) {
        m_FlightUnit.SetScale(static_cast<float>(RangeScale()) / 100.0f);
        m_FlightUnit.SetRotation(m_Yaw, m_Pitch, 0);
        // A missile that is still catching up stays hidden; Tick shows it when the wait is over.
        if (m_CatchUp)
            m_FlightUnit.SetVisible(0, 0);
    }
}

// The event carries the flight unit's node, so the call belongs after the unit is created and
// before it is destroyed.
void SMissle::RaiseHeadShow(int32_t show)
{
    SRaiseSkillEvent("MissleHeadShow", static_cast<unsigned int>(m_Id), m_FlightUnit.GetNode(),
                     Row().GetStr(MISSLET_DESC), show);
}

// --- message handlers ---

void SMissle::Start()
{
    // The waiting missile already has an effect; Launch replaces it with the flying one.
    m_State = MISSLE_WAITING;
    CreateFlightEffect(MISSLET_EF_0);
    m_FlightUnit.SetPos(m_Pos.x, m_Pos.y, m_Pos.z);
    m_FlightUnit.SetRotation(m_Yaw, m_Pitch, 0);
}

// Takes a direction whose horizontal part is scaled to 65536, so that dir.z is a slope in the same
// scale and yields the pitch directly. atOnce sets the rotation; otherwise the unit is turned
// towards it.
void SMissle::SetDir(const SLogicVectorBase& dir, bool atOnce)
{
    m_Dir = dir;
    m_Yaw = Math().RotByZAxis(dir.x, dir.y);
    m_Pitch = Math().AngleAtan(dir.z);
    if (atOnce)
        m_FlightUnit.SetRotation(m_Yaw, m_Pitch, 0);
    else
        m_FlightUnit.Rotate(m_Yaw, m_Pitch, 0, 200);
}

// An id of 0 means no caster, which also switches off the end conditions in EndTest. The index is
// looked up at once, and Tick repeats the lookup during catch-up if the caster is not live.
void SMissle::SetCaster(uint32_t id)
{
    if (id == 0) {
        m_Caster.Clear();
        return;
    }
    m_Caster.Set(static_cast<int32_t>(id), SGetSkillNpcLink().FindNpcById(id));
}

void SMissle::SetTarget(uint32_t id)
{
    if (id == 0) {
        m_Target.Clear();
        return;
    }
    m_Target.Set(static_cast<int32_t>(id), SGetSkillNpcLink().FindNpcById(id));
}

// Moves the launch by some ticks but never below 0: a wait of 5 changed by -8 becomes 0. The
// special value -1 is left alone.
void SMissle::AdjustStartWait(int32_t ticks)
{
    if (m_StartWait == -1)
        return;
    m_StartWait = std::max(0, m_StartWait + ticks);
}

// Hides the missile until Tick has resolved its caster and target or has run out of waiting time.
void SMissle::MarkCatchUp()
{
    m_CatchUp = 1;
    m_FlightUnit.SetVisible(0, 0);
}

void SMissle::SetMoveLineRot(int32_t a, int32_t b, int32_t c)
{
    m_LineRot[0] = WrapAngle(a);
    m_LineRot[1] = WrapAngle(b);
    m_LineRot[2] = WrapAngle(c);
}

// The sum is taken in 64 bits and reduced before it is narrowed, so large inputs cannot overflow:
// 65000 + 1000 gives 464.
void SMissle::AddMoveLineRot(int32_t a, int32_t b, int32_t c)
{
    SetMoveLineRot(static_cast<int32_t>((static_cast<int64_t>(m_LineRot[0]) + a) % 65536),
                   static_cast<int32_t>((static_cast<int64_t>(m_LineRot[1]) + b) % 65536),
                   static_cast<int32_t>((static_cast<int64_t>(m_LineRot[2]) + c) % 65536));
}

// Sets the position and the place on the move line together, since the offset is only meaningful
// for the segment it belongs to. m_Region is not changed here; RefreshRegion or SetSpeed brings it
// in line with the new position.
void SMissle::SetMotion(int32_t x, int32_t y, int32_t z, int32_t ox, int32_t oy, int32_t oz, int32_t line,
                       int32_t segment, int32_t speedLimit)
{
    m_Pos = {x, y, z};
    m_LineIndex = line;
    m_Segment = segment;
    m_LineOffset[0] = ox;
    m_LineOffset[1] = oy;
    m_LineOffset[2] = oz;
    m_SpeedLimit = speedLimit;
    m_FlightUnit.ForcePos(x, y, z, nullptr, 0);
}

void SMissle::PlaceVisual(int32_t x, int32_t y, int32_t z) { m_SecondUnit.SetPos(x, y, z); }

void SMissle::RefreshRegion() { UpdateRegion(); }

void SMissle::SetSpeed(int32_t speed, int32_t zSpeed, int32_t speedLimit)
{
    m_SpeedLimit = speedLimit;
    // The region is brought up to date with the current position before the new speeds take
    // effect.
    RefreshRegion();
    m_Speed = speed;
    m_ZSpeed = zSpeed;
}

// Modes 1 and 2 end the missile with its normal end effect, mode 0 as if it had been blocked.
// Other modes are ignored.
void SMissle::ServerEnd(int32_t mode, uint32_t /*npcId*/)
{
    if (mode == 2 || mode == 1) {
        PlayEffect(MISSLET_EF_2, m_Pos);
        DestroyEffects();
        // The end effect above is a separate one at m_Pos, so it survives the destruction of the
        // flight unit.
        End(true);
    } else if (mode == 0 && m_State != MISSLE_ENDED) {
        // The state is checked beforehand because EndBlocked plays its effect before End gets to
        // look at the state.
        EndBlocked();
    }
}

// --- tick ---

void SMissle::Tick()
{
    // Without a region the missile is not on the map yet, and neither the end test nor the
    // movement could work.
    if (m_Region < 0)
        return;
    // The missile may be known before its caster or target is. Their ids are already stored, so
    // only the index is looked up again.
    if (m_CatchUp) {
        ISkillNpcLink& link = SGetSkillNpcLink();
        if (!m_Caster.IsEmpty() && LiveCaster() < 0)
            m_Caster.Set(m_Caster.GetId(), link.FindNpcById(static_cast<uint32_t>(m_Caster.GetId())));
        if (!m_Target.IsEmpty() && LiveTarget() < 0)
            m_Target.Set(m_Target.GetId(), link.FindNpcById(static_cast<uint32_t>(m_Target.GetId())));
    }
    // A target that is not on this map is waited for during catch-up. Once the wait is used up, or
    // outside catch-up, it is dropped and the missile goes on without it.
    if (!m_Target.IsEmpty() && !m_Target.IsOnMap(m_Map)) {
        if (m_CatchUp && m_TargetWait > 0) {
            --m_TargetWait;
            return;
        }
        m_Target.Clear();
    }
    if (EndTest()) {
        // During catch-up a failed end test may only mean that the caster has not appeared yet, so
        // it is put off for up to CATCHUP_WAIT ticks.
        if (m_CatchUp && m_EndWait > 0) {
            --m_EndWait;
            return;
        }
        PlayEffect(MISSLET_EF_2, m_Pos);
        m_FlightUnit.SetVisible(0, 0);
        End(true);
        return;
    }
    if (m_CatchUp) {
        m_FlightUnit.SetVisible(1, 0);
        m_CatchUp = 0;
        // The smaller remainder belongs to the longer wait: if the target wait has dropped by 3
        // and the end wait by 1, three steps are made up. They run in one tick, and the loop stops
        // as soon as one of them ends the missile.
        const int32_t waited = CATCHUP_WAIT - std::min(m_TargetWait, m_EndWait);
        for (int32_t i = 0; i < waited && m_State != MISSLE_ENDED && m_Region >= 0; ++i)
            Step();
        return;
    }
    Step();
}

// Decides whether the missile has lost what it depends on. A missile without a caster never ends
// here. Otherwise the caster must be live, on the same map, and in the missile's region or one of
// the eight around it.
bool SMissle::EndTest()
{
    if (m_Caster.IsEmpty())
        return false;
    const int32_t caster = LiveCaster();
    const SNpc* c = SGetLiveNpc(caster);
    if (!c || c->GetMapIndex() != m_Map)
        return true;
    IMissleMapLink& link = SGetMissleMapLink();
    int32_t cc = 0, cr = 0, mc = 0, mr = 0;
    if (!link.GetRegionColRow(m_Map, c->GetRegionIndex(), cc, cr) || !link.GetRegionColRow(m_Map, m_Region, mc, mr))
        return true;
    if (std::abs(cc - mc) > 1 || std::abs(cr - mr) >= 2)
        return true;
    // The conditions on the target below only count from the tenth step on.
    if (m_Step < 10)
        return false;
    const STabConfigQueryer row = Row();
    const SNpc* t = SGetLiveNpc(LiveTarget());
    // Such a missile lasts only while its target is hurt in the air; losing the target ends it
    // too.
    if (row.GetInt(MISSLET_FOLLOWHURTAWAY) > 0 && (!t || !t->GetAction().IsHurtInAir()))
        return true;
    // Such a missile lasts only while its target is casting this missile's own skill and the cast
    // has not triggered yet.
    if (row.GetInt(MISSLET_FOLLOWSKILLSTATE) > 0 &&
        !(t && t->GetAction().GetCurCastSkillID() == m_SkillId && !t->IsCastTriggered()))
        return true;
    return false;
}

// One tick of the missile's life: expire, launch, then move or test in place. A launch and the
// first move happen in the same step.
void SMissle::Step()
{
    // The lifetime starts after the wait: with a wait of 5 and a lifetime of 20, the call that
    // finds m_Step at 25 expires the missile. -1 means it never expires. The sum is taken in 64
    // bits so that a huge lifetime does not overflow.
    if (m_Lifetime != -1 && static_cast<int64_t>(m_Step) >= static_cast<int64_t>(m_Lifetime) + m_StartWait) {
        if (m_State != MISSLE_ENDED)
            Expire();
        return;
    }
    ++m_Step;
    if (m_State == MISSLE_ENDED)
        return;
    if (m_State == MISSLE_WAITING && m_Step >= m_StartWait)
        Launch();
    if (m_State == MISSLE_FLYING) {
        Move();
        return;
    }
    // A missile that is still waiting tests for hits where it stands, unless bit 0x40 forbids it.
    if ((GetFlag(MISSLET_MCOLIDE_FLAG) & 0x40) != 0)
        return;
    const int32_t hits = CollisionTest(0, 0, 0);
    // CollisionTest can end the missile itself, so the state has to be read again after it.
    if (m_State == MISSLE_ENDED)
        return;
    if (m_Region < 0 || (hits > 0 && MustVanish()))
        End(true);
}

// With auto-explode set, the missile gets one last hit test where it stands. If that test already
// ended it, End below returns at once and only the effect is added.
void SMissle::Expire()
{
    if (GetFlag(MISSLET_AUTOEXPLODE) != 0)
        CollisionTest(0, 0, 0);
    PlayEffect(MISSLET_EF_2, m_Pos);
    DestroyEffects();
    End(true);
}

void SMissle::Launch()
{
    m_State = MISSLE_FLYING;
    CreateFlightEffect(MISSLET_EF_1);
    m_FlightUnit.SetPos(m_Pos.x, m_Pos.y, m_Pos.z);
    m_FlightUnit.SetRotation(m_Yaw, m_Pitch, 0);
    if ((GetFlag(MISSLET_REPRESENT_FLAG) & 0x8) != 0)
        RaiseHeadShow(1);
    // The start is taken here and not at creation, since a straight missile's flown distance is
    // measured from this point.
    m_StartPos = m_Pos;
    m_Shape = SMissleShape();
    m_Shape.m_Kind = SMissleShape::KIND_SPHERE;
    m_Shape.m_Start = m_Pos;
    m_Shape.m_Radius = GetCollideHeight();
    m_Shape.m_HalfHeight = GetCollideHeight();
}

// Moves with the speed the missile had on entry and prepares speed, acceleration and range for the
// next tick. Straight and homing missiles are moved in pieces, the other kinds in one.
void SMissle::Move()
{
    const STabConfigQueryer row = Row();
    int32_t dz = 0;
    if (row.GetInt(MISSLET_MOVE_STYLE) != 0) {
        // Vertical movement is the climb along the direction plus the free vertical speed: speed
        // 100, direction z 32768 and vertical speed 10 give 50 + 10 = 60.
        dz = static_cast<int32_t>(static_cast<int64_t>(m_Speed) * m_Dir.z / 65536 + m_ZSpeed);
        m_ZSpeed += m_ZAccel;
        // The visible pitch adds the slope of the vertical speed to that of the direction. At zero
        // speed there is no slope to compute, so the rotation stays.
        if (m_Speed != 0) {
            const int32_t t = MulDiv(m_ZSpeed, 65536, m_Speed);
            m_FlightUnit.SetRotation(m_Yaw, Math().AngleAtan(m_Dir.z) + Math().AngleAtan(t), 0);
        }
    }
    // Past its maximum distance the missile loses half its speed on every tick.
    if (m_MaxReached)
        m_Speed /= 2;
    const int32_t dist = m_Speed;
    int32_t speed = static_cast<int32_t>(static_cast<int64_t>(m_Speed) + m_Accel);
    // A limit of 0 in the template means none on that side.
    if (m_SpeedLimit) {
        const int32_t lo = row.GetInt(MISSLET_SPEEDMIN), hi = row.GetInt(MISSLET_SPEEDMAX);
        if (lo != 0 && speed < lo)
            speed = lo;
        if (hi != 0 && speed > hi)
            speed = hi;
    }
    m_Speed = speed;
    m_Accel += row.GetInt(MISSLET_ACCELERATEEX);
    // The range grows by a share in 1/10000 per tick: 100 with a value of 500 becomes 105. The
    // result is cut to a whole number, so 100 with a value of 50 stays 100.
    m_Range = static_cast<int32_t>(m_Range + static_cast<int64_t>(m_Range) *
                                                 row.GetInt(MISSLET_COLLIDERANGE_SCALE_SPEED) / 10000);
    const int32_t rangeMax = row.GetInt(MISSLET_COLLIDERANGE_SCALE_MAX);
    if (rangeMax > 0 && m_Range > rangeMax)
        m_Range = rangeMax;

    // Bit 0x10 turns off the hit tests of a flying missile.
    const bool tests = (row.GetInt(MISSLET_MCOLIDE_FLAG) & 0x10) == 0;
    if (m_MoveKind == MISSLE_MOVE_HOMING) {
        int32_t n = row.GetInt(MISSLET_FOLLOW_RECHGINTERVAL);
        if (n < 0)
            n = 4;
        // The missile aims again after n ticks without aiming: with 4, every fifth tick; with 0,
        // every tick.
        if (m_FollowTicks >= n) {
            m_FollowTicks = 0;
            if (const SNpc* t = SGetLiveNpc(LiveTarget())) {
                // The aim point is half the target's height above its position, not its feet.
                SLogicVector aim(t->GetPos().x - m_Pos.x, t->GetPos().y - m_Pos.y,
                                 t->GetPos().z + t->GetH() / 2 - m_Pos.z);
                const int32_t limit = row.GetInt(MISSLET_FOLLOW_CHGANGLE_LIMIT);
                const int32_t aimYaw = Math().RotByZAxis(aim.x, aim.y);
                if (limit > 0 && aimYaw != m_Yaw) {
                    // The template gives the limit in degrees: 30 becomes 30 * 65536 / 360 = 5461
                    // angle units.
                    const int32_t turn = MulDiv(limit, 65536, 360);
                    const int32_t yaw = SFixAngle(aimYaw, m_Yaw, turn);
                    // The horizontal length is kept when the heading is limited, so the climb
                    // towards the target stays the same.
                    const int32_t len = Math().Length2D(aim);
                    aim.x = MulDiv(Math().AngleCos(yaw), len, 65536);
                    aim.y = MulDiv(Math().AngleSin(yaw), len, 65536);
                }
                aim.Normalize();
                // A missile exactly on its aim point has no direction to take and keeps the old
                // one.
                if (!aim.IsZero()) {
                    m_Dir = aim;
                    m_Yaw = Math().RotByZAxis(aim.x, aim.y);
                }
            }
        } else {
            ++m_FollowTicks;
        }
    }
    if (m_MoveKind == MISSLE_MOVE_STRAIGHT || m_MoveKind == MISSLE_MOVE_HOMING) {
        // The way is cut into pieces so that each hit test covers a limited stretch. A distance of
        // two pieces plus 10 gives whole = 2, rest = 10 and count = 3; with dz 10 the whole pieces
        // climb 3 each and the last one takes the remaining 4. A negative distance is moved in a
        // single piece.
        const int32_t piece = GetCollideRange() >= 40959 ? 2 * GetCollideRange() : static_cast<int32_t>(PIECE);
        const int32_t whole = dist > 0 ? dist / piece : 0;
        const int32_t rest = dist > 0 ? dist - whole * piece : dist;
        const int32_t count = whole + (rest != 0 ? 1 : 0);
        const int32_t pieceDz = count > 0 ? dz / count : dz;
        bool testing = tests;
        int32_t used = 0;
        for (int32_t i = 0; i < whole; ++i) {
            bool moved = false;
            const int32_t r = MovePiece(piece, pieceDz, testing, moved);
            used += pieceDz;
            // A hit or an end stops the movement for this tick; the pieces left over are not made
            // up later.
            if (r != 0 || m_State == MISSLE_ENDED)
                return;
            // If the missile did not move, the next piece would repeat the same test, so testing
            // is switched off for the rest of the tick.
            if (!moved)
                testing = false;
        }
        // The call is also made for zero distance, because MovePiece then tests in place and keeps
        // a homing missile attached to its target.
        if (rest != 0 || whole == 0) {
            bool moved = false;
            MovePiece(rest, dz - used, testing, moved);
        }
        return;
    }
    bool moved = false;
    MovePiece(dist, dz, tests, moved);
}

// Gives the way for one piece and advances the state behind it: the phase for circle and spiral,
// the segment for a line. It must therefore run just once per piece. none is set when a straight
// or homing missile has no distance to go.
SLogicVectorBase SMissle::Displacement(int32_t dist, int32_t dz, bool& none)
{
    none = false;
    switch (m_MoveKind) {
    case MISSLE_MOVE_STRAIGHT:
        if (dist == 0) {
            none = true;
            return {0, 0, 0};
        }
        return {MulDiv(m_Dir.x, dist, 65536), MulDiv(m_Dir.y, dist, 65536), dz};
    case MISSLE_MOVE_CIRCLE: {
        // A distance of 5040 makes about a full turn, so 504 advances the phase by 6553. The step
        // is at least 1, which keeps a missile with no speed turning, and at most half a turn.
        const int32_t step = std::min(std::max(MulDiv(dist, 65535, 5040), 1), 32768);
        const SLogicVectorBase a = CirclePoint(m_Phase);
        m_Phase = WrapAngle(m_Phase + step);
        const SLogicVectorBase b = CirclePoint(m_Phase);
        // The direction of travel on the circle is a quarter turn ahead of the phase.
        const int32_t tangent = WrapAngle(m_Phase + 16383);
        m_Dir.x = Math().AngleCos(tangent);
        m_Dir.y = Math().AngleSin(tangent);
        m_Yaw = tangent;
        return {MulDiv(800, b.x - a.x, 65536), MulDiv(800, b.y - a.y, 65536), dz};
    }
    case MISSLE_MOVE_SPIRAL: {
        // The radius grows from 200 by 10 per step and stays at 1000 from step 80 on.
        const int32_t radius = static_cast<int32_t>(std::min<int64_t>(10LL * m_Step + 200, 1000));
        const int64_t c = static_cast<int64_t>(radius) * 17 < 1000 ? 360 : (static_cast<int64_t>(radius) * 17 / 1000) * 360;
        // The advance also speeds up with age. At step 30 the radius is 500 and c is 8 * 360 =
        // 2880; a distance of 100 plus 60 then gives 160 * 65535 / 2880 = 3640 angle units.
        const int64_t adv = (static_cast<int64_t>(dist) + std::min<int64_t>(2LL * m_Step, 300)) * 65535 / c;
        const int32_t step = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(adv, 1), 32768));
        const SLogicVectorBase a = CirclePoint(m_Phase);
        m_Phase = WrapAngle(m_Phase + step);
        const SLogicVectorBase b = CirclePoint(m_Phase);
        return {MulDiv(radius, b.x - a.x, 65536), MulDiv(radius, b.y - a.y, 65536), dz};
    }
    case MISSLE_MOVE_HOMING:
        if (dist == 0) {
            none = true;
            return {0, 0, 0};
        }
        // Unlike a straight missile, a homing one climbs along its own direction, and dz comes on
        // top.
        return {MulDiv(m_Dir.x, dist, 65536), MulDiv(m_Dir.y, dist, 65536), MulDiv(m_Dir.z, dist, 65536) + dz};
    case MISSLE_MOVE_LINE:
        return LineDisplacement(dz);
    default:
        // Any other move kind has no horizontal movement.
        return {0, 0, dz};
    }
}

// A line given through SetMotion takes precedence over the template's.
int32_t SMissle::GetMoveLineIndex() const
{
    if (m_LineIndex >= 0)
        return m_LineIndex;
    const SMissleTemplateLookup* lookup = SGetMissleTemplateLookup(m_TemplateId);
    return lookup ? lookup->m_MoveLine : -1;
}

// Turns an offset along the line into world axes: first scaled by percentage per axis, then
// rotated. The scaling comes first because the scales belong to the line's own axes.
SLogicVectorBase SMissle::LinePoint(const int64_t (&offset)[3]) const
{
    int32_t local[3];
    for (int i = 0; i < 3; ++i)
        local[i] = Clamp32(offset[i] * m_LineScale[i] / 100);
    SLogicVectorBase out{0, 0, 0};
    Math().TransDeltaLocalToWorld(local[0], local[1], local[2], m_LineRot[0], m_LineRot[1], m_LineRot[2], out.x,
                                  out.y, out.z);
    return out;
}

// Plays one key of the move line per call and returns the world displacement. Without a usable
// line, or past the end of one that does not loop, only dz is left.
SLogicVectorBase SMissle::LineDisplacement(int32_t dz)
{
    const SNpcMotionSet* motions = SGetNpcMotionTable();
    const SNpcMotion* line = motions ? motions->GetMoveLine(GetMoveLineIndex()) : nullptr;
    if (!line || line->m_MoveKeys.empty())
        return {0, 0, dz};
    const auto count = static_cast<int32_t>(std::min<size_t>(line->m_MoveKeys.size(), INT32_MAX));
    const bool loop = Row().GetInt(MISSLET_COM_MOVELINE_LOOP) != 0;
    if (m_Segment < 0)
        m_Segment = 0;
    if (m_Segment >= count) {
        // Past the end (the server may name any segment): done, or a looping line starts again.
        if (!loop)
            return {0, 0, dz};
        m_Segment = 0;
        m_LineOffset[0] = m_LineOffset[1] = m_LineOffset[2] = 0;
    }
    // Each key moves the line one tick; the point reached is the sum of the keys so far, taken
    // from the line's start so that rounding never adds up along the line.
    const SMotionTransKeyFrame& key = line->m_MoveKeys[static_cast<size_t>(m_Segment)];
    const int64_t before[3] = {m_LineOffset[0], m_LineOffset[1], m_LineOffset[2]};
    const int64_t after[3] = {before[0] + key.m_Dx, before[1] + key.m_Dy, before[2] + key.m_Dz};
    // With a scale of 50 and keys of length 1, the points are 0, 0, 1, 1, 2, so every second tick
    // moves by 1. Scaling each key alone would give 0 every time.
    const SLogicVectorBase from = LinePoint(before);
    const SLogicVectorBase to = LinePoint(after);
    SLogicVectorBase disp{Clamp32(static_cast<int64_t>(to.x) - from.x), Clamp32(static_cast<int64_t>(to.y) - from.y),
                          Clamp32(static_cast<int64_t>(to.z) - from.z + dz)};
    for (int i = 0; i < 3; ++i)
        m_LineOffset[i] = Clamp32(after[i]);
    // The displacement is already computed, so resetting the segment and offset here cannot make
    // the missile jump back.
    if (++m_Segment >= count && loop) {
        // The next tick starts the line again at its first point, from where this one ends.
        m_Segment = 0;
        m_LineOffset[0] = m_LineOffset[1] = m_LineOffset[2] = 0;
    }
    if (Row().GetInt(MISSLET_COM_MOVELINE_AUTOCHGDIR) != 0 && Length3(disp) > kLineTurnLength) {
        // Dividing by the horizontal length gives SetDir the scale it needs: (30, 40, 25) has a
        // flat length of 50 and becomes (39321, 52428, 32768). A purely vertical move has no
        // heading, so the direction is kept.
        const int32_t flat = Math().Length2D(disp);
        if (flat > 0)
            SetDir({MulDiv(disp.x, 65536, flat), MulDiv(disp.y, 65536, flat),
                    Clamp32(static_cast<int64_t>(disp.z) * 65536 / flat)},
                   false);
    }
    return disp;
}

// Makes one piece of movement: work out the way, test for hits along it from the old position, cut
// it at the maximum distance, then move. Returns 1 if the missile has ended, 2 if it hit something
// and lives on, otherwise 0. moved tells whether the position changed.
int32_t SMissle::MovePiece(int32_t dist, int32_t dz, bool tests, bool& moved)
{
    moved = false;
    const STabConfigQueryer row = Row();
    bool none = false;
    // Displacement is not called for a stopped missile, so its phase or line segment does not run
    // on while it stands.
    SLogicVectorBase disp = m_Stopped ? SLogicVectorBase{0, 0, 0} : Displacement(dist, dz, none);
    if (m_Stopped)
        none = true;
    if (none && m_MoveKind == MISSLE_MOVE_HOMING && !m_Stopped) {
        // No speed: the missile sticks to its target.
        if (const SNpc* t = SGetLiveNpc(LiveTarget())) {
            // The offset is stored relative to the target's facing, so the missile turns around
            // with the target.
            SLogicVectorBase off{0, 0, 0};
            Math().RotVectorByZAxis(m_AttachOffset, t->GetDir(), off);
            const SLogicVectorBase at = Add(t->GetPos(), off);
            moved = at.x != m_Pos.x || at.y != m_Pos.y || at.z != m_Pos.z;
            if (moved && !TryMoveTo(at)) {
                EndBlocked();
                return 1;
            }
        }
    }

    int32_t result = 0;
    bool damageTick = false;
    if (tests) {
        const int32_t interval = row.GetInt(MISSLET_DAMAGEINTERVAL);
        int32_t hits = 0;
        bool tested = false;
        // Such a missile halts as long as it touches something. Between two damage intervals it
        // neither tests nor moves. When a test finds nothing it is released, and since none was
        // set on entry, it moves again only from the next piece.
        if (row.GetInt(MISSLET_COLIDE_STOP) != 0) {
            if (m_Step < m_NextHitTick)
                return 0;
            hits = CollisionTest(disp.x, disp.y, disp.z);
            tested = true;
            if (hits > 0) {
                if (interval > 0)
                    m_NextHitTick = m_Step + interval;
                m_Stopped = 1;
            } else {
                m_NextHitTick = 0;
                m_Stopped = 0;
            }
        } else if (interval <= 0) {
            hits = CollisionTest(disp.x, disp.y, disp.z);
            tested = true;
        } else if (m_Step >= m_NextHitTick) {
            // The next tick is set before the test, so further pieces of the same step do not test
            // again.
            m_NextHitTick = m_Step + interval;
            damageTick = true;
            hits = CollisionTest(disp.x, disp.y, disp.z);
            tested = true;
        }
        if (m_State == MISSLE_ENDED)
            return 1;
        if (tested && m_Region < 0) {
            End(true);
            return 1;
        }
        if (hits > 0) {
            if (MustVanish()) {
                End(true);
                return 1;
            }
            // The displacement was worked out before this turn, so the current piece still follows
            // the old direction and the new one applies from the next.
            TurnAfterHit();
            result = 2;
        }
    }

    // Without distance the missile still tests where it stands, but does not move.
    if (none)
        return result;
    bool endAtMax = false;
    // A straight missile is measured as the distance from its start, the other kinds by the length
    // of the path they have flown.
    if (m_MaxDist > 0 && !m_MaxReached) {
        const int32_t len = Length3(disp);
        const int32_t flown = m_MoveKind == MISSLE_MOVE_STRAIGHT ? Math().Distance(m_StartPos, Add(m_Pos, disp))
                                                                 : static_cast<int32_t>(std::min<int64_t>(
                                                                       static_cast<int64_t>(m_Flown) + len, INT32_MAX));
        if (flown >= m_MaxDist) {
            const int32_t before = m_MoveKind == MISSLE_MOVE_STRAIGHT ? Math().Distance(m_StartPos, m_Pos) : m_Flown;
            // Cuts the last move to end at the limit: with a maximum of 1000, 950 flown and a move
            // of 100, left is 50 and the displacement is halved.
            const int32_t left = std::max(0, m_MaxDist - before);
            if (len > 0 && left < len)
                disp = {MulDiv(disp.x, left, len), MulDiv(disp.y, left, len), MulDiv(disp.z, left, len)};
            m_MaxReached = 1;
            m_Flown = m_MaxDist;
            // With bit 0x2 the missile is not ended at the limit; its lifetime is shortened
            // instead, so that it goes through Expire.
            if ((row.GetInt(MISSLET_REPRESENT_FLAG) & 0x2) != 0) {
                const int32_t slope = std::abs(Math().AngleAtan(m_Dir.z));
                const int32_t lifeEnd = m_Step - m_StartWait;
                // 1819 angle units are about 10 degrees. A missile this level gets extra vertical
                // acceleration and 8 more steps: at step 30 with a wait of 5 the lifetime becomes
                // 33, and it expires when m_Step is 38. A steeper one expires on the next step.
                if (slope <= 1819) {
                    m_ZAccel += row.GetInt(MISSLET_MAX_FLYED_G);
                    m_Lifetime = lifeEnd + 8;
                } else {
                    m_Lifetime = lifeEnd;
                }
            } else {
                endAtMax = true;
            }
        } else {
            m_Flown = flown;
        }
    } else if (m_MoveKind != MISSLE_MOVE_STRAIGHT) {
        m_Flown = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(m_Flown) + Length3(disp), INT32_MAX));
    }

    // Circle and spiral missiles are placed relative to their caster while it is live and so
    // follow it; without one they go on from their own position.
    const SLogicVectorBase base = (m_MoveKind == MISSLE_MOVE_CIRCLE || m_MoveKind == MISSLE_MOVE_SPIRAL) &&
                                          SGetLiveNpc(LiveCaster())
                                      ? SGetLiveNpc(LiveCaster())->GetPos()
                                      : m_Pos;
    const SLogicVectorBase target = Add(base, disp);
    // A zero move must not reach TryMoveTo, where no progress can count as being blocked and would
    // end the missile.
    if (target.x != m_Pos.x || target.y != m_Pos.y || target.z != m_Pos.z) {
        const SLogicVectorBase before = m_Pos;
        if (!TryMoveTo(target)) {
            EndBlocked();
            return 1;
        }
        moved = before.x != m_Pos.x || before.y != m_Pos.y || before.z != m_Pos.z;
    }
    // The missile is ended only after the shortened move, so it ends at its maximum distance.
    if (endAtMax) {
        End(true);
        return 1;
    }
    // This effect marks each damage interval, whether or not the test hit anything.
    if (damageTick && (row.GetInt(MISSLET_COLLIDEEF_FLAG) & 0x4) != 0)
        PlayEffect(MISSLET_EF_3, m_Pos);
    return result;
}

// Moves as far as the map allows. False means blocked, with position and region unchanged; the
// callers then end the missile.
bool SMissle::TryMoveTo(const SLogicVectorBase& target)
{
    IMissleMapLink& link = SGetMissleMapLink();
    if (m_Map < 0 || m_Region < 0 || !link.IsValidMap(m_Map))
        return false;
    const STabConfigQueryer row = Row();
    SLogicVectorBase to = target;
    if (row.GetInt(MISSLET_IGNORE_BARRIER) == 0) {
        const int32_t style = row.GetInt(MISSLET_MOVE_STYLE);
        // A missile of style 0 may be stopped part of the way and still counts as moved. Only when
        // it gets nowhere is it blocked.
        if (style == 0) {
            SLogicVectorBase end = target;
            link.MoveTestTo(m_Map, m_Pos, target, 800, end);
            if (end.x == m_Pos.x && end.y == m_Pos.y && end.z == m_Pos.z)
                return false;
            to = end;
        } else if (style == 1) {
            // If the map has no projection for the point, the target is used as it is.
            SLogicVectorBase out = target;
            if (link.ProjectPos(m_Map, target, out))
                to = out;
        } else {
            return false;
        }
    }
    // This check also applies to missiles that ignore barriers: none may leave the map's regions.
    if (to.x < 0 || to.y < 0 || link.CalcRegionIndex(m_Map, to) < 0)
        return false;
    // UpdateRegion works from m_Pos, so the position has to be stored first.
    m_Pos = to;
    UpdateRegion();
    return true;
}

// Keeps the map's record of which region holds this slot in step with m_Pos. CollisionTest of
// other missiles finds this one through that record.
void SMissle::UpdateRegion()
{
    IMissleMapLink& link = SGetMissleMapLink();
    if (m_Map < 0 || !link.IsValidMap(m_Map))
        return;
    const int32_t region = link.CalcRegionIndex(m_Map, m_Pos);
    if (region < 0 || region == m_Region)
        return;
    // m_Region changes only if the map accepts the move, so the two never disagree about where the
    // missile is listed.
    if (!link.ChgMissleRegion(m_Map, m_Slot, m_Region, region))
        return;
    m_Region = region;
    if (m_State == MISSLE_FLYING)
        m_FlightUnit.ForcePos(m_Pos.x, m_Pos.y, m_Pos.z, nullptr, 0);
}

// Only a limit that was counted down reaches 0. An unlimited missile stays at -1 and never
// vanishes from hits.
bool SMissle::MustVanish() const { return GetFlag(MISSLET_COLIDE_VANLISH) != 0 && m_HitsLeft == 0; }

// Returns true only for the hit that uses up the limit. From 2 the results are false, true, then
// false for any later call, so callers check MustVanish for the state and this result for the
// moment.
bool SMissle::CountHit()
{
    if (m_HitsLeft <= 0)
        return false;
    --m_HitsLeft;
    return m_HitsLeft == 0;
}

// Sets the horizontal part to full length along the yaw and leaves the climb in m_Dir.z as it was.
void SMissle::RebuildDirFromYaw()
{
    m_Dir.x = Math().AngleCos(m_Yaw);
    m_Dir.y = Math().AngleSin(m_Yaw);
}

// Turns the missile by the next angle in the template's list, starting over at its end: with three
// angles, the fourth turn uses the first one again. The counter goes up once per test that hit,
// not once per character.
void SMissle::TurnAfterHit()
{
    const SMissleTemplateLookup* lookup = SGetMissleTemplateLookup(m_TemplateId);
    if (lookup && lookup->m_ChgAngleCount > 0) {
        // The unsigned remainder keeps the index inside the list even for a negative counter.
        const uint32_t n = static_cast<uint32_t>(m_HitCounter) % static_cast<uint32_t>(lookup->m_ChgAngleCount);
        m_Yaw = WrapAngle(m_Yaw + lookup->m_ChgAngles[n]);
        m_FlightUnit.Rotate(m_Yaw, m_Pitch, 0, 200);
    }
    RebuildDirFromYaw();
    ++m_HitCounter;
}

// Tests the way (dx, dy, dz) from m_Pos, or the spot itself if it is zero, against characters and
// then missiles in the nearby regions. Applies the hits and returns their number. It may end the
// missile, so callers must check m_State afterwards.
int32_t SMissle::CollisionTest(int32_t dx, int32_t dy, int32_t dz)
{
    const STabConfigQueryer row = Row();
    if (!m_Collide || row.GetInt(MISSLET_COLIDE_RANGE) == 0)
        return 0;
    const int32_t caster = LiveCaster();
    const int32_t sub = row.GetInt(MISSLET_SUBSKILL_ID);
    // If the missile names a sub-skill that neither the caster's list nor the templates contain,
    // it hits nothing.
    if (sub >= 1 && sub <= SKILL_ID_MAX) {
        const SNpc* c = SGetLiveNpc(caster);
        const bool known = (c && c->GetSkillList().FindSkill(sub)) || SGetSkillTemplateRow(sub).IsValid();
        if (!known)
            return 0;
    }
    int64_t r = GetCollideRange();
    int64_t zr = GetCollideHeight();
    // The reach grows by the target's own size, so the test covers what is around the target and
    // not only its middle.
    if (row.GetInt(MISSLET_MCOLIDEFLLOWEREF) != 0) {
        if (const SNpc* t = SGetLiveNpc(LiveTarget())) {
            r += t->GetR();
            zr += t->GetH();
        }
    }
    // A quarter of the 32-bit range leaves room for the sums made with these values below.
    const int32_t R = static_cast<int32_t>(std::min<int64_t>(r, INT32_MAX / 4));
    const int32_t Z = static_cast<int32_t>(std::min<int64_t>(zr, INT32_MAX / 4));
    // The height band covers the whole climb or fall: z 500, dz -40, R 80 and Z 48 give 380 to
    // 548.
    const int32_t lo = m_Pos.z + std::min(dz, 0) - R;
    const int32_t hi = m_Pos.z + Z + std::max(dz, 0);

    IMissleMapLink& link = SGetMissleMapLink();
    // Room for the 16 regions around the start and the 9 around the end.
    int32_t regions[25];
    int32_t count = link.GetNearRegions(m_Map, m_Pos, regions, 16, R + 200);
    count = std::min(std::max(count, 0), 16);
    if (dx != 0 || dy != 0 || dz != 0) {
        int32_t more[9];
        const int32_t n = std::min(link.GetNearRegions(m_Map, Add(m_Pos, {dx, dy, dz}), more, 9, R + 200), 9);
        // A region listed twice would have its characters tested and possibly hit twice in one
        // test.
        for (int32_t i = 0; i < n; ++i)
            if (std::find(regions, regions + count, more[i]) == regions + count)
                regions[count++] = more[i];
    }

    int32_t filter = m_TargetFilter;
    if (row.GetInt(MISSLET_DAMAGE_FILTER_SELF) != 0)
        filter = row.GetInt(MISSLET_DAMAGE_FILTER_TYPE);
    // 0 means no limit on the hits of a single test.
    const int32_t perTest = std::max(0, row.GetInt(MISSLET_MAX_HITCOUNT_PERTIME));
    // When only one more hit can count, the nearest character of a region is chosen instead of the
    // first in the list. The choice is made per region, in the order the map returned them.
    const bool nearestOnly = R > 0 && (perTest == 1 || m_HitsLeft == 1);

    if ((row.GetInt(MISSLET_REPRESENT_FLAG) & 0x1) != 0 && IsLocalCaster())
        link.ShakeCamera(600, 100, 100, 1000);

    const SLogicVectorBase disp{dx, dy, dz};
    // A purely vertical move counts as standing; the height band already covers dz.
    const bool moving = dx != 0 || dy != 0;
    // The shape must be complete before the loop, since TestNpc hands it to the map for barrier
    // bodies.
    m_Shape = SMissleShape();
    m_Shape.m_Start = m_Pos;
    m_Shape.m_Radius = R;
    if (!moving) {
        m_Shape.m_Kind = SMissleShape::KIND_SPHERE;
        m_Shape.m_HalfHeight = Z;
    } else {
        m_Shape.m_Kind = SMissleShape::KIND_CAPSULE;
        m_Shape.m_Dir = disp;
        m_Shape.m_Pitch = Math().AngleAtan(Math().Length2D(disp) == 0 ? 0 : MulDiv(dz, 65536, Math().Length2D(disp)));
        // The radius is added at both ends: a way of 100 with R 80 gives (100 + 160) / 2 = 130.
        m_Shape.m_HalfLength = static_cast<int32_t>((static_cast<int64_t>(Length3(disp)) + 2LL * R) / 2);
        m_Shape.m_HalfHeight = Z / 2;
    }

    int32_t hits = 0;
    bool stop = false;
    std::vector<int32_t> list;
    for (int32_t ri = 0; ri < count && !stop && m_State != MISSLE_ENDED; ++ri) {
        link.GetRegionNpcs(m_Map, regions[ri], list);
        int32_t best = -1;
        int64_t bestDist = INT64_MAX;
        for (int32_t npc : list) {
            int64_t d2 = 0;
            if (!TestNpc(npc, disp, R, lo, hi, filter, d2))
                continue;
            if (nearestOnly) {
                if (d2 < bestDist) {
                    bestDist = d2;
                    best = npc;
                }
                continue;
            }
            HitNpc(npc);
            ++hits;
            if (CountHit()) {
                // The limit ends the whole test, even if the template lets the missile live on
                // afterwards.
                stop = true;
                if (MustVanish())
                    End(true);
                break;
            }
            if (perTest > 0 && hits >= perTest) {
                stop = true;
                break;
            }
            if (m_State == MISSLE_ENDED)
                break;
        }
        // Only one candidate per region is hit in this mode, after the whole list has been
        // compared.
        if (best >= 0 && !stop && m_State != MISSLE_ENDED) {
            HitNpc(best);
            ++hits;
            if (CountHit()) {
                stop = true;
                if (MustVanish())
                    End(true);
            } else if (perTest > 0 && hits >= perTest) {
                stop = true;
            }
        }
        if (stop || m_State == MISSLE_ENDED || (row.GetInt(MISSLET_MCOLIDE_FLAG) & 0x1) == 0 || !m_Set)
            continue;
        // The list is reused, which is fine here because the region's characters have been dealt
        // with.
        link.GetRegionMissles(m_Map, regions[ri], list);
        for (int32_t slot : list) {
            SMissle* o = m_Set->GetMissle(slot);
            if (!o || o == this || o->m_State == MISSLE_ENDED || o->m_Ended)
                continue;
            // The other missile must allow being hit with bit 0x2, and missiles of the same caster
            // pass through each other.
            if ((o->GetFlag(MISSLET_MCOLIDE_FLAG) & 0x2) == 0 || o->m_Caster.GetId() == m_Caster.GetId())
                continue;
            const int64_t reach2 = static_cast<int64_t>(R) * R +
                                   static_cast<int64_t>(o->GetCollideRange()) * o->GetCollideRange();
            const bool hit = moving ? SMissleCapsuleTest(o->m_Pos, m_Pos, disp, Length2(disp), reach2)
                                    : Length2(Sub(o->m_Pos, m_Pos)) <= reach2;
            if (!hit)
                continue;
            if ((o->GetFlag(MISSLET_COLLIDEEF_FLAG) & 0x2) != 0)
                o->PlayEffect(MISSLET_EF_3, o->m_Pos);
            // The other missile counts the hit against its own limit; this one counts it below.
            o->OnHitByMissle();
            ++hits;
            if (CountHit()) {
                stop = true;
                if (MustVanish())
                    End(true);
                break;
            }
            if (perTest > 0 && hits >= perTest) {
                stop = true;
                break;
            }
        }
    }
    return hits;
}

// Decides whether one character is hit: first the cheap checks on kind and state, then height,
// shape, earlier hits and finally the caster's right to target it. dist2 is set only when the
// result is true.
bool SMissle::TestNpc(int32_t npc, const SLogicVectorBase& disp, int32_t r, int32_t lo, int32_t hi, int32_t filter,
                      int64_t& dist2)
{
    const SNpc* n = SGetLiveNpc(npc);
    if (!n || n->IsPendingRemoval())
        return false;
    const STabConfigQueryer row = Row();
    // The character the missile follows is spared unless the template allows hitting it.
    if (!m_Target.IsEmpty() && n->GetId() == m_Target.GetId() && row.GetInt(MISSLET_ATKFOLLOWER) == 0)
        return false;
    // Without bit 0x4 only characters of type 4 can be hit.
    if ((row.GetInt(MISSLET_MCOLIDE_FLAG) & 0x4) == 0 && n->GetType() != 4)
        return false;
    if (n->GetAction().GetLandedFlag() != 0 && row.GetInt(MISSLET_DAMAGE_LAND) == 0)
        return false;
    const SLogicVectorBase& p = n->GetPos();
    // Height is checked on its own as overlapping bands, so the round tests below work in the
    // plane with z set to 0.
    if (static_cast<int64_t>(p.z) + n->GetH() < lo || p.z > hi)
        return false;
    const int64_t reach = static_cast<int64_t>(r) + n->GetR();
    const SLogicVectorBase flat{p.x, p.y, 0};
    const SLogicVectorBase from{m_Pos.x, m_Pos.y, 0};
    // A barrier's body is not round: the map's geometry tells whether the shape touches it.
    const bool barrier = n->GetBarrierMode() == kBarrierBody;
    if (barrier) {
        if (!SGetMissleMapLink().ShapeTouchesBody(m_Map, m_Shape, npc))
            return false;
    } else if (disp.x == 0 && disp.y == 0) {
        if (Length2(Sub(flat, from)) > reach * reach)
            return false;
    } else {
        const SLogicVectorBase dir{disp.x, disp.y, 0};
        // The reach is longer than the way itself: a move of 100 with r 80 gives 260.
        const int64_t len = Length3(dir) + 2LL * r;
        if (!SMissleCapsuleTest(flat, from, dir, len * len, reach * reach))
            return false;
    }
    // A character is hit only once while it is in the ring, unless the template allows repeats or
    // the missile is of the resting kind.
    if (std::find(std::begin(m_HitRing), std::end(m_HitRing), npc) != std::end(m_HitRing) &&
        row.GetInt(MISSLET_CANREPEATDAMAGE) == 0 && m_MoveKind != MISSLE_MOVE_REST)
        return false;
    const int32_t caster = LiveCaster();
    // Targetability is judged from the caster, so a missile whose caster is gone hits no
    // character.
    if (caster < 0)
        return false;
    if (!SGetSkillNpcLink().IsTargetable(caster, npc, filter))
        return false;
    dist2 = Length2(Sub(p, m_Pos));
    return true;
}

// Applies the damage record prepared for this character in the caster's list. Without a record or
// the skill, the hit still plays its effect, enters the ring and is counted by the caller.
void SMissle::HitNpc(int32_t npc)
{
    SNpc* target = SGetLiveNpc(npc);
    SNpc* caster = SGetLiveNpc(LiveCaster());
    if (caster && target) {
        SDamagePreData* record = caster->GetAction().GetDamagePreList().FindByNpcId(target->GetId());
        SSkill* skill = caster->GetSkillList().FindSkill(m_SkillId);
        if (record && skill)
            skill->ApplyRecordHit(*record, caster->GetIndex());
    }
    if ((GetFlag(MISSLET_COLLIDEEF_FLAG) & 0x2) != 0)
        PlayEffect(MISSLET_EF_3, m_Pos);
    // A character is entered only once, so repeated hits do not push others out. When the ring is
    // full the oldest entry is overwritten, and that character can be hit again.
    if (std::find(std::begin(m_HitRing), std::end(m_HitRing), npc) == std::end(m_HitRing)) {
        m_HitRing[m_HitCursor] = npc;
        m_HitCursor = (m_HitCursor + 1) % HIT_RING;
    }
}

void SMissle::OnHitByMissle()
{
    if (m_State == MISSLE_ENDED)
        return;
    // The result is not needed, because MustVanish reads the count itself.
    CountHit();
    if (MustVanish())
        End(true);
}

void SMissle::End(bool /*withSubSkills*/)
{
    // The sub-skills are only looked up at the end: nothing follows from them on the client.
    if (m_State == MISSLE_ENDED)
        return;
    // The state is set first, so a second call returns above and the head display and effects are
    // handled once.
    m_State = MISSLE_ENDED;
    // Sent before the effects are destroyed, since the event passes the flight unit's node.
    RaiseHeadShow(0);
    DestroyEffects();
    m_Ended = 1;
}

// Picks the effect by where the missile was stopped, EF_5 near the ground and EF_4 in the air, and
// then ends it.
void SMissle::EndBlocked()
{
    PlayEffect(IsNearGround() ? MISSLET_EF_5 : MISSLET_EF_4, m_Pos);
    End(false);
}

// The character's side of the server messages: what each message changes on the character, its
// speeds, and the turn of a cast.
#include <cmath>
#include <cstdint>
#include <climits>
#include <cstring>
#include <string>

#include "client/core/client_graphic.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_figure.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_motion.h"
#include "client/logic/npc/npc_records.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_upper_hooks.h"
#include "client/logic/npc/npc_wire.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "system/time.h"
#include "client/core/record_schema.h"
#include "client/logic/npc/npc_math.h"

namespace {

using SNpcMath::IntSqrt;
using SNpcMath::AngleDistance;
using namespace SNpcRecords;

// Each coordinate is widened before the subtraction, so a square such as 100000 * 100000 = 10^10
// does not wrap at 32 bits. The result stays squared: callers take IntSqrt of it or compare it
// with a squared limit.
int64_t Dist2D2(const SLogicVectorBase& a, const SLogicVectorBase& b)
{
    const int64_t dx = int64_t{a.x} - b.x, dy = int64_t{a.y} - b.y;
    return dx * dx + dy * dy;
}

int64_t Dist3D2(const SLogicVectorBase& a, const SLogicVectorBase& b)
{
    const int64_t dz = int64_t{a.z} - b.z;
    return Dist2D2(a, b) + dz * dz;
}

}  // namespace

// ---- speeds ----

int32_t SNpc::CalcRunSpeed(int32_t forward, int32_t raw) const
{
    // The figure gives the distance, and the run speed attribute (percent) and the character's
    // scale (per mille) adjust it. A figure without a row gives 0, so the character has no run
    // speed at all.
    SNpcFigureQueryer q(GetFigureId());
    int32_t d = q.IsValid() ? q.GetInt(forward ? NPCFIG_RUN_DISTANCE : NPCFIG_RUNBACK_DISTANCE) : 0;
    // Distances above 1024 are stored times 1024: 20480 becomes 20, while 1024 itself is left
    // alone. A caller passing raw gets the unshifted number, which keeps precision for comparing
    // two figures.
    if (d > 1024 && !raw)
        d >>= 10;
    // Every division truncates, so each multiplication comes before its division: 20 * 150 / 100 =
    // 30, then 30 * 1000 / 1000 = 30. Dividing 150 by 100 first would lose the half.
    return d * GetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_CURRENT) / 100 * GetScaleP() / 1000;
}

// Same formula as CalcRunSpeed, with the walk distances of the figure and the walk speed
// attribute; a change to the shift or the rounding belongs in both.
int32_t SNpc::CalcWalkSpeed(int32_t forward, int32_t raw) const
{
    SNpcFigureQueryer q(GetFigureId());
    int32_t d = q.IsValid() ? q.GetInt(forward ? NPCFIG_WALK_DISTANCE : NPCFIG_WALKBACK_DISTANCE) : 0;
    if (d > 1024 && !raw)
        d >>= 10;
    return d * GetCompoundAttr(NPC_CA_WALKSPEED, COMPOUND_CURRENT) / 100 * GetScaleP() / 1000;
}

int32_t SNpc::CalcMoveSpeed(int32_t direction, int32_t mode, int32_t raw) const
{
    // A move within 20480 angle units of the facing counts as forward, whatever the figure can
    // play. Only moves further off the facing reach the backward choices below.
    if (AngleDistance(direction, m_Dir) <= 20480)
        return mode == 1 ? CalcWalkSpeed(1, raw) : CalcRunSpeed(1, raw);
    const SNpcMotionSet* motions = SGetNpcMotionTable();
    // A missing motion table counts as a missing motion, so the callers below fall back to the
    // forward distance instead of reading through null.
    const auto has = [&](int32_t motion) { return motions && motions->GetMotion(GetFigureId(), motion) != nullptr; };
    // The backward distance is used only if the figure has the motion for it (4 here, 25 for
    // walking); without it the character covers the forward distance.
    if (mode == 0)
        return CalcRunSpeed(has(4) ? 0 : 1, raw);
    if (mode == 1)
        return CalcWalkSpeed(has(25) ? 0 : 1, raw);
    // Modes other than 0 and 1 take the backward run distance without asking for a motion.
    return CalcRunSpeed(0, raw);
}

void SNpc::EqualRunSpeed(const SNpc* other)
{
    if (!other)
        return;
    // CalcRunSpeed is solved backwards for the attribute: own distance and scale are known, the
    // other's speed is the goal, and the percentage that joins them is what must be appended.
    SNpcFigureQueryer q(GetFigureId());
    const int32_t distance = q.IsValid() ? q.GetInt(NPCFIG_RUN_DISTANCE) : 0;
    // 64 bits: a figure's distance times its per-mille scale may pass 2^31.
    const int64_t scaled = int64_t{distance} * GetScaleP();
    // Below 1000 in size, scaled / 1000 truncates to 0 and the division below would be by zero. A
    // figure without a row ends here too, with its speed unchanged.
    if (scaled >= -999 && scaled <= 999)
        return;
    // Both sides are in raw units, hence CalcRunSpeed(1, 1). With the other at 30720 and an own
    // distance of 20480 at scale 1000, 30720 * 100 / 20480 = 150; a base of 100 leaves 50 to
    // append.
    const int64_t add = int64_t{other->CalcRunSpeed(1, 1)} * 100 / (scaled / 1000) -
                        GetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_BASE);
    // A very small own distance can push the quotient past 32 bits, so it is clamped before the
    // narrowing cast rather than wrapping to the opposite sign.
    const int64_t clamped = add > INT32_MAX ? INT32_MAX : add < INT32_MIN ? INT32_MIN : add;
    SetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_APPEND, static_cast<int32_t>(clamped));
}

void SNpc::GlideTo(const SLogicVectorBase& pos, int32_t distance)
{
    // A distance of zero or less issues no command, so whatever action is running goes on.
    if (distance > 0)
        m_Action.DoCmd(NPCDO_GLIDE, pos.x, pos.y, pos.z, distance);
}

// ---- attribute messages ----

void SNpc::ApplyEnterInfo(const SEnter& r, bool keepDirection)
{
    if (m_Type != NPC_TYPE_PLAYER)
        m_Type = NPC_TYPE_PLAYER;
    SetLife(Int(r.life));
    // The begin and end attributes are not the two ends of a range here: ATTACK_BEGIN takes the
    // message's attack and ATTACK_END its magicAttack, and the defense pair is split the same way.
    const struct {
        int32_t attr;
        int32_t value;
    } bases[] = {{NPC_CA_LIFEUPLIMIT, r.lifeLimit},  {NPC_CA_ATTACK_BEGIN, r.attack},
                 {NPC_CA_ATTACK_END, r.magicAttack}, {NPC_CA_EXPLODE, r.explode},
                 {NPC_CA_EXPLODERESIST, r.explodeResist}, {NPC_CA_MINISTUN, r.ministun},
                 {NPC_CA_DEFENSE_BEGIN, r.defense},  {NPC_CA_DEFENSE_END, r.magicDefense}};
    // Only the base part is written, so the message does not pass any value for the append and
    // percent parts.
    for (const auto& b : bases)
        SetCompoundAttr(b.attr, COMPOUND_BASE, b.value);
    if (!keepDirection)
        Turn(0, 1, 1, 1, 0);
    SetName(r.name.c_str());
    SetAppendName(r.append.c_str());
    // Reported once after all the writes, so a listener does not see half of the message applied.
    ReportSelfAttr();
}

void SNpc::ApplyLifeMana(int32_t life, int32_t mana)
{
    // Unlike the other attribute messages, this one makes no ReportSelfAttr call of its own.
    SetLife(life);
    SetMana(mana);
}

void SNpc::ApplyNumerics(const SNumerics& r)
{
    r.entries.Each<SNumeric>([this](const SNumeric& e) {
        const int32_t key = Int(e.key);
        // A key at or past NPC_NUM_COUNT is skipped and the entries after it still apply.
        if (key < NPC_NUM_COUNT)
            SetActAccPercent(key, e.value);
    });
    ReportSelfAttr();
}

void SNpc::ApplyCompoundAttrs(const SMasked& r)
{
    // The bit number is handed on as the compound part, so the order of the mask bits and the
    // COMPOUND_ values must stay the same. The character travels as the untyped last argument
    // because the callback captures nothing.
    SNpcWalkMaskedEntries(
        r.entries, 0x0F,
        [](void* npc, int32_t attr, int32_t bit, int32_t value) {
            static_cast<SNpc*>(npc)->SetCompoundAttr(attr, bit, value);
        },
        this);
    ReportSelfAttr();
}

void SNpc::ApplyExtraCompounds(const SMasked& r)
{
    // Bit 4i + j of the mask is part j of extra value i.
    SNpcWalkMaskedEntries(
        r.entries, 0xFF,
        [](void* npc, int32_t blocked, int32_t bit, int32_t value) {
            // Bit 6, for example, is part 2 of extra value 1 (6 / 4 = 1, 6 % 4 = 2). The mask 0xFF
            // leaves room for two extra values of four parts.
            static_cast<SNpc*>(npc)->SetExtraCompound(blocked, bit / 4, bit % 4, value);
        },
        this);
    ReportSelfAttr();
}

void SNpc::SetType(int32_t type)
{
    if (type != m_Type)
        m_Type = type;
}

// ---- appearance ----

namespace {

// The hide reasons of an appearing character that its own message does not decide: other
// players' characters while they are not shown (reason 2), and every character while a
// cut-scene hides the world (reason 1).
void ApplyAppearVisibility(SNpc& npc)
{
    // This function only adds hide reasons and never lifts one, so a character hidden for another
    // reason stays hidden.
    const SNpcSet* set = SNpcSet::Instance();
    if (set && !set->GetVisibleForOtherPlayers() && SNpcSet::IsOtherPlayersNpc(npc))
        npc.GetRepresent().SetVisible(2, 0, 1);
    // The hook belongs to an upper layer and may not be set; then no cut-scene is assumed.
    const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
    if (hooks.MovieHidesNpcs && hooks.MovieHidesNpcs())
        npc.GetRepresent().SetVisible(1, 0, 1);
}

void StoreSpawnPoint(SNpc& npc, int32_t spawn)
{
    // The number is kept even when the map has no spawn table, and -1 is stored for a character
    // without a spawn point.
    npc.SetActAccPercent(NPC_NUM_SPAWNPOINT, spawn);
    INpcMapLink* link = SGetNpcMapLink();
    // Spawn numbers count from 0 while the table is asked for spawn + 1, so spawn 4 reads row 5.
    if (link && link->HasSpawnTable(npc.GetMapIndex()))
        npc.SetSpawnGroupName(link->GetSpawnStr(npc.GetMapIndex(), spawn + 1, 15));
}

}  // namespace

void SNpc::FinishSync(const char* function, const SRecordArea& tail)
{
    // Both appear messages end here, after the character is placed, turned and shown or hidden,
    // because the script called below may look at any of that.
    m_SyncFlags |= 1;
    m_LastLifeChange = 0;
    UpdateHeadInfo();
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    // The message that arrived picks the script function by name, G_NpcSet.ProcessSync or
    // G_NpcSet.ProcessSyncTiny. Without a script environment the character is still fully synced.
    SScriptCallHelper call(env, SScriptFuncPath("G_NpcSet", function), true);
    // The tail is passed with its explicit length, so zero bytes inside it survive; a tail without
    // data becomes an empty string. If the arguments cannot be pushed the call is dropped.
    if (call.PushArg(SSCRIPTOBJARG{this, "SNpc"},
                     std::string(reinterpret_cast<const char*>(tail.data), tail.data ? tail.size : 0)))
        call.Call();
}

void SNpc::ProcessSync(const SAppear& r)
{
    // Without a map nothing of the message is applied, the script call included.
    INpcMapLink* link = SGetNpcMapLink();
    if (!link || m_MapIndex < 0)
        return;
    // The server's speed goes straight into the current part, not the base, so it is the value the
    // speed formulas read.
    SetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_CURRENT, Int(r.speed));
    // The spawn number is the low ten bits of the flags. All ten set (1023) means no spawn point
    // and is held as -1.
    const int32_t spawn = Int(r.flags) & 0x3FF;
    StoreSpawnPoint(*this, spawn == 0x3FF ? -1 : spawn);
    // A character under a movie's control keeps the visibility the movie gave it; its facing and
    // action below still follow the server.
    if (!IsMovieControlled()) {
        if (m_Type == NPC_TYPE_PLAYER && !link->ShowsPlayers(m_MapIndex))
            m_Represent.SetVisible(1, 0, 1);
        ApplyAppearVisibility(*this);
    }
    Turn(Int(r.turn), 1, 1, 1, 0);
    // The earlier action is ended first, so the server's action starts from standing.
    m_Action.ForceStand();
    m_Action.DoCmd(Int(r.action), r.param1, r.param2, r.param3, r.param4);
    FinishSync("ProcessSync", r.script);
}

void SNpc::ProcessSyncTiny(const SAppearAtSpawn& r)
{
    INpcMapLink* link = SGetNpcMapLink();
    if (!link || m_MapIndex < 0)
        return;
    int32_t x = 0, y = 0, spawn = 0;
    // The packed position also holds the spawn number, which is all that is used of it here; x and
    // y are left alone.
    SUnpackNpcPos(r.position, x, y, spawn);
    if (spawn == 1023)
        spawn = -1;
    StoreSpawnPoint(*this, spawn);
    // The message carries no facing: it is read from column 7 of the spawn row, or is 0 without a
    // spawn point.
    Turn(spawn >= 0 ? link->GetSpawnInt(m_MapIndex, spawn + 1, 7) : 0, 1, 1, 1, 0);
    // A movie-controlled character keeps its action as well as its visibility here, unlike in
    // ProcessSync.
    if (!IsMovieControlled()) {
        m_Action.ForceStand();
        if (m_Type == NPC_TYPE_PLAYER && m_PlayerIndex != 0)
            m_Represent.SetVisible(0, 0, 1);
        ApplyAppearVisibility(*this);
    }
    FinishSync("ProcessSyncTiny", r.script);
}

// ---- actions ----

void SNpc::PlaceFromServer(const SLogicVectorBase& pos, int32_t moveKind)
{
    // After this the character is where the server has it, so a desync being timed is over; 0 in
    // m_DesyncStart means in step.
    ChgPos(pos, moveKind, 1);
    m_DesyncStart = 0;
}

void SNpc::ApplyHurt(const SHurt& r)
{
    m_DesyncStart = 0;
    const int32_t kind = Int(r.kind) & 15;
    // The attacker's combat effects hold the hurt until its cast reaches the hit.
    if (SNpc* attacker = SNpcSet::Instance() ? SNpcSet::Instance()->FindNpcByID(r.attacker) : nullptr) {
        SNpcCombatResultDesc result;
        result.m_HitIndex = Int(r.hit);
        result.m_TargetId = static_cast<uint32_t>(m_Id);
        result.m_Kind = 3;
        // The low four bits of the kind are the hurt itself and 0x60 is added for the result: kind
        // 3 becomes 0x63.
        result.m_Code = kind | 0x60;
        result.m_SkillId = Int(r.skill);
        // The slots are position 0 to 2, velocity 3 to 5, parameters 6 to 9. Whatever plays the
        // result must read them in this order.
        const int32_t values[10] = {r.x,        r.y,        r.z,         r.vectorX,        r.vectorY,
                                    r.vectorZ,  Int(r.param), Int(r.value1), Int(r.value2), Int(r.value3)};
        std::memcpy(result.m_Values, values, sizeof values);
        // Once the attacker holds the result, the position and the hurt action must wait with it;
        // going on would play the hurt twice. With no attacker found, or the result refused, the
        // hurt happens now.
        if (attacker->GetCombatEF().AddCombatResult(result))
            return;
    }
    ChgPos(Pos(r), 1, 1);
    // A knock-back of the message's velocities; only the low byte of its gravity reaches the action.
    m_Action.Hurt(kind, 2, r.vectorX, r.vectorY, r.vectorZ, Int(r.param) & 0xFF, Int(r.value1), Int(r.value2),
                  Int(r.value3));
}

void SNpc::ApplyDeath(const SDeath& r)
{
    const SLogicVectorBase pos = Pos(r);
    const int32_t direction = Int(r.direction);
    // The local player's death never waits for a killer's hit, and no killer is recorded for it
    // here.
    if (this != SGetLocalPlayerNpc()) {
        m_KillerId = r.killer;
        // One field carries two values: a kind of 0x23 gives kill kind 2 here, and the low 3
        // travels in slot 7 of the values.
        m_KillKind = Int(r.kind) >> 4;
        const SNpcSet* set = SNpcSet::Instance();
        SNpc* killer = set ? set->FindNpcByID(m_KillerId) : nullptr;
        // A casting killer lands the death at its current hit.
        if (killer && killer != this && killer->IsCasting()) {
            SNpcCombatEFHelper& ef = killer->GetCombatEF();
            SNpcCombatResultDesc result;
            // The death message has no hit index, unlike a hurt, so the killer's current last hit
            // and current skill are taken.
            result.m_HitIndex = ef.GetCurLastHit();
            result.m_TargetId = static_cast<uint32_t>(m_Id);
            result.m_Kind = 4;
            result.m_SkillId = ef.GetCurSkill();
            // Slot 7 holds the low kind bits below and the direction above: kind 3 with direction
            // 16384 gives 0x40000003.
            const int32_t values[10] = {pos.x,     pos.y,        pos.z, r.vectorX, r.vectorY, r.vectorZ, Int(r.param),
                                        (Int(r.kind) & 15) | direction << 16, -1, -1};
            std::memcpy(result.m_Values, values, sizeof values);
            // When the killer takes the result, position, facing and death action are all left to
            // it.
            if (ef.AddCombatResult(result))
                return;
        }
    }
    // Place and facing are set before the command, so the death action starts from the server's
    // position.
    ChgPos(pos, 5, 1);
    Turn(direction, 1, 1, 1, 0);
    m_DesyncStart = 0;
    m_Action.DoCmd(NPCDO_DEATH, r.vectorX, r.vectorY, r.vectorZ, Int(r.param));
}

void SNpc::ApplyDodge(const SDodge& r)
{
    Turn(Int(r.direction), 1, 1, 1, 0);
    ChgPos(Pos(r), 5, 1);
    m_Action.DoCmd(NPCDO_DODGE, Int(r.param1), Int(r.param2), Int(r.param3), 0);
}

void SNpc::ApplyTurnAction(const STurnAction& r)
{
    ChgPos(Pos(r), 5, 1);
    // The facing is not changed here; the direction goes to the turn action as its first value.
    m_Action.DoCmd(NPCDO_TURN, Int(r.direction), Int(r.param1), Int(r.param2), 0);
}

void SNpc::ApplyRun(int32_t direction, const SRecordArea& position, int32_t p3, int32_t p4)
{
    int32_t x = 0, y = 0, extra = 0;
    // The third packed value is dropped: this run carries no distance to check the route against,
    // so it never starts a desync.
    SUnpackNpcPos5(position, x, y, extra);
    StartServerRun(direction, x, y, p3, p4);
}

void SNpc::ApplyRunChecked(const SRunChecked& r, int32_t p3, int32_t p4)
{
    int32_t x = 0, y = 0, distance = 0;
    SUnpackNpcPos(r.position, x, y, distance);
    // The distance goes above the low byte of the fourth value: 300 with p4 = 1 gives 76801. The
    // run starts before the route is judged, so the check never holds it back.
    if (!StartServerRun(Int(r.direction), x, y, p3, p4 | distance * 256))
        return;
    // The route the server walked and ours may differ; a lasting difference starts the desync.
    INpcMapLink* link = SGetNpcMapLink();
    // The message has no height, so the character's own is used.
    const SLogicVectorBase target{x, y, m_Pos.z};
    if (link && link->BuildRoute(m_PoolIndex, m_Pos, target)) {
        m_DesyncStart = 0;
        return;
    }
    // With no route to follow, the straight line to the target is compared with the distance the
    // server gave, in either direction.
    const int32_t d = IntSqrt(Dist2D2(m_Pos, target));
    const int32_t diff = d > distance ? d - distance : distance - d;
    // Six times the run speed is tolerated: at speed 20, 500 against 390 differs by 110 and counts
    // as in step, while 500 against 370 does not.
    if (diff <= 6 * CalcRunSpeed(1, 0))
        m_DesyncStart = 0;
    else if (this != SGetLocalPlayerNpc() && m_DesyncStart == 0) {
        // 0 means "in step"; the clock reads 0 in its first millisecond.
        const uint32_t now = SGetMilliSecondes();
        m_DesyncStart = now ? now : 1;
    }
}

bool SNpc::StartServerRun(int32_t direction, int32_t x, int32_t y, int32_t p3, int32_t p4)
{
    // A false result tells ApplyRunChecked that no run was started, so it does not judge a route
    // on a map that is not there.
    if (!SIsValidNpcMap(m_MapIndex))
        return false;
    Turn(direction, 0, 1, 1, 0);
    m_Action.DoCmd(NPCDO_RUN, x, y, p3, p4);
    return true;
}

void SNpc::ApplyStop()
{
    // Only a run is stopped; a jump or a moving cast plays on.
    if (m_Action.IsMoving() && m_Action.GetCurKind() == NPCDO_RUN)
        m_Action.ForceStand();
}

namespace {

// Messages 44..46 place the character where the server has it for the cast (close targets snap,
// far ones jump) and carry the skill id in the packed position; -1 without a map.
int32_t PlaceForCast(SNpc& npc, const SRecordArea& packed, int32_t z, bool stopMover)
{
    if (!SIsValidNpcMap(npc.GetMapIndex()))
        return -1;
    int32_t x = 0, y = 0, skill = 0;
    SUnpackNpcPos(packed, x, y, skill);
    const SLogicVectorBase target{x, y, z};
    // The distance includes height. An offset of 200 in both x and y is 282 and snaps with kind 5;
    // at 300 or more it is kind 1.
    npc.PlaceFromServer(target, IntSqrt(Dist3D2(npc.GetPos(), target)) < 300 ? 5 : 1);
    SNpcAction& action = npc.GetAction();
    // A run or jump still driving channel 0 would carry the character away from the place just
    // set. The jump cast passes false, as it needs its leap.
    if (stopMover && (action.IsMoving() || action.GetCurKind() == NPCDO_JUMP))
        action.GetMover().SetChannel0({0, 0, 0}, {0, 0, 0});
    return skill;
}

}  // namespace

void SNpc::ApplyCastAt(const SCastAt& r)
{
    // A negative skill means there was no map, and then no cast is started.
    const int32_t skill = PlaceForCast(*this, r.position, r.z, true);
    if (skill >= 0)
        m_Action.DoCmd(NPCDO_SKILL, skill, r.param1, r.param2, r.param3);
}

void SNpc::ApplyCastAtTarget(const SCastAtTarget& r)
{
    // z travels times 256 with four flag bits below it.
    const int32_t skill = PlaceForCast(*this, r.position, r.z >> 8, true);
    // The -2 stands where ApplyCastAt passes its first parameter, and the message's two values
    // follow it.
    if (skill >= 0)
        m_Action.DoCmd(NPCDO_SKILL, skill, -2, Int(r.param1), Int(r.param2));
}

void SNpc::ApplyJumpCast(const SJumpCast& r)
{
    const int32_t skill = PlaceForCast(*this, r.position, r.z, false);
    if (skill < 0)
        return;
    // One already in the air casts from its own leap: a second one would lift it again mid-air.
    const int32_t kind = m_Action.GetCurKind();
    if (kind != NPCDO_JUMP && !(kind == NPCDO_SKILL && m_Action.IsMoving())) {
        // The leap starts from standing and the skill is issued after it, so the cast comes on top
        // of the jump and not the other way round.
        m_Action.ForceStand();
        m_Action.DoCmd(NPCDO_JUMP, r.jumpX, r.jumpY, r.jumpZ, Int(r.jumpParam));
    }
    m_Action.DoCmd(NPCDO_SKILL, skill, r.param1, r.param2, r.param3);
}

void SNpc::SetCastDir(int32_t direction, int32_t pitch, int32_t third)
{
    // A direction arriving after the cast has ended is dropped instead of turning a character that
    // is doing something else.
    if (m_Action.GetCurKind() != NPCDO_SKILL)
        return;
    // The local player turns only while its own action allows it; other characters follow the
    // message without that test.
    if (this == SGetLocalPlayerNpc() && !m_Action.CanChgDir())
        return;
    // The direction is cut to 16 bits, so -1 becomes 65535.
    m_Action.RequestCastTurn(direction & 0xFFFF, pitch, third);
}

void SNpc::ApplyCastDir(const SCastDir& r) { SetCastDir(Int(r.direction), Int(r.pitch), -1); }

void SNpc::ApplyCastDirAt(const SCastDirAt& r)
{
    if (!SIsValidNpcMap(m_MapIndex))
        return;
    // The position is taken even when no cast is running; only the turn depends on the cast.
    PlaceFromServer(Pos(r), 5);
    SetCastDir(Int(r.direction), Int(r.pitch), -1);
}

void SNpc::ApplySkillHitAt(const SSkillHitAt& r)
{
    // Another character stays where the server has it for the hit; the local player's own moves
    // lead, so it goes back to where it was.
    const SLogicVectorBase old = m_Pos;
    ChgPos(Pos(r), 0, 1);
    ApplySkillHit();
    if (this == SGetLocalPlayerNpc())
        ChgPos(old, 0, 1);
}

void SNpc::ApplySkillHit()
{
    // The skill's cast notice takes no action on this client: nothing to tell the skill list.
}

void SNpc::ApplyCastPush(const SCastPush& r)
{
    // The position is corrected in any case; the push itself applies only during a cast.
    ChgPos(Pos(r), 5, 1);
    if (m_Action.GetCurKind() != NPCDO_SKILL)
        return;
    const int32_t distance = r.distance;
    // The push uses channel 1 and leaves channel 0, the cast's own movement, untouched. A distance
    // of zero or less means no limit.
    m_Action.GetMover().SetChannel(1, {r.pushX, r.pushY, 0}, {0, 0, 0}, distance > 0 ? 1 : 0,
                                   distance > 0 ? distance : 0, 0);
}

void SNpc::ApplyGlide(uint32_t mode, const SRecordValues& g)
{
    // The same record is read with a different layout in each mode, so the mode must be checked
    // before any field is used. Unknown modes are ignored.
    switch (mode) {
    case 0: {
        const SGlideMove m = SRecordAs<SGlideMove>(g);
        // The start position is set first, because the glide runs from where the character stands.
        PlaceFromServer(Pos(m), 5);
        GlideTo({m.toX, m.toY, m.toZ}, m.distance);
        break;
    }
    case 1:
        m_Action.GlideSync(1, SRecordAs<SGlideSync>(g).value);
        break;
    case 2:
        m_Action.GlideSync(2, -1);
        break;
    default:
        break;
    }
}

void SNpc::ApplySpecialAct(const SSpecialAct& r)
{
    const int32_t direction = Int(r.direction);
    Turn(direction, 1, 1, 1, 0);
    PlaceFromServer(Pos(r), 5);
    // Several fields share each value: paramLow 5 and paramHigh 2 with the fixed 100 give 5 + 512
    // + 6553600 = 6554117. The direction is sent along again above the low byte of extra.
    m_Action.DoCmd(NPCDO_SPECIALACTION, Int(r.action), Int(r.paramLow) | Int(r.paramHigh) << 8 | 100 << 16,
                   Int(r.valueLow) | Int(r.valueHigh) << 16, Int(r.extra) | direction << 8);
}

void SNpc::ApplyAttach(const SAttach& r) { m_Action.DoCmd(NPCDO_ATTACH, r.target, Int(r.param1), Int(r.param2), 0); }

void SNpc::ApplyAttachDone(const SLogicVectorBase* pos)
{
    // A character no longer attached ignores the message, position included.
    if (!m_Action.IsAttached())
        return;
    // Null means release where it stands. A position is applied while the character is still
    // attached, before the release.
    if (pos)
        ChgPos(*pos, 2, 1);
    m_Action.Release();
}

void SNpc::ApplyJump(const SJump& r)
{
    PlaceFromServer(Pos(r), 5);
    // The local player keeps the facing it chose itself.
    if (this != SGetLocalPlayerNpc())
        Turn(Int(r.direction), 1, 1, 1, 0);
    const int32_t type = Int(r.type);
    // The two halves of type change places: 0x53 becomes 0x305, the low half above and the high
    // half below.
    m_Action.DoCmd(NPCDO_JUMP, r.jumpX, r.jumpY, r.jumpZ, (type & 15) << 8 | type >> 4);
}

void SNpc::ApplyJumpFix(const SJump& r)
{
    if (GetPosCheck() == 1)
        return;
    m_DesyncStart = 0;
    // Outside a jump the position is the only thing corrected.
    ChgPos(Pos(r), 0, 1);
    if (m_Action.GetCurKind() != NPCDO_JUMP)
        return;
    // The new vector goes in before the seek, so the mover advances along the corrected leap and
    // not the old one.
    m_Action.SetJumpVector({r.jumpX, r.jumpY, r.jumpZ});
    m_Action.GetMover().Seek(Int(r.type));
    ChgPos(m_Pos, 5, 1);
}

void SNpc::ApplyTransfer(const STransfer& r)
{
    TransTo(Pos(r), Int(r.map), Int(r.kind));
    m_DesyncStart = 0;
}

void SNpc::ApplyCastEffect(const SCastEffect& r)
{
    const SNpcSet* set = SNpcSet::Instance();
    // Target 0, or one that is not present, gives node 0; the effect is still cast.
    SNpc* target = r.target != 0 && set ? set->FindNpcByID(r.target) : nullptr;
    m_Represent.ClientCastEF(Int(r.effect), target ? target->GetRepresent().GetNodeId() : 0);
}

void SNpc::ApplyBodyEffect(const SBodyEffect& r)
{
    if (r.on != 0)
        m_Represent.AddBodyEF(Int(r.effect), 1, 1);
    else
        m_Represent.RmvBodyEF(Int(r.effect));
}

void SNpc::ApplyAppear()
{
    // The server raises a character after the death it sent: a death still waiting for its
    // killer's blow (a cast the view has not played, held under a fight scene) lands first, or it
    // would land once its wait ran out and fell the risen character again.
    const SNpcSet* set = SNpcSet::Instance();
    SNpc* killer = set && m_KillerId != 0 ? set->FindNpcByID(m_KillerId) : nullptr;
    if (killer && killer != this) {
        // The id is copied first, because the character may no longer exist after the call. The
        // test below only compares the pointer and reads nothing through it.
        const int32_t id = m_Id;
        killer->GetCombatEF().LandPendingFor(id);
        // The death's scripts may have taken the character away.
        if (SNpcSet::Instance() == nullptr || SNpcSet::Instance()->FindNpcByID(static_cast<uint32_t>(id)) != this)
            return;
    }
    m_Action.DoCmd(NPCDO_REVIVE, 0, 0, 0, 0);
}

// Only the marker moves; the character stays where it is.
void SNpc::ApplyServerPos(const SPosOnly& r) { m_ServerMarker.SetPos(Pos(r)); }

void SNpc::ApplyLook(const SLook& r)
{
    r.figures.Each<SFigure>([this](const SFigure& e) { ChgFigure(Int(e.part), Int(e.figure)); });
    for (const uint32_t effect : {r.effect0, r.effect1, r.effect2, r.effect3})
        m_Represent.AddBodyEF(Int(effect), 1, 1);
}

void SNpc::ApplyDirection(int32_t direction)
{
    // The local player's facing is its own, so the message turns other characters only.
    if (this != SGetLocalPlayerNpc())
        Turn(direction, 0, 0, 1, 0);
}

void SNpc::ApplyMoverChannel(const SMoverChannel& r)
{
    // The word before the channel limits the push to so many map units (0: no limit); the values
    // are in map units, which the mover scales itself.
    const int32_t limit = r.limit;
    // The x and y turns are signed bytes in the message: 0xFF means -1, not 255.
    m_Action.GetMover().SetChannel(Int(r.channel), {r.x, r.y, r.z},
                                   {static_cast<int8_t>(r.turnX), static_cast<int8_t>(r.turnY), r.turnZ},
                                   limit != 0 ? 1 : 0, limit, 0);
}

void SNpc::ApplyRoute(const SPosOnly& r)
{
    const SLogicVectorBase target = Pos(r);
    INpcMapLink* link = SGetNpcMapLink();
    const bool local = this == SGetLocalPlayerNpc();
    // Walking there needs an action that can be interrupted and a route; the local player never
    // walks on this message. Everyone else is put at the target directly.
    if (m_Action.CanInterrupt() && !local && link && link->BuildRoute(m_PoolIndex, m_Pos, target)) {
        // The distance sits above the low byte, as in ApplyRunChecked, so a distance of 300 is
        // passed as 76800.
        m_Action.DoCmd(NPCDO_RUN, target.x, target.y, 0, IntSqrt(Dist2D2(m_Pos, target)) * 256);
        return;
    }
    ChgPos(target, 1, 1);
    const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
    if (local && hooks.ResetAutoPath)
        hooks.ResetAutoPath();
}

void SNpc::ApplyActionFix(const SActionFix& r)
{
    const SLogicVectorBase pos = Pos(r);
    // In the same act both sides can be matched exactly: place, then the progress of the motion,
    // then its velocity.
    if (m_Action.GetCurAct() == Int(r.action)) {
        ChgPos(pos, 5, 1);
        m_Action.GetMover().SeekShown(1, Int(r.seek));
        m_Action.GetMover().SetChannel0({r.vectorX, r.vectorY, r.vectorZ}, {0, 0, 0});
        return;
    }
    // In a different act only a clear offset is corrected. The squares are compared, so an offset
    // of (60, 80, 0) makes 10000 and moves the character, while anything nearer is left.
    if (Dist3D2(m_Pos, pos) >= 100 * 100)
        ChgPos(pos, 1, 1);
}

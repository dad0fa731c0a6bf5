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
SLogicVectorBase Pos3(const SRecordValues& v) { return SNpcRecordPos(v); }
int32_t Int(const SRecordValues& v, const char* name) { return static_cast<int32_t>(v.U(name)); }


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
    SNpcFigureQueryer q(GetFigureId());
    int32_t d = q.IsValid() ? q.GetInt(forward ? NPCFIG_RUN_DISTANCE : NPCFIG_RUNBACK_DISTANCE) : 0;
    if (d > 1024 && !raw)
        d >>= 10;
    return d * GetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_CURRENT) / 100 * GetScaleP() / 1000;
}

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
    if (AngleDistance(direction, m_Dir) <= 20480)
        return mode == 1 ? CalcWalkSpeed(1, raw) : CalcRunSpeed(1, raw);
    const SNpcMotionSet* motions = SGetNpcMotionTable();
    const auto has = [&](int32_t motion) { return motions && motions->GetMotion(GetFigureId(), motion) != nullptr; };
    if (mode == 0)
        return CalcRunSpeed(has(4) ? 0 : 1, raw);
    if (mode == 1)
        return CalcWalkSpeed(has(25) ? 0 : 1, raw);
    return CalcRunSpeed(0, raw);
}

void SNpc::EqualRunSpeed(const SNpc* other)
{
    if (!other)
        return;
    SNpcFigureQueryer q(GetFigureId());
    const int32_t distance = q.IsValid() ? q.GetInt(NPCFIG_RUN_DISTANCE) : 0;
    // 64 bits: a figure's distance times its per-mille scale may pass 2^31.
    const int64_t scaled = int64_t{distance} * GetScaleP();
    if (scaled >= -999 && scaled <= 999)
        return;
    const int64_t add = int64_t{other->CalcRunSpeed(1, 1)} * 100 / (scaled / 1000) -
                        GetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_BASE);
    const int64_t clamped = add > INT32_MAX ? INT32_MAX : add < INT32_MIN ? INT32_MIN : add;
    SetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_APPEND, static_cast<int32_t>(clamped));
}

void SNpc::GlideTo(const SLogicVectorBase& pos, int32_t distance)
{
    if (distance > 0)
        m_Action.DoCmd(NPCDO_GLIDE, pos.x, pos.y, pos.z, distance);
}

// ---- attribute messages ----

void SNpc::ApplyEnterInfo(const SRecordValues& v, bool keepDirection)
{
    if (m_Type != NPC_TYPE_PLAYER)
        m_Type = NPC_TYPE_PLAYER;
    SetLife(Int(v, "life"));
    static const struct {
        int32_t attr;
        const char* field;
    } kBases[] = {{NPC_CA_LIFEUPLIMIT, "life limit"},  {NPC_CA_ATTACK_BEGIN, "attack"},
                  {NPC_CA_ATTACK_END, "magic attack"}, {NPC_CA_EXPLODE, "explode"},
                  {NPC_CA_EXPLODERESIST, "explode resist"}, {NPC_CA_MINISTUN, "ministun"},
                  {NPC_CA_DEFENSE_BEGIN, "defense"},   {NPC_CA_DEFENSE_END, "magic defense"}};
    for (const auto& b : kBases)
        SetCompoundAttr(b.attr, COMPOUND_BASE, v.I(b.field));
    if (!keepDirection)
        Turn(0, 1, 1, 1, 0);
    SetName(v.Str("name").c_str());
    SetAppendName(v.Str("append").c_str());
    ReportSelfAttr();
}

void SNpc::ApplyLifeMana(int32_t life, int32_t mana)
{
    SetLife(life);
    SetMana(mana);
}

void SNpc::ApplyNumerics(const SRecordValues& v)
{
    v.ForEach("entries", [this](const SRecordValues& e) {
        const int32_t key = Int(e, "key");
        if (key < NPC_NUM_COUNT)
            SetActAccPercent(key, e.I("value"));
    });
    ReportSelfAttr();
}

void SNpc::ApplyCompoundAttrs(const SRecordValues& v)
{
    SNpcWalkMaskedEntries(
        v.Area("entries"), 0x0F,
        [](void* npc, int32_t attr, int32_t bit, int32_t value) {
            static_cast<SNpc*>(npc)->SetCompoundAttr(attr, bit, value);
        },
        this);
    ReportSelfAttr();
}

void SNpc::ApplyExtraCompounds(const SRecordValues& v)
{
    // Bit 4i + j of the mask is part j of extra value i.
    SNpcWalkMaskedEntries(
        v.Area("entries"), 0xFF,
        [](void* npc, int32_t blocked, int32_t bit, int32_t value) {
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
    const SNpcSet* set = SNpcSet::Instance();
    if (set && !set->GetVisibleForOtherPlayers() && SNpcSet::IsOtherPlayersNpc(npc))
        npc.GetRepresent().SetVisible(2, 0, 1);
    const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
    if (hooks.MovieHidesNpcs && hooks.MovieHidesNpcs())
        npc.GetRepresent().SetVisible(1, 0, 1);
}

void StoreSpawnPoint(SNpc& npc, int32_t spawn)
{
    npc.SetActAccPercent(NPC_NUM_SPAWNPOINT, spawn);
    INpcMapLink* link = SGetNpcMapLink();
    if (link && link->HasSpawnTable(npc.GetMapIndex()))
        npc.SetSpawnGroupName(link->GetSpawnStr(npc.GetMapIndex(), spawn + 1, 15));
}

}  // namespace

void SNpc::FinishSync(const char* function, const SRecordArea& tail)
{
    m_SyncFlags |= 1;
    m_LastLifeChange = 0;
    UpdateHeadInfo();
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SScriptCallHelper call(env, SScriptFuncPath("G_NpcSet", function), true);
    if (call.PushArg(SSCRIPTOBJARG{this, "SNpc"},
                     std::string(reinterpret_cast<const char*>(tail.data), tail.data ? tail.size : 0)))
        call.Call();
}

void SNpc::ProcessSync(const SRecordValues& v)
{
    INpcMapLink* link = SGetNpcMapLink();
    if (!link || m_MapIndex < 0)
        return;
    SetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_CURRENT, Int(v, "speed"));
    const int32_t spawn = Int(v, "flags") & 0x3FF;
    StoreSpawnPoint(*this, spawn == 0x3FF ? -1 : spawn);
    if (!IsMovieControlled()) {
        if (m_Type == NPC_TYPE_PLAYER && !link->ShowsPlayers(m_MapIndex))
            m_Represent.SetVisible(1, 0, 1);
        ApplyAppearVisibility(*this);
    }
    Turn(Int(v, "turn"), 1, 1, 1, 0);
    m_Action.ForceStand();
    m_Action.DoCmd(Int(v, "action"), v.I("param 1"), v.I("param 2"), v.I("param 3"), v.I("param 4"));
    FinishSync("ProcessSync", v.Area("script"));
}

void SNpc::ProcessSyncTiny(const SRecordValues& v)
{
    INpcMapLink* link = SGetNpcMapLink();
    if (!link || m_MapIndex < 0)
        return;
    int32_t x = 0, y = 0, spawn = 0;
    SUnpackNpcPos(v.Area("position"), x, y, spawn);
    if (spawn == 1023)
        spawn = -1;
    StoreSpawnPoint(*this, spawn);
    Turn(spawn >= 0 ? link->GetSpawnInt(m_MapIndex, spawn + 1, 7) : 0, 1, 1, 1, 0);
    if (!IsMovieControlled()) {
        m_Action.ForceStand();
        if (m_Type == NPC_TYPE_PLAYER && m_PlayerIndex != 0)
            m_Represent.SetVisible(0, 0, 1);
        ApplyAppearVisibility(*this);
    }
    FinishSync("ProcessSyncTiny", v.Area("script"));
}

// ---- actions ----

void SNpc::PlaceFromServer(const SLogicVectorBase& pos, int32_t moveKind)
{
    ChgPos(pos, moveKind, 1);
    m_DesyncStart = 0;
}

void SNpc::ApplyHurt(const SRecordValues& v)
{
    m_DesyncStart = 0;
    const int32_t kind = Int(v, "kind") & 15;
    // The attacker's combat effects hold the hurt until its cast reaches the hit.
    if (SNpc* attacker = SNpcSet::Instance() ? SNpcSet::Instance()->FindNpcByID(v.U("attacker")) : nullptr) {
        SNpcCombatResultDesc result;
        result.m_HitIndex = Int(v, "hit");
        result.m_TargetId = static_cast<uint32_t>(m_Id);
        result.m_Kind = 3;
        result.m_Code = kind | 0x60;
        result.m_SkillId = Int(v, "skill");
        const SLogicVectorBase pos = Pos3(v);
        const int32_t values[10] = {pos.x, pos.y, pos.z, v.I("vector x"), v.I("vector y"), v.I("vector z"),
                                    Int(v, "param"), Int(v, "value 1"), Int(v, "value 2"), Int(v, "value 3")};
        std::memcpy(result.m_Values, values, sizeof values);
        if (attacker->GetCombatEF().AddCombatResult(result))
            return;
    }
    ChgPos(Pos3(v), 1, 1);
    // A knock-back of the message's velocities; only the low byte of its gravity reaches the action.
    m_Action.Hurt(kind, 2, v.I("vector x"), v.I("vector y"), v.I("vector z"), Int(v, "param") & 0xFF,
                  Int(v, "value 1"), Int(v, "value 2"), Int(v, "value 3"));
}

void SNpc::ApplyDeath(const SRecordValues& v)
{
    const SLogicVectorBase pos = Pos3(v);
    const int32_t direction = Int(v, "direction");
    if (this != SGetLocalPlayerNpc()) {
        m_KillerId = v.U("killer");
        m_KillKind = Int(v, "kind") >> 4;
        const SNpcSet* set = SNpcSet::Instance();
        SNpc* killer = set ? set->FindNpcByID(m_KillerId) : nullptr;
        // A casting killer lands the death at its current hit.
        if (killer && killer != this && killer->IsCasting()) {
            SNpcCombatEFHelper& ef = killer->GetCombatEF();
            SNpcCombatResultDesc result;
            result.m_HitIndex = ef.GetCurLastHit();
            result.m_TargetId = static_cast<uint32_t>(m_Id);
            result.m_Kind = 4;
            result.m_SkillId = ef.GetCurSkill();
            const int32_t values[10] = {pos.x, pos.y, pos.z, v.I("vector x"), v.I("vector y"), v.I("vector z"),
                                        Int(v, "param"), (Int(v, "kind") & 15) | direction << 16, -1, -1};
            std::memcpy(result.m_Values, values, sizeof values);
            if (ef.AddCombatResult(result))
                return;
        }
    }
    ChgPos(pos, 5, 1);
    Turn(direction, 1, 1, 1, 0);
    m_DesyncStart = 0;
    m_Action.DoCmd(NPCDO_DEATH, v.I("vector x"), v.I("vector y"), v.I("vector z"), Int(v, "param"));
}

void SNpc::ApplyDodge(const SRecordValues& v)
{
    Turn(Int(v, "direction"), 1, 1, 1, 0);
    ChgPos(Pos3(v), 5, 1);
    m_Action.DoCmd(NPCDO_DODGE, Int(v, "param 1"), Int(v, "param 2"), Int(v, "param 3"), 0);
}

void SNpc::ApplyTurnAction(const SRecordValues& v)
{
    ChgPos(Pos3(v), 5, 1);
    m_Action.DoCmd(NPCDO_TURN, Int(v, "direction"), Int(v, "param 1"), Int(v, "param 2"), 0);
}

void SNpc::ApplyRun(const SRecordValues& v, int32_t p3, int32_t p4)
{
    int32_t x = 0, y = 0, extra = 0;
    SUnpackNpcPos5(v.Area("position"), x, y, extra);
    StartServerRun(Int(v, "direction"), x, y, p3, p4);
}

void SNpc::ApplyRunChecked(const SRecordValues& v, int32_t p3, int32_t p4)
{
    int32_t x = 0, y = 0, distance = 0;
    SUnpackNpcPos(v.Area("position"), x, y, distance);
    if (!StartServerRun(Int(v, "direction"), x, y, p3, p4 | distance * 256))
        return;
    // The route the server walked and ours may differ; a lasting difference starts the desync.
    INpcMapLink* link = SGetNpcMapLink();
    const SLogicVectorBase target{x, y, m_Pos.z};
    if (link && link->BuildRoute(m_PoolIndex, m_Pos, target)) {
        m_DesyncStart = 0;
        return;
    }
    const int32_t d = IntSqrt(Dist2D2(m_Pos, target));
    const int32_t diff = d > distance ? d - distance : distance - d;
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
    if (!SIsValidNpcMap(m_MapIndex))
        return false;
    Turn(direction, 0, 1, 1, 0);
    m_Action.DoCmd(NPCDO_RUN, x, y, p3, p4);
    return true;
}

void SNpc::ApplyStop()
{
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
    npc.PlaceFromServer(target, IntSqrt(Dist3D2(npc.GetPos(), target)) < 300 ? 5 : 1);
    SNpcAction& action = npc.GetAction();
    if (stopMover && (action.IsMoving() || action.GetCurKind() == NPCDO_JUMP))
        action.GetMover().SetChannel0({0, 0, 0}, {0, 0, 0});
    return skill;
}

}  // namespace

void SNpc::ApplyCastAt(const SRecordValues& v)
{
    const int32_t skill = PlaceForCast(*this, v.Area("position"), v.I("z"), true);
    if (skill >= 0)
        m_Action.DoCmd(NPCDO_SKILL, skill, v.I("param 1"), v.I("param 2"), v.I("param 3"));
}

void SNpc::ApplyCastAtTarget(const SRecordValues& v)
{
    // z travels times 256 with four flag bits below it.
    const int32_t skill = PlaceForCast(*this, v.Area("position"), v.I("z") >> 8, true);
    if (skill >= 0)
        m_Action.DoCmd(NPCDO_SKILL, skill, -2, Int(v, "param 1"), Int(v, "param 2"));
}

void SNpc::ApplyJumpCast(const SRecordValues& v)
{
    const int32_t skill = PlaceForCast(*this, v.Area("position"), v.I("z"), false);
    if (skill < 0)
        return;
    if (!m_Action.IsMoving()) {
        m_Action.ForceStand();
        m_Action.DoCmd(NPCDO_JUMP, v.I("jump x"), v.I("jump y"), v.I("jump z"), Int(v, "jump param"));
    }
    m_Action.DoCmd(NPCDO_SKILL, skill, v.I("param 1"), v.I("param 2"), v.I("param 3"));
}

void SNpc::SetCastDir(int32_t direction, int32_t pitch, int32_t third)
{
    if (m_Action.GetCurKind() != NPCDO_SKILL)
        return;
    if (this == SGetLocalPlayerNpc() && !m_Action.CanChgDir())
        return;
    m_Action.RequestCastTurn(direction & 0xFFFF, pitch, third);
}

void SNpc::ApplyCastDir(const SRecordValues& v) { SetCastDir(Int(v, "direction"), Int(v, "pitch"), -1); }

void SNpc::ApplyCastDirAt(const SRecordValues& v)
{
    if (!SIsValidNpcMap(m_MapIndex))
        return;
    PlaceFromServer(Pos3(v), 5);
    ApplyCastDir(v);
}

void SNpc::ApplySkillHitAt(const SRecordValues& v)
{
    // The position is shown for the hit; other characters go back to where they were.
    const SLogicVectorBase old = m_Pos;
    ChgPos(Pos3(v), 0, 1);
    ApplySkillHit(v);
    if (this != SGetLocalPlayerNpc())
        ChgPos(old, 0, 1);
}

void SNpc::ApplySkillHit(const SRecordValues& /*v*/)
{
    // The skill's cast notice takes no action on this client: nothing to tell the skill list.
}

void SNpc::ApplyCastPush(const SRecordValues& v)
{
    ChgPos(Pos3(v), 5, 1);
    if (m_Action.GetCurKind() != NPCDO_SKILL)
        return;
    const int32_t distance = v.I("distance");
    m_Action.GetMover().SetChannel(1, {v.I("push x"), v.I("push y"), 0}, {0, 0, 0}, distance > 0 ? 1 : 0,
                                   distance > 0 ? distance : 0, 0);
}

void SNpc::ApplyGlide(uint32_t mode, const SRecordValues& g)
{
    switch (mode) {
    case 0:
        PlaceFromServer(Pos3(g), 5);
        GlideTo({g.I("to x"), g.I("to y"), g.I("to z")}, g.I("distance"));
        break;
    case 1:
        m_Action.GlideSync(1, g.I("value"));
        break;
    case 2:
        m_Action.GlideSync(2, -1);
        break;
    default:
        break;
    }
}

void SNpc::ApplySpecialAct(const SRecordValues& v)
{
    const int32_t direction = Int(v, "direction");
    Turn(direction, 1, 1, 1, 0);
    PlaceFromServer(Pos3(v), 5);
    m_Action.DoCmd(NPCDO_SPECIALACTION, Int(v, "action"), Int(v, "param low") | Int(v, "param high") << 8 | 100 << 16,
                   Int(v, "value low") | Int(v, "value high") << 16, Int(v, "extra") | direction << 8);
}

void SNpc::ApplyAttach(const SRecordValues& v)
{
    m_Action.DoCmd(NPCDO_ATTACH, v.I("target"), Int(v, "param 1"), Int(v, "param 2"), 0);
}

void SNpc::ApplyAttachDone(const SRecordValues& v, bool withPos)
{
    if (!m_Action.IsAttached())
        return;
    if (withPos)
        ChgPos(Pos3(v), 2, 1);
    m_Action.Release();
}

void SNpc::ApplyJump(const SRecordValues& v)
{
    PlaceFromServer(Pos3(v), 5);
    if (this != SGetLocalPlayerNpc())
        Turn(Int(v, "direction"), 1, 1, 1, 0);
    const int32_t type = Int(v, "type");
    m_Action.DoCmd(NPCDO_JUMP, v.I("jump x"), v.I("jump y"), v.I("jump z"), (type & 15) << 8 | type >> 4);
}

void SNpc::ApplyJumpFix(const SRecordValues& v)
{
    if (GetPosCheck() == 1)
        return;
    m_DesyncStart = 0;
    ChgPos(Pos3(v), 0, 1);
    if (m_Action.GetCurKind() != NPCDO_JUMP)
        return;
    m_Action.SetJumpVector({v.I("jump x"), v.I("jump y"), v.I("jump z")});
    m_Action.GetMover().Seek(Int(v, "type"));
    ChgPos(m_Pos, 5, 1);
}

void SNpc::ApplyTransfer(const SRecordValues& v)
{
    TransTo(Pos3(v), Int(v, "map"), Int(v, "kind"));
    m_DesyncStart = 0;
}

void SNpc::ApplyCastEffect(const SRecordValues& v)
{
    const uint32_t targetId = v.U("target");
    const SNpcSet* set = SNpcSet::Instance();
    SNpc* target = targetId != 0 && set ? set->FindNpcByID(targetId) : nullptr;
    m_Represent.ClientCastEF(Int(v, "effect"), target ? target->GetRepresent().GetNodeId() : 0);
}

void SNpc::ApplyBodyEffect(const SRecordValues& v)
{
    if (v.U("on") != 0)
        m_Represent.AddBodyEF(Int(v, "effect"), 1, 1);
    else
        m_Represent.RmvBodyEF(Int(v, "effect"));
}

void SNpc::ApplyAppear() { m_Action.DoCmd(NPCDO_REVIVE, 0, 0, 0, 0); }

void SNpc::ApplyServerPos(const SRecordValues& v) { m_ServerMarker.SetPos(Pos3(v)); }

void SNpc::ApplyLook(const SRecordValues& v)
{
    v.ForEach("figures", [this](const SRecordValues& e) { ChgFigure(Int(e, "part"), Int(e, "figure")); });
    static const char* const kEffects[] = {"effect 0", "effect 1", "effect 2", "effect 3"};
    for (const char* effect : kEffects)
        m_Represent.AddBodyEF(Int(v, effect), 1, 1);
}

void SNpc::ApplyDirection(int32_t direction)
{
    if (this != SGetLocalPlayerNpc())
        Turn(direction, 0, 0, 1, 0);
}

void SNpc::ApplyMoverChannel(const SRecordValues& v)
{
    // The units word says whether the values are already in 1/1024 units.
    m_Action.GetMover().SetChannel(Int(v, "channel"), {v.I("x"), v.I("y"), v.I("z")},
                                   {static_cast<int8_t>(v.U("turn x")), static_cast<int8_t>(v.U("turn y")),
                                    v.I("turn z")},
                                   0, 0, v.I("units") != 0 ? 1 : 0);
}

void SNpc::ApplyRoute(const SRecordValues& v)
{
    const SLogicVectorBase target = Pos3(v);
    INpcMapLink* link = SGetNpcMapLink();
    const bool local = this == SGetLocalPlayerNpc();
    if (m_Action.CanInterrupt() && !local && link && link->BuildRoute(m_PoolIndex, m_Pos, target)) {
        m_Action.DoCmd(NPCDO_RUN, target.x, target.y, 0, IntSqrt(Dist2D2(m_Pos, target)) * 256);
        return;
    }
    ChgPos(target, 1, 1);
    const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
    if (local && hooks.ResetAutoPath)
        hooks.ResetAutoPath();
}

void SNpc::ApplyActionFix(const SRecordValues& v)
{
    const SLogicVectorBase pos = Pos3(v);
    if (m_Action.GetCurAct() == Int(v, "action")) {
        ChgPos(pos, 5, 1);
        m_Action.GetMover().SeekShown(1, Int(v, "seek"));
        m_Action.GetMover().SetChannel0({v.I("vector x"), v.I("vector y"), v.I("vector z")}, {0, 0, 0});
        return;
    }
    if (Dist3D2(m_Pos, pos) >= 100 * 100)
        ChgPos(pos, 1, 1);
}

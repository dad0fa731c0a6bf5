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
#include "client/core/wire_fields.h"
#include "client/logic/npc/npc_math.h"

namespace {

using SWireFields::U32;
using SWireFields::I32;
using SWireFields::U16;
using SWireFields::I16;
using SNpcMath::IntSqrt;
using SNpcMath::AngleDistance;
SLogicVectorBase Pos3(const uint8_t* p) { return SNpcWirePos(p); }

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

void SNpc::ApplyEnterInfo(const uint8_t* msg, uint32_t length, bool keepDirection)
{
    if (m_Type != NPC_TYPE_PLAYER)
        m_Type = NPC_TYPE_PLAYER;
    SetLife(U16(msg + 8));
    static const int32_t kBases[][2] = {{NPC_CA_LIFEUPLIMIT, 10},    {NPC_CA_ATTACK_BEGIN, 14}, {NPC_CA_ATTACK_END, 18},
                                        {NPC_CA_EXPLODE, 22},        {NPC_CA_EXPLODERESIST, 26}, {NPC_CA_MINISTUN, 30},
                                        {NPC_CA_DEFENSE_BEGIN, 38}, {NPC_CA_DEFENSE_END, 42}};
    for (const auto& b : kBases)
        SetCompoundAttr(b[0], COMPOUND_BASE, I32(msg + b[1]));
    if (!keepDirection)
        Turn(0, 1, 1, 1, 0);
    // The record was checked to hold both texts with their NULs.
    const char* name = reinterpret_cast<const char*>(msg + 46);
    const size_t nameLen = std::strlen(name);
    SetName(name);
    if (46 + nameLen + 1 < length)
        SetAppendName(name + nameLen + 1);
    ReportSelfAttr();
}

void SNpc::ApplyLifeMana(int32_t life, int32_t mana)
{
    SetLife(life);
    SetMana(mana);
}

void SNpc::ApplyNumerics(const uint8_t* msg, uint32_t length)
{
    for (uint32_t pos = 5; length - pos >= 5; pos += 5) {
        const uint8_t key = msg[pos];
        if (key < NPC_NUM_COUNT)
            SetActAccPercent(key, I32(msg + pos + 1));
    }
    ReportSelfAttr();
}

void SNpc::ApplyCompoundAttrs(const uint8_t* msg, uint32_t length)
{
    SNpcWalkMaskedEntries(
        msg, length, 0x0F,
        [](void* npc, int32_t attr, int32_t bit, int32_t value) {
            static_cast<SNpc*>(npc)->SetCompoundAttr(attr, bit, value);
        },
        this);
    ReportSelfAttr();
}

void SNpc::ApplyExtraCompounds(const uint8_t* msg, uint32_t length)
{
    // Bit 4i + j of the mask is part j of extra value i.
    SNpcWalkMaskedEntries(
        msg, length, 0xFF,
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
    const SNpcSet* set = SNpcSet::GetInstance();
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

void SNpc::FinishSync(const char* function, const uint8_t* data, uint32_t length)
{
    m_SyncFlags |= 1;
    m_LastLifeChange = 0;
    UpdateHeadInfo();
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SScriptCallHelper call(env, SScriptFuncPath("G_NpcSet", function), true);
    const std::string tail(reinterpret_cast<const char*>(data), length);
    if (call.PushArg(SSCRIPTOBJARG{this, "SNpc"}, tail))
        call.Call();
}

void SNpc::ProcessSync(const uint8_t* msg, uint32_t length)
{
    INpcMapLink* link = SGetNpcMapLink();
    if (!link || m_MapIndex < 0)
        return;
    SetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_CURRENT, msg[13]);
    const int32_t spawn = U16(msg + 34) & 0x3FF;
    StoreSpawnPoint(*this, spawn == 0x3FF ? -1 : spawn);
    if (!IsMovieControlled()) {
        if (m_Type == NPC_TYPE_PLAYER && !link->ShowsPlayers(m_MapIndex))
            m_Represent.SetVisible(1, 0, 1);
        ApplyAppearVisibility(*this);
    }
    Turn(U16(msg + 15), 1, 1, 1, 0);
    m_Action.ForceStand();
    m_Action.DoCmd(msg[17], I32(msg + 18), I32(msg + 22), I32(msg + 26), I32(msg + 30));
    FinishSync("ProcessSync", msg + 54, length > 54 ? length - 54 : 0);
}

void SNpc::ProcessSyncTiny(const uint8_t* msg, uint32_t length)
{
    INpcMapLink* link = SGetNpcMapLink();
    if (!link || m_MapIndex < 0)
        return;
    int32_t x = 0, y = 0, spawn = 0;
    SUnpackNpcPos(msg + 5, x, y, spawn);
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
    FinishSync("ProcessSyncTiny", msg + 14, length > 14 ? length - 14 : 0);
}

// ---- actions ----

void SNpc::PlaceFromServer(const SLogicVectorBase& pos, int32_t moveKind)
{
    ChgPos(pos, moveKind, 1);
    m_DesyncStart = 0;
}

void SNpc::ApplyHurt(const uint8_t* msg)
{
    m_DesyncStart = 0;
    const int32_t kind = msg[26] & 15;
    // The attacker's combat effects hold the hurt until its cast reaches the hit.
    if (SNpc* attacker = SNpcSet::GetInstance() ? SNpcSet::GetInstance()->FindNpcByID(U32(msg + 29)) : nullptr) {
        SNpcCombatResultDesc result;
        result.m_HitIndex = msg[35];
        result.m_TargetId = static_cast<uint32_t>(m_Id);
        result.m_Kind = 3;
        result.m_Code = kind | 0x60;
        result.m_SkillId = U16(msg + 33);
        const SLogicVectorBase pos = Pos3(msg + 5);
        const int32_t values[10] = {pos.x, pos.y, pos.z, I16(msg + 17), I16(msg + 19), I16(msg + 21),
                                    U16(msg + 23), msg[25], msg[27], msg[28]};
        std::memcpy(result.m_Values, values, sizeof values);
        if (attacker->GetCombatEF().AddCombatResult(result))
            return;
    }
    ChgPos(Pos3(msg + 5), 1, 1);
    m_Action.DoCmd(NPCDO_HURT, kind, 2, I16(msg + 17), I16(msg + 19));
}

void SNpc::ApplyDeath(const uint8_t* msg)
{
    const SLogicVectorBase pos = Pos3(msg + 9);
    const int32_t direction = U16(msg + 29);
    if (this != SGetLocalPlayerNpc()) {
        m_KillerId = U32(msg + 5);
        m_KillKind = msg[31] >> 4;
        const SNpcSet* set = SNpcSet::GetInstance();
        SNpc* killer = set ? set->FindNpcByID(m_KillerId) : nullptr;
        // A casting killer lands the death at its current hit.
        if (killer && killer != this && killer->IsCasting()) {
            SNpcCombatEFHelper& ef = killer->GetCombatEF();
            SNpcCombatResultDesc result;
            result.m_HitIndex = ef.GetCurLastHit();
            result.m_TargetId = static_cast<uint32_t>(m_Id);
            result.m_Kind = 4;
            result.m_SkillId = ef.GetCurSkill();
            const int32_t values[10] = {pos.x, pos.y, pos.z, I16(msg + 21), I16(msg + 23), I16(msg + 25),
                                        U16(msg + 27), (msg[31] & 15) | direction << 16, -1, -1};
            std::memcpy(result.m_Values, values, sizeof values);
            if (ef.AddCombatResult(result))
                return;
        }
    }
    ChgPos(pos, 5, 1);
    Turn(direction, 1, 1, 1, 0);
    m_DesyncStart = 0;
    m_Action.DoCmd(NPCDO_DEATH, I16(msg + 21), I16(msg + 23), I16(msg + 25), U16(msg + 27));
}

void SNpc::ApplyDodge(const uint8_t* msg)
{
    Turn(U16(msg + 5), 1, 1, 1, 0);
    ChgPos(Pos3(msg + 9), 5, 1);
    m_Action.DoCmd(NPCDO_DODGE, msg[7], msg[8], msg[21], 0);
}

void SNpc::ApplyTurnAction(const uint8_t* msg)
{
    ChgPos(Pos3(msg + 9), 5, 1);
    m_Action.DoCmd(NPCDO_TURN, U16(msg + 5), msg[7], msg[8], 0);
}

void SNpc::ApplyRun(const uint8_t* msg, int32_t p3, int32_t p4)
{
    int32_t x = 0, y = 0, extra = 0;
    SUnpackNpcPos5(msg + 7, x, y, extra);
    StartServerRun(U16(msg + 5), x, y, p3, p4);
}

void SNpc::ApplyRunChecked(const uint8_t* msg, int32_t p3, int32_t p4)
{
    int32_t x = 0, y = 0, distance = 0;
    SUnpackNpcPos(msg + 7, x, y, distance);
    if (!StartServerRun(U16(msg + 5), x, y, p3, p4 | distance * 256))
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
int32_t PlaceForCast(SNpc& npc, const uint8_t* packed, int32_t z, bool stopMover)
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

void SNpc::ApplyCastAt(const uint8_t* msg)
{
    const int32_t skill = PlaceForCast(*this, msg + 22, I32(msg + 18), true);
    if (skill >= 0)
        m_Action.DoCmd(NPCDO_SKILL, skill, I32(msg + 6), I32(msg + 10), I32(msg + 14));
}

void SNpc::ApplyCastAtTarget(const uint8_t* msg)
{
    // z travels times 256 with four flag bits below it.
    const int32_t skill = PlaceForCast(*this, msg + 13, I32(msg + 9) >> 8, true);
    if (skill >= 0)
        m_Action.DoCmd(NPCDO_SKILL, skill, -2, U16(msg + 5), U16(msg + 7));
}

void SNpc::ApplyJumpCast(const uint8_t* msg)
{
    const int32_t skill = PlaceForCast(*this, msg + 29, I32(msg + 18), false);
    if (skill < 0)
        return;
    if (!m_Action.IsMoving()) {
        m_Action.ForceStand();
        m_Action.DoCmd(NPCDO_JUMP, I16(msg + 22), I16(msg + 24), I16(msg + 26), msg[28]);
    }
    m_Action.DoCmd(NPCDO_SKILL, skill, I32(msg + 6), I32(msg + 10), I32(msg + 14));
}

void SNpc::SetCastDir(int32_t direction, int32_t pitch, int32_t third)
{
    if (m_Action.GetCurKind() != NPCDO_SKILL)
        return;
    if (this == SGetLocalPlayerNpc() && !m_Action.CanChgDir())
        return;
    m_Action.RequestCastTurn(direction & 0xFFFF, pitch, third);
}

void SNpc::ApplyCastDir(const uint8_t* msg) { SetCastDir(U16(msg + 5), U16(msg + 7), -1); }

void SNpc::ApplyCastDirAt(const uint8_t* msg)
{
    if (!SIsValidNpcMap(m_MapIndex))
        return;
    PlaceFromServer(Pos3(msg + 9), 5);
    ApplyCastDir(msg);
}

void SNpc::ApplySkillHitAt(const uint8_t* msg)
{
    // The position is shown for the hit; other characters go back to where they were.
    const SLogicVectorBase old = m_Pos;
    ChgPos(Pos3(msg + 19), 0, 1);
    ApplySkillHit(msg);
    if (this != SGetLocalPlayerNpc())
        ChgPos(old, 0, 1);
}

void SNpc::ApplySkillHit(const uint8_t* /*msg*/)
{
    // The skill's cast notice takes no action on this client: nothing to tell the skill list.
}

void SNpc::ApplyCastPush(const uint8_t* msg)
{
    ChgPos(Pos3(msg + 5), 5, 1);
    if (m_Action.GetCurKind() != NPCDO_SKILL)
        return;
    const int32_t distance = I16(msg + 25);
    m_Action.GetMover().SetChannel(1, {I32(msg + 17), I32(msg + 21), 0}, {0, 0, 0}, distance > 0 ? 1 : 0,
                                   distance > 0 ? distance : 0, 0);
}

void SNpc::ApplyGlide(const uint8_t* msg)
{
    switch (msg[5]) {
    case 0:
        PlaceFromServer(Pos3(msg + 6), 5);
        GlideTo(Pos3(msg + 18), I32(msg + 30));
        break;
    case 1:
        m_Action.GlideSync(1, I32(msg + 6));
        break;
    case 2:
        m_Action.GlideSync(2, -1);
        break;
    default:
        break;
    }
}

void SNpc::ApplySpecialAct(const uint8_t* msg)
{
    const int32_t direction = U16(msg + 10);
    Turn(direction, 1, 1, 1, 0);
    PlaceFromServer(Pos3(msg + 13), 5);
    m_Action.DoCmd(NPCDO_SPECIALACTION, msg[5], msg[7] | msg[6] << 8 | 100 << 16, msg[8] | msg[9] << 16,
                   msg[12] | direction << 8);
}

void SNpc::ApplyAttach(const uint8_t* msg) { m_Action.DoCmd(NPCDO_ATTACH, I32(msg + 5), msg[9], msg[10], 0); }

void SNpc::ApplyAttachDone(const uint8_t* msg, bool withPos)
{
    if (!m_Action.IsAttached())
        return;
    if (withPos)
        ChgPos(Pos3(msg + 5), 2, 1);
    m_Action.Release();
}

void SNpc::ApplyJump(const uint8_t* msg)
{
    PlaceFromServer(Pos3(msg + 7), 5);
    if (this != SGetLocalPlayerNpc())
        Turn(U16(msg + 5), 1, 1, 1, 0);
    const int32_t type = msg[25];
    m_Action.DoCmd(NPCDO_JUMP, I16(msg + 19), I16(msg + 21), I16(msg + 23), (type & 15) << 8 | type >> 4);
}

void SNpc::ApplyJumpFix(const uint8_t* msg)
{
    if (GetPosCheck() == 1)
        return;
    m_DesyncStart = 0;
    ChgPos(Pos3(msg + 7), 0, 1);
    if (m_Action.GetCurKind() != NPCDO_JUMP)
        return;
    m_Action.SetJumpVector({I16(msg + 19), I16(msg + 21), I16(msg + 23)});
    m_Action.GetMover().Seek(msg[25]);
    ChgPos(m_Pos, 5, 1);
}

void SNpc::ApplyTransfer(const uint8_t* msg)
{
    TransTo(Pos3(msg + 5), U16(msg + 17), msg[19]);
    m_DesyncStart = 0;
}

void SNpc::ApplyCastEffect(const uint8_t* msg)
{
    const uint32_t targetId = U32(msg + 7);
    const SNpcSet* set = SNpcSet::GetInstance();
    SNpc* target = targetId != 0 && set ? set->FindNpcByID(targetId) : nullptr;
    m_Represent.ClientCastEF(U16(msg + 5), target ? target->GetRepresent().GetNodeId() : 0);
}

void SNpc::ApplyBodyEffect(const uint8_t* msg)
{
    if (msg[5] != 0)
        m_Represent.AddBodyEF(U16(msg + 6), 1, 1);
    else
        m_Represent.RmvBodyEF(U16(msg + 6));
}

void SNpc::ApplyAppear() { m_Action.DoCmd(NPCDO_REVIVE, 0, 0, 0, 0); }

void SNpc::ApplyServerPos(const uint8_t* msg) { m_ServerMarker.SetPos(Pos3(msg + 5)); }

void SNpc::ApplyLook(const uint8_t* msg, uint32_t length)
{
    for (uint32_t pos = 13; length - pos >= 2; pos += 2)
        ChgFigure(msg[pos], msg[pos + 1]);
    for (int32_t i = 0; i < 4; ++i)
        m_Represent.AddBodyEF(U16(msg + 5 + 2 * i), 1, 1);
}

void SNpc::ApplyDirection(int32_t direction)
{
    if (this != SGetLocalPlayerNpc())
        Turn(direction, 0, 0, 1, 0);
}

void SNpc::ApplyMoverChannel(const uint8_t* msg)
{
    // The word at 5 says whether the values are already in 1/1024 units.
    m_Action.GetMover().SetChannel(msg[7], {I16(msg + 8), I16(msg + 10), I16(msg + 12)},
                                   {static_cast<int8_t>(msg[14]), static_cast<int8_t>(msg[15]), I32(msg + 16)}, 0, 0,
                                   I16(msg + 5) != 0 ? 1 : 0);
}

void SNpc::ApplyRoute(const uint8_t* msg)
{
    const SLogicVectorBase target = Pos3(msg + 5);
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

void SNpc::ApplyActionFix(const uint8_t* msg)
{
    const SLogicVectorBase pos = Pos3(msg + 7);
    if (m_Action.GetCurAct() == msg[5]) {
        ChgPos(pos, 5, 1);
        m_Action.GetMover().SeekShown(1, msg[6]);
        m_Action.GetMover().SetChannel0({I16(msg + 19), I16(msg + 21), I16(msg + 23)}, {0, 0, 0});
        return;
    }
    if (Dist3D2(m_Pos, pos) >= 100 * 100)
        ChgPos(pos, 1, 1);
}

// The player's combat part.
#include "client/logic/player_local/player_combat.h"

#include <lua.hpp>

#include <algorithm>
#include <cstring>

#include "client/core/c2s_rpc.h"
#include "client/core/client_graphic.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/npc/damage_pre_data.h"
#include "client/logic/npc/npc.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_unit.h"
#include "client/logic/player_local/player.h"
#include "client/logic/player_local/player_parts.h"
#include "client/logic/player/player_cfg.h"
#include "client/logic/player/skill_list.h"
#include "script/script_call.h"

namespace {

// Calls "OnCombatEvent.<function>"; nothing without the function.
template <class... A>
void RaiseCombatPartEvent(const char* function, const A&... args)
{
    SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath("OnCombatEvent", function), false, nullptr, 0, args...);
}

// Calls a method of "G_CreatureMgr"; its first integer result, 0 when the call fails.
template <class R, class... A>
R CreatureMgrCall(const char* method, const A&... args)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return 0;
    // The colon in the path asks for a method call, so the script function gets G_CreatureMgr
    // itself as its first argument.
    std::string path = std::string("G_CreatureMgr:") + method;
    SScriptCallHelper call(env, path.c_str(), 0);
    R out = 0;
    // A missing function, a refused argument, a failed call and a result that is no number all end
    // as 0, so callers can't tell a failure from a real 0.
    if (!call.IsFound() || !call.PushArg(args...) || !call.Call() || !call.GetResultByIdx(0, out))
        return 0;
    return out;
}

// Calls UserFunc[id] with the arguments; its first result as an integer, fallback when the call
// fails.
template <class... A>
int CombatPartUserFunc(int32_t id, int fallback, const A&... args)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return fallback;
    lua_State* L = env->GetLuaState();
    // The stack height is kept so that each way out below can restore it; the table, the function
    // and any results left on the stack go with one lua_settop.
    const int top = lua_gettop(L);
    lua_getglobal(L, "UserFunc");
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return fallback;
    }
    lua_pushnumber(L, id);
    // The raw lookup skips metamethods: an id without an entry gives nil, which the helper is then
    // expected to report as not found, leading to the fallback.
    lua_rawget(L, -2);
    int out = fallback;
    {
        // The helper takes the function from the top of the stack. It sits in its own block so
        // that it is gone before the stack is cut back beneath it.
        SScriptCallHelper call(env, -1, false);
        if (!call.IsFound() || !call.PushArg(args...) || !call.Call() || !call.GetResultByIdx(0, out))
            out = fallback;
    }
    lua_settop(L, top);
    return out;
}

// Gives -1 without a player configuration. Callers that use the value as a UserFunc id then
// normally find no function and get their fallback.
int32_t PlayerCfgValue(int32_t key)
{
    const SPlayerCfg* cfg = SGetPlayerCfgIni();
    return cfg ? cfg->GetCommon(key) : -1;
}

}  // namespace

// Empties every slot of every formation, then puts the player into slot 0 of formation 0 only. The
// player's id is read here, so it must be set before this call; if the player can't be found the
// slot carries id 0.
void SPlayerCombat::Init(int32_t owner)
{
    m_Owner = owner;
    for (auto& formation : m_Slots)
        for (SSlot& slot : formation)
            slot = SSlot{};
    FreePartner();
    const SPlayer* p = SGetPlayerByIndex(owner);
    m_Slots[0][0] = SSlot{UNIT_PLAYER, p ? p->GetID() : 0, 0, 0};
    m_Robot = 0;
}

// Drops the partner and the owner but leaves the slots filled; the next Init wipes them.
void SPlayerCombat::Reset()
{
    FreePartner();
    m_Owner = -1;
}

void SPlayerCombat::FreePartner()
{
    // The block and the record go together, because the record's data pointer points into the
    // block and would dangle once the block is released.
    m_PartnerBlock.clear();
    m_PartnerBlock.shrink_to_fit();
    m_Partner = SPartner();
}

// Callers pass slot first and formation second, while the array is indexed formation first. The
// getters answer 0 for a pair outside the array, except for the attend id below.
int32_t SPlayerCombat::GetCombatUnitType(int32_t s, int32_t f) const
{
    return IsSlot(s, f) ? m_Slots[f][s].m_Type : 0;
}

uint32_t SPlayerCombat::GetCombatUnitID(int32_t s, int32_t f) const
{
    return IsSlot(s, f) ? m_Slots[f][s].m_UnitId : 0;
}

int32_t SPlayerCombat::GetCombatUnitPos(int32_t s, int32_t f) const
{
    return IsSlot(s, f) ? m_Slots[f][s].m_Pos : 0;
}

int32_t SPlayerCombat::GetCombatAttendId(int32_t s, int32_t f) const
{
    // -1 marks a bad slot or formation, which keeps it apart from 0, the value
    // ClearAllCombatAttendId writes.
    return IsSlot(s, f) ? m_Slots[f][s].m_AttendId : -1;
}

void SPlayerCombat::SetCombatAttendId(int32_t s, int32_t value, int32_t f)
{
    if (IsSlot(s, f))
        m_Slots[f][s].m_AttendId = value;
}

void SPlayerCombat::ClearAllCombatAttendId(int32_t f)
{
    if (f < 0 || f >= FORMATIONS)
        return;
    for (SSlot& slot : m_Slots[f])
        slot.m_AttendId = 0;
}

// Returns the lowest slot with that id, or -1. The slot's type is not compared, so a player's id
// can match as well as a creature's, and id 0 matches a slot that holds no id.
int32_t SPlayerCombat::SearchUnitID(uint32_t id, int32_t f) const
{
    if (f < 0 || f >= FORMATIONS)
        return -1;
    for (int32_t s = 0; s < SLOTS; ++s)
        if (m_Slots[f][s].m_UnitId == id)
            return s;
    return -1;
}

bool SPlayerCombat::IsCreatureJoin(uint32_t id) const
{
    // Searches all formations, and compares the type too, so a player slot with the same number
    // doesn't count as the creature.
    for (const auto& formation : m_Slots)
        for (const SSlot& slot : formation)
            if (slot.m_Type == UNIT_CREATURE && slot.m_UnitId == id)
                return true;
    return false;
}

// A bad formation gives -1 but a bad slot gives 0. The player's slot is worked out from the
// character, a creature's by a script call, so each creature asked for costs one call.
int32_t SPlayerCombat::GetCombatVal(int32_t s, int32_t f) const
{
    if (f < 0 || f >= FORMATIONS)
        return -1;
    if (s < 0 || s >= SLOTS)
        return 0;
    const SSlot& slot = m_Slots[f][s];
    if (slot.m_Type == UNIT_PLAYER) {
        const SPlayer* p = SGetPlayerByIndex(m_Owner);
        const SNpc* npc = p ? p->GetNpc() : nullptr;
        return npc ? npc->CalcCombatVal() : 0;
    }
    if (slot.m_UnitId == 0)
        return 0;
    return CreatureMgrCall<int>("GetFightValue", static_cast<unsigned int>(slot.m_UnitId));
}

int32_t SPlayerCombat::CalcCombatVal(int32_t f) const
{
    if (f < 0 || f >= FORMATIONS)
        return 0;
    int32_t sum = 0;
    // Only creature slots are added; the player's own value is left out. With the player at 500
    // and creatures at 120 and 80 the result is 200.
    for (int32_t s = 0; s < SLOTS; ++s)
        if (m_Slots[f][s].m_Type == UNIT_CREATURE)
            sum += GetCombatVal(s, f);
    return sum;
}

void SPlayerCombat::ArrangeMatrix(int32_t s, int32_t position, int32_t f)
{
    if (!IsSlot(s, f) || m_Slots[f][s].m_Pos == position)
        return;
    // The new position is stored before the refresh and the event, so whatever they read back is
    // already current. Other slots are not checked for the same position: swapping two units takes
    // two calls, and both share a position in between.
    m_Slots[f][s].m_Pos = position;
    if (SPlayer* p = SGetPlayerByIndex(m_Owner))
        p->RefreshCombatVal();
    RaiseCombatPartEvent("OnMatrixPosChged", static_cast<int>(s), static_cast<int>(position), static_cast<int>(f));
    RefreshCapEF(f);
}

void SPlayerCombat::ChgMatrix(int32_t s, int32_t type, uint32_t id, int32_t f)
{
    if (!IsSlot(s, f))
        return;
    SSlot& slot = m_Slots[f][s];
    if (slot.m_Type == type && slot.m_UnitId == id)
        return;
    // The outgoing creature must be released before the slot is overwritten, since its id is only
    // known from the slot. Replacing creature 7 by 9 calls SetCombatCreature with 7 and 0, stores
    // 9, refreshes the combat value, then calls it with 9 and 1.
    if (slot.m_Type == UNIT_CREATURE)
        CreatureMgrCall<int>("SetCombatCreature", static_cast<unsigned int>(slot.m_UnitId), 0, static_cast<int>(f));
    // Only type and id change; the slot keeps its position and attend id for the new unit.
    slot.m_Type = type;
    slot.m_UnitId = id;
    if (SPlayer* p = SGetPlayerByIndex(m_Owner))
        p->RefreshCombatVal();
    if (type == UNIT_CREATURE)
        CreatureMgrCall<int>("SetCombatCreature", static_cast<unsigned int>(id), 1, static_cast<int>(f));
    RaiseCombatPartEvent("OnMatrixSlotChged", static_cast<int>(s), static_cast<int>(type), static_cast<unsigned int>(id),
                         static_cast<int>(f));
    RefreshCapEF(f);
}

void SPlayerCombat::OnCreatureChged()
{
    if (SPlayer* p = SGetPlayerByIndex(m_Owner))
        p->RefreshCombatVal();
}

void SPlayerCombat::RefreshCapEF(int32_t f)
{
    if (f < 0 || f >= FORMATIONS)
        return;
    // Each slot adds at most one id, so the array can't overflow. Ids are packed without gaps: if
    // only slots 0 and 2 are filled, they land in entries 0 and 1.
    uint32_t ids[SLOTS] = {};
    int32_t count = 0;
    const SNpc* local = SGetLocalPlayerNpc();
    for (const SSlot& slot : m_Slots[f]) {
        if (slot.m_Type == UNIT_CREATURE)
            ids[count++] = CreatureMgrCall<unsigned int>("GetManualSkillByID", static_cast<unsigned int>(slot.m_UnitId));
        else if (slot.m_Type == UNIT_PLAYER && local)
            ids[count++] = static_cast<uint32_t>(local->GetSkillList().GetCapSkillId());
    }
    SCapCombatEnv list(ids, count);
    const int32_t func = PlayerCfgValue(PLAYERCFG_CAPSKILL_COMBATREFRESH_FUNCID);
    // The script gets a pointer to a list on this stack frame and may use it only during the call.
    // The effect becomes 0 if the function fails, and the event below is raised even when the
    // value is the same as before.
    m_CapEF = static_cast<uint32_t>(
        CombatPartUserFunc(func, 0, SSCRIPTOBJARG{&list, "SCapCombatEnv"}, static_cast<int>(f)));
    SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath("OnSkillEvent", "CapEf"), false, nullptr, 0,
                     static_cast<unsigned int>(m_CapEF), static_cast<int>(f));
}

int32_t SPlayerCombat::AddPartner(const void* data, int32_t size, int32_t kind)
{
    // There is room for one partner, and a nonzero size means it is taken. A second one is refused
    // with -1 until the first is removed.
    if (m_Partner.m_Size != 0)
        return -1;
    if (size <= 0 || !data)
        return -1;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The bytes are copied, so the caller may free its buffer afterwards. The partner's data
    // pointer refers to this copy and holds only until the block is changed or freed.
    m_PartnerBlock.assign(bytes, bytes + size);
    m_Partner = SPartner();
    m_Partner.m_pData = m_PartnerBlock.data();
    m_Partner.m_Size = static_cast<uint32_t>(size);
    m_Partner.m_Kind = kind;
    return 0;
}

const SPlayerCombat::SPartner* SPlayerCombat::GetPartner(int32_t i) const
{
    return i == 0 && m_Partner.m_Size != 0 ? &m_Partner : nullptr;
}

const char* SPlayerCombat::GetPartnerName(int32_t i) const
{
    const SPartner* partner = GetPartner(i);
    if (!partner || !partner->m_pData || partner->m_Size <= PARTNER_NAME_OFFSET)
        return "";
    // The block is the server's: the name must end inside it.
    const char* name = reinterpret_cast<const char*>(partner->m_pData + PARTNER_NAME_OFFSET);
    // Only the bytes after the name offset are searched for the terminator. With 5 bytes left, a
    // name of 4 characters and a zero is returned, while 5 nonzero bytes give an empty string.
    const size_t room = static_cast<size_t>(partner->m_Size - PARTNER_NAME_OFFSET);
    return std::memchr(name, 0, room) ? name : "";
}

void SPlayerCombat::RmvPartner(int32_t i)
{
    if (i == 0)
        FreePartner();
}

void SPlayerCombat::RmvAllPartner()
{
    FreePartner();
}

int32_t SPlayerCombat::GetCapSkillResetCost() const
{
    SPlayer* p = SGetPlayerByIndex(m_Owner);
    if (!p)
        return 0;
    // Byte 0 of this task value counts the resets already used. The script function sets the price
    // from the player and that count; 0 is also the answer when it fails.
    const int32_t used = p->GetTask().GetTaskValByte(TASK_CAPSKILL_RESETS, 0);
    return CombatPartUserFunc(PlayerCfgValue(PLAYERCFG_CAPSKILL_RESET_COST_FUNCID), 0, SSCRIPTOBJARG{p, "SPlayer"},
                              static_cast<int>(used));
}

void SPlayerCombat::ClearCapSkillTimes()
{
    if (SPlayer* p = SGetPlayerByIndex(m_Owner))
        p->GetTask().ChgTaskValByte(TASK_CAPSKILL_RESETS, 0, 0);
}

int32_t SPlayerCombat::GetLeftSkillResetFreetimes() const
{
    SPlayer* p = SGetPlayerByIndex(m_Owner);
    if (!p)
        return 0;
    // Configured free resets plus attribute 13, less those used: 3 + 2 - 4 leaves 1, while 3 + 0 -
    // 5 is negative and becomes 0. The sum is made in 64 bits so it can't overflow before it is
    // clamped.
    const int64_t left = static_cast<int64_t>(PlayerCfgValue(PLAYERCFG_CAPSKILL_RESET_FREETIME)) +
                         static_cast<int32_t>(p->GetSyncAttr(13)) - p->GetTask().GetTaskValByte(TASK_CAPSKILL_RESETS, 0);
    return static_cast<int32_t>(std::max<int64_t>(0, left));
}

void SPlayerCombat::ReqUseSkill(int32_t unit, uint32_t skill)
{
    const SPlayer* p = SGetPlayerByIndex(m_Owner);
    SLMap* map = p ? p->GetMap() : nullptr;
    if (!map)
        return;
    SCombatMgr& combat = map->GetCombatMgr();
    SCombatUnit* u = combat.GetCombatUnit(combat.GetSelfSide(), unit);
    if (!u || u->IsStrategyBusing())
        return;
    // In this mode the skill is applied at once and only noted with the current step; the server
    // hears of it later through PreparePlay or ReqStep. Otherwise the server is asked and nothing
    // changes here.
    if (combat.IsJurger()) {
        u->ChgStrategy(skill);
        m_Strategies.push_back(SStrategy{unit, skill, combat.GetCurStep()});
        return;
    }
    SPlayerRequest(true, "ReqCbtChgSkill", static_cast<int>(unit), static_cast<unsigned int>(skill));
}

void SPlayerCombat::PreparePlay()
{
    const SPlayer* p = SGetPlayerByIndex(m_Owner);
    SLMap* map = p ? p->GetMap() : nullptr;
    if (!map || !map->GetCombatMgr().IsJurger())
        return;
    // Sends the noted choices one by one in the order they were made, without their steps, then
    // forgets them so that ReqStep doesn't send them again.
    for (const SStrategy& s : m_Strategies)
        SPlayerRequest(false, "ReqCbtChgSkill", static_cast<int>(s.m_Unit), static_cast<unsigned int>(s.m_Skill));
    m_Strategies.clear();
}

void SPlayerCombat::ReqStep()
{
    const SPlayer* p = SGetPlayerByIndex(m_Owner);
    SLMap* map = p ? p->GetMap() : nullptr;
    if (!map)
        return;
    const SCombatMgr& combat = map->GetCombatMgr();
    SC2SRPCCallerDef call("ReqProcGame");
    SScriptValPacker& pack = call.GetPacker();
    // The fight's result, step and identify sum come first, followed by one table per noted
    // choice. Unit 2 choosing skill 40 at step 7 is packed as {2, 40, 7}. After the first failed
    // push nothing more is packed and the call is not made.
    bool ok = pack.PushVal(static_cast<int>(combat.GetResult()), static_cast<int>(combat.GetCurStep()),
                           static_cast<unsigned int>(combat.GetIdentifySum()));
    for (const SStrategy& s : m_Strategies) {
        ok = ok && pack.BeginTable() && pack.PushTableKeyVal(1, static_cast<int>(s.m_Unit)) &&
             pack.PushTableKeyVal(2, static_cast<unsigned int>(s.m_Skill)) &&
             pack.PushTableKeyVal(3, static_cast<int>(s.m_Step)) && pack.EndTable();
    }
    m_Strategies.clear();
    if (ok)
        call.DoCall(true, -1, true);
}

void SPlayerCombat::ReqAcptCapSkill(int32_t a, uint32_t b)
{
    SPlayerRequest(true, "ReqAcptSC", static_cast<int>(a), static_cast<unsigned int>(b));
}

// Only asks the server: the local slots stay as they are until ArrangeMatrix is called.
void SPlayerCombat::ReqArrangeCurMatrix(int32_t s, int32_t position, int32_t f)
{
    if (IsSlot(s, f))
        SPlayerRequest(false, "ReqChgMPos", static_cast<int>(s), static_cast<int>(position), static_cast<int>(f));
}

// Likewise only a request; the slot itself changes in ChgMatrix.
void SPlayerCombat::ReqChgCurMatrixSlot(int32_t s, int32_t type, uint32_t id, int32_t f)
{
    if (IsSlot(s, f))
        SPlayerRequest(false, "ChgMPart", static_cast<int>(s), static_cast<int>(type), static_cast<unsigned int>(id),
                       static_cast<int>(f));
}

void SPlayerCombat::ReqRobot(int32_t flag)
{
    const SPlayer* p = SGetPlayerByIndex(m_Owner);
    SLMap* map = p ? p->GetMap() : nullptr;
    if (!map)
        return;
    // The flag is stored before the combat manager refreshes its robot state, so that the refresh
    // can see the new value. Without a map the flag is not stored at all.
    m_Robot = flag;
    map->GetCombatMgr().RefreshRobotState();
    RaiseCombatPartEvent("RobotEnabled", static_cast<unsigned int>(flag));
}

// A character's skill list.
#include "client/logic/player/skill_list.h"

#include <climits>

#include "client/core/c2s_rpc.h"
#include "client/core/logic_world.h"
#include "client/core/user_func_mgr.h"
#include "client/logic/player/skill_events.h"
#include "client/logic/player/skill_link.h"
#include "client/logic/player/skill_mgr.h"
#include "client/logic/player/skill_records.h"
#include "client/logic/player/skill_tables.h"
#include "client/logic/player/skill_template.h"
#include "system/time.h"
#include "client/core/record_schema.h"

namespace {

// Keeps the skills one character holds in a map from id to pooled object, along with its points,
// shortcut slots and two walk cursors. The Req methods and LevelUpSkill only send requests to the
// server; the Process, Do and Apply methods make the changes here and tell the scripts when the
// owner is the client's own player. NewSkill puts a skill in the map and RemoveSkill takes one
// out, each running the hook that keeps the basic and cap ids in step. A passive skill in slot
// group 1 counts as in use, so a level change detaches and reapplies it. Init has to set the owner
// first.
template <class... A>
bool SkillRequest(bool ensure, const char* function, const A&... values)
{
    SC2SRPCCallerDef call(function);
    // The values go in argument order, and a failed push drops the request before it is sent.
    if (!call.PushVal(values...))
        return false;
    return call.DoCall(ensure, 10000, true);
}

// Raw sends of the owner's requests are held while the guard lives.
class SSkillHoldSend {
public:
    explicit SSkillHoldSend(int32_t owner) : m_Owner(owner) { SGetSkillNpcLink().HoldSend(m_Owner, true); }
    // Covers the early returns: a method that leaves halfway still ends the hold.
    ~SSkillHoldSend() { Release(); }
    // May be called before the scope ends. The owner then becomes -1, so the destructor's second
    // call does not end the hold again.
    void Release()
    {
        if (m_Owner >= 0)
            SGetSkillNpcLink().HoldSend(m_Owner, false);
        m_Owner = -1;
    }
    // A copy would end the same hold a second time, so copying is ruled out.
    SSkillHoldSend(const SSkillHoldSend&) = delete;
    SSkillHoldSend& operator=(const SSkillHoldSend&) = delete;

private:
    int32_t m_Owner;
};

}  // namespace

// Resets the counters, ids and slots but leaves the skill map alone; Clear is what empties that.
void SNpcSkillList::Init(int32_t owner)
{
    m_Owner = owner;
    m_SkillPoints = 0;
    m_BasicSkill = 0;
    m_CapSkill = 0;
    m_CapResult = 0;
    for (auto& group : m_Slots)
        for (int32_t& s : group)
            s = 0;
    m_ResetCount = 0;
    // A negative cursor makes NextInteratorMainSeries return null until BeginInteratorMainSeries
    // has run.
    m_SeriesCursor = -1;
    m_SeriesId = 0;
}

// Goes straight to the pool, without the removal hook or events. The slots and the basic and cap
// ids keep their values until Init zeroes them.
void SNpcSkillList::Clear()
{
    for (auto& kv : m_Skills)
        SSkillMgr::DestorySkill(kv.second);
    m_Skills.clear();
    // Clearing the map invalidates a cursor that stood on an entry; at the end, NextInterator
    // returns null.
    m_Iter = m_Skills.end();
}

bool SNpcSkillList::IsClientPlayer() const { return SGetSkillNpcLink().IsClientPlayer(m_Owner); }

SSkill* SNpcSkillList::FindSkill(int32_t id) const
{
    // Slots and the basic and cap ids use 0 for none, so their values can be passed in unchecked
    // and give null.
    if (id < 1 || id > SKILL_ID_MAX)
        return nullptr;
    return FindSameSubSkill(id);
}

SSkill* SNpcSkillList::FindSameSubSkill(int32_t id) const
{
    // A negative id turns into a very large key, which matches nothing because CreateSkill refuses
    // ids below 1.
    const auto it = m_Skills.find(static_cast<uint32_t>(id));
    return it == m_Skills.end() ? nullptr : it->second;
}

SSkill* SNpcSkillList::NewSkill(int32_t id, int32_t state)
{
    // Both refusals come before the pool is asked, so no object has to be given back. With 256
    // skills held the next one is refused.
    if (m_Skills.count(static_cast<uint32_t>(id)) || m_Skills.size() >= MAX_SKILLS)
        return nullptr;
    SSkill* skill = SSkillMgr::CreateSkill(id, state);
    if (!skill)
        return nullptr;
    skill->SetOwner(m_Owner);
    // The map entry is made before the hook runs, so whatever the hook reaches can already find
    // the skill by id.
    m_Skills[static_cast<uint32_t>(id)] = skill;
    OnSkillAdded(skill);
    return skill;
}

// Records the skill as the basic one (function 1) or the cap one (function 3). A later skill of
// the same kind replaces the recorded id.
void SNpcSkillList::OnSkillAdded(SSkill* skill)
{
    if (!skill)
        return;
    ISkillNpcLink& link = SGetSkillNpcLink();
    const int32_t def = skill->GetDefFunc();
    if (def == 1) {
        m_BasicSkill = skill->GetId();
    } else if (def == 3) {
        m_CapSkill = skill->GetId();
        if (link.HasPlayer(m_Owner))
            link.RefreshCapEF(m_Owner);
    }
    if (skill->IsUsable() && IsClientPlayer())
        link.RegFuncSkill(skill->GetId());
}

void SNpcSkillList::OnSkillRemoved(SSkill* skill)
{
    if (!skill)
        return;
    const int32_t def = skill->GetDefFunc();
    // The id is cleared only if it is the one recorded. If basic skill 5 was followed by basic
    // skill 9, removing 5 leaves 9 in place.
    if (def == 1 && m_BasicSkill == skill->GetId())
        m_BasicSkill = 0;
    else if (def == 3 && m_CapSkill == skill->GetId())
        m_CapSkill = 0;
    if (IsClientPlayer())
        SGetSkillNpcLink().UnregFuncSkill(skill->GetId());
}

// A skill that is already held makes this return false and keeps its present level and state.
bool SNpcSkillList::AddSkill(int32_t id, int32_t state, int32_t level)
{
    SSkill* skill = NewSkill(id, state);
    if (!skill)
        return false;
    // The level is set after the added hook has run but before the event, so the script sees the
    // final level.
    skill->SetLevel(level);
    if (state == SKILL_STATE_USABLE && IsClientPlayer())
        SRaiseSkillAddEvent(skill);
    return true;
}

void SNpcSkillList::RemoveSkill(int32_t id)
{
    const auto it = m_Skills.find(static_cast<uint32_t>(id));
    if (it == m_Skills.end())
        return;
    SSkill* skill = it->second;
    // Erasing invalidates the cursor only if it stands on this entry. Moving it on first lets a
    // BeginInterator walk continue across the removal.
    if (m_Iter == it)
        ++m_Iter;
    m_Skills.erase(it);
    // The hook reads the skill's function and id, so it must run before the object returns to the
    // pool. The event after that carries only the id.
    OnSkillRemoved(skill);
    SSkillMgr::DestorySkill(skill);
    if (IsClientPlayer())
        SRaiseSkillEvent("RmvSkill", id);
}

// Carries out one level-up: pays the points, raises the level and reports it. The limits in
// ChkLevelUpCond are not tested again here.
void SNpcSkillList::ProcessSkillLevelUp(int32_t id)
{
    SSkill* skill = FindSkill(id);
    if (!skill)
        return;
    ISkillNpcLink& link = SGetSkillNpcLink();
    SSkillHoldSend hold(m_Owner);
    if (!link.HasPlayer(m_Owner) || !skill->HasRow())
        return;
    const int32_t cost = skill->GetLvUpCost(skill->GetLevel() + 1);
    // A cost below 1 is free. With 5 points and a cost of 3, 2 remain; with 2 points the method
    // leaves and nothing has changed.
    if (cost >= 1) {
        if (m_SkillPoints < cost)
            return;
        m_SkillPoints -= cost;
        if (IsClientPlayer())
            SRaiseSkillEvent("SkillPointChged", m_SkillPoints);
    }
    SetSkillLevel(skill, skill->GetLevel() + 1);
    link.OnStatusCommonEvent(m_Owner, 9, id);
    // The hold ends before the event, so raw sends made by the script's handler are not held back.
    hold.Release();
    if (IsClientPlayer())
        SRaiseSkillEvent("LvUpSkill", id);
}

int32_t SNpcSkillList::CanCastSkill(int32_t id, int32_t x, int32_t y, int32_t z, int32_t flags, SSkillCastOut* out,
                                    SSkill** outSkill)
{
    SSkill* skill = FindSkill(id);
    // Written even when the skill is not held, so the caller gets null instead of a stale pointer.
    if (outSkill)
        *outSkill = skill;
    return skill ? skill->CanCast(m_Owner, x, y, z, flags, out) : SKILL_CAST_COMMONFAILED;
}

// Runs the script function named in the skill's template row, with the character and the skill as
// arguments. A number below 1 means there is none.
void SNpcSkillList::DetachPassive(SSkill* skill)
{
    const int32_t func = SGetSkillTemplateRow(skill->GetId()).GetInt(SKILLT_PASSIVE_STATUSDETTACH);
    if (func >= 1)
        SCallSkillUserFunc(func, nullptr, SSCRIPTOBJARG{SGetSkillNpcLink().GetNpc(m_Owner), "SNpc"},
                           SSCRIPTOBJARG{skill, "SSkill"});
}

void SNpcSkillList::ApplyPassiveInCombat(SSkill* skill)
{
    // The passive has to pass its own cast check first. If it fails, no status is applied and the
    // caller is not told.
    if (skill->CanCast(m_Owner, 0, 0, 0, 7, nullptr) == SKILL_CAST_SUCCESS)
        skill->ApplyInCombatStatus(3, m_Owner, m_Owner);
}

void SNpcSkillList::SetSkillLevel(SSkill* skill, int32_t level)
{
    if (!skill)
        return;
    // Decided once, before the level changes, so the detach and the later apply always come as a
    // pair.
    const bool passiveInUse = IsSkillPassiveUsing(skill->GetId()) && skill->IsPassive();
    // The script receives the skill itself, so detaching has to happen while it still has the old
    // level, and applying once it has the new one.
    if (passiveInUse)
        DetachPassive(skill);
    const int32_t old = skill->GetLevel();
    skill->SetLevel(level);
    // The event carries the level change less the extra level: going from 3 to 5 with 1 extra
    // gives 5 - 3 - 1 = 1. The 64-bit start keeps the subtraction from overflowing.
    if (IsClientPlayer())
        SRaiseSkillEvent("SkillChged", skill->GetId(),
                         static_cast<int32_t>(int64_t{level} - old - skill->GetExtraLevel()));
    if (passiveInUse)
        ApplyPassiveInCombat(skill);
}

void SNpcSkillList::SetSkillPoints(int32_t points)
{
    m_SkillPoints = points;
    if (IsClientPlayer())
        SRaiseSkillEvent("SkillPointChged", points);
}

bool SNpcSkillList::ModSkillPoint(int32_t d)
{
    if (d != 0) {
        // Unsigned addition wraps where signed addition would be undefined: INT32_MAX plus 1
        // becomes INT32_MIN.
        m_SkillPoints = static_cast<int32_t>(static_cast<uint32_t>(m_SkillPoints) + static_cast<uint32_t>(d));
        if (IsClientPlayer())
            SRaiseSkillEvent("SkillPointChged", m_SkillPoints);
    }
    return true;
}

// Asks script function 201 of the UserFunc table for the price, passing the player and the number
// of resets so far. Without a player, an environment or a successful call the result is 0.
int32_t SNpcSkillList::GetResetCost() const
{
    void* player = SGetSkillNpcLink().GetPlayer(m_Owner);
    if (!player)
        return 0;
    int cost = 0;
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return 0;
    lua_State* L = env->GetLuaState();
    const int top = lua_gettop(L);
    lua_getglobal(L, "UserFunc");
    if (lua_istable(L, -1)) {
        lua_pushnumber(L, 201);
        // With the key on top, the table is at -2; the raw get replaces the key by the function,
        // which the helper then finds at -1.
        lua_rawget(L, -2);
        SScriptCallHelper call(env, -1, false);
        // A call that fails partway may have touched the cost, so it is set back to 0.
        if (!(call.PushArg(SSCRIPTOBJARG{player, "SPlayer"}, m_ResetCount) && call.Call() &&
              call.GetResultByIdx(0, cost)))
            cost = 0;
    }
    // Drops the global, the function and anything left by the call in one step, so each path
    // leaves the Lua stack as it was.
    lua_settop(L, top);
    return cost;
}

bool SNpcSkillList::ReqResetPoints()
{
    ISkillNpcLink& link = SGetSkillNpcLink();
    // Money equal to the cost is enough. Nothing is paid here; DoResetPoints takes the money.
    if (!link.GetNpc(m_Owner) || !link.HasPlayer(m_Owner) || link.GetPlayerMoney(m_Owner) < GetResetCost())
        return false;
    SC2SRPCCallerDef call("ReqSRst");
    return call.DoCall(true, 10000, true);
}

// With check set the player pays first and a failed payment stops the reset; without it the reset
// is free.
void SNpcSkillList::DoResetPoints(bool check)
{
    ISkillNpcLink& link = SGetSkillNpcLink();
    SSkillHoldSend hold(m_Owner);
    if (!link.HasPlayer(m_Owner))
        return;
    if (check && !link.PlayerPay(m_Owner, GetResetCost()))
        return;
    int64_t refund = 0;
    for (auto& kv : m_Skills) {
        SSkill* skill = kv.second;
        if ((skill->GetSpecialFlag() & 0x200) == 0)
            continue;
        // The refund depends on the current total level, so it is taken before the skill drops to
        // level 1. The 64-bit sum leaves room for many large refunds.
        refund += SGetSkillLvRefund(skill->GetTotalLevel());
        SetSkillLevel(skill, 1);
    }
    if (refund != 0) {
        // Refunds of levels past the table are huge; the points stop at the int range.
        const int64_t points = m_SkillPoints + refund;
        m_SkillPoints = static_cast<int32_t>(points > INT32_MAX ? INT32_MAX : points);
        if (IsClientPlayer())
            SRaiseSkillEvent("SkillPointChged", m_SkillPoints);
    }
    // Counted even when nothing was refunded. GetResetCost passes this number to the script, so it
    // must rise only after the payment.
    ++m_ResetCount;
    hold.Release();
    if (IsClientPlayer())
        SRaiseSkillEvent("OnPointsReset");
}

int32_t SNpcSkillList::GetAveMaxLv(int32_t id) const
{
    const STabConfigQueryer row = SGetSkillTemplateRow(id);
    // An unknown skill has maximum 0, which makes ChkLevelUpCond refuse every level from 1 up.
    return row.IsValid() ? row.GetInt(SKILLT_MAX_LV) : 0;
}

bool SNpcSkillList::ChkLevelUpCond(int32_t id) const
{
    const SSkill* skill = FindSkill(id);
    ISkillNpcLink& link = SGetSkillNpcLink();
    if (!skill || !link.HasPlayer(m_Owner))
        return false;
    const int32_t next = skill->GetLevel() + 1;
    // The next level must fit both the table's maximum and 120: at level 120 with a table maximum
    // of 150, 121 is refused. Skill points are left to CanLevelUpSkill.
    return next <= GetAveMaxLv(id) && next <= MAX_LEVEL && link.GetLevel(m_Owner) >= skill->GetLvUpReqOnetime(next) &&
           skill->IsUsable();
}

bool SNpcSkillList::CanLevelUpSkill(int32_t id) const
{
    if (!ChkLevelUpCond(id))
        return false;
    // Not null here, because ChkLevelUpCond has just found the same skill.
    const SSkill* skill = FindSkill(id);
    const int32_t cost = skill->GetLvUpCost(skill->GetLevel() + 1);
    return cost < 1 || m_SkillPoints >= cost;
}

// Checks locally, then asks the server. The level itself rises only in ProcessSkillLevelUp.
bool SNpcSkillList::LevelUpSkill(int32_t id, int32_t value)
{
    ISkillNpcLink& link = SGetSkillNpcLink();
    if (link.GetType(m_Owner) != 0 || !link.HasPlayer(m_Owner) || !CanLevelUpSkill(id))
        return false;
    return SendReqSkillLevelUp(id, value);
}

bool SNpcSkillList::SendReqSkillLevelUp(int32_t id, int32_t value)
{
    return SkillRequest(true, "SkillLvUp", static_cast<uint32_t>(id), value);
}

bool SNpcSkillList::ReqRmvSkill(int32_t id)
{
    ISkillNpcLink& link = SGetSkillNpcLink();
    if (link.GetType(m_Owner) != 0 || !link.HasPlayer(m_Owner))
        return false;
    return SkillRequest(false, "ReqRmvSkill", static_cast<uint32_t>(id));
}

bool SNpcSkillList::ReqChgUsingSkill(int32_t group, int32_t slot, int32_t id, int32_t oldSlot)
{
    ISkillNpcLink& link = SGetSkillNpcLink();
    // The target slot must be a real one here, while DoChgUsingSkill also takes -1. An old slot of
    // -1 means the skill comes from no slot.
    if (!link.GetNpc(m_Owner) || !link.HasPlayer(m_Owner) || group < 0 || group >= GROUPS || slot < 0 ||
        slot >= SLOTS || oldSlot < -1 || oldSlot >= SLOTS)
        return false;
    return SkillRequest(true, "ReqSChgSlot", group, slot, static_cast<uint32_t>(id), oldSlot);
}

// Places, moves, swaps or removes a skill. With 7 in slot 2 and 9 in slot 4, the call (group, 2,
// 9, 4) empties slot 4, writes 9 to slot 2 and puts 7 in slot 4.
void SNpcSkillList::DoChgUsingSkill(int32_t group, int32_t slot, int32_t id, int32_t oldSlot)
{
    if (group < 0 || group >= GROUPS || slot < -1 || slot >= SLOTS || oldSlot < -1 || oldSlot >= SLOTS)
        return;
    const bool events = IsClientPlayer();
    // Read before any write, because the swap and the passive handling below both need the
    // displaced id.
    const int32_t old = slot >= 0 ? m_Slots[group][slot] : 0;
    if (oldSlot >= 0) {
        // Emptying an empty slot changes nothing and raises nothing.
        const bool held = m_Slots[group][oldSlot] != 0;
        m_Slots[group][oldSlot] = 0;
        if (events && held)
            SRaiseSkillEvent("OnUsingSlotChged", group, oldSlot, 0);
    }
    if (slot >= 0) {
        m_Slots[group][slot] = id;
        if (events)
            SRaiseSkillEvent("OnUsingSlotChged", group, slot, id);
        if (oldSlot >= 0) {
            m_Slots[group][oldSlot] = old;
            if (events)
                SRaiseSkillEvent("OnUsingSlotChged", group, oldSlot, old);
        }
    }
    SSkill* oldSkill = old != 0 ? FindSkill(old) : nullptr;
    SSkill* skill = FindSkill(id);
    // Writing 0 over a passive skill takes it out of use, so its status is detached.
    if (old != 0 && id == 0 && oldSkill && oldSkill->IsPassive()) {
        DetachPassive(oldSkill);
    } else if (skill && skill->IsPassive()) {
        // No target slot means the skill was taken off the bar. No old slot means it has just come
        // into use. A move between two slots does neither, since the status already runs.
        if (slot < 0)
            DetachPassive(skill);
        if (oldSlot < 0)
            ApplyPassiveInCombat(skill);
    }
}

int32_t SNpcSkillList::GetUsingSkillId(int32_t group, int32_t slot) const
{
    return group >= 0 && group < GROUPS && slot >= 0 && slot < SLOTS ? m_Slots[group][slot] : 0;
}

bool SNpcSkillList::IsSkillPassiveUsing(int32_t id) const
{
    // Only group 1 counts. Empty slots hold 0, so pass the id of a real skill.
    for (int32_t s : m_Slots[1])
        if (s == id)
            return true;
    return false;
}

// Detaches and applies again, so the status is built anew from the skill's present values.
void SNpcSkillList::RefreshSkillPassive(SSkill* skill)
{
    if (!skill || !IsSkillPassiveUsing(skill->GetId()) || !skill->IsPassive())
        return;
    DetachPassive(skill);
    ApplyPassiveInCombat(skill);
}

// Runs the combat effect function of each slotted skill in all groups. A skill that sits in two
// slots has its function run twice.
void SNpcSkillList::OnCombatPrepare()
{
    SNpc* npc = SGetSkillNpcLink().GetNpc(m_Owner);
    for (const auto& group : m_Slots) {
        for (int32_t id : group) {
            SSkill* skill = FindSkill(id);
            if (!skill)
                continue;
            const int32_t func = SGetSkillTemplateRow(id).GetInt(SKILLT_COMBATEFFECT_ID);
            if (func > 0)
                SCallSkillUserFunc(func, nullptr, SSCRIPTOBJARG{npc, "SNpc"}, SSCRIPTOBJARG{skill, "SSkill"});
        }
    }
}

void SNpcSkillList::AddSkillToGroup(int32_t group, int32_t id, int32_t level)
{
    if (group < 0 || group >= GROUPS)
        return;
    // The result is ignored on purpose of the steps below: a skill that was already held can still
    // be given a slot.
    AddSkill(id, SKILL_STATE_USABLE, level);
    for (int32_t s : m_Slots[group])
        if (s == id)
            return;
    // Takes the lowest empty slot: with 7, 0, 3, 0, 0, 0 in the group, the new skill goes to slot
    // 1. In a full group it stays held without a slot.
    for (int32_t slot = 0; slot < SLOTS; ++slot) {
        if (m_Slots[group][slot] == 0) {
            DoChgUsingSkill(group, slot, id, -1);
            return;
        }
    }
}

// Sums over slots, not over held skills: an unslotted skill adds nothing and one in two slots adds
// twice.
int32_t SNpcSkillList::GetTotalCombatVal() const
{
    int32_t sum = 0;
    for (const auto& group : m_Slots)
        for (int32_t id : group)
            if (const SSkill* skill = FindSkill(id))
                sum += skill->GetCombatVal();
    return sum;
}

int32_t SNpcSkillList::GetCapSkillLv() const
{
    const SSkill* skill = FindSkill(m_CapSkill);
    return skill ? skill->GetTotalLevel() : 0;
}

void SNpcSkillList::AcptCapSkill()
{
    if (SGetSkillNpcLink().GetNpc(m_Owner))
        m_CapResult = 0;
}

SSkill* SNpcSkillList::FindSkillByDefFunc(int32_t type) const
{
    // The map is ordered by id, so the lowest matching id wins.
    for (const auto& kv : m_Skills)
        if (kv.second->IsUsable() && kv.second->HasRow() && kv.second->GetDefFunc() == type)
            return kv.second;
    return nullptr;
}

// The list has a single cursor, so starting a second walk ends the first.
SSkill* SNpcSkillList::BeginInterator()
{
    m_Iter = m_Skills.begin();
    return NextInterator();
}

SSkill* SNpcSkillList::NextInterator()
{
    if (m_Iter == m_Skills.end())
        return nullptr;
    SSkill* skill = m_Iter->second;
    // The cursor moves on before the skill is returned, so the caller may remove that skill and go
    // on.
    ++m_Iter;
    return skill;
}

int32_t SNpcSkillList::GetMainSeriesNum() const
{
    ISkillNpcLink& link = SGetSkillNpcLink();
    return link.HasPlayer(m_Owner) ? SGetProfSeriesCount(link.GetProfession(m_Owner), 0) : 0;
}

int32_t SNpcSkillList::GetMainSeriesId(int32_t i) const
{
    ISkillNpcLink& link = SGetSkillNpcLink();
    return link.HasPlayer(m_Owner) ? SGetProfSeriesId(link.GetProfession(m_Owner), 0, i) : 0;
}

int32_t SNpcSkillList::GetMainSeriesSkillCnt(int32_t series) const { return SGetMainSeriesSkillCnt(series); }
int32_t SNpcSkillList::GetMainSeriesSkill(int32_t series, int32_t i) const { return SGetMainSeriesSkill(series, i); }

const char* SNpcSkillList::GetMainSeriesName(int32_t series) const
{
    // Gives an empty string, not null, when there is no player.
    return SGetSkillNpcLink().HasPlayer(m_Owner) ? SGetMainSeriesName(series) : "";
}

const char* SNpcSkillList::GetMainSeriesIcon(int32_t series) const
{
    return SGetSkillNpcLink().HasPlayer(m_Owner) ? SGetMainSeriesIcon(series) : "";
}

// Starts a walk of the series after skipping the first count held skills. If it lists 11, 12, 13
// and 11 and 13 are held, a count of 1 stops the cursor at index 1, and the next held skill is 13.
void SNpcSkillList::BeginInteratorMainSeries(int32_t series, int32_t count)
{
    m_SeriesCursor = 0;
    m_SeriesId = series;
    const int32_t n = SGetMainSeriesSkillCnt(series);
    int32_t passed = 0;
    while (passed < count && m_SeriesCursor < n) {
        if (FindSkill(SGetMainSeriesSkill(series, m_SeriesCursor)))
            ++passed;
        ++m_SeriesCursor;
    }
}

SSkill* SNpcSkillList::NextInteratorMainSeries()
{
    if (m_SeriesCursor < 0)
        return nullptr;
    const int32_t n = SGetMainSeriesSkillCnt(m_SeriesId);
    while (m_SeriesCursor < n) {
        // The cursor advances even past entries that are rejected, so each call resumes behind the
        // last one looked at.
        SSkill* skill = FindSkill(SGetMainSeriesSkill(m_SeriesId, m_SeriesCursor++));
        if (skill && skill->IsUsable() && skill->HasRow())
            return skill;
    }
    return nullptr;
}

void SNpcSkillList::OpenLearnSkill(int32_t a, int32_t b, int32_t c, int32_t d)
{
    SRaiseSkillEvent("OpenLearn", a, b, static_cast<uint32_t>(c), d);
}

bool SNpcSkillList::IsCurCanLearn(int32_t id) const
{
    // For a held skill its own state decides; the template's initial setting counts only for one
    // not yet held.
    if (const SSkill* skill = FindSkill(id))
        return skill->IsUsable();
    const STabConfigQueryer row = SGetSkillTemplateRow(id);
    return row.IsValid() && row.GetInt(SKILLT_INITUSABLE) != 0;
}

void SNpcSkillList::ModExtraAtkWidth(int32_t id, int32_t v)
{
    // Like the other Mod methods below, this does nothing when the skill is not held.
    if (SSkill* s = FindSameSubSkill(id))
        s->ChgExtraWidth(v);
}
void SNpcSkillList::ModExtraAtkRadius(int32_t id, int32_t v)
{
    if (SSkill* s = FindSameSubSkill(id))
        s->ChgExtraRadius(v);
}
void SNpcSkillList::ModExtraAtkAngle(int32_t id, int32_t degrees)
{
    if (SSkill* s = FindSameSubSkill(id))
        s->ChgExtraAngle(degrees);
}
void SNpcSkillList::ModExtraFlags(int32_t id, int32_t bits, bool on)
{
    if (SSkill* s = FindSameSubSkill(id))
        s->ChgExtraFlags(bits, on);
}
void SNpcSkillList::ModScriptExtra(int32_t id, int32_t i, int32_t delta)
{
    if (SSkill* s = FindSameSubSkill(id))
        s->ChgScriptExtra(i, delta);
}
void SNpcSkillList::ModExtraAtkHurtAway(int32_t id, int32_t a, int32_t b, int32_t c, int32_t d)
{
    SSkill* s = FindSameSubSkill(id);
    if (!s)
        return;
    const int32_t v[4] = {a, b, c, d};
    // The four values go to consecutive indexes starting at SKILL_XV_HURT_AWAY, so c lands at
    // offset 2.
    for (int32_t k = 0; k < 4; ++k)
        s->ChgScriptExtra(SKILL_XV_HURT_AWAY + k, v[k]);
}
void SNpcSkillList::ModTriggerFlag(int32_t id, int32_t index, bool on)
{
    if (SSkill* s = FindSameSubSkill(id))
        s->ChgHitMaskBit(index, on);
}

// The skills are created before the slots are filled, because DoChgUsingSkill must find a passive
// skill in the map to apply it.
void SNpcSkillList::ApplySkillListMsg(const SRecordValues& v)
{
    using namespace SSkillRecords;
    const SSkillListMsg r = SRecordAs<SSkillListMsg>(v);
    m_SkillPoints = r.points;
    m_ResetCount = static_cast<int32_t>(r.resets);
    m_CapResult = static_cast<int32_t>(r.cap);
    const bool local = SGetSkillNpcLink().IsClientPlayer(m_Owner);
    r.skills.Each<SHeld>([this, local](const SHeld& e) {
        const int32_t id = static_cast<int16_t>(e.id);
        const int32_t state = static_cast<int32_t>(e.state);
        SSkill* skill = NewSkill(id, state);
        // An entry for a skill already held is skipped whole, and its level and cooldown stay as
        // they were.
        if (!skill)
            return;
        skill->SetLevel(static_cast<int32_t>(e.level));
        // The record carries the time left, the skill keeps the end time: 2500 ms left at clock
        // 10000 ends at 12500.
        skill->SetCoolDownEnd(SGetMilliSecondes() + static_cast<uint32_t>(e.cooldown));
        if (local && state == SKILL_STATE_USABLE)
            SRaiseSkillAddEvent(skill);
    });
    int32_t cell = 0;
    r.cells.Each<SCell>([this, &cell](const SCell& e) {
        // Cells run group by group: cell 8 is group 1, slot 2. Cells beyond the 30 of the grid are
        // ignored.
        if (cell < GROUPS * SLOTS) {
            DoChgUsingSkill(cell / SLOTS, cell % SLOTS, static_cast<int32_t>(e.skill), -1);
            ++cell;
        }
    });
}

bool SNpcSkillList::ApplySkillValuesMsg(const SRecordValues& v)
{
    SSkill* skill = FindSkill(static_cast<int16_t>(SRecordAs<SSkillRecords::SSkillValuesMsg>(v).skill));
    if (!skill)
        return false;
    // The whole record is handed on, since only the skill id is read here.
    skill->ApplySvrValues(m_Owner, v);
    return true;
}

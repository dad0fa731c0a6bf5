// The combat manager: life cycle, ticks, rounds and the action queue, random numbers, lookups
// and fight properties. Results and the server's messages are in combat_result.cpp.
#include "client/logic/combat/combat_mgr.h"

#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "base/ef_stat.h"
#include "base/output.h"
#include "client/core/client_log.h"
#include "client/core/client_graphic.h"
#include "client/core/logic_world.h"
#include "client/logic/npc/damage_pre_data.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_ai.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/combat/combat_script.h"
#include "client/logic/combat/combat_unit.h"
#include "client/logic/combat/combat_world.h"
#include "client/logic/player/player_cfg.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "client/logic/player/skill.h"
#include "client/logic/player/skill_events.h"
#include "client/logic/player/skill_list.h"
#include "client/logic/player/skill_mgr.h"
#include "system/time.h"

namespace {

// One switch for every manager in the process: EnableLog sets it and ScheduleRound reads it before
// writing the sorted queue.
bool g_CombatLog = false;

// The AI type of robot-driven fighters.
constexpr uint32_t kRobotAIType = 19;
// Performance counter of the manager's tick.
constexpr uint32_t kCombatTickCounter = 5;
// A judge waits for the queue head at most this long (seconds).
constexpr int64_t kQueueWaitLimit = 20;
// Milliseconds, because Step compares it with the difference of two SGetMilliSecondes readings.
constexpr uint32_t kCameraSwitchGap = 2000;
constexpr uint32_t kEndWaitLimit = 6000;
// Counts one character for the terminator, so WriteLog keeps at most 8191 characters of a record.
constexpr int32_t kLogLimit = 8192;
// The globals a combat script chunk sees: all but the file, process, debug and loader access.
constexpr const char* kSandboxMaker =
    "local g = _G\n"
    "local blocked = { os = true, io = true, debug = true, package = true, require = true, module = true,\n"
    "  dofile = true, loadfile = true, loadstring = true, load = true, setfenv = true, getfenv = true,\n"
    "  newproxy = true, collectgarbage = true }\n"
    "return setmetatable({}, { __index = function(_, k) if blocked[k] then return nil end return g[k] end })\n";

// Null while there is no logic world, so callers test the result before use.
SClientPlayerCtrMgr* MgrPlayerCtr()
{
    SClientLogicWorld* world = SGetLogicWorld();
    return world ? world->m_pClientPlayerCtrMgr : nullptr;
}

SSkillMgr* MgrSkillModule()
{
    SClientLogicWorld* world = SGetLogicWorld();
    return world ? world->m_pSkillMgr : nullptr;
}

// The fighters of a side as a list that scripts run from the steps cannot pull away: each is
// checked against the side again before use.
std::vector<std::pair<uint32_t, SCombatUnit*>> SnapshotSide(const SCombatMgr::SSide* side)
{
    // The pairs are copied by value and a null side gives an empty list. The pointers in the copy
    // are not kept alive by it, which is why StillOnSide comes first in the loops below.
    std::vector<std::pair<uint32_t, SCombatUnit*>> units;
    if (side)
        units.assign(side->begin(), side->end());
    return units;
}

// Compares the key and the pointer without dereferencing the fighter, so it can be asked about one
// that was already freed. An id that now belongs to a different fighter fails too.
bool StillOnSide(const SCombatMgr::SSide* side, const std::pair<uint32_t, SCombatUnit*>& entry)
{
    if (!side)
        return false;
    const auto it = side->find(entry.first);
    return it != side->end() && it->second == entry.second;
}

// The team user function of the skill for one character.
void CallTeamFunc(SSkill* skill, SNpc* owner, SNpc* npc, int32_t count, bool arrange)
{
    const int32_t func = skill ? skill->GetTeamFunc() : 0;
    if (func == 0 || !owner || !npc)
        return;
    SCallSkillUserFunc(func, nullptr, SSCRIPTOBJARG{owner, "SNpc"}, SSCRIPTOBJARG{npc, "SNpc"},
                       SSCRIPTOBJARG{skill, "SSkill"}, static_cast<int>(count), arrange);
}

// The character leaves its fighter.
void DetachNpc(SNpc* npc) { npc->ClearCombatUnit(); }

}  // namespace

// --- queue order ---

bool SCombatMgr::SCombatQueueElem::operator<(const SCombatQueueElem& other) const
{
    // The queue sorts ascending and its front acts next, so the lower action value goes first.
    // Equal values fall to the rule of the fight.
    SCombatUnit* a = m_Unit;
    SCombatUnit* b = other.m_Unit;
    if (a->GetActVal() != b->GetActVal())
        return a->GetActVal() < b->GetActVal();
    return SCombatMgr::EqualRuleLess(a, b);
}

// Sorts by the initial action value instead of the current one. ScheduleRound needs this second
// order to hand out its position bonus.
bool SCombatMgr::SCombatOrgQueueElem::operator<(const SCombatOrgQueueElem& other) const
{
    SCombatUnit* a = m_Unit;
    SCombatUnit* b = other.m_Unit;
    const int32_t va = a->GetOrgActVal();
    const int32_t vb = b->GetOrgActVal();
    if (va != vb)
        return va < vb;
    return SCombatMgr::EqualRuleLess(a, b);
}

// Rule 0 puts the lower original combat value first, rule 1 the higher, and any other rule the
// lower gift seed. A fighter without a manager uses rule 0. The comparisons must stay strict,
// since the list sort requires that two equal fighters are not less than each other.
bool SCombatMgr::EqualRuleLess(SCombatUnit* a, SCombatUnit* b)
{
    const int32_t rule = a->GetMgr() ? a->GetMgr()->GetEqualRule() : 0;
    if (rule == 0)
        return a->GetOrgCombatVal() < b->GetOrgCombatVal();
    if (rule == 1)
        return a->GetOrgCombatVal() > b->GetOrgCombatVal();
    return a->GetOrgGiftSeed() < b->GetOrgGiftSeed();
}

// --- life cycle ---

SCombatMgr::SCombatMgr() : m_IterPos(m_Sides[0].end())
{
    // The pool hands out raw blocks the size of one fighter; AllocUnit constructs in them and
    // FreeUnit destroys.
    m_UnitPool.Init(static_cast<int>(sizeof(SCombatUnit)), MAX_UNITS);
}

// Fighters still on the sides go with the pool's pages.
SCombatMgr::~SCombatMgr() { ReleaseArrangers(); }

// Reset has to run before the fields are overwritten: Unload takes a combat map index of -1 as
// nothing loaded and would leave the old fighters and map behind.
bool SCombatMgr::Init(int32_t parentMapIndex)
{
    // A map that is initialised again keeps no fighter, focus character or scene of before.
    Reset();
    const uint32_t now = SGetMilliSecondes();
    m_CombatMapIndex = -1;
    m_ParentMapIndex = parentMapIndex;
    // For both results -1 means none yet. Update works the queue only while both still hold it.
    m_Result = -1;
    m_DeferredResult = -1;
    m_State = STATE_IDLE;
    m_SyncType = 0;
    m_UnitIdCounter = 0;
    m_CurStep = 0;
    m_Round = 0;
    m_UnitCnt = 0;
    m_ProcTime = 0;
    m_ActCnt = 0;
    m_PlayTime = 0;
    m_TriggerPlayTime = 0;
    m_FightId = 0;
    m_TriggerPlayFunc = 0;
    m_ResultFunc = 0;
    m_QueueWaitStart = 0;
    m_ResortRequested = 0;
    m_Processing = 0;
    m_WideFormation = 0;
    m_QueueStyle = 0;
    m_SelfSide = 0;
    m_GiftSeed = 0;
    m_ClientSeed = 0;
    m_HitCnt = 0;
    m_SideR[0] = m_SideR[1] = 0;
    // CombatRand advances only m_CombatSeed. m_LogSeed keeps the starting value, so the log shows
    // the seed from which the draws can be repeated.
    m_CombatSeed = m_LogSeed = SGetTime();
    m_LastCameraSwitch = now;
    m_SideCenterTime = now;
    m_Rwd.Clear();
    m_CameraScale = 1.0f;
    m_TriggerPlayRequested = 0;
    m_PreSceneMode = 0;
    m_AIStarted = 0;
    m_MaxRound = 50;
    m_CurTriggering = nullptr;
    m_IterSide = 0;
    m_IterPos = m_Sides[0].end();
    // With a model: the combat camera looks at its scene node.
    if (SNpcSet* npcs = SNpcSet::Instance())
        m_FocusNpc = npcs->Create(FOCUS_TEMPLATE, 1, 0, false, 0, 1);
    return true;
}

// The focus character is removed here and not in Unload, so it survives a Stop and serves the next
// fight on this map. The live check skips an index whose character is already gone.
void SCombatMgr::Reset()
{
    Unload();
    if (m_FocusNpc >= 0) {
        if (SNpcSet* npcs = SNpcSet::Instance())
            if (SGetLiveNpc(m_FocusNpc))
                npcs->Destroy(m_FocusNpc);
    }
    m_FocusNpc = -1;
    m_CombatMapIndex = -1;
}

// The end wait is handled before the map check and, while unsettled, falls through, so the
// fighters keep stepping until their last act is over. Queue and result checks come after the
// sides have moved in the same tick.
void SCombatMgr::Update()
{
    SEFStatTimer timer(kCombatTickCounter);
    if (m_State == STATE_END_WAITING) {
        SCombatUnit* acting = m_CurTriggering;
        // The fight ends once its last act is over and every blow landed in the scene, however
        // slow the frames that show them; the limit keeps a blow that never lands from holding it.
        const bool settled = (!acting || !acting->IsActing() || acting->GetCurLife() == 0) && !BlowsPending();
        // The unsigned difference stays right when the millisecond counter wraps: a start of
        // 4294967000 and a reading of 704 give 1000.
        if (settled || SGetMilliSecondes() - static_cast<uint32_t>(m_PlayTime) > kEndWaitLimit) {
            // Taken into a local and cleared first, so code run from ApplyResult finds no deferred
            // result still pending.
            const int32_t deferred = m_DeferredResult;
            m_DeferredResult = -1;
            if (deferred != -1)
                ApplyResult(deferred);
            else
                OnResult();
            return;
        }
    }
    if (m_CombatMapIndex == -1)
        return;
    if (m_State == STATE_PRESCENE)
        PreSceneStep();
    StepSides();
    if (m_State > 3) {
        ChkRP();
        ++m_ProcTime;
        // Only sync type 0 lets this tick pick the next fighter or look for a winner. Once a
        // result is stored or deferred, no further fighter is triggered from here.
        if (m_SyncType == 0 && m_Result == -1 && m_DeferredResult == -1) {
            ChkQueue();
            ChkResult();
        }
    }
}

// Side 1 steps before side 2. A fighter's step may run scripts that change either side, hence the
// copy and the check before each call.
void SCombatMgr::StepSides()
{
    for (int32_t side = 1; side <= 2; ++side) {
        for (const auto& entry : SnapshotSide(GetSide(side)))
            if (StillOnSide(GetSide(side), entry))
                entry.second->TimeTrigger20FPS();
    }
}

// Returns false when the OnPlay script takes over; state, step count and play time are then left
// alone, though the pre-scene has already begun.
bool SCombatMgr::Play()
{
    if (SClientPlayerCtrMgr* ctr = MgrPlayerCtr())
        ctr->NotifyNoInterrupt(1);
    BeginPreScene();
    if (CallHook("OnPlay"))
        return false;
    m_CurStep = 0;
    ResetQueueCnt();
    m_State = STATE_PRESCENE;
    m_PlayTime = SGetMilliSecondes();
    return true;
}

// States above 3 make a repeated call do nothing. If the OnTriggerPlay script takes over, the
// state stays as it was, so a later call gets through to here again.
void SCombatMgr::TriggerPlay()
{
    if (m_State > 3)
        return;
    if (CallHook("OnTriggerPlay"))
        return;
    m_TriggerPlayRequested = 0;
    if (m_TriggerPlayFunc != 0) {
        ICombatWorld& world = SGetCombatWorld();
        SCallSkillUserFunc(m_TriggerPlayFunc, nullptr, SSCRIPTOBJARG{GetParentMap(), "SLMap"},
                           SSCRIPTOBJARG{world.GetLocalPlayer(), "SPlayer"});
    }
    if (m_PreSceneMode == 1)
        ChooseCamera(1, false);
    // The round is scheduled before the state becomes STATE_PLAYING, and ChkQueue ignores the
    // queue until then, so no fighter is triggered from a half-built order.
    ScheduleRound();
    m_TriggerPlayTime = SGetMilliSecondes();
    m_State = STATE_PLAYING;
}

// Unload sets the map index to -1, so a second Stop returns at once and LeaveEnv runs once for
// each loaded map.
void SCombatMgr::Stop()
{
    if (m_CombatMapIndex == -1)
        return;
    Unload();
    LeaveEnv(false);
}

// A combat map index other than -1 marks a loaded fight. Everything that points at a fighter has
// to be dropped here, because the blocks go back to the pool and are reused.
void SCombatMgr::Unload()
{
    if (m_CombatMapIndex == -1)
        return;
    for (SSide& side : m_Sides) {
        for (auto& entry : side) {
            SCombatUnit* unit = entry.second;
            // The character drops its link while the fighter still exists, since FreeUnit destroys
            // the fighter a few lines on.
            if (SNpc* npc = unit->GetNpc())
                DetachNpc(npc);
            unit->Unit();
            FreeUnit(unit);
        }
        // Until this line the entries hold pointers to destroyed fighters, so nothing may look up
        // the side between the loop and the clear.
        side.clear();
    }
    // A walk a script began ends with the sides it walked.
    m_IterSide = 0;
    m_IterPos = m_Sides[0].end();
    m_CurTriggering = nullptr;
    // Needs the index, so it must come before the index is set to -1 below.
    SGetCombatWorld().FreeCombatMap(m_CombatMapIndex);
    m_State = STATE_IDLE;
    m_DeferredResult = -1;
    m_CombatMapIndex = -1;
    // Both lists hold plain pointers to the fighters just freed.
    m_Queue.clear();
    m_Acted.clear();
    m_Players.clear();
    m_FightId = 0;
    m_Rwd.Clear();
    SGetCombatUnitLink().ShowTransitionEffect(false);
    SCallCombatEvent("OnSkillEvent", "LeaveCombat");
}

// --- rounds ---

void SCombatMgr::ScheduleRound()
{
    // A script that returns true replaces the whole scheduling: the round is not counted and the
    // old queue stays.
    if (CallHook("PreScheduleRound"))
        return;
    const int32_t arrangeType = GetArrangeType();
    const bool arrange = arrangeType == 3 || arrangeType == 4;
    ++m_Round;
    m_Queue.clear();
    m_Acted.clear();
    for (int32_t side = 1; side <= 2; ++side)
        ScheduleSide(side, arrange);

    const int32_t flag = GetFightSpecialFlag();
    // The dead are skipped. Unless bit 0 of the special flag is set, values are halved and side 2
    // gets 400 more: 600 becomes 300 on side 1 and 700 on side 2. With initial values from 0 to
    // 799, side 1 lands below 400 and side 2 at 400 or above, so before the tie bonus side 1 goes
    // first.
    for (int32_t side = 2; side >= 1; --side) {
        for (const auto& entry : SnapshotSide(GetSide(side))) {
            SCombatUnit* unit = entry.second;
            if (!StillOnSide(GetSide(side), entry) || unit->GetCurLife() == 0)
                continue;
            unit->OnStep();
            if ((flag & 1) == 0)
                unit->SetActVal(unit->GetActVal() / 2 + (side == 2 ? 400 : 0));
        }
    }

    // Ties of a new round: the order of the initial action values, as a bonus of its position.
    std::list<SCombatOrgQueueElem> order;
    for (const SCombatQueueElem& e : m_Queue)
        order.push_back(SCombatOrgQueueElem{e.m_Unit});
    order.sort();
    int32_t position = 0;
    // Three fighters at 300 with initial values 50, 20 and 80 take positions 1, 0 and 2 and end at
    // 301, 300 and 302. The bonus goes to everyone, not just to ties, so it can also swap fighters
    // whose values differ by a few points.
    for (const SCombatOrgQueueElem& e : order)
        e.m_Unit->SetActVal(e.m_Unit->GetActVal() + position++);

    // The action values were changed while their elements sat in the list, so its order is stale
    // until this sort.
    Resort();
    if (g_CombatLog)
        WriteLog();
    if (CallHook("EndScheduleRound"))
        return;
    for (int32_t side = 1; side <= 2; ++side) {
        for (const auto& entry : SnapshotSide(GetSide(side))) {
            SCombatUnit* unit = entry.second;
            if (!StillOnSide(GetSide(side), entry) || unit->GetCurLife() == 0)
                continue;
            // Only fighters with an active AI that is not the robot type, and that are not waiting
            // for a strategy, are told of the new round.
            SNpc* npc = unit->GetNpc();
            if (!npc || !npc->GetAI().IsActive() || npc->GetAI().GetAIType() == kRobotAIType ||
                unit->IsStrategyWaiting())
                continue;
            unit->RaiseCombatSchule();
        }
    }
    // An unsigned sum does not depend on the order of the queue. When the EndScheduleRound script
    // takes over, this is skipped and the value of the round before remains.
    uint32_t sum = 0;
    for (const SCombatQueueElem& e : m_Queue)
        if (SNpc* npc = e.m_Unit->GetNpc())
            sum += npc->CalcIdentify();
    m_IdentifySum = sum;
}

// For each living fighter the team function of its cap skill runs over the whole side, then the
// fighter begins its round and joins the queue. After that one script call may name a further
// skill to apply to the side.
void SCombatMgr::ScheduleSide(int32_t side, bool arrange)
{
    std::vector<uint32_t> capSkills;
    // Counts the dead as well and is taken once, so all team functions of this pass get the same
    // number even if a script changes the side.
    const int32_t count = CountSide(side);
    for (const auto& entry : SnapshotSide(GetSide(side))) {
        SCombatUnit* unit = entry.second;
        if (!StillOnSide(GetSide(side), entry) || unit->GetCurLife() == 0)
            continue;
        SNpc* npc = unit->GetNpc();
        const int32_t cap = npc->GetSkillList().GetCapSkillId();
        if (cap != 0) {
            capSkills.push_back(static_cast<uint32_t>(cap));
            if (SSkill* skill = npc->GetSkillList().FindSkill(cap)) {
                // A fresh copy for each owner, because the team function of an earlier one may
                // have changed the side. Dead fighters are targets here too.
                for (const auto& other : SnapshotSide(GetSide(side)))
                    if (StillOnSide(GetSide(side), other))
                        CallTeamFunc(skill, npc, other.second->GetNpc(), count, arrange);
            }
        }
        unit->UnitRoundBegin();
        // Read again because UnitRoundBegin may have taken the character away.
        if (SNpc* still = unit->GetNpc())
            still->GetAI().OnSpawnComplete();
        m_Queue.push_back(SCombatQueueElem{unit});
    }
    // Paired with EndEfChk at the end of the function. A return added between the two would leave
    // the check open.
    SCallCombatMethod("G_SkillEnv", "BeginEfChk");
    // An empty list is passed as null with count 0.
    SCapCombatEnv env(capSkills.empty() ? nullptr : capSkills.data(), static_cast<int32_t>(capSkills.size()));
    int32_t skillId = 0;
    SCallCombatUserFuncInt(SGetPlayerCommonVar(PLAYERCFG_CAPSKILL_COMBATREFRESH_FUNCID), skillId,
                           SSCRIPTOBJARG{&env, "SCapCombatEnv"}, arrange);
    SSkillMgr* skills = MgrSkillModule();
    // The id stays 0 unless the script sets it, and 0 means there is nothing more to apply.
    if (skillId != 0 && skills) {
        if (SSkill* skill = skills->GetDescSkill(skillId)) {
            for (const auto& entry : SnapshotSide(GetSide(side))) {
                if (!StillOnSide(GetSide(side), entry))
                    continue;
                SNpc* npc = entry.second->GetNpc();
                // Each fighter is both owner and target here, while the cap skills above go from
                // one owner to the whole side.
                CallTeamFunc(skill, npc, npc, count, arrange);
            }
        }
    }
    SCallCombatMethod("G_SkillEnv", "EndEfChk");
}

// A head that has prepared its act may lose the front place in the sort, so the act is cancelled
// first. Call this after any change to the action values of queued fighters.
void SCombatMgr::Resort()
{
    if (!m_Queue.empty()) {
        SCombatUnit* head = m_Queue.front().m_Unit;
        if (head->GetActState() == COMBAT_ACT_PREPARED)
            head->CancelAct();
    }
    m_Queue.sort();
    m_ResortRequested = 0;
}

// Refills the queue from the fighters that acted, ends and begins the round for the living, and
// sorts last because those calls can change action values. The caller raises m_Round beforehand.
void SCombatMgr::EndRound()
{
    std::fputs("EndRound\n", stdout);
    if (CallHook("OnEndRound"))
        return;
    m_Queue.clear();
    for (SCombatUnit* unit : m_Acted)
        m_Queue.push_back(SCombatQueueElem{unit});
    m_Acted.clear();
    // Lives to the end of the function, so it also covers the end-of-round script and the final
    // sort.
    SCombatPrecalcGuard precalc;
    for (int32_t side = 1; side <= 2; ++side) {
        for (const auto& entry : SnapshotSide(GetSide(side))) {
            SCombatUnit* unit = entry.second;
            if (!StillOnSide(GetSide(side), entry) || unit->GetCurLife() == 0)
                continue;
            unit->UnitRoundEnd();
            unit->UnitRoundBegin();
        }
    }
    {
        SEFStatTimer timer(kCombatTickCounter);
        // The script gets the rounds left. With a limit of 50, ChkQueue raises the first round
        // from 1 to 2 before calling, so the value is 48.
        SCallCombatEvent("OnCombatEvent", "OnEndRound", static_cast<int>(m_MaxRound - m_Round));
    }
    Resort();
}

void SCombatMgr::Step()
{
    ++m_CurStep;
    if (CallHook("OnStep"))
        return;
    const uint32_t now = SGetMilliSecondes();
    // Step 4 is the first that can switch, then 6, 8 and so on, each only when more than two
    // seconds have passed since the last switch. The step is counted even if the hook above takes
    // over.
    if (m_CurStep >= 3 && m_CurStep % 2 == 0 && now - static_cast<uint32_t>(m_LastCameraSwitch) > kCameraSwitchGap) {
        ChooseCamera(0, false);
        m_LastCameraSwitch = now;
    }
}

void SCombatMgr::TriggerQueue()
{
    if (m_UnitCnt != 0)
        Step();
}

// Runs each tick and starts at most one fighter. An empty queue means the round is over once
// nobody is still acting.
void SCombatMgr::ChkQueue()
{
    if (m_Result != -1 || m_State != STATE_PLAYING || m_UnitCnt == 0)
        return;
    if (m_Queue.empty()) {
        if (!AnyActing()) {
            // EndRound does not count the round itself, and its script reads the new number.
            ++m_Round;
            EndRound();
        }
        return;
    }
    SCombatUnit* head = m_Queue.front().m_Unit;
    SCombatUnit* acting = m_CurTriggering;
    // The fighter triggered last may still be landing blows when the next one is due; the script
    // setting decides whether the head waits. It is asked only when all the cheaper tests hold,
    // and this return does not start the wait clock.
    if (acting && acting != head && acting->IsActing() && acting->GetActDmgEndFrame() > 0 &&
        SCallCombatMethodInt("G_SkillEnv", "StrategyParam", 0) != 0)
        return;
    const int64_t now = SGetTime();
    // Zero means the clock is stopped. If it starts at second 100, a head that keeps refusing
    // waits through 119 and is triggered at 120 anyway, so one stuck fighter cannot hold up the
    // fight.
    if (m_QueueWaitStart == 0)
        m_QueueWaitStart = now;
    if (!head->ChkTrigger() && now - m_QueueWaitStart < kQueueWaitLimit)
        return;
    // Stopped before the trigger, so the next head gets its full wait.
    m_QueueWaitStart = 0;
    // The head may have left the queue while it was checked (a script, a cancelled act).
    if (!m_Queue.empty() && m_Queue.front().m_Unit == head)
        head->Trigger();
}

// Despite the name, the fighter moves to the acted list and returns to the queue when EndRound
// refills it. One that is not queued is left alone.
void SCombatMgr::QueueToEnd(SCombatUnit* unit)
{
    if (!unit)
        return;
    for (auto it = m_Queue.begin(); it != m_Queue.end(); ++it) {
        if (it->m_Unit->GetUnitId() != unit->GetUnitId())
            continue;
        // A value raised to the skip range loses that amount once here, so the skip does not
        // follow the fighter out of the queue.
        if (unit->GetActVal() >= SCombatUnit::SKIP_ACT_VAL)
            unit->SetActVal(unit->GetActVal() - SCombatUnit::SKIP_ACT_VAL);
        m_Queue.erase(it);
        m_Acted.push_back(unit);
        return;
    }
}

// Walks the sides rather than the queue, since a fighter that has left the queue may still be
// playing its act.
bool SCombatMgr::AnyActing() const
{
    for (const SSide& side : m_Sides)
        for (const auto& entry : side)
            if (entry.second->IsActing())
                return true;
    return false;
}

// --- random numbers ---

int32_t SCombatMgr::StepSeed(uint32_t& seed)
{
    // A linear congruential step in wrapping 32-bit arithmetic that returns bits 16 to 30, so 0 to
    // 32767. Seed 1 becomes 2745024 and yields 41. Equal seeds give equal sequences only if the
    // draws come in the same number and order.
    seed = seed * 214013u + 2531011u;
    return static_cast<int32_t>((seed >> 16) & 0x7FFF);
}

int32_t SCombatMgr::DrawSeed(uint32_t& seed, int32_t n)
{
    // Leaves without stepping the seed, so a draw from nothing does not shift later numbers.
    if (n == 0)
        return 0;
    // Scales to 0 up to n - 1 for a positive n: 41 with n = 1000 gives 1. The product is formed in
    // 64 bits because it would overflow 32 bits once n exceeds 65538.
    return static_cast<int32_t>(static_cast<int64_t>(StepSeed(seed)) * n / 32768);
}

// While the calculation counter is at least 1, a draw needs an acting unit. Refused draws are
// reported and leave the combat seed unstepped, so a calculation cannot disturb the sequence of
// the fight.
bool SCombatMgr::IsRandRefused()
{
    if (SSkillMgr::GetCalcCounter() < 1 || SSkillMgr::GetActingUnit() != nullptr)
        return false;
    SNpcDebugOut("Invalid CombatRand");
    return true;
}

int32_t SCombatMgr::CombatRand(int32_t n)
{
    if (IsRandRefused())
        return 0;
    return DrawSeed(m_CombatSeed, n);
}

// The draw lies in 0 to 99, so 100 is always true and 0 never.
bool SCombatMgr::CombatRandP(int32_t percent) { return CombatRand(100) < percent; }

// Has a seed of its own, so draws made here do not move the combat sequence, and the refusal check
// does not apply.
int32_t SCombatMgr::ClientCombatRand(int32_t n) { return DrawSeed(m_ClientSeed, n); }

bool SCombatMgr::ClientCombatRandP(int32_t percent) { return ClientCombatRand(100) < percent; }

// All three start equal; from then on the two generators advance separately and the log seed stays
// put.
void SCombatMgr::SetCombatRandSeed(int32_t seed)
{
    m_CombatSeed = m_LogSeed = m_ClientSeed = static_cast<uint32_t>(seed);
}

// --- accessors and lookups ---

SLMap* SCombatMgr::GetParentMap() const { return SGetCombatWorld().GetMap(m_ParentMapIndex); }

SLMap* SCombatMgr::GetCombatMap() const
{
    return m_CombatMapIndex == -1 ? nullptr : SGetCombatWorld().GetMap(m_CombatMapIndex);
}

SCombatUnit* SCombatMgr::GetPreparingUnit() const { return m_Queue.empty() ? nullptr : m_Queue.front().m_Unit; }

SNpc* SCombatMgr::GetCombatFocuse() const { return m_FocusNpc >= 0 ? SGetLiveNpc(m_FocusNpc) : nullptr; }

// Sides are numbered 1 and 2 but stored at 0 and 1. Any other number gives null, which the callers
// take as an empty side.
SCombatMgr::SSide* SCombatMgr::GetSide(int32_t side)
{
    return side == 1 || side == 2 ? &m_Sides[side - 1] : nullptr;
}

const SCombatMgr::SSide* SCombatMgr::GetSide(int32_t side) const
{
    return side == 1 || side == 2 ? &m_Sides[side - 1] : nullptr;
}

SPlayer* SCombatMgr::FindCombater(uint32_t playerId) const
{
    const auto it = m_Players.find(playerId);
    return it == m_Players.end() ? nullptr : it->second;
}

// The sides are keyed by character id, so a search by unit id has to walk them.
SCombatUnit* SCombatMgr::FindUnit(uint32_t unitId) const
{
    for (const SSide& side : m_Sides)
        for (const auto& entry : side)
            if (entry.second->GetUnitId() == unitId)
                return entry.second;
    return nullptr;
}

SNpc* SCombatMgr::FindByID(uint32_t npcId) const
{
    for (const SSide& side : m_Sides) {
        const auto it = side.find(npcId);
        if (it != side.end())
            if (SNpc* npc = it->second->GetNpc())
                return npc;
    }
    return nullptr;
}

// Returns 0 for a null or unknown name. If both sides have a fighter of that name, side 1 wins.
int32_t SCombatMgr::SearchSide(const char* name) const
{
    if (!name)
        return 0;
    for (int32_t side = 1; side <= 2; ++side)
        for (const auto& entry : m_Sides[side - 1])
            if (std::string(entry.second->GetName()) == name)
                return side;
    return 0;
}

SNpc* SCombatMgr::SearchPlayerNpc(int32_t side) const
{
    const SSide* s = GetSide(side);
    if (!s)
        return nullptr;
    for (const auto& entry : *s) {
        SNpc* npc = entry.second->GetNpc();
        if (npc && IsCombatPlayerType(npc))
            return npc;
    }
    return nullptr;
}

SCombatUnit* SCombatMgr::GetCombatUnit(int32_t side, int32_t matrixPos) const
{
    const SSide* s = GetSide(side);
    if (!s)
        return nullptr;
    for (const auto& entry : *s)
        if (entry.second->GetMatrixPos() == matrixPos)
            return entry.second;
    return nullptr;
}

SNpc* SCombatMgr::GetCombatUnitNpc(int32_t side, int32_t matrixPos) const
{
    SCombatUnit* unit = GetCombatUnit(side, matrixPos);
    return unit ? unit->GetNpc() : nullptr;
}

const char* SCombatMgr::GetCombatUnitName(int32_t side, int32_t matrixPos) const
{
    SNpc* npc = GetCombatUnitNpc(side, matrixPos);
    return npc ? npc->GetName() : "";
}

// Returns 0 when nobody stands there, 1 for a player or player-like template, and 2 for the rest,
// including a fighter without a character.
int32_t SCombatMgr::GetCombatUnitType(int32_t side, int32_t matrixPos) const
{
    SCombatUnit* unit = GetCombatUnit(side, matrixPos);
    if (!unit)
        return 0;
    SNpc* npc = unit->GetNpc();
    if (!npc)
        return 2;
    return npc->IsClientPlayer() || IsPlayerLikeTemplate(npc->GetTemplateId()) ? 1 : 2;
}

bool SCombatMgr::IsPlayerLikeTemplate(int32_t templateId)
{
    switch (templateId) {
    case 289: case 290: case 291: case 1: case 4: case 6: return true;
    default: return false;
    }
}

// Starts a walk that scripts continue with NextIter. The manager holds a single position, so a
// second walk replaces the first; a bad side ends it.
SCombatUnit* SCombatMgr::RestartIter(int32_t side)
{
    SSide* s = GetSide(side);
    if (!s) {
        m_IterSide = 0;
        return nullptr;
    }
    m_IterSide = side;
    m_IterPos = s->begin();
    return NextIter();
}

SCombatUnit* SCombatMgr::NextIter()
{
    SSide* s = GetSide(m_IterSide);
    if (!s || m_IterPos == s->end())
        return nullptr;
    SCombatUnit* unit = m_IterPos->second;
    // Moved on before returning, so the saved position does not rest on the entry the caller
    // receives.
    ++m_IterPos;
    return unit;
}

int32_t SCombatMgr::CountSide(int32_t side) const
{
    const SSide* s = GetSide(side);
    return s ? static_cast<int32_t>(s->size()) : 0;
}

// Life left in ten-thousandths, divided again by the round: 1500 of 3000 in round 2 gives 5000,
// then 2500. Fighters without a character count with their original limit, and round 0 divides by
// 1.
int32_t SCombatMgr::CalcCombatSideLifeP(int32_t side) const
{
    const SSide* s = GetSide(side);
    if (!s)
        return 0;
    int64_t life = 0;
    int64_t limit = 0;
    for (const auto& entry : *s) {
        SCombatUnit* unit = entry.second;
        life += unit->GetCurLife();
        SNpc* npc = unit->GetNpc();
        limit += npc ? npc->GetCompoundAttrVal(NPC_CA_LIFEUPLIMIT) : unit->GetOrgLifeUplimit();
    }
    if (limit == 0)
        return 0;
    return static_cast<int32_t>(life * 10000 / limit / (m_Round == 0 ? 1 : m_Round));
}

// Uses the original life limits and ignores the round, so 1500 of an original 3000 gives 5000 in
// any round.
int32_t SCombatMgr::CalcCombatSideLifePOrg(int32_t side) const
{
    const SSide* s = GetSide(side);
    if (!s)
        return 0;
    int64_t life = 0;
    int64_t limit = 0;
    for (const auto& entry : *s) {
        life += entry.second->GetCurLife();
        limit += entry.second->GetOrgLifeUplimit();
    }
    return limit == 0 ? 0 : static_cast<int32_t>(life * 10000 / limit);
}

int32_t SCombatMgr::CalcCombatSideVal(int32_t side) const
{
    const SSide* s = GetSide(side);
    if (!s)
        return 0;
    int32_t sum = 0;
    for (const auto& entry : *s)
        sum += entry.second->GetOrgCombatVal();
    return sum;
}

// --- fight properties ---

int32_t SCombatMgr::GetFightInt(int32_t column) const
{
    // Without a fight the answer is -1, not 0, so callers must deal with a negative value.
    return m_FightId == 0 ? -1 : SGetCombatWorld().GetInstFightInt(m_FightId, column);
}

const char* SCombatMgr::GetFightText(int32_t column) const
{
    if (m_FightId == 0)
        return "";
    const char* text = SGetCombatWorld().GetInstFightText(m_FightId, column);
    return text ? text : "";
}

// A missing fight reads as -1 and becomes rule 0, the first order in EqualRuleLess.
int32_t SCombatMgr::GetEqualRule() const
{
    const int32_t rule = GetFightInt(IFC_EQUAL_RULE);
    return rule < 0 ? 0 : rule;
}

bool SCombatMgr::IsPvp() const
{
    const int32_t type = GetArrangeType();
    return type == 1 || type == 2 || type == 4;
}

// Ids from 1 up to and including the row count are valid. The id is widened so that a large one is
// not compared as negative.
bool SCombatMgr::HasFightRow() const
{
    return m_FightId != 0 && static_cast<int64_t>(m_FightId) <= SGetCombatWorld().GetInstFightCount();
}

int32_t SCombatMgr::GetCate() const { return HasFightRow() ? GetFightInt(IFC_FIGHT_CATE) : 0; }

int32_t SCombatMgr::GetUIEndStyle() const { return HasFightRow() ? GetFightInt(IFC_UI_ENDTYPE) : 0; }

// -1 has every bit set, so a missing fight would match any bits if the value were used raw.
bool SCombatMgr::ChkUIProperty(int32_t bits) const { return (bits & NonNegative(GetFightInt(IFC_UI_SHOW))) != 0; }

// Bit 8 of the special flag allows the jump outright. Otherwise the fight's script function must
// exist, succeed and return nonzero.
bool SCombatMgr::CanJump(SPlayer* player)
{
    if (!player || !HasFightRow())
        return false;
    if ((GetFightSpecialFlag() & 8) != 0)
        return true;
    const int32_t func = GetFightInt(IFC_CANJUMP_FUNC);
    if (func <= 0)
        return false;
    int32_t result = 0;
    return SCallCombatUserFuncInt(func, result, SSCRIPTOBJARG{this, "SCombatMgr"}, SSCRIPTOBJARG{player, "SPlayer"}) &&
           result != 0;
}

// Asks whether the other fighter is next to this one in acting order. With A acted last and B, C
// queued, B is next to both A and C. A null other is true for the last in the queue and for a
// fighter not queued.
bool SCombatMgr::IsRef(SCombatUnit* unit, SCombatUnit* other) const
{
    if (!unit)
        return false;
    for (auto it = m_Queue.begin(); it != m_Queue.end(); ++it) {
        if (it->m_Unit != unit)
            continue;
        SCombatUnit* before = nullptr;
        if (it != m_Queue.begin())
            before = std::prev(it)->m_Unit;
        else if (!m_Acted.empty())
            before = m_Acted.back();
        if (before && before == other)
            return true;
        const auto next = std::next(it);
        if (next == m_Queue.end())
            return other == nullptr;
        return next->m_Unit == other;
    }
    return other == nullptr;
}

// Players and player-like templates qualify on either side, creatures only when they fight on the
// player's own side.
bool SCombatMgr::IsClientAIType(SNpc* npc) const
{
    if (!npc)
        return false;
    if (npc->GetType() == NPC_TYPE_PLAYER || IsPlayerLikeTemplate(npc->GetTemplateId()))
        return true;
    if (npc->GetType() != NPC_TYPE_CREATURE)
        return false;
    for (const SSide& side : m_Sides)
        for (const auto& entry : side)
            if (entry.second->GetNpc() == npc)
                return entry.second->GetSide() == m_SelfSide;
    return false;
}

bool SCombatMgr::IsRobotAI(SNpc* npc) { return npc && npc->GetAI().GetAIType() == kRobotAIType; }

void SCombatMgr::RefreshRobotState()
{
    ICombatWorld& world = SGetCombatWorld();
    SPlayer* player = world.GetLocalPlayer();
    SSide* side = GetSide(m_SelfSide);
    if (!player || !side)
        return;
    const bool robot = world.IsRobotEnabled(player);
    for (auto& entry : *side) {
        SCombatUnit* unit = entry.second;
        SNpc* npc = unit->GetNpc();
        if (!npc || unit->GetMatrixPos() == -1 || !IsClientAIType(npc))
            continue;
        // Resets only when the wanted state differs from the present one, so a repeated refresh
        // does not restart a running AI.
        if (robot != npc->GetAI().IsActive())
            npc->GetAI().ResetAIType(robot ? static_cast<int32_t>(kRobotAIType) : 0);
    }
}

void SCombatMgr::ShowCombatMsg(const char* text)
{
    SCallCombatEvent("OnCombatEvent", "RuntimeMsg", text ? text : "");
}

void SCombatMgr::DoScripts(const char* text)
{
    if (!text || !text[0])
        return;
    IScriptEnv* env = SGetClientScriptEnv();
    lua_State* L = env ? env->GetLuaState() : nullptr;
    // A chunk may come with the server's start of a fight: precompiled chunks are refused, and
    // the chunk sees the globals without the file, process and loader functions.
    if (!L || static_cast<unsigned char>(text[0]) == 0x1B)
        return;
    // Remembered so that every path below, including a failed load that leaves a message on the
    // stack, ends at the same height.
    const int top = lua_gettop(L);
    if (env->PushObject(SSCRIPTOBJARG{this, "SCombatMgr"}))
        env->SetByPath("CurCombatMgr");
    lua_settop(L, top);
    env->PushErrorHandler();
    // The handler sits at top + 1, the index both protected calls name. The first chunk leaves the
    // environment table above it, and the script is compiled on top of that; any failure in the
    // chain skips the run.
    if (luaL_loadbuffer(L, kSandboxMaker, std::strlen(kSandboxMaker), "=CombatSandbox") == 0 &&
        env->PCall(0, 1, top + 1) && lua_istable(L, -1) &&
        luaL_loadbuffer(L, text, std::strlen(text), "=CombatScript") == 0) {
        lua_pushvalue(L, -2);
        // Makes the table the script's environment. It has no write handler, so globals the script
        // assigns stay in this table and do not reach the shared ones.
        lua_setfenv(L, -2);
        env->PCall(0, 0, top + 1);
    }
    lua_settop(L, top);
    // The global is for the length of the run only; cleared here so later scripts do not find this
    // manager under it.
    if (env->PushNil())
        env->SetByPath("CurCombatMgr");
}

// Calls script function a with b and c for the chosen targets: kind 0 is the fighter itself, 2 its
// side, 3 the other side, 4 its side without itself. Other kinds do nothing, and the dead are
// skipped except for kind 0.
void SCombatMgr::Do(SCombatUnit* unit, int32_t kind, int32_t a, int32_t b, int32_t c)
{
    SNpc* self = unit ? unit->GetNpc() : nullptr;
    if (!self)
        return;
    auto call = [&](SNpc* target) {
        SCallSkillUserFunc(a, nullptr, SSCRIPTOBJARG{target, "SNpc"}, SSCRIPTOBJARG{self, "SNpc"},
                           static_cast<int>(b), static_cast<int>(c));
    };
    if (kind == 0) {
        call(self);
        return;
    }
    if (kind < 2 || kind > 4)
        return;
    const int32_t side = kind == 3 ? unit->GetOtherSide() : unit->GetSide();
    for (const auto& entry : SnapshotSide(GetSide(side))) {
        if (!StillOnSide(GetSide(side), entry))
            continue;
        SNpc* npc = entry.second->GetNpc();
        if (!npc || npc->IsCombatDead() || (kind == 4 && npc == self))
            continue;
        call(npc);
    }
}

void SCombatMgr::EnableLog(bool on) { g_CombatLog = on; }

bool SCombatMgr::IsLogEnabled() { return g_CombatLog; }

void SCombatMgr::WriteLog()
{
    SStrOutput text;
    text << "Begin FightId:" << static_cast<unsigned int>(m_FightId) << " Seed:" << static_cast<unsigned int>(m_LogSeed)
         << "\n";
    for (const SCombatQueueElem& e : m_Queue) {
        SNpc* npc = e.m_Unit->GetNpc();
        if (!npc)
            continue;
        text << "CombatUnitID:" << static_cast<unsigned int>(e.m_Unit->GetUnitId()) << "\n";
        npc->DebugDump(text);
    }
    std::string record = text.GetString();
    if (record.size() > static_cast<size_t>(kLogLimit - 1))
        record.resize(static_cast<size_t>(kLogLimit - 1));
    // The record goes in as an argument, so a percent sign in it is not read as a format.
    SClientLog(kLogClient, "%s", record.c_str());
}

// --- fighters from the pool ---

SCombatUnit* SCombatMgr::AllocUnit()
{
    // Null means the limit is reached or the pool gave no block, and the count is then unchanged.
    // A fighter from here must go back through FreeUnit, not delete.
    if (m_UnitsInUse >= MAX_UNITS)
        return nullptr;
    void* block = m_UnitPool.Alloc();
    if (!block)
        return nullptr;
    ++m_UnitsInUse;
    return new (block) SCombatUnit();
}

// The sides, the queue and the acted list are not touched, so the caller has to take the fighter
// out of them. Only the current-trigger pointer is cleared here.
void SCombatMgr::FreeUnit(SCombatUnit* unit)
{
    if (!unit)
        return;
    if (m_CurTriggering == unit)
        m_CurTriggering = nullptr;
    unit->~SCombatUnit();
    m_UnitPool.Free(unit);
    --m_UnitsInUse;
}

// Runs from 1 to 255 and then back to 1, so 0 is never given out and ids repeat after 255 calls.
uint32_t SCombatMgr::NextUnitId()
{
    m_UnitIdCounter = m_UnitIdCounter < 255 ? m_UnitIdCounter + 1 : 1;
    return m_UnitIdCounter;
}

// --- script hooks ---

bool SCombatMgr::CallHook(const char* hook) { return SCallCombatHook(hook); }

// Hands the hook's answer back unchanged. The steps above that call the plain form return early on
// true, which lets a script replace them.
bool SCombatMgr::CallHook(const char* hook, SCombatUnit* unit)
{
    return SCallCombatHook(hook, SSCRIPTOBJARG{unit, "SCombatUnit"});
}

bool SCombatMgr::CallHookNpc(const char* hook, SNpc* npc) { return SCallCombatHook(hook, SSCRIPTOBJARG{npc, "SNpc"}); }

// The player's task part: task values, tasks in progress, done counts, activities and requests.
#include "client/logic/task/player_task.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "client/core/c2s_rpc.h"
#include "client/core/client_core.h"
#include "client/core/client_log.h"
#include "client/core/client_login_mgr.h"
#include "client/core/logic_world.h"
#include "client/logic/item/item.h"
#include "client/logic/item/player_item_list.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/movie/movie_dialog_mgr.h"
#include "client/logic/task/task_cfg.h"
#include "client/logic/task/task_hooks.h"
#include "client/logic/task/task_mgr.h"
#include "client/logic/task/task_script.h"
#include "script/script_call.h"

using taskimpl::CallEvent;
using taskimpl::CallEventInt;

namespace {

// The full-width colon of money texts, in UTF-8.
const char kFullWidthColon[] = "\xEF\xBC\x9A";

// False without a logic world or a login manager, so ChgTaskVal shows no floating text in a setup
// that lacks either.
bool IsEnterGameSettled()
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w && w->m_pClientLoginMgr && w->m_pClientLoginMgr->IsEnterGameSettled();
}

int32_t ClientSeconds() { return static_cast<int32_t>(SUnixTimeStamp()); }

// Writes the four ids as 16 bytes, low byte first whatever the host's byte order: genre 1 becomes
// 01 00 00 00. The cast to unsigned keeps the shift well defined for negative ids.
void PutTemplateBytes(const SItemTemplateId& id, uint8_t out[16])
{
    const int32_t v[4] = {id.m_Genre, id.m_Detail, id.m_Particular, id.m_Level};
    for (int f = 0; f < 4; ++f)
        for (int b = 0; b < 4; ++b)
            out[f * 4 + b] = static_cast<uint8_t>(static_cast<uint32_t>(v[f]) >> (8 * b));
}

}  // namespace

// Orders by the raw bytes, not by number: genre 256 (00 01 00 00) sorts before genre 1 (01 00 00
// 00), and -1 (FF FF FF FF) sorts after both. Two ids are equivalent only when all four fields
// match. Don't rely on numeric order when walking a container sorted by this.
bool STaskItemIdLess::operator()(const SItemTemplateId& a, const SItemTemplateId& b) const
{
    uint8_t x[16], y[16];
    PutTemplateBytes(a, x);
    PutTemplateBytes(b, y);
    return std::memcmp(x, y, sizeof x) < 0;
}

// ---- queryer ----

void SProcTaskQueryer::ChgParam(int32_t k, int32_t v)
{
    // The write goes through the local player's task part rather than m_Note, so that ChangeParam
    // raises its script events. It is dropped when there is no local player or when this queryer
    // belongs to another one.
    const STaskUpperHooks& hooks = SGetTaskUpperHooks();
    SPlayerTask* task = hooks.LocalPlayerTask ? hooks.LocalPlayerTask() : nullptr;
    if (task && task->GetOwner() == m_PlayerIndex)
        task->ChangeParam(m_TaskId, k, v);
}

void SProcTaskQueryer::ModParam(int32_t k, int32_t d)
{
    if (k < 0 || k >= SPlayerTaskNote::PARAMS || !m_Note)
        return;
    // Added as unsigned, so an overflow wraps around instead of being undefined behaviour.
    ChgParam(k, static_cast<int32_t>(static_cast<uint32_t>(m_Note->m_Params[k]) + static_cast<uint32_t>(d)));
}

// Sums the stored timer value, the seconds since it was stamped and parameter k. With timer 10,
// stamp 100, parameter 5 and the clock at 130, the result is 10 + 30 + 5 = 45. The marker values
// are not filtered out here, so the sum is an elapsed time only while IsTimerStart(k) holds.
int32_t SProcTaskQueryer::GetPassedTime(int32_t k) const
{
    if (k < 0 || k >= SPlayerTaskNote::PARAMS || !m_Note)
        return 0;
    const int64_t v = static_cast<int64_t>(m_Note->m_Timers[k]) + (ClientSeconds() - m_Note->m_TimerStamps[k]) +
                      m_Note->m_Params[k];
    return static_cast<int32_t>(v);
}

bool SProcTaskQueryer::IsTimerStart(int32_t k) const
{
    if (k < 0 || k >= SPlayerTaskNote::PARAMS || !m_Note)
        return false;
    // Running is not stored as a flag: a value other than the three markers counts as a running
    // timer.
    const int32_t t = m_Note->m_Timers[k];
    return t != SPlayerTaskNote::TIMER_NONE && t != SPlayerTaskNote::TIMER_DONE && t != SPlayerTaskNote::TIMER_FAILED;
}

bool SProcTaskQueryer::IsTimeCondFinish(int32_t k) const
{
    return k >= 0 && k < SPlayerTaskNote::PARAMS && m_Note && m_Note->m_Timers[k] == SPlayerTaskNote::TIMER_DONE;
}

bool SProcTaskQueryer::IsTimeCondFailed(int32_t k) const
{
    return k >= 0 && k < SPlayerTaskNote::PARAMS && m_Note && m_Note->m_Timers[k] == SPlayerTaskNote::TIMER_FAILED;
}

void SProcTaskQueryer::SetTimer(int32_t k, int32_t value)
{
    if (k < 0 || k >= SPlayerTaskNote::PARAMS || !m_Note)
        return;
    // Value and stamp must change together, since GetPassedTime counts from the stamp. OnUpdate is
    // raised even when the value is the same as before.
    m_Note->m_Timers[k] = value;
    m_Note->m_TimerStamps[k] = ClientSeconds();
    CallEvent("TaskEnv", "OnUpdate", m_TaskId, k);
}

void SProcTaskQueryer::SetItemUsable(int32_t genre, int32_t detail, int32_t particular, int32_t level, uint32_t count)
{
    if (!m_Note)
        return;
    const SItemTemplateId id{genre, detail, particular, level};
    // A count of 0 is stored rather than erased. OnItemLost looks for the presence of the key, so
    // the task stays interested in this item after losing it.
    m_Note->m_ItemCounts[id] = count;
    const uint32_t taskId = m_TaskId;
    STaskMgr* mgr = SGetLogicWorld() ? SGetLogicWorld()->m_pTaskMgr : nullptr;
    // Stays null without a world or task manager; the event is still raised then, with a null
    // item.
    SItem* item = mgr ? mgr->GetTaskValidItem(taskId) : nullptr;
    CallEvent("OnTaskEvent", "ItemCondChg", taskId, SSCRIPTOBJARG{item, "SItem"});
}

void SProcTaskQueryer::SetAutoFindInfo(int32_t map, int32_t point)
{
    // Setting the same target again is silent, so repeated calls don't make the script redo its
    // path.
    if (!m_Note || (m_Note->m_FindMap == map && m_Note->m_FindPoint == point))
        return;
    m_Note->m_FindMap = map;
    m_Note->m_FindPoint = point;
    CallEvent("TaskEnv", "OnPathChg", m_TaskId);
}

bool SProcTaskQueryer::GetAutoFindInfo(int32_t& map, int32_t& point) const
{
    // Map 0 stands for "no target". The output arguments are left untouched when this returns
    // false.
    if (!m_Note || m_Note->m_FindMap == 0)
        return false;
    map = m_Note->m_FindMap;
    point = m_Note->m_FindPoint;
    return true;
}

// ---- life cycle ----

void SPlayerTask::Init(int32_t owner)
{
    // Resets the plain values and the two arrays, but not the containers; Reset empties those
    // before calling this. A negative owner leaves the part unowned and loads no activities.
    m_Owner = owner;
    m_DlgTaskId = 0;
    std::memset(m_Values, 0, sizeof m_Values);
    std::memset(m_DoneCounts, 0, sizeof m_DoneCounts);
    m_MainProgress = 0;
    m_CurRTaskId = m_CurMainTaskId = 0;
    m_SignupCur = m_SignupTotal = 0;
    m_TimerStart = m_TimerDuration = 0;
    if (owner >= 0)
        ReloadTaskCfg();
}

// Drops the tasks and activities but keeps the owner, task values, done counts and reward choices,
// which Reset clears as well. Notes and queryers have to go together, because each queryer points
// at its note.
void SPlayerTask::Clean()
{
    m_Activities.clear();
    m_Notes.clear();
    m_Queryers.clear();
    // Ends a walk in progress: IterTask returns 0 from here on while this is set.
    m_CursorDone = true;
    CallEvent("TaskEnv", "Clean");
}

void SPlayerTask::Reset()
{
    m_Activities.clear();
    m_Notes.clear();
    m_Queryers.clear();
    m_CursorDone = true;
    m_RewardChoices.clear();
    Init(-1);
}

// ---- task values ----

void SPlayerTask::ChgTaskVal(int32_t i, int32_t v)
{
    // Task values are numbered from 1, so value i lives in slot i - 1. An unchanged value stops
    // here and raises nothing.
    if (!IsValid(i) || m_Values[i - 1] == v)
        return;
    const int32_t old = m_Values[i - 1];
    // Stored before the first event, so that a handler reading the value back sees the new one.
    m_Values[i - 1] = v;
    CallEvent("TaskEnv", "OnTaskValChg", static_cast<uint32_t>(i), v);
    if (i == TASK_VAL_GAME_STEP) {
        const STaskUpperHooks& hooks = SGetTaskUpperHooks();
        if (SLMap* map = hooks.PlayerMap ? hooks.PlayerMap(m_Owner) : nullptr)
            map->SetCurGameStep(v);
    } else if (i == TASK_VAL_NEWROLE_EX) {
        // The player raises OnPlayerEvent.OnNewroleFlagExChged.
        const SLogicWorldLinks* links = SGetLogicLinks();
        if (links && links->pfnNewroleFlagEx)
            links->pfnNewroleFlagEx(m_Owner);
    }
    // Reads the slot again instead of passing v, because the script and hooks above may have
    // changed the value in the meantime.
    CallEvent("OnPlayerEvent", "OnTaskValChged", static_cast<uint32_t>(i), m_Values[i - 1]);

    // Until entering the game has settled, changes raise their events but no floating text.
    if (!IsEnterGameSettled())
        return;
    // Row i - 1 describes value i. An empty cell means that this value has no floating text.
    const STabConfigHelper* desc = SGetTaskValTable();
    const char* name = desc ? desc->GetStr(i - 1, TASKVALCOL_DSCASMONEY) : nullptr;
    if (!name || !*name)
        return;
    // In 64 bits: the difference of two 32-bit values does not fit in 32.
    const int64_t diff = static_cast<int64_t>(v) - old;
    // The sign is written separately below, so this holds the magnitude: going from 100 to 70
    // gives diff -30, amount 30 and a text ending in "-30". diff can't be 0, as equal values
    // returned at the top.
    const unsigned long long amount = static_cast<unsigned long long>(diff < 0 ? -diff : diff);
    std::string text(name);
    text += kFullWidthColon;
    text += diff > 0 ? "+" : "-";
    text += std::to_string(amount);
    CallEvent("OnCombatEvent", "Dot", text.c_str(), "", 1);
}

int32_t SPlayerTask::GetTaskValByte(int32_t i, int32_t k) const
{
    if (k < 0 || k >= 4)
        return 0;
    // Byte 0 is the lowest: for 0x12345678, k = 1 gives 0x56.
    return static_cast<int32_t>((GetTaskUVal(i) >> (8 * k)) & 0xFFu);
}

void SPlayerTask::ChgTaskValByte(int32_t i, int32_t k, int32_t v)
{
    if (!IsValid(i) || k < 0 || k >= 4)
        return;
    // Clears byte k and puts in the low 8 bits of v, leaving the other bytes alone: 0x12345678
    // with k = 1 and v = 0xFF becomes 0x1234FF78. The result goes through ChgTaskVal, so the usual
    // events follow.
    const uint32_t mask = 0xFFu << (8 * k);
    const uint32_t now = (GetTaskUVal(i) & ~mask) | ((static_cast<uint32_t>(v) & 0xFFu) << (8 * k));
    ChgTaskVal(i, static_cast<int32_t>(now));
}

void SPlayerTask::ModTaskValByte(int32_t i, int32_t k, int32_t d)
{
    if (k < 0 || k >= 4)
        return;
    // The sum wraps within its byte and never carries into the next one: 250 + 10 = 260 is stored
    // as 4, and 0 - 1 as 255.
    ChgTaskValByte(i, k, GetTaskValByte(i, k) + d);
}

int32_t SPlayerTask::GetTaskValBit(int32_t i, int32_t b) const
{
    // The bound on b also protects the shift, which is undefined from 32 on.
    if (!IsValid(i) || b < 0 || b >= 32)
        return 0;
    return static_cast<int32_t>((GetTaskUVal(i) >> b) & 1u);
}

void SPlayerTask::ChgTaskValBit(int32_t i, int32_t b, bool on)
{
    if (!IsValid(i) || b < 0 || b >= 32)
        return;
    const uint32_t bit = 1u << b;
    // Setting a bit that is already set gives the same value, which ChgTaskVal ignores without an
    // event.
    const uint32_t now = on ? (GetTaskUVal(i) | bit) : (GetTaskUVal(i) & ~bit);
    ChgTaskVal(i, static_cast<int32_t>(now));
}

void SPlayerTask::ModTaskVal(int32_t i, int32_t d)
{
    // Writes the slot directly: unlike ChgTaskVal this raises no event, calls no hook and shows no
    // text. The unsigned sum wraps on overflow.
    if (IsValid(i))
        m_Values[i - 1] = static_cast<int32_t>(static_cast<uint32_t>(m_Values[i - 1]) + static_cast<uint32_t>(d));
}

// The script translates the resource id into a task value index. If the call fails, or the index
// is one that IsValid rejects, nothing changes.
void SPlayerTask::ModResourceVal(int32_t resourceId, int32_t d)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    int index = 0;
    {
        // The inner block ends the timer and the script call before the value is modified, so the
        // timer measures the script call alone.
        SEFStatTimer timer(taskimpl::kScriptEventCounter);
        SScriptCallHelper call(env, "G_CreatureMgr:GetResourceTaskID", 0);
        if (!call.PushArg(resourceId) || !call.Call() || !call.GetResultByIdx(0, index))
            return;
    }
    ModTaskVal(index, d);
}

// ---- tasks in progress ----

SProcTaskQueryer* SPlayerTask::GetProcTaskQuery(uint32_t id)
{
    // The pointer is good only until the task is removed; don't keep it across calls that can run
    // scripts.
    auto it = m_Queryers.find(id);
    return it == m_Queryers.end() ? nullptr : &it->second;
}

const SPlayerTaskNote* SPlayerTask::GetNote(uint32_t id) const
{
    auto it = m_Notes.find(id);
    return it == m_Notes.end() ? nullptr : &it->second;
}

int32_t SPlayerTask::GetProcTaskParam(uint32_t id, int32_t k) const
{
    const SPlayerTaskNote* note = GetNote(id);
    // An unknown task and an index out of range both give 0, which can't be told from a parameter
    // that is 0.
    return note && k >= 0 && k < SPlayerTaskNote::PARAMS ? note->m_Params[k] : 0;
}

void SPlayerTask::SetNote(uint32_t id, const SPlayerTaskNote& note)
{
    // The queryer gets the address of the note inside the map, not of the argument, so the note
    // must be stored first. Inserting other tasks doesn't move it. An existing note for this id is
    // overwritten, progress included.
    SPlayerTaskNote& stored = m_Notes[id];
    stored = note;
    m_Queryers[id] = SProcTaskQueryer(id, &stored, m_Owner);
}

bool SPlayerTask::AddProcTask(uint32_t id)
{
    // The limit is tested before the id is looked up, so with a full list even a task already in
    // progress is refused.
    if (m_Notes.size() >= static_cast<size_t>(MAX_PROC_TASKS))
        return false;
    SetNote(id, SPlayerTaskNote());
    // The last argument is 1 for a task added here and 0 for one loaded by OnTaskListSync, which
    // lets the script tell them apart.
    if (STaskInt(id, TASKCOL_DIREACTIVE) == 0)
        CallEvent("TaskEnv", "OnAdd", id, 1);
    return true;
}

void SPlayerTask::DelProcTask(uint32_t id, int32_t reason)
{
    if (!IsTaskProc(id))
        return;
    // Asked while the task is still in the list. An answer of 0 keeps the main progress as it was.
    const int progress = CallEventInt("TaskEnv", "ProgressMain", id);
    if (progress != 0)
        m_MainProgress = progress;
    if (STaskInt(id, TASKCOL_DIREACTIVE) == 0) {
        // Cleared before OnRmv, so the handler no longer finds this task as the current main task,
        // while its note can still be read.
        if (SGetTaskCategory(id) == 1 && id == m_CurMainTaskId)
            m_CurMainTaskId = 0;
        CallEvent("TaskEnv", "OnRmv", id, reason);
    }
    // The script may have removed it already.
    m_Queryers.erase(id);
    // Erased by key, which does nothing if the id is already gone. The queryer goes first because
    // it points into this note.
    m_Notes.erase(id);
    if (STaskInt(id, TASKCOL_SCHEDULEVAL) > 0)
        CallEvent("OnTaskEvent", "ScheduleUpdate", id);
}

void SPlayerTask::ChangeParam(uint32_t id, int32_t k, int32_t v)
{
    auto it = m_Notes.find(id);
    if (it == m_Notes.end() || k < 0 || k >= SPlayerTaskNote::PARAMS)
        return;
    // Compared before the write: ScheduleUpdate needs a real change, whereas OnUpdate is raised
    // for each accepted call, even with the same value.
    const bool changed = it->second.m_Params[k] != v;
    it->second.m_Params[k] = v;
    if (changed && STaskInt(id, TASKCOL_SCHEDULEVAL) > 0)
        CallEvent("OnTaskEvent", "ScheduleUpdate", id);
    CallEvent("TaskEnv", "OnUpdate", id, k);
}

void SPlayerTask::ChgProcTaskParam(uint32_t id, int32_t k, int32_t v) { ChangeParam(id, k, v); }

uint32_t SPlayerTask::IterTask()
{
    if (m_CursorDone)
        return 0;
    // The cursor is an id, not an iterator, so tasks may come and go between calls. With tasks 3
    // and 7 and the cursor at 0, the calls return 3, 7 and then 0; if 7 is removed after the first
    // call, the second returns 0.
    auto it = m_Notes.lower_bound(m_CursorNext);
    if (it == m_Notes.end()) {
        m_CursorDone = true;
        return 0;
    }
    const uint32_t id = it->first;
    // Here id + 1 would wrap to 0 and start the walk again.
    if (id == 0xFFFFFFFFu)
        m_CursorDone = true;
    else
        m_CursorNext = id + 1;
    return id;
}

bool SPlayerTask::HasSameSeries(int32_t group) const
{
    for (const auto& kv : m_Notes)
        if (STaskInt(kv.first, TASKCOL_GROUP) == group)
            return true;
    return false;
}

bool SPlayerTask::IsTaskCanFreeruning() const
{
    for (const auto& kv : m_Notes)
        if (STaskHasFlag(kv.first, TASKFLAG_FREERUN))
            return true;
    return false;
}

// ---- done counts ----

void SPlayerTask::ChgTaskDoneCnt(uint32_t id, int32_t n)
{
    if (id < 1 || id > DONE_COUNTS || m_DoneCounts[id - 1] == n)
        return;
    // Kept in one byte, so counts must lie in 0..255. The count is stored before Reevaluate, so
    // the script judges the activity by the new one.
    m_DoneCounts[id - 1] = static_cast<uint8_t>(n);
    if (m_Activities.count(id))
        Reevaluate(id);
}

int32_t SPlayerTask::GetTaskDoneMaxCnt(uint32_t id) const { return STaskInt(id, TASKCOL_TASKDONELIMIT); }

int32_t SPlayerTask::GetLeftTimes(uint32_t id) const
{
    const int32_t limit = GetTaskDoneMaxCnt(id);
    // A limit of -1 means unlimited and is passed on as -1. With a limit of 3 and one completion,
    // 2 are left.
    return limit == -1 ? -1 : limit - GetTaskDoneCnt(id);
}

bool SPlayerTask::CanDirectGetTaskRwd(uint32_t id) const { return STaskHasFlag(id, TASKFLAG_DIRECT_RWD); }

int32_t SPlayerTask::CondItemChk(uint32_t itemId, const char* spec) const
{
    // The spec lists genre, detail type, particular, level, minimum colour and minimum level
    // requirement. A field that is -1 or absent accepts anything: "1,3,-1,-1,2" takes genre 1,
    // detail 3, any particular and level, and colour 2 or higher. A null spec accepts any item
    // that isn't locked.
    int32_t v[6] = {-1, -1, -1, -1, -1, -1};
    if (spec)
        std::sscanf(spec, "%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    const STaskUpperHooks& hooks = SGetTaskUpperHooks();
    const SPlayerItemList* list = hooks.PlayerItemList ? hooks.PlayerItemList(m_Owner) : nullptr;
    const SItem* item = list ? list->SearchID(itemId) : nullptr;
    if (!item || item->GetAttr(ITEM_ATTR_LOCK) > 0)
        return 0;
    const int32_t have[4] = {item->GetGenre(), item->GetDetailType(), item->GetParticular(), item->GetLevel()};
    for (int f = 0; f < 4; ++f)
        if (v[f] != -1 && have[f] != v[f])
            return 0;
    // The last two fields are lower bounds, unlike the first four, which must match exactly.
    if (v[4] != -1 && item->GetColor() < v[4])
        return 0;
    if (v[5] != -1 && item->GetLevelRequirementFromTemplate() < v[5])
        return 0;
    // The stack's count doubles as the "yes" answer; 0 means that the item doesn't qualify.
    return item->GetCount();
}

// ---- activities ----

void SPlayerTask::ReloadTaskCfg()
{
    const STabConfigHelper* table = SGetTaskTable();
    if (!table)
        return;
    for (int32_t row = 0; row < table->GetRowNum(); ++row) {
        const uint32_t id = static_cast<uint32_t>(row + 1);
        // Row 0 is task 1. An activity already present is reset to its defaults, and entries are
        // not removed here.
        if (SIsActivityTask(id))
            m_Activities[id] = SActivityInfo();
    }
}

const SPlayerTask::SActivityInfo* SPlayerTask::GetActivity(uint32_t id) const
{
    auto it = m_Activities.find(id);
    return it == m_Activities.end() ? nullptr : &it->second;
}

void SPlayerTask::Reevaluate(uint32_t id)
{
    if (!m_Activities.count(id))
        return;
    // Runs script code, so no iterator into m_Activities may be held across this call.
    const int32_t canReceive = CallEventInt("TaskEnv", "CanActivityRcv", id);
    // The script may have rebuilt the activities.
    auto it = m_Activities.find(id);
    if (it == m_Activities.end())
        return;
    // An activity is open when the script allows it and its enabled flag is set. The steps below
    // run only when this differs from the stored state, so repeated calls don't repeat the events.
    const int32_t open = (canReceive != 0 && it->second.m_Enabled != 0) ? 1 : 0;
    if (open == it->second.m_Open)
        return;
    STaskMgr* mgr = SGetLogicWorld() ? SGetLogicWorld()->m_pTaskMgr : nullptr;
    if (open) {
        if (mgr)
            mgr->AddRecommand(id);
        CallEvent("OnTaskEvent", "OnActivityOn", id);
    } else {
        if (mgr)
            mgr->RmvRecommand(id);
        CallEvent("OnTaskEvent", "OnActivityOff", id);
    }
    // Looked up once more because the event handlers may have removed the entry.
    it = m_Activities.find(id);
    if (it != m_Activities.end())
        it->second.m_Open = open;
}

void SPlayerTask::ReevaluateActivities()
{
    // By id, so that activities removed by a script during the walk are skipped.
    uint32_t next = 0;
    for (;;) {
        // Each step searches for the next id afresh. With activities 5 and 9, the walk handles 5
        // and continues from 6; if the script dropped 9 meanwhile, the walk simply ends.
        auto it = m_Activities.lower_bound(next);
        if (it == m_Activities.end())
            break;
        const uint32_t id = it->first;
        Reevaluate(id);
        if (id == 0xFFFFFFFFu)
            break;
        next = id + 1;
    }
}

// Only stores the flag; the activity opens or closes at its next Reevaluate. SetActivityEnabled is
// the variant that reevaluates at once.
void SPlayerTask::RspSyncTsCanRcv(uint32_t id, int32_t enabled)
{
    auto it = m_Activities.find(id);
    if (it != m_Activities.end())
        it->second.m_Enabled = enabled;
}

void SPlayerTask::SetActivityEnabled(uint32_t id, int32_t enabled)
{
    auto it = m_Activities.find(id);
    if (it == m_Activities.end() || it->second.m_Enabled == enabled)
        return;
    it->second.m_Enabled = enabled;
    Reevaluate(id);
}

void SPlayerTask::UpdateTimer(bool prepare, int32_t seconds)
{
    const int32_t now = ClientSeconds();
    int32_t remaining = 0;
    // A value of -1 asks for the timer already running; any other value starts a new one from now.
    if (seconds != -1) {
        m_TimerStart = now;
        m_TimerDuration = seconds;
        remaining = seconds;
    } else {
        // Computed in 64 bits, since start plus duration may not fit in 32. Start 1000, duration
        // 300 and now 1100 leave 200; at 1400 the result is -100 and is shown as 0.
        const int64_t left = static_cast<int64_t>(m_TimerStart) + m_TimerDuration - now;
        remaining = left < 0 ? 0 : static_cast<int32_t>(left > 0x7FFFFFFF ? 0x7FFFFFFF : left);
    }
    if (!prepare) {
        CallEvent("OnAppEvent", "Add", 10, remaining);
        return;
    }
    // In the prepare case this entry gets -1, and the remaining time travels with PrepareActivity
    // instead.
    CallEvent("OnAppEvent", "Add", 10, -1);
    STaskMgr* mgr = SGetLogicWorld() ? SGetLogicWorld()->m_pTaskMgr : nullptr;
    CallEvent("OnPlayerEvent", "PrepareActivity", mgr ? mgr->GetCurSignupTaskId() : 0u, remaining);
}

void SPlayerTask::AutoDialogTask(uint32_t id, const char* dlgHook, const char* endCall)
{
    // The script picks the dialogue for the task; 0 means that there is none.
    const int dialogId = CallEventInt("TaskEnv", dlgHook, id);
    SClientLogicWorld* w = SGetLogicWorld();
    SMovieDialogMgr* dialogs = w ? w->m_pMovieDialogMgr : nullptr;
    if (dialogId != 0 && dialogs)
        dialogs->StartMovieDialog(dialogId);
    if (dialogs)
        dialogs->AddAppendEndCall(endCall, static_cast<int32_t>(id));
    // With no dialogue to wait for, the follow-up call is made right away with the task id.
    if (dialogId == 0) {
        SScriptCallHelper call(SGetClientScriptEnv(), endCall, 0);
        call.CallWith(nullptr, 0, static_cast<int32_t>(id));
    }
}

void SPlayerTask::AutoRecvTask(uint32_t id) { AutoDialogTask(id, "GetRecvTaskDlgID", "TaskEnv:ReqRecvTask"); }
void SPlayerTask::AutoRwdTask(uint32_t id) { AutoDialogTask(id, "GetRwdTaskDlgID", "OnTaskEvent.OnRwdDlg"); }

// ---- requests ----

namespace {

template <class... T>
void SendTaskCall(const char* name, const T&... values)
{
    SC2SRPCCallerDef call(name);
    // If a value can't be packed, nothing is sent, so the server never gets a partial argument
    // list.
    if (call.PushVal(values...))
        call.DoCall(true, 10000, true);
}

}  // namespace

void SPlayerTask::ReqRcvTask(uint32_t a, uint32_t b, uint32_t c) { SendTaskCall("ReqRcvT", a, b, c); }

void SPlayerTask::ReqRcvTByTeam(uint32_t a, uint32_t b, uint32_t c)
{
    const STaskUpperHooks& hooks = SGetTaskUpperHooks();
    // Without the hook the request is not sent, the same as when the hook says no.
    if (hooks.CanTeamReceive && hooks.CanTeamReceive())
        SendTaskCall("ReqRcvTTm", a, b, c);
}

void SPlayerTask::ReqRspTaskRcv(uint32_t a, uint32_t b) { SendTaskCall("RspRcvT", a, b); }

void SPlayerTask::ReqResTaskRwd(uint32_t a, int32_t b)
{
    // Packed by hand because the last argument is a table. Only the keys of the choices are sent,
    // numbered from 1: choices 4 and 9, visited in that order, go out as 1 = 4 and 2 = 9.
    SC2SRPCCallerDef call("RspRwordT");
    SScriptValPacker& p = call.GetPacker();
    bool ok = p.PushVal(a) && p.PushVal(static_cast<int>(b)) && p.BeginTable();
    int key = 1;
    for (const auto& kv : m_RewardChoices) {
        if (!ok)
            break;
        ok = p.PushTableKeyVal(key++, static_cast<unsigned int>(kv.first));
    }
    // A failure at any step leaves ok false, and the half-built request is dropped.
    if (ok && p.EndTable())
        call.DoCall(true, 10000, true);
}

void SPlayerTask::CancelRcv(uint32_t a) { SendTaskCall("CancelRcv", a); }
void SPlayerTask::ReqAbandonTask(uint32_t a) { SendTaskCall("ReqAbandonT", a); }
void SPlayerTask::ReqShrTask(uint32_t a, uint32_t b) { SendTaskCall("ReqShareT", a, b); }
void SPlayerTask::NotifyTaskEvent(uint32_t a, uint32_t b) { SendTaskCall("NtyTskEvt", a, b); }

// ---- server messages ----

void SPlayerTask::OnTaskListSync(const SRecordValues& v)
{
    // Every task in progress leaves first, in ascending order.
    while (!m_Notes.empty()) {
        // Copied, and the first entry is fetched anew on each pass, because OnRmv may change the
        // map. The erase after the event makes sure that the loop advances.
        const uint32_t id = m_Notes.begin()->first;
        CallEvent("TaskEnv", "OnRmv", id, 0);
        m_Queryers.erase(id);
        m_Notes.erase(id);
    }
    m_Queryers.clear();
    const STaskListSync r = SRecordAs<STaskListSync>(v);
    // Only the low 16 bits of the progress are kept.
    m_MainProgress = static_cast<uint16_t>(r.progress);
    // One byte per task, with task 1 in byte 0. The record's field must hold at least DONE_COUNTS
    // bytes.
    std::memcpy(m_DoneCounts, r.done.data, DONE_COUNTS);
    const int32_t now = ClientSeconds();
    r.tasks.Each<STaskListEntry>([&](const STaskListEntry& e) {
        const uint32_t id = e.id;
        SPlayerTaskNote note;
        const int32_t params[SPlayerTaskNote::PARAMS] = {e.p0, e.p1, e.p2, e.p3, e.p4};
        const int32_t timers[SPlayerTaskNote::PARAMS] = {e.t0, e.t1, e.t2, e.t3, e.t4};
        for (int k = 0; k < SPlayerTaskNote::PARAMS; ++k) {
            note.m_Params[k] = params[k];
            note.m_Timers[k] = timers[k];
            // The received timer values count as of this message, so GetPassedTime adds only the
            // seconds from now on. One clock reading is shared by the whole list.
            note.m_TimerStamps[k] = now;
        }
        // Stored before OnAdd, so the handler can already query the task. If an id occurs twice,
        // the later entry wins.
        SetNote(id, note);
        if (STaskInt(id, TASKCOL_DIREACTIVE) == 0)
            CallEvent("TaskEnv", "OnAdd", id, 0);
    });
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SEFStatTimer timer(taskimpl::kScriptEventCounter);
    SScriptCallHelper call(env, SScriptFuncPath("OnTaskEvent", "OnRecommanded"), false);
    // The handler is optional; without it the sync is already complete.
    if (!call.IsFound())
        return;
    bool ok = true;
    // Each activity id becomes an argument of its own, so the script stack is grown one slot at a
    // time. If one push fails, the call is not made at all.
    for (const auto& kv : m_Activities)
        ok = ok && env->CheckStack(1) && call.PushArg(kv.first);
    if (ok)
        call.Call();
}

// ---- the item list's hooks ----

void SPlayerTask::OnBagChged() { CallEvent("TaskEnv", "OnBagChged"); }

void SPlayerTask::OnItemLost(const SItemTemplateId& id)
{
    const STaskUpperHooks& hooks = SGetTaskUpperHooks();
    // The box count ignores the level: losing a level 2 item while a level 3 one of the same kind
    // remains changes nothing.
    const SPlayerItemList* list = hooks.PlayerItemList ? hooks.PlayerItemList(m_Owner) : nullptr;
    // The task box counts by genre, detail type and particular.
    if (list && list->CountItemInTaskBox(id.m_Genre, id.m_Detail, id.m_Particular) > 0)
        return;
    // Walks by id, as SetItemUsable below raises a script event that may add or remove tasks.
    uint32_t next = 0;
    for (;;) {
        auto it = m_Notes.lower_bound(next);
        if (it == m_Notes.end())
            break;
        const uint32_t taskId = it->first;
        // Matches the full template, level included, and touches only tasks that already have a
        // count for it.
        if (it->second.m_ItemCounts.count(id)) {
            if (SProcTaskQueryer* q = GetProcTaskQuery(taskId))
                q->SetItemUsable(id.m_Genre, id.m_Detail, id.m_Particular, id.m_Level, 0);
        }
        if (taskId == 0xFFFFFFFFu)
            break;
        next = taskId + 1;
    }
}

// The task module: category 115, task table queries, description parsers, recommended tasks,
// signup and guard NPC.
#include "client/logic/task/task_mgr.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "base/time_trigger.h"
#include "client/core/c2s_rpc.h"
#include "client/core/client_cfg_data.h"
#include "client/core/client_core.h"
#include "client/core/client_log.h"
#include "client/core/logic_links.h"
#include "client/core/logic_random.h"
#include "client/core/logic_world.h"
#include "client/core/text_format.h"
#include "client/logic/map/map_cfg.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/task/player_task.h"
#include "client/logic/task/task_cfg.h"
#include "client/logic/task/task_hooks.h"
#include "client/logic/task/task_script.h"
#include "client/logic/task/task_time.h"
#include "file/pak_manager.h"
#include "system/time.h"

using taskimpl::CallEvent;

namespace {

// String ids of the task message texts 0..4 (2: sign-up, 3: sign-off, one %s each). The texts
// are data; this client knows no ids for them, so the sign-up notices stay silent.
const uint32_t kTaskMsgStringIds[5] = {0, 0, 0, 0, 0};

const char* TaskMsgText(int32_t i) { return i >= 0 && i < 5 ? SIdToString(kTaskMsgStringIds[i]) : ""; }

// Asks the hook on each call instead of keeping the pointer, so a player that comes or goes is
// noticed. Null means no hook or no local player, and the message handlers then drop their
// message.
SPlayerTask* LocalTask() { return SGetTaskUpperHooks().LocalPlayerTask ? SGetTaskUpperHooks().LocalPlayerTask() : nullptr; }

// Gives 0 for every type but 1 and 2, including the -1 that STaskInt returns for a missing row.
// Callers rely on this: a non-zero result proves that type - 1 is a valid index into the two
// counters.
int32_t AppIdOfType(int32_t appType)
{
    return appType == 1 ? STaskMgr::APP_RECOMMAND_1 : appType == 2 ? STaskMgr::APP_RECOMMAND_2 : 0;
}

// Copies at most 255 bytes and terminates.
void CopyDesc(char (&out)[256], const char* text)
{
    std::snprintf(out, sizeof out, "%s", text ? text : "");
}

// A text whose first character is a single quote keeps what lies between the first two quotes.
void Unquote(char (&text)[256])
{
    if (text[0] != '\'')
        return;
    // sscanf must not read and write the same buffer, so the text is parsed from a copy.
    char copy[256];
    std::memcpy(copy, text, sizeof copy);
    // For two quotes with nothing between them the scan matches nothing and writes nothing; this
    // line makes the result empty in that case. Without a closing quote, everything after the
    // first one is kept.
    text[0] = '\0';
    std::sscanf(copy, "'%255[^']'", text);
}

SDateTime LocalNow()
{
    SDateTime dt{};
    SGetDateTime(&dt);
    return dt;
}

// The task records after the category and sub-id bytes.
using namespace SRecordFields;
constexpr SRecordField kTimer[] = {U32("id"), U32("index"), I32("value")};
constexpr SRecordField kNpcMark[] = {U32("npc"), U8("flags")};
// The options follow the text to the record's end.
constexpr SRecordField kFixedDialog[] = {U32("dialog"), U32("npcRef"), CText("text"), Rest("options")};
constexpr SRecordField kSay[] = {U16("speaker"), CText("text")};
constexpr SRecordField kFormattedSay[] = {U16("speaker"), U16("textId"), Rest("args")};
constexpr SRecordField kTaskId[] = {U32("id")};
constexpr SRecordField kProgress[] = {U32("id"), U8("index"), I32("value")};
constexpr SRecordField kRemoved[] = {U32("id"), U8("reason"), U8("done")};
constexpr SRecordField kDoneCount[] = {U32("id"), U8("count")};
constexpr SRecordField kActivity[] = {U16("id"), U8("enabled")};
constexpr SRecordField kTaskValue[] = {U16("index"), I32("value")};
// Sub-ids here must agree with the slots of s_Handlers. Sub-id 4 has a layout without fields
// because closing a dialogue carries no data; sub-id 10 has neither a layout nor a handler.
constexpr SRecordLayout kTaskLayouts[] = {
    SRecordLayoutOf(0, kTaskListSyncFields), SRecordLayoutOf(1, kTimer),     SRecordLayoutOf(2, kNpcMark),
    SRecordLayoutOf(3, kFixedDialog), {4, nullptr, 0},               SRecordLayoutOf(5, kSay),
    SRecordLayoutOf(6, kFormattedSay), SRecordLayoutOf(7, kTaskId),  SRecordLayoutOf(8, kProgress),
    SRecordLayoutOf(9, kRemoved),    SRecordLayoutOf(11, kDoneCount), SRecordLayoutOf(12, kActivity),
    SRecordLayoutOf(13, kTaskValue),
};
constexpr SRecordSchema kTaskSchema = SRecordSchemaOf("Task", true, kTaskLayouts);

// The layouts' structs.
struct TkTimer {
    // kFields ties the struct to its field list, and the members stand in the list's order. U8 and
    // U16 fields are held in 32 bits as well, which is why the handlers cast them back to their
    // narrow type.
    static constexpr const auto& kFields = kTimer;
    uint32_t id, index;
    int32_t value;
};
struct TkNpcMark {
    static constexpr const auto& kFields = kNpcMark;
    uint32_t npc, flags;
};
struct TkFixedDialog {
    static constexpr const auto& kFields = kFixedDialog;
    uint32_t dialog, npcRef;
    std::string text;
    SRecordArea options;
};
struct TkSay {
    static constexpr const auto& kFields = kSay;
    uint32_t speaker;
    std::string text;
};
struct TkFormattedSay {
    static constexpr const auto& kFields = kFormattedSay;
    uint32_t speaker, textId;
    SRecordArea args;
};
struct TkTaskId {
    static constexpr const auto& kFields = kTaskId;
    uint32_t id;
};
struct TkProgress {
    static constexpr const auto& kFields = kProgress;
    uint32_t id, index;
    int32_t value;
};
struct TkRemoved {
    static constexpr const auto& kFields = kRemoved;
    uint32_t id, reason, done;
};
struct TkDoneCount {
    static constexpr const auto& kFields = kDoneCount;
    uint32_t id, count;
};
struct TkActivity {
    static constexpr const auto& kFields = kActivity;
    uint32_t id, enabled;
};
struct TkTaskValue {
    static constexpr const auto& kFields = kTaskValue;
    uint32_t index;
    int32_t value;
};

}  // namespace

const STaskUpperHooks& SGetTaskUpperHooks() { return SGetLogicHooks(&SLogicWorldLinks::pTaskHooks); }

// Indexed by sub-id, so the order of the entries is the protocol. The null entry keeps slot 10 in
// place; removing it would move the last three handlers to the wrong messages.
const STaskMgr::Handler STaskMgr::s_Handlers[SUB_ID_COUNT] = {
    &STaskMgr::OnTaskListSync, &STaskMgr::OnTaskTimer,   &STaskMgr::OnNpcTaskMark,  &STaskMgr::OnFixedDialog,
    &STaskMgr::OnCloseDialog,  &STaskMgr::OnSay,         &STaskMgr::OnFormattedSay, &STaskMgr::OnTaskAdded,
    &STaskMgr::OnTaskProgress, &STaskMgr::OnTaskRemoved, nullptr,                   &STaskMgr::OnDoneCount,
    &STaskMgr::OnActivitySwitch, &STaskMgr::OnTaskValue,
};

// The description structs are handed out by pointer, so they start zeroed, with empty texts and
// null item pointers.
STaskMgr::STaskMgr()
{
    std::memset(&m_KillDesc, 0, sizeof m_KillDesc);
    std::memset(&m_GainDesc, 0, sizeof m_GainDesc);
    std::memset(&m_TimeDesc, 0, sizeof m_TimeDesc);
    std::memset(&m_ComplexDesc, 0, sizeof m_ComplexDesc);
    std::memset(&m_DlgNpcDesc, 0, sizeof m_DlgNpcDesc);
    std::memset(&m_PathDesc, 0, sizeof m_PathDesc);
}

// Leaves m_Recommands alone but clears the counters together with m_RecommandCounted. The two
// belong together: clearing only one would make a later AddRecommand or RmvRecommand count
// wrongly.
void STaskMgr::ResetState()
{
    m_SignupTaskId = 0;
    m_GuardNpcId = 0;
    m_RecommandCounts[0] = m_RecommandCounts[1] = 0;
    m_RecommandCounted.clear();
    m_GuidePending = true;
}

bool STaskMgr::Init()
{
    // A world without a script environment or a core (tools, tests) starts all the same, as
    // the other modules do; the script steps are skipped.
    IScriptEnv* env = SGetClientScriptEnv();
    // The object is published as TaskMgr before the preload script runs, so the script can already
    // reach it.
    if (env && (!env->PushObject(SSCRIPTOBJARG{this, "STaskMgr"}) || !env->SetByPath("TaskMgr")))
        return false;
    if (SGetClientCore() && !SRegTimeTrigger(STTL_1FPS, &TimeTrigger1FPSInvoker, this))
        return false;
    ResetState();
    if (!env)
        return true;
    // A failed preload does not stop the start here: Refresh and the loader step still run, and
    // the failure is only reported by the return value.
    const bool loaded = env->DoFile("./scripts/task/preload_c.lua");
    CallEvent("TaskEnv", "Refresh");
    SPakfileMgr* paks = SGetPakfileMgr();
    // The file loader is taken away only after the preload script has been read, and only if the
    // pak manager is initialised and does not prefer local files.
    if (paks && paks->IsInitialised() && paks->IsLocalFirst() == 0)
        env->SetFileLoader(nullptr);
    return loaded;
}

// Static so that it can serve as a plain callback; self is the pointer Init gave to
// SRegTimeTrigger.
void STaskMgr::TimeTrigger1FPSInvoker(void* self)
{
    if (self)
        static_cast<STaskMgr*>(self)->m_SecondCounter = 0;
}

void STaskMgr::OnExit() { ResetState(); }

uint32_t STaskMgr::GetMemUsed(std::ostringstream& out)
{
    out << "STaskMgr:" << sizeof(*this) << "\n";
    // Counts the object alone, not the memory its containers hold on the heap.
    return static_cast<uint32_t>(sizeof(*this));
}

const SRecordSchema* STaskMgr::GetRecordSchema() const { return &kTaskSchema; }

void STaskMgr::ProcessRecord(const SRecordValues& v)
{
    // The range test must precede the table access. An unknown sub-id, or one with a null slot, is
    // ignored.
    if (v.GetSubId() < SUB_ID_COUNT)
        if (const Handler h = s_Handlers[v.GetSubId()])
            (this->*h)(v);
}

// ---- server messages ----

void STaskMgr::OnTaskListSync(const SRecordValues& v)
{
    if (SPlayerTask* task = LocalTask())
        task->OnTaskListSync(v);
}

void STaskMgr::OnTaskTimer(const SRecordValues& v)
{
    SPlayerTask* task = LocalTask();
    const TkTimer r = SRecordAs<TkTimer>(v);
    SProcTaskQueryer* q = task ? task->GetProcTaskQuery(r.id) : nullptr;
    // The index is unsigned, so this one comparison limits it to 0..4. A timer for a task without
    // a queryer is dropped.
    if (q && r.index < static_cast<uint32_t>(SPlayerTaskNote::PARAMS))
        q->SetTimer(static_cast<int32_t>(r.index), r.value);
}

void STaskMgr::OnNpcTaskMark(const SRecordValues& v)
{
    SClientLogicWorld* w = SGetLogicWorld();
    const TkNpcMark r = SRecordAs<TkNpcMark>(v);
    SNpc* npc = (w && w->m_pNpcSet) ? w->m_pNpcSet->FindNpcByID(r.npc) : nullptr;
    if (npc)
        npc->SetTaskState(static_cast<uint8_t>(r.flags));
}

void STaskMgr::OnFixedDialog(const SRecordValues& v)
{
    const TkFixedDialog r = SRecordAs<TkFixedDialog>(v);
    const uint32_t dialogId = r.dialog, npcRef = r.npcRef;
    const std::string& text = r.text;
    bool handled = false;
    SNpc* partner = nullptr;
    // The hook runs before the script environment is looked up, so its effects on the player
    // happen even when no dialogue can be shown. A missing hook counts as no local player.
    if (!SGetTaskUpperHooks().BeginFixedDialog || !SGetTaskUpperHooks().BeginFixedDialog(npcRef, handled, partner) || handled)
        return;
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SEFStatTimer timer(taskimpl::kScriptEventCounter);
    SScriptCallHelper call(env, SScriptFuncPath("DiagEnv", "ShowFixDlg"), false);
    // The new table is left on the stack behind the four arguments, so the script receives it as
    // the fifth. The partner may be null.
    if (!call.PushArg(SSCRIPTOBJARG{partner, "SNpc"}, dialogId, text.c_str(), npcRef) || !env->NewTable())
        return;
    // The table's absolute stack position is kept because each key and value pushed in the loop
    // moves the top.
    const int table = env->GetTop();
    int key = 1;
    // An unterminated last option is dropped: its end is not known.
    const SRecordArea options = r.options;
    // Splits the area at its zero bytes into a table with keys from 1. The bytes of "Yes", 0,
    // "No", 0 give 1 = "Yes" and 2 = "No". An empty option also takes a key.
    for (uint32_t at = 0; at < options.size;) {
        const SRecordArea rest = options.From(at);
        const void* nul = std::memchr(rest.data, 0, rest.size);
        if (!nul)
            break;
        const std::string option = rest.Text();
        env->PushInt(key++);
        env->PushString(option.c_str());
        env->SetTable(table);
        // The extra 1 steps over the terminator, so the position advances even for an empty
        // option: "Yes" moves it from 0 to 4.
        at += static_cast<uint32_t>(option.size()) + 1;
    }
    call.Call();
}

void STaskMgr::OnCloseDialog(const SRecordValues&) { CallEvent("OnDialogEvent", "OnClose"); }

void STaskMgr::OnSay(const SRecordValues& v)
{
    const TkSay r = SRecordAs<TkSay>(v);
    // The speaker travels as an unsigned 16-bit number but is meant as signed here: 65535 reaches
    // the script as -1.
    CallEvent("DiagEnv", "ShowSayDlg", static_cast<int>(static_cast<int16_t>(r.speaker)), r.text.c_str());
}

void STaskMgr::OnFormattedSay(const SRecordValues& v)
{
    const TkFormattedSay r = SRecordAs<TkFormattedSay>(v);
    const char* format = SIdToString(r.textId);
    // Without a text for the id there is nothing to fill in, so no dialogue is shown.
    if (!format || !*format)
        return;
    const std::string text = FillSayText(format, r.args.data, r.args.size);
    CallEvent("DiagEnv", "ShowSayDlg", static_cast<int>(static_cast<int16_t>(r.speaker)), text.c_str());
}

std::string STaskMgr::FillSayText(const char* format, const uint8_t* args, uint32_t length)
{
    // Takes at most four zero-terminated arguments; further ones are ignored. For "Ann", 0, "12",
    // 0 (7 bytes) the first ends at 3 and the second starts at 4 and ends at 6, then the position
    // reaches 7 and the loop stops with count 2.
    std::string list[4];
    int count = 0;
    for (uint32_t at = 0; args && at < length && count < 4; ++count) {
        const void* end = std::memchr(args + at, 0, length - at);
        // A last argument without a terminator runs to the end of the area and is kept, whereas
        // OnFixedDialog drops such an option.
        const uint32_t stop = end ? static_cast<uint32_t>(static_cast<const uint8_t*>(end) - args) : length;
        list[count].assign(reinterpret_cast<const char*>(args + at), stop - at);
        at = stop + 1;
    }
    const SFmtArg typed[4] = {SFmtArg(list[0]), SFmtArg(list[1]), SFmtArg(list[2]), SFmtArg(list[3])};
    // All four slots are wrapped, but count tells the formatter how many were really sent.
    std::string text = SFormatTextArgs(format, typed, count);
    // The limit counts bytes, not characters.
    if (text.size() > 2047)
        text.resize(2047);
    return text;
}

void STaskMgr::OnTaskAdded(const SRecordValues& v)
{
    if (SPlayerTask* task = LocalTask())
        task->AddProcTask(SRecordAs<TkTaskId>(v).id);
}

void STaskMgr::OnTaskProgress(const SRecordValues& v)
{
    const TkProgress r = SRecordAs<TkProgress>(v);
    if (SPlayerTask* task = LocalTask())
        task->ChgProcTaskParam(r.id, static_cast<uint8_t>(r.index), r.value);
}

void STaskMgr::OnTaskRemoved(const SRecordValues& v)
{
    SPlayerTask* task = LocalTask();
    if (!task)
        return;
    const TkRemoved r = SRecordAs<TkRemoved>(v);
    // The record carries the new total, not an increment. It is stored before the removal, so the
    // count is already current while DelProcTask runs.
    task->ChgTaskDoneCnt(r.id, static_cast<uint8_t>(r.done));
    task->DelProcTask(r.id, static_cast<uint8_t>(r.reason));
}

void STaskMgr::OnDoneCount(const SRecordValues& v)
{
    const TkDoneCount r = SRecordAs<TkDoneCount>(v);
    if (SPlayerTask* task = LocalTask())
        task->ChgTaskDoneCnt(r.id, static_cast<uint8_t>(r.count));
}

void STaskMgr::OnActivitySwitch(const SRecordValues& v)
{
    const TkActivity r = SRecordAs<TkActivity>(v);
    if (SPlayerTask* task = LocalTask())
        task->SetActivityEnabled(static_cast<uint16_t>(r.id), static_cast<uint8_t>(r.enabled));
}

void STaskMgr::OnTaskValue(const SRecordValues& v)
{
    const TkTaskValue r = SRecordAs<TkTaskValue>(v);
    if (SPlayerTask* task = LocalTask())
        task->ChgTaskVal(static_cast<uint16_t>(r.index), r.value);
}

// ---- task table queries ----

const char* STaskMgr::GetTaskSeriesName(uint32_t seriesId) const
{
    return STaskSeriesStr(seriesId, TASKSERIESCOL_NAME);
}
const char* STaskMgr::GetTaskSeriesImage(uint32_t seriesId) const
{
    return STaskSeriesStr(seriesId, TASKSERIESCOL_IMAGE);
}
int32_t STaskMgr::GetScheduleVal(uint32_t id) const { return STaskInt(id, TASKCOL_SCHEDULEVAL); }
int32_t STaskMgr::GetTaskDoneLimit(uint32_t id) const { return STaskInt(id, TASKCOL_TASKDONELIMIT); }
const char* STaskMgr::GetTaskSignupImage(uint32_t id) const { return STaskStr(id, TASKCOL_SINGUPIMAGE); }
int32_t STaskMgr::GetTaskDateType(uint32_t id) const { return STaskInt(id, TASKCOL_DATETYPE); }
const char* STaskMgr::GetTaskDate(uint32_t id) const { return STaskStr(id, TASKCOL_DATEPARAM); }
const char* STaskMgr::GetTaskTime(uint32_t id) const { return STaskStr(id, TASKCOL_TIMEPARAM); }
bool STaskMgr::IsEnabled(uint32_t id) const { return STaskInt(id, TASKCOL_ENABLED) != 0; }
// The value 2 in the `enabled` column marks a task with a time limit; any other value means no
// limit here.
bool STaskMgr::HasTimeLimit(uint32_t id) const { return STaskInt(id, TASKCOL_ENABLED) == 2; }

bool STaskMgr::HasTimeDetailLimit(uint32_t id) const
{
    // The range "00:00-00:00" stands for no particular hours, so such a task counts only if its
    // dates are decided by script. The comparison is by exact text.
    return HasTimeLimit(id) &&
           (std::strcmp(GetTaskTime(id), "00:00-00:00") != 0 || GetTaskDateType(id) == STaskTimeObj::DATE_SCRIPT);
}

int32_t STaskMgr::GetTaskRecommandLv(uint32_t id) const
{
    const int32_t lv = STaskInt(id, TASKCOL_RECOMMANDLV);
    // A cell of -1 means that the task follows the player's level: a cell of 30 gives 30, while -1
    // with a player of level 42 gives 42. A missing row also reads as -1 and takes the same path.
    // Without a local player the result is -1.
    if (lv != -1)
        return lv;
    int32_t level = -1, prof = 0;
    if (!SGetTaskUpperHooks().LocalPlayerFacts || !SGetTaskUpperHooks().LocalPlayerFacts(level, prof))
        return -1;
    return level;
}

const char* STaskMgr::GetTaskClickScripts(uint32_t id) const { return STaskStr(id, TASKCOL_CLICKSCRIPTS); }
int32_t STaskMgr::GetTaskColor(uint32_t id) const { return STaskInt(id, TASKCOL_TASK_COLOR); }
const char* STaskMgr::GetTaskSimpDesc(uint32_t id) const { return STaskStr(id, TASKCOL_TASK_SIMP_DESC); }

bool STaskMgr::NeedRcvAutorun(uint32_t id) const
{
    // The autorun mask uses bit 1 for receiving, 2 for the way to the goal (NeedProcessAutorun)
    // and 4 for the reward; a mask of 5 runs the first and the last. The existence test is needed
    // because a missing row reads as -1, with every bit set.
    return STaskExists(id) && (STaskInt(id, TASKCOL_AUTORUNMASK) & 1) != 0;
}
bool STaskMgr::NeedRwdAutorun(uint32_t id) const
{
    return STaskExists(id) && (STaskInt(id, TASKCOL_AUTORUNMASK) & 4) != 0;
}
bool STaskMgr::GetRcvGuideAutoRun(uint32_t id) const
{
    // The flag switches the guide off, so the test is negated. STaskHasFlag is false for a missing
    // task, which would then read as "guide on" without the existence test.
    return STaskExists(id) && !STaskHasFlag(id, TASKFLAG_NO_RCV_GUIDE);
}
bool STaskMgr::GetRwdGuideAutoRun(uint32_t id) const
{
    return STaskExists(id) && !STaskHasFlag(id, TASKFLAG_NO_RWD_GUIDE);
}
bool STaskMgr::RcvGuardable(uint32_t id) const { return STaskExists(id) && !STaskHasFlag(id, TASKFLAG_NOT_GUARDABLE); }

uint32_t STaskMgr::GetTaskRwdNpcId(const char* text)
{
    int n = 0;
    // "<N=120>" gives 120. The scan counts as successful once the number is read, so a missing
    // closing bracket goes unnoticed.
    if (!text || !*text || std::sscanf(text, "<N=%d>", &n) != 1)
        return 0;
    return static_cast<uint32_t>(n);
}

// ---- open times ----

bool STaskMgr::IsTaskEnable(uint32_t id) const
{
    // The rule is built from the task id on each call and nothing is kept, here and in the next
    // three queries.
    STaskTimeObj rule;
    rule.Build(id);
    return rule.IsEnable();
}

int32_t STaskMgr::GetTaskDayState(uint32_t id) const
{
    STaskTimeObj rule;
    rule.Build(id);
    return rule.DayState();
}

int32_t STaskMgr::GetTaskWeakState(uint32_t id) const
{
    STaskTimeObj rule;
    rule.Build(id);
    return rule.WeakState();
}

int32_t STaskMgr::GetTaskDayTime(uint32_t id) const
{
    STaskTimeObj rule;
    rule.Build(id);
    return rule.LeftTime(true);
}

uint32_t STaskMgr::GetActivityStartTime(int32_t activityId) const
{
    return STaskTimeObj::GetActivityStartTime(activityId);
}

// Each of these getters reads the clock for itself, so two calls in a row can fall on either side
// of a minute or of midnight.
int32_t STaskMgr::GetCurYear() const { return LocalNow().Year; }
int32_t STaskMgr::GetCurMonth() const { return LocalNow().Month; }
int32_t STaskMgr::GetCurDay() const { return LocalNow().Day; }
int32_t STaskMgr::GetCurDayHour() const { return LocalNow().Hour; }
int32_t STaskMgr::GetCurMinitue() const { return LocalNow().Minute; }
int32_t STaskMgr::GetCurWeakDay() const { return LocalNow().WeekDay; }

int32_t STaskMgr::GetCurLeftTimeTo(int32_t hour, int32_t minute) const
{
    const SDateTime now = LocalNow();
    // Copying the current time keeps today's date and the current seconds. Asked at 10:00:20 for
    // 10:30, the target is 10:30:20, so the difference is a full 30 minutes.
    SDateTime target = now;
    target.Hour = hour;
    target.Minute = minute;
    const uint32_t a = SFromDataTime(&now);
    const uint32_t b = SFromDataTime(&target);
    // A failed conversion gives 0, which callers cannot tell from a target equal to the present
    // minute.
    if (a == static_cast<uint32_t>(-1) || b == static_cast<uint32_t>(-1))
        return 0;
    // Negative if the time has already passed today; it does not move on to tomorrow. The 64-bit
    // step keeps the unsigned difference from wrapping.
    return static_cast<int32_t>(static_cast<int64_t>(b) - a);
}

bool STaskMgr::IsDayTaskCanGanedOn(int32_t dayOfMonth, int32_t period, int32_t offset, int32_t count)
{
    // Both values are divisors below or lead to one, so zero must be ruled out first.
    if (period == 0 || count == 0)
        return false;
    // Spreads count days evenly over the period. With period 6, offset 0 and count 2 the step is
    // 3, so remainders 0 and 3 match: day 9 (remainder 3) is true, day 10 (remainder 4) is false.
    // A count above the period would give step 0; step 1 then accepts every day.
    int32_t step = period / count;
    if (step == 0)
        step = 1;
    // In 64 bits: the sum may leave 32; signed remainders truncate towards zero as specified.
    const int64_t r = (static_cast<int64_t>(dayOfMonth) + offset) % period;
    return r % step == 0;
}

bool STaskMgr::IsDayTaskCanGaned(int32_t period, int32_t offset, int32_t count) const
{
    // Works on the day of the month, so the pattern starts afresh on the first of each month.
    return IsDayTaskCanGanedOn(LocalNow().Day, period, offset, count);
}

// ---- description parsers ----

SItem* STaskMgr::FillDescItem(const int32_t id[4], int32_t count)
{
    // Every item parser shares the one m_DescItem. The returned pointer belongs to the module, and
    // its contents change with the next call that fills an item, so callers must use it before
    // they parse another text.
    SItemTemplateId t;
    t.m_Genre = id[0];
    t.m_Detail = id[1];
    t.m_Particular = id[2];
    t.m_Level = id[3];
    // A refused template id gives null, which the parsers pass on.
    if (!m_DescItem.Init(-1, 0, t, 1))
        return nullptr;
    m_DescItem.SetCount(count);
    return &m_DescItem;
}

STaskKillNpcDesc* STaskMgr::ObjDescToKillCount(const char* text)
{
    // Clearing first means that a text which breaks off early leaves the remaining fields at zero
    // instead of at the previous call's values. "120/10/'Wolves'/1" gives template 120, count 10,
    // the description Wolves and IsCounting 1. The description cannot contain a slash, and an
    // empty one ends the scan before the flag.
    std::memset(&m_KillDesc, 0, sizeof m_KillDesc);
    if (text)
        std::sscanf(text, "%u/%d/%255[^/]/%u", &m_KillDesc.ulTemplateId, &m_KillDesc.Count, m_KillDesc.Desc,
                    &m_KillDesc.IsCounting);
    Unquote(m_KillDesc.Desc);
    return &m_KillDesc;
}

STaskGainItemDesc* STaskMgr::ObjDescToItemCount(const char* text)
{
    std::memset(&m_GainDesc, 0, sizeof m_GainDesc);
    int32_t id[4] = {};
    if (text)
        std::sscanf(text, "%d,%d,%d,%d/%d/%255[^/]/%u", &id[0], &id[1], &id[2], &id[3], &m_GainDesc.Count,
                    m_GainDesc.Desc, &m_GainDesc.IsCounting);
    Unquote(m_GainDesc.Desc);
    // The item is only a sample with count 1; the number wanted stays in Count. For
    // "5,1,20,3/8/'Pelts'/1" the item is 5,1,20,3 and Count is 8. Item may be null.
    m_GainDesc.Item = FillDescItem(id, 1);
    return &m_GainDesc;
}

SItem* STaskMgr::ObjDescToItem(const char* text)
{
    // Works in m_GainDesc, so a description returned earlier by ObjDescToItemCount is cleared. A
    // null text is not refused here: the item is then tried with four zeros.
    std::memset(&m_GainDesc, 0, sizeof m_GainDesc);
    int32_t id[4] = {};
    if (text)
        std::sscanf(text, "%d,%d,%d,%d", &id[0], &id[1], &id[2], &id[3]);
    m_GainDesc.Item = FillDescItem(id, 1);
    return m_GainDesc.Item;
}

SItem* STaskMgr::RecvDescToItem(const char* text)
{
    // Refuses a null text, unlike ObjDescToItem, and leaves m_GainDesc untouched. The shared item
    // is still refilled, which also changes what m_GainDesc.Item points to.
    if (!text)
        return nullptr;
    int32_t id[4] = {};
    std::sscanf(text, "%d,%d,%d,%d", &id[0], &id[1], &id[2], &id[3]);
    return FillDescItem(id, 1);
}

SItem* STaskMgr::RwdDescToItem(const char* text)
{
    if (!text)
        return nullptr;
    int32_t id[4] = {};
    // The fifth number is the count; it stays 0 if the text has only four.
    int32_t count = 0;
    std::sscanf(text, "%d,%d,%d,%d,%d", &id[0], &id[1], &id[2], &id[3], &count);
    return FillDescItem(id, count);
}

STaskTimeDesc* STaskMgr::ObjDescToTimer(const char* text)
{
    std::memset(&m_TimeDesc, 0, sizeof m_TimeDesc);
    int used = 0;
    // %n stores how many characters were read without counting as a field, so used > 0 proves that
    // the second comma was there. In "600,1,'Escort'" used is 6 and the rest becomes the
    // description, commas and slashes included. "600,1" fills both numbers and leaves the
    // description empty.
    if (text && std::sscanf(text, "%d,%d,%n", &m_TimeDesc.TimeLimit, &m_TimeDesc.TimerType, &used) >= 2 && used > 0)
        CopyDesc(m_TimeDesc.Desc, text + used);
    Unquote(m_TimeDesc.Desc);
    return &m_TimeDesc;
}

SComplexCondDesc* STaskMgr::ObjDescToComplex(const char* text)
{
    std::memset(&m_ComplexDesc, 0, sizeof m_ComplexDesc);
    int used = 0;
    // Only the last part may contain slashes, since it is copied from where the scan stopped:
    // "'Find'/2/7/9/4" gives Find, style 2, Param0 "7" and Param1 "9/4". If any of the first three
    // parts is missing or empty, Param1 stays empty.
    if (text && std::sscanf(text, "%255[^/]/%d/%255[^/]/%n", m_ComplexDesc.Desc, &m_ComplexDesc.ShowStyle,
                            m_ComplexDesc.Param0, &used) >= 3 &&
        used > 0)
        CopyDesc(m_ComplexDesc.Param1, text + used);
    Unquote(m_ComplexDesc.Desc);
    Unquote(m_ComplexDesc.Param0);
    Unquote(m_ComplexDesc.Param1);
    return &m_ComplexDesc;
}

STaskDlgNpcDesc* STaskMgr::SObjDescToDlgNpc(const char* text)
{
    std::memset(&m_DlgNpcDesc, 0, sizeof m_DlgNpcDesc);
    int used = 0;
    // "35/'Elder'" gives template 35 and the description Elder; without the slash used stays 0 and
    // the description empty.
    if (text && std::sscanf(text, "%u/%n", &m_DlgNpcDesc.TmplateId, &used) >= 1 && used > 0)
        CopyDesc(m_DlgNpcDesc.Desc, text + used);
    Unquote(m_DlgNpcDesc.Desc);
    return &m_DlgNpcDesc;
}

// Fills m_PathDesc by kind: 1 takes map and coordinates straight from the text, 2 a map and a
// point of its revive table, 3 the position of an NPC template. Other kinds fail. After false the
// struct may be partly filled, for instance with the map of an unknown point, so callers must go
// by the result.
bool STaskMgr::ResolvePath(uint32_t taskId, int32_t kind, const char* text)
{
    std::memset(&m_PathDesc, 0, sizeof m_PathDesc);
    // sscanf needs a valid string. With the empty one the numbers keep their zeros, and kind 2 can
    // still succeed through the task's own find map.
    if (!text)
        text = "";
    if (kind == 3) {
        int32_t templateId = 0;
        std::sscanf(text, "%d", &templateId);
        SClientLogicWorld* w = SGetLogicWorld();
        SNpcAutoPathPos pos;
        if (!w || !w->m_pNpcSet || !w->m_pNpcSet->GetNpcAutoPathPos(templateId, pos))
            return false;
        m_PathDesc.MapId = pos.m_MapId;
        m_PathDesc.PosX = pos.m_Pos.x;
        m_PathDesc.PosY = pos.m_Pos.y;
        m_PathDesc.PosZ = pos.m_Pos.z;
        m_PathDesc.NpcId = templateId;
        return true;
    }
    if (kind == 2) {
        int32_t map = 0, point = 0;
        SPlayerTask* task = LocalTask();
        const SPlayerTaskNote* note = task ? task->GetNote(taskId) : nullptr;
        // A find map set on the task in progress takes precedence over the text; 0 means that none
        // is set.
        if (note && note->m_FindMap != 0) {
            map = note->m_FindMap;
            point = note->m_FindPoint;
        } else {
            std::sscanf(text, "%d,%d", &map, &point);
        }
        // The cast gives null if the map has no revive table, which ends the search.
        const auto* revive = dynamic_cast<const SMapReviveCfg*>(SGetMapReviveCfg(map));
        if (!revive)
            return false;
        m_PathDesc.MapId = map;
        m_PathDesc.PosId = point;
        // Point 0 means the map as a whole: the call succeeds and the coordinates stay 0.
        if (point != 0) {
            SLogicVectorBase pos{0, 0, 0};
            if (!revive->GetPos(point, pos))
                return false;
            m_PathDesc.PosX = pos.x;
            m_PathDesc.PosY = pos.y;
            m_PathDesc.PosZ = pos.z;
        }
        return true;
    }
    if (kind == 1) {
        std::sscanf(text, "%d,%d,%d,%d", &m_PathDesc.MapId, &m_PathDesc.PosX, &m_PathDesc.PosY, &m_PathDesc.PosZ);
        // Succeeds whatever the text held; numbers not read are 0. NeedProcessAutorun therefore
        // checks the values itself.
        return true;
    }
    return false;
}

SAutoPathDesc* STaskMgr::PathDescToDetail(uint32_t taskId, int32_t kind, const char* text)
{
    return ResolvePath(taskId, kind, text) ? &m_PathDesc : nullptr;
}

bool STaskMgr::NeedProcessAutorun(uint32_t taskId, int32_t kind, const char* text)
{
    // The existence test guards the mask test, because a missing row reads as -1 and would seem to
    // have bit 2 set.
    if (!STaskExists(taskId) || (STaskInt(taskId, TASKCOL_AUTORUNMASK) & 2) == 0)
        return false;
    // Overwrites m_PathDesc, and with it whatever an earlier PathDescToDetail result points to.
    if (!ResolvePath(taskId, kind, text))
        return false;
    if (kind == 3)
        return m_PathDesc.NpcId != 0 && m_PathDesc.MapId != 0;
    // The map alone is enough for kind 2, as point 0 is a valid target there. Kind 1 below needs a
    // map and three non-zero coordinates, since 0 may mean a number that was not read.
    if (kind == 2)
        return m_PathDesc.MapId != 0;
    return m_PathDesc.MapId != 0 && m_PathDesc.PosX != 0 && m_PathDesc.PosY != 0 && m_PathDesc.PosZ != 0;
}

bool STaskMgr::IsSuitItemProfLmt(const char* text) const
{
    if (!text)
        return false;
    // The sixth number is the profession and starts as -1, so a text without it and a text with -1
    // both mean no limit. "5,1,20,3,1" suits everyone; "5,1,20,3,1,4" suits only profession 4, and
    // nobody while there is no local player.
    int32_t v[6] = {0, 0, 0, 0, 0, -1};
    std::sscanf(text, "%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    if (v[5] == -1)
        return true;
    int32_t level = 0, prof = -1;
    if (!SGetTaskUpperHooks().LocalPlayerFacts || !SGetTaskUpperHooks().LocalPlayerFacts(level, prof))
        return false;
    return prof == v[5];
}

SItem* STaskMgr::GetTaskValidItem(uint32_t taskId)
{
    SPlayerTask* task = LocalTask();
    const SPlayerTaskNote* note = task ? task->GetNote(taskId) : nullptr;
    if (!note)
        return nullptr;
    // The first item with a non-zero count wins, in the order of STaskItemIdLess. Its item is
    // filled with count 1, not with the counted number.
    for (const auto& kv : note->m_ItemCounts) {
        if (kv.second == 0)
            continue;
        const int32_t id[4] = {kv.first.m_Genre, kv.first.m_Detail, kv.first.m_Particular, kv.first.m_Level};
        return FillDescItem(id, 1);
    }
    return nullptr;
}

// ---- recommended tasks ----

void STaskMgr::AddRecommand(uint32_t id)
{
    // A task recommended twice is one entry; one kept in the set over an exit is counted anew.
    m_Recommands.insert(id);
    // Each id raises its counter once between resets; a repeated call stops here.
    if (!m_RecommandCounted.insert(id).second)
        return;
    const int32_t type = STaskInt(id, TASKCOL_APPTYPE);
    const int32_t appId = AppIdOfType(type);
    if (appId == 0)
        return;
    // The old value decides: above 0, another task of this type has already brought up the app
    // entry, so only the counter moves.
    if (m_RecommandCounts[type - 1]++ > 0)
        return;
    AddApp(appId, -1);
    // The guide event is raised for the first app entry only, until ResetState makes it pending
    // again.
    if (m_GuidePending) {
        m_GuidePending = false;
        CallEvent("OnAppEvent", "Guid", appId);
    }
}

void STaskMgr::RmvRecommand(uint32_t id)
{
    m_Recommands.erase(id);
    // An id not counted since the last reset must not lower a counter it never raised.
    if (m_RecommandCounted.erase(id) == 0)
        return;
    // The type is read from the table again, so it has to be the same as when the task was added,
    // or the wrong counter would fall.
    const int32_t type = STaskInt(id, TASKCOL_APPTYPE);
    const int32_t appId = AppIdOfType(type);
    if (appId == 0 || m_RecommandCounts[type - 1] <= 0)
        return;
    // The old value 1 means that this was the last task of its type, so the app entry goes with
    // it.
    if (m_RecommandCounts[type - 1]-- == 1)
        RmvApp(appId);
}

void STaskMgr::RestartIterRecommand()
{
    m_RecommandNext = 0;
    m_RecommandDone = false;
}

uint32_t STaskMgr::NextRecommand()
{
    if (m_RecommandDone)
        return 0;
    // The walk keeps the next id instead of an iterator, so tasks may be added or removed between
    // calls. With 3 and 8 in the set it gives 3 (next 4), 8 (next 9), then 0 for the end.
    auto it = m_Recommands.lower_bound(m_RecommandNext);
    if (it == m_Recommands.end()) {
        m_RecommandDone = true;
        return 0;
    }
    const uint32_t id = *it;
    // Adding 1 to the largest id would wrap to 0 and start the walk over, so the walk is ended
    // here instead.
    if (id == 0xFFFFFFFFu)
        m_RecommandDone = true;
    else
        m_RecommandNext = id + 1;
    return id;
}

int32_t STaskMgr::GetRecommandCount(int32_t appType) const
{
    return appType == 1 || appType == 2 ? m_RecommandCounts[appType - 1] : 0;
}

void STaskMgr::AddApp(int32_t appId, int32_t param) { CallEvent("OnAppEvent", "Add", appId, param); }
void STaskMgr::RmvApp(int32_t appId) { CallEvent("OnAppEvent", "Rmv", appId); }

// ---- signup and guard NPC ----

void STaskMgr::Signup(uint32_t taskId, int32_t reason)
{
    // Messages and the app entry change only with a different task; the event at the end is raised
    // even for the same one.
    if (taskId != m_SignupTaskId) {
        const bool on = taskId != 0;
        // A sign-off with reason 3 stays without a notice, though its app entry is still removed.
        if (on || reason != 3) {
            // On a sign-off taskId is 0, so the name comes from the task being left. This must
            // happen before m_SignupTaskId is overwritten below.
            const char* name = SGetTaskName(on ? taskId : m_SignupTaskId);
            const char* format = TaskMsgText(on ? TASK_TEXT_SIGNUP : TASK_TEXT_SIGNOFF);
            if (*name && *format && SGetTaskUpperHooks().ShowSysMsg) {
                const std::string text = SFormatText(format, name);
                SGetTaskUpperHooks().ShowSysMsg(text.c_str(), on ? 2 : 3, 10, "", 2000, 1, 0);
            }
        }
        // Going straight from one task to another keeps the app entry; only a sign-off removes it.
        if (!on)
            RmvApp(APP_SIGNUP);
    }
    m_SignupTaskId = taskId;
    CallEvent("OnPlayerEvent", "ActivityChg");
}

void STaskMgr::ResCurGuardNpcId(uint32_t npcTemplateId)
{
    if (npcTemplateId == m_GuardNpcId)
        return;
    SClientLogicWorld* w = SGetLogicWorld();
    SNpcSet* npcs = w ? w->m_pNpcSet : nullptr;
    if (npcs) {
        if (SNpc* old = npcs->FindNpcByTemplateID(static_cast<int32_t>(m_GuardNpcId)))
            old->UpdateHeadInfo();
    }
    // Stored before the new NPC's refresh, so that the refresh already finds it as the current
    // one. Id 0 means no guard, and nothing is refreshed for it.
    m_GuardNpcId = npcTemplateId;
    if (npcs && npcTemplateId != 0) {
        if (SNpc* now = npcs->FindNpcByTemplateID(static_cast<int32_t>(npcTemplateId)))
            now->UpdateHeadInfo();
    }
}

void STaskMgr::ReqTaskTeamSearch(uint32_t taskId)
{
    SC2SRPCCallerDef call("ReqSearchTA");
    // The request goes out only if its argument could be packed.
    if (call.PushVal(taskId))
        call.DoCall(false, 10000, true);
}

void STaskMgr::GetMapRelatedTask(uint32_t mapId, std::vector<uint32_t>& out)
{
    // Cleared before any check, so on every early return the caller gets an empty list and not the
    // previous one.
    out.clear();
    IScriptEnv* env = SGetClientScriptEnv();
    if (mapId == 0 || !env)
        return;
    SEFStatTimer timer(taskimpl::kScriptEventCounter);
    SScriptCallHelper call(env, SScriptFuncPath("TaskEnv", "GetMapRelatedTask"), false);
    if (!call.PushArg(mapId) || !call.Call())
        return;
    // Reads the result table from key 0 upward and stops at the first key without a number. A gap
    // therefore ends the list, even if later keys hold ids.
    for (int key = 0;; ++key) {
        unsigned int v = 0;
        if (!call.GetTableResultByIdx(0, key, v))
            break;
        out.push_back(v);
    }
}

// SPlayerTask: the local player's task part: the 1024 task values, the done counts, the tasks in
// progress with their parameters, timers and counted items, the activities, and the task
// requests to the server. Holds its owner's pool index.
#pragma once

#include "client/core/record_schema.h"

#include <cstdint>
#include <map>

#include "client/core/derived_cfg.h"

// Counted items are ordered by the bytes of the template id taken as one 16-byte little-endian
// record (genre, detail type, particular, level).
struct STaskItemIdLess {
    bool operator()(const SItemTemplateId& a, const SItemTemplateId& b) const;
};

// One task in progress.
struct SPlayerTaskNote {
    enum : int32_t { PARAMS = 5, TIMER_NONE = -3, TIMER_DONE = -2, TIMER_FAILED = -1 };
    int32_t m_Params[PARAMS] = {};
    int32_t m_FindMap = 0;
    int32_t m_FindPoint = 0;
    int32_t m_Timers[PARAMS] = {TIMER_NONE, TIMER_NONE, TIMER_NONE, TIMER_NONE, TIMER_NONE};
    int32_t m_TimerStamps[PARAMS] = {};
    uint32_t m_Finished = 0;
    std::map<SItemTemplateId, uint32_t, STaskItemIdLess> m_ItemCounts;
};

// The script's handle of one task in progress; valid while the task is in progress.
class SProcTaskQueryer {
public:
    SProcTaskQueryer() = default;
    SProcTaskQueryer(uint32_t taskId, SPlayerTaskNote* note, int32_t playerIndex)
        : m_TaskId(taskId), m_Note(note), m_PlayerIndex(playerIndex)
    {
    }

    uint32_t GetTaskId() const { return m_TaskId; }
    const SPlayerTaskNote* GetNote() const { return m_Note; }

    // k 0..4; others do nothing.
    void ChgParam(int32_t k, int32_t v);
    void ModParam(int32_t k, int32_t d);
    int32_t GetPassedTime(int32_t k) const;
    bool IsTimerStart(int32_t k) const;
    bool IsTimeCondFinish(int32_t k) const;
    bool IsTimeCondFailed(int32_t k) const;
    // Sets the timer and stamps it with the client clock; TaskEnv.OnUpdate follows.
    void SetTimer(int32_t k, int32_t value);
    void SetItemUsable(int32_t genre, int32_t detail, int32_t particular, int32_t level, uint32_t count);
    void SetAutoFindInfo(int32_t map, int32_t point);
    // False, the outputs untouched, when the find map is 0.
    bool GetAutoFindInfo(int32_t& map, int32_t& point) const;
    // The finished flag of the entry (scripts set it, nothing else reads it).
    void SetTaskFinished()
    {
        if (m_Note)
            m_Note->m_Finished = 1;
    }
    uint32_t GetTaskFinished() const { return m_Note ? m_Note->m_Finished : 0; }
    bool IsForceComp() const { return false; }
    bool UserCondChkLimit() const { return true; }
    void UserCondProcess() {}

private:
    uint32_t m_TaskId = 0;
    SPlayerTaskNote* m_Note = nullptr;
    int32_t m_PlayerIndex = -1;
};

// Main thread only, like the player.
class SPlayerTask {
public:
    enum : int32_t {
        TASK_VALUES = 1024,
        DONE_COUNTS = 4096,
        MAX_PROC_TASKS = 36,
        TASK_VAL_GAME_STEP = 2,
        TASK_VAL_NEWROLE_EX = 53,
    };
    struct SActivityInfo {
        int32_t m_Enabled = 0;
        int32_t m_Open = 0;
    };

    SPlayerTask() = default;
    SPlayerTask(const SPlayerTask&) = delete;
    SPlayerTask& operator=(const SPlayerTask&) = delete;

    // Clears the values, done counts and counters and rebuilds the activities; the tasks in
    // progress stay.
    void Init(int32_t owner);
    // Empties the activities and the tasks in progress, then TaskEnv.Clean.
    void Clean();
    // Init(-1) without the activities: the player slot is free again.
    void Reset();
    int32_t GetOwner() const { return m_Owner; }

    // --- task values (1..1024; others read as 0 and are never written) ---
    int32_t GetTaskVal(int32_t i) const { return IsValid(i) ? m_Values[i - 1] : 0; }
    uint32_t GetTaskUVal(int32_t i) const { return static_cast<uint32_t>(GetTaskVal(i)); }
    void ChgTaskVal(int32_t i, int32_t v);
    void ChgTaskUVal(int32_t i, uint32_t v) { ChgTaskVal(i, static_cast<int32_t>(v)); }
    int32_t GetTaskValByte(int32_t i, int32_t k) const;
    void ChgTaskValByte(int32_t i, int32_t k, int32_t v);
    void ModTaskValByte(int32_t i, int32_t k, int32_t d);
    int32_t GetTaskValBit(int32_t i, int32_t b) const;
    void ChgTaskValBit(int32_t i, int32_t b, bool on);
    void ModTaskVal(int32_t i, int32_t d);
    void ModResourceVal(int32_t resourceId, int32_t d);

    // --- tasks in progress ---
    bool IsTaskProc(uint32_t id) const { return m_Notes.count(id) != 0; }
    SProcTaskQueryer* GetProcTaskQuery(uint32_t id);
    int32_t GetProcTaskParam(uint32_t id, int32_t k) const;
    const SPlayerTaskNote* GetNote(uint32_t id) const;
    // False, nothing raised, with 36 tasks in progress.
    bool AddProcTask(uint32_t id);
    void DelProcTask(uint32_t id, int32_t reason);
    void ChgProcTaskParam(uint32_t id, int32_t k, int32_t v);
    void RestartIterTask()
    {
        m_CursorNext = 0;
        m_CursorDone = false;
    }
    uint32_t IterTask();
    size_t GetProcTaskCount() const { return m_Notes.size(); }
    bool HasSameSeries(int32_t group) const;
    bool IsTaskCanFreeruning() const;

    // --- done counts (1..4096, kept modulo 256) ---
    int32_t GetTaskDoneCnt(uint32_t id) const { return id >= 1 && id <= DONE_COUNTS ? m_DoneCounts[id - 1] : 0; }
    void ChgTaskDoneCnt(uint32_t id, int32_t n);
    void ModTaskDoneCnt(uint32_t id, int32_t d) { ChgTaskDoneCnt(id, GetTaskDoneCnt(id) + d); }
    int32_t GetTaskDoneMaxCnt(uint32_t id) const;
    int32_t GetLeftTimes(uint32_t id) const;

    int32_t CondItemChk(uint32_t itemId, const char* spec) const;
    bool CanDirectGetTaskRwd(uint32_t id) const;
    void UpdateCurDlgTaskId(int32_t id) { m_DlgTaskId = id; }
    int32_t GetCurDlgTaskId() const { return m_DlgTaskId; }
    int32_t GetMainProgress() const { return m_MainProgress; }

    // --- activities ---
    void ReloadTaskCfg();
    void RspSyncTsCanRcv(uint32_t id, int32_t enabled);
    // Activity switch from the server: stores a changed flag and re-evaluates.
    void SetActivityEnabled(uint32_t id, int32_t enabled);
    // Every activity in ascending order (the player calls it on a level-up).
    void ReevaluateActivities();
    const SActivityInfo* GetActivity(uint32_t id) const;
    const std::map<uint32_t, SActivityInfo>& GetActivities() const { return m_Activities; }
    void UpdateActivity(int32_t current, int32_t total)
    {
        m_SignupCur = current;
        m_SignupTotal = total;
    }
    int32_t GetSignupingCurCnt() const { return m_SignupCur; }
    int32_t GetSignupingTotalCnt() const { return m_SignupTotal; }
    void UpdateTimer(bool prepare, int32_t seconds);

    void AutoRecvTask(uint32_t id);
    void AutoRwdTask(uint32_t id);

    // --- requests ---
    void ReqRcvTask(uint32_t a, uint32_t b, uint32_t c);
    void ReqRcvTByTeam(uint32_t a, uint32_t b, uint32_t c);
    void ReqRspTaskRcv(uint32_t a, uint32_t b);
    void ReqResTaskRwd(uint32_t a, int32_t b);
    void CancelRcv(uint32_t a);
    void ReqAbandonTask(uint32_t a);
    void ReqShrTask(uint32_t a, uint32_t b);
    void NotifyTaskEvent(uint32_t a, uint32_t b);

    // --- fixed answers of the script interface ---
    int32_t CalcTotalScheduleVal() const { return 100; }
    int32_t GetBaseScheduleVal() const { return 0; }
    int32_t GetTaskProcess() const { return 0; }
    int32_t GetSeledRTaskId() const { return 0; }
    int32_t GetLeftFreeRTimes() const { return 0; }
    int32_t GetIBUsedRefresh() const { return 0; }
    int32_t IsViewLimitTask() const { return 0; }
    int32_t GetLimitViewCnt() const { return 0; }
    int32_t GetLimitMaxCnt() const { return MAX_PROC_TASKS; }
    bool IsCntAve() const { return true; }
    // The first chosen task becomes the current R-task.
    void UpdateSelRTasks(uint32_t first) { m_CurRTaskId = first; }
    uint32_t GetCurRTaskId() const { return m_CurRTaskId; }
    uint32_t GetCurMainTaskId() const { return m_CurMainTaskId; }
    void ReqTaskCanRcv(uint32_t) {}
    void ReqTransToTgt(uint32_t) {}
    void ReqEnterActivity(uint32_t) {}

    // --- server messages (category 115) ---
    // Sub-id 0; the whole message.
    void OnTaskListSync(const SRecordValues& v);

    // --- the item list's hooks ---
    void OnBagChged();
    void OnItemLost(const SItemTemplateId& id);

    // Parameter change shared with the queryers.
    void ChangeParam(uint32_t id, int32_t k, int32_t v);

private:
    static bool IsValid(int32_t i) { return i >= 1 && i <= TASK_VALUES; }
    void SetNote(uint32_t id, const SPlayerTaskNote& note);
    void Reevaluate(uint32_t id);
    void AutoDialogTask(uint32_t id, const char* dlgHook, const char* endCall);

    int32_t m_Owner = -1;
    int32_t m_DlgTaskId = 0;
    std::map<uint32_t, SPlayerTaskNote> m_Notes;
    std::map<uint32_t, SProcTaskQueryer> m_Queryers;
    // The walk remembers the next id, so removing tasks during it is safe.
    uint32_t m_CursorNext = 0;
    bool m_CursorDone = true;
    uint8_t m_DoneCounts[DONE_COUNTS] = {};
    int32_t m_Values[TASK_VALUES] = {};
    std::map<uint32_t, int32_t> m_RewardChoices;
    int32_t m_MainProgress = 0;
    uint32_t m_CurRTaskId = 0;
    uint32_t m_CurMainTaskId = 0;
    std::map<uint32_t, SActivityInfo> m_Activities;
    int32_t m_SignupCur = 0;
    int32_t m_SignupTotal = 0;
    int32_t m_TimerStart = 0;
    int32_t m_TimerDuration = 0;
};

// The task list the task module hands the local player (sub-id 0): whole entries to the record's
// end; a cut last one is not read.
inline constexpr SRecordField kTaskListEntryFields[] = {
    SRecordFields::U32("id"), SRecordFields::I32("p0"), SRecordFields::I32("p1"), SRecordFields::I32("p2"),
    SRecordFields::I32("p3"), SRecordFields::I32("p4"), SRecordFields::I32("t0"), SRecordFields::I32("t1"),
    SRecordFields::I32("t2"), SRecordFields::I32("t3"), SRecordFields::I32("t4")};
inline constexpr SRecordLayout kTaskListEntry = SRecordLayoutOf(0, kTaskListEntryFields);
inline constexpr SRecordField kTaskListSyncFields[] = {
    SRecordFields::U16("progress"), SRecordFields::Skip(4), SRecordFields::Bytes("done", SPlayerTask::DONE_COUNTS),
    SRecordFields::List("tasks", kTaskListEntry, SRecordListCount::Whole)};
struct STaskListEntry {
    static constexpr const auto& kFields = kTaskListEntryFields;
    uint32_t id;
    int32_t p0, p1, p2, p3, p4;
    int32_t t0, t1, t2, t3, t4;
};
struct STaskListSync {
    static constexpr const auto& kFields = kTaskListSyncFields;
    uint32_t progress;
    SRecordSkip skipped;
    SRecordArea done;
    SRecordList tasks;
};

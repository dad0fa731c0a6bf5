// The STaskMgr game logic module (category 115): hands the task messages to the local player's
// task part and the dialogue messages to the scripts; the task table queries, the open-time
// answers and the description parsers of the task screens; recommended tasks, the signed-up task
// and the guard NPC.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "client/core/logic_module.h"
#include "client/core/record_schema.h"
#include "client/logic/item/item.h"

// Description records the task screens display; each parser overwrites its own record.
struct STaskKillNpcDesc {
    uint32_t ulTemplateId;
    int32_t Count;
    char Desc[256];
    uint32_t IsCounting;
};
struct STaskGainItemDesc {
    SItem* Item;  // the module's description item, or null
    int32_t Count;
    char Desc[256];
    uint32_t IsCounting;
};
struct STaskTimeDesc {
    int32_t TimeLimit;
    int32_t TimerType;
    char Desc[256];
};
struct SComplexCondDesc {
    char Desc[256];
    int32_t ShowStyle;
    char Param0[256];
    char Param1[256];
};
struct STaskDlgNpcDesc {
    uint32_t TmplateId;
    char Desc[256];
};
struct SAutoPathDesc {
    int32_t MapId, PosX, PosY, PosZ, NpcId, PosId;
};

// Main thread only.
class STaskMgr : public IClientLogicModule {
public:
    enum : int32_t {
        SUB_ID_COUNT = 14,
        APP_RECOMMAND_1 = 7,
        APP_RECOMMAND_2 = 9,
        APP_SIGNUP = 10,
        TASK_TEXT_SIGNUP = 2,
        TASK_TEXT_SIGNOFF = 3,
    };

    STaskMgr();

    bool Init() override;
    void OnExit() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;
    const SRecordSchema* GetRecordSchema() const override;
    void ProcessRecord(const SRecordValues& v) override;

    static void TimeTrigger1FPSInvoker(void* self);

    // --- task table queries (0 or an id beyond the last row is missing) ---
    const char* GetTaskSeriesName(uint32_t seriesId) const;
    const char* GetTaskSeriesImage(uint32_t seriesId) const;
    int32_t GetScheduleVal(uint32_t id) const;
    int32_t GetTaskDoneLimit(uint32_t id) const;
    const char* GetTaskSignupImage(uint32_t id) const;
    int32_t GetTaskDateType(uint32_t id) const;
    const char* GetTaskDate(uint32_t id) const;
    const char* GetTaskTime(uint32_t id) const;
    bool IsEnabled(uint32_t id) const;
    bool HasTimeLimit(uint32_t id) const;
    bool HasTimeDetailLimit(uint32_t id) const;
    int32_t GetTaskRecommandLv(uint32_t id) const;
    const char* GetTaskClickScripts(uint32_t id) const;
    int32_t GetTaskColor(uint32_t id) const;
    const char* GetTaskSimpDesc(uint32_t id) const;
    bool NeedRcvAutorun(uint32_t id) const;
    bool NeedRwdAutorun(uint32_t id) const;
    bool GetRcvGuideAutoRun(uint32_t id) const;
    bool GetRwdGuideAutoRun(uint32_t id) const;
    bool RcvGuardable(uint32_t id) const;
    static uint32_t GetTaskRwdNpcId(const char* text);
    const char* GetTaskRwdDesc(uint32_t) const { return ""; }

    // --- open times ---
    bool IsTaskEnable(uint32_t id) const;
    int32_t GetTaskDayState(uint32_t id) const;
    int32_t GetTaskWeakState(uint32_t id) const;
    int32_t GetTaskDayTime(uint32_t id) const;
    uint32_t GetActivityStartTime(int32_t activityId) const;
    int32_t GetCurYear() const;
    int32_t GetCurMonth() const;
    int32_t GetCurDay() const;
    int32_t GetCurDayHour() const;
    int32_t GetCurMinitue() const;
    int32_t GetCurWeakDay() const;
    int32_t GetCurLeftTimeTo(int32_t hour, int32_t minute) const;
    bool IsDayTaskCanGaned(int32_t period, int32_t offset, int32_t count) const;
    static bool IsDayTaskCanGanedOn(int32_t dayOfMonth, int32_t period, int32_t offset, int32_t count);

    // --- description parsers ---
    STaskKillNpcDesc* ObjDescToKillCount(const char* text);
    STaskGainItemDesc* ObjDescToItemCount(const char* text);
    SItem* ObjDescToItem(const char* text);
    SItem* RecvDescToItem(const char* text);
    SItem* RwdDescToItem(const char* text);
    STaskTimeDesc* ObjDescToTimer(const char* text);
    SComplexCondDesc* ObjDescToComplex(const char* text);
    STaskDlgNpcDesc* SObjDescToDlgNpc(const char* text);
    SAutoPathDesc* PathDescToDetail(uint32_t taskId, int32_t kind, const char* text);
    bool NeedProcessAutorun(uint32_t taskId, int32_t kind, const char* text);
    bool IsSuitItemProfLmt(const char* text) const;
    SItem* GetTaskValidItem(uint32_t taskId);

    // --- recommended tasks and application entries ---
    void AddRecommand(uint32_t id);
    void RmvRecommand(uint32_t id);
    void RestartIterRecommand();
    uint32_t NextRecommand();
    int32_t GetRecommandCount(int32_t appType) const;
    void AddApp(int32_t appId, int32_t param);
    void RmvApp(int32_t appId);

    // --- signup and guard NPC ---
    void Signup(uint32_t taskId, int32_t reason);
    uint32_t GetCurSignupTaskId() const { return m_SignupTaskId; }
    void ResCurGuardNpcId(uint32_t npcTemplateId);
    uint32_t GetCurGuardNpcId() const { return m_GuardNpcId; }

    void ReqTaskTeamSearch(uint32_t taskId);

    // The formatted say's text: the format filled with the first four NUL-separated strings of
    // `args` (bounded by `length`), cut to 2047 bytes.
    static std::string FillSayText(const char* format, const uint8_t* args, uint32_t length);

    // For other native code: the task ids the scripts relate to a map.
    void GetMapRelatedTask(uint32_t mapId, std::vector<uint32_t>& out);

private:
    typedef void (STaskMgr::*Handler)(const SRecordValues& v);

    void OnTaskListSync(const SRecordValues& v);
    void OnTaskTimer(const SRecordValues& v);
    void OnNpcTaskMark(const SRecordValues& v);
    void OnFixedDialog(const SRecordValues& v);
    void OnCloseDialog(const SRecordValues& v);
    void OnSay(const SRecordValues& v);
    void OnFormattedSay(const SRecordValues& v);
    void OnTaskAdded(const SRecordValues& v);
    void OnTaskProgress(const SRecordValues& v);
    void OnTaskRemoved(const SRecordValues& v);
    void OnDoneCount(const SRecordValues& v);
    void OnActivitySwitch(const SRecordValues& v);
    void OnTaskValue(const SRecordValues& v);

    static const Handler s_Handlers[SUB_ID_COUNT];

    void ResetState();
    SItem* FillDescItem(const int32_t id[4], int32_t count);
    bool ResolvePath(uint32_t taskId, int32_t kind, const char* text);

    uint32_t m_SignupTaskId = 0;
    uint32_t m_GuardNpcId = 0;
    std::set<uint32_t> m_Recommands;
    // The walk remembers the next id, so changes to the set during it are safe.
    uint32_t m_RecommandNext = 0;
    bool m_RecommandDone = true;
    int32_t m_RecommandCounts[2] = {};
    // The recommended tasks the counts hold since the last exit: the set outlives an exit, the
    // counts do not, so a task still in the set is counted again when the next entry recommends it.
    std::set<uint32_t> m_RecommandCounted;
    bool m_GuidePending = true;
    int32_t m_SecondCounter = 0;

    STaskKillNpcDesc m_KillDesc;
    STaskGainItemDesc m_GainDesc;
    STaskTimeDesc m_TimeDesc;
    SComplexCondDesc m_ComplexDesc;
    STaskDlgNpcDesc m_DlgNpcDesc;
    SAutoPathDesc m_PathDesc;
    SItem m_DescItem;
};

// `category` of the task, 0 when missing (task_cfg.h).
int32_t SGetTaskCategory(uint32_t taskId);

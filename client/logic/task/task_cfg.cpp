// The task tables' creators and readers.
#include "client/logic/task/task_cfg.h"

#include "client/core/client_cfg_data.h"
#include "client/core/logic_cfg.h"

// Declares the columns of the task, task value, series and activity tab files and gives the
// readers of their cells. A column's number is the position of its declaration, so the order in
// each constructor has to agree with the enums in the header. The creators are static objects
// whose addresses go into the configuration creators, and the loaded tables are looked up again on
// each read. Task and series ids count rows from 1, so id 1 is row 0. The readers turn a missing
// table or id into -1, 0, false or an empty text, which spares callers a null check.
STaskCfgSetCreator::STaskCfgSetCreator() : STabConfigCreator("./settings/task/task.txt")
{
    DecColInt("id");
    DecColStr("name", 64);
    static const char* const kInts[] = {"flags", "scoreid", "actjoinBuff", "signupBuff", "desccircle", "descparam",
                                        "descminval", "expecttime", "failpar_exp", "failpar_silver", "failpar_money",
                                        "failpar_taskval", "incpar_exp", "incpar_silver", "incpar_money",
                                        "incpar_taskval", "group", "enabled", "category", "activitytype", "datetype"};
    // These 21 names take columns 2 to 22 in array order: "flags" is 2, "group" is 18 and
    // "datetype" is 22. Inserting a name here shifts every later column away from ETaskCol.
    for (const char* n : kInts)
        DecColInt(n);
    DecColStr("dateparam", 64);
    DecColStr("timeparam", 64);
    DecColStr("singupimage", 64);
    DecColInt("gainef");
    DecColInt("direactive");
    DecColInt("recommandlv");
    DecColInt("autorunmask");
    DecColInt("taskdonelimit");
    DecColInt("publish");
    DecColInt("scheduleval");
    DecColStr("clickscripts", 256);
    DecColInt("apptype");
    DecColInt("task_color");
    DecColStr("task_simp_desc", 128);
}

STaskValCreator::STaskValCreator() : STabConfigCreator("./settings/dummy/taskvaldesc.txt")
{
    DecColInt("taskval_syncable");
    DecColStr("taskval_dscasmoney", 64);
}

STaskSeriesCfgCreator::STaskSeriesCfgCreator() : STabConfigCreator("./settings/task/taskseries.txt")
{
    DecColInt("task_series_id");
    DecColStr("task_series_name", 64);
    DecColStr("task_series_image", 64);
    DecColInt("task_series_abandall");
}

// The natively read columns depend on this order: activity_date_type is the fifteenth declaration,
// hence ACTCOL_DATE_TYPE = 14, followed by the begin date at 15 and the begin time at 16.
SActivityCfgCreator::SActivityCfgCreator() : STabConfigCreator("./settings/player/activity.txt")
{
    DecColInt("activity_id");
    DecColInt("activity_is_enable");
    DecColInt("activity_func_switch_id");
    DecColInt("activity_prepare_time");
    DecColStr("activity_name", 64);
    DecColInt("activity_type");
    DecColInt("activity_open_level");
    DecColStr("activity_icon", 64);
    DecColStr("activity_instruction", 64);
    DecColInt("activity_roll_msg_begin_id");
    DecColInt("activity_roll_msg_close_id");
    DecColInt("activity_roll_msg_preclose_id");
    DecColInt("activity_roll_msg_preclose_time");
    DecColInt("activity_datetime_user_func_id");
    DecColInt("activity_date_type");
    DecColStr("activity_begin_date", 64);
    DecColStr("activity_begin_time", 64);
    DecColInt("activity_last_time");
    DecColInt("activity_user_func_id");
}

SNonregularActCfgCreator::SNonregularActCfgCreator() : STabConfigCreator("settings/player/nonregularact.txt")
{
    DecColInt("nonregularact_id");
    DecColStr("nonregularact_design", 64);
    DecColInt("nonregularact_taskval");
    DecColStr("nonregularact_desc", 64);
    DecColInt("nonregularact_groupid");
}

namespace {

STaskCfgSetCreator g_TaskCfgSetCreator;
STaskValCreator g_TaskValCreator;
STaskSeriesCfgCreator g_TaskSeriesCfgCreator;
SActivityCfgCreator g_ActivityCfgCreator;
SNonregularActCfgCreator g_NonregularActCfgCreator;

// The client data's table, or (before the client data exists, and in tests) the registry's.
STabConfigHelper* TaskTableOf(ILogicCfg* fromData, const char* name)
{
    // dynamic_cast gives null both for a null pointer and for a configuration of another type, so
    // either case falls through to the registry.
    if (auto* t = dynamic_cast<STabConfigHelper*>(fromData))
        return t;
    return SGetCfgAsTab(name);
}

}  // namespace

void SFillTaskCfgCreators(SCfgListCreators& table)
{
    // The keys must be the same strings that the SGet...Table functions below pass as the registry
    // name.
    table.m_Creators["task"] = &g_TaskCfgSetCreator;
    table.m_Creators["taskvaldesc"] = &g_TaskValCreator;
    table.m_Creators["TaskSeries"] = &g_TaskSeriesCfgCreator;
    table.m_Creators["activitycfg"] = &g_ActivityCfgCreator;
}

STabConfigHelper* SGetTaskTable() { return TaskTableOf(SGetTaskCfgSet(), "task"); }
STabConfigHelper* SGetTaskValTable() { return TaskTableOf(SGetTaskValDescCfg(), "taskvaldesc"); }
STabConfigHelper* SGetTaskSeriesTable() { return TaskTableOf(SGetTaskSeriesCfg(), "TaskSeries"); }
STabConfigHelper* SGetActivityTable() { return TaskTableOf(SGetActivityCfg(), "activitycfg"); }

bool STaskExists(uint32_t taskId)
{
    const STabConfigHelper* t = SGetTaskTable();
    // Ids are row numbers from 1, so a table of 10 rows accepts 1 to 10.
    return t && taskId != 0 && taskId <= static_cast<uint32_t>(t->GetRowNum());
}

int32_t STaskInt(uint32_t taskId, int32_t col)
{
    const STabConfigHelper* t = SGetTaskTable();
    // The upper limit keeps the row index from turning negative in the cast. A row past the
    // table's end is not checked here but left to GetInt.
    if (!t || taskId == 0 || taskId > 0x7FFFFFFFu)
        return -1;
    return t->GetInt(static_cast<int32_t>(taskId - 1), col);
}

const char* STaskStr(uint32_t taskId, int32_t col)
{
    const STabConfigHelper* t = SGetTaskTable();
    if (!t || taskId == 0 || taskId > 0x7FFFFFFFu)
        return "";
    const char* s = t->GetStr(static_cast<int32_t>(taskId - 1), col);
    return s ? s : "";
}

const char* SGetTaskName(uint32_t taskId) { return STaskStr(taskId, TASKCOL_NAME); }

bool STaskHasFlag(uint32_t taskId, int32_t mask)
{
    // The existence test has to come first: STaskInt gives -1 for a missing task, and -1 has all
    // bits set, so any non-zero mask would match.
    return STaskExists(taskId) && (STaskInt(taskId, TASKCOL_FLAGS) & mask) != 0;
}

int32_t SGetTaskCategory(uint32_t taskId)
{
    return STaskExists(taskId) ? STaskInt(taskId, TASKCOL_CATEGORY) : 0;
}

const char* STaskSeriesStr(uint32_t seriesId, int32_t col)
{
    const STabConfigHelper* t = SGetTaskSeriesTable();
    // Unlike STaskStr, this compares the id with the row count before it reads the cell.
    if (!t || seriesId == 0 || seriesId > static_cast<uint32_t>(t->GetRowNum()))
        return "";
    const char* s = t->GetStr(static_cast<int32_t>(seriesId - 1), col);
    return s ? s : "";
}

bool SIsActivityTask(uint32_t taskId)
{
    // All conditions must hold: a row with a non-zero id cell, category 3, enabled, published, and
    // without the not-guardable flag. The id cell test leaves out rows that exist but hold 0
    // there.
    return STaskExists(taskId) && STaskInt(taskId, TASKCOL_ID) != 0 && STaskInt(taskId, TASKCOL_CATEGORY) == 3 &&
           STaskInt(taskId, TASKCOL_ENABLED) != 0 && (STaskInt(taskId, TASKCOL_FLAGS) & TASKFLAG_NOT_GUARDABLE) == 0 &&
           STaskInt(taskId, TASKCOL_PUBLISH) != 0;
}

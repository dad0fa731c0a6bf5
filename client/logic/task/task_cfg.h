// The task, task value, task series and activity tables, their column numbers and the readers
// the task module, the player's task part and the open-time rules share.
#pragma once

#include <cstdint>

#include "client/core/tab_config.h"

// Columns of "task" ("./settings/task/task.txt").
enum ETaskCol : int32_t {
    TASKCOL_ID = 0,
    TASKCOL_NAME = 1,
    TASKCOL_FLAGS = 2,
    TASKCOL_GROUP = 18,
    TASKCOL_ENABLED = 19,
    TASKCOL_CATEGORY = 20,
    TASKCOL_DATETYPE = 22,
    TASKCOL_DATEPARAM = 23,
    TASKCOL_TIMEPARAM = 24,
    TASKCOL_SINGUPIMAGE = 25,
    TASKCOL_DIREACTIVE = 27,
    TASKCOL_RECOMMANDLV = 28,
    TASKCOL_AUTORUNMASK = 29,
    TASKCOL_TASKDONELIMIT = 30,
    TASKCOL_PUBLISH = 31,
    TASKCOL_SCHEDULEVAL = 32,
    TASKCOL_CLICKSCRIPTS = 33,
    TASKCOL_APPTYPE = 34,
    TASKCOL_TASK_COLOR = 35,
    TASKCOL_TASK_SIMP_DESC = 36,
    TASKCOL_COUNT = 37,
};

// Columns of "taskvaldesc" and "TaskSeries".
enum : int32_t { TASKVALCOL_SYNCABLE = 0, TASKVALCOL_DSCASMONEY = 1 };
enum : int32_t { TASKSERIESCOL_ID = 0, TASKSERIESCOL_NAME = 1, TASKSERIESCOL_IMAGE = 2, TASKSERIESCOL_ABANDALL = 3 };

// Columns of "activitycfg" read natively.
enum : int32_t { ACTCOL_ID = 0, ACTCOL_DATE_TYPE = 14, ACTCOL_BEGIN_DATE = 15, ACTCOL_BEGIN_TIME = 16 };

// Task flags bits.
enum : int32_t {
    TASKFLAG_NO_RCV_GUIDE = 1,
    TASKFLAG_NO_RWD_GUIDE = 2,
    TASKFLAG_FREERUN = 4,
    TASKFLAG_NOT_GUARDABLE = 8,
    TASKFLAG_DIRECT_RWD = 16,
};

class STaskCfgSetCreator : public STabConfigCreator {
public:
    STaskCfgSetCreator();
};
class STaskValCreator : public STabConfigCreator {
public:
    STaskValCreator();
};
class STaskSeriesCfgCreator : public STabConfigCreator {
public:
    STaskSeriesCfgCreator();
};
class SActivityCfgCreator : public STabConfigCreator {
public:
    SActivityCfgCreator();
};
// Built, never registered: nothing in the client reads the table.
class SNonregularActCfgCreator : public STabConfigCreator {
public:
    SNonregularActCfgCreator();
};

// Puts the task tables' creators in the configuration creators.
void SFillTaskCfgCreators(SCfgListCreators& table);

// The loaded tables (the client data's, else the registry's), or null.
STabConfigHelper* SGetTaskTable();
STabConfigHelper* SGetTaskValTable();
STabConfigHelper* SGetTaskSeriesTable();
STabConfigHelper* SGetActivityTable();

// Cells of task id (row id - 1): -1 / "" for id 0, a missing row or table.
int32_t STaskInt(uint32_t taskId, int32_t col);
const char* STaskStr(uint32_t taskId, int32_t col);
// Whether the id has a row.
bool STaskExists(uint32_t taskId);
// Task name; "" when missing.
const char* SGetTaskName(uint32_t taskId);
// Whether `flags` shares a bit with the mask; false when missing.
bool STaskHasFlag(uint32_t taskId, int32_t mask);
// `category`, 0 when missing.
int32_t SGetTaskCategory(uint32_t taskId);
// A series text column; "" for id 0 or a missing row.
const char* STaskSeriesStr(uint32_t seriesId, int32_t col);
// Whether the task's row makes it an activity.
bool SIsActivityTask(uint32_t taskId);

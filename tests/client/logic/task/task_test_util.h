// Shared pieces of the task tests: written task tables in a registry, a recording script
// environment "Client", a logic world holding the task module and a task part for the local
// player.
#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>

#include <array>
#include <lua.hpp>

#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "client/core/client_graphic.h"
#include "client/core/logic_cfg.h"
#include "client/core/logic_world.h"
#include "client/logic/task/player_task.h"
#include "client/logic/task/task_cfg.h"
#include "client/logic/task/task_hooks.h"
#include "client/logic/task/task_mgr.h"
#include "script/script_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_logic_links.h"
#include "tests/support/table_text.h"
#include "tests/support/script_list.h"

namespace tasktest {

// One table row: named cells over defaults of "0" (text columns "").
struct Row {
    std::map<int32_t, std::string> m_Cells;
    Row& Set(int32_t col, const std::string& v)
    {
        m_Cells[col] = v;
        return *this;
    }
    Row& Set(int32_t col, long long v) { return Set(col, std::to_string(v)); }
};

// The table text for a creator: column names, update flags, then the rows.
inline std::string TableText(const STabConfigCreator& creator, const std::vector<Row>& rows)
{
    std::vector<znvtest::TableCells> cells;
    for (const Row& r : rows) cells.emplace_back(r.m_Cells.begin(), r.m_Cells.end());
    return znvtest::TableTextByColumn(creator, cells);
}

// Records events of the script tables as "Table.Name(arg,...)"; "obj" for objects, "nil" for none.
const char* const kTaskEventScript =
    "LOG = {}\n"
    "local function rec(t, name) return function(...) local a = {} for i = 1, select('#', ...) do\n"
    "  local v = select(i, ...) if type(v) == 'table' then local p = {} for k, x in ipairs(v) do p[k] = tostring(x) end\n"
    "  a[#a + 1] = '{' .. table.concat(p, ';') .. '}' elseif type(v) == 'userdata' then a[#a + 1] = 'obj'\n"
    "  else a[#a + 1] = tostring(v) end end\n"
    "  LOG[#LOG + 1] = t .. '.' .. name .. '(' .. table.concat(a, ',') .. ')' end end\n"
    "local function tab(t, names) local x = {} for _, n in ipairs(names) do x[n] = rec(t, n) end return x end\n"
    "TaskEnv = tab('TaskEnv', {'OnAdd', 'OnRmv', 'OnUpdate', 'OnTaskValChg', 'Clean', 'OnBagChged', 'OnPathChg',\n"
    "  'Refresh'})\n"
    "OnTaskEvent = tab('OnTaskEvent', {'ScheduleUpdate', 'OnRecommanded', 'OnActivityOn', 'OnActivityOff',\n"
    "  'ItemCondChg', 'OnRwdDlg'})\n"
    "OnPlayerEvent = tab('OnPlayerEvent', {'OnTaskValChged', 'ActivityChg', 'PrepareActivity', 'RuntimeMessage'})\n"
    "OnAppEvent = tab('OnAppEvent', {'Add', 'Rmv', 'Guid'})\n"
    "OnCombatEvent = tab('OnCombatEvent', {'Dot'})\n"
    "OnDialogEvent = tab('OnDialogEvent', {'OnClose'})\n"
    "DiagEnv = tab('DiagEnv', {'ShowFixDlg', 'ShowSayDlg'})\n"
    "CAN_RCV = 1\n"
    "TaskEnv.CanActivityRcv = function(id) return CAN_RCV end\n";

class TaskFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Local time is UTC in these tests.
        setenv("TZ", "UTC", 1);
        tzset();
        m_Mgr = SCreateLogicCfgMgr();
        ASSERT_NE(m_Mgr, nullptr);
        SSetLogicCfgMgr(m_Mgr);
        WriteTable(m_TaskCreator, "task.txt", TaskRows());
        WriteTable(m_ValCreator, "taskvaldesc.txt", ValRows());
        WriteTable(m_SeriesCreator, "taskseries.txt", SeriesRows());
        WriteTable(m_ActivityCreator, "activity.txt", ActivityRows());
        ASSERT_TRUE(m_Mgr->RegisterCfg("task", &m_TaskCreator, 0));
        ASSERT_TRUE(m_Mgr->RegisterCfg("taskvaldesc", &m_ValCreator, 0));
        ASSERT_TRUE(m_Mgr->RegisterCfg("TaskSeries", &m_SeriesCreator, 0));
        ASSERT_TRUE(m_Mgr->RegisterCfg("activitycfg", &m_ActivityCreator, 1));
        ASSERT_TRUE(m_Mgr->LoadAll());
        m_Env = SCreateScriptEnv("Client");
        ASSERT_NE(m_Env, nullptr);
        ASSERT_TRUE(m_Env->DoString(kTaskEventScript));
        SSetClientScriptEnv(m_Env);
        World().m_pTaskMgr = &m_TaskMgr;
        STaskUpperHooks hooks;
        hooks.LocalPlayerTask = []() -> SPlayerTask* { return s_Task; };
        hooks.LocalPlayerFacts = [](int32_t& level, int32_t& prof) {
            level = 33;
            prof = 2;
            return s_Task != nullptr;
        };
        hooks.BeginFixedDialog = [](uint32_t, bool& handled, SNpc*& partner) {
            handled = false;
            partner = nullptr;
            return s_Task != nullptr;
        };
        m_TaskUpperHooks = hooks;
        znvtest::TestLinks().pTaskHooks = &m_TaskUpperHooks;
        s_Task = &m_Task;
        m_Task.Init(0);
    }
    void TearDown() override
    {
        s_Task = nullptr;
        znvtest::TestLinks().pTaskHooks = nullptr;
        SSetClientScriptEnv(nullptr);
        if (m_Env)
            m_Env->Release();
        SSetLogicCfgMgr(nullptr);
        if (m_Mgr)
            m_Mgr->Release();
    }

    // Rows of task.txt: 1 plain; 2 an activity of apptype 1; 3 an activity of apptype 1; 4 an
    // activity of apptype 2; 5 silent (direactive 1) with a schedule value; 6 daily 08:00-10:00;
    // 7 every Wednesday 08:00-10:00; 8 daily 22:00-02:00; 9 daily, empty time; 10 time-limited
    // "00:00-00:00"; 11 the same decided by script.
    virtual std::vector<Row> TaskRows()
    {
        std::vector<Row> rows(11);
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i].Set(TASKCOL_ID, static_cast<long long>(i + 1)).Set(TASKCOL_ENABLED, 1).Set(TASKCOL_DATETYPE, 1);
        rows[0].Set(TASKCOL_NAME, "Plain").Set(TASKCOL_TASKDONELIMIT, 3).Set(TASKCOL_RECOMMANDLV, -1);
        for (int i : {1, 2, 3})
            rows[i].Set(TASKCOL_CATEGORY, 3).Set(TASKCOL_PUBLISH, 1).Set(TASKCOL_APPTYPE, i == 3 ? 2 : 1);
        rows[1].Set(TASKCOL_NAME, "Hunt");
        rows[4].Set(TASKCOL_DIREACTIVE, 1).Set(TASKCOL_SCHEDULEVAL, 5).Set(TASKCOL_FLAGS, 8);
        rows[5].Set(TASKCOL_TIMEPARAM, "08:00-10:00");
        rows[6].Set(TASKCOL_DATETYPE, 2).Set(TASKCOL_DATEPARAM, "3").Set(TASKCOL_TIMEPARAM, "08:00-10:00");
        rows[7].Set(TASKCOL_TIMEPARAM, "22:00-02:00");
        rows[9].Set(TASKCOL_ENABLED, 2).Set(TASKCOL_TIMEPARAM, "00:00-00:00");
        rows[10].Set(TASKCOL_ENABLED, 2).Set(TASKCOL_TIMEPARAM, "00:00-00:00").Set(TASKCOL_DATETYPE, 3);
        return rows;
    }
    // Value 20 is shown like money.
    virtual std::vector<Row> ValRows()
    {
        std::vector<Row> rows(30);
        rows[19].Set(TASKVALCOL_DSCASMONEY, "Gold");
        return rows;
    }
    virtual std::vector<Row> SeriesRows()
    {
        std::vector<Row> rows(1);
        rows[0].Set(TASKSERIESCOL_ID, 1).Set(TASKSERIESCOL_NAME, "Main").Set(TASKSERIESCOL_IMAGE, "main.png");
        return rows;
    }
    // 1 weekly on Wednesday 20:30; 2 monthly on the 15th at 12:00; 3 daily at 06:00.
    virtual std::vector<Row> ActivityRows()
    {
        std::vector<Row> rows(3);
        rows[0].Set(ACTCOL_DATE_TYPE, 1).Set(ACTCOL_BEGIN_DATE, "3").Set(ACTCOL_BEGIN_TIME, "20|30");
        rows[1].Set(ACTCOL_DATE_TYPE, 2).Set(ACTCOL_BEGIN_DATE, "15").Set(ACTCOL_BEGIN_TIME, "12|0");
        rows[2].Set(ACTCOL_DATE_TYPE, 0).Set(ACTCOL_BEGIN_TIME, "6|0");
        return rows;
    }

    void WriteTable(STabConfigCreator& creator, const char* name, const std::vector<Row>& rows)
    {
        const std::string path = m_Dir / name;
        znvtest::WriteFile(path, TableText(creator, rows));
        creator.SetFilePath(path.c_str());
    }

    // The recorded script events, joined by blanks; clears the record.
    std::string TakeLog()
    {
        return znvtest::TakeScriptList(m_Env, "LOG");
    }

    // A category 115 message with the sub-id and the bytes after it.
    void Receive(uint8_t subId, std::vector<uint8_t> body)
    {
        body.insert(body.begin(), {115, subId});
        m_TaskMgr.ProcessSvrMsg(body.data(), static_cast<uint32_t>(body.size()));
    }
    static void Put(std::vector<uint8_t>& m, uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            m.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    static void PutText(std::vector<uint8_t>& m, const char* text)
    {
        for (const char* p = text; *p; ++p)
            m.push_back(static_cast<uint8_t>(*p));
        m.push_back(0);
    }

    // A UTC instant.
    static uint32_t At(int year, int month, int day, int hour, int minute, int second)
    {
        struct tm t = {};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        return static_cast<uint32_t>(timegm(&t));
    }

    static SPlayerTask* s_Task;

    znvtest::TempDir m_Dir;
    ILogicCfgMgr* m_Mgr = nullptr;
    STaskCfgSetCreator m_TaskCreator;
    STaskValCreator m_ValCreator;
    STaskSeriesCfgCreator m_SeriesCreator;
    SActivityCfgCreator m_ActivityCreator;
    IScriptEnv* m_Env = nullptr;
    SClientLogicWorld m_World{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    // The world the modules go in: m_World, or the world of the client core a derived fixture
    // makes after it (the world made last is the current one).
    SClientLogicWorld& World() { return *SGetLogicWorld(); }
    STaskMgr m_TaskMgr;
    SPlayerTask m_Task;
    STaskUpperHooks m_TaskUpperHooks;
};

inline SPlayerTask* TaskFixture::s_Task = nullptr;

}  // namespace tasktest

// The task package on the "Client" state of a task world: the player's task values, done counts,
// tasks in progress and requests, the task module's parsers, column reads and open-time rules,
// and the date helpers.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <string>

#include "client/core/client_communication.h"
#include "client/core/client_core.h"
#include "tests/client/logic/task/task_test_util.h"
#include "tests/support/lua_case_kit.h"
#include "tests/support/named_call_recorder.h"
#include "tests/support/recording_connection.h"
#include "tests/support/test_logic_links.h"
#include "tests/support/world_login.h"

// SetUp runs this opener on the task world's Lua state before it pushes an SPlayerTask or calls
// SGetTaskMgr, because both depend on the classes and functions being registered by then.
int tolua_client_all_open(lua_State* L);

namespace {

// Gives each test a logged-in task world whose Lua state holds two globals: TASK, the fixture's
// own m_Task, and TM, the task manager. Requests made by scripts go through the client
// communication object to m_Conn, where m_Calls turns them into text. The core and the connection
// are installed as global pointers to members of this fixture, so TearDown has to take both out
// again before the members die.
class TaskBindingsTest : public tasktest::TaskFixture {
protected:
    void SetUp() override
    {
        tasktest::TaskFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so this one has to
        // look for the failure itself before it touches m_Env.
        if (HasFatalFailure())
            return;
        m_L = m_Env->GetLuaState();
        ASSERT_EQ(1, tolua_client_all_open(m_L));
        // Pushes a plain reference: Lua does not take ownership, so m_Task stays with the fixture
        // and is not freed by the garbage collector.
        tolua_pushusertype(m_L, &m_Task, "SPlayerTask");
        lua_setglobal(m_L, "TASK");
        ASSERT_EQ(0, luaL_dostring(m_L, "TM = SGetTaskMgr()"));
        SSetClientCore(&m_Core);
        SGetClientCommunication()->SetConnection(&m_Conn);
        // The login starts once the core and the connection are in place, and TearDown ends it
        // while both are still installed.
        m_Login.reset(new znvtest::WorldLogin);
        // Drops whatever set-up wrote to the log, so that the first TakeLog in a test returns the
        // test's own entries.
        TakeLog();
    }
    // Undoes SetUp in reverse order. GoogleTest also calls this after a fatal failure in SetUp, so
    // it must cope with a login that was never made; resetting the empty pointer does nothing.
    void TearDown() override
    {
        m_Login.reset();
        if (SGetClientCommunication()) {
            // Requests still waiting are dropped before the connection goes, so that none is left
            // over for the next test.
            SGetClientCommunication()->ClearRequests();
            SGetClientCommunication()->SetConnection(nullptr);
        }
        // m_Core dies with this fixture, so the global pointer to it must not stay behind.
        SSetClientCore(nullptr);
        tasktest::TaskFixture::TearDown();
    }

    lua_State* m_L = nullptr;
    SClientCore m_Core{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    // Held by pointer so that the login can begin and end inside SetUp and TearDown instead of
    // living as long as the fixture.
    std::unique_ptr<znvtest::WorldLogin> m_Login;
    RecordingConnection m_Conn;
    // Must stay below m_Conn: members are built in order of declaration, and the recorder is
    // constructed on that connection.
    znvtest::NamedCallRecorder m_Calls{m_Conn, {"RspRcvT", "ReqRcvT", "ReqAbandonT", "ReqShareT", "RspRwordT"}};
};

// The cases of a table run in order on one Lua state and one player, so many of them build on the
// value an earlier case left in task value 9 or in done count 1.
TEST_F(TaskBindingsTest, ValuesBytesBitsAndDoneCounts)
{
    // Ids 0 and 1025 lie outside the range of task values: reading them gives 0, and writing to
    // 1025 is dropped without an error.
    znvtest::LuaCheckCases(m_L, {
        {"ids outside", "return TASK:GetTaskVal(0), TASK:GetTaskVal(1025)", "0,0", nullptr},
        {"write outside", "TASK:ChgTaskVal(1025, 5) return TASK:GetTaskVal(1025)", "0", nullptr},
    });
    EXPECT_EQ("", TakeLog()) << "no script hears of a refused write";
    // A byte is changed without carry: adding 1 to the low byte of 0x1234FF gives 0x123400. A new
    // byte keeps its low eight bits, so 0x1AB is stored as 0xAB and the value becomes 0x12AB00.
    // Bit 32 is out of range and changes nothing, while a bit set to 7 reads back as 1. A done
    // count of 300 is kept as 300 - 256 = 44, which leaves 3 - 44 = -41 times. The to_string
    // temporaries behind c_str() live until the whole call ends.
    znvtest::LuaCheckCases(m_L, {
        {"top bit only",
         "TASK:ChgTaskUVal(9, 2147483648)\n"
         "return TASK:GetTaskVal(9), TASK:GetTaskUVal(9), TASK:GetTaskValByte(9, 3), TASK:GetUTaskValByte(9, 3)",
         "-2147483648,2147483648,128,128", nullptr},
        {"byte wraps", "TASK:ChgTaskVal(9, 0x1234FF) TASK:ModTaskValByte(9, 0, 1) return TASK:GetTaskVal(9)",
         std::to_string(0x123400).c_str(), nullptr},
        {"byte replaced", "TASK:ChgTaskValByte(9, 1, 0x1AB) return TASK:GetTaskVal(9)", std::to_string(0x12AB00).c_str(),
         nullptr},
        {"bit 32", "TASK:ChgTaskValBit(9, 32, 1) return TASK:GetTaskValBit(9, 32), TASK:GetTaskVal(9)",
         ("0," + std::to_string(0x12AB00)).c_str(), nullptr},
        {"bit 0", "TASK:ChgTaskValBit(9, 0, 7) return TASK:GetTaskValBit(9, 0)", "1", nullptr},
        {"done count low byte", "TASK:ChgTaskDoneCnt(1, 300) return TASK:GetTaskDoneCnt(1), TASK:GetTaskDoneCnt(4097)",
         "44,0", nullptr},
        {"left times", "return TASK:GetLeftTimes(1), TASK:GetTaskDoneMaxCnt(1), TASK:GetTaskDoneMaxCnt(99)", "-41,3,-1",
         nullptr},
        {"fixed answers",
         "return TASK:ReloadTaskCfg(), TASK:CalcTotalScheduleVal(), TASK:GetLimitMaxCnt(), TASK:IsCntAve(3),"
         " TASK:GetTaskProcess(3), TASK:GetSeledRTaskId(1)",
         "1,100,36,1,0,0", nullptr},
        {"R-task", "TASK:UpdateSelRTasks(5, 1, 2, 3, 4) return TASK:GetCurRTaskId(), TASK:GetCurMainTaskId()", "5,0",
         nullptr},
        {"sign-up counters", "TASK:UpdateActivity(2, 9) return TASK:GetSignupingCurCnt(), TASK:GetSignupingTotalCnt()",
         "2,9", nullptr},
    });
}

TEST_F(TaskBindingsTest, TasksInProgressAndQueryers)
{
    // Ids 100 to 135 fill all 36 places, so 200 is refused until 100 is removed. The walk then
    // starts at 101. GetAutoFindInfo returns a flag and two numbers, and hands back its own
    // arguments while no data is set: 0,7,9 before SetAutoFindInfo(2, 5) and 1,2,5 after it.
    // Adding 101 again while it is in progress resets its parameters, finished mark and auto-find
    // data.
    znvtest::LuaCheckCases(m_L, {
        {"36 in progress",
         "for id = 100, 135 do TASK:AddProcTask(id) end\n"
         "return TASK:AddProcTask(200), TASK:CanGainTask(), TASK:IsTaskProc(200)",
         "0,0,0", nullptr},
        {"one removed", "TASK:DelProcTask(100) return TASK:CanGainTask(), TASK:AddProcTask(200), TASK:IsTaskProc(100)",
         "1,1,0", nullptr},
        {"walk", "TASK:RestartIterTask() return TASK:IterTask(), TASK:IterTask()", "101,102", nullptr},
        {"no queryer", "return TASK:GetProcTaskQuery(999)", "nil", nullptr},
        {"queryer",
         "Q = TASK:GetProcTaskQuery(101) Q:ChgParam(2, 8)\n"
         "return tolua.type(Q), Q:GetID(), Q:GetParam(2), Q:GetParam(5), Q:GetParam(-1), TASK:GetProcTaskParam(101, 2)",
         "SProcTaskQueryer,101,8,0,0,8", nullptr},
        {"no auto-find data", "return Q:GetAutoFindInfo(7, 9)", "0,7,9", nullptr},
        {"auto-find data", "Q:SetAutoFindInfo(2, 5) return Q:GetAutoFindInfo(7, 9)", "1,2,5", nullptr},
        {"finished", "Q:SetTaskFinished() return Q:GetTaskFinished(), Q:IsForceComp(), Q:UserCondChkLimit(1, 2)", "1,0,1",
         nullptr},
        {"timers", "return Q:IsTimerStart(0), Q:IsTimeCondFinish(0), Q:IsTimeCondFailed(9), Q:GetPassedTime(9)",
         "0,0,0,0", nullptr},
        {"readded entry is fresh", "TASK:DelProcTask(102) TASK:AddProcTask(101) Q = TASK:GetProcTaskQuery(101)\n"
                                   "return Q:GetParam(2), Q:GetTaskFinished(), Q:GetAutoFindInfo(7, 9)",
         "0,0,0,7,9", nullptr},
    });
    // 101 to 135 and 200 make 36 entries, and removing 102 leaves 35. Adding 101 a second time
    // replaced its entry and did not add another.
    EXPECT_EQ(35u, m_Task.GetProcTaskCount());
}

TEST_F(TaskBindingsTest, RequestsGoOutAsMustArriveNamedCalls)
{
    // The shorter calls rely on default arguments: ReqRspTaskRcv(3) sends 1 as its second value,
    // and ReqRcvTask(5) sends two zeros. 4000000000 is above 2147483647, so it arrives intact only
    // if the argument is handled as unsigned.
    ASSERT_EQ(0, luaL_dostring(m_L, "TASK:ReqRspTaskRcv(3) TASK:ReqRspTaskRcv(4, 0) TASK:ReqRcvTask(5)\n"
                                    "TASK:ReqAbandonTask(6) TASK:ReqShrTask(7, 4000000000)"));
    EXPECT_EQ("RspRcvT!(u:3,u:1) RspRcvT!(u:4,u:0) ReqRcvT!(u:5,u:0,u:0) ReqAbandonT!(u:6) ReqShareT!(u:7,u:4000000000)",
              m_Calls.TakeText());
}

TEST_F(TaskBindingsTest, ParsersColumnsAndOpenTimes)
{
    // The last field of a timer text takes the rest of the line, so its comma survives, and quotes
    // around a kill description are removed. The NPC mark counts only at the start of a text. A
    // nil text gives zeros, empty strings or nil, and a description of 600 characters is cut to
    // 255. Recommended tasks come back as 2, 4 although 4 was added first, and 0 ends the walk.
    // 1704978855 is 13:14:15 on Thursday, 11 January 2024 in UTC, whatever the time zone of the
    // machine.
    znvtest::LuaCheckCases(m_L, {
        {"kill text", "local d = TM:ObjDescToKillCount(\"1203/5/'Kill the boars'/1\")\n"
                      "return tolua.type(d), d.ulTemplateId, d.Count, d.Desc, d.IsCounting",
         "STaskKillNpcDesc,1203,5,Kill the boars,1", nullptr},
        {"timer text", "local d = TM:ObjDescToTimer('600,1,Hold out, then leave') return d.TimeLimit, d.TimerType, d.Desc",
         "600,1,Hold out, then leave", nullptr},
        {"dialogue NPC", "local d = TM:SObjDescToDlgNpc('31/Talk to him') return d.TmplateId, d.Desc", "31,Talk to him",
         nullptr},
        {"complex", "local d = TM:ObjDescToComplex('c/1/p0/p1') return d.Desc, d.ShowStyle, d.Param0, d.Param1",
         "c,1,p0,p1", nullptr},
        {"reward NPC mark", "return TM:GetTaskRwdNpcId('<N=2031>x'), TM:GetTaskRwdNpcId('x<N=2031>'),"
                            " TM:GetTaskRwdNpcId(''), TM:GetTaskRwdNpcId(nil)",
         "2031,0,0,0", nullptr},
        {"path kind 4", "return TM:PathDescToDetail(1, 4, '1,2,3,4')", "nil", nullptr},
        {"path kind 1", "local p = TM:PathDescToDetail(1, 1, '5,6,7,8') return p.MapId, p.PosX, p.PosY, p.PosZ, p.NpcId",
         "5,6,7,8,0", nullptr},
        {"nil texts",
         "return TM:ObjDescToKillCount(nil).Desc, TM:ObjDescToTimer(nil).TimeLimit, TM:ObjDescToComplex(nil).Param1,"
         " TM:SObjDescToDlgNpc(nil).TmplateId, TM:ObjDescToItemCount(nil).Count, TM:PathDescToDetail(1, 1, nil).MapId,"
         " TM:NeedProcessAutorun(1, 1, nil), TM:RecvDescToItem(nil), TM:RwdDescToItem(nil), TM:IsSuitItemProfLmt(nil)",
         ",0,,0,0,0,0,nil,nil,0", nullptr},
        {"long texts are cut",
         "local long = string.rep('a', 600)\n"
         "return #TM:ObjDescToKillCount('1/2/' .. long .. '/1').Desc, #TM:ObjDescToTimer('1,2,' .. long).Desc,\n"
         " #TM:ObjDescToComplex('c/1/p/' .. long).Param1, #TM:SObjDescToDlgNpc('1/' .. long).Desc,\n"
         " #TM:ObjDescToItemCount('1,2,3,4/5/' .. long .. '/1').Desc, TM:PathDescToDetail(1, 3, long)",
         "255,255,255,255,255,nil", nullptr},
        {"day rule", "return TM:IsDayTaskCanGaned(0, 1, 1), TM:IsDayTaskCanGaned(7, 0, 7)", "0,1", nullptr},
        {"time detail", "return TM:HasTimeDetailLimit(11), TM:HasTimeDetailLimit(10), TM:HasTimeLimit(10)", "1,0,1",
         nullptr},
        {"recommended level is the player's", "return TM:GetTaskRecommandLv(1), TM:GetTaskRecommandLv(2)", "33,0", nullptr},
        {"columns", "return TM:GetTaskSeriesName(1), TM:GetTaskSeriesImage(1), TM:GetTaskSeriesName(0),"
                    " TM:GetTaskDoneLimit(1), TM:GetTaskTime(6), TM:GetTaskDate(7), TM:GetTaskRwdDesc(1)",
         "Main,main.png,,3,08:00-10:00,3,", nullptr},
        {"category", "return SGetTaskCategory(2), SGetTaskCategory(0), SGetTaskCategory(99)", "3,0,0", nullptr},
        {"recommended walk", "TM:AddRecommand(4) TM:AddRecommand(2) TM:RestartIterRecommand()\n"
                             "return TM:NextRecommand(), TM:NextRecommand(), TM:NextRecommand()",
         "2,4,0", nullptr},
        {"guard NPC", "TM:ResCurGuardNpcId(77) return TM:GetCurGuardNpcId(), TM:GetCurSignupTaskId()", "77,0", nullptr},
        {"stamps in UTC",
         "local t = STaskTimeObj:GetTimeStampByDateTime(2024, 1, 11, 13, 14, 15)\n"
         "return STaskTimeObj:GetMonthByTimeStamp(t), STaskTimeObj:GetYearByTimeStamp(t), STaskTimeObj:GetDayByTimeStamp(t),"
         " STaskTimeObj:GetWeekDayByTimeStamp(t), STaskTimeObj:GetHourByTimeStamp(t), STaskTimeObj:GetMinuteByTimeStamp(t),"
         " STaskTimeObj:GetSecondByTimeStamp(t), t",
         "1,2024,11,4,13,14,15,1704978855", nullptr},
    });
}

TEST_F(TaskBindingsTest, BadInput)
{
    // Argument checks are strict about count and type, yet '12' passes because Lua itself converts
    // numeric text to a number. The static date function is called with a dot here, so TASK lands
    // where its class table is expected. A nil member 'new' means that scripts cannot create these
    // objects.
    znvtest::LuaCheckCases(m_L, {
        {"text for a number", "return TASK:GetTaskVal('a')", nullptr, "error in function 'GetTaskVal'."},
        {"numeric text", "return TASK:GetTaskVal('12')", "0", nullptr},
        {"nil self", "return SPlayerTask.GetTaskVal(nil, 1)", nullptr, "invalid 'self' in function 'GetTaskVal'"},
        {"nil queryer", "return SProcTaskQueryer.GetParam(nil, 1)", nullptr, "invalid 'self' in function 'GetParam'"},
        {"one too many", "return TASK:CanGainTask(1)", nullptr, "error in function 'CanGainTask'."},
        {"static on an object", "return STaskTimeObj.GetYearByTimeStamp(TASK, 0)", nullptr,
         "error in function 'GetYearByTimeStamp'."},
        {"no script creation", "return SPlayerTask.new, STaskMgr.new, SProcTaskQueryer.new", "nil,nil,nil", nullptr},
        {"kill count is writable", "local d = TM:ObjDescToKillCount('1/2/x/1') d.Count = 4 return d.Count", "4", nullptr},
    });
}

}  // namespace

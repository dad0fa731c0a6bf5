// Start phases of the client interface on a sample data root, the frame tick, the drop during
// play, and the user functions module on the started core.
#include "client/core/client_interface.h"

#include <gtest/gtest.h>
#include <lua.hpp>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/logic_math.h"
#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/core/client_log.h"
#include "client/core/client_login_mgr.h"
#include "client/core/user_func_mgr.h"
#include "system/transport.h"
#include "tests/support/null_graphic.h"
#include "tests/support/sample_data_once.h"
#include "tests/support/temp_dir.h"
#include "tools/fake-game-server/fake_game_server.h"
#include "tools/sample-data/sample_data.h"
#include "tests/support/client_wiring_kit.h"

namespace {

// Starts the client interface on a sample data folder, ticks it, and checks the outcome through
// Lua globals and the client log. This script makes the outcome visible: its handlers append
// "Name" or "Name:argument" to Events, so the order of events can be compared as one string, and
// G_LogicEnv counts its Init calls. The fixture prepares the files and the working folder first;
// Start then runs Init, phase 0 and phase 1 in that order, which the tests of a running client
// build on.
const char* kFrameScript =
    "Events = {}\n"
    "local function rec(name) return function(a) if a == nil then Events[#Events + 1] = name "
    "else Events[#Events + 1] = name .. ':' .. tostring(a) end end end\n"
    "OnCoreEvent = {Disconnect = rec('Disconnect'), ConRefresh = rec('ConRefresh'), EndGame = rec('EndGame')}\n"
    "OnLoginEvent = {ExitGame = rec('ExitGame')}\n"
    "G_LogicEnv = {InitCount = 0}\n"
    "function G_LogicEnv:Init() self.InitCount = self.InitCount + 1 end\n"
    "function G_LogicEnv:Exit() Events[#Events + 1] = 'Exit' end\n";

// Nothing resets this counter between tests, so it adds up over the process and a check on it can
// only be a lower bound.
int g_Progress = 0;
int Progress(void* arg)
{
    ++*static_cast<int*>(arg);
    return 1;
}

class ClientStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(getcwd(m_OldCwd, sizeof(m_OldCwd)), nullptr);
        ASSERT_TRUE(znvtest::WriteSampleDataRootOnce(m_Dir.path()));
        // These files are written after the sample data, so that the test's own scripts and table
        // are the ones left in place.
        znvtest::WriteFile(m_Dir / "scripts/base/znv_logic_frame.lua", kFrameScript);
        znvtest::WriteFile(m_Dir / "scripts/s2crpc.lua", "S2C = {}\n");
        znvtest::WriteFile(m_Dir / "scripts/userfunc/preload_c.lua", "UserFunc = {}\n");
        znvtest::WriteFile(m_Dir / "scripts/userfunc/1_c.lua", "UserFunc[1] = function(a, b, c) return a + b + c end\n");
        znvtest::WriteFile(m_Dir / "scripts/userfunc/3_c.lua", "UserFunc[3] = function(u) return u * 2 end\n");
        // The table lists ids 0 to 3, but only 1 and 3 have a script above; id 2 is the deliberate
        // gap that the user function checks rely on.
        znvtest::WriteFile(m_Dir / "settings/nativefunc.txt", "Id\tName\r\n0\t0\r\n1\ta\r\n2\tb\r\n3\tc\r\n");
        ASSERT_EQ(chdir(m_Dir.path().c_str()), 0);
        SSetClientLog(&m_Log);
        ASSERT_TRUE(m_Math.Init(1024, 65536, 1024));
    }
    void TearDown() override
    {
        // The log object dies with the fixture, so the shared pointer to it must be cleared here.
        SSetClientLog(nullptr);
        EXPECT_EQ(chdir(m_OldCwd), 0);
    }

    // Phase 0 and phase 1; every failure shows the client log.
    void Start(IClientInterface* ci)
    {
        // A failed ASSERT in this helper leaves Start only; the calling test carries on with its
        // next line.
        ASSERT_TRUE(ci->Init(nullptr, &m_Math)) << m_Log.GetString();
        ASSERT_TRUE(ci->StartLogic(nullptr, nullptr, &Progress, &g_Progress, nullptr, 0, "device")) << m_Log.GetString();
        ASSERT_TRUE(ci->StartLogic(nullptr, nullptr, &Progress, &g_Progress, nullptr, 1, "")) << m_Log.GetString();
    }

    // Evaluates a Lua expression by storing its tostring text in the global Out and reading that
    // back, so the number 1 comes back as "1" and a nil as "nil". If the chunk fails, the
    // expectation reports it and Out still holds the text of the previous call.
    std::string Lua(const char* expr)
    {
        IScriptEnv* env = SGetClientScriptEnv();
        EXPECT_TRUE(env->DoString((std::string("Out = tostring(") + expr + ")").c_str()));
        lua_State* L = env->GetLuaState();
        lua_getglobal(L, "Out");
        // lua_tostring gives null for a value that is neither string nor number, and a std::string
        // must not be built from null.
        std::string s = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return s;
    }

    char m_OldCwd[4096] = {};
    znvtest::TempDir m_Dir;
    SStrOutput m_Log;
    SLogicMath m_Math;
};

}  // namespace

TEST_F(ClientStart, PhasesCallLogicEnvInitOnceAndASecondInitFails)
{
    IClientInterface* ci = SCreateClientInterface(znvtest::LogicWorldLinks());
    EXPECT_EQ(ci->GetScriptEnv(), nullptr);
    Start(ci);
    EXPECT_NE(ci->GetScriptEnv(), nullptr);
    EXPECT_EQ(Lua("G_LogicEnv.InitCount"), "1");
    EXPECT_EQ(Lua("ZNV_CLIENT"), "1");
    EXPECT_EQ(Lua("ZNV_PLATFORM"), "IOS");
    EXPECT_EQ(Lua("STTL_1FPS"), "8");
    EXPECT_GT(g_Progress, 2);
    SClientCore* core = SGetClientCore();
    // The second Init has to fail without replacing the core: the pointer taken just before must
    // still be the current one.
    EXPECT_FALSE(ci->Init(nullptr, &m_Math));
    EXPECT_EQ(SGetClientCore(), core);
    // Phase 2 does nothing; a second phase 0 fails (the registry exists).
    EXPECT_TRUE(ci->StartLogic(nullptr, nullptr, nullptr, nullptr, nullptr, 2, ""));
    EXPECT_FALSE(ci->StartLogic(nullptr, nullptr, nullptr, nullptr, nullptr, 0, ""));
    EXPECT_NE(m_Log.GetString().find("GlobalCfg Init Failed"), std::string::npos);
    for (int i = 0; i < 3; ++i)
        ci->Update();
    // Three ticks have run by now, and the count is still 1: the frame update does not initialise
    // the Lua logic again.
    EXPECT_EQ(Lua("G_LogicEnv.InitCount"), "1");
    EXPECT_EQ(SGetRecordLength(200), -1);
    EXPECT_NE(SGetClientTransport(), nullptr);
    EXPECT_NE(SGetMapNavTable(), nullptr);

    // The user functions that loaded: 1 and 3 (2 is missing and did not stop 3).
    SUserFuncMgr* uf = SGetLogicWorld()->m_pUserFuncMgr;
    ASSERT_NE(uf, nullptr);
    // The ids reach the scripts written in SetUp: 1 + 2 + 3 is 6 for id 1, and 21 * 2 is 42 for id
    // 3.
    EXPECT_EQ(uf->CallIntFunc(1, 1, 2, 3), 6);
    EXPECT_EQ(uf->CallUIntFunc(3, 21), 42);
    EXPECT_EQ(uf->CallIntFunc(2, 1, 2, 3), 0);
    // The two calls report a missing function differently, 0 from CallIntFunc and -1 from
    // CallUIntFunc, so a caller cannot use the same test for both.
    EXPECT_EQ(uf->CallUIntFunc(2, 1), -1);
    ci->UnInit();
    ci->Release();
}

// The configuration step takes the modules' configuration creators from the logic table: without
// the table, or without one of its creators, phase 0 fails naming what is missing.
TEST_F(ClientStart, TheConfigurationStepNamesAMissingCreator)
{
    // A copy, so that erasing an entry leaves the table shared with the other tests complete.
    SCfgListCreators lacking = *znvtest::LogicWorldLinks().pCfgCreators;
    // The erase count is asserted because a key that no longer matched would leave the table
    // complete, and the second case would then test nothing.
    ASSERT_EQ(lacking.m_Creators.erase("NpcCfg"), 1u);
    const struct {
        const SCfgListCreators* creators;
        const char* line;
    } cases[] = {{nullptr, "missing part: configuration creators"}, {&lacking, "missing part: NpcCfg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SLogicWorldLinks links = znvtest::LogicWorldLinks();
        links.pCfgCreators = c.creators;
        // The log is emptied for each case; otherwise a line from the first case could satisfy the
        // search in the second.
        m_Log.Clear();
        IClientInterface* ci = SCreateClientInterface(links);
        EXPECT_FALSE(ci->StartLogic(nullptr, nullptr, nullptr, nullptr, nullptr, 0, ""));
        EXPECT_NE(m_Log.GetString().find(c.line), std::string::npos) << m_Log.GetString();
        EXPECT_NE(m_Log.GetString().find("GlobalCfg Init Failed"), std::string::npos);
        ci->Release();
        // A failed start keeps the registry it made, as the program's start does; the next one here
        // starts from none.
        if (ILogicCfgMgr* mgr = SGetLogicCfgMgr()) {
            // The shared pointer is cleared before the release so that it does not point at a
            // destroyed registry. If the registry stayed, the next phase 0 would fail because one
            // exists, and not because of the missing creator.
            SSetLogicCfgMgr(nullptr);
            mgr->Release();
        }
    }
}

TEST_F(ClientStart, DropDuringTheRoleListRaisesTheDisconnectEvent)
{
    IClientInterface* ci = SCreateClientInterface(znvtest::LogicWorldLinks());
    Start(ci);
    SFakeGameServer server;
    ASSERT_TRUE(server.Start());
    // The login manager's view: role list shown, no reconnect.
    SClientLoginMgr* login = SGetClientCore()->GetWorld().m_pClientLoginMgr;
    ASSERT_NE(login, nullptr);
    login->SetLoginState(kLoginStateRoleList);
    IConnection* conn = SGetClientTransport()->Connect("127.0.0.1", server.GetPort(), false);
    ASSERT_NE(conn, nullptr);
    SIncConnectionCounter();
    SClientCore* core = SGetClientCore();
    // The test hands over the connection itself, without a real login; from here on the tick polls
    // it and can notice the drop.
    core->m_Communication.SetConnection(conn);
    // The server must have accepted the client first, or CloseClient would have no link to drop.
    ASSERT_TRUE(server.WaitForClient(5000));
    // Removes what start and connect recorded, so that the string compared below holds the events
    // of the drop alone.
    ASSERT_TRUE(SSDo("Events = {}"));
    server.CloseClient();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The tick lets go of the connection once it sees the drop. The five second limit turns a drop
    // that goes unnoticed into a failed check instead of a hang.
    while (core->m_Communication.GetConnection() && std::chrono::steady_clock::now() < end) {
        ci->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(core->m_Communication.GetConnection(), nullptr);
    // ConRefresh and Disconnect carry an argument, hence the colon. ExitGame is called without one
    // and is stored as its bare name, and the final Exit is written by G_LogicEnv:Exit, which
    // shows that the Lua logic is left last.
    EXPECT_EQ(Lua("table.concat(Events, ';')"), "ConRefresh:0;ExitGame;Disconnect:15;Exit");
    EXPECT_NE(m_Log.GetString().find("ExcExit"), std::string::npos);

    // SExit while the login state is below the role list leaves at once, without a named call.
    login->SetLoginState(kLoginStateWaitAuth);
    ASSERT_TRUE(SSDo("Events = {}"));
    SExit(2);
    EXPECT_EQ(Lua("table.concat(Events, ';')"), "ExitGame;Exit");
    ci->UnInit();
    ci->Release();
}

namespace {

// Records the modes it is given and inherits the rest from the null facade, so the test sees
// exactly what SetInactive passes on.
class PowerModeGraphic : public SNullGraphic {
public:
    std::vector<int32_t> m_Modes;
    void SetPowerMode(int32_t mode) override { m_Modes.push_back(mode); }
};

}  // namespace

TEST(ClientInactive, ForwardsToTheFacadePowerModeAndIsQuietWithoutOne)
{
    IClientInterface* client = SCreateClientInterface(znvtest::LogicWorldLinks());
    ASSERT_NE(client, nullptr);
    SSetClientGraphic(nullptr);
    client->SetInactive(1);  // no facade: nothing to do, nothing to crash

    PowerModeGraphic graphic;
    SSetClientGraphic(&graphic);
    client->SetInactive(1);
    client->SetInactive(0);
    // Any value but 0 counts as inactive: 7 reaches the facade as 1, as the last entry of the
    // expected list shows.
    client->SetInactive(7);
    // The facade lives on this test's stack, so the shared pointer is cleared before it goes out
    // of scope.
    SSetClientGraphic(nullptr);
    client->Release();
    EXPECT_EQ(graphic.m_Modes, (std::vector<int32_t>{1, 0, 1}));
}

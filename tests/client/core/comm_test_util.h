// Shared fixture of the game connection tests: a script environment "Client" with recording event
// tables, a transport and a fake game server on loopback, and the test clock.
#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/compressor.h"
#include "base/output.h"
#include "client/core/client_communication.h"
#include "client/core/client_log.h"
#include "client/core/logic_world.h"
#include "script/script_env.h"
#include "system/time.h"
#include "system/transport.h"
#include "tests/support/condition_ref.h"
#include "tests/support/temp_dir.h"
#include "tools/fake-game-server/fake_game_server.h"
#include "tests/support/test_logic_links.h"
#include "tests/support/world_login.h"

namespace comm_test {

// Lua that records every "OnCoreEvent" call as "Name" or "Name:arg" in Events.
inline const char* kEventScript =
    "Events = {}\n"
    "local function rec(name) return function(a) if a == nil then Events[#Events + 1] = name "
    "else Events[#Events + 1] = name .. ':' .. tostring(a) end end end\n"
    "OnCoreEvent = {}\n"
    "for _, n in ipairs({'ConRefresh', 'Ping', 'Disconnected', 'Disconnect', 'RequestingData',\n"
    "  'RequestingDataFinished', 'EndGame', 'OnQueueChge'}) do OnCoreEvent[n] = rec(n) end\n"
    "S2C = {}\n"
    "S2C[7] = function(a, b) Got = tostring(a) .. ',' .. tostring(b) end\n";

class SRecModule : public IClientLogicModule {
public:
    void ProcessSvrMsg(const uint8_t* data, uint32_t length) override { m_Got.emplace_back(data, data + length); }
    std::vector<std::vector<uint8_t>> m_Got;
};

inline size_t CountReliableIn(const std::vector<SFakeRecord>& records, uint32_t seq)
{
    size_t n = 0;
    for (const auto& r : records)
        n += r.m_Reliable && r.m_Sequence == seq;
    return n;
}

// The game connection over loopback: a working folder holding "scripts/s2crpc.lua", the log, the
// test clock, the script environment "Client", the connection with its context, a transport and
// one fake server. Fixtures register their modules in m_World after StartComm.
class CommHarness : public ::testing::Test {
protected:
    void StartComm(const char* script)
    {
        ASSERT_NE(getcwd(m_OldCwd, sizeof(m_OldCwd)), nullptr);
        znvtest::WriteFile(m_Dir / "scripts/s2crpc.lua", script);
        ASSERT_EQ(chdir(m_Dir.path().c_str()), 0);
        SSetClientLog(&m_Log);
        SSetTestMilliSecondes(1000000);
        m_pEnv = SCreateScriptEnv("Client");
        ASSERT_NE(m_pEnv, nullptr);
        SClientCommContext ctx;
        ctx.m_pScriptEnv = m_pEnv;
        ctx.m_pCompressor = &m_Lzo;
        ctx.m_pWorld = &m_World;
        ctx.m_pSecondsClock = &m_Seconds;
        m_Comm.SetContext(ctx);
        ASSERT_TRUE(m_Comm.Init());
        SSetClientCommunication(&m_Comm);
        m_pClient = SCreateClient();
        ASSERT_TRUE(m_pClient->Init(40960, 524288, 12288, 3));
        ASSERT_TRUE(m_Server.Start());
    }

    void StopComm()
    {
        SSetClientCommunication(nullptr);
        m_Comm.Reset();
        if (m_pClient)
            m_pClient->Release();
        m_Server.Stop();
        if (m_pEnv)
            m_pEnv->Release();
        SSetClientLog(nullptr);
        SClearTestMilliSecondes();
        EXPECT_EQ(chdir(m_OldCwd), 0);
    }

    // The recorded events joined with ';'.
    std::string Events()
    {
        EXPECT_TRUE(m_pEnv->DoString("EventsText = table.concat(Events, ';')"));
        return Global("EventsText");
    }
    void ClearEvents() { EXPECT_TRUE(m_pEnv->DoString("Events = {}")); }
    std::string Global(const char* name)
    {
        lua_State* L = m_pEnv->GetLuaState();
        lua_getglobal(L, name);
        std::string s = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return s;
    }
    bool LogHas(const char* text) { return m_Log.GetString().find(text) != std::string::npos; }

    char m_OldCwd[4096] = {};
    znvtest::TempDir m_Dir;
    SStrOutput m_Log;
    IScriptEnv* m_pEnv = nullptr;
    SMLZOCompressor m_Lzo;
    SClientLogicWorld m_World{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    uint32_t m_Seconds = 1000;
    SClientCommunication m_Comm;
    IClient* m_pClient = nullptr;
    SFakeGameServer m_Server;
};

class CommFixture : public CommHarness {
protected:
    void SetUp() override
    {
        StartComm(kEventScript);
        if (HasFatalFailure())
            return;
        m_World.Register(&m_Mod4, 4, 4);
        m_World.Register(&m_Mod200, 200, 200);
        SSetRecordLengthAny(131, 255);
        // The player is in the game unless a test says otherwise.
        m_Login.reset(new znvtest::WorldLogin);
    }

    void TearDown() override
    {
        m_Login.reset();
        StopComm();
    }

    // Opens a link to the fake server and hands it to the game connection.
    IConnection* Connect()
    {
        const int before = m_Server.GetAcceptCount();
        IConnection* conn = m_pClient->Connect("127.0.0.1", m_Server.GetPort(), false);
        EXPECT_NE(conn, nullptr);
        if (!conn)
            return nullptr;
        SIncConnectionCounter();
        m_Comm.SetConnection(conn);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (m_Server.GetAcceptCount() == before && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_NE(m_Server.GetAcceptCount(), before);
        return conn;
    }

    // Polls the game connection until pred holds (real-time bound, never a timing assertion).
    bool PollUntil(znvtest::ConditionRef pred, int ms = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            m_Comm.Poll();
            if (pred())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    }
    // Polls a while without expecting anything, so that a wrong record would have arrived.
    void PollFor(int ms)
    {
        PollUntil([] { return false; }, ms);
    }

    size_t CountReliable(uint32_t seq) { return CountReliableIn(m_Server.GetRecords(), seq); }
    size_t CountKeepAlives()
    {
        size_t n = 0;
        for (const auto& r : m_Server.GetRecords())
            n += r.m_IsKeepAlive;
        return n;
    }

    SRecModule m_Mod4;
    SRecModule m_Mod200;
    std::unique_ptr<znvtest::WorldLogin> m_Login;
};

}  // namespace comm_test

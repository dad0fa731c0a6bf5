// Shared set-up of the mail, auction, game-master, sign-in, reward and VIP tests: the script
// environment with an event recorder, a core for the seconds clock, the logic world, the local
// player and a connection that keeps what the modules send.
#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "client/core/client_communication.h"
#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/core/logic_world.h"
#include "client/logic/task/task_mgr.h"
#include "script/script_env.h"
#include "tests/support/local_player.h"
#include "tests/support/recording_connection.h"
#include "tests/support/test_logic_links.h"
#include "tests/support/world_login.h"
#include "tests/support/script_list.h"

namespace socialtest {

// Records "Table.Name(arg,...)" for every event of the social tables; user objects show as "obj".
inline const char* EventScript()
{
    return "LOG = {}\n"
           "local function fmt(v) if type(v) == 'userdata' then return 'obj' else return tostring(v) end end\n"
           "local function rec(name) return function(...) local a = {} for i = 1, select('#', ...) do\n"
           "  a[#a + 1] = fmt(select(i, ...)) end LOG[#LOG + 1] = name .. '(' .. table.concat(a, ',') .. ')' end end\n"
           "local function tab(t) return setmetatable({}, {__index = function(_, k) return rec(t .. '.' .. k) end}) end\n"
           "OnMailEvent = tab('Mail') OnAucEvent = tab('Auc') OnGMEnv = tab('GM') OnPlayerEvent = tab('Player')\n"
           "OnAppEvent = tab('App') OnChatEvent = tab('Chat')\n";
}

inline void Put16(std::vector<uint8_t>& m, size_t at, uint32_t v)
{
    m[at] = static_cast<uint8_t>(v);
    m[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(std::vector<uint8_t>& m, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutText(std::vector<uint8_t>& m, size_t at, const char* text)
{
    std::memcpy(m.data() + at, text, std::strlen(text));
}

class SocialFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Env = SCreateScriptEnv("Client");
        ASSERT_NE(m_Env, nullptr);
        SSetClientScriptEnv(m_Env);
        ASSERT_TRUE(m_Env->DoString(EventScript()));
        SSetClientCore(&m_Core);
        m_Core.RefreshSecondsClock();
        m_World.m_pTaskMgr = &m_Tasks;
        m_Player.reset(new znvtest::LocalPlayer(7, "Me"));
        m_Comm = SGetClientCommunication();
        if (m_Comm)
            m_Comm->SetConnection(&m_Conn);
        // Reliable requests go out only in the game.
        m_Login.reset(new znvtest::WorldLogin);
    }
    void TearDown() override
    {
        m_Login.reset();
        if (m_Comm) {
            m_Comm->ClearRequests();
            m_Comm->SetConnection(nullptr);
        }
        m_Player.reset();
        SSetClientCore(nullptr);
        SSetClientScriptEnv(nullptr);
        if (m_Env)
            m_Env->Release();
    }
    std::string TakeLog()
    {
        return znvtest::TakeScriptList(m_Env, "LOG");
    }
    // The records written since the last call; the request queue is emptied as well.
    std::vector<std::vector<uint8_t>> TakeSent()
    {
        std::vector<std::vector<uint8_t>> sent;
        sent.swap(m_Conn.m_Sent);
        if (m_Comm)
            m_Comm->ClearRequests();
        return sent;
    }
    // Whether a sent record carries the named call (the CRC-32 of its name after a zero byte).
    static bool HasCall(const std::vector<std::vector<uint8_t>>& sent, const char* name)
    {
        const uint32_t crc = SToCrc32(name, static_cast<int>(std::strlen(name)));
        const uint8_t head[5] = {0, static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
                                 static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 24)};
        for (const auto& r : sent)
            if (std::search(r.begin(), r.end(), head, head + 5) != r.end())
                return true;
        return false;
    }

    IScriptEnv* m_Env = nullptr;
    SClientCore m_Core{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    SClientLogicWorld m_World{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    STaskMgr m_Tasks;
    std::unique_ptr<znvtest::LocalPlayer> m_Player;
    RecordingConnection m_Conn;
    SClientCommunication* m_Comm = nullptr;
    std::unique_ptr<znvtest::WorldLogin> m_Login;
};

}  // namespace socialtest

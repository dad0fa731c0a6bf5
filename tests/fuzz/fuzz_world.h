// The client started as the program starts it over the sample world, with a facade that keeps
// nothing (a long run must not grow with a recording), and the fake game server on loopback;
// Enter logs in and takes the role onto the meadow. Shared by the fuzz targets that play into a
// world.
#pragma once

#include <lua.hpp>

#include <string>

#include "base/logic_math.h"
#include "script/script_env.h"
#include "system/time.h"
#include "tests/support/null_graphic.h"
#include "tests/support/started_client.h"
#include "tests/support/started_world.h"
#include "tools/fake-game-server/fake_game_server.h"
#include "tools/fake-game-server/fake_world.h"

namespace znvtest {

struct FuzzWorld {
    // s2cScript: the handlers of the server's calls (null keeps the sample's own).
    explicit FuzzWorld(const char* s2cScript) : m_Client{kWorldRecorderScript, true, s2cScript}
    {
        m_FakeWorld.SetSendState(true);
        m_Server.SetOnRecord([this](const SFakeRecord& rec) { m_FakeWorld.Answer(m_Server, rec); });
    }
    // The server's thread answers through the fake world: it stops before the client ends.
    ~FuzzWorld()
    {
        m_Server.Stop();
        m_Client.Stop();
    }
    FuzzWorld(const FuzzWorld&) = delete;
    FuzzWorld& operator=(const FuzzWorld&) = delete;

    bool Enter()
    {
        // 1.0 is 65536, as the application builds the math tables.
        if (!m_Math.Init(65535, 65536, 65536) || !m_Server.Start() || !m_Client.Start(m_Graphic, m_Math))
            return false;
        const std::string start =
            "LoginMgr:StartLogin('127.0.0.1', " + std::to_string(m_Server.GetPort()) + ", 'Alice', 'pw-Secret')";
        return SSDo(start.c_str()) && m_Client.FrameUntil([&] { return Has("OnLoginEvent.OnSelectRoleShow"); }, 10) &&
               SSDo("LoginMgr:SelectRole('Hero')") &&
               m_Client.FrameUntil([&] { return Has("MainUI.Show") && Has("OnCoreEvent.StartGame"); }, 10);
    }
    // Ends an input: the Lua stack back to `top`, the events heard forgotten, one frame of the
    // client to run what the calls queued, and what the server and the log kept let go, so a long
    // run does not grow.
    void EndInput(lua_State* L, int top)
    {
        lua_settop(L, top);
        lua_newtable(L);
        lua_setglobal(L, "Events");
        SAdvanceTestMilliSecondes(10);
        m_Client.Client()->Update();
        lua_gc(L, LUA_GCSTEP, 0);
        m_Server.ClearRecords();
        m_Client.Log().Clear();
    }
    static bool Has(const std::string& event)
    {
        for (const std::string& e : StartedClient::GlobalList("Events"))
            if (e == event)
                return true;
        return false;
    }

    SLogicMath m_Math;
    SNullGraphic m_Graphic;
    SFakeGameServer m_Server;
    SFakeWorld m_FakeWorld{"Hero"};
    StartedClient m_Client;
};

}  // namespace znvtest

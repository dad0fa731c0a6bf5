// A client started as the program starts it: the sample data in a scratch folder that is the
// working folder, the test's own frame script standing in for the game's scripts, the program's
// logic links, the test's facade at the edge and the test clock. The game connection is whatever
// server the test runs on loopback.
#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/logic_math.h"
#include "base/output.h"
#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/core/client_interface.h"
#include "client/core/client_scene.h"
#include "client/core/client_log.h"
#include "script/script_env.h"
#include "system/time.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/condition_ref.h"
#include "tests/support/program_copy_once.h"
#include "tests/support/sample_data_once.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_logic_links.h"
#include "tools/sample-data/sample_data.h"

namespace znvtest {

// Main thread only. Made, it has written the folder and moved into it; the test may change its
// files before Start. Its end ends the client and gives back the folder, the log and the clock.
class StartedClient {
public:
    // The frame script is "scripts/base/znv_logic_frame.lua"; the server's calls, "scripts/s2crpc.lua".
    // With the session's data (the sample session's characters, movies and scripts), the test's
    // scripts stand in for the sample's; a null s2cScript keeps the sample's own handlers.
    explicit StartedClient(const char* frameScript, bool sessionData = false, const char* s2cScript = "S2C = {}\n")
    {
        m_Ready = getcwd(m_OldCwd, sizeof(m_OldCwd)) != nullptr && CopySampleData(m_Dir.path(), sessionData);
        Replace("scripts/base/znv_logic_frame.lua", frameScript);
        if (s2cScript != nullptr)
            Replace("scripts/s2crpc.lua", s2cScript);
        Replace("scripts/userfunc/preload_c.lua", "UserFunc = {}\n");
        Replace("settings/nativefunc.txt", "Id\tName\r\n0\t0\r\n");
        m_Ready = m_Ready && chdir(m_Dir.path().c_str()) == 0;
        SSetClientLog(&m_Log);
        SSetTestMilliSecondes(5000000);
    }
    ~StartedClient()
    {
        Stop();
        SClearTestMilliSecondes();
        SSetClientLog(nullptr);
        if (m_OldCwd[0]) {
            EXPECT_EQ(chdir(m_OldCwd), 0);
        }
    }
    StartedClient(const StartedClient&) = delete;
    StartedClient& operator=(const StartedClient&) = delete;

    // Both logic phases, as the application runs them; false with the reason in Log().
    bool Start(IGraphic& graphic, SLogicMath& math, IAudioSystem* audio = nullptr)
    {
        if (!m_Ready || m_pClient)
            return false;
        // The client's world is the only one, as in the program, and so is its scene: one a client
        // before it in this process left (a map opened and never shown) is none of its own.
        DropTableWorld();
        SGetClientScene() = SClientScene();
        m_pClient = SCreateClientInterface(LogicWorldLinks());
        return m_pClient && m_pClient->Init(&graphic, &math) &&
               m_pClient->StartLogic(audio, nullptr, nullptr, nullptr, nullptr, 0, "device") &&
               m_pClient->StartLogic(nullptr, nullptr, nullptr, nullptr, nullptr, 1, "");
    }
    void Stop()
    {
        if (!m_pClient)
            return;
        m_pClient->UnInit();
        m_pClient->Release();
        m_pClient = nullptr;
    }

    // One client frame `stepMs` of test clock later, until pred holds (at most `rounds` frames,
    // however long they take on a busy machine).
    bool FrameUntil(ConditionRef pred, uint32_t stepMs, int rounds = 15000)
    {
        for (int round = 0; round < rounds && m_pClient; ++round) {
            SAdvanceTestMilliSecondes(stepMs);
            m_pClient->Update();
            if (pred())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    }

    // The texts of a global list of the client's script environment, up to its first non-text
    // (read, not run: the sample's scripts refuse new globals).
    static std::vector<std::string> GlobalList(const char* name)
    {
        lua_State* L = SGetClientScriptEnv()->GetLuaState();
        std::vector<std::string> out;
        lua_getglobal(L, name);
        for (int i = 1; lua_istable(L, -1); ++i) {
            lua_rawgeti(L, -1, i);
            const bool text = lua_isstring(L, -1) != 0;
            if (text)
                out.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
            if (!text)
                break;
        }
        lua_pop(L, 1);
        return out;
    }

    IClientInterface* Client() const { return m_pClient; }
    const TempDir& Dir() const { return m_Dir; }
    SStrOutput& Log() { return m_Log; }

private:
    // The sample data (with the session's, or without) is written once a test program, beside it,
    // and each client gets a copy: writing it runs the table writers and lays out every sample UI
    // layout, and every shard of the program would otherwise pay it again.
    static bool CopySampleData(const std::string& to, bool sessionData)
    {
        if (!sessionData)
            return WriteSampleDataRootOnce(to);
        const auto write = [](const std::string& folder) {
            return SWriteSampleDataRoot(folder.c_str(), *LogicWorldLinks().pCfgCreators) &&
                   SWriteSampleSessionData(folder.c_str());
        };
        return CopyProgramCopy(".sample-session-data.", to, write) || write(to);
    }
    // A fresh file: one truncated in place is flushed by the file system when it is closed.
    void Replace(const char* name, const char* text)
    {
        std::remove((m_Dir / name).c_str());
        WriteFile(m_Dir / name, text);
    }

    char m_OldCwd[4096] = {};
    bool m_Ready = false;
    TempDir m_Dir;
    SStrOutput m_Log;
    IClientInterface* m_pClient = nullptr;
};

}  // namespace znvtest

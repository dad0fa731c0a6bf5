// Test kit of the UI manager: the script links the program wires, and a data root with the
// sample UI files in the current folder for the life of the kit. The UI starts as the shell
// starts it, through SStartUIManager (bindings/ui/ui_start.h).
#pragma once

#include <lua.hpp>
#include <unistd.h>

#include <string>

#include "base/output.h"
#include "tests/support/program_copy_once.h"
#include "tests/support/temp_dir.h"
#include "tools/sample-data/sample_data.h"
#include "bindings/ui/lua_script_module.h"
#include "bindings/ui/ui_start.h"
#include "ui/gameui/iui_manager.h"
#include "ui/gameui/services/ui_logger.h"
#include "ui/gameui/ui_script_links.h"

namespace znvtest {

// The UI's script links as the program's wiring fills them (shell/app/client_wiring.cpp).
inline const SUIScriptLinks& UiScriptLinks() { return SUIBindingLinks(); }

// The settings the shell starts the UI with, over these services (no app helper, audio or
// progress; the UI scale from the screen).
inline SUIStartSettings UiStartSettings(SOutput* log, IUiRenderer* renderer, lua_State* L, IGraphic* graphic,
                                        int32_t width, int32_t height)
{
    SUIStartSettings s;
    s.pLog = log;
    s.pRenderer = renderer;
    s.pScriptState = L;
    s.pGraphic = graphic;
    s.nWidth = width;
    s.nHeight = height;
    return s;
}

// The sample session's game interface and login screen, loaded by their own scripts with the
// game's default tooltip, the role list holding one role; "InterfaceUp" is 1 once they stand.
inline const char* SampleInterfaceScript()
{
    return "dofile('./scripts/ui/ui_kit.lua')\n"
           "dofile('./scripts/ui/login_screen.lua')\n"
           "dofile('./scripts/ui/role_screen.lua')\n"
           "dofile('./scripts/ui/main_ui.lua')\n"
           "dofile('./scripts/ui/leave_game.lua')\n"
           "ZGUI.System:getSingleton():setDefaultTooltip('ZnvS/Tooltip')\n"
           "UiKit.LoadScreen('main_ui.layout')\n"
           "UiKit.LoadScreen('login_screen.layout')\n"
           "RoleScreen.Roles = { [0] = { Name = 'Rowan', Level = 8 } }\n"
           "RoleScreen.Selected = 0\n"
           "InterfaceUp = 1\n";
}

// The sample UI files and client settings (the UI's start-up reads its language there) below a
// temporary root that is the current folder; the UI log writes into `log`; a Lua state with the
// standard libraries. The files are copied from a copy the test program wrote once beside itself
// (tests/support/program_copy_once.h): writing them lays out and saves every sample UI layout
// through the UI editor's writer, about seven tenths of a UI manager test's CPU time under the
// sanitizers.
class UiDataRoot {
public:
    UiDataRoot()
    {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) m_OldCwd = cwd;
        const auto write = [](const std::string& folder) {
            return SWriteSampleUi(folder, &WriteUiFile) && SWriteSampleGameSettings(folder, &WriteUiFile);
        };
        m_bWritten = CopyProgramCopy(".sample-ui.", m_Root.path(), write) || write(m_Root.path());
        if (chdir(m_Root.path().c_str()) != 0) m_bWritten = false;
        GetUiLogger()->SetOutput(&m_Log);
        m_pLua = luaL_newstate();
        luaL_openlibs(m_pLua);
    }
    ~UiDataRoot()
    {
        GetUiLogger()->SetOutput(nullptr);
        lua_close(m_pLua);
        if (!m_OldCwd.empty() && chdir(m_OldCwd.c_str()) != 0) m_OldCwd.clear();
    }
    UiDataRoot(const UiDataRoot&) = delete;
    UiDataRoot& operator=(const UiDataRoot&) = delete;

    bool Written() const { return m_bWritten; }
    const std::string& Path() const { return m_Root.path(); }
    // Replaces a file of the root (relative path).
    void Write(const std::string& rel, const std::string& text) { WriteFile(m_Root / rel, text); }
    const std::string& Log() const { return m_Log.GetString(); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    size_t LoggedCount(const std::string& text) const
    {
        size_t n = 0;
        for (size_t at = Log().find(text); at != std::string::npos; at = Log().find(text, at + 1)) ++n;
        return n;
    }
    lua_State* Lua() const { return m_pLua; }

private:
    static bool WriteUiFile(const std::string& root, const std::string& rel, const std::string& text)
    {
        WriteFile(root + "/" + (rel.compare(0, 2, "./") == 0 ? rel.substr(2) : rel), text);
        return true;
    }

    TempDir m_Root;
    std::string m_OldCwd;
    bool m_bWritten = false;
    SStrOutput m_Log;
    lua_State* m_pLua = nullptr;
};

}  // namespace znvtest

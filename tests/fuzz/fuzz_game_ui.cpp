// The game's UI of the fuzz targets.
#include "tests/fuzz/fuzz_game_ui.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/output.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/recording_ui_renderer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui_manager_kit.h"
#include "tools/sample-data/sample_data.h"
#include "ui/gameui/services/ui_logger.h"
#include "ui/gameui/ui_manager.h"

namespace znvfuzz {

namespace {

// Keeps nothing: a long run must not grow with the logs.
class DropOutput : public SOutput {
public:
    // Reports the full length as written, so the caller sees success.
    unsigned int ToDevice(const char*, unsigned int len) override { return len; }
};

// Drops a leading "./" before joining, so "./a/b" lands at root/a/b.
bool WriteUiFile(const std::string& root, const std::string& rel, const std::string& text)
{
    znvtest::WriteFile(root + "/" + (rel.compare(0, 2, "./") == 0 ? rel.substr(2) : rel), text);
    return true;
}

struct GameUiState {
    // Writes the sample files, enters their folder, and then starts the manager, which is handed
    // the logs, renderer and Lua state prepared before it. A failed step among the checked ones
    // aborts, since no target could run without the UI.
    GameUiState()
    {
        const std::string root = ScratchDir() + "/ui";
        if (!SWriteSampleUi(root, &WriteUiFile) || !SWriteSampleGameSettings(root, &WriteUiFile) ||
            chdir(root.c_str()) != 0)
            abort();
        GetUiLogger()->SetOutput(&m_UiLog);
        m_Engine.m_bKeepRecords = false;
        m_pLua = luaL_newstate();
        luaL_openlibs(m_pLua);
        m_pMgr = static_cast<SUIManager*>(SCreateUIManager(znvtest::UiScriptLinks()));
        if (m_pMgr == nullptr ||
            SStartUIManager(*m_pMgr, znvtest::UiStartSettings(&m_AppLog, &m_Engine, m_pLua, nullptr, 1136, 640), "") !=
                SUIStartResult::kStarted)
            abort();
    }

    // The logger and the start settings are given the addresses of these members, so the state
    // must stay in place while the UI is up.
    DropOutput m_UiLog;
    DropOutput m_AppLog;
    znvtest::RecordingUiRenderer m_Engine;
    lua_State* m_pLua = nullptr;
    SUIManager* m_pMgr = nullptr;
};

// Never torn down: the process ends with the UI up, as the program does.
GameUiState& State()
{
    // Built on the first call, whichever of the functions below makes it; being held by pointer,
    // it is not destroyed at exit.
    static GameUiState* state = new GameUiState;
    return *state;
}

}  // namespace

// The first call also changes the working directory of the process.
SUIManager& GameUi() { return *State().m_pMgr; }

lua_State* GameUiLua() { return State().m_pLua; }

void DropGameUiRecords() { State().m_Engine.m_Calls.clear(); }

}  // namespace znvfuzz

// The least UI manager: the UI services it hands out, and script lines run on the client's state.
#include "ui/gameui/null_ui_manager.h"

#include <lua.hpp>

#include <memory>

#include "base/output.h"
#include "ui/gameui/services/app_controller.h"
#include "ui/gameui/services/sound_player.h"
#include "ui/gameui/services/ui_effect_center.h"
#include "ui/gameui/services/ui_logger.h"

// Lends the caller's log, app helper, audio system and graphics object to shared UI services, and
// runs script lines on a borrowed Lua state. Init must come before ExecuteScriptString, which does
// nothing without a state. Init answers false for a null state but has registered the services by
// then, and m_bInitialised makes the destructor take them back.
bool SNullUiManager::Init(SOutput* log, IUiRenderer* renderer, lua_State* scriptEnv, int32_t rendererType,
                          IGraphic* graphic, IAudioSystem* audio, int32_t width, int32_t height, const char* resRoot,
                          IUIAppHelper* app, SLogicMath* math, int32_t a, int32_t b, int32_t c)
{
    m_pLog = log;
    m_pLua = scriptEnv;
    GetUiLogger()->SetOutput(log);
    SUIAppController::Instance()->SetAppServices(app);
    ZGUI::SSoundPlayer::Instance().SetAudioSystem(audio);
    SUIEffectCenter::Instance()->SetGraphic(graphic);
    m_bInitialised = true;
    m_nWidth = width;
    m_nHeight = height;
    return scriptEnv != nullptr;
}

SNullUiManager::~SNullUiManager()
{
    // Without Init there is nothing to take back, and clearing would wipe what another manager had
    // set.
    if (!m_bInitialised) return;
    GetUiLogger()->SetOutput(nullptr);
    SUIAppController::Instance()->SetAppServices(nullptr);
    ZGUI::SSoundPlayer::Instance().SetAudioSystem(nullptr);
    SUIEffectCenter::Instance()->SetGraphic(nullptr);
}

void SNullUiManager::ExecuteScriptString(const std::string& line)
{
    if (!m_pLua) return;
    const int top = lua_gettop(m_pLua);
    int rc = luaL_loadbuffer(m_pLua, line.data(), line.size(), "=ui");
    if (rc == 0) rc = lua_pcall(m_pLua, 0, 0, 0);
    if (rc == 0) {
        ++m_nLinesRun;
    } else {
        ++m_nLinesFailed;
        // Null for an error value that is neither string nor number, hence the "?". The text is
        // read before lua_settop removes the value that holds it.
        const char* err = lua_tostring(m_pLua, -1);
        if (m_pLog) {
            *m_pLog << "UI script error: " << (err ? err : "?");
            m_pLog->EndLine();
        }
    }
    lua_settop(m_pLua, top);
}

IUiManager* SCreateUIManager()
{
    return new (std::nothrow) SNullUiManager();
}

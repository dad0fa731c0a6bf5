// The least UI manager: runs script lines on the client's script state and counts frames, until
// the UI toolkit is linked in.
#pragma once

#include <cstdint>
#include <string>

#include "ui/gameui/iui_manager.h"

class SNullUiManager : public IUiManager {
public:
    SNullUiManager() = default;
    // Takes back from the UI services what Init gave them.
    ~SNullUiManager() override;
    bool Init(SOutput* log, IUiRenderer* renderer, lua_State* scriptEnv, int32_t rendererType, IGraphic* graphic,
              IAudioSystem* audio, int32_t width, int32_t height, const char* resRoot, IUIAppHelper* app,
              SLogicMath* math, int32_t a, int32_t b, int32_t c) override;
    // Compiles and runs the line on the script state; errors go to the log as one line.
    void ExecuteScriptString(const std::string& line) override;
    void Update(float seconds) override
    {
        ++m_nUpdates;
        m_fLastUpdate = seconds;
    }
    void Render() override { ++m_nRenders; }
    void SetResLang(const std::string& language) override { m_ResLang = language; }
    void SetDisplaySize(int32_t width, int32_t height, int32_t flag) override
    {
        m_nWidth = width;
        m_nHeight = height;
    }
    void CreateRootSheet(int32_t flag) override {}
    void ShowLogo() override {}
    void SwitchLogo() override {}
    void InjectKeyInput(int32_t kind, int32_t code) override {}
    void InjectTouchInput(int32_t phase, int32_t id, int32_t x, int32_t y, int32_t a, int32_t b) override {}
    int32_t GetViewUpPos() override { return 0; }

    bool m_bInitialised = false;
    lua_State* m_pLua = nullptr;
    SOutput* m_pLog = nullptr;
    uint32_t m_nUpdates = 0;
    uint32_t m_nRenders = 0;
    uint32_t m_nLinesRun = 0;
    uint32_t m_nLinesFailed = 0;
    float m_fLastUpdate = 0.0f;
    int32_t m_nWidth = 0, m_nHeight = 0;
    std::string m_ResLang;
};

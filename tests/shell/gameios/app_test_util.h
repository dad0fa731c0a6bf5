// Shared pieces of the application shell tests: a delegate, a recording UI manager, a fake client,
// a recording facade and audio system, and a fixture that brings the app up over a sample data root.
#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/gameios/client_wiring.h"
#include "shell/gameios/ios_app.h"
#include "client/core/client_interface.h"
#include "shell/gameios/view_controller.h"
#include "engine/graphic/iaudio_system.h"
#include "engine/graphic/iadapter.h"
#include "engine/graphic/iui_renderer.h"
#include "tests/support/null_graphic.h"
#include "platform/run_loop.h"
#include "system/time.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/recording_audio.h"
#include "tests/support/recording_graphic.h"
#include "tests/support/recording_ui_renderer.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui_manager_kit.h"
#include "tools/sample-data/sample_data.h"
#include "base/output.h"
#include "ui/gameui/iui_manager.h"
#include "ui/gameui/services/app_controller.h"
#include "ui/gameui/services/sound_player.h"
#include "ui/gameui/services/ui_effect_center.h"
#include "ui/gameui/services/ui_logger.h"

namespace apptest {

class TestDelegate : public IAppDelegateServices {
public:
    int32_t screenWidth() override { return 1136; }
    int32_t screenHight() override { return 640; }
    int32_t ppi() override { return 326; }
    std::string udid() override { return "TEST-UDID"; }
    bool isJb() override { return false; }
    bool isBackground() override { return m_Background; }
    int32_t netState() override { return m_NetState; }
    std::string appDataPath() override { return m_DataPath; }
    std::string userDataPath() override { return m_DataPath; }
    std::string deviceModel() override { return "iPhone"; }
    std::string systemName() override { return "iPhone OS"; }
    std::string systemVersion() override { return "7.0"; }
    SRootViewController* viewController() override { return m_pRoot; }
    plat::GameView* renderView() override { return m_pRoot ? m_pRoot->renderView() : nullptr; }
    void keyboard(int32_t show, int32_t cursor, const std::string& text, int32_t mask) override
    {
        if (m_pRoot) m_pRoot->keyboard(show, cursor, text, mask);
    }
    void refKeyView() override
    {
        if (m_pRoot) m_pRoot->refkeyView();
    }
    void reinitVoice() override
    {
        if (m_pRoot) m_pRoot->reinitVoice();
    }
    const SClientWiring& wiring() override { return m_Wiring; }

    // Empty: these tests bring up a recording facade, or none.
    SClientWiring m_Wiring;
    std::string m_DataPath;
    SRootViewController* m_pRoot = nullptr;
    std::atomic<bool> m_Background{false};
    std::atomic<int32_t> m_NetState{1};
};

// Stands in for the UI manager at the shell's edge: records input and frames, runs script lines on
// the client's state, and lends the UI services what Init gives them, as the manager does. Init
// can be made to fail a number of times.
class RecordingUiManager : public IUiManager {
public:
    struct Event {
        std::string kind;
        int32_t a, b, c, d;
        bool operator==(const Event& o) const
        {
            return kind == o.kind && a == o.a && b == o.b && c == o.c && d == o.d;
        }
    };
    static int& InitFailures()
    {
        static int s_Failures = 0;
        return s_Failures;
    }
    static int& Created()
    {
        static int s_Created = 0;
        return s_Created;
    }
    static RecordingUiManager*& Last()
    {
        static RecordingUiManager* s_Last = nullptr;
        return s_Last;
    }
    RecordingUiManager()
    {
        ++Created();
        Last() = this;
    }
    ~RecordingUiManager() override
    {
        if (Last() == this) Last() = nullptr;
        if (!m_bInitialised) return;
        GetUiLogger()->SetOutput(nullptr);
        SUIAppController::Instance()->SetAppServices(nullptr);
        ZGUI::SSoundPlayer::Instance().SetAudioSystem(nullptr);
        SUIEffectCenter::Instance()->SetGraphic(nullptr);
    }
    int AddRef() override { return 0; }
    int Release() override
    {
        delete this;
        return 0;
    }
    int GetRef() const override { return 0; }
    bool Init(const SUIStartSettings& s) override
    {
        m_pLog = s.pLog;
        m_pLua = s.pScriptState;
        GetUiLogger()->SetOutput(s.pLog);
        SUIAppController::Instance()->SetAppServices(s.pApp);
        ZGUI::SSoundPlayer::Instance().SetAudioSystem(s.pAudio);
        SUIEffectCenter::Instance()->SetGraphic(s.pGraphic);
        m_bInitialised = true;
        m_nWidth = s.nWidth;
        m_nHeight = s.nHeight;
        if (InitFailures() > 0) {
            --InitFailures();
            return false;
        }
        return s.pScriptState != nullptr;
    }
    void ExecuteScriptString(const std::string& line) override
    {
        if (!m_pLua) return;
        const int top = lua_gettop(m_pLua);
        int rc = luaL_loadbuffer(m_pLua, line.data(), line.size(), "=ui");
        if (rc == 0) rc = lua_pcall(m_pLua, 0, 0, 0);
        if (rc == 0) {
            ++m_nLinesRun;
        } else {
            ++m_nLinesFailed;
            const char* err = lua_tostring(m_pLua, -1);
            if (m_pLog) {
                *m_pLog << "UI script error: " << (err ? err : "?");
                m_pLog->EndLine();
            }
        }
        lua_settop(m_pLua, top);
    }
    void Update(float seconds) override
    {
        ++m_nUpdates;
        m_fLastUpdate = seconds;
    }
    void Render() override { ++m_nRenders; }
    void SetResLang(const std::string& language) override { m_ResLang = language; }
    void SetDisplaySize(int32_t width, int32_t height, int32_t) override
    {
        m_nWidth = width;
        m_nHeight = height;
    }
    int InjectKeyInput(int32_t kind, int32_t code) override
    {
        m_Events.push_back({"key", kind, code, 0, 0});
        return 0;
    }
    int InjectTouchInput(int32_t phase, int32_t id, int32_t x, int32_t y, int32_t, int32_t) override
    {
        m_Events.push_back({"touch", phase, id, x, y});
        return 0;
    }
    int32_t GetViewUpPos() override { return m_nUpPos; }
    // A desktop's wheel.
    int InjectMouseInput(int32_t row, int32_t x, int32_t y) override
    {
        m_Events.push_back({"mouse", row, x, y, 0});
        return 0;
    }
    // What the shell does not call.
    int InjectString(const uint16_t*) override { return 0; }
    int InjectJoystickAxisPosition(int32_t, int32_t) override { return 0; }
    int InjectJoystickAxisRotation(int32_t, int32_t) override { return 0; }
    int InjectJoystickDirection(int32_t, int32_t) override { return 0; }
    int InjectJoystickButtonDown(int32_t) override { return 0; }
    int InjectJoystickButtonUp(int32_t) override { return 0; }
    int TouchDown(int32_t, int32_t, int32_t) override { return 0; }
    int TouchClick(int32_t, int32_t, int32_t) override { return 0; }
    int TouchMove(int32_t, int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int InjectAcceleration(float, float, float) override { return 0; }
    int InjectGyroscope(float, float, float) override { return 0; }
    void ForceRender(bool) override {}
    void ExecuteScriptFile(const std::string&) override {}
    int ReInit(lua_State*) override { return 0; }
    int ResetRenderer(SOutput*, IUiRenderer*, int32_t, int32_t, int32_t) override { return 0; }
    int ReloadResources() override { return 0; }
    IUiData* GetUiData() override { return nullptr; }
    ISelectTracker* GetSelectTracker() override { return nullptr; }
    void Deactivate() override {}
    int IsFadingFinished() override { return 1; }
    void CreateRootSheet(int32_t) override {}
    void ShowLogo() override {}
    void SwitchLogo() override {}
    int IsSystemCreated() override { return 0; }
    std::string GetImagesetDir() override { return std::string(); }
    std::string GetLayoutDir() override { return std::string(); }
    void SetAlternativeFontPath(const std::string&) override {}

    std::vector<Event> m_Events;
    int32_t m_nUpPos = 0;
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

// The client as the shell drives it, with a script state of its own.
class FakeClient final : public IClientInterface {
public:
    FakeClient()
    {
        m_pLua = luaL_newstate();
        luaL_openlibs(m_pLua);
    }
    ~FakeClient() { lua_close(m_pLua); }
    int AddRef() override { return ++m_nRefs; }
    int Release() override
    {
        const int n = --m_nRefs;
        if (n == 0) delete this;
        return n;
    }
    int GetRef() const override { return m_nRefs; }
    bool Init(IGraphic* graphic, SLogicMath* math) override { return graphic && math; }
    bool StartLogic(IAudioSystem* audio, void* host, SClientProgressFun progress, void* arg, SClientSecondFun second,
                    int32_t phase, const char* text) override
    {
        m_Phases.push_back(phase);
        m_Texts.push_back(text ? text : "");
        if (progress) progress(arg);
        return true;
    }
    lua_State* GetScriptEnv() override { return m_pLua; }
    void Update() override { ++m_nUpdates; }
    void KeepAlive() override { ++m_nKeepAlives; }
    void RefreshTime() override {}
    int32_t UnInit() override { return 0; }
    void SetInactive(int32_t) override {}

    lua_State* m_pLua;
    int m_nRefs = 1;
    int m_nUpdates = 0, m_nKeepAlives = 0;
    std::vector<int32_t> m_Phases;
    std::vector<std::string> m_Texts;
};

// The recording facade as the shell sees it: it starts, hands out a UI renderer and an audio
// system, and keeps what the shell asks of it.
class ShellFacade : public znvtest::RecordingGraphic {
public:
    bool Init(const SGraphicInitParam& param)
    override
    {
        m_Param = param;
        return true;
    }
    // Like the engine's facade, each call hands the caller a reference of its own.
    int AddRef() override { return ++m_nRefs; }
    int Release() override { return --m_nRefs; }
    int GetRef() const override { return m_nRefs; }
    IUiRenderer* GetUiRenderer() override
    {
        m_UiRenderer.AddRef();
        return &m_UiRenderer;
    }
    int32_t IsRenderEnabled() override { return m_Render.empty() ? 1 : m_Render.back(); }
    void ForceLoadResource(const char* path) override { m_Loaded.push_back(path ? path : ""); }
    IAudioSystem* GetAudioSystem() override
    {
        m_Audio.AddRef();
        return &m_Audio;
    }
    void SetRenderQuality(int32_t level) override { m_Quality.push_back(level); }
    void ResetDisplaySetting(uint32_t width, uint32_t height, int32_t option, int32_t) override
    {
        m_Displays.push_back({width, height, static_cast<uint32_t>(option)});
    }
    std::vector<std::vector<uint32_t>> m_Displays;
    void EnableRender(int32_t flag) override { m_Render.push_back(flag); }
    void Update() override { ++m_nUpdates; }
    void ProcessCallbacks() override { ++m_nCallbacks; }
    void EnableSavePowerRender(int32_t flag) override { m_nSavePower = flag; }
    int32_t GetMaxRenderLevel() override { return 3; }
    znvtest::RecordingAudio m_Audio;
    znvtest::RecordingUiRenderer m_UiRenderer;
    SGraphicInitParam m_Param;
    std::vector<std::string> m_Loaded;
    std::vector<int32_t> m_Quality, m_Render;
    int m_nUpdates = 0, m_nCallbacks = 0, m_nSavePower = -1;
    int m_nRefs = 0;
};

inline int CountOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// An app over a sample data root (the working folder while the test runs), a root controller,
// the fake adapter under the real facade, the test clock and the main loop in virtual time.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SWriteSampleDataRoot(m_Root.path().c_str(), *znvtest::LogicWorldLinks().pCfgCreators));
        znvtest::WriteFile(m_Root / "scripts/ui/znv_main.lua",
                           "g_MainRan = (g_MainRan or 0) + 1\n"
                           "LoginMgr = { ShowStartBackScence = function(self) g_Back = 1 end }\n"
                           "MainUI = { HideLogo = function() g_Hidden = 1 end }\n"
                           "OnPlayerEvent = { IERet = function(s) g_IERet = s end }\n"
                           "function SExit() g_Exited = 1 end\n");
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_OldCwd = cwd;
        ASSERT_EQ(chdir(m_Root.path().c_str()), 0);
        SSetTestMilliSecondes(m_nNow);
        plat::RunLoop::Main().SetClockMode(plat::ClockMode::Virtual);
        TheFakeAdapter().Reset();
        RecordingUiManager::InitFailures() = 0;
        RecordingUiManager::Created() = 0;
        SUIGameConfigs::SetUserDir(m_Root / "users");

        m_Delegate.m_DataPath = m_Root.path();
        m_Delegate.m_pRoot = &m_RootCtrl;
        m_pApp = SIOSApp::Create(&m_Delegate);
        ASSERT_NE(m_pApp, nullptr);
        m_pApp->m_nMultiThread = 0;
        m_pApp->m_CreateClient = [this]() -> IClientInterface* {
            m_pClient = new FakeClient();
            return m_pClient;
        };
        m_AppUiManager = m_pApp->m_CreateUiManager;
        m_pApp->m_CreateUiManager = []() -> IUiManager* { return new RecordingUiManager(); };
        m_pApp->m_CreateGraphic = [this](SOutput*, const SGraphicParts&) -> IGraphic* {
            m_Graphic.AddRef();
            return &m_Graphic;
        };
    }
    void TearDown() override
    {
        SIOSApp::DestroyForTests();
        SClearTestMilliSecondes();
        if (!m_OldCwd.empty()) (void)chdir(m_OldCwd.c_str());
    }
    // The game UI manager instead of the recording one, made as the app makes it: from the
    // delegate's table, which takes the UI manager's links as the program's wiring fills them.
    void UseGameUiManager()
    {
        m_Delegate.m_Wiring.ui = znvtest::UiScriptLinks();
        m_pApp->m_CreateUiManager = m_AppUiManager;
    }
    // The launcher's hand-over: launcher screen, game controller, then the game.
    void ShowGame()
    {
        m_RootCtrl.viewDidLoad();
        m_RootCtrl.prepareGame();
        m_RootCtrl.switchGame();
    }
    void StepFrames(int n)
    {
        for (int i = 0; i < n; ++i) plat::RunLoop::Main().Step();
    }
    std::string ClientLog() const { return znvtest::ReadFile(m_Root / "gameclient.log"); }
    void SetNow(uint32_t ms)
    {
        m_nNow = ms;
        SSetTestMilliSecondes(ms);
    }
    RecordingUiManager* Ui() const { return static_cast<RecordingUiManager*>(m_pApp->m_pUiMgr); }
    // A global number of the client's script state, or -1.
    double LuaNumber(const char* name)
    {
        lua_State* L = m_pClient->m_pLua;
        lua_getglobal(L, name);
        const double v = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : -1;
        lua_pop(L, 1);
        return v;
    }

    znvtest::TempDir m_Root;
    std::string m_OldCwd;
    uint32_t m_nNow = 100000;
    ShellFacade m_Graphic;
    TestDelegate m_Delegate;
    SRootViewController m_RootCtrl;
    SIOSApp* m_pApp = nullptr;
    FakeClient* m_pClient = nullptr;
    // The app's own maker of its UI manager, which SetUp parks for the recording one.
    std::function<IUiManager*()> m_AppUiManager;
};

}  // namespace apptest

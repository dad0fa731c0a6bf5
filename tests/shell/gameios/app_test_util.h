// Shared pieces of the application shell tests: a delegate, the program's client noting its start,
// a recording game connection, facade and audio system, and a fixture that brings the app up over a
// sample data root.
#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/gameios/client_wiring.h"
#include "shell/gameios/ios_app.h"
#include "client/core/client_communication.h"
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
#include "tests/support/sample_data_once.h"
#include "tests/support/recording_connection.h"
#include "tests/support/recording_graphic.h"
#include "tests/support/recording_ui_renderer.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui_manager_kit.h"
#include "tools/sample-data/sample_data.h"
#include "base/output.h"
#include "ui/gameui/iui_manager.h"
#include "ui/gameui/services/app_controller.h"
#include "ui/gameui/services/ui_config_mgr.h"
#include "ui/gameui/services/sound_player.h"
#include "ui/gameui/services/ui_effect_center.h"
#include "ui/gameui/services/ui_logger.h"
#include "ui/gameui/widgets/edit_box.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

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

    // The program's logic and UI links; no facade parts: these tests bring up a recording facade,
    // or none.
    SClientWiring m_Wiring;
    std::string m_DataPath;
    SRootViewController* m_pRoot = nullptr;
    std::atomic<bool> m_Background{false};
    std::atomic<int32_t> m_NetState{1};
};

// The program's client as the app makes it, over the program's links. On the way in it notes the
// phases and the text the shell starts it with, which the client keeps to itself; everything else
// is the client's own.
class StartNotingClient final : public IClientInterface {
public:
    explicit StartNotingClient(const SLogicWorldLinks& links) : m_pClient(SCreateClientInterface(links)) {}
    int AddRef() override { return ++m_nRefs; }
    int Release() override
    {
        const int n = --m_nRefs;
        if (n == 0) delete this;
        return n;
    }
    int GetRef() const override { return m_nRefs; }
    bool Init(IGraphic* graphic, SLogicMath* math) override { return m_pClient && m_pClient->Init(graphic, math); }
    bool StartLogic(IAudioSystem* audio, void* host, SClientProgressFun progress, void* arg, SClientSecondFun second,
                    int32_t phase, const char* text) override
    {
        m_Phases.push_back(phase);
        m_Texts.push_back(text ? text : "");
        return m_pClient->StartLogic(audio, host, progress, arg, second, phase, text);
    }
    lua_State* GetScriptEnv() override { return m_pClient->GetScriptEnv(); }
    void Update() override { m_pClient->Update(); }
    void KeepAlive() override { m_pClient->KeepAlive(); }
    void RefreshTime() override { m_pClient->RefreshTime(); }
    int32_t UnInit() override { return m_pClient->UnInit(); }
    void SetInactive(int32_t flag) override { m_pClient->SetInactive(flag); }

    std::vector<int32_t> m_Phases;
    std::vector<std::string> m_Texts;

private:
    ~StartNotingClient()
    {
        if (m_pClient) m_pClient->Release();
    }
    IClientInterface* m_pClient;
    int m_nRefs = 1;
};

// The game connection at the client's edge: it keeps what is sent and counts the client's reads,
// one each time the client polls it.
class CountingConnection : public RecordingConnection {
public:
    const char* RecvPacket(uint32_t& len) override
    {
        ++m_nReads;
        return RecordingConnection::RecvPacket(len);
    }
    int m_nReads = 0;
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
// the recording facade and the test clock, the main loop in virtual time; the client and the UI
// manager are the program's, made as the app makes them from the delegate's table.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(znvtest::WriteSampleDataRootOnce(m_Root.path()));
        // The UI script the app runs once started: it notes what reaches the game's Ctrl
        // functions and answers the view's question for the edit field's height.
        znvtest::WriteFile(m_Root / "scripts/ui/znv_main.lua",
                           "g_MainRan = (g_MainRan or 0) + 1\n"
                           "LoginMgr = { ShowStartBackScence = function(self) g_Back = 1 end }\n"
                           "MainUI = { HideLogo = function() g_Hidden = 1 end,\n"
                           "  GetViewUpPos = function(self) GameUI.SUIAppController:Instance():SetViewUpPos(g_UpPos or 0) end }\n"
                           "OnPlayerEvent = { IERet = function(s) g_IERet = s end }\n"
                           "function SExit() g_Exited = 1 end\n"
                           "CtrlLog = {}\n"
                           "local function note(...) CtrlLog[#CtrlLog + 1] = table.concat({...}, ' ') end\n"
                           "Ctrl = { TouchDown = function(x, y, id) note('down', x, y, id) end,\n"
                           "  TouchMove = function(dx, dy, id) note('move', dx, dy, id) end,\n"
                           "  TouchClick = function(x, y, id, h) note('click', x, y, id, h) end,\n"
                           "  CameraForword = function(n) note('forward', n) end,\n"
                           "  CameraBackworld = function(n) note('back', n) end }\n");
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_OldCwd = cwd;
        ASSERT_EQ(chdir(m_Root.path().c_str()), 0);
        SSetTestMilliSecondes(m_nNow);
        plat::RunLoop::Main().SetClockMode(plat::ClockMode::Virtual);
        TheFakeAdapter().Reset();
        SUIGameConfigs::SetUserDir(m_Root / "users");
        // The UI reads its configuration from this test's data root.
        SUIConfigMgr::Instance()->ResetForTests();

        m_Delegate.m_DataPath = m_Root.path();
        m_Delegate.m_pRoot = &m_RootCtrl;
        m_Delegate.m_Wiring.logic = znvtest::LogicWorldLinks();
        m_Delegate.m_Wiring.ui = znvtest::UiScriptLinks();
        m_pApp = SIOSApp::Create(&m_Delegate);
        ASSERT_NE(m_pApp, nullptr);
        m_pApp->m_nMultiThread = 0;
        m_pApp->m_CreateClient = [this]() -> IClientInterface* {
            ++m_nClientsCreated;
            m_pClient = new StartNotingClient(m_Delegate.wiring().logic);
            return m_pClient;
        };
        // The app's own maker, counted. While failures are asked for, the UI's configuration
        // file is away, as on a broken installation, and the manager's Init fails.
        m_pApp->m_CreateUiManager = [this, make = m_pApp->m_CreateUiManager]() -> IUiManager* {
            ++m_nUiCreated;
            const std::string cfg = m_Root / "ui/configs/uiconfigs.cfg";
            const std::string away = cfg + ".away";
            if (m_nUiCreated <= m_nUiInitFailures)
                (void)std::rename(cfg.c_str(), away.c_str());
            else
                (void)std::rename(away.c_str(), cfg.c_str());
            return make();
        };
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
    // The client's script state, which the UI runs on.
    lua_State* Lua() const { return m_pClient ? m_pClient->GetScriptEnv() : nullptr; }
    // A global number of the client's script state, or -1.
    double LuaNumber(const char* name)
    {
        lua_State* L = Lua();
        lua_getglobal(L, name);
        const double v = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : -1;
        lua_pop(L, 1);
        return v;
    }
    // What reached the game's Ctrl functions since the last call, each call's name and arguments.
    std::string TakeCtrlLog()
    {
        lua_State* L = Lua();
        if (luaL_dostring(L, "return CtrlLog and table.concat(CtrlLog, '; ') or ''") != 0) return "?";
        const std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        (void)luaL_dostring(L, "CtrlLog = {}");
        return text;
    }
    // The sample login screen on the root sheet, its account box holding the keyboard's input.
    ZGUI::SEditBox* FocusedEditBox()
    {
        ZGUI::Window* login = ZGUI::WindowManager::getSingleton().loadWindowLayout("login.layout");
        if (!login) return nullptr;
        ZGUI::System::getSingleton().getGUISheet()->addChildWindow(login);
        auto* box = dynamic_cast<ZGUI::SEditBox*>(ZGUI::WindowManager::getSingleton().getWindow("login_account"));
        if (box) box->activate();
        return box;
    }
    // The game connection at the edge, handed to the client's communication afresh (its silence
    // limit counts from now).
    void Connect()
    {
        SGetClientCommunication()->SetConnection(nullptr);
        SGetClientCommunication()->SetConnection(&m_Connection);
    }
    bool Connected() const { return SGetClientCommunication()->GetConnection() == &m_Connection; }

    znvtest::TempDir m_Root;
    std::string m_OldCwd;
    uint32_t m_nNow = 100000;
    ShellFacade m_Graphic;
    // Outlives the app, whose client lets go of it at its teardown.
    CountingConnection m_Connection;
    TestDelegate m_Delegate;
    SRootViewController m_RootCtrl;
    SIOSApp* m_pApp = nullptr;
    StartNotingClient* m_pClient = nullptr;
    int m_nClientsCreated = 0;
    // UI managers the app made, and how many of the first ones find no configuration.
    int m_nUiCreated = 0;
    int m_nUiInitFailures = 0;
};

}  // namespace apptest

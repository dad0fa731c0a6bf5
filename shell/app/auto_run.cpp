// SAutoRun: settings, the login line and the periodic check on the main loop.
#include "shell/app/auto_run.h"

#include <lua.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#include "base/log_sink.h"

#include "client/core/client_graphic.h"
#include "client/core/client_login_mgr.h"
#include "client/core/client_scene.h"
#include "client/core/logic_world.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "shell/gameios/ios_app.h"
#include "client/logic/world/logic_modules.h"
#include "client/logic/player_local/player.h"
#include "platform/application.h"
#include "platform/window.h"
#include "system/time.h"
#include "ui/gameui/services/app_controller.h"
#include "zgui/renderer.h"
#include "zgui/system.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

namespace {

constexpr uint32_t kCheckMs = 50;

void LogLine(const std::string& line)
{
    std::fprintf(stderr, "zenvor-client: %s\n", line.c_str());
    if (SIOSApp* app = SIOSApp::Instance()) {
        app->m_Log << line.c_str();
        app->m_Log.EndLine();
    }
}

// Lua: the engine frames finished so far, for a session's waits that judge what the engine could
// show between two moments of the game (a frame of seconds can pass a short blend by).
int SessionEngineFrames(lua_State* L)
{
    SIOSApp* app = SIOSApp::Instance();
    SGraphic* graphic = app && app->m_nEngineUp.load(std::memory_order_acquire) ? SGraphic::Instance() : nullptr;
    lua_pushnumber(L, graphic ? static_cast<lua_Number>(graphic->GetLoadMark().nFrames) : 0);
    return 1;
}

// The process's resident memory now and at its peak, from /proc/self/status ("N MB (peak M MB)").
std::string ResidentMemory()
{
    long rss = -1, peak = -1;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            long kb = 0;
            if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) rss = kb;
            if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) peak = kb;
        }
        std::fclose(f);
    }
    if (rss < 0) return "unknown";
    if (peak < rss) peak = rss;
    return std::to_string((rss + 512) / 1024) + " MB (peak " + std::to_string((peak + 512) / 1024) + " MB)";
}

// Keeps what the check script prints while passing it on to the environment's own printer.
class SCheckPrinter : public IScriptPrinter {
public:
    void Print(const char* text) override
    {
        m_Text += text;
        if (m_pNext)
            m_pNext->Print(text);
    }

    IScriptPrinter* m_pNext = nullptr;
    std::string m_Text;
};

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

}  // namespace

// Watches the engine's lines for a session's "held:TEXT" wait: the first one holding TEXT stops
// the scene's time on the thread that wrote it, so the frames after it show that moment however
// long they take to come. It also counts the lines holding each text of the script's "logged:"
// waits from the run's start on, so a line written before its wait came up still counts.
// Every line goes on to the sink that was there before.
class SAutoRun::SLogHold final : public ILogSink {
public:
    explicit SLogHold(ILogSink& next) : m_Next(next) {}
    void WriteLine(const char* channel, SLogLevel level, const char* text) override
    {
        m_Next.WriteLine(channel, level, text);
        if ((!m_bArmed.load(std::memory_order_acquire) && !m_bWatching.load(std::memory_order_acquire)) || !channel ||
            !text || std::strcmp(channel, kLogGraphic) != 0)
            return;
        std::lock_guard<std::mutex> lock(m_Lock);
        for (auto& watched : m_Watched)
            if (std::any_of(watched.second.m_Texts.begin(), watched.second.m_Texts.end(),
                            [text](const std::string& t) { return std::strstr(text, t.c_str()) != nullptr; }))
                ++watched.second.m_nLines;
        if (!m_bArmed.load(std::memory_order_relaxed) || !std::strstr(text, m_Text.c_str())) return;
        if (SGraphic* graphic = SGraphic::Instance()) graphic->PauseScene();
        m_bArmed.store(false, std::memory_order_release);
        m_bSeen.store(true, std::memory_order_release);
    }
    void WriteLineTo(SOutput& out, const char* channel, SLogLevel level, const char* text) override
    {
        m_Next.WriteLineTo(out, channel, level, text);
    }
    // "A|B": the lines holding A or B.
    void Watch(const std::string& texts)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        SWatched& watched = m_Watched[texts];
        watched.m_Texts.clear();
        for (size_t from = 0; from <= texts.size();) {
            size_t bar = texts.find('|', from);
            if (bar == std::string::npos) bar = texts.size();
            if (bar > from) watched.m_Texts.push_back(texts.substr(from, bar - from));
            from = bar + 1;
        }
        m_bWatching.store(true, std::memory_order_release);
    }
    // The lines counted for a watched text so far.
    uint64_t Count(const std::string& texts)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        const auto found = m_Watched.find(texts);
        return found == m_Watched.end() ? 0 : found->second.m_nLines;
    }
    void Arm(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Text = text;
        m_bSeen.store(false, std::memory_order_release);
        m_bArmed.store(true, std::memory_order_release);
    }
    void Disarm()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_bArmed.store(false, std::memory_order_release);
        m_bSeen.store(false, std::memory_order_release);
    }
    bool Seen() const { return m_bSeen.load(std::memory_order_acquire); }

private:
    ILogSink& m_Next;
    std::mutex m_Lock;
    std::string m_Text;
    std::atomic<bool> m_bArmed{false};
    std::atomic<bool> m_bSeen{false};
    std::atomic<bool> m_bWatching{false};
    struct SWatched {
        std::vector<std::string> m_Texts;
        uint64_t m_nLines = 0;
    };
    std::map<std::string, SWatched> m_Watched;
};

SAutoRun::~SAutoRun()
{
    if (m_pHold) SSetLogSink(nullptr);
}

SAutoRun::SAutoRun(const plat::Settings& settings) : m_Capture(settings)
{
    const int32_t loadWait = settings.GetInt("ZNV_LOAD_WAIT_SECONDS", 60);
    const uint32_t boundMs = static_cast<uint32_t>(loadWait > 0 ? loadWait : 1) * 1000u;
    // The world is settled once its camera came to rest too; a capture mid-play takes the camera
    // where the play left it.
    m_SceneWait = SSceneLoadWait(boundMs, true);
    m_CaptureWait = SSceneLoadWait(boundMs);
    m_CameraWait = SSceneLoadWait(boundMs, true);
    if (!m_Capture.LastError().empty()) std::fprintf(stderr, "zenvor-client: %s\n", m_Capture.LastError().c_str());
    // The engine draws no frame in which nothing changed; a capture wants one drawn after it asked.
    m_Capture.SetFrameRequest([]() {
        if (SGraphic* graphic = SGraphic::Instance()) graphic->RequestFrame();
    });
    m_bThroughWindow = settings.GetBool("ZNV_INPUT_THROUGH_WINDOW", false);
    m_nRunSeconds = settings.GetInt("ZNV_RUN_SECONDS", 0);
    if (m_nRunSeconds < 0) m_nRunSeconds = 0;
    m_bExitAfterLogin = settings.GetBool("ZNV_EXIT_AFTER_LOGIN", false);
    const std::string server = settings.GetString("ZNV_LOGIN_SERVER", "");
    if (!server.empty() && !ParseServer(server, &m_Host, &m_nPort))
        std::fprintf(stderr, "zenvor-client: ZNV_LOGIN_SERVER wants host:port\n");
    m_Account = settings.GetString("ZNV_LOGIN_ACCOUNT", "");
    m_Password = settings.GetString("ZNV_LOGIN_PASSWORD", "");
    m_Role = settings.GetString("ZNV_LOGIN_ROLE", "");
    m_CheckScript = settings.GetString("ZNV_CHECK_SCRIPT", "");
    m_InputScript = settings.GetString("ZNV_INPUT_SCRIPT", "");
    // Before the threads that log start.
    if (IsSession()) {
        m_pHold.reset(new SLogHold(SGetLogSink()));
        SSetLogSink(m_pHold.get());
        // The lines of the script's "logged:" waits count from the start, whenever their steps
        // come. A script that cannot be read or parsed fails when its play starts.
        std::ifstream in(m_InputScript, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        if (!in.is_open())
            m_InputError = "auto run: cannot read the input script " + m_InputScript;
        else if (!plat::ParseInputScript(text, &m_InputSteps, &error)) {
            m_InputError = "auto run: the input script " + m_InputScript + ": " + error;
            m_InputSteps.clear();
        }
        for (const plat::InputStep& step : m_InputSteps)
            if (step.kind == plat::InputStep::Kind::Wait && step.name.compare(0, 7, "logged:") == 0 &&
                IsSessionCondition(step.name))
                m_pHold->Watch(step.name.substr(7));
    }
}

bool SAutoRun::RunCheckScript(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Source text only, as the script host loads it.
    if (!text.empty() && text[0] == LUA_SIGNATURE[0]) {
        *error = "precompiled chunk refused: " + path;
        return false;
    }
    IScriptEnv* env = SGetClientScriptEnv();
    lua_State* L = env ? env->GetLuaState() : nullptr;
    if (!L) {
        *error = "no \"Client\" environment";
        return false;
    }
    SCheckPrinter printer;
    printer.m_pNext = env->SetPrinter(&printer);
    const int top = lua_gettop(L);
    const std::string name = "@" + path;
    int status = luaL_loadbuffer(L, text.data(), text.size(), name.c_str());
    if (status == 0)
        status = lua_pcall(L, 0, 0, 0);
    if (status != 0) {
        const char* message = lua_tostring(L, -1);
        *error = FirstLine(message ? message : "script error");
    }
    lua_settop(L, top);
    env->SetPrinter(printer.m_pNext);
    if (status != 0)
        return false;
    const size_t fail = printer.m_Text.find("CHECK FAIL");
    if (fail != std::string::npos) {
        const size_t begin = printer.m_Text.rfind('\n', fail);
        *error = FirstLine(printer.m_Text.substr(begin == std::string::npos ? 0 : begin + 1));
        return false;
    }
    return true;
}

bool SAutoRun::ParseServer(const std::string& text, std::string* host, int32_t* port)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
    const std::string digits = text.substr(colon + 1);
    char* end = nullptr;
    const long value = std::strtol(digits.c_str(), &end, 10);
    if (*end || value < 1 || value > 65535) return false;
    *host = text.substr(0, colon);
    *port = static_cast<int32_t>(value);
    return true;
}

std::string SAutoRun::LoginLine() const
{
    return "LoginMgr:StartLogin(" + SLuaQuote(m_Host) + ", " + std::to_string(m_nPort) + ", " + SLuaQuote(m_Account) +
           ", " + SLuaQuote(m_Password) + ")";
}

std::string SAutoRun::SelectRoleLine() const { return "LoginMgr:SelectRole(" + SLuaQuote(m_Role) + ")"; }

void SAutoRun::Start(plat::RunLoop& loop)
{
    if (!IsActive() || m_pLoop) return;
    m_pLoop = &loop;
    m_nStart = SGetMilliSecondes();
    // A session looks on every pass of its timer: its bound also needs those passes.
    m_Progress.Start(static_cast<uint32_t>(m_nRunSeconds) * 1000u, m_nStart, IsSession() ? kCheckMs : 0);
    m_nTimer = loop.AddTimer(kCheckMs, true, [this]() { Check(); });
}

std::vector<uint64_t> SAutoRun::ProgressMarks() const
{
    SIOSApp* app = SIOSApp::Instance();
    const bool ready = app && app->m_nGameReady.load(std::memory_order_acquire);
    SClientLoginMgr* login = ready ? SGetClientLoginMgr() : nullptr;
    // The engine thread makes the loader during its bring-up: it is read only once that is done.
    const uint32_t engineUp = app ? app->m_nEngineUp.load(std::memory_order_acquire) : 0u;
    SGraphic* graphic = engineUp ? SGraphic::Instance() : nullptr;
    const SFileAsynLoader* loader = graphic ? graphic->GetLoader() : nullptr;
    // The engine's bring-up is one step that a loaded machine can stretch past the bound (the
    // software renderer compiling the shader set): while it runs, each second of CPU the process
    // spends counts as progress, and only a bring-up that stopped working is a stall.
    uint64_t bringUpWork = 0;
    timespec cpu{};
    if (!engineUp && clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu) == 0)
        bringUpWork = static_cast<uint64_t>(cpu.tv_sec) + 1u;
    return {engineUp,
            bringUpWork,
            ready ? 1u : 0u,
            login ? static_cast<uint64_t>(static_cast<uint32_t>(login->GetLoginState())) : 0u,
            m_bLoginQueued ? 1u : 0u,
            m_bRoleQueued ? 1u : 0u,
            m_bInGame ? 1u : 0u,
            m_bCheckDone ? 1u : 0u,
            m_pInput ? static_cast<uint64_t>(m_pInput->StepIndex()) + 1u : 0u,
            loader ? loader->Activity() : 0u};
}

bool SAutoRun::Stalled() { return m_Progress.Stalled(ProgressMarks(), SGetMilliSecondes()); }

bool SAutoRun::LoginScreenShown()
{
    SIOSApp* app = SIOSApp::Instance();
    const bool ready = app && app->m_nGameReady.load(std::memory_order_acquire);
    SClientLoginMgr* login = ready ? SGetClientLoginMgr() : nullptr;
    return login && login->GetLoginState() == kLoginStateIdle && app->m_pUiMgr && app->m_pUiMgr->IsFadingFinished();
}

bool SAutoRun::MapShown()
{
    // The map is shown once the scene switched to it and its load completed (its music starts
    // then); its textures and the characters' meshes load after it, on the loader thread.
    SClientLogicWorld* world = SGetLogicWorld();
    SClientPlayerCtrMgr* ctr = world ? world->m_pClientPlayerCtrMgr : nullptr;
    SClientLoginMgr* login = SGetClientLoginMgr();
    return login && login->GetLoginState() == kLoginStateInGame && SGetLocalPlayer() && ctr && !ctr->IsLoading() &&
           !SGetClientScene().GetMapName().empty();
}

SSceneLoadWait::State SAutoRun::WaitSceneLoaded()
{
    SGraphic* graphic = SGraphic::Instance();
    if (!graphic) return SSceneLoadWait::LOADING;
    const SSceneLoadWait::State state = m_SceneWait.Poll(*graphic);
    if (state == SSceneLoadWait::TIMED_OUT && m_nExitCode < 0)
        Finish(1, "auto run: the scene of the map " + SGetClientScene().GetMapName() + " is " + m_SceneWait.Failure());
    return state;
}

bool SAutoRun::CheckLoginFrame()
{
    if (!m_Capture.Enabled() || m_nLoginFrame == 4) return true;
    SIOSApp* app = SIOSApp::Instance();
    SGraphic* graphic = SGraphic::Instance();
    if (!m_Capture.Attached() || !app || !graphic) return false;
    if (m_nLoginFrame == 0) {
        if (!LoginScreenShown()) return false;
        m_nLoginRenders = app->m_nUiRenders;
        m_nLoginSince = SGetMilliSecondes();
        m_nLoginFrame = 1;
    }
    if (m_nLoginFrame == 1) {
        // The UI's draw of the screen goes to the engine thread as commands: the frame is asked
        // for once a finished frame began after them.
        if (app->m_nUiRenders == m_nLoginRenders) return false;
        m_LoginMark = graphic->GetLoadMark();
        m_nLoginFrame = 2;
    }
    if (m_nLoginFrame == 2) {
        std::string what;
        if (graphic->IsSceneLoading(&what, &m_LoginMark)) {
            if (SGetMilliSecondes() - m_nLoginSince < m_SceneWait.BoundMs()) return false;
            LogLine("auto run: the login screen's frame is not kept, still loading: " + what);
            m_nLoginFrame = 4;
            return true;
        }
        m_Capture.CaptureNext("login");
        m_nLoginFrame = 3;
        return false;
    }
    uint64_t serial = 0;
    const std::string path = m_Capture.Written("login", &serial);
    if (path.empty()) return false;
    LogLine("auto run: captured the login screen (frame " + std::to_string(serial) + ") as " + path);
    m_nLoginFrame = 4;
    return true;
}

int SAutoRun::CaptureSettled(std::string* what)
{
    SIOSApp* app = SIOSApp::Instance();
    SGraphic* graphic = SGraphic::Instance();
    if (!app || !graphic) return 1;
    if (m_nCaptureStep == 0) {
        m_nCaptureRenders = app->m_nUiRenders;
        m_CaptureWait.Reset();
        m_nCaptureStep = 1;
    }
    // The UI's draw after the step's input goes to the engine thread as commands; the scene's
    // loads queued since are waited for too.
    if (m_nCaptureStep == 1) {
        if (app->m_nUiRenders == m_nCaptureRenders) return 0;
        m_nCaptureStep = 2;
    }
    const SSceneLoadWait::State state = m_CaptureWait.Poll(*graphic);
    if (state == SSceneLoadWait::LOADING) return 0;
    m_nCaptureStep = 0;
    if (state == SSceneLoadWait::DONE) return 1;
    *what = "the scene is " + m_CaptureWait.Failure();
    return -1;
}

bool SAutoRun::CheckCapture(bool inGame)
{
    SIOSApp* app = SIOSApp::Instance();
    // The UI manager is made on this thread after the switch to the game, so by then the launcher
    // thread has finished making the game's view.
    if (m_Capture.Enabled() && !m_Capture.Attached() && app && app->m_pDelegate && app->m_pUiMgr)
        if (plat::GameView* view = app->m_pDelegate->renderView()) m_Capture.Attach(view->Layer());
    const bool ready = app && app->m_nGameReady.load(std::memory_order_acquire);
    // While the client starts, the UI shows its logo (once its root sheet is made); once the UI
    // start scripts ran, the login screen.
    if (m_Capture.Attached() && !m_bLogoFrameAsked && !ready && app->m_pUiMgr && app->m_pUiMgr->IsFadingFinished()) {
        m_Capture.CaptureNext("logo");
        m_bLogoFrameAsked = true;
    }
    if (m_bInGameWritten) return true;
    if (!inGame) return false;
    if (!m_bInGameAsked) {
        if (!MapShown()) return false;
        if (!m_bMapShownLogged) {
            m_bMapShownLogged = true;
            LogLine("auto run: the map " + SGetClientScene().GetMapName() + " is shown");
        }
        // Without a capture the wait still lets the map's music and sounds start.
        if (WaitSceneLoaded() != SSceneLoadWait::DONE) return false;
        if (!m_Capture.Enabled()) {
            LogLine("auto run: the scene of the map " + SGetClientScene().GetMapName() + " loaded");
            m_bInGameWritten = true;
            return true;
        }
        if (!m_Capture.Attached()) return false;
        LogLine("auto run: the scene of the map " + SGetClientScene().GetMapName() + " loaded");
        m_Capture.CaptureNext("ingame");
        m_bInGameAsked = true;
        return false;
    }
    uint64_t serial = 0;
    const std::string path = m_Capture.Written("ingame", &serial);
    if (path.empty()) return false;
    m_bInGameWritten = true;
    LogLine("auto run: captured the frame after entering the game (frame " + std::to_string(serial) + ") as " + path);
    return true;
}

void SAutoRun::End()
{
    if (m_pInput) m_pInput->Stop();
    m_Capture.Detach();
    if (m_pLoop) m_pLoop->Cancel(m_nTimer);
}

void SAutoRun::Finish(int code, const std::string& line)
{
    LogLine(line);
    End();
    m_nExitCode = code;
    plat::Application::Instance().Terminate();
}

void SAutoRun::RememberLogin()
{
    // What the login screen's scripts do once the game is reached: through the UI's services
    // facade, the account is remembered (never the password), the player's current volumes are
    // kept and the common settings are saved.
    SUIAppController* app = SUIAppController::Instance();
    if (!app->GetAppServices()) return;
    app->SetStringConfig("LoginInfo", "Account", m_Account);
    app->SetUIntConfig("LoginInfo", "WhetherFirstPlays", 0);
    const SDisplaySettings& settings = app->GetDisplaySettings(0);
    app->SetMusicVolumeFactor(settings.nMusicVolume);
    app->SetSoundVolumeFactor(settings.nSoundVolume);
    app->SetMainVolume(settings.nMainVolume);
    app->SaveConfigs();
}

bool SAutoRun::IsSessionCondition(const std::string& name)
{
    return name == "login" || name == "roles" || name == "world" || name == "camera" || name == "unheld" || name == "rested" ||
           name == "notified" ||
           (name.compare(0, 5, "held:") == 0 && name.size() > 5) ||
           (name.compare(0, 7, "logged:") == 0 && name.size() > 7) ||
           (name.compare(0, 3, "ui:") == 0 && name.size() > 3) ||
           (name.compare(0, 8, "display:") == 0 && name.size() > 8) || (name.compare(0, 4, "lua:") == 0 && name.size() > 4);
}

bool SAutoRun::ScriptCondition(const std::string& expression, std::string* error)
{
    IScriptEnv* env = SGetClientScriptEnv();
    lua_State* L = env ? env->GetLuaState() : nullptr;
    if (!L) {
        *error = "no \"Client\" environment";
        return false;
    }
    const int top = lua_gettop(L);
    const std::string chunk = "return (" + expression + ")";
    int status = luaL_loadbuffer(L, chunk.data(), chunk.size(), "=wait");
    if (status == 0) status = lua_pcall(L, 0, 1, 0);
    bool holds = false;
    if (status != 0) {
        const char* message = lua_tostring(L, -1);
        *error = FirstLine(message ? message : "script error");
    } else {
        holds = lua_toboolean(L, -1) != 0;
        error->clear();
    }
    lua_settop(L, top);
    return holds;
}

bool SAutoRun::SessionCondition(const std::string& name)
{
    if (name == "rested") {
        // The frame loop rests once nothing changed for a while; the next input wakes it.
        SIOSApp* app = SIOSApp::Instance();
        return app && app->m_Pacer.IsResting();
    }
    if (name.compare(0, 5, "held:") == 0) {
        // A moment the engine logs, held for the captures after it ("held:Beaten").
        if (!m_pHold) return false;
        if (m_HeldWait != name) {
            m_HeldWait = name;
            m_pHold->Arm(name.substr(5));
        }
        if (!m_pHold->Seen()) return false;
        m_HeldWait.clear();
        m_pHold->Disarm();
        return true;
    }
    if (name.compare(0, 7, "logged:") == 0) {
        // The Nth wait for a text holds once N engine lines holding it (or one of its texts
        // between bars) were written since the run began ("logged:Beaten|Late").
        if (!m_pHold) return false;
        const std::string text = name.substr(7);
        uint64_t& passed = m_LoggedWaits[text];
        if (m_pHold->Count(text) <= passed) return false;
        ++passed;
        return true;
    }
    if (name == "notified") {
        // A planned reminder fell due while the app was away: the system put its badge up.
        return plat::Application::Instance().IconBadgeNumber() > 0;
    }
    if (name == "unheld") {
        if (SGraphic* graphic = SGraphic::Instance()) graphic->GoOnScene();
        return true;
    }
    SIOSApp* app = SIOSApp::Instance();
    const bool ready = app && app->m_nGameReady.load(std::memory_order_acquire);
    SClientLoginMgr* login = ready ? SGetClientLoginMgr() : nullptr;
    if (!login) return false;
    const int32_t state = login->GetLoginState();
    if (name == "login") return LoginScreenShown();
    if (name == "roles") return state == kLoginStateRoleList;
    if (name == "camera") {
        // The view a tap aims at: the characters and the camera moves asked before the wait were
        // carried out on the engine thread, and the camera then stood still through a frame. A
        // tap picks only the characters whose handles the game thread has taken from the engine's
        // reports: those written by then are read first.
        SGraphic* graphic = SGraphic::Instance();
        if (!graphic || m_CameraWait.Poll(*graphic) != SSceneLoadWait::DONE) return false;
        const SThreadParamData& reports = graphic->GetCallbackRing();
        if (!m_bCameraReportsMarked) {
            m_bCameraReportsMarked = true;
            m_nCameraReports = reports.GetWrittenCount();
        }
        if (reports.GetReadCount() < m_nCameraReports) return false;
        m_CameraWait.Reset();
        m_bCameraReportsMarked = false;
        return true;
    }
    if (name.compare(0, 4, "lua:") == 0) {
        // What the game holds, asked through the bindings ("lua:Me:GetLevel()>=11").
        std::string error;
        return ScriptCondition(name.substr(4), &error);
    }
    if (name.compare(0, 8, "display:") == 0) {
        // The UI lays itself out for a display of that size ("display:960x540").
        ZGUI::System* sys = ZGUI::System::getSingletonPtr();
        ZGUI::Renderer* renderer = sys ? sys->getRenderer() : nullptr;
        if (!renderer) return false;
        const ZGUI::Size& size = renderer->getDisplaySize();
        return name.substr(8) == std::to_string(static_cast<int>(size.d_width)) + "x" +
                                     std::to_string(static_cast<int>(size.d_height));
    }
    if (name.compare(0, 3, "ui:") == 0) {
        // What the player sees: the UI window of that name is shown.
        ZGUI::WindowManager* wm = ZGUI::WindowManager::getSingletonPtr();
        const ZGUI::String window(name.substr(3).c_str());
        return wm && wm->isWindowPresent(window) && wm->getWindow(window)->isVisible();
    }
    if (name != "world") return false;
    if (!MapShown()) {
        m_SceneWait.Reset();
        m_bMapShownLogged = false;
        return false;
    }
    if (!m_bMapShownLogged) {
        m_bMapShownLogged = true;
        LogLine("auto run: the map " + SGetClientScene().GetMapName() + " is shown");
    }
    if (WaitSceneLoaded() != SSceneLoadWait::DONE) return false;
    LogLine("auto run: the scene of the map " + SGetClientScene().GetMapName() + " loaded");
    // The next wait for the world waits for what loads then.
    m_SceneWait.Reset();
    m_bMapShownLogged = false;
    return true;
}

std::string SAutoRun::SessionConditionDetail(const std::string& name)
{
    if (name == "rested") return "the frame loop has work every frame";
    if (name == "notified") return "no planned reminder fell due while the app was away";
    if (name == "camera") {
        if (!m_CameraWait.Failure().empty()) return m_CameraWait.Failure();
        return m_bCameraReportsMarked ? "the engine's reports to the game thread" : m_CameraWait.Waiting();
    }
    if (name.compare(0, 4, "lua:") == 0) {
        std::string error;
        if (ScriptCondition(name.substr(4), &error)) return "";
        return error.empty() ? "the expression is false" : error;
    }
    if (name.compare(0, 7, "logged:") == 0 && m_pHold) {
        const std::string text = name.substr(7);
        return std::to_string(m_pHold->Count(text)) + " such lines, " + std::to_string(m_LoggedWaits[text]) +
               " taken by the waits before";
    }
    if (name != "world") return "";
    if (!MapShown()) return "the map is not shown";
    return m_SceneWait.Waiting();
}

bool SAutoRun::CheckSession()
{
    SIOSApp* app = SIOSApp::Instance();
    // The launcher thread makes the game's view controller during the hand-over: the view is asked
    // for only once the game is ready.
    const bool ready = app && app->m_nGameReady.load(std::memory_order_acquire);
    plat::GameView* view = ready && app->m_pDelegate ? app->m_pDelegate->renderView() : nullptr;
    if (m_Capture.Enabled() && !m_Capture.Attached() && view) m_Capture.Attach(view->Layer());
    if (!m_pInput) {
        if (!view) return false;
        if (!m_InputError.empty()) {
            Finish(1, m_InputError);
            return true;
        }
        std::vector<plat::InputStep> steps = std::move(m_InputSteps);
        m_InputSteps.clear();
        // Past the scripts' guard on new globals.
        if (IScriptEnv* env = SGetClientScriptEnv())
            if (lua_State* L = env->GetLuaState()) {
                lua_pushstring(L, "SessionEngineFrames");
                lua_pushcfunction(L, &SessionEngineFrames);
                lua_rawset(L, LUA_GLOBALSINDEX);
            }
        plat::InputScriptPlayer::Host host;
        host.condition = [this](const std::string& name) { return SessionCondition(name); };
        host.known = &SAutoRun::IsSessionCondition;
        host.detail = [this](const std::string& name) { return SessionConditionDetail(name); };
        host.settled = [this](std::string* what) { return CaptureSettled(what); };
        // A held moment is watched for from the step before its wait on: the tap that starts a blow
        // may take longer than the blow takes to reach it on a slow machine.
        host.prepare = [this](const std::string& name) {
            if (name.compare(0, 5, "held:") == 0 && name.size() > 5) SessionCondition(name);
        };
        // A wait's limit counts once the engine thread ran what the game asked of it before the
        // wait (a tap's camera turn): on a busy machine it can run seconds behind the game thread.
        host.mark = []() -> std::function<bool()> {
            SIOSApp* app = SIOSApp::Instance();
            SGraphic* graphic = app && app->m_nEngineUp.load(std::memory_order_acquire) ? SGraphic::Instance() : nullptr;
            if (!graphic) return {};
            const SGraphic::SLoadMark mark = graphic->GetLoadMark();
            return [graphic, mark]() { return graphic->HasCaughtUp(mark); };
        };
        host.log = &LogLine;
        host.capture = m_Capture.Enabled() ? &m_Capture : nullptr;
        // A hand's holds last frames of the UI, which ticks with the frame loop.
        host.frames = []() -> uint64_t {
            SIOSApp* app = SIOSApp::Instance();
            return app ? app->m_nUiRenders : 0;
        };
        if (m_bThroughWindow) {
            host.target = plat::DesktopWindow::Current();
            if (!host.target) {
                Finish(1, "auto run: the input script goes through the desktop window, and none is open");
                return true;
            }
        }
        const size_t count = steps.size();
        m_pInput.reset(new plat::InputScriptPlayer(std::move(steps), std::move(host)));
        if (!m_pInput->Start(*view, *m_pLoop)) {
            Finish(1, "auto run: the input script failed: " + m_pInput->Error());
            return true;
        }
        LogLine("auto run: playing the input script " + m_InputScript + " (" + std::to_string(count) + " steps)");
    }
    SClientLoginMgr* login = ready ? SGetClientLoginMgr() : nullptr;
    if (login && !m_bInGame && login->GetLoginState() == kLoginStateInGame) {
        m_bInGame = true;
        LogLine("auto run: the session reached the game (state 10)");
    }
    if (m_pInput->Failed()) {
        Finish(1, "auto run: the input script failed: " + m_pInput->Error());
        return true;
    }
    if (!m_pInput->Finished()) return false;
    if (!m_CheckScript.empty() && !m_bCheckDone) {
        m_bCheckDone = true;
        std::string error;
        if (!RunCheckScript(m_CheckScript, &error)) {
            Finish(1, "auto run: the check script failed: " + error);
            return true;
        }
        LogLine("auto run: the check script passed");
    }
    LogLine("auto run: resident memory: " + ResidentMemory());
    Finish(0, "auto run: the session ended");
    return true;
}

void SAutoRun::Check()
{
    if (m_nExitCode >= 0) return;
    if (IsSession()) {
        if (CheckSession()) return;
        if (Stalled())
            Finish(1, "auto run: " + std::to_string(m_nRunSeconds) +
                          " s passed without a step of the input script, which did not end (step " +
                          std::to_string(m_pInput ? m_pInput->StepIndex() + 1 : 0) + ")");
        return;
    }
    SIOSApp* app = SIOSApp::Instance();
    const bool ready = app && app->m_nGameReady.load(std::memory_order_acquire);
    // With captures on, the login waits until the login screen's frame is kept.
    const bool loginFrameDone = CheckLoginFrame();
    if (ready && HasLogin() && !m_bLoginQueued && loginFrameDone) {
        m_bLoginQueued = app->QueueScriptLine(LoginLine());
        if (m_bLoginQueued)
            LogLine("auto run: logging in as " + m_Account + " to " + m_Host + ":" + std::to_string(m_nPort));
    }
    SClientLoginMgr* login = ready ? SGetClientLoginMgr() : nullptr;
    // The role is chosen from the frame loop, never inside the login manager's own event.
    if (login && login->GetLoginState() == kLoginStateRoleList && !m_Role.empty() && !m_bRoleQueued) {
        m_bRoleQueued = app->QueueScriptLine(SelectRoleLine());
        if (m_bRoleQueued) LogLine("auto run: entering the game with role " + m_Role);
    }
    if (login && !m_bInGame && login->GetLoginState() == kLoginStateInGame) {
        m_bInGame = true;
        RememberLogin();
        LogLine("auto run: the login reached the game (state 10)");
    }
    const bool checkPending = !m_CheckScript.empty() && !m_bCheckDone;
    // The check runs once the player module holds the role, so the script meets its parts.
    if (m_bInGame && checkPending && SGetLocalPlayer()) {
        m_bCheckDone = true;
        std::string error;
        if (!RunCheckScript(m_CheckScript, &error)) {
            Finish(1, "auto run: the check script failed: " + error);
            return;
        }
        LogLine("auto run: the check script passed");
    }
    // An exit after the login waits for the in-game frame when captures are on.
    const bool frameDone = CheckCapture(m_bInGame);
    if (m_bInGame && m_bExitAfterLogin && (m_CheckScript.empty() || m_bCheckDone) && frameDone) {
        Finish(0, "auto run: ending after the login");
        return;
    }
    // The limit counts from the last step the run made (engine up, login, role, game, check,
    // loads), so a slow machine that keeps going is never cut short.
    const bool stalled = Stalled();
    const uint32_t elapsed = m_Progress.SinceProgress(SGetMilliSecondes());
    const uint32_t limit = static_cast<uint32_t>(m_nRunSeconds) * 1000u;
    if (stalled) {
        const bool checkMissed = !m_CheckScript.empty() && !m_bCheckDone;
        Finish((m_bInGame || !m_bExitAfterLogin) && !checkMissed ? 0 : 1,
               "auto run: " + std::to_string(m_nRunSeconds) + " s passed since the run's last step" +
                   (m_bInGame ? "" : ", the login did not reach the game") +
                   (checkMissed ? ", the check script did not run" : ""));
        return;
    }
    // Once in the game with nothing left to check, or with nothing to drive at all (a client
    // left on its login screen), only the time limit is left: one timer instead of the poll, so
    // that the run adds no wake-ups to a resting frame loop.
    const bool nothingToDrive = !HasLogin() && m_CheckScript.empty() && !m_Capture.Enabled() && !m_bExitAfterLogin;
    // Each look sets the next one where the limit now lies (progress moves it on).
    if (((m_bInGame && frameDone && (m_CheckScript.empty() || m_bCheckDone)) || nothingToDrive) && m_pLoop) {
        if (!m_bWaitingForEnd) m_pLoop->Cancel(m_nTimer);
        m_bWaitingForEnd = true;
        m_nTimer = m_nRunSeconds > 0 ? m_pLoop->AddTimer(limit - elapsed, false, [this]() { Check(); }) : 0;
    }
}

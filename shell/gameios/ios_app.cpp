// SIOSApp: construction, platform services of the UI scripts, engine bring-up, render thread,
// frame loop and start sequence.
#include "shell/gameios/ios_app.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/log_sink.h"
#include "client/core/client_core.h"
#include "client/core/client_log.h"
#include "client/core/client_settings.h"
#include "client/core/client_communication.h"
#include "client/core/client_interface.h"
#include "client/core/logic_random.h"
#include "shell/gameios/client_report.h"
#include "shell/gameios/client_wiring.h"
#include "shell/gameios/launcher_update.h"
#include "shell/gameios/shell_log.h"
#include "shell/gameios/view_controller.h"
#include "engine/graphic/iaudio_system.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/igraphic.h"
#include "engine/graphic/iui_renderer.h"
#include "file/pak_manager.h"
#include "platform/application.h"
#include "platform/device.h"
#include "platform/run_loop.h"
#include "platform/settings.h"
#include "platform/web_view.h"
#include "system/sysinfo.h"
#include "system/time.h"
#include "system/transport.h"
#include "bindings/ui/ui_start.h"
#include "voice/speex_util.h"
#include "voice/voice_openal_output.h"

namespace {

std::atomic<SIOSApp*> g_pApp{nullptr};

// UI frames are at least this far apart.
constexpr uint32_t kUiTickMs = 33;
constexpr uint32_t kNetRefreshMs = 60000;
// After this long with no frame drawn for the game's own changes, no fast time trigger with work and
// no input, the display link rests: it is called at a slow beat (the slower triggers catch up
// there; input, the network and the engine's callbacks wake it).
constexpr uint32_t kRestAfterMs = 1000;
constexpr uint32_t kRestBeatMs = 100;

// Set while the frame loop rests; the first arrival on the network or the first engine report
// wakes it (once a rest).
std::atomic<bool> g_bFramesResting{false};
// Bytes came in (the transport's IO thread), or the render thread posted callbacks or drew what
// the game changed: one frame of the resting loop handles what came; whether it rests again is
// asked after that frame. A record that changes what is drawn or starts a fast trigger keeps the rate from there;
// one that changes nothing (a keep-alive's answer) costs that one frame, not a second of the
// link's rate.
void WakeOneFrame()
{
    if (!g_bFramesResting.exchange(false, std::memory_order_acq_rel)) return;
    plat::PerformOnMain([] {
        SIOSApp* app = SIOSApp::Instance();
        plat::RunLoop& loop = plat::RunLoop::Main();
        if (app && app->m_nDisplayLink) loop.WakeLink(app->m_nDisplayLink);
    });
}
// The longest a paused render thread sleeps before it looks at its flags again.
constexpr uint32_t kPausedRenderWaitMs = 100;
// How long the end waits for a voice clip still being written or sent.
constexpr uint32_t kVoiceIdleWaitMs = 3000;
constexpr uint32_t kIeFetchTimeoutMs = 5000;
// How often a long wait for the render thread's bring-up says that it still waits (it ends only
// when the bring-up succeeds or fails: a slow machine's bring-up is no failure).
constexpr uint32_t kEngineStartNoteMs = 10000;
// Longest wait at the exit for the render thread's frame to end, then for its engine release: a
// safety net; reaching it is a fault.
constexpr uint32_t kRenderStopWaitMs = 10000;

// Numeric comparison of dotted version texts ("6.1" < "7.0" < "10.0").
int CompareVersions(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        long x = 0, y = 0;
        while (i < a.size() && a[i] != '.') x = x * 10 + (a[i] >= '0' && a[i] <= '9' ? a[i] - '0' : 0), ++i;
        while (j < b.size() && b[j] != '.') y = y * 10 + (b[j] >= '0' && b[j] <= '9' ? b[j] - '0' : 0), ++j;
        if (x != y) return x < y ? -1 : 1;
        if (i < a.size()) ++i;
        if (j < b.size()) ++j;
    }
    return 0;
}

size_t CurlWrite(char* data, size_t size, size_t count, void* user)
{
    std::string* body = static_cast<std::string*>(user);
    const size_t n = size * count;
    // A page answer only feeds one script line; keep the read bounded.
    if (body->size() + n > 1 << 20) return 0;
    body->append(data, n);
    return n;
}

// Fetches an http or https page without local caching; true when data came back.
bool CurlFetch(const std::string& url, uint32_t timeoutMs, std::string* body)
{
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    const bool ok = rc == CURLE_OK && status >= 200 && status < 300;
    // The page's answer runs no script line then: the log says why it did not come.
    if (!ok)
        SShellLog(kLogSystem, "Page fetch failed: %s (status %ld)", curl_easy_strerror(rc), status);
    return ok;
}

int LoadingTickTrampoline(void* arg)
{
    SIOSApp* app = static_cast<SIOSApp*>(arg);
    return app ? app->LoadingTick() : 0;
}

}  // namespace

std::string SLuaQuote(const std::string& text, size_t maxBytes)
{
    std::string out = "\"";
    size_t i = 0;
    while (i < text.size()) {
        // One whole UTF-8 character at a time, so a cut never splits one.
        size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
        std::string piece;
        for (size_t k = i; k < i + n; ++k) {
            const char c = text[k];
            switch (c) {
            case '"': piece += "\\\""; break;
            case '\\': piece += "\\\\"; break;
            case '\n': piece += "\\\n"; break;
            case '\r': piece += "\\r"; break;
            case '\0': piece += "\\000"; break;
            default: piece += c; break;
            }
        }
        if (out.size() + piece.size() + 1 > maxBytes) break;
        out += piece;
        i += n;
    }
    out += '"';
    return out;
}

// ---------------------------------------------------------------------------------------------
// Construction

SIOSApp::SIOSApp() : m_Pacer(kRestAfterMs, kRestBeatMs)
{
    m_CreateGraphic = &SCreateGraphic;
    m_CreateClient = [this]() -> IClientInterface* { return SCreateClientInterface(m_pDelegate->wiring().logic); };
    m_CreateUiManager = [this]() { return SCreateUIManager(m_pDelegate->wiring().ui); };
    m_Fetch = &CurlFetch;
    m_FramesEndedEvent.Init(0, 0);
    m_ReleaseEvent.Init(0, 0);
}

SIOSApp::~SIOSApp()
{
    // The render thread's frames end first: it finishes the frame it draws, and no frame draws the
    // UI or the client's nodes while they go.
    m_nQuit.store(1, std::memory_order_release);
    if (m_pRenderThread) {
        m_pRenderThread->Wake();
        if (!m_FramesEndedEvent.Wait(kRenderStopWaitMs)) {
            SShellLog(kLogClient, "Fault: the render thread did not end its frame in %d ms", int(kRenderStopWaitMs));
            while (!m_FramesEndedEvent.Wait(kRenderStopWaitMs)) {
            }
        }
    }
    // The UI next: it calls into the client's scripts and the engine.
    ReplaceUiManager(nullptr);
    m_pUiRenderer.Reset();
    // The client: its core, the login connector and the transport's threads.
    if (m_pClient) {
        m_pClient->UnInit();
        m_pClient->Release();
        m_pClient = nullptr;
    }
    // The render thread releases the engine it brought up, and ends.
    if (m_pRenderThread) {
        m_nReleaseEngine.store(1, std::memory_order_release);
        m_ReleaseEvent.Signal();
        m_pRenderThread->RequestStop();
        if (!m_pRenderThread->JoinFor(kRenderStopWaitMs, "render thread")) {
            SShellLog(kLogClient, "Fault: the render thread did not release the engine in %d ms",
                      int(kRenderStopWaitMs));
            m_pRenderThread->Join();
        }
        m_pRenderThread.reset();
    }
    ReleaseEngine();
    delete m_pPakMgr;
    m_pPakMgr = nullptr;
    if (SGetLogOutput(kLogClient) == &m_Log) SSetClientLog(nullptr);
}

void SIOSApp::ReleaseEngine()
{
    m_pAudio.Reset();
    m_pGraphic.Reset();
}

SIOSApp* SIOSApp::Create(IAppDelegateServices* delegate)
{
    if (!delegate) {
        SShellLog(kLogSystem, "SIOSApp: no application delegate");
        return nullptr;
    }
    SIOSApp* app = new SIOSApp();
    app->m_nMusicVolume = app->m_nSoundVolume = app->m_nMainVolume = 100;
    g_pApp.store(app, std::memory_order_release);
    app->m_pDelegate = delegate;
    const std::string logPath = delegate->appDataPath() + "/gameclient.log";
    app->m_Log.Reopen(logPath.c_str(), 0);
    // The client log's channel writes here from the start: the shell's own lines go through it too.
    SSetClientLog(&app->m_Log);
    SShellLog(kLogClient, "App log ................");
    app->m_LogicMath.Init(65535, 65536, 65536);
    app->m_pPakMgr = new SPakfileMgr();
    if (!app->m_pPakMgr->Init("paklist.txt")) SShellLog(kLogClient, "PakfileMgr Init failed");
    SSysInfo info{};
    app->m_nMultiThread = SGetSysInfo(&info) && info.CpuCount >= 2 ? 1 : 0;
    app->m_nScreenWidth = delegate->screenWidth();
    app->m_nScreenHeight = delegate->screenHight();
    SShellLog(kLogClient, "Multithread:%d", int(app->m_nMultiThread));
    // Without the ring every queued script line would fail later with nothing to say why.
    if (!app->m_ScriptFifo.Create(4096, 512))
        SShellLog(kLogClient, "Script line ring create failed");
    app->m_EngineEvent.Init(0, 0);
    SSetTransportArrivalListener(&WakeOneFrame);
    return app;
}

SIOSApp* SIOSApp::Instance() { return g_pApp.load(std::memory_order_acquire); }

void SIOSApp::Shutdown()
{
    SIOSApp* app = g_pApp.exchange(nullptr, std::memory_order_acq_rel);
    if (!app) return;
    SSetTransportArrivalListener(nullptr);
    g_bFramesResting.store(false, std::memory_order_release);
    if (app->m_nDisplayLink && plat::RunLoop::Main().IsLoopThread()) {
        plat::RunLoop::Main().Cancel(app->m_nDisplayLink);
        app->m_nDisplayLink = 0;
    }
    SpeexUtil& voice = SpeexUtil::defaultSpeexSDK();
    // A clip still playing stops here, while the app holds the audio system: its output is a
    // source on that system's context, polled from a thread of its own, and the audio library
    // aborts a call made after its own teardown at the process's end.
    if (voice.isPlaying()) voice.stopPlay();
    // A voice clip's encoder and uploads end on their own threads: joined before the process ends.
    voice.WaitIdle(kVoiceIdleWaitMs);
    delete app;
}

// ---------------------------------------------------------------------------------------------
// Platform services

void SIOSApp::Exit()
{
    if (m_pDelegate && m_pUiMgr) m_pUiMgr->ExecuteScriptString("SExit()");
}

void SIOSApp::OpenIE(const std::string& url, int32_t inGame)
{
    if (!m_pDelegate) return;
    if (inGame) {
        if (SRootViewController* root = m_pDelegate->viewController()) root->triggerWebFromGame(1, url);
        return;
    }
    std::string body;
    const bool valid = plat::WebView::IsValidUrl(url);
    // A page that is never asked for must still say why: the script waits for an answer.
    if (!valid) SShellLog(kLogSystem, "Page address refused: %.200s", url.c_str());
    if (valid && m_Fetch && m_Fetch(url, kIeFetchTimeoutMs, &body)) {
        // The page's answer is outside text: it goes in as a quoted argument, cut to the line.
        static const char kHead[] = "OnPlayerEvent.IERet(";
        const size_t room = SIOSAPP_LINE_MAX - (sizeof kHead - 1) - 1;
        const std::string line = kHead + SLuaQuote(body, room) + ")";
        SShellLog(kLogSystem, "%s", line.c_str());
        if (m_pUiMgr) m_pUiMgr->ExecuteScriptString(line);
    }
    if (m_pClient) m_pClient->KeepAlive();
}

void SIOSApp::OpenInputBox(int32_t show, const std::string& text, int32_t mask)
{
    if (m_pDelegate) m_pDelegate->keyboard(show, 0, text, mask);
}

void SIOSApp::HideIEWindow()
{
    // Leaves the in-game page and brings the game view back.
    if (!m_pDelegate) return;
    if (SRootViewController* root = m_pDelegate->viewController()) root->triggerWebFromGame(0, std::string());
}

void SIOSApp::GetDisplaySize(int& width, int& height)
{
    width = m_nScreenWidth;
    height = m_nScreenHeight;
}

void SIOSApp::SetDisplayQuality(int32_t quality)
{
    IGameConfigs* cfg = SGetCommonConfigs();
    if (!cfg || !m_pGraphic || static_cast<uint32_t>(quality) > 3) return;
    m_pGraphic->SetRenderQuality(quality);
    cfg->SetInt("GameConfigs", "DisplayQuality", quality);
    m_nDisplayQuality = quality;
}

void SIOSApp::ApplyVolumes(bool music, bool sound)
{
    if (!m_pAudio) return;
    if (music) m_pAudio->SetMusicVolumeFactor(m_nMute ? 0.0f : m_nMainVolume * m_nMusicVolume / 10000.0f);
    if (sound) m_pAudio->SetSoundVolumeFactor(m_nMute ? 0.0f : m_nMainVolume * m_nSoundVolume / 10000.0f);
}

void SIOSApp::SetMusicVolumeFactor(int32_t volume)
{
    IGameConfigs* cfg = SGetCommonConfigs();
    if (!cfg) return;
    m_nMusicVolume = volume;
    ApplyVolumes(true, false);
    cfg->SetInt("GameConfigs", "MusicVolume", volume);
}

void SIOSApp::SetSoundVolumeFactor(int32_t volume)
{
    IGameConfigs* cfg = SGetCommonConfigs();
    if (!cfg) return;
    m_nSoundVolume = volume;
    ApplyVolumes(false, true);
    cfg->SetInt("GameConfigs", "SoundVolume", volume);
}

void SIOSApp::SetMainVolume(int32_t volume)
{
    IGameConfigs* cfg = SGetCommonConfigs();
    if (!cfg) return;
    m_nMainVolume = volume;
    ApplyVolumes(true, true);
    cfg->SetInt("GameConfigs", "MainVolume", volume);
}

void SIOSApp::SetMute(uint32_t flag)
{
    m_nMute = flag;
    ApplyVolumes(true, true);
    if (IGameConfigs* cfg = SGetCommonConfigs()) cfg->SetInt("GameConfigs", "Mute", static_cast<int32_t>(flag));
}

void SIOSApp::GetDefaultDisplaySettings(int& quality, int& width, int& height, int& music, int& sound, int& main,
                                        int& sensitivity)
{
    quality = 2;
    width = 800;
    height = 480;
    music = sound = main = 100;
    sensitivity = 0;
    if (m_pGraphic) quality = m_pGraphic->GetMaxRenderLevel();
}

bool SIOSApp::WhetherFirstPlays()
{
    IGameConfigs* cfg = SGetCommonConfigs();
    return cfg ? cfg->GetBool("LoginInfo", "WhetherFirstPlays", true) : false;
}

std::string SIOSApp::Account()
{
    IGameConfigs* cfg = SGetCommonConfigs();
    return cfg ? cfg->GetString("LoginInfo", "Account", "") : std::string();
}

std::string SIOSApp::Password()
{
    IGameConfigs* cfg = SGetCommonConfigs();
    return cfg ? cfg->GetString("LoginInfo", "Password", "") : std::string();
}

void SIOSApp::SaveConfigs()
{
    // The caller is told nothing back; the log keeps that the player's settings last only until the client closes.
    IGameConfigs* cfg = SGetCommonConfigs();
    if (cfg && !cfg->Save()) SShellLog(kLogClient, "Common configs could not be saved");
}

void SIOSApp::SetUIntConfig(const char* section, const char* key, uint32_t value)
{
    IGameConfigs* cfg = SGetCommonConfigs();
    if (cfg && section && key) cfg->SetUInt(section, key, value);
}

void SIOSApp::SetStringConfig(const char* section, const char* key, const char* value)
{
    IGameConfigs* cfg = SGetCommonConfigs();
    if (cfg && section && key) cfg->SetString(section, key, value ? value : "");
}

void SIOSApp::Shake(int32_t) { plat::Vibrate(); }

void SIOSApp::EnergyConservation(uint32_t flag)
{
    if (!m_pGraphic) return;
    m_nEnergySaving = flag;
    m_pGraphic->EnableSavePowerRender(static_cast<int32_t>(flag));
}

void SIOSApp::CaratYPositionChanged()
{
    if (m_pDelegate) m_pDelegate->refKeyView();
}

void SIOSApp::InitVoice(const std::string& a, const std::string& b, const std::string& c)
{
    SpeexUtil::defaultSpeexSDK().init(a, b, c);
    // Clips play in the audio system's OpenAL context once it is up.
    SVoiceUseOpenALOutput();
    if (m_pDelegate) m_pDelegate->reinitVoice();
}

void SIOSApp::StartRecord(int32_t id) { SpeexUtil::defaultSpeexSDK().startRecord(std::to_string(id)); }

void SIOSApp::StopRecord() { SpeexUtil::defaultSpeexSDK().stopRecord(); }

void SIOSApp::StartPlay(int32_t id, const std::string& voice)
{
    SpeexUtil::defaultSpeexSDK().startPlay(std::to_string(id), voice);
}

void SIOSApp::StopPlay() { SpeexUtil::defaultSpeexSDK().stopPlay(); }

void SIOSApp::UploadRecord(int32_t id, const std::string& voice)
{
    SpeexUtil::defaultSpeexSDK().uploadRecord(std::to_string(id), voice);
}

void SIOSApp::ClearRecord(int32_t id, const std::string& kind)
{
    if (kind == "all")
        SpeexUtil::defaultSpeexSDK().clearAll();
    else
        SpeexUtil::defaultSpeexSDK().clearRecord(kind, std::to_string(id));
}

uint32_t SIOSApp::ShowHiddenServer() { return static_cast<uint32_t>(SLauncherAheadOfRelease()); }

void SIOSApp::SysTriggerURL(const std::string& url) { plat::OpenSystemUrl(url); }

// ---------------------------------------------------------------------------------------------
// Script lines and input

void SIOSApp::RunUiScript(const char* line)
{
    if (line && m_pDelegate && m_pUiMgr) m_pUiMgr->ExecuteScriptString(line);
}

void SIOSAppScriptCallback(const char* line)
{
    if (SIOSApp* app = SIOSApp::Instance()) app->RunUiScript(line);
}

bool SIOSApp::QueueScriptLine(const std::string& line)
{
    std::string record = line;
    record.push_back('\0');
    bool ok;
    {
        std::lock_guard<std::mutex> lock(m_FifoWrite);
        ok = m_ScriptFifo.Write(record.data(), static_cast<uint32_t>(record.size()));
    }
    if (!ok) SShellLog(kLogSystem, "Script line not queued");
    return ok;
}

void SIOSApp::RunQueuedScriptLines()
{
    uint32_t len = 0;
    while (char* data = m_ScriptFifo.Read(len)) {
        const std::string line(data, strnlen(data, len));
        if (m_pUiMgr) m_pUiMgr->ExecuteScriptString(line);
    }
}

void SIOSApp::ReplaceUiManager(IUiManager* next)
{
    // The game view holds the manager it feeds: it lets go before the old one is deleted.
    if (m_pGameView) m_pGameView->SetUiManager(nullptr);
    delete m_pUiMgr;
    m_pUiMgr = next;
    m_bUiStarted = false;
}

void SIOSApp::StartedUiManager()
{
    m_bUiStarted = m_pUiMgr != nullptr;
    if (m_pGameView) m_pGameView->SetUiManager(m_pUiMgr);
}

void SIOSApp::AttachGameView(SGameView* view)
{
    if (m_pGameView && m_pGameView != view) m_pGameView->SetUiManager(nullptr);
    m_pGameView = view;
    if (view) view->SetUiManager(m_bUiStarted ? m_pUiMgr : nullptr);
}

void SIOSApp::DetachGameView(SGameView* view)
{
    if (!view || view != m_pGameView) return;
    view->SetUiManager(nullptr);
    m_pGameView = nullptr;
}

void SIOSApp::InjectKeyChars(const std::u16string& text)
{
    if (!m_pUiMgr || !m_bUiStarted) return;
    for (char16_t c : text) {
        if (c == 10) {
            m_pUiMgr->InjectKeyInput(0, 28);
            m_pUiMgr->InjectKeyInput(1, 28);
        } else if (c == 9) {
            // A tab typed on a hardware keyboard is the Tab key, which moves along a window's
            // tab order; as a character no box could show it and it was lost.
            m_pUiMgr->InjectKeyInput(0, 15);
            m_pUiMgr->InjectKeyInput(1, 15);
        } else {
            m_pUiMgr->InjectKeyInput(2, c);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Engine

bool SIOSApp::InitEngine()
{
    if (!m_pDelegate) return false;
    m_pGraphic =
        SSmtPtr<IGraphic>::Adopt(m_CreateGraphic ? m_CreateGraphic(&m_Log, m_pDelegate->wiring().graphic) : nullptr);
    if (!m_pGraphic) {
        SShellLog(kLogClient, "SCreateGraphic failed");
        return false;
    }
    SGraphicInitParam param;
    param.pRenderView = m_pDelegate->renderView();
    param.nWidth = static_cast<uint32_t>(m_nScreenWidth);
    param.nHeight = static_cast<uint32_t>(m_nScreenHeight);
    param.nMultiThread = static_cast<int32_t>(m_nMultiThread);
    param.nDisplayOption = 1;
    param.nDisplayValue2 = 0;
    param.nLowPixelDensity = m_pDelegate->ppi() <= 179 && m_nMultiThread ? 1 : 0;
    param.pfnScript = &SIOSAppScriptCallback;
    // Only the main thread's events end the background, so only a render thread may wait here;
    // the main thread never calls this while the app is in the background.
    while (m_pDelegate->isBackground() && !m_nQuit.load(std::memory_order_acquire)) {
        if (SThread* self = SThread::Current())
            self->WaitForWork(1);
        else
            SSleep();
    }
    if (!m_pGraphic->Init(param)) {
        SShellLog(kLogClient, "Graphic Init failed");
        return false;
    }
    m_pAudio = SSmtPtr<IAudioSystem>::Adopt(m_pGraphic->GetAudioSystem());
    if (!m_pAudio) {
        SShellLog(kLogClient, "GetAudioSystem failed");
        return false;
    }
    m_pAudio->Init(1.0f, 32, 0, CompareVersions(m_pDelegate->systemVersion(), "7.0") < 0);
    m_nEngineUp.store(1, std::memory_order_release);
    return true;
}

int SIOSApp::RenderLoop()
{
    SThread* self = SThread::Current();
    if (!InitEngine()) {
        m_nEngineFailed.store(1, std::memory_order_release);
        m_EngineEvent.Signal();
        ReleaseEngine();
        m_FramesEndedEvent.Signal();
        return 0;
    }
    m_EngineEvent.Signal();
    SGraphic* facade = SGraphic::Instance();
    uint64_t callbacks = 0, prompted = 0;
    while (!m_nQuit.load(std::memory_order_acquire)) {
        // The engine paces its frames and waits until the next one is due; in the background
        // the thread waits for the foreground (or the stop) to wake it.
        if (m_pGraphic && !m_nPaused.load(std::memory_order_acquire)) {
            m_pGraphic->Update();
            if (facade) {
                const uint64_t c = facade->GetCallbackRing().GetWrittenCount(), p = facade->GetPromptedFrames();
                if (c != callbacks || p != prompted) WakeOneFrame();
                callbacks = c;
                prompted = p;
            }
        } else if (self) {
            self->WaitForWork(kPausedRenderWaitMs);
        } else {
            SSleep();
        }
    }
    const int quit = static_cast<int>(m_nQuit.load(std::memory_order_acquire));
    m_FramesEndedEvent.Signal();
    while (!m_nReleaseEngine.load(std::memory_order_acquire)) m_ReleaseEvent.Wait(kPausedRenderWaitMs);
    // The engine was brought up on this thread: it goes here too.
    ReleaseEngine();
    return quit;
}

bool SIOSApp::StartEngine()
{
    if (m_nEngineUp.load(std::memory_order_acquire)) return true;
    if (m_nEngineFailed.load(std::memory_order_acquire)) return false;
    // In the background the start waits for the foreground: the frame loop tries again then.
    if (m_pDelegate && m_pDelegate->isBackground()) return false;
    if (m_nMultiThread) {
        if (!m_pRenderThread) {
            m_pRenderThread.reset(new SThreadHelper<SIOSApp>(this, &SIOSApp::RenderLoop));
            m_pRenderThread->SetName("render");
            if (!m_pRenderThread->Start()) {
                SShellLog(kLogClient, "Render thread start failed");
                m_pRenderThread.reset();
                m_nEngineFailed.store(1, std::memory_order_release);
                return false;
            }
        }
        // The main loop's queued work goes on while waiting, so the app can leave the background.
        // The wait ends when the render thread reports the bring-up done or failed, however long
        // it takes; a long one is noted in the log now and then.
        uint32_t noted = SGetMilliSecondes();
        while (!m_nEngineUp.load(std::memory_order_acquire) && !m_nEngineFailed.load(std::memory_order_acquire)) {
            // The program ending (its run's bound, a signal) ends the wait too.
            if (plat::Application::Instance().IsTerminated() || m_nQuit.load(std::memory_order_acquire)) {
                SShellLog(kLogClient, "The program ends during the render thread's engine bring-up");
                return false;
            }
            if (SGetMilliSecondes() - noted >= kEngineStartNoteMs) {
                SShellLog(kLogClient, "Still waiting for the render thread's engine bring-up");
                noted = SGetMilliSecondes();
            }
            if (plat::RunLoop::Main().IsLoopThread()) plat::RunLoop::Main().RunOnce();
            m_EngineEvent.Wait(1);
        }
    } else if (!InitEngine()) {
        m_nEngineFailed.store(1, std::memory_order_release);
    }
    if (m_nEngineFailed.load(std::memory_order_acquire)) {
        SShellLog(kLogClient, "EngineInit failed");
        return false;
    }
    SShellLog(kLogSystem, "EngineInit iNIT\n");
    // A background entered while the engine came up could not switch its rendering off then (no
    // command ring yet): it does so now.
    if (m_nPaused.load(std::memory_order_acquire)) {
        m_nPaused.store(0, std::memory_order_release);
        EnterBackground();
    }
    return true;
}

void SIOSApp::UpdateUi()
{
    if (!m_pUiMgr) return;
    const uint32_t now = SGetMilliSecondes();
    const uint32_t elapsed = now - m_nLastUiTick;
    if (elapsed < kUiTickMs) return;
    m_pUiMgr->Update(elapsed * 0.001f);
    m_pUiMgr->Render();
    ++m_nUiRenders;
    m_nLastUiTick = now;
}

int SIOSApp::LoadingTick()
{
    if (m_nQuit.load(std::memory_order_acquire)) return 0;
    if (m_nPaused.load(std::memory_order_acquire)) {
        SSleep();
        return 1;
    }
    if (m_pClient) m_pClient->KeepAlive();
    UpdateUi();
    if (m_pGraphic) {
        m_pGraphic->ProcessCallbacks();
        if (!m_nMultiThread) m_pGraphic->Update();
    }
    return 1;
}

void SIOSApp::Frame()
{
    if (!m_nEngineUp.load(std::memory_order_acquire)) {
        StartEngine();
        return;
    }
    if (!m_nGameReady.load(std::memory_order_acquire)) {
        RunStartSequence();
        return;
    }
    // The display link paces the frames: nothing here sleeps.
    if (m_nPaused.load(std::memory_order_acquire)) return;
    if (m_pClient) m_pClient->Update();
    if (!m_pUiMgr) return;
    UpdateUi();
    if (m_pGraphic) m_pGraphic->ProcessCallbacks();
    if (!m_nMultiThread && m_pGraphic) m_pGraphic->Update();
    RunQueuedScriptLines();
    const uint32_t now = SGetMilliSecondes();
    if (now - m_nLastNetRefresh >= kNetRefreshMs) {
        if (m_pDelegate) {
            m_nNetState = m_pDelegate->netState();
            // Every keep-alive carries it.
            SSetCurNetState(static_cast<uint32_t>(m_nNetState));
        }
        m_nLastNetRefresh = now;
    }
}

uint32_t SIOSApp::FrameDueIn()
{
    // Only the program's facade with its render thread tells a drawn frame from an unchanged one.
    SGraphic* graphic = SGraphic::Instance();
    if (!m_nMultiThread || !graphic || !m_nGameReady.load(std::memory_order_acquire) ||
        m_nPaused.load(std::memory_order_acquire))
        return 0;
    const uint32_t now = SGetMilliSecondes();
    // The network state is asked on time.
    const uint32_t sinceRefresh = now - m_nLastNetRefresh;
    const uint32_t refreshIn = sinceRefresh >= kNetRefreshMs ? 0 : kNetRefreshMs - sinceRefresh;
    SClientCore* core = SGetClientCore();
    // A blinking caret is due work: the link wakes for its flip, counted from the UI's last pulse
    // (the UI pulses no faster than its tick).
    uint32_t otherIn = refreshIn;
    uint64_t timedRedraws = 0;
    if (m_pUiMgr) {
        timedRedraws = m_pUiMgr->GetTimedRedraws();
        const uint32_t blinkAfter = m_pUiMgr->TimedRedrawDueIn();
        if (blinkAfter != IUiManager::kNoTimedRedraw) {
            const uint32_t after = std::max(blinkAfter, kUiTickMs), since = now - m_nLastUiTick;
            otherIn = std::min(otherIn, since >= after ? 0u : after - since);
        }
    }
    const uint32_t due =
        m_Pacer.DueIn(now, graphic->GetPromptedFrames(), core ? &core->GetTimeTrigger() : nullptr, otherIn, timedRedraws);
    if (!m_Pacer.IsResting()) {
        g_bFramesResting.store(false, std::memory_order_release);
        return due;
    }
    if (!m_bRestLogged) {
        SShellLog(kLogClient, "Frame loop: resting while nothing changes");
        m_bRestLogged = true;
    }
    g_bFramesResting.store(true, std::memory_order_release);
    return due;
}

void SIOSApp::WakeFrames()
{
    m_Pacer.Wake(SGetMilliSecondes());
    g_bFramesResting.store(false, std::memory_order_release);
    plat::RunLoop& loop = plat::RunLoop::Main();
    if (m_nDisplayLink && loop.IsLoopThread()) loop.WakeLink(m_nDisplayLink);
}

void SIOSApp::ResizeScreen(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || (width == m_nScreenWidth && height == m_nScreenHeight)) return;
    m_nScreenWidth = width;
    m_nScreenHeight = height;
    SShellLog(kLogClient, "Screen resized: %dx%d", int(width), int(height));
    // The display option is the one the engine was brought up with.
    if (m_pGraphic && m_nEngineUp.load(std::memory_order_acquire))
        m_pGraphic->ResetDisplaySetting(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1, 0);
    else if (m_pUiMgr)
        m_pUiMgr->SetDisplaySize(width, height, 0);
}

void SIOSApp::EnterBackground()
{
    if (m_nPaused.load(std::memory_order_acquire)) return;
    // Before the bring-up ends the facade has no command ring: the start switches it off then.
    if (m_pGraphic && m_nEngineUp.load(std::memory_order_acquire)) {
        SShellLog(kLogClient, "EnableRender False");
        m_pGraphic->EnableRender(0);
    }
    m_nPaused.store(1, std::memory_order_release);
}

void SIOSApp::EnterForeground()
{
    if (!m_nPaused.load(std::memory_order_acquire)) return;
    m_nPaused.store(0, std::memory_order_release);
    WakeFrames();
    if (m_pRenderThread) m_pRenderThread->Wake();
    if (m_pGraphic && m_nEngineUp.load(std::memory_order_acquire)) {
        SShellLog(kLogClient, "EnableRender True");
        m_pGraphic->EnableRender(1);
    }
}

// ---------------------------------------------------------------------------------------------
// Start sequence

bool SIOSApp::StartFailed(const char* message, bool ui)
{
    // The sequence runs again every frame; the same failure is written only the first time.
    const std::string key = std::string(message) + (ui ? "|ui" : "");
    if (key != m_LastStartFailure) {
        if (*message) SShellLog(kLogClient, "%s", message);
        if (ui) SShellLog(kLogClient, "ZenvorGame UI Init failed");
        m_LastStartFailure = key;
        m_nStartFailures = 0;
    }
    ++m_nStartFailures;
    return false;
}

bool SIOSApp::LogicStartFailed()
{
    StartFailed("", true);
    SShellLog(kLogClient, "Zenvor Game start failed: the game must be restarted");
    m_bLogicStartFailed = true;
    return false;
}

bool SIOSApp::RunStartSequence()
{
    if (!m_pGraphic || m_bLogicStartFailed) return false;
    // 1..3
    m_pGraphic->ForceLoadResource("n_znv_logo.STexture");
    if (!m_pDelegate) return false;
    const std::string udid = m_pDelegate->udid();
    const bool jb = m_pDelegate->isJb();

    // 4..7: the client
    {
        SClientSettings settings;
        if (!SLoadClientSettings(&m_Log, &settings, 0, udid.c_str(), jb ? 1 : 0))
            return StartFailed("Client settings load failed", false);
    }
    // A pass after a failed one goes on with the client the pass before started: a second client
    // cannot start beside the first one's process-wide core and tables.
    if (!m_pClient) {
        m_pClient = m_CreateClient ? m_CreateClient() : nullptr;
        if (!m_pClient) return StartFailed("Client create failed", false);
        if (!m_pClient->Init(m_pGraphic.Get(), &m_LogicMath)) {
            m_pClient->Release();
            m_pClient = nullptr;
            return StartFailed("Client create failed", false);
        }
        m_nLogicPhasesDone = 0;
    }
    // The client core's report hook (the wiring's SClientReportUpload) zips and sends from here.
    SSetClientReportFacts(m_pDelegate->appDataPath().c_str(), udid.c_str());
    SShellLog(kLogClient, "Zenvor Game Logic done..");

    // 8..13: settings
    int quality = 0, width = 0, height = 0, sensitivity = 0;
    GetDefaultDisplaySettings(quality, width, height, m_nMusicVolume, m_nSoundVolume, m_nMainVolume, sensitivity);
    m_nDisplayQuality = quality;
    IGameConfigs* cfg = SGetCommonConfigs();
    cfg->Load("common_configs", "", 0);
    m_nDisplayQuality = cfg->GetInt("GameConfigs", "DisplayQuality", m_nDisplayQuality);
    // The player's level for this machine, chosen before start (a window Mesa draws in software
    // keeps its frame rate at "Normal"); it wins over the saved choice for this run only.
    const int chosenQuality = plat::Settings::Process().GetInt("ZNV_DISPLAY_QUALITY", -1);
    if (chosenQuality >= 0 && chosenQuality <= 3) m_nDisplayQuality = chosenQuality;
    m_nMusicVolume = cfg->GetInt("GameConfigs", "MusicVolume", m_nMusicVolume);
    m_nSoundVolume = cfg->GetInt("GameConfigs", "SoundVolume", m_nSoundVolume);
    m_nMainVolume = cfg->GetInt("GameConfigs", "MainVolume", m_nMainVolume);
    const int32_t engineQuality = m_pGraphic->GetRenderLevel();
    m_nMute = static_cast<uint32_t>(cfg->GetInt("GameConfigs", "Mute", 0));
    if (m_nDisplayQuality != engineQuality && static_cast<uint32_t>(m_nDisplayQuality) <= 3)
        m_pGraphic->SetRenderQuality(m_nDisplayQuality);
    ApplyVolumes(true, true);

    // 14..19: the UI
    // Each attempt takes a new reference: the one of the failed attempt before goes back.
    // A retry gives back the reference of the pass before.
    m_pUiRenderer = SSmtPtr<IUiRenderer>::Adopt(m_pGraphic->GetUiRenderer());
    if (!m_pUiRenderer) return StartFailed("CreateUiRenderer failed.\n", true);
    ReplaceUiManager(nullptr);
    ReplaceUiManager(m_CreateUiManager ? m_CreateUiManager() : nullptr);
    if (!m_pUiMgr) return StartFailed("Create ui manager failed.\n", true);
    if (!m_pClient) return StartFailed("m_Client is null point.\n", true);
    SUIStartSettings ui;
    ui.pLog = &m_Log;
    ui.pRenderer = m_pUiRenderer.Get();
    ui.pScriptState = m_pClient->GetScriptEnv();
    ui.pGraphic = m_pGraphic.Get();
    ui.pAudio = m_pAudio.Get();
    ui.nWidth = m_nScreenWidth;
    ui.nHeight = m_nScreenHeight;
    ui.pApp = this;
    ui.pMath = &m_LogicMath;
    const SUIStartResult started = SStartUIManager(*m_pUiMgr, ui, udid);
    if (started == SUIStartResult::kInitFailed) return StartFailed("Initialize ui manager failed.\n", true);
    StartedUiManager();
    if (started == SUIStartResult::kSettingsUnreadable) return StartFailed("Load gamesettings failed.\n", true);

    // 20: the logo
    SShellLog(kLogSystem, "ui iNIT\n");
    SShellLog(kLogClient, "Logo show\n");
    m_pUiMgr->ShowLogo();
    m_pUiMgr->Update(0.01f);
    m_pUiMgr->Render();
    if (!m_nMultiThread) m_pGraphic->Update();
    m_nLastUiTick = SGetMilliSecondes();

    // 21..24: the logic
    const std::string device = m_pDelegate->deviceModel() + "|" + udid + "|" + m_pDelegate->systemName() +
                               m_pDelegate->systemVersion();
    // Each phase runs once: a phase that failed leaves the client's process-wide objects behind
    // (its configuration registry, transport, pools), and run again it fails on them.
    if (m_nLogicPhasesDone < 1) {
        if (!m_pClient->StartLogic(m_pAudio.Get(), nullptr, &LoadingTickTrampoline, this, nullptr, 0, device.c_str()))
            return LogicStartFailed();
        m_nLogicPhasesDone = 1;
    }
    m_pUiMgr->SwitchLogo();
    m_pUiMgr->Update(1.0f);
    m_pUiMgr->Render();
    if (!m_nMultiThread) m_pGraphic->Update();
    if (m_nLogicPhasesDone < 2) {
        if (!m_pClient->StartLogic(m_pAudio.Get(), nullptr, &LoadingTickTrampoline, this, nullptr, 1, ""))
            return LogicStartFailed();
        m_nLogicPhasesDone = 2;
    }

    // 25..26: the UI scripts
    m_nLastUiTick = SGetMilliSecondes();
    SShellLog(kLogClient, "Executing UIScripts.\n");
    m_pUiMgr->ExecuteScriptString("dofile('./scripts/ui/znv_main.lua')");
    m_pUiMgr->ExecuteScriptString("LoginMgr:ShowStartBackScence();");
    m_pUiMgr->ExecuteScriptString("MainUI.HideLogo()");
    SShellLog(kLogClient, "End Execute UIScripts.\n");
    m_nLastUiTick = SGetMilliSecondes();
    SShellLog(kLogClient, "Zenvor Game init done");
    m_LastStartFailure.clear();
    m_nGameReady.store(1, std::memory_order_release);
    return true;
}

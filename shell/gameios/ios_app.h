// The application object SIOSApp: owns the engine facade, audio, client, UI manager and settings,
// implements the platform services of the UI scripts, and runs the frame loop and render thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/log.h"
#include "base/logic_math.h"
#include "engine/core/smt_ptr.h"
#include "shell/gameios/frame_pacer.h"
#include "system/fifo.h"
#include "system/thread.h"
#include "ui/gameui/iui_manager.h"

class IGraphic;
class IAudioSystem;
class IUiRenderer;
class IClientInterface;
class SPakfileMgr;
class SGameView;
class SRootViewController;
namespace plat {
class GameView;
}

// What the application object and the controllers need of the application delegate: device
// facts and the forwarders to the root controller. The delegate of the running app implements it.
// Main thread, except the facts marked "any thread" that the render thread reads during bring-up.
struct SClientWiring;
struct SGraphicParts;

class IAppDelegateServices {
public:
    virtual ~IAppDelegateServices() = default;
    // Pixels of the landscape screen (long and short side). Any thread.
    virtual int32_t screenWidth() = 0;
    virtual int32_t screenHight() = 0;
    // Pixels per inch. Any thread.
    virtual int32_t ppi() = 0;
    virtual std::string udid() = 0;
    virtual bool isJb() = 0;
    // True between entering the background and returning to the foreground. Any thread.
    virtual bool isBackground() = 0;
    // 0 none, 1 Wi-Fi, 2 cellular.
    virtual int32_t netState() = 0;
    virtual std::string appDataPath() = 0;
    virtual std::string userDataPath() = 0;
    // Device texts for the client's device line.
    virtual std::string deviceModel() = 0;
    virtual std::string systemName() = 0;
    virtual std::string systemVersion() = 0;
    // The root controller; null before the window exists.
    virtual SRootViewController* viewController() = 0;
    // Forwarders to the root controller.
    virtual plat::GameView* renderView() = 0;
    virtual void keyboard(int32_t show, int32_t cursor, const std::string& text, int32_t mask) = 0;
    virtual void refKeyView() = 0;
    virtual void reinitVoice() = 0;
    // The tables the application object hands to the facade and the client (client_wiring.h).
    virtual const SClientWiring& wiring() = 0;
};

// Quotes text as a Lua string literal by the rules of string.format's %q, so outside text can
// be passed to a script line as an argument and never changes the line's code. The literal,
// quotes included, is at most maxBytes long: the text is cut at a character boundary when needed.
std::string SLuaQuote(const std::string& text, size_t maxBytes = 0xffffffffu);

// Lines built for the UI are at most this long (NUL not counted).
constexpr size_t SIOSAPP_LINE_MAX = 255;

// The one application object. Made by the launcher's hand-over (Create), never destroyed in the
// running app. Every IUIAppHelper operation runs on the main thread.
class SIOSApp final : public IUIAppHelper {
public:
    // Construction in the hand-over's order: volumes 100, publish, delegate, log
    // (appDataPath + "/gameclient.log"), logic math, pak manager on "paklist.txt", processor
    // count, screen size, script line queue. Null when no delegate is given.
    static SIOSApp* Create(IAppDelegateServices* delegate);
    // The process-wide object, null until Create. Any thread.
    static SIOSApp* Instance();
    // The ordered teardown, on the main thread once the main loop has ended: the UI (manager and
    // renderer reference), the client with its core, login connector and transport, the render
    // thread (asked to quit, then joined; it releases the audio system and the graphics facade
    // it brought up), then the pak manager. Clears the process-wide pointer first.
    static void Shutdown();
    // Tests: the same teardown.
    static void DestroyForTests() { Shutdown(); }

    // Creators the start sequence uses; tests replace them. Main thread, but for the facade's: it is
    // called where the engine comes up (the render thread when there is one), with the delegate's
    // table of parts.
    std::function<IGraphic*(SOutput*, const SGraphicParts&)> m_CreateGraphic;
    std::function<IClientInterface*()> m_CreateClient;
    std::function<IUiManager*()> m_CreateUiManager;
    // The synchronous page fetch of OpenIE: true with the body when data came back.
    std::function<bool(const std::string& url, uint32_t timeoutMs, std::string* body)> m_Fetch;

    // ---- IZenvor: the object is never reference-counted away.
    int AddRef() override { return 0; }
    int Release() override { return 0; }
    int GetRef() const override { return 0; }

    // ---- IUIAppHelper
    void Exit() override;
    void ExitThenUpdate() override {}
    void OpenIE(const std::string& url, int32_t inGame) override;
    void SetCursor(const std::string&) override {}
    void ShowCursor() override {}
    void HideCursor() override {}
    void SetMouseWheelEnable(int32_t) override {}
    void OpenInputBox(int32_t show, const std::string& text, int32_t mask) override;
    void SetEnableIME(int32_t) override {}
    void BeginCapture(int32_t) override {}
    void EndCapture() override {}
    int32_t IsCapturing() override { return 0; }
    void SetCursorImage(const std::string&, const std::string&) override {}
    int32_t GetIMENum() override { return 0; }
    std::string GetIMENameByIdx(int32_t) override { return std::string(); }
    void SetIME(int32_t) override {}
    void SetIMEByName(const std::string&) override {}
    int32_t GetCurIME() override { return 0; }
    void ShowIEWindow() override {}
    void HideIEWindow() override;
    void SetIEWindowRect(int32_t, int32_t, int32_t, int32_t) override {}
    void SetIEWindowURL(const std::string&) override {}
    void SetIEWindowAccount(const std::string&) override {}
    int32_t IsFullScreen() override { return 1; }
    void SetFullScreen(int32_t) override {}
    void GetDisplaySize(int& width, int& height) override;
    void SetDisplaySize(int32_t, int32_t) override {}
    int32_t GetDisplayQuality() override { return m_nDisplayQuality; }
    void SetDisplayQuality(int32_t quality) override;
    int32_t GetMouseSensitivity() override { return 0; }
    void SetMouseSensitivity(int32_t) override {}
    int32_t GetMusicVolumeFactor() override { return m_nMusicVolume; }
    void SetMusicVolumeFactor(int32_t volume) override;
    int32_t GetSoundVolumeFactor() override { return m_nSoundVolume; }
    void SetSoundVolumeFactor(int32_t volume) override;
    void GetDefaultDisplaySettings(int& quality, int& width, int& height, int& music, int& sound, int& main,
                                   int& sensitivity) override;
    int32_t GetMainVolume() override { return m_nMainVolume; }
    void SetMainVolume(int32_t volume) override;
    void SetMute(uint32_t flag) override;
    uint32_t IsMute() override { return m_nMute; }
    void ScreenShoots() override {}
    void SetFPS(int32_t) override {}
    int32_t IsFPS() override { return 0; }
    bool WhetherFirstPlays() override;
    int32_t RecordAccount() override { return 1; }
    std::string Account() override;
    std::string Password() override;
    void SaveConfigs() override;
    void SetUIntConfig(const char* section, const char* key, uint32_t value) override;
    void SetStringConfig(const char* section, const char* key, const char* value) override;
    int32_t GetAppType() override { return 0; }
    void PostExitMessage() override {}
    void OpenRecharge(const std::string&, const std::string&) override {}
    int32_t ShowDownloadTip() override { return 0; }
    int32_t IsWeb() override { return 0; }
    int32_t IsTiny() override { return 0; }
    void SetMousePosition(int32_t, int32_t) override {}
    void InputLeftButton(int32_t, int32_t, int32_t) override {}
    void InputRightButton(int32_t, int32_t, int32_t) override {}
    std::string UrlEscape(const std::string&) override { return std::string(); }
    std::string GetPlatformParam(int32_t) override { return std::string(); }
    void Shake(int32_t) override;
    void EnergyConservation(uint32_t flag) override;
    uint32_t IsEnergyConservation() override { return m_nEnergySaving; }
    void CaratYPositionChanged() override;
    // Voice messages: forwarded to the voice facade (SpeexUtil), types as decimal text.
    void InitVoice(const std::string& a, const std::string& b, const std::string& c) override;
    void StartRecord(int32_t id) override;
    void StopRecord() override;
    void StartPlay(int32_t id, const std::string& voice) override;
    void StopPlay() override;
    void UploadRecord(int32_t id, const std::string& voice) override;
    // The id "all" clears every clip.
    void ClearRecord(int32_t id, const std::string& kind) override;
    void SDKInit(const std::string&, const std::string&, const std::string&, const std::string&,
                 const std::string&) override {}
    void SDKLogin(const std::string&) override {}
    void SDKUserCenter(const std::string&) override {}
    void SDKEnterBBS(const std::string&) override {}
    void SDKUserFeedback(const std::string&) override {}
    void SDKGamePause() override {}
    void SDKPayment(const std::string&, const std::string&, const std::string&, const std::string&,
                    const std::string&, const std::string&, const std::string&, const std::string&,
                    const std::string&, const std::string&, const std::string&) override {}
    void SDKLogout(const std::string&) override {}
    void AppStoreSDKInit(const std::string&) override {}
    void AppStoreSDKUserInit(const std::string&, const std::string&, const std::string&,
                             const std::string&) override {}
    void AppStoreSDKAlertInfo(const std::string&, const std::string&) override {}
    void AppStoreSDKPayment(const std::string&, const std::string&, const std::string&, const std::string&,
                            const std::string&) override {}
    void OnUserInput() override {}
    uint32_t ShowHiddenServer() override;
    void SysTriggerURL(const std::string& url) override;
    int32_t SDKDeinit() override { return 0; }
    void SDKReAuth(const std::string&, const std::string&) override {}

    // ---- Script lines
    // Runs the line at once in the UI when the delegate and the UI manager exist. Main thread.
    void RunUiScript(const char* line);
    // Queues one NUL-terminated line for the frame loop; false (the line lost) when the queue is
    // full or the record is too large. Any thread.
    bool QueueScriptLine(const std::string& line);
    // Runs every queued line in order. Main thread (the only reader).
    void RunQueuedScriptLines();

    // ---- Input into the UI
    // Every UTF-16 unit of the text: line feed as Return down and up, tab as Tab down and up,
    // others as characters.
    void InjectKeyChars(const std::u16string& text);
    // Deletes the UI manager and takes the next (null for none), not yet started: the game view
    // holds none until StartedUiManager.
    void ReplaceUiManager(IUiManager* next);
    // The manager's Init succeeded: input reaches it from now on, through the game view too.
    void StartedUiManager();
    // The game view feeds input into the UI manager it holds: attached, it is handed each started
    // manager as they come and go; its owner detaches it before it goes.
    void AttachGameView(SGameView* view);
    void DetachGameView(SGameView* view);

    // ---- Engine and frames
    // The engine bring-up (render thread or main thread).
    bool InitEngine();
    // The render thread's body.
    int RenderLoop();
    // Starts the engine from the game view's load: the render thread when multithreaded (the
    // main thread then waits for the engine or its failure), else inline. True when the engine
    // is up.
    bool StartEngine();
    // The UI tick: one update and render when at least 33 ms passed since the last.
    void UpdateUi();
    // Called by the client core while it loads: 0 stops it, 1 goes on.
    int LoadingTick();
    // One display-link frame on the main thread.
    void Frame();
    // Input came (or the app returned): the frames run at the display link's rate again at once.
    // Main thread.
    void WakeFrames();
    // Asked by the display link after each frame: milliseconds until the frame loop has work
    // again (0: at the next refresh, whatever moves keeps the link's rate). Main thread.
    uint32_t FrameDueIn();
    // The start sequence; true once the game is ready.
    bool RunStartSequence();

    // A desktop window's new size in pixels: the facade re-makes its framebuffer and viewports
    // and tells the UI (which hears it at once when the engine is not up yet). Main thread.
    void ResizeScreen(int32_t width, int32_t height);

    // Life cycle (from the game view controller).
    void EnterBackground();
    void EnterForeground();

    // ---- State (the fields, in the application's order)
    std::atomic<uint32_t> m_nGameReady{0};
    std::atomic<uint32_t> m_nEngineUp{0};
    // Written by the main thread, read by the render thread.
    std::atomic<uint32_t> m_nPaused{0};
    std::atomic<uint32_t> m_nQuit{0};
    uint32_t m_nLastUiTick = 0;
    // UI renders so far (main thread): a frame asked for after one more holds what the UI showed.
    uint32_t m_nUiRenders = 0;
    IAppDelegateServices* m_pDelegate = nullptr;
    uint32_t m_nMultiThread = 0;
    std::unique_ptr<SThreadHelper<SIOSApp>> m_pRenderThread;
    uint32_t m_nLastNetRefresh = 0;
    SPakfileMgr* m_pPakMgr = nullptr;
    IClientInterface* m_pClient = nullptr;
    // The client's start phases that succeeded (0, 1 or 2), kept across the start's passes.
    int32_t m_nLogicPhasesDone = 0;
    // A phase failed: the start is not run again (only a new process starts the client).
    bool m_bLogicStartFailed = false;
    IUiManager* m_pUiMgr = nullptr;
    // m_pUiMgr's Init succeeded; a manager whose Init failed never gets input.
    bool m_bUiStarted = false;
    SGameView* m_pGameView = nullptr;
    // The facade's objects: each holder owns one reference, given back when it is reset.
    SSmtPtr<IUiRenderer> m_pUiRenderer;
    SSmtPtr<IGraphic> m_pGraphic;
    SSmtPtr<IAudioSystem> m_pAudio;
    SLogicMath m_LogicMath;
    int32_t m_nScreenWidth = 0;
    int32_t m_nScreenHeight = 0;
    int32_t m_nDisplayQuality = 0;
    int32_t m_nMusicVolume = 100;
    int32_t m_nSoundVolume = 100;
    int32_t m_nMainVolume = 100;
    uint32_t m_nMute = 0;
    uint32_t m_nEnergySaving = 0;
    SFifo m_ScriptFifo;
    SLog m_Log;
    // Set by a failed bring-up on the render thread, so the waiting main thread gives up.
    std::atomic<uint32_t> m_nEngineFailed{0};
    // Signalled by the bring-up on the render thread when it ends either way.
    SEvent m_EngineEvent;
    // The exit: the render thread says its frames ended, then waits until the owner let the engine
    // go (the UI and the client are torn down while no frame runs).
    SEvent m_FramesEndedEvent;
    SEvent m_ReleaseEvent;
    std::atomic<uint32_t> m_nReleaseEngine{0};
    // The client's network state stamped by the frame loop (0 none, 1 Wi-Fi, 2 cellular).
    int32_t m_nNetState = 0;
    // The display link that runs Frame (main loop id; 0 before the game view loaded).
    uint32_t m_nDisplayLink = 0;
    // The frames the engine had drawn for the game's changes at the last frame, and since when
    // no new one was drawn and no input came; the link rests once that is long enough.
    SFramePacer m_Pacer;
    bool m_bRestLogged = false;

private:
    SIOSApp();
    ~SIOSApp();
    void ApplyVolumes(bool music, bool sound);
    // Gives back the audio system and the graphics facade references of the bring-up; on the
    // thread that brought the engine up, once nothing else calls into it.
    void ReleaseEngine();
    // One failed start step: its lines are written once until the step's outcome changes.
    bool StartFailed(const char* message, bool ui);
    // A client start phase failed: logged once, and the start sequence stops for good.
    bool LogicStartFailed();

    // Writers of the script line queue take turns; the frame loop is the only reader.
    std::mutex m_FifoWrite;
    std::string m_LastStartFailure;
    uint32_t m_nStartFailures = 0;
};

// The engine's script callback: runs the line in the UI when the application object exists.
void SIOSAppScriptCallback(const char* line);

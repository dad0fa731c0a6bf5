// SAppDelegate: the application delegate. Prepares the folders, the crash handler and the device
// facts, builds the root controller and the launcher screen, and forwards life-cycle events.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/gameios/ios_app.h"
#include "shell/gameios/launcher_view_controller.h"
#include "platform/application.h"
#include "platform/device.h"
#include "platform/run_loop.h"
#include "platform/settings.h"

class SRootViewController;
class SLauncherViewController;
namespace plat {
class DesktopWindow;
}

// Pixels per inch of a screen: scale (1 when the screen cannot tell) times 132 on a pad, 163 on a
// phone; truncated.
int32_t SScreenPpi(plat::DeviceIdiom idiom, float scale);
// Pixels of the landscape screen: scale times the longer (width) or shorter (height) side of the
// bounds in points, truncated, whatever the orientation.
int32_t SScreenPixelWidth(float widthPoints, float heightPoints, float scale);
int32_t SScreenPixelHeight(float widthPoints, float heightPoints, float scale);
// The leading number of a version text ("7.0.4" -> 7.0; no number -> 0).
double SVersionValue(const std::string& version);
// Dotted version texts compared number by number ("6.1" < "7.0" < "10.0"): <0, 0, >0.
int SCompareVersionText(const std::string& a, const std::string& b);
// Pitch and roll in degrees from an accelerometer sample (g) and the interface orientation;
// 0 and 0 without a sample or for an orientation other than the four known ones.
void SPitchRoll(const plat::Acceleration* sample, int32_t orientation, float* pitch, float* roll);

// One table of a font, for SBuildOpenTypeFont.
struct SFontTable {
    uint32_t tag = 0;  // four characters, first in the high byte ('CFF ' = 0x43464620)
    std::vector<uint8_t> data;
};
// The tables joined into one OpenType font file (table directory, big-endian fields, each table
// on a 4-byte boundary with zero filler).
std::vector<uint8_t> SBuildOpenTypeFont(const std::vector<SFontTable>& tables);

// The one delegate of the app. Main thread, except the facts IAppDelegateServices marks "any
// thread" and those the hand-over reads on the launcher thread (all set before it starts).
class SAppDelegate : public plat::AppDelegate, public IAppDelegateServices, public ILauncherScreenHost {
public:
    // settings: where the device facts, folders and the network answer come from.
    // wiring: the tables of parts the facade and the client are built from (kept by reference).
    explicit SAppDelegate(const SClientWiring& wiring, const plat::Settings& settings = plat::Settings::Process(),
                          plat::RunLoop& loop = plat::RunLoop::Main());
    ~SAppDelegate() override;
    SAppDelegate(const SAppDelegate&) = delete;
    SAppDelegate& operator=(const SAppDelegate&) = delete;

    // The delegate set at launch, or null. Any thread.
    static SAppDelegate* sharedInstance();

    // Tests: the launcher thread's body (SIOSLauncher::Run by default; an empty body starts no
    // thread) and the debugger check at launch. Set before DidFinishLaunching.
    std::function<void(SIOSLauncher&)> m_LauncherBody;
    std::function<bool()> m_DebuggerAttached;

    // The ordered teardown once the main loop has ended (main thread): a launcher that still
    // runs stops first, since its hand-over builds the application object; then the application
    // object's teardown (UI, client, render thread, engine references, SIOSApp::Shutdown); then
    // the launcher screen left from the switch to the game.
    void Shutdown();

    // ---- plat::AppDelegate
    bool DidFinishLaunching() override;
    void WillResignActive() override;
    void DidBecomeActive() override;
    void DidEnterBackground() override;
    void WillEnterForeground() override;
    void WillTerminate() override;
    void AudioInterruption(int type) override;
    void DidReceiveLocalNotification(const plat::LocalNotification& n) override;
    void DidRegisterForRemoteNotifications(const std::string& token) override;
    void DidFailToRegisterForRemoteNotifications(const std::string& error) override;

    // Folders, crash handler and device facts (the first part of the launch).
    void baseAppInit();

    // ---- IAppDelegateServices
    int32_t screenWidth() override;
    int32_t screenHight() override;
    int32_t ppi() override { return m_nPpi; }
    std::string udid() override { return m_Udid; }
    bool isJb() override { return m_bJb; }
    bool isBackground() override { return m_bBackground.load(std::memory_order_acquire); }
    int32_t netState() override;
    std::string appDataPath() override { return m_AppDataPath; }
    std::string userDataPath() override { return m_UserDataPath; }
    std::string deviceModel() override { return m_Facts.model; }
    std::string systemName() override { return m_Facts.systemName; }
    std::string systemVersion() override { return m_CurOSVersion; }
    SRootViewController* viewController() override { return m_pViewController.get(); }
    plat::GameView* renderView() override;
    void keyboard(int32_t show, int32_t cursor, const std::string& text, int32_t mask) override;
    void refKeyView() override;
    void reinitVoice() override;
    const SClientWiring& wiring() override { return m_Wiring; }

    // ---- ILauncherScreenHost
    int NetState() override { return netState(); }
    bool IsJailbroken() override { return m_bJb; }
    // After the launcher's done message: the root controller shows the game; the launcher
    // screen goes at the loop's next pass (its own tick is still running).
    void SwitchToGame() override;
    void SwitchGame() override { SwitchToGame(); }
    std::string AppDataPath() override { return m_AppDataPath; }
    std::string BundlePath() override { return m_BundlePath; }
    std::string Udid() override { return m_Udid; }

    // ---- Other facts and forwarders
    // The push token text, empty until registration succeeded. Any thread.
    std::string deviceTocken() const;
    std::string bundleVersion() const { return m_BundleVersion; }
    const std::string& curOSVersion() const { return m_CurOSVersion; }
    const std::string& mainNibName() const { return m_MainNib; }
    // 2 charging, 5 full, 1 otherwise.
    int32_t batteryStatus() const;
    // Battery level times 100, truncated.
    int32_t batteryP() const;
    // Pitch and roll in degrees from the latest accelerometer sample; null pointers skipped.
    void getAccelerometerPitch(float* pitch, float* roll) const;
    // The link-layer address text of the device ("%02X:..."), empty when there is none.
    std::string macaddress() const;
    // 26: portrait, landscape left and landscape right.
    uint32_t supportedInterfaceOrientationsForWindow() const { return 26; }
    bool crashHandlerInstalled() const { return m_bCrashHandler; }
    SLauncherViewController* launcherController() const { return m_pLauncherCtrl.get(); }
    void loadAD(const std::string&, const std::string&) {}
    void onLeavePlatform() {}

private:
    const SClientWiring& m_Wiring;
    const plat::Settings& m_Settings;
    plat::RunLoop& m_Loop;
    plat::DeviceFacts m_Facts;
    plat::MotionManager m_Motion;
    bool m_bJb = false;
    std::atomic<bool> m_bBackground{false};
    std::unique_ptr<SRootViewController> m_pViewController;
    std::unique_ptr<SLauncherViewController> m_pLauncherCtrl;
    // The launcher screen after the switch to the game, freed at the next pass or at Shutdown.
    std::shared_ptr<SLauncherViewController> m_pRetiredLauncher;
    std::unique_ptr<plat::DesktopWindow> m_pWindow;
    std::string m_CurOSVersion;
    std::string m_AppDataPath;
    std::string m_BundleVersion;
    std::string m_BundlePath;
    std::string m_UserDataPath;
    std::string m_Udid;
    std::string m_MainNib;
    mutable std::mutex m_TokenMutex;
    std::string m_DeviceTocken;
    int32_t m_nPpi = 0;
    bool m_bCrashHandler = false;
    int m_nInterruptionListener = 0;
};

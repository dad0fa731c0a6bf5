// SAppDelegate: launch sequence, device facts, life-cycle forwarding and the font file builder.
#include "shell/gameios/app_delegate.h"

#include <sys/xattr.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "shell/gameios/ios_launcher.h"
#include "shell/gameios/push_hooks.h"
#include "shell/gameios/shell_log.h"
#include "shell/gameios/startup_handover.h"
#include "shell/gameios/view_controller.h"
#include "platform/crash_handler.h"
#include "platform/reachability.h"
#include "platform/window.h"
#include "system/filesys.h"
#include "system/sysinfo.h"

namespace {

// Set with release in DidFinishLaunching and read with acquire in sharedInstance, so a thread that
// gets the pointer also sees what was written before it was stored. The destructor takes it back.
std::atomic<SAppDelegate*> g_pShared{nullptr};

// Writes the most significant byte first whatever the host's byte order, as font files need:
// 0x4F54544F becomes the bytes 4F 54 54 4F, "OTTO".
void PutBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Keeps only the low 16 bits of v, so a value has to be below 65536 to come through whole.
void PutBE16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Facts

int32_t SScreenPpi(plat::DeviceIdiom idiom, float scale)
{
    // Written as a negated test so that NaN falls back to 1 as well; "scale <= 0" would let it
    // pass.
    if (!(scale > 0.0f)) scale = 1.0f;
    const float perInch = idiom == plat::DeviceIdiom::Pad ? 132.0f : 163.0f;
    // The cast cuts the fraction: a Pad at scale 2 gives 264, another device at scale 2 gives 326.
    return static_cast<int32_t>(scale * perInch);
}

// The width is the longer side however the device is held, and SScreenPixelHeight takes the
// shorter: 320 x 480 points at scale 2 give 960 wide and 640 high, and so do 480 x 320.
int32_t SScreenPixelWidth(float widthPoints, float heightPoints, float scale)
{
    return static_cast<int32_t>(scale * std::max(widthPoints, heightPoints));
}

int32_t SScreenPixelHeight(float widthPoints, float heightPoints, float scale)
{
    return static_cast<int32_t>(scale * std::min(widthPoints, heightPoints));
}

// Reads only the leading number, so "7.1.2" gives 7.1 and "5.0.1" gives 5.0. A text without a
// number, an infinity or NaN gives 0. "5.10" reads as 5.1, so an order by parts needs
// SCompareVersionText.
double SVersionValue(const std::string& version)
{
    const char* text = version.c_str();
    char* end = nullptr;
    const double v = strtod(text, &end);
    return end == text || !std::isfinite(v) ? 0.0 : v;
}

// Compares the runs of digits pair by pair, and the first pair that differs decides; whatever
// stands between them only separates. "10.0" is above "9.3", where a plain text comparison would
// put it below.
int SCompareVersionText(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        // A side that has run out of digits keeps its 0 here, so "7" equals "7.0" while "7.0.1" is
        // above "7.0". Each number stops growing at 1000000000, so two larger ones count as equal.
        unsigned long x = 0, y = 0;
        while (i < a.size() && !isdigit(static_cast<unsigned char>(a[i]))) ++i;
        while (i < a.size() && isdigit(static_cast<unsigned char>(a[i]))) x = std::min(x * 10 + (a[i++] - '0'), 1000000000ul);
        while (j < b.size() && !isdigit(static_cast<unsigned char>(b[j]))) ++j;
        while (j < b.size() && isdigit(static_cast<unsigned char>(b[j]))) y = std::min(y * 10 + (b[j++] - '0'), 1000000000ul);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// Gives both angles in degrees, and 0 for both when there is no sample. Either output pointer may
// be null.
void SPitchRoll(const plat::Acceleration* sample, int32_t orientation, float* pitch, float* roll)
{
    double p = 0, r = 0;
    if (sample) {
        double a = 0, b = 0;
        bool known = true;
        // Turns the sample's x and y into a and b relative to the screen, so holding the device
        // upright reads alike: (0, -1, 0) in Portrait, (-1, 0, 0) in LandscapeRight and (1, 0, 0)
        // in LandscapeLeft all give b = -1 and a = 0, thus pitch -90 and roll 0.
        switch (static_cast<plat::Orientation>(orientation)) {
        case plat::Orientation::Portrait: a = sample->x; b = sample->y; break;
        case plat::Orientation::PortraitUpsideDown: a = -sample->y; b = -sample->x; break;
        case plat::Orientation::LandscapeRight: a = -sample->y; b = sample->x; break;
        case plat::Orientation::LandscapeLeft: a = sample->y; b = -sample->x; break;
        // Any other orientation has no mapping, so both angles stay 0.
        default: known = false; break;
        }
        if (known) {
            const double z = sample->z;
            const double kDeg = 180.0 / 3.14159265358979323846;
            // atan2: a zero divisor gives the limit (0 for 0 / 0) instead of NaN.
            p = std::atan2(b, std::sqrt(z * z + a * a)) * kDeg;
            r = std::atan2(a, std::sqrt(z * z + b * b)) * kDeg;
        }
    }
    if (pitch) *pitch = static_cast<float>(p);
    if (roll) *roll = static_cast<float>(r);
}

// Lays out a 12-byte header, one 16-byte record per table, then the tables' data. Records keep the
// caller's order; OpenType wants them ascending by tag, so the caller has to pass them sorted. An
// empty list gives the bare header with zero counts.
std::vector<uint8_t> SBuildOpenTypeFont(const std::vector<SFontTable>& tables)
{
    const size_t n = tables.size();
    size_t size = 12 + 16 * n;
    bool cff = false;
    for (const SFontTable& t : tables) {
        // Rounds the length up to a multiple of 4: 5 bytes take 8, and 8 stay 8. The writing loop
        // below must round the same way, or the data would run past the buffer.
        size += (t.data.size() + 3) & ~size_t(3);
        if (t.tag == 0x43464620u) cff = true;  // 'CFF '
    }
    // The zero fill also provides the padding after each table, which is never written separately.
    std::vector<uint8_t> out(size, 0);
    uint8_t* p = out.data();
    PutBE32(p, cff ? 0x4F54544Fu : 0x00010000u);  // 'OTTO' or TrueType 1.0
    uint32_t power = 1, selector = 0;
    // Finds the largest power of two not above n, for the header's binary search fields. With 10
    // tables power is 8 and selector 3, so searchRange is 128 and the last field 160 - 128 = 32.
    while (n > 0 && power * 2 <= n) {
        power *= 2;
        ++selector;
    }
    const uint32_t searchRange = n > 0 ? 16 * power : 0;
    PutBE16(p + 4, uint32_t(n));
    PutBE16(p + 6, searchRange);
    PutBE16(p + 8, n > 0 ? selector : 0);
    PutBE16(p + 10, uint32_t(16 * n - searchRange));

    // Starts at a multiple of 4 and grows by padded lengths, so each table begins on a 4-byte
    // boundary.
    size_t offset = 12 + 16 * n;
    for (size_t i = 0; i < n; ++i) {
        const SFontTable& t = tables[i];
        const size_t len = t.data.size();
        // The copy comes before the sum, which reads the bytes back from the output together with
        // their padding.
        std::copy(t.data.begin(), t.data.end(), out.begin() + offset);
        // The checksum runs over the padded length; the filler is zero.
        uint32_t sum = 0;
        for (size_t k = 0; k < ((len + 3) & ~size_t(3)); k += 4)
            sum += (uint32_t(out[offset + k]) << 24) | (uint32_t(out[offset + k + 1]) << 16) |
                   (uint32_t(out[offset + k + 2]) << 8) | uint32_t(out[offset + k + 3]);
        uint8_t* e = p + 12 + 16 * i;
        PutBE32(e, t.tag);
        PutBE32(e + 4, sum);
        PutBE32(e + 8, uint32_t(offset));
        // The record holds the true length, while the offset moves on by the padded one: a table
        // of 5 bytes is recorded as 5 and the next starts 8 further.
        PutBE32(e + 12, uint32_t(len));
        offset += (len + 3) & ~size_t(3);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Delegate

SAppDelegate::SAppDelegate(const SClientWiring& wiring, const plat::Settings& settings, plat::RunLoop& loop)
    : m_Wiring(wiring), m_Settings(settings), m_Loop(loop)
{
    m_Facts = plat::ReadDeviceFacts(settings);
    m_DebuggerAttached = &plat::IsDebuggerAttached;
    m_LauncherBody = [](SIOSLauncher& launcher) { launcher.Run(); };
}

SAppDelegate::~SAppDelegate()
{
    // The listener's callback holds this object's pointer, so it has to be gone before the object
    // is.
    if (m_nInterruptionListener) plat::AudioSession::Instance().RemoveInterruptionListener(m_nInterruptionListener);
    // The launcher screen waits for its thread; the window goes before the view it shows.
    m_pLauncherCtrl.reset();
    m_pRetiredLauncher.reset();
    m_pWindow.reset();
    // Clears the shared pointer only while it still names this object, so a delegate that launched
    // later stays published. The local copy is needed because a failed exchange overwrites the
    // expected value.
    SAppDelegate* self = this;
    g_pShared.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

// Runs after the main loop ended. The launcher screen goes before SIOSApp because its destruction
// waits for the launcher thread. The destructor resets the same launcher pointers again, which
// then does nothing.
void SAppDelegate::Shutdown()
{
    m_pLauncherCtrl.reset();
    SIOSApp::Shutdown();
    m_pRetiredLauncher.reset();
}

// Null before DidFinishLaunching and after the published delegate is destroyed.
SAppDelegate* SAppDelegate::sharedInstance() { return g_pShared.load(std::memory_order_acquire); }

bool SAppDelegate::DidFinishLaunching()
{
    SShellLog(kLogSystem, "application enteir \n");
    // Published before the launcher screen loads below, because that starts a thread which can
    // then find the delegate.
    g_pShared.store(this, std::memory_order_release);

    // Has to come first: it fills the system version that the interruption listener's condition
    // reads further down.
    baseAppInit();
    SShellLog(kLogSystem, "base init done \n");

    plat::Application::Instance().SetStatusBarHidden(true);

    if (m_Motion.AccelerometerAvailable()) {
        m_Motion.SetAccelerometerUpdateInterval(0.025);
        m_Motion.StartAccelerometerUpdates();
    }

    m_MainNib = m_Facts.idiom == plat::DeviceIdiom::Pad ? "znv_ui_main_ipad" : "znv_ui_main_iphone";
    m_pViewController.reset(new SRootViewController(m_Loop));
    SShellLog(kLogSystem, "view ready \n");
    // Loading the root view shows the launcher screen, which starts the launcher thread.
    m_pViewController->viewDidLoad();
    // The startup function and the launcher body must both be in place before viewDidLoad starts
    // the launcher thread.
    SSetLauncherStartup(&SStartupFromSharedDelegate);
    m_pLauncherCtrl.reset(new SLauncherViewController(this, m_Loop));
    m_pLauncherCtrl->SetLauncherBody(m_LauncherBody);
    m_pLauncherCtrl->viewDidLoad();

    plat::Application& app = plat::Application::Instance();
    app.RegisterForRemoteNotifications(7);
    app.SetIconBadgeNumber(0);
    // The desktop has no banner: a reminder that falls due while the game is away is a line.
    app.SetNotificationPresenter(
        [](const plat::LocalNotification& n) { SShellLog(kLogSystem, "Local notification shown: %s", n.alertBody.c_str()); });

    // Registers from system version 7.0 on, and only once: a listener id already held keeps a
    // second launch call from adding another.
    if (SCompareVersionText(m_CurOSVersion, "7.0") >= 0 && !m_nInterruptionListener)
        m_nInterruptionListener =
            plat::AudioSession::Instance().AddInterruptionListener([this](int type) { AudioInterruption(type); });

    SShellLog(kLogSystem, "App delegete done \n");
    return true;
}

void SAppDelegate::baseAppInit()
{
    m_CurOSVersion = m_Facts.systemVersion;

    // "5.0.1" reads as 5.0 and a version without a number as 0, so both take the Caches folder;
    // "5.1" takes the other branch. A folder that cannot be created is only logged, and the path
    // stays set.
    if (SVersionValue(m_CurOSVersion) <= 5.0) {
        m_AppDataPath = plat::StandardFolder(plat::Folder::Caches, m_Settings);
        if (!SCreateDirectory(m_AppDataPath.c_str(), false))
            SShellLog(kLogSystem, "App data folder create failed\n");
    } else {
        m_AppDataPath = plat::StandardFolder(plat::Folder::AppSupport, m_Settings);
        if (!SCreateDirectory(m_AppDataPath.c_str(), false))
            SShellLog(kLogSystem, "App data folder create failed\n");
        // Keeps the data out of backups where the file system knows the mark.
        const char one = 1;
        // A failure gives -1, which only reaches the log: the launch does not depend on the mark.
        const int result = setxattr(m_AppDataPath.c_str(), "user.com.apple.MobileBackup", &one, 1, 0);
        char line[64];
        snprintf(line, sizeof line, "MobileBackupset:%d", result);
        SShellLog(kLogSystem, "%s", line);
    }
    m_UserDataPath = plat::StandardFolder(plat::Folder::Documents, m_Settings);
    m_BundlePath = plat::StandardFolder(plat::Folder::Bundle, m_Settings);

    // While a debugger is attached it should see the fault itself.
    if (!(m_DebuggerAttached && m_DebuggerAttached()))
        m_bCrashHandler = plat::InstallCrashHandlerAtLaunch(m_AppDataPath.c_str(), &SNoteMinidumpWritten, nullptr);

    // Battery monitoring needs no switch here: the facts are always current.
    m_bJb = false;  // never reported on this platform
    m_nPpi = SScreenPpi(m_Facts.idiom, m_Facts.screenScale);

    m_BundleVersion = m_Settings.GetString("ZNV_BUNDLE_VERSION", "1.0");
    SShellLog(kLogSystem, "CFBundleVersion = %s", m_BundleVersion.c_str());

    // "6.1.3" reads as 6.1 and takes the device id; "6.0.1" reads as 6.0 and takes the MAC
    // address.
    m_Udid = SVersionValue(m_CurOSVersion) > 6.0 ? m_Facts.deviceId : macaddress();
}

std::string SAppDelegate::macaddress() const
{
    std::string text = m_Facts.macAddress;
    // The cast to unsigned char matters because toupper is undefined for negative values other
    // than EOF.
    for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

int32_t SAppDelegate::screenWidth()
{
    return SScreenPixelWidth(m_Facts.screenWidth, m_Facts.screenHeight, m_Facts.screenScale);
}

int32_t SAppDelegate::screenHight()
{
    return SScreenPixelHeight(m_Facts.screenWidth, m_Facts.screenHeight, m_Facts.screenScale);
}

int32_t SAppDelegate::netState() { return plat::Reachability(m_Settings).CurrentState(); }

int32_t SAppDelegate::batteryStatus() const
{
    switch (m_Facts.battery) {
    case plat::BatteryState::Charging: return 2;
    case plat::BatteryState::Full: return 5;
    // Every state but charging and full ends here, an unknown one included.
    default: return 1;
    }
}

int32_t SAppDelegate::batteryP() const { return static_cast<int32_t>(m_Facts.batteryLevel * 100.0f); }

void SAppDelegate::getAccelerometerPitch(float* pitch, float* roll) const
{
    plat::Acceleration sample;
    const bool have = m_Motion.LatestSample(&sample);
    // Without a sample the null pointer makes both angles 0.
    SPitchRoll(have ? &sample : nullptr, static_cast<int32_t>(m_Facts.orientation), pitch, roll);
}

// Returns a copy made under the lock, so the caller's text stays intact when a new token arrives.
std::string SAppDelegate::deviceTocken() const
{
    std::lock_guard<std::mutex> lock(m_TokenMutex);
    return m_DeviceTocken;
}

// ---- Notifications

void SAppDelegate::DidRegisterForRemoteNotifications(const std::string& token)
{
    SShellLog(kLogSystem, "Device tocken recved");
    SShellLog(kLogSystem, "%s", token.c_str());
    std::lock_guard<std::mutex> lock(m_TokenMutex);
    m_DeviceTocken = token;
}

void SAppDelegate::DidFailToRegisterForRemoteNotifications(const std::string&)
{
    // The stored token is left as it was, empty if none ever came.
    SShellLog(kLogSystem, "Device tocken recv failed");
}

void SAppDelegate::DidReceiveLocalNotification(const plat::LocalNotification&)
{
    plat::Application::Instance().SetIconBadgeNumber(0);
    SShellLog(kLogSystem, "local notification recieved");
}

// ---- Life cycle

void SAppDelegate::WillResignActive()
{
    // The view controller exists only from DidFinishLaunching on; an event before that is dropped,
    // here and in the other life-cycle methods.
    if (m_pViewController) m_pViewController->notifyApplicationWillResignActive();
}

void SAppDelegate::DidBecomeActive()
{
    if (m_pViewController) m_pViewController->notifyApplicationDidBecomeActive();
    SPushOnBecomeActive();
}

void SAppDelegate::DidEnterBackground()
{
    // Raised before anyone is told, so code run by the notifications below already sees the
    // background state; WillEnterForeground lowers it first for the same reason.
    m_bBackground.store(true, std::memory_order_release);
    if (m_pViewController) m_pViewController->notifyApplicationDidEnterBackground();
    SPushOnEnterBackground();
    if (SIOSApp* app = SIOSApp::Instance()) app->RunUiScript("collectgarbage('collect')");
}

void SAppDelegate::WillEnterForeground()
{
    m_bBackground.store(false, std::memory_order_release);
    if (m_pViewController) m_pViewController->notifyApplicationWillEnterForeground();
}

void SAppDelegate::WillTerminate()
{
    SShellLog(kLogSystem, "Will terminate");
    // Clearing the flag makes a second call harmless, and a handler that was not installed is not
    // removed.
    if (m_bCrashHandler) {
        plat::UninstallCrashHandler();
        m_bCrashHandler = false;
    }
}

void SAppDelegate::AudioInterruption(int type)
{
    // Type 1 begins an interruption and 0 ends it; other values are ignored.
    if (!m_pViewController) return;
    if (type == 1)
        m_pViewController->notifyAudioBeginInterruption();
    else if (type == 0)
        m_pViewController->notifyAudioEndInterruption();
}

// ---- Forwarders

void SAppDelegate::SwitchToGame()
{
    if (!m_pViewController) return;
    m_pViewController->switchGame();
    // The window is opened at most once and needs the game view, so it comes after switchGame. If
    // opening fails, the reason is logged and the game goes on without a window.
    if (!m_pWindow && plat::DesktopWindow::Wanted(m_Settings)) {
        if (plat::GameView* view = m_pViewController->renderView()) {
            m_pWindow = plat::DesktopWindow::Open(*view, m_Loop, m_Settings);
            if (!m_pWindow) SShellLog(kLogSystem, "Desktop window: %s", plat::DesktopWindow::LastError().c_str());
        }
    }
    // The launcher screen is inside its own tick: it goes at the next pass.
    if (m_pLauncherCtrl) {
        // Keeps the launcher screen alive past this call, since destroying it here would free the
        // object whose tick is still running.
        m_pRetiredLauncher.reset(m_pLauncherCtrl.release());
        std::weak_ptr<SLauncherViewController> old = m_pRetiredLauncher;
        // The weak pointer lets the task drop only the screen it was queued for: had another been
        // retired meanwhile, the old one would be gone, lock() would give null and the newer one
        // would stay.
        m_Loop.Perform([this, old]() {
            if (old.lock() == m_pRetiredLauncher) m_pRetiredLauncher.reset();
        });
    }
}

// Null while there is no view controller, so callers have to check.
plat::GameView* SAppDelegate::renderView()
{
    return m_pViewController ? m_pViewController->renderView() : nullptr;
}

void SAppDelegate::keyboard(int32_t show, int32_t cursor, const std::string& text, int32_t mask)
{
    if (m_pViewController) m_pViewController->keyboard(show, cursor, text, mask);
}

void SAppDelegate::refKeyView()
{
    if (m_pViewController) m_pViewController->refkeyView();
}

void SAppDelegate::reinitVoice()
{
    if (m_pViewController) m_pViewController->reinitVoice();
}

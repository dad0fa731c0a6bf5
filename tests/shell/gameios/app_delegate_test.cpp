// Application delegate: screen facts, folders and device identifier by system version, the crash
// handler at launch, the launch sequence, life-cycle forwarding with the push hooks, and the font
// file builder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "shell/gameios/app_delegate.h"
#include "shell/gameios/client_wiring.h"
#include "shell/gameios/ios_launcher.h"
#include "shell/gameios/launcher_msg.h"
#include "shell/gameios/push_hooks.h"
#include "shell/gameios/view_controller.h"
#include "platform/application.h"
#include "platform/crash_handler.h"
#include "platform/notifications.h"
#include "system/time.h"
#include "tests/support/temp_dir.h"

namespace {

using znvtest::FileExists;
using znvtest::ReadFile;
using znvtest::WriteFile;

// ---- Pure facts

struct ScreenCase {
    plat::DeviceIdiom idiom;
    float w, h, scale;
    int32_t ppi, width, height;
};

TEST(AppDelegateFacts, DensityAndLandscapePixels)
{
    const ScreenCase cases[] = {
        {plat::DeviceIdiom::Phone, 568, 320, 2, 326, 1136, 640},  // retina phone, landscape bounds
        {plat::DeviceIdiom::Phone, 320, 568, 2, 326, 1136, 640},  // same screen, portrait bounds
        {plat::DeviceIdiom::Pad, 1024, 768, 1, 132, 1024, 768},   // non-retina pad
        {plat::DeviceIdiom::Pad, 768, 1024, 2, 264, 2048, 1536},  // retina pad
        {plat::DeviceIdiom::Phone, 480, 320, 0, 163, 0, 0},       // a screen that cannot tell its scale
        {plat::DeviceIdiom::Phone, 480, 320, 1.5f, 244, 720, 480},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "@" << c.scale);
        EXPECT_EQ(SScreenPpi(c.idiom, c.scale), c.ppi);
        EXPECT_EQ(SScreenPixelWidth(c.w, c.h, c.scale), c.width);
        EXPECT_EQ(SScreenPixelHeight(c.w, c.h, c.scale), c.height);
    }
}

TEST(AppDelegateFacts, VersionTexts)
{
    EXPECT_LT(SCompareVersionText("6.1", "7.0"), 0);
    EXPECT_EQ(SCompareVersionText("7.0", "7"), 0);
    EXPECT_GT(SCompareVersionText("10.0", "7.0"), 0);  // numeric, not text order
    EXPECT_GT(SCompareVersionText("7.0.1", "7.0"), 0);
    EXPECT_DOUBLE_EQ(SVersionValue("7.0.4"), 7.0);
    EXPECT_DOUBLE_EQ(SVersionValue("5.1"), 5.1);
    EXPECT_DOUBLE_EQ(SVersionValue("beta"), 0.0);
}

TEST(AppDelegateFacts, PitchAndRollByOrientation)
{
    const plat::Acceleration s{0.5, 0.0, -0.5};
    float pitch = -1, roll = -1;
    // Landscape right: a = -y = 0, b = x = 0.5 -> pitch atan(0.5 / 0.5) = 45.
    SPitchRoll(&s, 3, &pitch, &roll);
    EXPECT_NEAR(pitch, 45.0f, 1e-4);
    EXPECT_NEAR(roll, 0.0f, 1e-4);
    // Landscape left: b = -x.
    SPitchRoll(&s, 4, &pitch, &roll);
    EXPECT_NEAR(pitch, -45.0f, 1e-4);
    // Portrait: a = x -> roll 45, b = y = 0.
    SPitchRoll(&s, 1, &pitch, &roll);
    EXPECT_NEAR(pitch, 0.0f, 1e-4);
    EXPECT_NEAR(roll, 45.0f, 1e-4);
    // Unknown orientation and no sample give zeros; null outputs are skipped.
    SPitchRoll(&s, 7, &pitch, &roll);
    EXPECT_EQ(pitch, 0.0f);
    EXPECT_EQ(roll, 0.0f);
    SPitchRoll(nullptr, 3, &pitch, nullptr);
    EXPECT_EQ(pitch, 0.0f);
    // All zero: no NaN.
    const plat::Acceleration zero{};
    SPitchRoll(&zero, 3, &pitch, &roll);
    EXPECT_FALSE(std::isnan(pitch));
    EXPECT_FALSE(std::isnan(roll));
}

uint32_t BE32(const std::vector<uint8_t>& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}
uint32_t BE16(const std::vector<uint8_t>& b, size_t at) { return (uint32_t(b[at]) << 8) | b[at + 1]; }

TEST(AppDelegateFacts, FontFileDirectory)
{
    struct Case {
        size_t n;
        uint32_t range, selector, shift;
    };
    for (const Case& c : {Case{10, 128, 3, 32}, Case{16, 256, 4, 0}, Case{1, 16, 0, 0}}) {
        std::vector<SFontTable> tables(c.n);
        for (size_t i = 0; i < c.n; ++i) {
            tables[i].tag = 0x61616100u + uint32_t(i);
            tables[i].data.assign(i + 1, uint8_t(i + 1));  // lengths 1.. n: every filler size
        }
        const std::vector<uint8_t> font = SBuildOpenTypeFont(tables);
        SCOPED_TRACE(c.n);
        EXPECT_EQ(BE32(font, 0), 0x00010000u);
        EXPECT_EQ(BE16(font, 4), c.n);
        EXPECT_EQ(BE16(font, 6), c.range);
        EXPECT_EQ(BE16(font, 8), c.selector);
        EXPECT_EQ(BE16(font, 10), c.shift);
        size_t expected = 12 + 16 * c.n;
        for (size_t i = 0; i < c.n; ++i) {
            const size_t e = 12 + 16 * i;
            const uint32_t offset = BE32(font, e + 8);
            EXPECT_EQ(offset % 4, 0u);
            EXPECT_EQ(offset, expected);
            EXPECT_EQ(BE32(font, e + 12), i + 1);
            // Checksum over the padded words: the filler counts as zero.
            uint32_t sum = 0;
            for (size_t k = 0; k < ((i + 1 + 3) & ~size_t(3)); k += 4) sum += BE32(font, offset + k);
            EXPECT_EQ(BE32(font, e + 4), sum);
            expected += (i + 1 + 3) & ~size_t(3);
        }
        EXPECT_EQ(font.size(), expected);
    }
    std::vector<SFontTable> cff(1);
    cff[0].tag = 0x43464620u;
    cff[0].data = {1, 2, 3, 4};
    const std::vector<uint8_t> font = SBuildOpenTypeFont(cff);
    EXPECT_EQ(BE32(font, 0), 0x4F54544Fu);  // 'OTTO'
    EXPECT_EQ(BE32(font, 12 + 4), 0x01020304u);
}

// ---- The delegate

// Records the audio interruptions that reach the delegate.
class RecordingDelegate : public SAppDelegate {
public:
    using SAppDelegate::SAppDelegate;
    void AudioInterruption(int type) override
    {
        m_Interruptions.push_back(type);
        SAppDelegate::AudioInterruption(type);
    }
    std::vector<int> m_Interruptions;
};

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_OldCwd = cwd;
        SSetTestMilliSecondes(100000);
        plat::RunLoop::Main().SetClockMode(plat::ClockMode::Virtual);
        plat::LocalNotifications::Instance().Reset();
        m_Settings.Set("ZNV_CACHES_DIR", m_Root / "caches");
        m_Settings.Set("ZNV_APP_SUPPORT_DIR", m_Root / "support");
        m_Settings.Set("ZNV_DOCUMENTS_DIR", m_Root / "documents");
        m_Settings.Set("ZNV_BUNDLE_DIR", m_Root / "bundle");
        m_Settings.Set("ZNV_STRINGS_FILE", m_Root / "none.strings");
        m_Settings.Set("ZNV_DEVICE_ID", "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
        m_Settings.Set("ZNV_MAC_ADDRESS", "0a:1b:2c:3d:4e:5f");
        m_Settings.Set("ZNV_NETWORK", "wifi");
        m_Settings.Set("ZNV_WINDOW", "0");
    }
    void TearDown() override
    {
        plat::Application::Instance().SetDelegate(nullptr);
        m_Delegate.reset();
        SReleasePushEnv();
        if (plat::IsCrashHandlerInstalled()) plat::UninstallCrashHandler();
        SClearTestMilliSecondes();
        if (chdir(m_OldCwd.c_str()) != 0) ADD_FAILURE() << "chdir back";
    }
    RecordingDelegate& Make(bool debugger = true)
    {
        m_Delegate.reset(new RecordingDelegate(m_NoEngine, m_Settings));
        // Most tests keep the process's signal handlers: as if a debugger were attached.
        m_Delegate->m_DebuggerAttached = [debugger] { return debugger; };
        m_Delegate->m_LauncherBody = nullptr;
        plat::Application::Instance().SetDelegate(m_Delegate.get());
        return *m_Delegate;
    }
    // Steps the main loop until done() holds; bounded by real time, as the launcher thread is real,
    // by a guard a busy machine's lag stays far within.
    bool StepUntil(const std::function<bool()>& done)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            plat::RunLoop::Main().Step();
        }
        return true;
    }

    znvtest::TempDir m_Root;
    plat::Settings m_Settings;
    const SClientWiring m_NoEngine{};
    std::unique_ptr<RecordingDelegate> m_Delegate;
    std::string m_OldCwd;
};

TEST_F(AppDelegateTest, ScreenFactsFromTheDevice)
{
    m_Settings.Set("ZNV_SCREEN_WIDTH", "568");
    m_Settings.Set("ZNV_SCREEN_HEIGHT", "320");
    m_Settings.Set("ZNV_SCREEN_SCALE", "2");
    SAppDelegate& d = Make();
    d.baseAppInit();
    EXPECT_EQ(d.screenWidth(), 1136);
    EXPECT_EQ(d.screenHight(), 640);
    EXPECT_EQ(d.ppi(), 326);
    EXPECT_FALSE(d.isJb());
    EXPECT_FALSE(d.IsJailbroken());
    EXPECT_EQ(d.netState(), 1);
    m_Settings.Set("ZNV_SCREEN_WIDTH", "320");  // portrait bounds: same landscape pixels
    m_Settings.Set("ZNV_SCREEN_HEIGHT", "568");
    m_Settings.Set("ZNV_DEVICE_IDIOM", "pad");
    SAppDelegate& pad = Make();
    pad.baseAppInit();
    EXPECT_EQ(pad.screenWidth(), 1136);
    EXPECT_EQ(pad.screenHight(), 640);
    EXPECT_EQ(pad.ppi(), 264);
}

TEST_F(AppDelegateTest, FoldersAndIdentifierFollowTheSystemVersion)
{
    struct Case {
        const char* version;
        const char* dataFolder;
        const char* udid;
    };
    const Case cases[] = {
        {"5.0", "caches", "0A:1B:2C:3D:4E:5F"},
        {"5.1", "support", "0A:1B:2C:3D:4E:5F"},
        {"6.0", "support", "0A:1B:2C:3D:4E:5F"},
        {"6.1", "support", "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"},  // above 6.0
        {"7.0", "support", "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        m_Settings.Set("ZNV_SYSTEM_VERSION", c.version);
        SAppDelegate& d = Make();
        d.baseAppInit();
        EXPECT_EQ(d.appDataPath(), m_Root / c.dataFolder);
        EXPECT_TRUE(FileExists(m_Root / c.dataFolder));
        EXPECT_EQ(d.userDataPath(), m_Root / "documents");
        EXPECT_EQ(d.AppDataPath(), d.appDataPath());
        EXPECT_EQ(d.BundlePath(), m_Root / "bundle");
        EXPECT_EQ(d.udid(), c.udid);
        EXPECT_EQ(d.curOSVersion(), c.version);
    }
}

TEST_F(AppDelegateTest, LaunchKeepsWhatTheDataFolderHolds)
{
    // The dumps of a crashed run and the installed data must survive the next launch.
    WriteFile(m_Root / "support/dmp/0123.dmp", "MDMP");
    WriteFile(m_Root / "support/version.ini", "[Version]\r\n");
    SAppDelegate& d = Make(false);
    d.baseAppInit();
    EXPECT_EQ(ReadFile(m_Root / "support/dmp/0123.dmp"), "MDMP");
    EXPECT_TRUE(FileExists(m_Root / "support/version.ini"));
    d.WillTerminate();
}

TEST_F(AppDelegateTest, CrashHandlerInstalledAtLaunchAndRemovedAtTermination)
{
    SAppDelegate& d = Make(false);
    d.baseAppInit();
    EXPECT_TRUE(d.crashHandlerInstalled());
    EXPECT_TRUE(plat::IsCrashHandlerInstalled());
    EXPECT_TRUE(FileExists(m_Root / "support/dmp"));
    d.WillTerminate();
    EXPECT_FALSE(plat::IsCrashHandlerInstalled());
    EXPECT_FALSE(d.crashHandlerInstalled());
}

TEST_F(AppDelegateTest, NoCrashHandlerWhileADebuggerIsAttached)
{
    SAppDelegate& d = Make(true);
    d.baseAppInit();
    EXPECT_FALSE(d.crashHandlerInstalled());
    EXPECT_FALSE(plat::IsCrashHandlerInstalled());
    EXPECT_FALSE(FileExists(m_Root / "support/dmp"));
    d.WillTerminate();  // nothing to remove
    EXPECT_FALSE(plat::IsCrashHandlerInstalled());
}

// The real check: a child traced by this process finds a tracer and installs nothing.
TEST_F(AppDelegateTest, NoCrashHandlerUnderARealTracer)
{
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(go[1]);
        char c = 0;
        if (read(go[0], &c, 1) != 1) _exit(10);
        const SClientWiring noEngine{};
        SAppDelegate d(noEngine, m_Settings);  // the default check: the process's tracer
        d.baseAppInit();
        const bool dumpFolder = access((m_Root / "support/dmp").c_str(), F_OK) == 0;
        _exit(c == 'T' ? (d.crashHandlerInstalled() ? 1 : 0) + (dumpFolder ? 2 : 0) : 20);
    }
    close(go[0]);
    const bool traced = ptrace(PTRACE_SEIZE, child, nullptr, nullptr) == 0;
    const char c = traced ? 'T' : 'N';
    ASSERT_EQ(write(go[1], &c, 1), 1);
    close(go[1]);
    int status = 0;
    for (;;) {
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WIFEXITED(status) || WIFSIGNALED(status)) break;
        // A stop the tracer sees: let the child go on with its signal.
        if (WIFSTOPPED(status)) ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(intptr_t(WSTOPSIG(status))));
    }
    if (!traced) GTEST_SKIP() << "this system does not let a test trace its child";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: handler installed, 2: dump folder made";
}

TEST_F(AppDelegateTest, LaunchBuildsTheScreensAndTheDoneMessageSwitchesToTheGame)
{
    RecordingDelegate& d = Make();
    d.m_LauncherBody = [](SIOSLauncher& l) {
        l.PostText(SLMSG_STATUS, "Welcomeback");
        l.PostMsg(SLMSG_DONE);
    };
    plat::Application::Instance().SetIconBadgeNumber(3);
    ASSERT_TRUE(d.DidFinishLaunching());
    EXPECT_EQ(SAppDelegate::sharedInstance(), &d);
    EXPECT_TRUE(plat::Application::Instance().StatusBarHidden());
    EXPECT_EQ(plat::Application::Instance().IconBadgeNumber(), 0);
    EXPECT_EQ(d.mainNibName(), "znv_ui_main_iphone");
    ASSERT_NE(d.viewController(), nullptr);
    EXPECT_EQ(d.viewController()->launcherNib(), "znv_ui_launcher_iphone_s");
    EXPECT_EQ(d.viewController()->subviews().size(), 1u);  // the launcher screen
    ASSERT_NE(d.launcherController(), nullptr);
    SLauncherViewController* screen = d.launcherController();

    // The done message: the launcher screen goes and the root controller leaves the launcher.
    ASSERT_TRUE(StepUntil([&] { return d.launcherController() == nullptr; }));
    EXPECT_TRUE(d.viewController()->subviews().empty());
    (void)screen;
    // The screen itself goes at a later pass, after its tick returned.
    ASSERT_TRUE(StepUntil([&] { return SGetIOSLauncher() == nullptr; }));

    // Remote registration fails on this platform: the token stays empty.
    EXPECT_EQ(d.deviceTocken(), "");
    d.DidRegisterForRemoteNotifications("<0a1b 2c3d>");
    EXPECT_EQ(d.deviceTocken(), "<0a1b 2c3d>");

    plat::Application::Instance().SetIconBadgeNumber(5);
    d.DidReceiveLocalNotification(plat::LocalNotification());
    EXPECT_EQ(plat::Application::Instance().IconBadgeNumber(), 0);
    EXPECT_EQ(d.supportedInterfaceOrientationsForWindow(), 26u);
}

TEST_F(AppDelegateTest, PadUsesThePadInterfaceFile)
{
    m_Settings.Set("ZNV_DEVICE_IDIOM", "pad");
    RecordingDelegate& d = Make();
    ASSERT_TRUE(d.DidFinishLaunching());
    EXPECT_EQ(d.mainNibName(), "znv_ui_main_ipad");
}

TEST_F(AppDelegateTest, AudioInterruptionsAreObservedFromSystemSeven)
{
    struct Case {
        const char* version;
        bool observed;
    };
    for (const Case& c : {Case{"6.1", false}, Case{"7.0", true}, Case{"10.2", true}}) {
        SCOPED_TRACE(c.version);
        m_Settings.Set("ZNV_SYSTEM_VERSION", c.version);
        RecordingDelegate& d = Make();
        ASSERT_TRUE(d.DidFinishLaunching());
        plat::AudioSession::Instance().SimulateInterruption(1);
        plat::AudioSession::Instance().SimulateInterruption(0);
        EXPECT_EQ(d.m_Interruptions, c.observed ? std::vector<int>({1, 0}) : std::vector<int>());
    }
    // The listener goes with its delegate.
    m_Delegate.reset();
    plat::AudioSession::Instance().SimulateInterruption(1);
}

const char* const kStrategy =
    "G_Push.Schedule = function(self)\n"
    "  self:ClearNotify()\n"
    "  local d = SDATETIME()\n"
    "  SGetDateTime(d)\n"
    "  d.Hour = 20 d.Minute = 0 d.Second = 0\n"
    "  self:TriggerNotify('t', 'Come back', SFromDataTime(d), 1, 86400)\n"
    "end\n";

TEST_F(AppDelegateTest, BackgroundSchedulesTheDailyReminderAndBecomingActiveCancelsIt)
{
    RecordingDelegate& d = Make();
    ASSERT_TRUE(d.DidFinishLaunching());
    plat::Application& app = plat::Application::Instance();
    app.BecomeActive();

    // Without a push environment nothing push-related happens.
    app.EnterBackground();
    EXPECT_TRUE(d.isBackground());
    EXPECT_TRUE(plat::LocalNotifications::Instance().Scheduled().empty());
    app.EnterForeground();
    EXPECT_FALSE(d.isBackground());

    WriteFile(d.appDataPath() + "/push/pushstrategy.lua", kStrategy);
    ASSERT_TRUE(SStartPushEnv(d.appDataPath().c_str()));

    app.EnterBackground();
    EXPECT_TRUE(d.isBackground());
    const std::vector<plat::LocalNotification>& planned = plat::LocalNotifications::Instance().Scheduled();
    ASSERT_EQ(planned.size(), 1u);
    EXPECT_EQ(planned[0].repeat, plat::RepeatInterval::Day);
    EXPECT_EQ(planned[0].alertBody, "Come back");
    EXPECT_EQ(planned[0].badgeNumber, 1);

    // Going to the background again plans anew rather than piling up.
    app.EnterForeground();
    EXPECT_TRUE(plat::LocalNotifications::Instance().Scheduled().empty());
    app.EnterBackground();
    EXPECT_EQ(plat::LocalNotifications::Instance().Scheduled().size(), 1u);

    app.EnterForeground();
    EXPECT_FALSE(d.isBackground());
    EXPECT_TRUE(plat::LocalNotifications::Instance().Scheduled().empty());
}

}  // namespace

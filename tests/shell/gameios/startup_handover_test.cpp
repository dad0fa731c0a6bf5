// Start-up hand-over: the application object and the device facts it publishes, the game view and
// shader step, the push environment, its stops, the shader progress and the way there from the
// delegate's launcher screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/core/client_communication.h"
#include "shell/gameios/app_delegate.h"
#include "shell/gameios/client_wiring.h"
#include "shell/gameios/ios_app.h"
#include "shell/gameios/ios_launcher.h"
#include "shell/gameios/launcher_msg.h"
#include "shell/gameios/launcher_view_controller.h"
#include "shell/gameios/push_hooks.h"
#include "shell/gameios/startup_handover.h"
#include "shell/gameios/view_controller.h"
#include "file/pak_manager.h"
#include "platform/application.h"
#include "platform/run_loop.h"
#include "system/time.h"
#include "tests/shell/gameios/app_test_util.h"
#include "tests/shell/gameios/launcher_host_kit.h"
#include "tests/shell/gameios/launcher_test_util.h"
#include "tests/support/temp_dir.h"
#include "ui/gameui/iui_manager.h"

namespace {

using znvtest::FileExists;
using znvtest::ReadFile;
using znvtest::WriteFile;
using launcher_test::Msg;

// Runs the start-up hand-over against a real launcher FIFO and checks what it leaves behind. Drain
// empties the FIFO into plain records, so consecutive calls separate the messages of consecutive
// steps. The fixture tests call the hand-over directly with a test delegate, one test feeds shader
// progress to a launcher made by a screen, and the last goes from the delegate's launch through
// the launcher thread. They share process-wide state (the application object, pak manager, push
// environment, token text, clock and working folder), which has to be put back after a test.
std::vector<Msg> Drain(SFifo& fifo)
{
    std::vector<Msg> out;
    for (;;) {
        uint32_t len = 0;
        const char* data = fifo.Read(len);
        if (!data) break;
        SLauncherMsg m;
        memset(&m, 0, sizeof m);
        // The copy takes the smaller of the two lengths: a short record leaves the rest of the
        // zeroed message at 0, and a long one cannot run past it. The terminator set next bounds
        // the text even when it fills the whole field.
        memcpy(&m, data, len < sizeof m ? len : sizeof m);
        m.m_Text[sizeof m.m_Text - 1] = 0;
        out.push_back({m.m_Type, m.m_A, m.m_B, m.m_Text});
    }
    return out;
}

class StartupHandOverTest : public ::testing::Test {
protected:
    // The clock is pinned at 100000 so that times stored by the hand-over can be compared exactly.
    // The FIFO is created here because the hand-over is called without the launcher's own start.
    // Writing readme.txt makes the data folder exist, which the hand-over needs.
    void SetUp() override
    {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_OldCwd = cwd;
        SSetTestMilliSecondes(100000);
        plat::RunLoop::Main().SetClockMode(plat::ClockMode::Virtual);
        ASSERT_TRUE(m_Launcher.m_Fifo.Create(SLAUNCHER_FIFO_SIZE, SLAUNCHER_FIFO_MAX_RECORD));
        m_Delegate.m_DataPath = m_Root / "data";
        WriteFile(m_Root / "data/readme.txt", "data folder");
        m_Delegate.m_pRoot = &m_RootCtrl;
        g_PushTokenText.clear();
    }
    // The global pak manager pointer is the application object's own m_pPakMgr, so it is cleared
    // before that object is destroyed.
    void TearDown() override
    {
        SReleasePushEnv();
        SSetPakfileMgr(nullptr);
        SIOSApp::DestroyForTests();
        SClearTestMilliSecondes();
        if (chdir(m_OldCwd.c_str()) != 0) ADD_FAILURE() << "chdir back";
    }

    znvtest::TempDir m_Root;
    std::string m_OldCwd;
    apptest::TestDelegate m_Delegate;
    SRootViewController m_RootCtrl;
    SIOSLauncher m_Launcher;
};

TEST_F(StartupHandOverTest, WithoutAPackListTheGameStillStarts)
{
    WriteFile(m_Root / "data/push/pushstrategy.lua", "print('strategy ran')\n");
    ASSERT_TRUE(SStartupHandOver(m_Launcher, &m_Delegate, "<ab12 cd34>"));

    const std::vector<Msg> msgs = Drain(m_Launcher.m_Fifo);
    // The ends of the sequence are fixed: the status and the zero progress come first, and
    // "Welcomeback" comes last. The lower bound leaves room for other messages in between.
    ASSERT_GE(msgs.size(), 3u);
    EXPECT_EQ(msgs.front().type, SLMSG_STATUS);
    EXPECT_EQ(msgs.front().text, "StartupPrepare");
    EXPECT_EQ(msgs[1].type, SLMSG_PROGRESS);
    EXPECT_EQ(msgs[1].a, 0);
    EXPECT_EQ(msgs[1].b, 100);
    EXPECT_EQ(msgs.back().type, SLMSG_STATUS);
    EXPECT_EQ(msgs.back().text, "Welcomeback");

    // The object is published with the delegate; its pak manager too, though the list is missing.
    SIOSApp* app = SIOSApp::Instance();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->m_pDelegate, &m_Delegate);
    EXPECT_EQ(SGetPakfileMgr(), app->m_pPakMgr);
    EXPECT_EQ(app->m_nScreenWidth, 1136);
    EXPECT_EQ(app->m_nScreenHeight, 640);
    // This equality holds exactly because the test clock stands still.
    EXPECT_EQ(app->m_nLastNetRefresh, SGetMilliSecondes());
    EXPECT_TRUE(app->m_LogicMath.IsReady());

    const std::string log = ReadFile(m_Root / "data/gameclient.log");
    EXPECT_NE(log.find("App log ................"), std::string::npos);
    // A failed pak list is logged but does not stop the hand-over, which returned true above.
    EXPECT_NE(log.find("PakfileMgr Init failed"), std::string::npos);
    EXPECT_NE(log.find("Multithread:"), std::string::npos);
    EXPECT_NE(log.find("PreInitShader Res"), std::string::npos);  // the shader step's own log

    // Device facts for the rest of the system.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The hand-over made the data folder the working folder, which is why TearDown has to change
    // back.
    EXPECT_EQ(std::string(cwd), m_Root / "data");
    EXPECT_EQ(SUIGameConfigs::GetUserDir(), m_Root / "data/users");
    EXPECT_EQ(g_PushTokenText, "<ab12 cd34>");
    EXPECT_EQ(SGetCurNetState(), 1u);

    // The game view is prepared for the engine.
    ASSERT_NE(m_RootCtrl.gameCtrl(), nullptr);
    EXPECT_NE(m_RootCtrl.gameCtrl()->gameView(), nullptr);

    // The push environment ran its script.
    ASSERT_NE(SGetPushEnv(), nullptr);
    EXPECT_NE(ReadFile(m_Root / "data/push/sys.log").find("strategy ran"), std::string::npos);
}

TEST_F(StartupHandOverTest, WithoutAPushScriptOrRootControllerOnlyThosePartsAreLeftOut)
{
    // Without a root controller there is nowhere to put a game view, so that step is passed over.
    // The data folder holds no push script either, yet the environment is still created and the
    // last message is the usual one.
    m_Delegate.m_pRoot = nullptr;
    ASSERT_TRUE(SStartupHandOver(m_Launcher, &m_Delegate, ""));
    EXPECT_EQ(Drain(m_Launcher.m_Fifo).back().text, "Welcomeback");
    EXPECT_EQ(m_RootCtrl.gameCtrl(), nullptr);
    EXPECT_EQ(g_PushTokenText, "");  // no token: the text stays as it was
    EXPECT_NE(SGetPushEnv(), nullptr);
}

TEST_F(StartupHandOverTest, StopsWithoutADelegateOrAUsableDataFolder)
{
    // Both early stops return false, publish no application object and leave two messages in the
    // FIFO. Draining after the first stop is what makes the second count start from zero.
    EXPECT_FALSE(SStartupHandOver(m_Launcher, nullptr, ""));
    EXPECT_EQ(SIOSApp::Instance(), nullptr);
    std::vector<Msg> msgs = Drain(m_Launcher.m_Fifo);
    ASSERT_EQ(msgs.size(), 2u);  // the screen keeps "StartupPrepare"
    EXPECT_EQ(msgs[0].text, "StartupPrepare");

    // The second stop comes from a data folder that does not exist. No push environment is left
    // behind, just as no application object is.
    m_Delegate.m_DataPath = m_Root / "missing";
    EXPECT_FALSE(SStartupHandOver(m_Launcher, &m_Delegate, ""));
    EXPECT_EQ(SIOSApp::Instance(), nullptr);
    EXPECT_EQ(SGetPushEnv(), nullptr);
    msgs = Drain(m_Launcher.m_Fifo);
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].text, "StartupPrepare");
    EXPECT_EQ(msgs[1].type, SLMSG_PROGRESS);
}

TEST_F(StartupHandOverTest, SecondStartReplacesThePushEnvironment)
{
    ASSERT_TRUE(SStartupHandOver(m_Launcher, &m_Delegate, ""));
    // The first pointer proves that an environment existed before the second start. The new one is
    // not compared with it, since a new object may be given the same address.
    SPushService* first = SGetPushEnv();
    ASSERT_NE(first, nullptr);
    // The application object and pak manager are taken down between the starts, but the push
    // environment stays on purpose: the second hand-over has to cope with one that is still
    // running.
    SSetPakfileMgr(nullptr);
    SIOSApp::DestroyForTests();
    ASSERT_TRUE(SStartupHandOver(m_Launcher, &m_Delegate, ""));
    ASSERT_NE(SGetPushEnv(), nullptr);
    EXPECT_NE(SGetPushEnv()->m_pEnv, nullptr);
}

// A screen host with a network and nothing else.
class Host : public launcher_test::LauncherHostKit {
public:
    int NetState() override { return 1; }
    void SwitchToGame() override { ++m_nSwitches; }
    int m_nSwitches = 0;
};

TEST(StartupHandOverProgress, ShaderProgressGoesThroughTheLauncher)
{
    SSetTestMilliSecondes(5000);
    const uint32_t some[2] = {3, 4};
    SLauncherProgress(some);  // no launcher yet: nothing

    Host host;
    SLauncherViewController screen(&host);
    // With no launcher body set, this test supplies no start-up code that could write messages of
    // its own. The loop below relies on that when it expects exactly one message for a written
    // progress.
    screen.SetLauncherBody(nullptr);
    screen.viewDidLoad();
    SIOSLauncher* launcher = SGetIOSLauncher();
    ASSERT_NE(launcher, nullptr);

    struct Case {
        uint32_t done, total;
        bool written;
        int32_t percent;
    };
    // The percentage is done * 100 / total, rounded down, so 1 of 3 gives 33. The product needs
    // more than 32 bits: 50000000 * 100 is 5000000000, which would wrap to 705032704 and give 7
    // instead of 50. A total of 0 writes nothing, which also avoids the division.
    const Case cases[] = {
        {3, 4, true, 75},
        {0, 0, false, 0},                   // no total
        {1, 3, true, 33},
        {0xFFFFFFFFu, 0xFFFFFFFFu, true, 100},  // no wrap of done * 100
        {50000000, 100000000, true, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.done << "/" << c.total);
        const uint32_t pair[2] = {c.done, c.total};
        SLauncherProgress(pair);
        const std::vector<Msg> msgs = Drain(launcher->m_Fifo);
        if (!c.written) {
            EXPECT_TRUE(msgs.empty());
            continue;
        }
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_EQ(msgs[0].type, SLMSG_PROGRESS);
        EXPECT_EQ(msgs[0].a, c.percent);
        EXPECT_EQ(msgs[0].b, 100);
    }
    // Null is passed while a launcher exists, so the pointer itself has to be checked; the
    // missing-launcher case was covered before the screen was made.
    SLauncherProgress(nullptr);
    SClearTestMilliSecondes();
}

// From the delegate's launch: the launcher thread reaches the hand-over through the process-wide
// hook, which finds the shared delegate, its root controller and its token.
TEST(StartupHandOverFromLaunch, TheLauncherThreadHandsOverToTheSharedDelegate)
{
    znvtest::TempDir root;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string oldCwd = cwd;
    SSetTestMilliSecondes(100000);
    plat::RunLoop::Main().SetClockMode(plat::ClockMode::Virtual);
    // Support, documents and bundle get separate folders, so the checks below can tell which one
    // was used: the log goes under support and the user folder under documents.
    plat::Settings settings;
    settings.Set("ZNV_APP_SUPPORT_DIR", root / "support");
    settings.Set("ZNV_DOCUMENTS_DIR", root / "documents");
    settings.Set("ZNV_BUNDLE_DIR", root / "bundle");
    settings.Set("ZNV_STRINGS_FILE", root / "none.strings");
    settings.Set("ZNV_NETWORK", "cellular");

    // Written on the launcher thread and polled on this one, hence atomic. It starts at -1 for
    // "not finished", then holds 1 or 0. It is declared outside the block so that it outlives the
    // delegate whose launcher body refers to it.
    std::atomic<int> result{-1};
    {
        const SClientWiring noEngine{};
        SAppDelegate delegate(noEngine, settings);
        delegate.m_DebuggerAttached = [] { return true; };
        delegate.m_LauncherBody = [&result](SIOSLauncher& l) {
            result = l.Startup() ? 1 : 0;
            l.PostMsg(SLMSG_STOPPED);  // the screen stays: no engine in this test
        };
        // The application keeps a bare pointer to the delegate, so it is set back to null at the
        // end of this block, before the delegate is destroyed.
        plat::Application::Instance().SetDelegate(&delegate);
        // The token arrives before the launcher thread reads it.
        delegate.DidRegisterForRemoteNotifications("<feed>");
        ASSERT_TRUE(delegate.DidFinishLaunching());
        // A guard only: a busy machine's launcher thread can lag for many seconds.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // Both conditions are needed. The result comes straight from the launcher thread, while
        // the text changes on the screen, which this thread keeps going by stepping the run loop.
        // The limit uses the real steady clock because the run loop's clock is virtual and the
        // game's is pinned.
        while ((result.load() < 0 || delegate.launcherController()->detailtxt.m_Text != "Welcomeback") &&
               std::chrono::steady_clock::now() < limit)
            plat::RunLoop::Main().Step();
        EXPECT_EQ(result.load(), 1);
        EXPECT_EQ(delegate.launcherController()->detailtxt.m_Text, "Welcomeback");
        ASSERT_NE(SIOSApp::Instance(), nullptr);
        // The cast compares addresses as the interface type, because a base class part need not
        // start at the same address as the whole object.
        EXPECT_EQ(SIOSApp::Instance()->m_pDelegate, static_cast<IAppDelegateServices*>(&delegate));
        EXPECT_NE(delegate.viewController()->gameCtrl(), nullptr);
        EXPECT_EQ(g_PushTokenText, "<feed>");
        // The cellular setting above is reported as 2, where the fixture's delegate gave 1.
        EXPECT_EQ(SGetCurNetState(), 2u);
        EXPECT_EQ(SUIGameConfigs::GetUserDir(), root / "documents/users");
        EXPECT_NE(ReadFile(root / "support/gameclient.log").find("PakfileMgr Init failed"), std::string::npos);
        plat::Application::Instance().SetDelegate(nullptr);
    }
    SReleasePushEnv();
    SSetPakfileMgr(nullptr);
    SIOSApp::DestroyForTests();
    SClearTestMilliSecondes();
    ASSERT_EQ(chdir(oldCwd.c_str()), 0);
}

}  // namespace

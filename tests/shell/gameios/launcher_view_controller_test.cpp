// Launcher screen: messages drive the bar, the text lines, tips and prompts; ticks are stepped
// on a run loop with the virtual clock.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "shell/gameios/ios_launcher.h"
#include "shell/gameios/launcher_view_controller.h"
#include "platform/alert.h"
#include "platform/device.h"
#include "system/thread.h"
#include "system/time.h"
#include "tests/shell/gameios/launcher_host_kit.h"
#include "tests/support/temp_dir.h"

namespace {

class FakeHost : public launcher_test::LauncherHostKit {
public:
    // Answers 0 while m_OfflineQueries lasts, using up one per call, then m_Net. With
    // m_OfflineQueries = 2 and m_Net = 1 the answers run 0, 0, 1, 1 and so on.
    int NetState() override
    {
        ++m_NetQueries;
        if (m_OfflineQueries > 0) {
            --m_OfflineQueries;
            return 0;
        }
        return m_Net;
    }
    void SwitchToGame() override { ++m_Switched; }

    // The lasting answer: 0 is no network, 1 passes the download notice silently, 2 is a network
    // that still brings the notice up.
    int m_Net = 1;
    int m_OfflineQueries = 0;  // answers of 0 before m_Net
    int m_NetQueries = 0;
    int m_Switched = 0;
};

// Look-up used in place of the application's string table. A key without an entry comes back
// unchanged, so "Tips7" is shown as "Tips7" and the tip test can tell the numbers apart.
std::string Table(const std::string& key)
{
    static const std::map<std::string, std::string> table = {
        {"Wait", "Please wait"}, {"NetworkNeed", "No network"}, {"Try", "Retry"},
        {"NewVersion", "New version"}, {"NewAppVersion", "New app"}, {"Acpt", "OK"},
        {"Tips0", "tip zero"},
    };
    auto it = table.find(key);
    return it == table.end() ? key : it->second;
}

class LauncherScreenTest : public ::testing::Test {
protected:
    // The clock is set and the alert record emptied before the screen exists, since both are
    // shared by the whole process. Localizer and body go in before viewDidLoad, after which
    // launcher() is there to post to. With a null body the messages come from the test itself.
    void SetUp() override
    {
        SSetTestMilliSecondes(100000);
        m_Loop.SetClockMode(plat::ClockMode::Virtual);
        plat::Alerts::Instance().Reset();
        m_Screen.reset(new SLauncherViewController(&m_Host, m_Loop));
        m_Screen->SetLocalizer(Table);
        m_Screen->SetLauncherBody(nullptr);
        m_Screen->viewDidLoad();
        ASSERT_NE(m_Screen->launcher(), nullptr);
        ASSERT_EQ(SGetIOSLauncher(), m_Screen->launcher());
    }
    // Destroys the screen while the test clock is still set, then checks that the global launcher
    // pointer went with it. A pointer left behind would trip the next test.
    void TearDown() override
    {
        m_Screen.reset();
        EXPECT_EQ(SGetIOSLauncher(), nullptr);
        SClearTestMilliSecondes();
    }

    // A failed ASSERT in these helpers leaves the helper, not the calling test; the test is marked
    // failed but runs on.
    void Post(int32_t type, int32_t a = 0, int32_t b = 0) { ASSERT_TRUE(m_Screen->launcher()->PostMsg(type, a, b)); }
    void PostText(int32_t type, const char* text) { ASSERT_TRUE(m_Screen->launcher()->PostText(type, text)); }
    // Writes the record straight to the ring because PostMsg and PostText take no reply id. The
    // record is zeroed first so that unset fields hold 0, and a text longer than m_Text is cut to
    // fit.
    void PostReply(int32_t type, const char* text, uint32_t reply)
    {
        SLauncherMsg msg;
        memset(&msg, 0, sizeof(msg));
        msg.m_Type = type;
        snprintf(msg.m_Text, sizeof(msg.m_Text), "%s", text);
        msg.m_Reply = reply;
        ASSERT_TRUE(m_Screen->launcher()->m_Fifo.Write(&msg, sizeof(msg)));
    }
    // One timer tick (the only deadline on the loop is the 0.1 s timer).
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            m_Loop.Step();
    }
    float Bar() const { return m_Screen->progress.m_Progress; }

    // The screen is built on the loop and the host, so it is declared after them: members are
    // destroyed in reverse order and the screen goes first.
    plat::RunLoop m_Loop;
    FakeHost m_Host;
    std::unique_ptr<SLauncherViewController> m_Screen;
};

TEST_F(LauncherScreenTest, StartsWithBarAndTipsHidden)
{
    EXPECT_TRUE(m_Screen->progress.m_Hidden);
    EXPECT_TRUE(m_Screen->tiptxt.m_Hidden);
    Tick(3);
    EXPECT_EQ(Bar(), 0.0f);
    EXPECT_EQ(m_Host.m_Switched, 0);
}

TEST_F(LauncherScreenTest, BarJumpsHoldsThenClimbsOverTheDuration)
{
    // A target of 30 comes first, so the following message for 0 asks for a move down and not for
    // the value the bar starts with.
    Post(SLMSG_PROGRESS, 30, 0);
    Tick();
    Post(SLMSG_PROGRESS, 0, 100);
    Post(SLMSG_PROGRESS, 95, 20000);
    Tick();  // the jump to 0 ends the tick and holds 200 ms
    EXPECT_FALSE(m_Screen->progress.m_Hidden);
    EXPECT_EQ(Bar(), 0.0f);
    EXPECT_FALSE(m_Screen->progress.m_LastAnimated);
    Tick();  // 100 ms into the hold
    EXPECT_EQ(Bar(), 0.0f);
    Tick();  // hold over: the 95 % message is read, the first step taken
    // 20000 ms in ticks of 100 ms makes 200 steps of 0.00475 each.
    const float step = 0.95f / 200.0f;
    EXPECT_NEAR(Bar(), step, 1e-6);
    Tick(99);
    EXPECT_NEAR(Bar(), 100 * step, 1e-4);
    Tick(99);
    // After 199 steps the bar is at 0.94525, below the bound of 0.947625. A climb that finished
    // one tick early would stand at 0.95 and fail here.
    EXPECT_LT(Bar(), 0.95f - step / 2);
    Tick();  // the 200th tick
    EXPECT_NEAR(Bar(), 0.95f, 1e-4);
    Tick(20);
    EXPECT_NEAR(Bar(), 0.95f, 1e-4);  // stays at the target
}

TEST_F(LauncherScreenTest, ShortDurationReachesTargetInOneTick)
{
    Tick();  // past the first 100 ms after start
    // 40 ms is less than one 100 ms tick, so the step has to be cut to the distance left. The bar
    // must land on 0.5, not beyond it.
    Post(SLMSG_PROGRESS, 50, 40);
    Tick();
    EXPECT_FLOAT_EQ(Bar(), 0.5f);
    EXPECT_TRUE(m_Screen->progress.m_LastAnimated);
}

TEST_F(LauncherScreenTest, DownwardTargetStopsAtTheTarget)
{
    Post(SLMSG_PROGRESS, 100, 0);
    Tick(3);
    Post(SLMSG_PROGRESS, 40, 300);  // three ticks down to 0.4
    // Going from 1.0 to 0.4 in three ticks is 0.2 a tick. The ten ticks run well past the end: a
    // bar that failed to stop would be at -1.0.
    Tick(10);
    EXPECT_NEAR(Bar(), 0.4f, 1e-4);
}

TEST_F(LauncherScreenTest, TextLines)
{
    PostText(SLMSG_STATUS, "Wait");
    PostText(SLMSG_VERSION, "Wait 1.0.2");
    PostText(SLMSG_COUNTER, "3/10");
    Post(99);  // unknown types are skipped
    Tick();
    EXPECT_EQ(m_Screen->detailtxt.m_Text, "Please wait");
    EXPECT_EQ(m_Screen->visiontxt.m_Text, "Wait 1.0.2");  // not looked up
    EXPECT_EQ(m_Screen->smallprogresstxt.m_Text, "3/10");
    // Texts with format characters are shown as they are.
    PostText(SLMSG_STATUS, "%s%n%d");
    // STATUS and STATUS2 write the same line, so after one tick the later text stands. The earlier
    // one still passes through the screen, where a %n used as a format would write to memory.
    PostText(SLMSG_STATUS2, "NoSuchKey %x");
    Tick();
    EXPECT_EQ(m_Screen->detailtxt.m_Text, "NoSuchKey %x");
}

TEST_F(LauncherScreenTest, NumberedTipsRotateNoFasterThanEveryFiveSeconds)
{
    Post(SLMSG_TIPS, 1);
    Tick();
    EXPECT_FALSE(m_Screen->tiptxt.m_Hidden);
    std::vector<std::pair<uint32_t, std::string>> changes;
    std::string last;
    // 1196 ticks are 119.6 s. A change needs more than 5000 ms, so 5.1 s at the earliest; at 5.2 s
    // a tip this leaves room for about 23 changes, and 22 are needed.
    for (int i = 0; i < 23 * 52; ++i) {
        Tick();
        // last starts empty, so the first tip counts as changes[0] and its time is the base for
        // the first gap.
        if (m_Screen->tiptxt.m_Text != last) {
            last = m_Screen->tiptxt.m_Text;
            changes.emplace_back(SGetMilliSecondes(), last);
        }
    }
    ASSERT_GE(changes.size(), 22u);
    EXPECT_EQ(changes[0].second, "tip zero");
    // Tips 0 to 20 make a round of 21, so entry 21 is the first tip again. The loop ends there to
    // cover one full round and its wrap.
    for (size_t i = 1; i < 22; ++i) {
        EXPECT_EQ(changes[i].second, i <= 20 ? "Tips" + std::to_string(i) : std::string("tip zero"));
        EXPECT_GT(changes[i].first - changes[i - 1].first, 5000u);
    }

    // A custom tip, converted from GBK, replaces the numbered ones for good.
    PostText(SLMSG_CUSTOM_TIP, "\xc4\xe3\xba\xc3 tip");
    Tick();
    EXPECT_EQ(m_Screen->tiptxt.m_Text, "\xe4\xbd\xa0\xe5\xa5\xbd tip");
    // 20 s, time enough for several numbered tips to come up if the rotation were still running.
    Tick(200);
    EXPECT_EQ(m_Screen->tiptxt.m_Text, "\xe4\xbd\xa0\xe5\xa5\xbd tip");

    Post(SLMSG_TIPS, 0);
    Tick();
    EXPECT_TRUE(m_Screen->tiptxt.m_Hidden);
}

TEST_F(LauncherScreenTest, BrokenGbkTipKeepsItsConvertiblePrefix)
{
    // The text ends in the first byte of a two-byte character. That byte is dropped, and the three
    // characters before it, the space included, are kept.
    PostText(SLMSG_CUSTOM_TIP, "ok \xc4");
    Tick();
    EXPECT_EQ(m_Screen->tiptxt.m_Text, "ok ");
}

TEST_F(LauncherScreenTest, NetworkPromptRepeatsUntilThereIsANetwork)
{
    std::atomic<int32_t> cell{0};
    // The message carries an id and not the address of the cell. Once the id is unregistered an
    // answer finds nothing and returns false, so a late one cannot write to a local that is gone.
    const uint32_t id = SLauncherReplyCells::Register(&cell);
    m_Host.m_OfflineQueries = 2;
    PostReply(SLMSG_WAIT_NETWORK, "", id);
    Tick();
    EXPECT_EQ(cell.load(), 1);
    const auto& shown = plat::Alerts::Instance().Shown();
    // Two offline answers give two prompts, and the third query finds a network and sets the cell.
    // All of it happens inside the one tick.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "No network");
    ASSERT_EQ(shown[0].buttons.size(), 1u);
    EXPECT_EQ(shown[0].buttons[0], "Retry");
    SLauncherReplyCells::Unregister(id);
    EXPECT_FALSE(SLauncherReplyCells::Answer(id));
}

TEST_F(LauncherScreenTest, DownloadNoticeOnlyWithoutWifi)
{
    struct Case {
        int net;
        size_t alerts;
    };
    for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{0, 1}}) {
        // The alert record grows over the process, so it is emptied for each case to make the
        // count below that case's own.
        plat::Alerts::Instance().Reset();
        m_Host.m_Net = c.net;
        std::atomic<int32_t> cell{0};
        const uint32_t id = SLauncherReplyCells::Register(&cell);
        PostReply(SLMSG_CONFIRM_DOWNLOAD, "Download 12 MB?", id);
        Tick();
        // The cell becomes 1 with or without an alert: the notice informs the player and the
        // launcher goes on either way.
        EXPECT_EQ(cell.load(), 1) << c.net;
        ASSERT_EQ(plat::Alerts::Instance().Shown().size(), c.alerts) << c.net;
        if (c.alerts) {
            EXPECT_EQ(plat::Alerts::Instance().Shown()[0].title, "Download 12 MB?");  // not looked up
            EXPECT_EQ(plat::Alerts::Instance().Shown()[0].buttons[0], "OK");
        }
        SLauncherReplyCells::Unregister(id);
    }
}

TEST_F(LauncherScreenTest, NewBuildAndNewAppPrompts)
{
    Post(SLMSG_NEW_BUILD);
    // A new-app message without an address shows nothing, which is why one alert is counted below
    // and not two.
    PostText(SLMSG_NEW_APP, "");
    Tick();
    ASSERT_EQ(plat::Alerts::Instance().Shown().size(), 1u);  // not jailbroken: the app runs on
    EXPECT_EQ(plat::Alerts::Instance().Shown()[0].title, "New version");

    // The list of opened addresses is not emptied in SetUp, so the test compares with its size at
    // this point.
    const size_t opened = plat::OpenedSystemUrls().size();
    PostText(SLMSG_NEW_APP, "https://example.invalid/app");
    PostText(SLMSG_NEW_APP, "file:///etc/passwd");
    Tick();
    // Both messages bring up the prompt, making 1 + 2 alerts, but the file address is not handed
    // to the system: the list grows by one.
    ASSERT_EQ(plat::Alerts::Instance().Shown().size(), 3u);
    EXPECT_EQ(plat::Alerts::Instance().Shown()[1].title, "New app");
    ASSERT_EQ(plat::OpenedSystemUrls().size(), opened + 1);
    EXPECT_EQ(plat::OpenedSystemUrls().back(), "https://example.invalid/app");
}

TEST_F(LauncherScreenTest, DoneFillsTheBarAndSwitchesOnce)
{
    // The bar is sent towards 0.6 over a second, so a full bar after one tick can come from the
    // done message alone.
    Post(SLMSG_PROGRESS, 60, 1000);
    Post(SLMSG_DONE);
    PostText(SLMSG_STATUS, "Wait");
    Tick();
    EXPECT_EQ(Bar(), 1.0f);
    EXPECT_EQ(m_Host.m_Switched, 1);
    EXPECT_EQ(m_Screen->detailtxt.m_Text, "");  // the done message ended the tick
    Tick();
    EXPECT_EQ(m_Screen->detailtxt.m_Text, "Please wait");
    Post(SLMSG_STOPPED);
    Tick(3);
    EXPECT_EQ(m_Host.m_Switched, 1);

    // Called directly, done() switches again. The single switch above therefore rests on the
    // messages, not on a guard inside done().
    m_Screen->done();
    EXPECT_EQ(m_Host.m_Switched, 2);
}

// The string table is read once per process: the check runs in a fresh process of its own.
void StringTableCheck(const std::string& stringsFile)
{
    // Has to come before the first look-up, because the table is not read a second time.
    setenv("ZNV_STRINGS_FILE", stringsFile.c_str(), 1);
    SSetTestMilliSecondes(5000);
    plat::RunLoop loop;
    loop.SetClockMode(plat::ClockMode::Virtual);
    FakeHost host;
    SLauncherViewController screen(&host, loop);  // default look-up: the application's string table
    screen.SetLauncherBody(nullptr);
    screen.viewDidLoad();
    screen.launcher()->PostText(SLMSG_STATUS, "FirstRun");
    loop.Step();
    const bool found = screen.detailtxt.m_Text == "Preparing";
    screen.launcher()->PostText(SLMSG_STATUS, "Updateprocessing");
    loop.Step();
    // This key is missing from the file the test writes, so the key itself must appear.
    const bool literal = screen.detailtxt.m_Text == "Updateprocessing";
    fprintf(stderr, "%s", found && literal ? "strings ok" : "strings wrong");
    // The parent judges the exit code and the text on stderr. exit() does not unwind the stack, so
    // the screen's destructor plays no part in the result.
    exit(found && literal ? 0 : 1);
}

TEST(LauncherScreenStrings, KeyWithoutEntryIsShownLiterally)
{
    znvtest::TempDir dir;
    znvtest::WriteFile(dir / "Localizable.strings", "Wait=Please wait\nFirstRun=Preparing\n");
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The threadsafe style starts the test program anew for the child, which runs this test from
    // its top up to this statement. The child thus writes its own strings file and has not read a
    // table yet.
    EXPECT_EXIT(StringTableCheck(dir / "Localizable.strings"), ::testing::ExitedWithCode(0), "strings ok");
}

// The launcher thread writes, waits on its reply cell and ends with the done message.
void LauncherBody(SIOSLauncher& l)
{
    // Runs on the launcher thread while the test steps the loop on its own. The body blocks on the
    // cell until a tick has handled the question.
    l.PostText(SLMSG_STATUS, "Wait");
    std::atomic<int32_t> cell{0};
    const uint32_t id = SLauncherReplyCells::Register(&cell);
    SLauncherMsg msg;
    memset(&msg, 0, sizeof(msg));
    msg.m_Type = SLMSG_WAIT_NETWORK;
    msg.m_Reply = id;
    l.m_Fifo.Write(&msg, sizeof(msg));
    while (cell.load(std::memory_order_acquire) == 0)
        SSleepMs(1);
    // The cell is a local of this function, so its id must be withdrawn before the function
    // returns.
    SLauncherReplyCells::Unregister(id);
    l.PostMsg(SLMSG_PROGRESS, 100, 0);
    // Repeated until the message is accepted: the test waits for the switch that this message
    // causes, so losing it would run out the ten seconds.
    while (!l.PostMsg(SLMSG_DONE))
        SSleepMs(1);
}

TEST(LauncherScreenThread, ThreadMessagesReachTheGameSwitch)
{
    SSetTestMilliSecondes(1000);
    plat::RunLoop loop;
    loop.SetClockMode(plat::ClockMode::Virtual);
    plat::Alerts::Instance().Reset();
    FakeHost host;
    host.m_OfflineQueries = 1;
    {
        SLauncherViewController screen(&host, loop);
        screen.SetLocalizer(Table);
        screen.SetLauncherBody(LauncherBody);
        screen.viewDidLoad();
        const auto start = std::chrono::steady_clock::now();
        // The bound uses the real clock because Step moves the loop's virtual one, and the
        // launcher thread needs real time to get its messages written.
        while (host.m_Switched == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
            loop.Step();
        EXPECT_EQ(host.m_Switched, 1);
        EXPECT_EQ(screen.detailtxt.m_Text, "Please wait");
        EXPECT_EQ(plat::Alerts::Instance().Shown().size(), 1u);
    }
    SClearTestMilliSecondes();
}

// Ends the test program when a step does not return within the bound, so a hang fails fast
// instead of at the test time-out; the step's own time is printed for the record.
class Watchdog {
public:
    // Keeps the pointer and not a copy, so the text must outlive the object; the callers pass
    // literals. The event is initialised before the thread that waits on it starts.
    Watchdog(const char* what, uint32_t ms) : m_What(what), m_Start(std::chrono::steady_clock::now())
    {
        m_Done.Init(0, 0);
        m_Thread = std::thread([this, ms] {
            if (!m_Done.Wait(ms)) {
                fprintf(stderr, "%s did not return within %u ms\n", m_What, ms);
                // Leaves at once without running destructors or exit handlers, which could block
                // on the same step that hangs.
                std::_Exit(3);
            }
        });
    }
    ~Watchdog()
    {
        // Taken before the signal and the join, so the time printed is that of the guarded step
        // alone.
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_Start);
        m_Done.Signal();
        // The thread uses m_Done and m_What through this, so it has to end before the members go.
        m_Thread.join();
        fprintf(stderr, "%s returned after %lld ms\n", m_What, static_cast<long long>(took.count()));
    }

private:
    const char* m_What;
    std::chrono::steady_clock::time_point m_Start;
    SEvent m_Done;
    std::thread m_Thread;
};

class DataRootHost : public FakeHost {
public:
    explicit DataRootHost(const std::string& data) : m_Data(data) {}
    std::string AppDataPath() override { return m_Data; }
    std::string m_Data;
};

// A loopback port that takes connections into its backlog and never answers them.
class StalledServer {
public:
    // Binding with port 0 lets the system pick a free port, and getsockname reads it back. If a
    // call fails m_Port stays 0, which the test checks before it goes on.
    StalledServer()
    {
        m_Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(sa);
        if (m_Fd >= 0 && ::bind(m_Fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0 && ::listen(m_Fd, 8) == 0 &&
            ::getsockname(m_Fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
            m_Port = ntohs(sa.sin_port);
    }
    ~StalledServer()
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }
    // True once a client connected (its request then waits for ever).
    bool HasClient() const
    {
        // A listening socket is readable while a connection waits to be accepted. Nothing here
        // calls accept, so the answer stays true once a client is in; the zero time-out makes this
        // a plain look.
        pollfd p{m_Fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    uint16_t m_Port = 0;

private:
    int m_Fd = -1;
};

TEST(LauncherScreenStop, DestroyedWhileTheLauncherWaitsForAnAnswer)
{
    SSetTestMilliSecondes(1000);
    plat::RunLoop loop;
    loop.SetClockMode(plat::ClockMode::Virtual);
    plat::Alerts::Instance().Reset();
    FakeHost host;
    host.m_Net = 0;  // never a network: the prompt is never answered
    auto screen = std::make_unique<SLauncherViewController>(&host, loop);
    screen->SetLocalizer(Table);
    screen->SetLauncherBody([](SIOSLauncher& l) { l.ChkNetwork(); });
    screen->viewDidLoad();
    // The screen is not ticked, so the question stays unanswered: wait until it is in the ring.
    const uint32_t asked = 2 * (sizeof(SLauncherMsg) + 4);  // the counter line and the question
    const auto start = std::chrono::steady_clock::now();
    while (screen->launcher()->m_Fifo.GetDataSize() < asked &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        SSleep();
    // Without this check a slow thread could be stopped before it asked, and the test would pass
    // without touching the wait it is about.
    ASSERT_GE(screen->launcher()->m_Fifo.GetDataSize(), asked);
    {
        Watchdog bound("the launcher screen's destructor (answer wait)", 10000);
        // The launcher thread is still waiting for its answer and no tick will come, so the
        // destructor has to end that wait itself.
        screen.reset();
    }
    EXPECT_EQ(SGetIOSLauncher(), nullptr);
    SClearTestMilliSecondes();
}

TEST(LauncherScreenStop, DestroyedWhileTheLauncherDownloadsFromAStalledServer)
{
    znvtest::TempDir tmp;
    StalledServer server;
    ASSERT_NE(server.m_Port, 0);
    const std::string url = server.Url("/cfg");
    // All the addresses are the same stalled one, so whichever the launcher fetches first gets no
    // answer.
    znvtest::WriteFile(tmp / "data/launcher.cfg",
                       "[Cfg]\r\nBaseUrl=" + url + "\r\nSelfUrl=" + url + "\r\nSelfCRCUrl=" + url + "\r\nSvrLsUrl=" + url +
                           "\r\nSvrLsCRCUrl=" + url + "\r\nOpName=op\r\nVerUrl=" + url + "\r\nJBVerUrl=" + url + "\r\n");
    SSetTestMilliSecondes(1000);
    plat::RunLoop loop;
    loop.SetClockMode(plat::ClockMode::Virtual);
    plat::Alerts::Instance().Reset();
    DataRootHost host(tmp / "data");
    auto screen = std::make_unique<SLauncherViewController>(&host, loop);
    screen->SetLocalizer(Table);
    screen->SetLauncherBody([](SIOSLauncher& l) { l.ChkUpdate(); });
    screen->viewDidLoad();
    const auto start = std::chrono::steady_clock::now();
    // The loop is stepped here, unlike in the test above, so the screen keeps reading messages
    // while the launcher works its way to its first request.
    while (!server.HasClient() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        loop.Step();
    ASSERT_TRUE(server.HasClient());
    {
        Watchdog bound("the launcher screen's destructor (stalled download)", 10000);
        screen.reset();
    }
    SClearTestMilliSecondes();
}

}  // namespace

// Application life cycle: the delegate's calls in order, and the main entry's run.
#include "platform/application.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "system/time.h"

namespace {

struct Delegate : plat::AppDelegate {
    std::vector<std::string> log;
    bool DidFinishLaunching() override {
        log.push_back("launch");
        return true;
    }
    void WillResignActive() override { log.push_back("resign"); }
    void DidBecomeActive() override { log.push_back("active"); }
    void DidEnterBackground() override { log.push_back("background"); }
    void WillEnterForeground() override { log.push_back("foreground"); }
    void WillTerminate() override { log.push_back("terminate"); }
    void DidFailToRegisterForRemoteNotifications(const std::string&) override { log.push_back("no-push"); }
};

TEST(Application, LifeCycleFromLaunchToTerminate) {
    SSetTestMilliSecondes(0);
    plat::RunLoop::Main().SetClockMode(plat::ClockMode::Virtual);
    plat::Application& app = plat::Application::Instance();
    Delegate d;
    // Drive the app from timers of the main loop, as the desktop window would.
    plat::RunLoop::Main().AddTimer(10, false, [&] {
        app.RegisterForRemoteNotifications(7);
        app.SetIconBadgeNumber(0);
        app.ResignActive();
        app.BecomeActive();
        app.EnterBackground();
        app.EnterBackground();  // twice: once
        app.EnterForeground();
        app.EnterForeground();  // not in the background: nothing
    });
    plat::RunLoop::Main().AddTimer(20, false, [&] { app.Terminate(); });
    EXPECT_EQ(plat::ApplicationMain(d), 0);
    EXPECT_TRUE(app.IsTerminated());
    EXPECT_EQ(d.log, (std::vector<std::string>{"launch", "active", "resign", "active", "resign", "background",
                                               "foreground", "active", "no-push", "terminate"}));
    // The run is over: what the app goes through after it reaches the delegate no more.
    const size_t heard = d.log.size();
    app.EnterBackground();
    app.EnterForeground();
    EXPECT_EQ(d.log.size(), heard);
    SClearTestMilliSecondes();
}

// Ctrl+C and the local run's stop end the app the way a closed window does: through Terminate,
// at the main loop's next pass.
TEST(Application, EndSignalsTerminateAtTheNextPass) {
    const int signals[] = {SIGINT, SIGTERM};
    for (int sig : signals) {
        SCOPED_TRACE(sig);
        SSetTestMilliSecondes(0);
        plat::RunLoop::Main().SetClockMode(plat::ClockMode::Virtual);
        plat::Application& app = plat::Application::Instance();
        Delegate d;
        app.TerminateOnSignals();
        plat::RunLoop::Main().AddTimer(10, false, [sig] { std::raise(sig); });
        EXPECT_EQ(plat::ApplicationMain(d), 0);
        EXPECT_TRUE(app.IsTerminated());
        ASSERT_FALSE(d.log.empty());
        EXPECT_EQ(d.log.back(), "terminate");
        SClearTestMilliSecondes();
    }
}

// An idle app's loop rests on its frame loop's slow beat; the end signals' poll adds no pass of
// its own between the beats.
TEST(Application, EndSignalPollAddsNoPassToARestingFrameLoop) {
    SSetTestMilliSecondes(0);
    plat::RunLoop& loop = plat::RunLoop::Main();
    loop.SetClockMode(plat::ClockMode::Virtual);
    plat::Application::Instance().TerminateOnSignals();
    int frames = 0, passes = 0;
    // A frame takes a few milliseconds: its next beat falls on a refresh past the tenth of a second.
    const plat::RunLoop::Id link = loop.AddDisplayLink(
        [&] {
            ++frames;
            SAdvanceTestMilliSecondes(3);
        },
        60);
    loop.SetLinkDue(link, [] { return 100u; });
    // Polled at every pass (a frame's pass is followed by one more), and never the reason for one.
    const plat::RunLoop::Id counter = loop.AddSource([&] { ++passes; }, 1000000);
    loop.RunUntil(nullptr, 3000);
    loop.Cancel(link);
    loop.Cancel(counter);
    EXPECT_GE(frames, 20);
    EXPECT_LE(passes, 2 * frames + 2);
    SClearTestMilliSecondes();
}

// A reminder planned on the way out falls due while the app is in the background: the badge takes
// its number and the presenter shows it once; one planned for later waits, and the app active
// again shows nothing more.
TEST(Application, DueNotificationsShowWhileInTheBackground) {
    SSetTestMilliSecondes(0);
    plat::RunLoop& loop = plat::RunLoop::Main();
    loop.SetClockMode(plat::ClockMode::Virtual);
    plat::Application& app = plat::Application::Instance();
    plat::LocalNotifications::Instance().Reset();
    std::vector<std::string> shown;
    app.SetNotificationPresenter([&](const plat::LocalNotification& n) { shown.push_back(n.alertBody); });
    struct Planner : Delegate {
        void DidEnterBackground() override {
            Delegate::DidEnterBackground();
            plat::LocalNotification now, later;
            now.fireTime = SGetTime() - 1;
            now.badgeNumber = 1;
            now.alertBody = "now";
            later.fireTime = SGetTime() + 100000;
            later.alertBody = "later";
            plat::Application::Instance().ScheduleLocalNotification(now);
            plat::Application::Instance().ScheduleLocalNotification(later);
        }
    } d;
    app.SetDelegate(&d);
    app.BecomeActive();
    app.EnterBackground();
    loop.RunUntil([&] { return !shown.empty(); }, 1000);
    EXPECT_EQ(shown, std::vector<std::string>{"now"});
    EXPECT_EQ(app.IconBadgeNumber(), 1);
    ASSERT_EQ(plat::LocalNotifications::Instance().Scheduled().size(), 1u);
    EXPECT_EQ(plat::LocalNotifications::Instance().Scheduled()[0].alertBody, "later");
    // The later one's timer goes with the background.
    app.EnterForeground();
    EXPECT_EQ(loop.NextDeadlineIn(), plat::RunLoop::kForever);
    EXPECT_EQ(shown.size(), 1u);
    app.SetNotificationPresenter(nullptr);
    app.SetDelegate(nullptr);
    plat::LocalNotifications::Instance().Reset();
    SClearTestMilliSecondes();
}

}  // namespace

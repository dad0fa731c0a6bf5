// Push hooks: the push environment runs its strategy script, schedules on entering the
// background and has its plans cancelled on becoming active.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "shell/gameios/push_hooks.h"
#include "platform/application.h"
#include "platform/notifications.h"
#include "tests/support/temp_dir.h"

namespace {

using znvtest::ReadFile;
using znvtest::WriteFile;

// The delegate's push-related reactions.
class PushDelegate : public plat::AppDelegate {
public:
    void DidBecomeActive() override { SPushOnBecomeActive(); }
    void DidEnterBackground() override { SPushOnEnterBackground(); }
};

// The backslashes are doubled so that Lua, not C++, decodes the decimal escapes. The body is
// therefore four bytes inside the script, while the first test expects six bytes in alertBody, so
// the text is re-encoded on its way to the platform. ClearNotify comes first so that running
// Schedule again replaces the plan. The last argument, 86400, is one day in seconds and is
// expected to arrive as RepeatInterval::Day.
const char* const kPushHooksStrategy =
    "print('strategy loaded')\n"
    "print('')\n"
    "G_Push.Schedule = function(self)\n"
    "  self:ClearNotify()\n"
    "  local d = SDATETIME()\n"
    "  SGetDateTime(d)\n"
    "  d.Hour = 20 d.Minute = 0 d.Second = 0\n"
    "  self:TriggerNotify('t', '\\196\\227\\186\\195', SFromDataTime(d), 1, 86400)\n"
    "end\n";

class PushHooksTest : public ::testing::Test {
protected:
    // The notification list and the application are process-wide, so plans left by an earlier test
    // would change the counts here. The working folder is saved for TearDown to restore.
    void SetUp() override
    {
        char buf[4096];
        m_Cwd = getcwd(buf, sizeof(buf)) ? buf : "/";
        plat::LocalNotifications::Instance().Reset();
        plat::Application::Instance().SetDelegate(&m_Delegate);
    }
    // The environment goes and the delegate is unset before EnterForeground, so that last
    // transition no longer reaches the hooks. The application must also drop its pointer before
    // m_Delegate is destroyed with the fixture.
    void TearDown() override
    {
        SReleasePushEnv();
        plat::Application::Instance().SetDelegate(nullptr);
        // Left in the background, the next test's EnterBackground would change nothing.
        plat::Application::Instance().EnterForeground();
        if (chdir(m_Cwd.c_str()) != 0)
            ADD_FAILURE() << "chdir back";
    }
    const std::vector<plat::LocalNotification>& Planned() { return plat::LocalNotifications::Instance().Scheduled(); }

    std::string m_Cwd;
    PushDelegate m_Delegate;
    znvtest::TempDir m_Root;
};

TEST_F(PushHooksTest, BackgroundSchedulesDailyReminderAndActiveCancelsIt)
{
    // The script has to be on disk before the start, because starting the environment is what runs
    // it; the log order checked below depends on that.
    WriteFile(m_Root / "push/pushstrategy.lua", kPushHooksStrategy);
    ASSERT_TRUE(SStartPushEnv(m_Root.path().c_str()));
    ASSERT_NE(SGetPushEnv(), nullptr);

    plat::Application::Instance().EnterBackground();
    ASSERT_EQ(Planned().size(), 1u);
    EXPECT_EQ(Planned()[0].repeat, plat::RepeatInterval::Day);
    EXPECT_EQ(Planned()[0].alertBody, "\xe4\xbd\xa0\xe5\xa5\xbd");
    EXPECT_EQ(Planned()[0].badgeNumber, 1);

    // Entering the background again replaces the plan instead of adding to it.
    plat::Application::Instance().EnterForeground();
    EXPECT_TRUE(Planned().empty());
    plat::Application::Instance().EnterBackground();
    EXPECT_EQ(Planned().size(), 1u);
    plat::Application::Instance().EnterForeground();
    EXPECT_TRUE(Planned().empty());

    const std::string log = ReadFile(m_Root / "push/sys.log");
    const size_t reloading = log.find("Service reloading..");
    const size_t loaded = log.find("strategy loaded");
    const size_t done = log.find("Service reload done..");
    ASSERT_NE(reloading, std::string::npos) << log;
    ASSERT_NE(loaded, std::string::npos) << log;
    ASSERT_NE(done, std::string::npos) << log;
    EXPECT_LT(reloading, loaded);
    EXPECT_LT(loaded, done);
    // Three lines: the empty print and print's own line breaks write nothing.
    size_t lines = 0;
    // The comparison adds 1 for a line break and 0 for other characters. The three lines are the
    // two service messages and "strategy loaded".
    for (char ch : log)
        lines += ch == '\n';
    EXPECT_EQ(lines, 3u) << log;
}

TEST_F(PushHooksTest, ScheduleMethodRunsTheScriptsSchedule)
{
    // The appended Lua keeps the first Schedule in the local s and wraps it. The wrapper still
    // calls s, so the plan count below shows that the bound method looked up the script's current
    // function.
    WriteFile(m_Root / "push/pushstrategy.lua",
              std::string(kPushHooksStrategy) + "calls = 0\nlocal s = G_Push.Schedule\n"
                                       "G_Push.Schedule = function(self) calls = calls + 1 s(self) end\n");
    ASSERT_TRUE(SStartPushEnv(m_Root.path().c_str()));
    IScriptEnv* env = SGetPushEnv()->m_pEnv;
    // The bound method of the service runs the same schedule step.
    ASSERT_TRUE(env->DoString("SPushService.Schedule(G_Push)"));
    EXPECT_EQ(Planned().size(), 1u);
}

TEST_F(PushHooksTest, WithoutEnvironmentHooksDoNothing)
{
    // No environment is started here. The notification planned by hand must survive both
    // transitions, although becoming active with an environment would cancel it. The closing
    // G_Push call with null merely has to return.
    plat::LocalNotification n;
    n.alertBody = "kept";
    plat::LocalNotifications::Instance().Schedule(n);
    plat::Application::Instance().EnterBackground();
    plat::Application::Instance().EnterForeground();
    EXPECT_EQ(Planned().size(), 1u);
    G_Push(nullptr);
}

TEST_F(PushHooksTest, ScriptWithoutScheduleOrWithErrorsChangesNothing)
{
    const char* const scripts[] = {
        "x = 1\n",                            // no Schedule
        "G_Push.Schedule = function(self) error('boom') end\n",
        "this is not lua\n",
    };
    // Each pass starts a new environment over the one before, without a release in between. The
    // start succeeds even for text that does not parse as Lua, so a script error does not count as
    // a failed start.
    for (const char* script : scripts) {
        WriteFile(m_Root / "push/pushstrategy.lua", script);
        ASSERT_TRUE(SStartPushEnv(m_Root.path().c_str())) << script;
        plat::LocalNotification n;
        // The reset and the hand-made plan come after the start, so nothing done while loading can
        // affect the count. One plan left after EnterBackground means the failed schedule neither
        // cleared nor added any; becoming active then cancels it without help from the script.
        plat::LocalNotifications::Instance().Reset();
        plat::LocalNotifications::Instance().Schedule(n);
        plat::Application::Instance().EnterBackground();
        EXPECT_EQ(Planned().size(), 1u) << script;
        plat::Application::Instance().EnterForeground();
        EXPECT_TRUE(Planned().empty()) << script;
    }
}

TEST_F(PushHooksTest, MissingDataFolderLeavesTheScriptUnrun)
{
    // The folder is never created. The start still returns true and the environment exists, but
    // without a log, and entering the background plans nothing.
    ASSERT_TRUE(SStartPushEnv((m_Root / "missing").c_str()));
    ASSERT_NE(SGetPushEnv(), nullptr);
    EXPECT_EQ(SGetPushEnv()->m_pLog, nullptr);
    plat::Application::Instance().EnterBackground();
    EXPECT_TRUE(Planned().empty());
}

}  // namespace

// The application services facade: forwarding, display settings and the unguarded two.
#include <gtest/gtest.h>

#include "tests/ui/gameui/services/recording_app_helper.h"
#include "ui/gameui/services/app_controller.h"

namespace {

using services_test::RecordingAppHelper;

// Drives the application services facade against a recording helper and checks both what reaches
// the helper and what the facade returns. The fixture attaches the helper before each test; a test
// then sets the helper's answers, calls the facade and reads the recorded calls or the returned
// settings. The last test uses a bare facade with no helper attached, to pin the values it falls
// back to.
class AppFacade : public ::testing::Test {
protected:
    void SetUp() override { m_App.SetAppServices(&m_Helper); }
    RecordingAppHelper m_Helper;
    SUIAppController m_App;
};

// AppBreak returns its argument plus one by itself, and neither call leaves a record in the
// helper.
TEST_F(AppFacade, AppBreakAndClipboardReachNothing)
{
    EXPECT_EQ(m_App.AppBreak(41), 42);
    m_App.CopyStringToClipboard("text");
    EXPECT_TRUE(m_Helper.calls.empty());
}

TEST_F(AppFacade, CurrentSettingsTakeEveryFieldAndBoundTheQuality)
{
    m_Helper.answers = {{"GetDisplayQuality", 1}, {"IsFullScreen", 1},        {"GetMusicVolumeFactor", 60},
                        {"GetSoundVolumeFactor", 70}, {"GetMouseSensitivity", 3}, {"GetMainVolume", 90}};
    m_Helper.displayWidth = 1136;
    m_Helper.displayHeight = 640;
    // Argument 0 asks for the current settings, gathered from the helper's separate queries.
    const SDisplaySettings& d = m_App.GetDisplaySettings(0);
    EXPECT_EQ(d.enQuality, 1);
    EXPECT_EQ(d.bFullScreen, 1u);
    EXPECT_EQ(d.uWidth, 1136u);
    EXPECT_EQ(d.uHeight, 640u);
    EXPECT_EQ(d.nMusicVolume, 60);
    EXPECT_EQ(d.nSoundVolume, 70);
    EXPECT_EQ(d.nMouseSensitivity, 3);
    EXPECT_EQ(d.nMainVolume, 90);
    // Answers of 4 or more, negative ones included, read as normal quality.
    for (int64_t q : {7, 4, -1}) {
        m_Helper.answers["GetDisplayQuality"] = q;
        EXPECT_EQ(m_App.GetDisplaySettings(0).enQuality, 2) << q;
    }
    // 3 is the highest quality that passes through unchanged.
    m_Helper.answers["GetDisplayQuality"] = 3;
    EXPECT_EQ(m_App.GetDisplaySettings(0).enQuality, 3);
}

// Argument 1 asks for the defaults. The helper offers 3 as the default quality, yet the result
// stays at 0, and full screen stays at 1; sizes, volumes and sensitivity come from the defaults.
TEST_F(AppFacade, DefaultsKeepQualityAndFullScreen)
{
    m_Helper.answers = {{"GetDisplayQuality", 0}, {"IsFullScreen", 1}};
    m_App.GetDisplaySettings(0);
    m_Helper.defaults[0] = 3;
    m_Helper.defaults[1] = 800;
    m_Helper.defaults[2] = 480;
    m_Helper.defaults[3] = 100;
    m_Helper.defaults[4] = 90;
    m_Helper.defaults[5] = 80;
    m_Helper.defaults[6] = 5;
    const SDisplaySettings& d = m_App.GetDisplaySettings(1);
    // Repeated calls return the same object, so a caller that needs an old value must copy it
    // before asking again.
    EXPECT_EQ(&d, &m_App.GetDisplaySettings(1));
    EXPECT_EQ(d.enQuality, 0);
    EXPECT_EQ(d.bFullScreen, 1u);
    EXPECT_EQ(d.uWidth, 800u);
    EXPECT_EQ(d.uHeight, 480u);
    EXPECT_EQ(d.nMusicVolume, 100);
    EXPECT_EQ(d.nSoundVolume, 90);
    EXPECT_EQ(d.nMainVolume, 80);
    EXPECT_EQ(d.nMouseSensitivity, 5);
}

// SDKPayment takes five values here and pads the other six with empty strings, and BeginCapture
// passes on its first argument but not the 8.
TEST_F(AppFacade, ArgumentsPassOnUnchanged)
{
    m_App.SDKPayment("1", "2", "3", "4", "5");
    m_App.SetStringConfig("LoginInfo", "Account", "tester");
    m_App.SetUIntConfig("GameConfigs", "MusicVolume", 80);
    m_App.OpenIE("http://x", 1);
    m_App.SetIEWindowRect(1, 2, 3, 4);
    m_App.BeginCapture(7, 8);
    // An assertion that stops the test, since the indexing below needs all six records.
    ASSERT_EQ(m_Helper.calls.size(), 6u);
    EXPECT_EQ(m_Helper.calls[0].op, "SDKPayment");
    EXPECT_EQ(m_Helper.calls[0].args,
              (std::vector<std::string>{"1", "2", "3", "4", "5", "", "", "", "", "", ""}));
    EXPECT_EQ(m_Helper.calls[1].args, (std::vector<std::string>{"LoginInfo", "Account", "tester"}));
    EXPECT_EQ(m_Helper.calls[2].args, (std::vector<std::string>{"GameConfigs", "MusicVolume", "80"}));
    EXPECT_EQ(m_Helper.calls[3].args, (std::vector<std::string>{"http://x", "1"}));
    EXPECT_EQ(m_Helper.calls[4].args, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(m_Helper.calls[5].args, (std::vector<std::string>{"7"}));

    // The helper's 5 comes back as 1: the facade reduces the flag to 0 or 1.
    m_Helper.answers["IsMute"] = 5;
    EXPECT_EQ(m_App.IsMute(), 1u);
    m_Helper.text = "acc";
    EXPECT_EQ(m_App.Account(), "acc");
}

// A plain TEST, so no fixture attaches a helper. Queries give 0 or an empty string, and Exit and
// SaveConfigs must simply return.
TEST(AppFacadeAlone, WithoutServicesEverythingIsQuiet)
{
    SUIAppController app;
    EXPECT_EQ(app.IsMute(), 0u);
    EXPECT_EQ(app.WhetherFirstPlays(), 0u);
    EXPECT_EQ(app.Account(), "");
    EXPECT_EQ(app.GetAppType(), 0);
    app.Exit();
    app.SaveConfigs();
    const SDisplaySettings& d = app.GetDisplaySettings(0);
    EXPECT_EQ(d.enQuality, 0);
    EXPECT_EQ(d.uWidth, 0u);
    // The position is kept in the facade itself, so it works without a helper.
    app.SetViewUpPos(120);
    EXPECT_EQ(app.GetViewUpPos(), 120);
    EXPECT_EQ(SUIAppController::Instance(), SUIAppController::Instance());
}

}  // namespace

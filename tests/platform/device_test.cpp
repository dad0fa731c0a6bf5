// Device facts from settings and defaults, the settings file, reachability modes, services.
#include "platform/device.h"

#include <gtest/gtest.h>

#include "platform/reachability.h"
#include "tests/support/temp_dir.h"

namespace {

// Feeds hand-built settings into the platform layer and checks the device facts, reachability,
// folders and simulated services that come out. Most tests fill a plat::Settings through Set or
// LoadText, pass it to ReadDeviceFacts, Reachability or StandardFolder, and compare the result
// with the defaults or the given values. The service test and the environment test touch
// process-wide state instead, so they compare against an earlier count, look at the last entry, or
// remove what they added.
TEST(DeviceFacts, DefaultsAreARetinaLandscapePhone) {
    plat::Settings s;
    s.Set("ZNV_DEVICE_ID", "TEST-ID");
    plat::DeviceFacts f = plat::ReadDeviceFacts(s);
    EXPECT_EQ(f.screenWidth, 568.0f);
    EXPECT_EQ(f.screenHeight, 320.0f);
    EXPECT_EQ(f.screenScale, 2.0f);
    EXPECT_EQ(f.PixelWidth(), 1136);
    EXPECT_EQ(f.PixelHeight(), 640);
    EXPECT_EQ(f.idiom, plat::DeviceIdiom::Phone);
    EXPECT_EQ(f.model, "iPhone");
    EXPECT_EQ(f.systemName, "iPhone OS");
    EXPECT_EQ(f.systemVersion, "7.0");
    EXPECT_EQ(f.deviceId, "TEST-ID");
    EXPECT_EQ(f.battery, plat::BatteryState::Full);
    EXPECT_EQ(f.batteryLevel, 1.0f);
    EXPECT_EQ(f.orientation, plat::Orientation::LandscapeRight);
    EXPECT_EQ(f.keyboardHeight, 162);
    EXPECT_FALSE(f.jailbroken);
}

TEST(DeviceFacts, DefaultIdentifierHasTheUuidShape) {
    plat::DeviceFacts f = plat::ReadDeviceFacts(plat::Settings());
    ASSERT_EQ(f.deviceId.size(), 36u);
    // A UUID is written as groups of 8, 4, 4, 4 and 12 characters, so the hyphens stand at 8,
    // 8+1+4 = 13, 18 and 23, and the whole is 36 long. The size is asserted first so that these
    // indexes stay inside the string.
    for (size_t i : {8u, 13u, 18u, 23u}) EXPECT_EQ(f.deviceId[i], '-');
}

TEST(DeviceFacts, SettingsChangeTheFacts) {
    plat::Settings s;
    s.Set("ZNV_SCREEN_WIDTH", "320");  // portrait bounds still give landscape pixels
    s.Set("ZNV_SCREEN_HEIGHT", "480");
    s.Set("ZNV_SCREEN_SCALE", "1");
    s.Set("ZNV_DEVICE_IDIOM", "pad");
    s.Set("ZNV_SYSTEM_VERSION", "6.1");
    s.Set("ZNV_BATTERY_STATE", "charging");
    s.Set("ZNV_BATTERY_LEVEL", "0.42");
    s.Set("ZNV_MAC_ADDRESS", "AA:BB:CC:DD:EE:FF");
    plat::DeviceFacts f = plat::ReadDeviceFacts(s);
    EXPECT_EQ(f.PixelWidth(), 480);
    EXPECT_EQ(f.PixelHeight(), 320);
    EXPECT_EQ(f.idiom, plat::DeviceIdiom::Pad);
    // No key here names the model: it follows from the idiom, as "iPhone" does for the default
    // phone.
    EXPECT_EQ(f.model, "iPad");
    EXPECT_EQ(f.systemVersion, "6.1");
    EXPECT_EQ(f.battery, plat::BatteryState::Charging);
    EXPECT_FLOAT_EQ(f.batteryLevel, 0.42f);
    EXPECT_EQ(f.macAddress, "AA:BB:CC:DD:EE:FF");
    EXPECT_FALSE(f.jailbroken);
}

TEST(DeviceFacts, BadValuesFallBackToDefaults) {
    plat::Settings s;
    // The bad values fail in different ways: "two" is no number, "-5" is a number but no width,
    // and "12x" has text after its digits.
    s.Set("ZNV_SCREEN_SCALE", "two");
    s.Set("ZNV_SCREEN_WIDTH", "-5");
    s.Set("ZNV_BATTERY_STATE", "unknown");
    s.Set("ZNV_BATTERY_LEVEL", "0.5");
    s.Set("ZNV_KEYBOARD_HEIGHT", "12x");
    plat::DeviceFacts f = plat::ReadDeviceFacts(s);
    EXPECT_EQ(f.screenScale, 2.0f);
    EXPECT_EQ(f.screenWidth, 568.0f);
    EXPECT_EQ(f.batteryLevel, -1.0f);  // an unknown state has no level
    EXPECT_EQ(f.keyboardHeight, 162);
}

TEST(DeviceFacts, ScreensNoDeviceHasFallBackToDefaults) {
    // A settings file's numbers that give no screen: not finite (no number: the default), beyond
    // a float, below a point, or a picture larger than any surface the renderer makes.
    struct Case {
        const char *width, *height, *scale;
        // Width and height fall back one by one, while the scale has two outcomes. A scale that is
        // not finite gives the default 2, but a finite one whose picture is too large gives 1:
        // 8192 x 4 = 32768 is over 16384 and drops to 1, while 1024 x 16 = 16384 just fits and is
        // kept.
        float wantWidth, wantHeight, wantScale;
    } cases[] = {
        {"nan", "320", "2", 568, 320, 2},
        {"568", "-nan", "2", 568, 320, 2},
        {"inf", "infinity", "2", 568, 320, 2},
        {"1e300", "1e39", "2", 568, 320, 2},
        {"100000", "320", "2", 568, 320, 2},
        {"568", "320", "nan", 568, 320, 2},
        {"568", "320", "inf", 568, 320, 2},
        {"568", "320", "1e300", 568, 320, 1},
        {"568", "320", "1e6", 568, 320, 1},
        {"8192", "4096", "4", 8192, 4096, 1},
        {"1024", "768", "16", 1024, 768, 16},
        {"0x1p3", "1e-30", "2", 8, 320, 2},
    };
    for (const Case& c : cases) {
        plat::Settings s;
        // The values go in as lines of text, so the number parsing of a real settings file is
        // tested along with the screen limits.
        s.LoadText(std::string("ZNV_SCREEN_WIDTH=") + c.width + "\nZNV_SCREEN_HEIGHT=" + c.height +
                       "\nZNV_SCREEN_SCALE=" + c.scale + "\nZNV_DEVICE_ID=T\nZNV_MAC_ADDRESS=M\n",
                   false);
        plat::DeviceFacts f = plat::ReadDeviceFacts(s);
        const std::string what = std::string(c.width) + " x " + c.height + " at " + c.scale;
        EXPECT_EQ(f.screenWidth, c.wantWidth) << what;
        EXPECT_EQ(f.screenHeight, c.wantHeight) << what;
        EXPECT_EQ(f.screenScale, c.wantScale) << what;
        EXPECT_GT(f.PixelWidth(), 0) << what;
        EXPECT_LE(f.PixelWidth(), 16384) << what;
        EXPECT_GT(f.PixelHeight(), 0) << what;
    }
}

TEST(Settings, NumbersThatAreNotFiniteGiveTheDefault) {
    plat::Settings s;
    // 1e400 is beyond a double and so counts as not finite, while -1e300 is a valid double and
    // comes back unchanged. The tighter limit of a float belongs to ReadDeviceFacts, which turns a
    // width of 1e300 into the default.
    s.LoadText("A=nan\nB=-inf\nC=INFINITY\nD=1e400\nE=2.5\nF=-1e300\n", false);
    for (const char* key : {"A", "B", "C", "D"}) EXPECT_EQ(s.GetDouble(key, 7.0), 7.0) << key;
    EXPECT_EQ(s.GetDouble("E", 7.0), 2.5);
    EXPECT_EQ(s.GetDouble("F", 7.0), -1e300);
}

TEST(Settings, FileLinesAndTheEnvironmentWins) {
    znvtest::TempDir dir;
    // The text mixes CRLF and LF endings, spaces around a key and its value, both comment signs, a
    // line without '=' and a line with an empty key. None of these may stop the lines after them
    // from being read.
    znvtest::WriteFile(dir / "plat.ini",
                       "# comment\r\n ZNV_SCREEN_SCALE = 3 \r\n; other\nnot a line\nZNV_NETWORK=none\nZNV_NETWORK=cellular\n=x\n");
    plat::Settings s;
    s.Set("ZNV_SCREEN_SCALE", "1");  // as if from the environment
    // With true, a key held before the load keeps its value, so the file's 3 does not replace 1.
    // That does not protect a key set by an earlier line of the same file.
    ASSERT_TRUE(s.LoadFile(dir / "plat.ini", true));
    EXPECT_EQ(s.GetInt("ZNV_SCREEN_SCALE", 0), 1);
    EXPECT_EQ(s.GetString("ZNV_NETWORK", ""), "cellular");  // the last line wins
    EXPECT_FALSE(s.Has(""));
    EXPECT_FALSE(s.LoadFile(dir / "missing.ini", true));
    plat::Settings t;
    t.LoadText("ZNV_WINDOW=yes\nZNV_OPEN_URL=off\nZNV_X=maybe\n", false);
    // The first two defaults are the opposite of the expected answers, so the answers must come
    // from the text. "maybe" is neither yes nor no and gives the default.
    EXPECT_TRUE(t.GetBool("ZNV_WINDOW", false));
    EXPECT_FALSE(t.GetBool("ZNV_OPEN_URL", true));
    EXPECT_TRUE(t.GetBool("ZNV_X", true));
}

TEST(Settings, ProcessSettingsReadTheEnvironment) {
    // The variable has to be set before FromEnvironment runs, and is removed afterwards so that
    // later tests in this process do not see it.
    setenv("ZNV_TEST_ONLY_KEY", "17", 1);
    EXPECT_EQ(plat::Settings::FromEnvironment().GetInt("ZNV_TEST_ONLY_KEY", 0), 17);
    unsetenv("ZNV_TEST_ONLY_KEY");
}

TEST(Reachability, ForcedModesAndTheNetworkState) {
    struct Case {
        const char* mode;
        bool wifi, internet;
        plat::NetworkState state;
    } cases[] = {
        {"none", false, false, plat::kNetNone},
        {"wifi", true, true, plat::kNetWifi},
        {"cellular", false, true, plat::kNetCellular},
    };
    for (const Case& c : cases) {
        plat::Settings s;
        s.Set("ZNV_NETWORK", c.mode);
        plat::Reachability r(s);
        EXPECT_EQ(r.LocalWifiReachable(), c.wifi) << c.mode;
        EXPECT_EQ(r.InternetReachable(), c.internet) << c.mode;
        EXPECT_EQ(r.CurrentState(), c.state) << c.mode;
    }
    // The braces matter: with parentheses this line would declare a function instead of an object.
    plat::Reachability automatic{plat::Settings()};
    // Without a forced mode the state depends on the machine running the test, so the expected
    // value is worked out from the host. Cellular comes only from the setting.
    EXPECT_EQ(automatic.CurrentState(), plat::Reachability::HostHasNetwork() ? plat::kNetWifi : plat::kNetNone);
}

TEST(Folders, SettingsAndDefaults) {
    plat::Settings s;
    s.Set("ZNV_APP_SUPPORT_DIR", "/data/app/");
    EXPECT_EQ(plat::StandardFolder(plat::Folder::AppSupport, s), "/data/app");
    // Documents has no key of its own set here, so it is placed under the app support folder,
    // whose trailing slash has already been dropped.
    EXPECT_EQ(plat::StandardFolder(plat::Folder::Documents, s), "/data/app/Documents");
    s.Set("ZNV_BUNDLE_DIR", "/bundle");
    EXPECT_EQ(plat::StandardFolder(plat::Folder::Bundle, s), "/bundle");
    EXPECT_FALSE(plat::StandardFolder(plat::Folder::Caches, s).empty());
    EXPECT_NE(plat::StandardFolder(plat::Folder::Bundle, plat::Settings()), "");
}

TEST(DeviceServices, MotionVibrationUrlsAndAudioSession) {
    plat::MotionManager m;
    EXPECT_FALSE(m.AccelerometerAvailable());
    m.StartAccelerometerUpdates();
    plat::Acceleration a;
    EXPECT_FALSE(m.LatestSample(&a));  // no sample: pitch and roll stay 0

    // The counter covers the whole process, so only its growth is checked.
    uint32_t before = plat::VibrationCount();
    plat::Vibrate();
    EXPECT_EQ(plat::VibrationCount(), before + 1);

    plat::OpenSystemUrl("https://example.invalid/app");
    EXPECT_EQ(plat::OpenedSystemUrls().back(), "https://example.invalid/app");

    std::vector<int> types;
    plat::AudioSession& session = plat::AudioSession::Instance();
    // The listener holds a reference to the local vector, and the session outlives this test, so
    // it must be removed before the vector goes away. The interruption after the removal must add
    // nothing to the list.
    int id = session.AddInterruptionListener([&](int t) { types.push_back(t); });
    session.SimulateInterruption(1);
    session.SimulateInterruption(0);
    session.RemoveInterruptionListener(id);
    session.SimulateInterruption(1);
    EXPECT_EQ(types, (std::vector<int>{1, 0}));
}

}  // namespace

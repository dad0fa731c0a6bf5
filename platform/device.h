// Device facts, standard folders and small device services (battery, motion, vibration, URLs).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/settings.h"

namespace plat {

enum class DeviceIdiom { Phone = 0, Pad = 1 };
enum class BatteryState { Unknown = 0, Unplugged = 1, Charging = 2, Full = 3 };
// Interface orientations with their platform numbers.
enum class Orientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeRight = 3, LandscapeLeft = 4 };

// What the device tells about itself. Settings (see settings.h) and their defaults:
//   ZNV_SCREEN_WIDTH, ZNV_SCREEN_HEIGHT  main screen bounds in points (568, 320)
//   ZNV_SCREEN_SCALE                     points to pixels (2)
//   ZNV_DEVICE_IDIOM                     "phone" or "pad" (phone)
//   ZNV_DEVICE_MODEL                     ("iPhone", or "iPad" on a pad)
//   ZNV_SYSTEM_NAME, ZNV_SYSTEM_VERSION  ("iPhone OS", "7.0")
//   ZNV_DEVICE_ID                        (this machine's /etc/machine-id written as an upper-case
//                                         UUID; all zeros when there is none)
//   ZNV_MAC_ADDRESS                      (the link address of the first non-loopback
//                                         interface, "%02X:...", empty when none)
//   ZNV_BATTERY_STATE                    "unknown", "unplugged", "charging", "full" (full)
//   ZNV_BATTERY_LEVEL                    0.0 to 1.0 (1.0; -1.0 when the state is unknown)
//   ZNV_ORIENTATION                      "landscape-right" or "landscape-left" (right)
//   ZNV_KEYBOARD_HEIGHT                  points the on-screen keyboard covers (162)
// The device is never reported as jailbroken.
// The largest picture side the renderer makes a surface of.
inline constexpr int kMaxScreenPixels = 16384;

struct DeviceFacts {
    float screenWidth = 568;
    float screenHeight = 320;
    float screenScale = 2;
    DeviceIdiom idiom = DeviceIdiom::Phone;
    std::string model = "iPhone";
    std::string systemName = "iPhone OS";
    std::string systemVersion = "7.0";
    std::string deviceId;
    std::string macAddress;
    BatteryState battery = BatteryState::Full;
    float batteryLevel = 1.0f;
    Orientation orientation = Orientation::LandscapeRight;
    int keyboardHeight = 162;
    bool jailbroken = false;

    // Pixels of the landscape screen: scale times the longer / shorter side, truncated. A side
    // outside 1 to kMaxScreenPixels points falls back to its default, and a scale that is not
    // positive or makes the longer side more than kMaxScreenPixels pixels to 1.
    int PixelWidth() const;
    int PixelHeight() const;
};

// Facts from the given settings. Any thread.
DeviceFacts ReadDeviceFacts(const Settings& settings);
// The process's facts, from Settings::Process(), read once. Any thread.
const DeviceFacts& Device();

// Standard folders (no trailing '/'; not created here). Settings and defaults:
//   ZNV_CACHES_DIR       ($XDG_CACHE_HOME or $HOME/.cache) + "/znv"
//   ZNV_APP_SUPPORT_DIR  ($XDG_DATA_HOME or $HOME/.local/share) + "/znv"
//   ZNV_DOCUMENTS_DIR    the application support folder + "/Documents"
//   ZNV_BUNDLE_DIR       the folder of the running program (the shipped resources)
//   ZNV_TMP_DIR          the application support folder + "/tmp" (the app's temporary folder)
enum class Folder { Caches, AppSupport, Documents, Bundle, Temporary };
std::string StandardFolder(Folder folder, const Settings& settings = Settings::Process());

// The accelerometer: none on this platform, so pitch and roll stay 0. Main thread only.
struct Acceleration {
    double x = 0, y = 0, z = 0;  // g
};
class MotionManager {
public:
    bool AccelerometerAvailable() const { return false; }
    void SetAccelerometerUpdateInterval(double seconds) { m_Interval = seconds; }
    void StartAccelerometerUpdates() { m_Started = true; }
    bool IsStarted() const { return m_Started; }
    // False: there is never a sample.
    bool LatestSample(Acceleration* out) const { return false; }

private:
    double m_Interval = 0;
    bool m_Started = false;
};

// The vibration alert: counted only. Any thread.
void Vibrate();
uint32_t VibrationCount();

// Opening an address with the system (browser, or the app that owns the scheme). Recorded;
// with ZNV_OPEN_URL=1 also handed to xdg-open (started directly, no shell). Main thread.
void OpenSystemUrl(const std::string& url);
std::vector<std::string> OpenedSystemUrls();

// The application's string table: "key=value" lines (UTF-8) of the file named by
// ZNV_STRINGS_FILE, default "<bundle>/Localizable.strings". A key without an entry stands
// for itself. Any thread after the first call.
std::string LocalizedString(const std::string& key);

// The audio session: category, activation and interruptions (1 began, 0 ended), which tests
// or the desktop raise through SimulateInterruption. Main thread only.
class AudioSession {
public:
    static AudioSession& Instance();
    void SetCategory(const std::string& category) { m_Category = category; }
    const std::string& Category() const { return m_Category; }
    // False while a test makes activation fail (FailActivations), as a busy device would.
    bool SetActive(bool active);
    // Test hook: the next count activations fail.
    void FailActivations(int count) { m_FailActivations = count; }
    bool IsActive() const { return m_Active; }
    // Returns an id for RemoveInterruptionListener.
    int AddInterruptionListener(std::function<void(int type)> listener);
    void RemoveInterruptionListener(int id);
    void SimulateInterruption(int type);
    // Route changes, with the platform's reason numbers.
    enum RouteChangeReason { kRouteNewDevice = 1, kRouteOldDeviceUnavailable = 2, kRouteCategoryChange = 3 };
    int AddRouteChangeListener(std::function<void(int reason)> listener);
    void SimulateRouteChange(int reason);
    // Output forced to the loudspeaker (rather than the receiver).
    void OverrideOutputToSpeaker(bool speaker) { m_bSpeaker = speaker; }
    bool IsOutputOverriddenToSpeaker() const { return m_bSpeaker; }

private:
    std::string m_Category = "ambient";
    bool m_Active = false;
    bool m_bSpeaker = false;
    int m_LastId = 0;
    int m_FailActivations = 0;
    std::vector<std::pair<int, std::function<void(int)>>> m_Listeners;
    std::vector<std::pair<int, std::function<void(int)>>> m_RouteListeners;
};

// The proximity sensor: reports the user close (phone at the ear) or not, only while
// monitoring is on; tests or the desktop raise changes through SimulateProximity. Main thread only.
class ProximityMonitor {
public:
    static ProximityMonitor& Instance();
    void SetMonitoringEnabled(bool on);
    bool IsMonitoringEnabled() const { return m_bEnabled; }
    bool ProximityState() const { return m_bClose; }
    // Returns an id for RemoveObserver; observers hear each change of state.
    int AddObserver(std::function<void(bool close)> observer);
    void RemoveObserver(int id);
    void SimulateProximity(bool close);

private:
    bool m_bEnabled = false;
    bool m_bClose = false;
    int m_LastId = 0;
    std::vector<std::pair<int, std::function<void(bool)>>> m_Observers;
};

}  // namespace plat

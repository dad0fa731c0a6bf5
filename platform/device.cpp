// Device facts from settings, standard folders and the small device services.
#include "platform/device.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <spawn.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

// Turns settings into the facts, folders and strings that describe the device, falling back to
// fixed defaults or to lookups on the machine when a setting is missing. The process-wide facts
// and the string table are built on first use and then kept, so settings have to be in place
// before that. The service calls mostly record what was asked of them: vibrations are counted and
// addresses listed, and only a setting lets an address reach the desktop. The audio session and
// the proximity monitor hold state plus listener lists, and their Simulate methods change that
// state first and then call the listeners.
extern char** environ;

namespace plat {

namespace {

// Keeps only the hex digits, upper-cased, and cuts them 8-4-4-4-12, so
// 0123456789abcdef0123456789abcdef gives 01234567-89AB-CDEF-0123-456789ABCDEF. A missing file or
// any other digit count gives the all-zero form, so callers get a well-formed id either way.
std::string MachineIdAsUuid() {
    std::ifstream in("/etc/machine-id");
    std::string id;
    if (in) std::getline(in, id);
    std::string hex;
    for (char c : id)
        if (std::isxdigit(static_cast<unsigned char>(c))) hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (hex.size() != 32) return "00000000-0000-0000-0000-000000000000";
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
}

std::string FirstLinkAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return "";
    // Sorted by interface name, so the result doesn't depend on the order the system lists them
    // in: eth0 wins over wlan0.
    std::map<std::string, std::string> byName;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // Entries may carry no address at all, so the null test has to come before the family is
        // read.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || (a->ifa_flags & IFF_LOOPBACK)) continue;
        const sockaddr_ll* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        if (ll->sll_halen != 6) continue;
        char text[32];
        std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", ll->sll_addr[0], ll->sll_addr[1],
                      ll->sll_addr[2], ll->sll_addr[3], ll->sll_addr[4], ll->sll_addr[5]);
        byName.emplace(a->ifa_name, text);
    }
    freeifaddrs(list);
    return byName.empty() ? "" : byName.begin()->second;
}

std::string ProgramFolder() {
    char buf[4096];
    // readlink adds no terminating NUL, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// The variable counts only when it holds an absolute path, and it is then returned without
// homeSuffix; the suffix belongs to the HOME or /tmp fallback.
std::string HomeBased(const char* xdgVar, const char* homeSuffix) {
    const char* x = std::getenv(xdgVar);
    if (x && *x == '/') return x;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + homeSuffix;
}

// Stops at one character so that the root folder stays "/".
std::string StripSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

// The longer side is the width whichever way the settings give them: 320 x 568 at scale 2 still
// yields 1136 here and 640 in PixelHeight.
int DeviceFacts::PixelWidth() const {
    float l = screenWidth > screenHeight ? screenWidth : screenHeight;
    return static_cast<int>(l * screenScale);
}

int DeviceFacts::PixelHeight() const {
    float s = screenWidth > screenHeight ? screenHeight : screenWidth;
    return static_cast<int>(s * screenScale);
}

DeviceFacts ReadDeviceFacts(const Settings& settings) {
    DeviceFacts f;
    // Checked as doubles, before a float could overflow: a side from one point to the largest
    // picture, and a scale that keeps the picture within it.
    double width = settings.GetDouble("ZNV_SCREEN_WIDTH", 568);
    double height = settings.GetDouble("ZNV_SCREEN_HEIGHT", 320);
    // Written as a negated range test so that NaN, which fails every comparison, also takes the
    // default.
    if (!(width >= 1 && width <= kMaxScreenPixels)) width = 568;
    if (!(height >= 1 && height <= kMaxScreenPixels)) height = 320;
    double scale = settings.GetDouble("ZNV_SCREEN_SCALE", 2);
    // The longer side decides. Falling back to 1 keeps the limit, since both sides were checked
    // against it above.
    if (!(scale > 0 && (width > height ? width : height) * scale <= kMaxScreenPixels)) scale = 1;
    f.screenWidth = static_cast<float>(width);
    f.screenHeight = static_cast<float>(height);
    f.screenScale = static_cast<float>(scale);
    std::string idiom = settings.GetString("ZNV_DEVICE_IDIOM", "phone");
    f.idiom = strcasecmp(idiom.c_str(), "pad") == 0 ? DeviceIdiom::Pad : DeviceIdiom::Phone;
    f.model = settings.GetString("ZNV_DEVICE_MODEL", f.idiom == DeviceIdiom::Pad ? "iPad" : "iPhone");
    f.systemName = settings.GetString("ZNV_SYSTEM_NAME", "iPhone OS");
    f.systemVersion = settings.GetString("ZNV_SYSTEM_VERSION", "7.0");
    // Has is asked first so that the machine is searched only when the setting is absent.
    f.deviceId = settings.Has("ZNV_DEVICE_ID") ? settings.GetString("ZNV_DEVICE_ID", "") : MachineIdAsUuid();
    f.macAddress = settings.Has("ZNV_MAC_ADDRESS") ? settings.GetString("ZNV_MAC_ADDRESS", "") : FirstLinkAddress();
    std::string battery = settings.GetString("ZNV_BATTERY_STATE", "full");
    if (strcasecmp(battery.c_str(), "unknown") == 0) f.battery = BatteryState::Unknown;
    else if (strcasecmp(battery.c_str(), "unplugged") == 0) f.battery = BatteryState::Unplugged;
    else if (strcasecmp(battery.c_str(), "charging") == 0) f.battery = BatteryState::Charging;
    else f.battery = BatteryState::Full;
    double level = settings.GetDouble("ZNV_BATTERY_LEVEL", f.battery == BatteryState::Unknown ? -1.0 : 1.0);
    // An unknown state forces -1 even over a configured level; other states clamp, so 1.7 becomes
    // 1 and -0.5 becomes 0.
    if (f.battery == BatteryState::Unknown) level = -1.0;
    else if (level < 0) level = 0;
    else if (level > 1) level = 1;
    f.batteryLevel = static_cast<float>(level);
    std::string orient = settings.GetString("ZNV_ORIENTATION", "landscape-right");
    f.orientation = strcasecmp(orient.c_str(), "landscape-left") == 0 ? Orientation::LandscapeLeft
                                                                       : Orientation::LandscapeRight;
    f.keyboardHeight = settings.GetInt("ZNV_KEYBOARD_HEIGHT", 162);
    if (f.keyboardHeight < 0) f.keyboardHeight = 0;
    f.jailbroken = false;
    return f;
}

// Read once, on the first call; later changes to the settings don't show here.
const DeviceFacts& Device() {
    static const DeviceFacts facts = ReadDeviceFacts(Settings::Process());
    return facts;
}

std::string StandardFolder(Folder folder, const Settings& settings) {
    // Worked out before the switch because Documents and Temporary default to folders below it:
    // moving it moves them too, unless they have settings of their own.
    std::string appSupport =
        StripSlash(settings.GetString("ZNV_APP_SUPPORT_DIR", HomeBased("XDG_DATA_HOME", "/.local/share") + "/znv"));
    switch (folder) {
    case Folder::Caches:
        return StripSlash(settings.GetString("ZNV_CACHES_DIR", HomeBased("XDG_CACHE_HOME", "/.cache") + "/znv"));
    case Folder::AppSupport:
        return appSupport;
    case Folder::Documents:
        return StripSlash(settings.GetString("ZNV_DOCUMENTS_DIR", appSupport + "/Documents"));
    case Folder::Bundle:
        return StripSlash(settings.GetString("ZNV_BUNDLE_DIR", ProgramFolder()));
    case Folder::Temporary:
        return StripSlash(settings.GetString("ZNV_TMP_DIR", appSupport + "/tmp"));
    }
    return appSupport;
}

namespace {
std::atomic<uint32_t> g_Vibrations{0};
std::mutex g_UrlMutex;
std::vector<std::string> g_Urls;
}  // namespace

// Relaxed order is enough, as the counter guards no other data.
void Vibrate() { g_Vibrations.fetch_add(1, std::memory_order_relaxed); }
uint32_t VibrationCount() { return g_Vibrations.load(std::memory_order_relaxed); }

void OpenSystemUrl(const std::string& url) {
    {
        // The lock ends with this block, so it isn't held while the program below is started and
        // waited for.
        std::lock_guard<std::mutex> lock(g_UrlMutex);
        g_Urls.push_back(url);
    }
    // The address is already recorded by now, even when it is empty or opening is switched off,
    // which is the default.
    if (url.empty() || !Settings::Process().GetBool("ZNV_OPEN_URL", false)) return;
    // The address is one argument of the program, never shell text.
    std::string arg = url;
    // argv needs writable strings, hence the local array and the copy of the address; both outlive
    // the spawn call.
    char prog[] = "xdg-open";
    char* argv[] = {prog, &arg[0], nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ) == 0) {
        // xdg-open returns quickly after handing over; reap it so no zombie stays.
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

std::vector<std::string> OpenedSystemUrls() {
    std::lock_guard<std::mutex> lock(g_UrlMutex);
    return g_Urls;
}

// The table loads on the first call. A key that is missing or has an empty text comes back
// unchanged, so an unreadable file simply shows the keys.
std::string LocalizedString(const std::string& key) {
    static const std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> t;
        const Settings& s = Settings::Process();
        std::string path = s.GetString("ZNV_STRINGS_FILE", StandardFolder(Folder::Bundle, s) + "/Localizable.strings");
        Settings file;
        if (file.LoadFile(path, false)) t = file.Values();
        return t;
    }();
    auto it = table.find(key);
    return it == table.end() || it->second.empty() ? key : it->second;
}

AudioSession& AudioSession::Instance() {
    static AudioSession session;
    return session;
}

bool AudioSession::SetActive(bool active) {
    // Only activations use up a planned failure, and a failed one leaves m_Active as it was;
    // deactivation succeeds regardless.
    if (active && m_FailActivations > 0) {
        --m_FailActivations;
        return false;
    }
    m_Active = active;
    return true;
}

int AudioSession::AddInterruptionListener(std::function<void(int type)> listener) {
    m_Listeners.emplace_back(++m_LastId, std::move(listener));
    return m_LastId;
}

void AudioSession::RemoveInterruptionListener(int id) {
    for (auto it = m_Listeners.begin(); it != m_Listeners.end(); ++it)
        if (it->first == id) {
            m_Listeners.erase(it);
            // Erasing invalidates the iterator, so the loop must end here. An unknown id changes
            // nothing.
            return;
        }
}

void AudioSession::SimulateInterruption(int type) {
    if (type == 1) m_Active = false;
    // Calling from a copy lets a listener add or remove listeners without breaking the loop; one
    // removed during the round is still called in it.
    auto copy = m_Listeners;
    for (auto& l : copy) l.second(type);
}

int AudioSession::AddRouteChangeListener(std::function<void(int reason)> listener) {
    // Ids come from the same counter as interruption listeners, so an id from one list never
    // matches an entry in the other.
    m_RouteListeners.emplace_back(++m_LastId, std::move(listener));
    return m_LastId;
}

void AudioSession::SimulateRouteChange(int reason) {
    auto copy = m_RouteListeners;
    for (auto& l : copy) l.second(reason);
}

ProximityMonitor& ProximityMonitor::Instance() {
    static ProximityMonitor monitor;
    return monitor;
}

// Switching off clears the reading without telling the observers.
void ProximityMonitor::SetMonitoringEnabled(bool on) {
    m_bEnabled = on;
    // Without monitoring the sensor reads "not close".
    if (!on) m_bClose = false;
}

int ProximityMonitor::AddObserver(std::function<void(bool close)> observer) {
    m_Observers.emplace_back(++m_LastId, std::move(observer));
    return m_LastId;
}

void ProximityMonitor::RemoveObserver(int id) {
    for (auto it = m_Observers.begin(); it != m_Observers.end(); ++it)
        if (it->first == id) {
            m_Observers.erase(it);
            return;
        }
}

void ProximityMonitor::SimulateProximity(bool close) {
    // Observers hear changes only: two reports of "close" in a row cause one round of calls, and
    // none happen while monitoring is off.
    if (!m_bEnabled || close == m_bClose) return;
    m_bClose = close;
    auto copy = m_Observers;
    for (auto& o : copy) o.second(close);
}

}  // namespace plat

// Local notifications: an in-process store of what the app has planned, with the icon badge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

enum class RepeatInterval { None = 0, Day = 1, Week = 2 };

struct LocalNotification {
    uint32_t fireTime = 0;  // epoch seconds
    RepeatInterval repeat = RepeatInterval::None;
    std::string timeZone;   // empty: the device's current zone
    int32_t badgeNumber = 0;
    std::string soundName;  // "default" for the system's default sound
    std::string alertBody;  // UTF-8
};

// The store keeps the planned notifications in scheduling order so that tests and the desktop can
// list them; the application takes what falls due while it is in the background. Main thread only.
class LocalNotifications {
public:
    static LocalNotifications& Instance();

    void Schedule(const LocalNotification& n) { m_Planned.push_back(n); }
    void CancelAll() { m_Planned.clear(); }
    const std::vector<LocalNotification>& Scheduled() const { return m_Planned; }

    // The next fire time at or after `now` of a notification (repeats step by day or week);
    // false when it will not fire again.
    static bool NextFireTime(const LocalNotification& n, uint32_t now, uint32_t* out);

    // Moves what fires at or before `now` into `out`, in scheduling order (a fire time already
    // past when planned fires at the first look, as the system delivers it at once): a one-shot
    // leaves the store, a repeating one stays with its next fire time after now.
    void TakeDue(uint32_t now, std::vector<LocalNotification>* out);
    // Seconds from `now` to the earliest fire time; false when nothing will fire.
    bool NextDueIn(uint32_t now, uint32_t* seconds) const;

    void SetBadgeNumber(int32_t n) { m_Badge = n; }
    int32_t BadgeNumber() const { return m_Badge; }

    // Empties the store and sets the badge to 0.
    void Reset() {
        m_Planned.clear();
        m_Badge = 0;
    }

private:
    std::vector<LocalNotification> m_Planned;
    int32_t m_Badge = 0;
};

}  // namespace plat

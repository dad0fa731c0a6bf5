// The local notification store.
#include "platform/notifications.h"

#include <utility>

namespace plat {

// Keeps planned notifications in one vector that every query scans whole, so scheduling order
// survives and nothing is sorted. TakeDue rebuilds that vector and asks NextFireTime for a
// repeat's next slot; NextDueIn only reads it.
LocalNotifications& LocalNotifications::Instance() {
    static LocalNotifications store;
    return store;
}

bool LocalNotifications::NextFireTime(const LocalNotification& n, uint32_t now, uint32_t* out) {
    uint64_t t = n.fireTime;
    if (t < now) {
        uint64_t step = n.repeat == RepeatInterval::Day ? 86400u : n.repeat == RepeatInterval::Week ? 604800u : 0u;
        if (step == 0) return false;
        // Rounds the missed time up to whole steps, in 64 bits so the sum cannot wrap: a daily
        // 1000 seen at 90000 is 89000 late, so 2 steps give 173800.
        t += ((uint64_t(now) - t + step - 1) / step) * step;
        if (t > 0xffffffffu) return false;
    }
    if (out) *out = static_cast<uint32_t>(t);
    return true;
}

void LocalNotifications::TakeDue(uint32_t now, std::vector<LocalNotification>* out) {
    std::vector<LocalNotification> kept;
    for (LocalNotification& n : m_Planned) {
        if (n.fireTime > now) {
            kept.push_back(std::move(n));
            continue;
        }
        // A repeat missed while nothing looked fires once, not once per missed step.
        if (out) out->push_back(n);
        uint32_t next = 0;
        // Asking from now + 1 moves a repeat due exactly at now to its next slot; with now it
        // would get the same time back and fire again.
        if (n.repeat != RepeatInterval::None && NextFireTime(n, now + 1, &next)) {
            n.fireTime = next;
            kept.push_back(std::move(n));
        }
    }
    m_Planned.swap(kept);
}

bool LocalNotifications::NextDueIn(uint32_t now, uint32_t* seconds) const {
    bool any = false;
    uint32_t best = 0;
    for (const LocalNotification& n : m_Planned) {
        const uint32_t in = n.fireTime > now ? n.fireTime - now : 0;
        if (!any || in < best) best = in;
        any = true;
    }
    if (any && seconds) *seconds = best;
    return any;
}

}  // namespace plat

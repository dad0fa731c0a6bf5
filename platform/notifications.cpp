// The local notification store.
#include "platform/notifications.h"

namespace plat {

LocalNotifications& LocalNotifications::Instance() {
    static LocalNotifications store;
    return store;
}

bool LocalNotifications::NextFireTime(const LocalNotification& n, uint32_t now, uint32_t* out) {
    uint64_t t = n.fireTime;
    if (t < now) {
        uint64_t step = n.repeat == RepeatInterval::Day ? 86400u : n.repeat == RepeatInterval::Week ? 604800u : 0u;
        if (step == 0) return false;
        t += ((uint64_t(now) - t + step - 1) / step) * step;
        if (t > 0xffffffffu) return false;
    }
    if (out) *out = static_cast<uint32_t>(t);
    return true;
}

}  // namespace plat

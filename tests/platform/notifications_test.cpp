// Local notification store and the icon badge.
#include "platform/notifications.h"

#include <gtest/gtest.h>

namespace {

TEST(LocalNotifications, ScheduleListCancelAndBadge) {
    plat::LocalNotifications store;
    plat::LocalNotification a;
    a.fireTime = 1000;
    a.alertBody = "first";
    a.badgeNumber = 1;
    a.soundName = "default";
    plat::LocalNotification b = a;
    b.alertBody = "second";
    b.repeat = plat::RepeatInterval::Week;
    store.Schedule(a);
    store.Schedule(b);
    ASSERT_EQ(store.Scheduled().size(), 2u);
    EXPECT_EQ(store.Scheduled()[0].alertBody, "first");
    EXPECT_EQ(store.Scheduled()[1].repeat, plat::RepeatInterval::Week);
    store.SetBadgeNumber(3);
    EXPECT_EQ(store.BadgeNumber(), 3);
    store.CancelAll();
    EXPECT_TRUE(store.Scheduled().empty());
    EXPECT_EQ(store.BadgeNumber(), 3);  // cancelling keeps the badge
    store.Reset();
    EXPECT_EQ(store.BadgeNumber(), 0);
}

TEST(LocalNotifications, NextFireTimeStepsByTheRepeat) {
    struct Case {
        uint32_t fire;
        plat::RepeatInterval repeat;
        uint32_t now;
        bool fires;
        uint32_t next;
    } cases[] = {
        {1000, plat::RepeatInterval::None, 500, true, 1000},
        {1000, plat::RepeatInterval::None, 1000, true, 1000},
        {1000, plat::RepeatInterval::None, 1001, false, 0},
        {1000, plat::RepeatInterval::Day, 1001, true, 1000 + 86400},
        {1000, plat::RepeatInterval::Day, 1000 + 86400 * 3, true, 1000 + 86400 * 3},
        {1000, plat::RepeatInterval::Week, 1000 + 604800 + 1, true, 1000 + 604800 * 2},
        {0xfffff000u, plat::RepeatInterval::Week, 0xffffffffu, false, 0},
    };
    for (const Case& c : cases) {
        plat::LocalNotification n;
        n.fireTime = c.fire;
        n.repeat = c.repeat;
        uint32_t next = 0;
        EXPECT_EQ(plat::LocalNotifications::NextFireTime(n, c.now, &next), c.fires) << c.fire << " " << c.now;
        if (c.fires) {
            EXPECT_EQ(next, c.next);
        }
    }
}

}  // namespace

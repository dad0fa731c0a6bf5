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
    // The copy gives both notifications the same fire time of 1000, so the checks below also show
    // that entries with equal times are both kept, in the order they were scheduled.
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
    // Unlike CancelAll, Reset also puts the badge back to 0.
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
    // A fire time equal to now still counts as ahead, while a one-shot even a second past has no
    // next time. Repeats step in whole periods from the original time: weekly from 1000 at now
    // 605801 gives 1210600. In the last row one more week would pass the 32-bit limit and wrap to
    // 600704, so the answer must be false, not a time in the past.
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

TEST(LocalNotifications, TakeDueTakesWhatFellDue) {
    plat::LocalNotifications store;
    plat::LocalNotification once, daily, later;
    once.fireTime = 1000;
    once.alertBody = "once";
    daily.fireTime = 900;
    daily.repeat = plat::RepeatInterval::Day;
    daily.alertBody = "daily";
    later.fireTime = 1500;
    later.alertBody = "later";
    store.Schedule(once);
    store.Schedule(daily);
    store.Schedule(later);
    uint32_t in = 0;
    ASSERT_TRUE(store.NextDueIn(800, &in));
    // The earliest entry sets the wait, wherever it stands in the list: daily at 900, less 800.
    EXPECT_EQ(in, 100u);
    std::vector<plat::LocalNotification> due;
    store.TakeDue(999, &due);
    ASSERT_EQ(due.size(), 1u);  // the daily one; the one-shot is a second away
    EXPECT_EQ(due[0].alertBody, "daily");
    due.clear();
    // Days later the daily one fires once, not once per day missed, and stays planned.
    store.TakeDue(1000 + 3 * 86400, &due);
    // The daily entry moved to 87300 after the first call, yet it comes out between the two
    // one-shots: the order is that of scheduling, not of fire time.
    ASSERT_EQ(due.size(), 3u);
    EXPECT_EQ(due[0].alertBody, "once");
    EXPECT_EQ(due[1].alertBody, "daily");
    EXPECT_EQ(due[2].alertBody, "later");
    ASSERT_EQ(store.Scheduled().size(), 1u);
    // At 260200 the repeats at 87300, 173700 and 260100 have passed, so the next is 346500, which
    // is 86300 seconds away.
    EXPECT_EQ(store.Scheduled()[0].fireTime, 900u + 4 * 86400);
    ASSERT_TRUE(store.NextDueIn(1000 + 3 * 86400, &in));
    EXPECT_EQ(in, 900u + 4 * 86400 - (1000 + 3 * 86400));
    store.CancelAll();
    // With nothing planned there is no wait to report, and the result is false.
    EXPECT_FALSE(store.NextDueIn(0, &in));
}

}  // namespace

// Tests of the clocks, the test clock hook and the local calendar conversions.
#include "system/thread.h"
#include "system/time.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <string>

namespace {

// Sets the process time zone for one test and restores the old one.
class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        const char* old = getenv("TZ");
        m_HadOld = old != nullptr;
        if (old) m_Old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZone() {
        if (m_HadOld) setenv("TZ", m_Old.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool m_HadOld = false;
    std::string m_Old;
};

TEST(Clock, MillisecondsAreMonotonicAndFollowSleep) {
    SInitTimeBase();
    uint32_t prev = SGetMilliSecondes();
    for (int i = 0; i < 1000; ++i) {
        uint32_t now = SGetMilliSecondes();
        ASSERT_GE(now, prev);
        prev = now;
    }
    uint32_t before = SGetMilliSecondes();
    int64_t beforeUs = SGetMicroSecondes();
    SSleepMs(20);
    EXPECT_GE(SGetMilliSecondes() - before, 20u);
    EXPECT_LT(SGetMilliSecondes() - before, 5000u);
    EXPECT_GE(SGetMicroSecondes() - beforeUs, 20000);
}

TEST(Clock, TestHookSetsAdvancesAndClears) {
    SSetTestMilliSecondes(1000);
    EXPECT_EQ(SGetMilliSecondes(), 1000u);
    SAdvanceTestMilliSecondes(250);
    EXPECT_EQ(SGetMilliSecondes(), 1250u);
    // Wraps like the real clock.
    SSetTestMilliSecondes(0xFFFFFFF0u);
    SAdvanceTestMilliSecondes(0x20);
    EXPECT_EQ(SGetMilliSecondes(), 0x10u);
    SClearTestMilliSecondes();
    SAdvanceTestMilliSecondes(5);  // ignored while not set
    SSetTestMilliSecondes(7);
    EXPECT_EQ(SGetMilliSecondes(), 7u);
    SClearTestMilliSecondes();
    uint32_t a = SGetMilliSecondes();
    SSleepMs(2);
    EXPECT_GE(SGetMilliSecondes(), a);
}

// Input taken in at the platform's moments, and a scripted hand's hold that caps them at when
// its lift was due: the earlier of the two counts, across the clock's wrap.
TEST(Clock, InputTakenIsTheEarlierOfTheLastMarkAndAHandsHold) {
    const struct {
        const char* name;
        bool mark;
        bool hold;
        uint32_t holdAt;
        bool known;
        uint32_t at;
    } cases[] = {
        {"nothing marked", false, false, 0, false, 0},
        {"a mark", true, false, 0, true, 0xFFFFFFF0u},
        {"a hold alone", false, true, 0xFFFFFF00u, true, 0xFFFFFF00u},
        {"a hold before the mark", true, true, 0xFFFFFF00u, true, 0xFFFFFF00u},
        {"a hold past the mark, after the wrap", true, true, 0x20u, true, 0xFFFFFFF0u},
    };
    for (const auto& c : cases) {
        SClearInputTaken();
        SSetTestMilliSecondes(0xFFFFFFF0u);
        if (c.mark) SNoteInputTaken();
        if (c.hold) SHoldInputTakenAt(c.holdAt);
        uint32_t at = 0;
        EXPECT_EQ(SGetInputTakenTime(&at), c.known) << c.name;
        if (c.known) {
            EXPECT_EQ(at, c.at) << c.name;
        }
        SEndInputTakenHold();
        EXPECT_EQ(SGetInputTakenTime(&at), c.mark) << c.name << ": the hold ended";
    }
    SClearInputTaken();
    SClearTestMilliSecondes();
}

TEST(Clock, EpochSecondsFollowTheWallClock) {
    uint32_t now = static_cast<uint32_t>(time(nullptr));
    uint32_t t = SGetTime();
    EXPECT_GE(t, now);
    EXPECT_LE(t, now + 2);
}

TEST(Calendar, EpochZeroInUtc) {
    TimeZone tz("UTC0");
    char buf[20];
    EXPECT_EQ(STimeToString(0, buf), buf);
    EXPECT_STREQ(buf, "1970-01-01 00:00:00");
    SDateTime dt;
    SToDataTime(0, &dt);
    EXPECT_EQ(dt.Year, 1970);
    EXPECT_EQ(dt.Month, 1);
    EXPECT_EQ(dt.Day, 1);
    EXPECT_EQ(dt.Hour, 0);
    EXPECT_EQ(dt.WeekDay, 4);  // Thursday
    STimeToString(1700000000u, buf);
    EXPECT_STREQ(buf, "2023-11-14 22:13:20");
}

TEST(Calendar, RoundTripThroughLocalTime) {
    struct Case {
        const char* tz;
        uint32_t instant;
        uint32_t back;  // what SFromDataTime answers, read as standard time
    } cases[] = {
        {"UTC0", 0, 0},
        {"UTC0", 1700000000u, 1700000000u},
        {"UTC0", 0xFFFFFFF0u, 0xFFFFFFF0u},
        // Winter instant in a zone with daylight saving: the round trip is exact.
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1700000000u, 1700000000u},
        // Summer instant: the calendar shows daylight time, which is read back as standard time.
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1690000000u, 1690000000u + 3600},
        {"CST-8", 1234567890u, 1234567890u},
    };
    for (const Case& c : cases) {
        TimeZone tz(c.tz);
        SDateTime dt;
        SToDataTime(c.instant, &dt);
        dt.WeekDay = 99;  // not read
        EXPECT_EQ(SFromDataTime(&dt), c.back) << c.tz << " " << c.instant;
    }
}

TEST(Calendar, UnrepresentableTimeIsRefused) {
    TimeZone tz("UTC0");
    SDateTime dt = {1960, 5, 1, 0, 0, 0, 0};
    EXPECT_EQ(SFromDataTime(&dt), 0xFFFFFFFFu);
    EXPECT_EQ(SFromDataTime(nullptr), 0xFFFFFFFFu);
}

TEST(Calendar, NowMatchesTheEpochClock) {
    TimeZone tz("UTC0");
    SDateTime dt;
    uint32_t before = SGetTime();
    SGetDateTime(&dt);
    uint32_t back = SFromDataTime(&dt);
    EXPECT_GE(back, before);
    EXPECT_LE(back, before + 2);
    char buf[20];
    EXPECT_EQ(strlen(SGetNowString(buf)), 19u);
}

}  // namespace

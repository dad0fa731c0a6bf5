// Run loop: timers, posted work, display links, nested runs and stopping, on the test clock.
#include "platform/run_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "system/time.h"

namespace {

class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        SSetTestMilliSecondes(1000);
        loop.SetClockMode(plat::ClockMode::Virtual);
    }
    void TearDown() override { SClearTestMilliSecondes(); }
    plat::RunLoop loop;
};

TEST_F(RunLoopTest, TimersFireInDueOrderOnlyWhenDue) {
    std::vector<std::string> log;
    loop.AddTimer(30, false, [&] { log.push_back("b30"); });
    loop.AddTimer(10, false, [&] { log.push_back("a10"); });
    loop.AddTimer(30, false, [&] { log.push_back("c30"); });
    EXPECT_EQ(loop.RunOnce(), 0);
    SAdvanceTestMilliSecondes(9);
    EXPECT_EQ(loop.RunOnce(), 0);
    SAdvanceTestMilliSecondes(25);  // all three are due: earliest first, ties in creation order
    EXPECT_EQ(loop.RunOnce(), 3);
    EXPECT_EQ(log, (std::vector<std::string>{"a10", "b30", "c30"}));
    SAdvanceTestMilliSecondes(100);
    EXPECT_EQ(loop.RunOnce(), 0);  // one-shot timers are gone
}

TEST_F(RunLoopTest, RepeatingTimerSkipsMissedFiresAndCancels) {
    int fires = 0;
    plat::RunLoop::Id id = loop.AddTimer(100, true, [&] { ++fires; });
    for (int i = 0; i < 5; ++i) loop.Step();
    EXPECT_EQ(fires, 5);
    EXPECT_EQ(SGetMilliSecondes(), 1500u);
    SAdvanceTestMilliSecondes(1000);  // ten periods late: one fire, not a burst
    loop.RunOnce();
    EXPECT_EQ(fires, 6);
    EXPECT_EQ(loop.NextDeadlineIn(), 100u);
    loop.Cancel(id);
    EXPECT_EQ(loop.NextDeadlineIn(), plat::RunLoop::kForever);
}

TEST_F(RunLoopTest, TimerCanCancelItselfInsideItsCallback) {
    int fires = 0;
    plat::RunLoop::Id id = 0;
    id = loop.AddTimer(10, true, [&] {
        ++fires;
        loop.Cancel(id);
    });
    loop.Step();
    loop.Step();
    EXPECT_EQ(fires, 1);
}

TEST_F(RunLoopTest, TimersWorkAcrossTheClockWrap) {
    SSetTestMilliSecondes(0xfffffff0u);
    int fires = 0;
    loop.AddTimer(32, true, [&] { ++fires; });
    SAdvanceTestMilliSecondes(31);
    loop.RunOnce();
    EXPECT_EQ(fires, 0);
    SAdvanceTestMilliSecondes(1);  // clock now 0x10
    loop.RunOnce();
    EXPECT_EQ(fires, 1);
    EXPECT_EQ(loop.NextDeadlineIn(), 32u);
}

TEST_F(RunLoopTest, PerformFromOtherThreadsRunsInOrderOnTheLoopThread) {
    std::vector<int> order;
    std::vector<bool> onLoop;
    std::thread t([&] {
        for (int i = 0; i < 100; ++i) loop.Perform([&, i] {
            order.push_back(i);
            onLoop.push_back(loop.IsLoopThread());
        });
    });
    t.join();
    EXPECT_EQ(loop.RunOnce(), 100);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    for (bool b : onLoop) EXPECT_TRUE(b);
}

TEST_F(RunLoopTest, WorkPostedDuringAPassRunsAtTheNextPass) {
    std::vector<std::string> log;
    loop.Perform([&] {
        log.push_back("a");
        loop.Perform([&] { log.push_back("c"); });
    });
    loop.Perform([&] { log.push_back("b"); });
    EXPECT_EQ(loop.RunOnce(), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(loop.RunOnce(), 1);
    EXPECT_EQ(log.back(), "c");
}

TEST_F(RunLoopTest, NestedRunKeepsFirstInFirstOutOrder) {
    std::vector<std::string> log;
    bool innerDone = false;
    loop.Perform([&] {
        log.push_back("a");
        // A nested run (as a modal alert makes) takes b and c before returning.
        loop.Perform([&] { innerDone = true; });
        EXPECT_TRUE(loop.RunUntil([&] { return innerDone; }));
        log.push_back("a-end");
    });
    loop.Perform([&] { log.push_back("b"); });
    loop.Perform([&] { log.push_back("c"); });
    loop.RunOnce();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "a-end"}));
}

TEST_F(RunLoopTest, DisplayLinkStepsOneFramePerRefresh) {
    int frames = 0;
    std::vector<uint32_t> times;
    loop.AddDisplayLink([&] {
        ++frames;
        times.push_back(SGetMilliSecondes() - 1000);
    });
    loop.RunOnce();  // first frame at once
    EXPECT_EQ(frames, 1);
    loop.RunOnce();  // not due again yet
    EXPECT_EQ(frames, 1);
    for (int i = 0; i < 60; ++i) loop.Step();
    EXPECT_EQ(frames, 61);
    EXPECT_EQ(SGetMilliSecondes() - 1000, 1000u);  // 60 frames take one second
    EXPECT_EQ(times[1], 16u);
    EXPECT_EQ(times[2], 33u);
    EXPECT_EQ(times[3], 50u);
}

TEST_F(RunLoopTest, DisplayLinkPausedAndSkippingMissedFrames) {
    int frames = 0;
    plat::RunLoop::Id link = loop.AddDisplayLink([&] { ++frames; });
    loop.RunOnce();
    SAdvanceTestMilliSecondes(500);  // thirty refreshes missed: one call
    loop.RunOnce();
    EXPECT_EQ(frames, 2);
    loop.SetPaused(link, true);
    SAdvanceTestMilliSecondes(100);
    loop.RunOnce();
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(loop.NextDeadlineIn(), plat::RunLoop::kForever);
    loop.SetPaused(link, false);
    loop.Step();
    EXPECT_EQ(frames, 3);
}

TEST_F(RunLoopTest, RunUntilAndRunForUseVirtualTime) {
    int fires = 0;
    loop.AddTimer(100, true, [&] { ++fires; });
    EXPECT_TRUE(loop.RunUntil([&] { return fires == 3; }));
    EXPECT_EQ(SGetMilliSecondes(), 1300u);
    EXPECT_FALSE(loop.RunUntil([] { return false; }, 250));
    EXPECT_EQ(SGetMilliSecondes(), 1550u);
    EXPECT_EQ(fires, 5);
    loop.RunFor(100);  // the 0.1 s run of the launcher's "done" message
    EXPECT_EQ(fires, 6);
    EXPECT_EQ(loop.Depth(), 0);
}

TEST_F(RunLoopTest, StopEndsTheInnermostRun) {
    std::vector<std::string> log;
    loop.AddTimer(10, false, [&] {
        loop.AddTimer(10, false, [&] { loop.Stop(); });
        log.push_back("inner-start depth " + std::to_string(loop.Depth()));
        loop.Run();
        log.push_back("inner-end");
        loop.Stop();
    });
    loop.Run();
    log.push_back("outer-end");
    EXPECT_EQ(log, (std::vector<std::string>{"inner-start depth 1", "inner-end", "outer-end"}));
}

TEST(RunLoopReal, StopFromAnotherThreadWakesAWaitingRun) {
    SClearTestMilliSecondes();
    plat::RunLoop loop;  // real clock, nothing scheduled: the run waits for a post
    bool ran = false;
    std::thread t([&] {
        loop.Perform([&] {
            ran = true;
            loop.Stop();
        });
    });
    loop.Run();
    t.join();
    EXPECT_TRUE(ran);
}

}  // namespace

namespace {

TEST_F(RunLoopTest, SourcesArePolledEveryPassWithoutSpinning) {
    int polls = 0;
    loop.AddSource([&] { ++polls; });
    EXPECT_EQ(loop.RunOnce(), 0);
    EXPECT_EQ(polls, 1);
    // With only a source the run still waits between passes (10 ms of virtual time each).
    EXPECT_FALSE(loop.RunUntil([] { return false; }, 100));
    EXPECT_EQ(SGetMilliSecondes(), 1100u);
    EXPECT_GE(polls, 10);
    EXPECT_LE(polls, 12);
}

TEST_F(RunLoopTest, AWaitingRunPassesAsOftenAsTheMostEagerSourceAsks) {
    int slowPolls = 0, eagerPolls = 0;
    loop.AddSource([&] { ++slowPolls; }, 100);
    // Alone, a source that asks for a pass every 100 ms lets the run sleep that long.
    EXPECT_FALSE(loop.RunUntil([] { return false; }, 1000));
    EXPECT_EQ(SGetMilliSecondes(), 2000u);
    EXPECT_GE(slowPolls, 10);
    EXPECT_LE(slowPolls, 12);
    const plat::RunLoop::Id eager = loop.AddSource([&] { ++eagerPolls; }, 20);
    slowPolls = 0;
    EXPECT_FALSE(loop.RunUntil([] { return false; }, 200));
    EXPECT_GE(eagerPolls, 10);
    EXPECT_LE(eagerPolls, 12);
    EXPECT_EQ(slowPolls, eagerPolls);
    loop.Cancel(eager);
}

}  // namespace

namespace {

// A frame loop whose owner says when it next has work: the loop sleeps in between and wakes on
// time for that work, for input and for work posted from another thread.
TEST_F(RunLoopTest, ALinkRestsUntilItsOwnerIsDueAndWakesForInputAndPostedWork) {
    using plat::RunLoop;
    std::vector<uint32_t> frames;  // ms since the start
    uint32_t due = RunLoop::kForever;
    const RunLoop::Id link = loop.AddDisplayLink([&] { frames.push_back(SGetMilliSecondes() - 1000); });
    loop.SetLinkDue(link, [&] { return due; });
    loop.RunOnce();
    ASSERT_EQ(frames.size(), 1u);

    // Nothing due: the loop has no deadline at all and a second passes without a frame.
    EXPECT_TRUE(loop.IsResting(link));
    EXPECT_EQ(loop.NextDeadlineIn(), RunLoop::kForever);
    SAdvanceTestMilliSecondes(1000);
    EXPECT_EQ(loop.RunOnce(), 0);
    EXPECT_EQ(frames.size(), 1u);

    // A timer of the loop's own wakes it at its time and leaves the frame resting.
    bool fired = false;
    loop.AddTimer(250, false, [&] { fired = true; });
    EXPECT_TRUE(loop.RunUntil([&] { return fired; }));
    EXPECT_EQ(SGetMilliSecondes(), 2250u);
    EXPECT_EQ(frames.size(), 1u);

    // Input: the frame runs at the next refresh, then rests until its owner's work is due in
    // 100 ms and runs at the first refresh from then on, not before and not a refresh later.
    due = 100;
    loop.WakeLink(link);
    EXPECT_FALSE(loop.IsResting(link));
    EXPECT_LE(loop.NextDeadlineIn(), 17u);
    loop.Step();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_GT(frames[1], 1250u);
    EXPECT_LE(frames[1], 1250u + 17u);
    EXPECT_TRUE(loop.IsResting(link));
    loop.Step();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_GE(frames[2] - frames[1], 100u);
    EXPECT_LT(frames[2] - frames[1], 100u + 17u);

    // Work posted from another thread ends a rest without a due time.
    due = RunLoop::kForever;
    loop.Step();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(loop.NextDeadlineIn(), RunLoop::kForever);
    bool posted = false;
    std::thread other([&] { loop.Perform([&] { posted = true; }); });
    other.join();
    const uint32_t before = SGetMilliSecondes();
    loop.RunOnce();
    EXPECT_TRUE(posted);
    EXPECT_FALSE(loop.IsResting(link));
    due = 0;  // the news started something that animates
    loop.Step();
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_LE(frames[4] + 1000 - before, 17u);

    // Work due at every refresh: the link keeps its rate, one frame a refresh.
    for (int i = 0; i < 60; ++i) loop.Step();
    ASSERT_EQ(frames.size(), 65u);
    EXPECT_EQ(frames[64] - frames[4], 1000u);
    EXPECT_FALSE(loop.IsResting(link));
}

TEST_F(RunLoopTest, ALinkThatCancelsItselfOrLosesItsDueQueryStopsResting) {
    using plat::RunLoop;
    int frames = 0;
    RunLoop::Id link = 0;
    link = loop.AddDisplayLink([&] {
        if (++frames == 2) loop.Cancel(link);
    });
    loop.SetLinkDue(link, [] { return 40u; });
    loop.Step();
    loop.Step();
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(loop.NextDeadlineIn(), RunLoop::kForever);

    int other = 0;
    const RunLoop::Id second = loop.AddDisplayLink([&] { ++other; });
    loop.SetLinkDue(second, [] { return RunLoop::kForever; });
    loop.Step();
    EXPECT_TRUE(loop.IsResting(second));
    loop.SetLinkDue(second, nullptr);
    EXPECT_FALSE(loop.IsResting(second));
    loop.Step();
    loop.Step();
    EXPECT_EQ(other, 3);
}

}  // namespace

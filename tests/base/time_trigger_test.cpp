// Tests of the time-trigger scheduler, driven by the test clock.
#include "base/time_trigger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/time.h"

namespace {

// Records the clock time of every call, per trigger.
struct CallLog {
    std::vector<uint32_t> times;
    static void Hit(void* self) { static_cast<CallLog*>(self)->times.push_back(SGetMilliSecondes()); }
};

std::vector<std::string> g_Scripts;
std::vector<float> g_Scales;
void RunScript(const char* text) { g_Scripts.emplace_back(text); }
void SetScale(float scale) { g_Scales.push_back(scale); }

class TimeTriggerTest : public ::testing::Test {
protected:
    static constexpr uint32_t kStart = 100000;

    void SetUp() override {
        SSetTestMilliSecondes(kStart);
        g_Scripts.clear();
        g_Scales.clear();
    }
    void TearDown() override { SClearTestMilliSecondes(); }

    // What the client core gives its scheduler, recording.
    static STimeTriggerHooks Hooks() {
        STimeTriggerHooks hooks;
        hooks.RunClientScript = &RunScript;
        hooks.SetTimeDeltaDilation = &SetScale;
        return hooks;
    }

    // Advances the clock in steps of stepMs, updating after each, for totalMs.
    void Run(STimeTriggerMgr& mgr, uint32_t totalMs, uint32_t stepMs = 1) {
        for (uint32_t t = 0; t < totalMs; t += stepMs) {
            SAdvanceTestMilliSecondes(stepMs);
            mgr.Update();
        }
    }
};

TEST_F(TimeTriggerTest, TriggersRegisteredBeforeInitAreSpreadOverTheirPeriod) {
    STimeTriggerMgr mgr(Hooks());
    CallLog logs[3];
    for (CallLog& log : logs) ASSERT_TRUE(mgr.SRegTimeTrigger(STTL_1FPS, &CallLog::Hit, &log));
    SAdvanceTestMilliSecondes(5000);  // time before Init does not count
    const uint32_t init = SGetMilliSecondes();
    mgr.Init();
    Run(mgr, 2700);

    const uint32_t first[] = {1000, 1333, 1666};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(logs[i].times.size(), 2u) << i;
        EXPECT_EQ(logs[i].times[0] - init, first[i]) << i;
        EXPECT_EQ(logs[i].times[1] - init, first[i] + 1000) << i;
    }
}

TEST_F(TimeTriggerTest, ManyTriggersOfAShortRateStepAtLeastThreeMilliseconds) {
    STimeTriggerMgr mgr(Hooks());
    std::vector<CallLog> logs(20);
    for (CallLog& log : logs) ASSERT_TRUE(mgr.SRegTimeTrigger(STTL_100FPS, &CallLog::Hit, &log));
    const uint32_t init = SGetMilliSecondes();
    mgr.Init();
    Run(mgr, 1000 + 3 * 19);
    for (size_t i = 0; i < logs.size(); ++i) {
        ASSERT_FALSE(logs[i].times.empty()) << i;
        EXPECT_EQ(logs[i].times[0] - init, 1000 + 3 * i) << i;
    }
}

TEST_F(TimeTriggerTest, StallGivesAtMostFiveCatchUpCallsPerTrigger) {
    STimeTriggerMgr mgr(Hooks());
    CallLog a, b, late;
    ASSERT_TRUE(mgr.SRegTimeTrigger(STTL_100FPS, &CallLog::Hit, &a));
    ASSERT_TRUE(mgr.SRegTimeTrigger(STTL_100FPS, &CallLog::Hit, &b));
    mgr.Init();
    Run(mgr, 1100);
    // Registered after Init: starts from the base, so its first update catches up at most five calls.
    ASSERT_TRUE(mgr.SRegTimeTrigger(STTL_100FPS, &CallLog::Hit, &late));
    mgr.Update();
    EXPECT_EQ(late.times.size(), 5u);

    const size_t before[] = {a.times.size(), b.times.size(), late.times.size()};
    SAdvanceTestMilliSecondes(2000);
    mgr.Update();
    // Each trigger of the list gets its own five, not five shared by the list.
    EXPECT_EQ(a.times.size() - before[0], 5u);
    EXPECT_EQ(b.times.size() - before[1], 5u);
    EXPECT_EQ(late.times.size() - before[2], 5u);
    // The rest of the stall is dropped: back to the normal rate.
    SAdvanceTestMilliSecondes(10);
    mgr.Update();
    EXPECT_EQ(a.times.size() - before[0], 6u);
}

TEST_F(TimeTriggerTest, TimeScaleDividesPeriodsAndEndsAfterItsDuration) {
    STimeTriggerMgr mgr(Hooks());
    CallLog log;
    ASSERT_TRUE(mgr.SRegTimeTrigger(STTL_10FPS, &CallLog::Hit, &log));
    mgr.Init();
    Run(mgr, 1000);
    ASSERT_EQ(log.times.size(), 1u);

    mgr.SChgTimeScale(2.0f, 3000);
    EXPECT_FLOAT_EQ(mgr.GetTimeScale(), 2.0f);
    ASSERT_EQ(g_Scales, std::vector<float>{2.0f});
    Run(mgr, 1000);
    EXPECT_EQ(log.times.size(), 1u + 20u);  // every 50 ms
    for (size_t i = 2; i < log.times.size(); ++i) EXPECT_EQ(log.times[i] - log.times[i - 1], 50u) << i;

    Run(mgr, 2001);
    EXPECT_FLOAT_EQ(mgr.GetTimeScale(), 1.0f);
    EXPECT_EQ(g_Scales, (std::vector<float>{2.0f, 1.0f}));
    size_t n = log.times.size();
    Run(mgr, 1000);
    EXPECT_EQ(log.times.size() - n, 10u);  // every 100 ms again

    // Scale 0 changes nothing; -1 keeps the scale until changed.
    mgr.SChgTimeScale(0.0f, -1);
    EXPECT_EQ(g_Scales.size(), 2u);
    mgr.SChgTimeScale(0.5f, -1);
    Run(mgr, 100000, 1000);
    EXPECT_FLOAT_EQ(mgr.GetTimeScale(), 0.5f);
}

TEST_F(TimeTriggerTest, HugeScaleCallsAtMostEveryMillisecond) {
    STimeTriggerMgr mgr(Hooks());
    CallLog log;
    ASSERT_TRUE(mgr.SRegTimeTrigger(STTL_100FPS, &CallLog::Hit, &log));
    mgr.Init();
    Run(mgr, 1000);
    mgr.SChgTimeScale(1000.0f, -1);
    size_t n = log.times.size();
    Run(mgr, 20);
    EXPECT_EQ(log.times.size() - n, 20u);
    // A negative scale does not stop the trigger either.
    mgr.SChgTimeScale(-1.0f, -1);
    n = log.times.size();
    Run(mgr, 5);
    EXPECT_EQ(log.times.size() - n, 5u);
}

TEST_F(TimeTriggerTest, ResetRetimesTheFirstMatchingTrigger) {
    STimeTriggerMgr mgr(Hooks());
    CallLog log;
    ASSERT_TRUE(mgr.SRegTimeTrigger(STTL_20FPS, &CallLog::Hit, &log));
    mgr.Init();
    Run(mgr, 1000);
    ASSERT_EQ(log.times.size(), 1u);
    SAdvanceTestMilliSecondes(1000);  // a long load
    mgr.SResetTimeTrigger(STTL_20FPS, &CallLog::Hit);
    mgr.SResetTimeTrigger(STTL_NUM, &CallLog::Hit);  // ignored
    mgr.Update();
    EXPECT_EQ(log.times.size(), 1u);  // no catch-up after the reset
    Run(mgr, 50);
    EXPECT_EQ(log.times.size(), 2u);
}

TEST_F(TimeTriggerTest, RateOutsideTheTableIsRefused) {
    STimeTriggerMgr mgr(Hooks());
    CallLog log;
    EXPECT_FALSE(mgr.SRegTimeTrigger(STTL_NUM, &CallLog::Hit, &log));
    EXPECT_FALSE(mgr.SRegTimeTrigger(0xFFFFFFFFu, &CallLog::Hit, &log));
    EXPECT_FALSE(mgr.SRegTimeTrigger(STTL_1FPS, nullptr, &log));
    EXPECT_FALSE(mgr.SRegScriptCallback("x()", STTL_NUM));
    EXPECT_FALSE(mgr.SRegScriptCallback(nullptr, STTL_1FPS));
    EXPECT_EQ(STimeTriggerMgr::GetPeriod(STTL_24FPS), 41);
    EXPECT_EQ(STimeTriggerMgr::GetPeriod(STTL_NUM), 0);
}

TEST_F(TimeTriggerTest, ScriptCallbackRunsAnOwnedCopyOfItsText) {
    STimeTriggerMgr mgr(Hooks());
    {
        std::string text = "G_Tick()";
        ASSERT_TRUE(mgr.SRegScriptCallback(text.c_str(), STTL_2FPS));
        text.assign("overwritten");
    }
    mgr.Init();
    Run(mgr, 1500);
    EXPECT_EQ(g_Scripts, (std::vector<std::string>{"G_Tick()", "G_Tick()"}));

    // Without hooks nothing runs and nothing fails.
    STimeTriggerMgr bare;
    ASSERT_TRUE(bare.SRegScriptCallback("G_Tick()", STTL_2FPS));
    bare.Init();
    Run(bare, 1500);
    bare.SChgTimeScale(2.0f, -1);
    EXPECT_EQ(g_Scripts.size(), 2u);
    EXPECT_TRUE(g_Scales.empty());
}

// A callback that registers another trigger while the list is being walked.
struct Registrar {
    STimeTriggerMgr* mgr;
    CallLog added;
    int calls = 0;
    static void Hit(void* self) {
        auto* r = static_cast<Registrar*>(self);
        if (r->calls++ == 0) r->mgr->SRegTimeTrigger(STTL_100FPS, &CallLog::Hit, &r->added);
    }
};

TEST_F(TimeTriggerTest, CallbackMayRegisterDuringUpdate) {
    STimeTriggerMgr mgr(Hooks());
    Registrar r{&mgr, {}};
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(mgr.SRegTimeTrigger(STTL_100FPS, &Registrar::Hit, &r));
    mgr.Init();
    Run(mgr, 1100);
    EXPECT_GT(r.calls, 0);
    EXPECT_FALSE(r.added.times.empty());
}

}  // namespace

// What a trigger's owner says of its work, switched by the test.
struct IdleOwner {
    CallLog log;
    bool idle = true;
    static bool IsIdle(void* self) { return static_cast<IdleOwner*>(self)->idle; }
    static void Hit(void* self) { CallLog::Hit(&static_cast<IdleOwner*>(self)->log); }
};

TEST_F(TimeTriggerTest, NextDueCountsOnlyFastTriggersWithWork) {
    STimeTriggerMgr mgr(Hooks());
    IdleOwner fast, slowish;
    CallLog second;
    ASSERT_TRUE(mgr.SRegTimeTrigger(STTL_20FPS, &IdleOwner::Hit, &fast, &IdleOwner::IsIdle));
    ASSERT_TRUE(mgr.SRegTimeTrigger(STTL_40FPS, &IdleOwner::Hit, &slowish, &IdleOwner::IsIdle));
    // No idle query: always has work, but slower than the caller's beat.
    ASSERT_TRUE(mgr.SRegTimeTrigger(STTL_1FPS, &CallLog::Hit, &second));
    mgr.Init();
    Run(mgr, 1200);
    EXPECT_EQ(mgr.NextDueIn(100), STimeTriggerMgr::kNoDue);
    // The slow one counts once the beat is longer than its period.
    EXPECT_LE(mgr.NextDueIn(2000), 1000u);

    // Work comes: the loop wakes for the trigger's next call, to the millisecond.
    fast.idle = false;
    const uint32_t in = mgr.NextDueIn(100);
    ASSERT_LE(in, 50u);
    const size_t calls = fast.log.times.size();
    if (in > 0) {
        SAdvanceTestMilliSecondes(in - 1);
        mgr.Update();
        EXPECT_EQ(fast.log.times.size(), calls) << "called before its due";
        SAdvanceTestMilliSecondes(1);
    }
    mgr.Update();
    EXPECT_EQ(fast.log.times.size(), calls + 1);
    EXPECT_EQ(mgr.NextDueIn(100), 50u);

    // Two with work: the earlier one answers; one already late answers 0.
    slowish.idle = false;
    EXPECT_LE(mgr.NextDueIn(100), 25u);
    SAdvanceTestMilliSecondes(70);
    EXPECT_EQ(mgr.NextDueIn(100), 0u);
}

TEST_F(TimeTriggerTest, NextDueFollowsTheTimeScale) {
    STimeTriggerMgr mgr(Hooks());
    IdleOwner owner;
    owner.idle = false;
    ASSERT_TRUE(mgr.SRegTimeTrigger(STTL_10FPS, &IdleOwner::Hit, &owner, &IdleOwner::IsIdle));
    mgr.Init();
    Run(mgr, 1000);
    ASSERT_EQ(owner.log.times.size(), 1u);
    EXPECT_EQ(mgr.NextDueIn(1000), 100u);
    // Twice as fast for 30 ms: the period halves, and the end of the scale is a due of its own.
    mgr.SChgTimeScale(2.0f, 30);
    EXPECT_EQ(mgr.NextDueIn(1000), 30u);
    EXPECT_EQ(mgr.NextDueIn(50), STimeTriggerMgr::kNoDue);
    mgr.SChgTimeScale(2.0f, -1);
    EXPECT_EQ(mgr.NextDueIn(1000), 50u);
    EXPECT_EQ(mgr.NextDueIn(60), 50u);
}

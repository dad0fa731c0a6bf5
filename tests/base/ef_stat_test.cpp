// Tests of the logic performance statistics and the SCTest hook, driven by the test clock.
#include "base/ef_stat.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "system/time.h"

namespace {

// The latest text of each line id. Reading with [] adds an empty entry for an unknown id, so tests
// for an absent line use count() instead.
std::map<int32_t, std::string> g_Lines;
std::vector<int32_t> g_LineOrder;
uint32_t g_ScriptCalls = 0;

void SetLine(int32_t id, const char* text) {
    g_Lines[id] = text;
    g_LineOrder.push_back(id);
}
uint32_t CallCount() { return g_ScriptCalls; }

class EFStatTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With the clock frozen, a span lasts exactly as long as the test advances it. It is set
        // before Init() so the statistics start from this time.
        SSetTestMilliSecondes(1000000);
        g_Lines.clear();
        g_LineOrder.clear();
        g_ScriptCalls = 0;
        // Timers are given just an index and reach the statistics through this global pointer.
        SSetEFStatMgr(&m_Mgr);
        m_Mgr.Init();
    }
    // Mode, pointer and clock are global to the process. Left set, they would leak into the next
    // test, and the pointer would outlive m_Mgr.
    void TearDown() override {
        SChgGlobalEFStatMod(0);
        SSetEFStatMgr(nullptr);
        SClearTestMilliSecondes();
    }

    // What the client core gives its statistics, recording.
    static SEFStatHooks Hooks() {
        SEFStatHooks hooks;
        hooks.SetScreenLine = &SetLine;
        // Returns a running total; the report works out the calls per window from it.
        hooks.GetClientScriptCallCount = &CallCount;
        return hooks;
    }

    // One logic frame in which counter `index` is timed for ms milliseconds.
    void Frame(uint32_t index, uint32_t ms) { Frame(m_Mgr, index, ms); }
    // The manager must be the one set globally, because the timer doesn't see mgr. The inner scope
    // ends the timer before EndFrame(), so its span falls into this frame.
    static void Frame(SEFStatMgr& mgr, uint32_t index, uint32_t ms) {
        mgr.BeginFrame();
        {
            SEFStatTimer timer(index);
            SAdvanceTestMilliSecondes(ms);
        }
        mgr.EndFrame();
    }

    SEFStatMgr m_Mgr{Hooks()};
};

TEST_F(EFStatTest, OffRecordsNothing) {
    {
        // No test has switched statistics on at this point, so the span must leave no count.
        SEFStatTimer timer(3);
        SAdvanceTestMilliSecondes(5);
    }
    EXPECT_EQ(m_Mgr.GetCounter(3).count, 0);
    m_Mgr.EndFrame();
    EXPECT_TRUE(g_Lines.empty());
    EXPECT_EQ(m_Mgr.GetMaxFrame(), 0u);

    // A timer begun while off counts nothing even when statistics are on at its end.
    {
        SEFStatTimer timer(3);
        SChgGlobalEFStatMod(1);
        SAdvanceTestMilliSecondes(5);
    }
    // The mode is read when the timer starts; otherwise a span would be recorded without a valid
    // start time.
    EXPECT_EQ(m_Mgr.GetCounter(3).count, 0);
}

TEST_F(EFStatTest, TimerAddsMicrosecondsAndIgnoresIndicesAbove127) {
    SChgGlobalEFStatMod(1);
    {
        SEFStatTimer timer(5);
        SAdvanceTestMilliSecondes(3);
    }
    {
        SEFStatTimer timer(5);
        SAdvanceTestMilliSecondes(7);
    }
    {
        SEFStatTimer timer(127);
        SAdvanceTestMilliSecondes(1);
    }
    {
        // Index 200 is past the last counter, 127. The loop below shows it isn't folded onto
        // another one, such as 200 - 128 = 72.
        SEFStatTimer timer(200);
        SAdvanceTestMilliSecondes(1);
    }
    EXPECT_EQ(m_Mgr.GetCounter(5).count, 2);
    // Totals are in microseconds: 3 ms + 7 ms = 10000, and the longer span gives the maximum of
    // 7000.
    EXPECT_EQ(m_Mgr.GetCounter(5).total, 10000);
    EXPECT_EQ(m_Mgr.GetCounter(5).max, 7000);
    EXPECT_EQ(m_Mgr.GetCounter(127).count, 1);
    for (uint32_t i = 0; i < kEFStatCounterNum; ++i) {
        if (i == 5 || i == 127) continue;
        EXPECT_EQ(m_Mgr.GetCounter(i).count, 0) << i;
    }

    // Without a statistics object the timer measures and drops.
    SSetEFStatMgr(nullptr);
    {
        SEFStatTimer timer(5);
        SAdvanceTestMilliSecondes(1);
    }
    EXPECT_EQ(m_Mgr.GetCounter(5).count, 2);
}

TEST_F(EFStatTest, PeakKeepsTheWorstFrameAndRestartsItsWindow) {
    SChgGlobalEFStatMod(1);
    Frame(3, 4);
    EXPECT_EQ(m_Mgr.GetPeak(3).total, 4000);
    EXPECT_EQ(m_Mgr.GetCounter(3).count, 0);  // counters cleared each frame
    Frame(3, 9);
    // The clock reads 1000013 here (4 + 9 ms after the start), the end of the frame that set the
    // peak. The 2 ms frame after it must not move the window.
    const uint32_t second = SGetMilliSecondes();
    Frame(3, 2);
    EXPECT_EQ(m_Mgr.GetPeak(3).total, 9000);
    EXPECT_EQ(m_Mgr.GetPeak(3).max, 9000);
    EXPECT_EQ(m_Mgr.GetPeak(3).count, 1);
    EXPECT_EQ(m_Mgr.GetPeakWindowStart(), second);
    // Line ids are 1000 plus the counter index, and times are shown in milliseconds. The text
    // shows the 9 ms peak, not the 2 ms frame that has just ended.
    EXPECT_EQ(g_Lines[1003], "client_rpc:T:9M:9T: 1");
    EXPECT_EQ(g_Lines[1000], "client_ctr:T:0M:0T: 0");
    EXPECT_EQ(g_Lines[1008], "client_motion:T:0M:0T: 0");
    // Counters 0 to 8 have a line; counter 9 is the first without one.
    EXPECT_EQ(g_Lines.count(1009), 0u);
}

TEST_F(EFStatTest, PeakLapsesAfterFiveSecondsWithoutANewOne) {
    SChgGlobalEFStatMod(1);
    m_Mgr.EndFrame();  // the first frame opens the window
    EXPECT_EQ(g_Lines[8000], "MaxLogicFrame:0\n");
    Frame(3, 9);
    ASSERT_EQ(m_Mgr.GetPeak(3).total, 9000);
    // Cleared so that count() shows whether the next frames write the line again.
    g_Lines.clear();
    // The peak at 1000009 restarted the window, so this frame ends exactly 5000 ms later. The
    // limit itself is still inside the window; one more millisecond lapses it.
    SAdvanceTestMilliSecondes(5000);
    m_Mgr.BeginFrame();
    m_Mgr.EndFrame();
    EXPECT_EQ(g_Lines.count(8000), 0u);
    EXPECT_EQ(m_Mgr.GetPeak(3).total, 9000);
    // The longest frame so far is reported when the window lapses.
    SAdvanceTestMilliSecondes(1);
    m_Mgr.BeginFrame();
    m_Mgr.EndFrame();
    EXPECT_EQ(g_Lines[8000], "MaxLogicFrame:9\n");
    // The lapse clears the peaks and the longest frame after reporting them, so the next window
    // starts from nothing.
    EXPECT_EQ(m_Mgr.GetPeak(3).total, 0);
    EXPECT_EQ(m_Mgr.GetMaxFrame(), 0u);
}

TEST_F(EFStatTest, ZeroTotalsCompareByCount) {
    SChgGlobalEFStatMod(1);
    m_Mgr.BeginFrame();
    // The clock stands still, so the total is 0 and can't beat the empty peak's 0. The count of 3
    // against 0 decides.
    for (int i = 0; i < 3; ++i) SEFStatTimer timer(1);  // zero-length spans
    m_Mgr.EndFrame();
    EXPECT_EQ(m_Mgr.GetPeak(1).count, 3);
    EXPECT_EQ(g_Lines[1001], "client_script:T:0M:0T: 3");
}

TEST_F(EFStatTest, ScriptCallRateIsReportedPerSecond) {
    SChgGlobalEFStatMod(1);
    g_ScriptCalls = 100;  // calls made before the first frame open the first window
    m_Mgr.EndFrame();
    // 100 calls divided by the five seconds of a window, although no time has passed since Init().
    EXPECT_EQ(g_Lines[8001], "ScriptCall Per seconds:20\n");

    g_Lines.clear();
    for (int i = 0; i < 4; ++i) {
        g_ScriptCalls += 3;
        SAdvanceTestMilliSecondes(1250);
        m_Mgr.EndFrame();
        EXPECT_EQ(g_Lines.count(8001), 0u) << i;  // window still open
    }
    // Four steps of 1250 ms end exactly on the 5000 ms limit, which is still within the window.
    // The total has gone from 100 to 112, so 12 calls over five seconds give 2.4, shown as 2.
    SAdvanceTestMilliSecondes(1);
    m_Mgr.EndFrame();
    EXPECT_EQ(g_Lines[8001], "ScriptCall Per seconds:2\n");  // 12 calls in 5001 ms
}

TEST_F(EFStatTest, NoHooksStillComputes) {
    SEFStatMgr bare;
    // Takes the place of the fixture's manager, whose hooks would otherwise fill g_Lines.
    SSetEFStatMgr(&bare);
    bare.Init();
    SChgGlobalEFStatMod(1);
    Frame(bare, 2, 6);
    EXPECT_EQ(bare.GetPeak(2).total, 6000);
    EXPECT_TRUE(g_Lines.empty());
}

// Records the steps SCTest takes on a fake local player.
struct FakeNpc {
    std::vector<std::string> steps;
};
// The hook reads this at each call, so the test can let the player appear after the manager has
// been built.
FakeNpc* g_Npc = nullptr;

// Runs without the fixture, so it sets and clears the global pointer itself. Nothing here switches
// statistics on: SCTest depends on the hooks and the player, not on the mode.
TEST(EFStatCTest, DrivesTheLocalPlayerOnlyWhenItExists) {
    SCTest(0);  // no statistics object: nothing
    SEFStatMgr bare;
    SSetEFStatMgr(&bare);
    SCTest(0);  // no hooks: nothing

    SEFStatHooks hooks;
    hooks.GetLocalPlayerNpc = [] { return static_cast<void*>(g_Npc); };
    hooks.ForceStand = [](void* npc) { static_cast<FakeNpc*>(npc)->steps.push_back("stand"); };
    // A value of its own, so that finding 77 in the cast step proves the skill came from this
    // hook.
    hooks.GetNormSkillId = [](void*) { return int32_t{77}; };
    hooks.StartCast = [](void* npc, int32_t skill, int32_t a, int32_t b, int32_t c) {
        static_cast<FakeNpc*>(npc)->steps.push_back("cast " + std::to_string(skill) + " " + std::to_string(a) + " " +
                                                    std::to_string(b) + " " + std::to_string(c));
    };
    hooks.PlayAni = [](void* npc, int32_t action, int32_t mode, int32_t loops, float rate, int32_t part, int32_t a,
                       int32_t b) {
        static_cast<FakeNpc*>(npc)->steps.push_back("ani " + std::to_string(action) + " " + std::to_string(mode) + " " +
                                                    std::to_string(loops) + " " + std::to_string(rate) + " " +
                                                    std::to_string(part) + " " + std::to_string(a) + " " +
                                                    std::to_string(b));
    };
    hooks.SetActionSpeedFactor = [](void* npc, float f) {
        static_cast<FakeNpc*>(npc)->steps.push_back("speed " + std::to_string(f));
    };
    SEFStatMgr mgr(hooks);
    SSetEFStatMgr(&mgr);

    g_Npc = nullptr;
    // The hooks below the lookup use their pointer unchecked, so reaching one with a null player
    // would crash the test.
    SCTest(0);  // no local player yet: nothing to touch

    FakeNpc npc;
    g_Npc = &npc;
    // The argument 123 appears in none of the steps. Comparing the whole list also fixes their
    // order: stand, cast, animation, speed.
    SCTest(123);
    EXPECT_EQ(npc.steps, (std::vector<std::string>{"stand", "cast 77 0 0 0", "ani 44 1 -1 1.000000 2 0 0",
                                                   "speed 1.600000"}));
    g_Npc = nullptr;
    SSetEFStatMgr(nullptr);
}

}  // namespace

namespace {

std::vector<std::string> g_Screen;
void WriteScreenLine(const char* text) { g_Screen.push_back(text); }
// The line hook has no context argument, so this pointer leads it to the screen under test. It
// must be set before the first frame with statistics on.
SEFStatScreen* g_pScreen = nullptr;
// A line goes from the manager through this hook into the screen, which passes its lines to
// WriteScreenLine when the report is due.
void SetScreenLine(int32_t id, const char* text) { g_pScreen->SetLine(id, text); }

// The report as the program keeps it: the whole screen once per script-rate window, after the
// counters of that frame, and nothing while statistics are off.
TEST(EFStatScreenTest, TheScreenIsWrittenOncePerScriptRateWindow) {
    SSetTestMilliSecondes(1000000);
    g_Screen.clear();
    SEFStatScreen screen(&WriteScreenLine);
    g_pScreen = &screen;
    SEFStatHooks hooks;
    hooks.SetScreenLine = &SetScreenLine;
    SEFStatMgr mgr(hooks);
    SSetEFStatMgr(&mgr);
    mgr.Init();
    auto frame = [&mgr](uint32_t ms) {
        mgr.BeginFrame();
        {
            SEFStatTimer timer(2);
            SAdvanceTestMilliSecondes(ms);
        }
        mgr.EndFrame();
    };
    frame(3);
    EXPECT_TRUE(g_Screen.empty()) << "off: no report";

    SChgGlobalEFStatMod(1);
    frame(3);
    ASSERT_EQ(g_Screen.size(), kEFStatNamedNum + 2) << "the first report: the counters, the frame and the rate";
    // Lines come out in id order, so index 2 is counter 2, the one timed by frame().
    EXPECT_EQ(g_Screen[2], "client_logicbreathe:T:3M:3T: 1");
    // The manager ends this text with a newline, which the screen removes before writing.
    EXPECT_EQ(g_Screen[kEFStatNamedNum], "MaxLogicFrame:3");
    // There is no call-count hook here, so the rate is 0, but its line is still written.
    EXPECT_EQ(g_Screen[kEFStatNamedNum + 1], "ScriptCall Per seconds:0");
    g_Screen.clear();
    // 50 frames of 100 ms make exactly 5000 ms, which doesn't close the window; the 51st frame, at
    // 5100 ms, does.
    for (int i = 0; i < 50; ++i) frame(100);
    EXPECT_TRUE(g_Screen.empty()) << "within the window";
    frame(100);
    ASSERT_EQ(g_Screen.size(), kEFStatNamedNum + 2) << "the next window's screen";
    EXPECT_EQ(g_Screen[2], "client_logicbreathe:T:100M:100T: 1");

    g_Screen.clear();
    SChgGlobalEFStatMod(0);
    // 6000 ms is longer than a window, so the silence comes from the mode and not from a report
    // that isn't due yet.
    for (int i = 0; i < 60; ++i) frame(100);
    EXPECT_TRUE(g_Screen.empty()) << "switched off";
    // No fixture cleans up here. The manager and the screen are locals, so both global pointers
    // must be cleared before they go.
    SSetEFStatMgr(nullptr);
    g_pScreen = nullptr;
    SClearTestMilliSecondes();
}

}  // namespace

// The frame loop's pace on the test clock: the display link, the time triggers and the pacer as the
// app joins them; the engine's counts are the edge the test sets.
#include "shell/gameios/frame_pacer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/time_trigger.h"
#include "platform/run_loop.h"
#include "system/time.h"

namespace {

constexpr uint32_t kRestAfter = 1000;
constexpr uint32_t kBeat = 100;
constexpr uint32_t kRefresh = 17;  // one refresh of the 60 Hz link, rounded up

// A trigger's owner: its calls, and whether it has work.
struct Owner {
    std::vector<uint32_t> calls;
    bool idle = true;
    static void Tick(void* self) { static_cast<Owner*>(self)->calls.push_back(SGetMilliSecondes()); }
    static bool IsIdle(void* self) { return static_cast<Owner*>(self)->idle; }
};

class FramePacerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SSetTestMilliSecondes(50000);
        m_Loop.SetClockMode(plat::ClockMode::Virtual);
        ASSERT_TRUE(m_Triggers.SRegTimeTrigger(STTL_20FPS, &Owner::Tick, &m_Fight, &Owner::IsIdle));
        ASSERT_TRUE(m_Triggers.SRegTimeTrigger(STTL_1FPS, &Owner::Tick, &m_Second));
        m_Triggers.Init();
        // The app's frame: the game's triggers, then what the engine drew for it.
        m_Link = m_Loop.AddDisplayLink([this] {
            m_Frames.push_back(SGetMilliSecondes());
            m_Triggers.Update();
            if (m_OnFrame) m_OnFrame();
        });
        m_Loop.SetLinkDue(m_Link, [this] {
            return m_Pacer.DueIn(SGetMilliSecondes(), m_Prompted, &m_Triggers, m_OtherDueFn ? m_OtherDueFn() : m_OtherDue,
                                 m_TimedRedraws);
        });
    }
    void TearDown() override { SClearTestMilliSecondes(); }

    // Steps the loop until the clock passed ms from now; the frames run in that time.
    size_t RunFor(uint32_t ms)
    {
        const size_t before = m_Frames.size();
        const uint32_t end = SGetMilliSecondes() + ms;
        while (static_cast<int32_t>(SGetMilliSecondes() - end) < 0) {
            if (m_Loop.NextDeadlineIn() >= end - SGetMilliSecondes()) {
                SAdvanceTestMilliSecondes(end - SGetMilliSecondes());
                break;
            }
            m_Loop.Step();
        }
        return m_Frames.size() - before;
    }

    plat::RunLoop m_Loop;
    STimeTriggerMgr m_Triggers;
    SFramePacer m_Pacer{kRestAfter, kBeat};
    Owner m_Fight, m_Second;
    std::vector<uint32_t> m_Frames;
    uint64_t m_Prompted = 0;
    uint32_t m_OtherDue = SFramePacer::kNoDue;
    plat::RunLoop::Id m_Link = 0;
    // The UI's timed redraws (a caret's blinks) and what else the app's frame does.
    uint64_t m_TimedRedraws = 0;
    std::function<void()> m_OnFrame;
    std::function<uint32_t()> m_OtherDueFn;
};

// A focused box's caret as the app's frame meets it: it flips once more than the interval passed
// since its last flip, each flip is a timed redraw, and the engine draws it some frames later
// (the frame it prompts); its next flip is the link's other work.
struct PacerCaret {
    static constexpr uint32_t kInterval = 500;
    uint32_t lastFlip = 0;
    int drawIn = -1;  // frames until the engine draws the last flip; -1: drawn
    std::vector<uint32_t> flips;
    void Frame(uint64_t& timed, uint64_t& prompted, int drawDelay)
    {
        if (drawIn > 0 && --drawIn == 0) {
            ++prompted;
            drawIn = -1;
        }
        const uint32_t now = SGetMilliSecondes();
        if (now - lastFlip > kInterval) {
            lastFlip = now;
            flips.push_back(now);
            ++timed;
            drawIn = drawDelay;
        }
    }
    uint32_t DueIn() const
    {
        const uint32_t since = SGetMilliSecondes() - lastFlip;
        return since > kInterval ? 0 : kInterval + 1 - since;
    }
};

TEST_F(FramePacerTest, ACaretBlinkingAloneLetsTheLinkRestAndWakesItForEachFlip)
{
    struct Case {
        const char* name;
        int drawDelay;  // frames between the flip and the engine's frame for it
    };
    const Case cases[] = {{"drawn at the next frame", 1}, {"drawn two frames later", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PacerCaret caret;
        caret.lastFlip = SGetMilliSecondes();
        m_OnFrame = [&] { caret.Frame(m_TimedRedraws, m_Prompted, c.drawDelay); };
        m_OtherDueFn = [&] { return caret.DueIn(); };
        // A tap focused the box: the rate holds for the rest time, then the link rests although
        // the caret goes on blinking.
        m_Pacer.Wake(SGetMilliSecondes());
        m_Loop.WakeLink(m_Link);
        RunFor(kRestAfter + kBeat);
        EXPECT_TRUE(m_Pacer.IsResting());
        const size_t flipsBefore = caret.flips.size();
        const size_t frames = RunFor(5000);
        EXPECT_TRUE(m_Pacer.IsResting());
        // A frame a beat and one for each flip, no more.
        EXPECT_LE(frames, 5000 / kBeat + 5000 / PacerCaret::kInterval + 1);
        // The caret still flips at its interval: the link wakes for each flip.
        ASSERT_GE(caret.flips.size() - flipsBefore, 9u);
        for (size_t i = flipsBefore + 1; i < caret.flips.size(); ++i) {
            EXPECT_GT(caret.flips[i] - caret.flips[i - 1], PacerCaret::kInterval) << i;
            EXPECT_LE(caret.flips[i] - caret.flips[i - 1], PacerCaret::kInterval + kRefresh) << i;
        }

        // A typed letter draws at once and keeps the rate.
        const uint32_t typed = SGetMilliSecondes();
        m_Pacer.Wake(typed);
        m_Loop.WakeLink(m_Link);
        m_Loop.Step();
        EXPECT_LE(m_Frames.back() - typed, kRefresh);
        EXPECT_FALSE(m_Pacer.IsResting());
        RunFor(kRestAfter + kBeat);
        ASSERT_TRUE(m_Pacer.IsResting());

        // A change the game drew besides the blinks keeps the rate as ever (one drawn while a flip
        // waits for its frame is taken for the flip's, and the flip's frame then keeps the rate).
        ++m_Prompted;
        RunFor(3 * kBeat);
        EXPECT_FALSE(m_Pacer.IsResting());
        RunFor(kRestAfter + kBeat);
        EXPECT_TRUE(m_Pacer.IsResting());
        m_OnFrame = nullptr;
        m_OtherDueFn = nullptr;
    }
}

TEST_F(FramePacerTest, TheLoopRestsAtTheBeatWhileNoTriggerHasWorkAndKeepsTheRateWhileOneHas)
{
    // A second after the game last changed the screen the link rests: a frame a beat.
    EXPECT_GE(RunFor(kRestAfter), 55u);
    RunFor(kBeat);
    EXPECT_TRUE(m_Pacer.IsResting());
    EXPECT_TRUE(m_Loop.IsResting(m_Link));
    const size_t resting = RunFor(2000);
    EXPECT_GE(resting, 2000 / (kBeat + kRefresh));
    EXPECT_LE(resting, 2000 / kBeat + 1);
    // The slow trigger always has work, but catches up at the beat: once a second all the same.
    EXPECT_GE(m_Second.calls.size(), 2u);

    // A fight starts in a frame (a record came): from the next frame on the link keeps its rate,
    // and the fight's trigger runs at its own, each call within a refresh of its time.
    m_Fight.idle = false;
    m_Loop.WakeLink(m_Link);
    m_Loop.Step();
    const size_t before = m_Fight.calls.size();
    EXPECT_GE(RunFor(1000), 1000 / kRefresh);
    EXPECT_FALSE(m_Pacer.IsResting());
    const size_t calls = m_Fight.calls.size() - before;
    EXPECT_GE(calls, 19u);
    EXPECT_LE(calls, 21u);
    for (size_t i = before + 1; i < m_Fight.calls.size(); ++i) {
        EXPECT_GE(m_Fight.calls[i] - m_Fight.calls[i - 1], 50u - kRefresh) << i;
        EXPECT_LE(m_Fight.calls[i] - m_Fight.calls[i - 1], 50u + kRefresh) << i;
    }

    // The fight ends: the rate holds for the rest time, then the beat again.
    m_Fight.idle = true;
    RunFor(kRestAfter + kBeat);
    EXPECT_TRUE(m_Pacer.IsResting());
    EXPECT_LE(RunFor(1000), 1000 / kBeat + 1);
}

TEST_F(FramePacerTest, TheGamesChangesAndInputKeepTheRateAndOtherWorkComesOnTime)
{
    RunFor(kRestAfter + kBeat);
    ASSERT_TRUE(m_Pacer.IsResting());

    // The engine drew what the game changed: the link keeps its rate for the rest time.
    ++m_Prompted;
    RunFor(kBeat);
    EXPECT_FALSE(m_Pacer.IsResting());
    EXPECT_GE(RunFor(kRestAfter - 2 * kBeat), (kRestAfter - 2 * kBeat) / kRefresh);
    RunFor(2 * kBeat);
    EXPECT_TRUE(m_Pacer.IsResting());

    // Input wakes the link at the next refresh and keeps the rate as long.
    const uint32_t input = SGetMilliSecondes();
    m_Pacer.Wake(input);
    m_Loop.WakeLink(m_Link);
    m_Loop.Step();
    ASSERT_FALSE(m_Frames.empty());
    EXPECT_LE(m_Frames.back() - input, kRefresh);
    EXPECT_GE(RunFor(kRestAfter / 2), (kRestAfter / 2) / kRefresh);

    // Resting again, other timed work (the network-state refresh) sets the next frame.
    RunFor(kRestAfter);
    ASSERT_TRUE(m_Pacer.IsResting());
    m_OtherDue = 30;
    m_Loop.Step();  // the beat's frame asks again and hears of the work
    const uint32_t asked = m_Frames.back();
    m_OtherDue = SFramePacer::kNoDue;
    m_Loop.Step();
    EXPECT_GE(m_Frames.back() - asked, 30u);
    EXPECT_LE(m_Frames.back() - asked, 30u + kRefresh);

    // Work posted from another thread (the engine's callbacks) runs at the next refresh.
    bool ran = false;
    m_Loop.Perform([&] { ran = true; });
    const uint32_t posted = SGetMilliSecondes();
    m_Loop.RunOnce();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(m_Loop.IsResting(m_Link));
    m_Loop.Step();
    EXPECT_LE(m_Frames.back() - posted, kRefresh);
}

// The app wakes a resting link for what the network or the engine brought without telling the
// pacer: one frame handles it, and the link rests again unless that frame changed what is drawn or
// started a fast trigger.
TEST_F(FramePacerTest, AWakeThatChangesNothingCostsOneFrame)
{
    RunFor(kRestAfter + kBeat);
    ASSERT_TRUE(m_Pacer.IsResting());
    for (int arrival = 0; arrival < 3; ++arrival) {
        const size_t before = m_Frames.size();
        const uint32_t woken = SGetMilliSecondes();
        m_Loop.WakeLink(m_Link);
        m_Loop.Step();
        ASSERT_EQ(m_Frames.size(), before + 1);
        EXPECT_LE(m_Frames.back() - woken, kRefresh);
        EXPECT_TRUE(m_Pacer.IsResting());
        EXPECT_LE(RunFor(kBeat * 3), 3u + 1u);
    }

    // A woken frame that starts a fight keeps the rate from there.
    m_Fight.idle = false;
    m_Loop.WakeLink(m_Link);
    m_Loop.Step();
    EXPECT_FALSE(m_Pacer.IsResting());
    EXPECT_GE(RunFor(kBeat * 3), (kBeat * 3) / kRefresh);
}

}  // namespace

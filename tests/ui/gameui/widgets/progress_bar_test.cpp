// The timed progress bar: runs across segments, their events, the checks of the start, the value
// a run comes to rest at, and the tip of the filled part.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tests/ui/gameui/widgets/slot_bar_fixture.h"
#include "zgui/event_ids.h"

namespace {

using ZGUI::SProgressBar;

class ProgressBarTest : public slot_bar_test::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        zgui_test::loadLooks(d_dir, zgui_test::markedStatesLook("Test/Bar", {"Enabled", "Disabled"},
                                                                "<NamedArea name='ProgressArea'>" +
                                                                    zgui_test::lookAreaXml(10, 4, 200, 12) +
                                                                    "</NamedArea>"));
        d_bar = static_cast<SProgressBar*>(
            Make("ZGUI/SProgressBar", "Bar", "Theme/ProgressBar", 100, 50, 220, 20, "Test/Bar"));
        count(d_bar, {ZGUI::EventProgressDone, SProgressBar::EventAutoProgressEnded});
    }
    // Advances in steps of at most `step` seconds.
    void Run(float seconds, float step = 0.05f)
    {
        while (seconds > 1e-6f) {
            const float dt = seconds < step ? seconds : step;
            d_bar->update(dt);
            seconds -= dt;
        }
    }

    SProgressBar* d_bar = nullptr;
};

TEST_F(ProgressBarTest, RunsAcrossTheirSegments)
{
    struct Point {
        float after;  // seconds since the previous point
        float value;
        int done;     // EventProgressDone so far
        int ended;    // event 172 so far
    };
    struct Case {
        float start, end, time;
        std::vector<Point> points;
    };
    const Case cases[] = {
        {0.2f, 0.7f, 1, {{0.5f, 0.45f, 0, 0}, {0.55f, 0.7f, 0, 1}, {1.0f, 0.7f, 0, 1}}},
        // The update that completes a segment shows its end; the next segment starts at the next
        // update, from its beginning.
        {0.5f,
         2.5f,
         4,
         {{0.5f, 0.75f, 0, 0},
          {0.55f, 1.0f, 1, 0},
          {1.95f, 0.975f, 1, 0},
          {0.1f, 1.0f, 2, 0},
          {0.95f, 0.475f, 2, 0},
          {0.1f, 0.5f, 2, 1}}},
        {0.8f, 0.2f, 3, {{0.05f, 0.79f, 0, 0}, {2.9f, 0.21f, 0, 0}, {0.2f, 0.2f, 0, 1}}},
        // A time of zero takes one second.
        {0.0f, 1.0f, 0, {{0.5f, 0.5f, 0, 0}, {0.55f, 1.0f, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " -> " << c.end << " in " << c.time);
        d_bar->CancelAutoProgress();
        d_bar->setProgress(0.0f);
        d_ids.clear();
        d_bar->StartAutoProgress(c.start, c.end, c.time);
        EXPECT_FLOAT_EQ(d_bar->GetCurProgress(), 0.0f);  // the first update shows a value
        for (const Point& p : c.points) {
            Run(p.after);
            EXPECT_NEAR(d_bar->GetCurProgress(), p.value, 2e-3f);
            EXPECT_EQ(fired(ZGUI::EventProgressDone), p.done);
            EXPECT_EQ(fired(SProgressBar::EventAutoProgressEnded), p.ended);
        }
    }
}

TEST_F(ProgressBarTest, AnUpdateLandingOnTheEndEndsTheRunAtTheNext)
{
    d_bar->StartAutoProgress(0.0f, 0.5f, 1.0f);  // two seconds per unit, segment end 1
    d_bar->update(1.0f);
    EXPECT_FLOAT_EQ(d_bar->GetCurProgress(), 0.5f);
    EXPECT_TRUE(d_bar->IsAutoProgressRunning());
    d_bar->update(0.01f);
    EXPECT_FALSE(d_bar->IsAutoProgressRunning());
    EXPECT_EQ(fired(SProgressBar::EventAutoProgressEnded), 1);
}

TEST_F(ProgressBarTest, IgnoredStartsLeaveARunningRunAlone)
{
    d_bar->StartAutoProgress(0.2f, 0.7f, 1);
    Run(0.5f);
    for (auto args : {std::vector<float>{0.5f, 0.5f, 2}, std::vector<float>{1.5f, 3, 2},
                      std::vector<float>{0.7f, -0.5f, 2}})
        d_bar->StartAutoProgress(args[0], args[1], args[2]);
    Run(0.55f);
    EXPECT_NEAR(d_bar->GetCurProgress(), 0.7f, 1e-4f);
    EXPECT_EQ(fired(SProgressBar::EventAutoProgressEnded), 1);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Bad {
        float s, e, t;
        const char* line;
    };
    const Bad bad[] = {
        {nan, 1, 2, "Param fStartPercent is 1.#IND. Window name is Bar"},
        {-inf, 1, 2, "Param fStartPercent is 1.#INF. Window name is Bar"},
        {0, nan, 2, "Param fEndPercent is 1.#IND. Window name is Bar"},
        {0, inf, 2, "Param fEndPercent is 1.#INF. Window name is Bar"},
        {0, 1, nan, "Param fTime is 1.#IND. Window name is Bar"},
        {0, 1, inf, "Param fTime is 1.#INF. Window name is Bar"},
        {0, 33554432.0f, 1, "Param fEndPercent is beyond 1000 laps. Window name is Bar"},
        {1e30f, 0.5f, 1, "Param fStartPercent is beyond 1000 laps. Window name is Bar"},
    };
    for (const Bad& b : bad) {
        d_log->clear();
        d_bar->StartAutoProgress(b.s, b.e, b.t);
        EXPECT_TRUE(d_log->contains(b.line)) << b.line;
        EXPECT_FALSE(d_bar->IsAutoProgressRunning()) << b.line;
    }
}

TEST_F(ProgressBarTest, ARunOfTheMostLapsComesToRestFull)
{
    d_bar->StartAutoProgress(0.5f, 1000.0f, 1);
    EXPECT_TRUE(d_bar->IsAutoProgressRunning());
    EXPECT_FLOAT_EQ(d_bar->getProgress(), 1.0f);
    d_bar->StartAutoProgress(0.5f, 999.5f, 1);
    EXPECT_NEAR(d_bar->getProgress(), 0.5f, 1e-3f);
}

TEST_F(ProgressBarTest, OneHugeStepCompletesOneSegmentAndDelaySendsBackToItsStart)
{
    d_bar->StartAutoProgress(0.5f, 2.5f, 4);
    d_bar->update(1000.0f);
    EXPECT_FLOAT_EQ(d_bar->GetCurProgress(), 1.0f);
    d_bar->update(0.5f);
    EXPECT_FLOAT_EQ(d_bar->GetCurProgress(), 0.25f);
    // Pending: a full segment and the half one; the run comes to rest at 0.5.
    EXPECT_FLOAT_EQ(d_bar->getProgress(), 0.5f);
    d_bar->DelayAutoProgress(10);
    d_bar->update(0.0f);
    EXPECT_FLOAT_EQ(d_bar->GetCurProgress(), 0.0f);

    // The first segment's beginning is 0, not the run's start.
    d_bar->StartAutoProgress(0.2f, 0.7f, 1);
    d_bar->update(0.2f);
    d_bar->DelayAutoProgress(10);
    d_bar->update(0.0f);
    EXPECT_FLOAT_EQ(d_bar->GetCurProgress(), 0.0f);
    EXPECT_FLOAT_EQ(d_bar->getProgress(), 0.0f);

    // A falling run answers one minus its value.
    d_bar->StartAutoProgress(0.8f, 0.2f, 3);
    d_bar->update(0.5f);
    EXPECT_NEAR(d_bar->getProgress(), 1.0f - (0.2f + 0.5f / 5), 1e-5f);

    // Cancelling keeps the value and fires nothing; on an idle bar it does nothing.
    const float shown = d_bar->GetCurProgress();
    d_bar->CancelAutoProgress();
    d_bar->update(1.0f);
    EXPECT_FLOAT_EQ(d_bar->GetCurProgress(), shown);
    EXPECT_FLOAT_EQ(d_bar->getProgress(), shown);
    d_bar->StopAutoProgress();
    EXPECT_EQ(fired(SProgressBar::EventAutoProgressEnded), 0);

    // The one-argument start runs the current segment from its beginning.
    d_bar->StartAutoProgress(2.0f);
    d_bar->update(1.0f);
    EXPECT_FLOAT_EQ(d_bar->GetCurProgress(), 0.5f);
    d_bar->StartAutoProgress(0.0f);
    EXPECT_FALSE(d_bar->IsAutoProgressRunning());
}

TEST_F(ProgressBarTest, TipOfTheFilledPartOnScreen)
{
    // "ProgressArea" is 200 x 12 at (10, 4) in a bar at (100, 50).
    const ZGUI::Vector2 empty = d_bar->GetProgressPosition(0.0f);
    EXPECT_FLOAT_EQ(empty.d_x, 110.0f);
    EXPECT_FLOAT_EQ(empty.d_y, 60.0f);
    d_bar->setProgress(0.25f);
    EXPECT_FLOAT_EQ(d_bar->GetProgressPosition().d_x, 160.0f);
    d_bar->setProperty("ReversedProgress", "True");
    EXPECT_FLOAT_EQ(d_bar->GetProgressPosition().d_x, 260.0f);
    d_bar->setProperty("VerticalProgress", "True");
    EXPECT_FLOAT_EQ(d_bar->GetProgressPosition().d_x, 210.0f);
    EXPECT_FLOAT_EQ(d_bar->GetProgressPosition().d_y, 57.0f);

    auto* bare = static_cast<SProgressBar*>(Make("ZGUI/SProgressBar", "Bare", "Theme/ProgressBar", 0, 0, 50, 10));
    d_log->clear();
    const ZGUI::Vector2 none = bare->GetProgressPosition(0.5f);
    EXPECT_FLOAT_EQ(none.d_x, 0.0f);
    EXPECT_TRUE(d_log->contains("SProgressBar::GetProgressPosition: wlf is null. "));
}

TEST_F(ProgressBarTest, ATouchThatStartsOnTheBarStaysWithIt)
{
    d_system->injectTouchDown(1, 150, 60);
    EXPECT_EQ(ZGUI::Window::getCaptureWindow(), d_bar);
    d_system->injectTouchUp(1, 500, 500);
    EXPECT_EQ(ZGUI::Window::getCaptureWindow(), nullptr);
}

}  // namespace

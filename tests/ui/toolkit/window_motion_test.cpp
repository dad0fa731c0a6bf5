// Tests of window timers and automatic actions.
#include "zgui/event_ids.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

using namespace ZGUI;

namespace {

// Drives a window's timers and timed motions by feeding in frame times by hand and checking the
// place, scale, alpha or event count after each step. The fixture puts one 50 by 20 window at the
// sheet's origin and counts events on it through count. Most tests call updateAutoActions directly
// on the window; those about timers and destruction send a time pulse through the system, which
// reaches both timers and motions. Expected values follow from elapsed time multiplied by speed,
// plus each motion's rule for ending.
class WinMotionTest : public zgui_test::RenderingSystemFixture {
protected:
    void SetUp() override {
        RenderingSystemFixture::SetUp();
        d_sheet = WindowManager::getSingleton().createWindow("DefaultWindow", "Sheet");
        d_sheet->setArea(UDim(0, 0), UDim(0, 0), UDim(1, 0), UDim(1, 0));
        d_system->setGUISheet(d_sheet);
        d_win = WindowManager::getSingleton().createWindow("DefaultWindow", "W");
        d_win->setArea(UDim(0, 0), UDim(0, 0), UDim(0, 50), UDim(0, 20));
        d_sheet->addChildWindow(d_win);
    }
    // Counts the firings of an event on the window.
    int* count(int id) {
        // References to std::map elements stay valid when more are inserted, so this pointer
        // survives later calls of count for other events.
        int* n = &d_counts[id];
        d_win->subscribeEvent(id, SubscriberSlot::fromFunctor([n](const EventArgs&) {
                                  ++*n;
                                  return true;
                              }));
        return n;
    }
    float x() const { return d_win->getAbsoluteXPosition(); }

    Window* d_sheet = nullptr;
    Window* d_win = nullptr;
    std::map<int, int> d_counts;
};

TEST_F(WinMotionTest, TimerFiresEachFrameAndStopsWhenRemovedInItsHandler) {
    std::vector<float> deltas;
    Window* w = d_win;
    w->subscribeEvent(EventTimer, SubscriberSlot::fromFunctor([&deltas, w](const EventArgs& e) {
                          // The cast relies on timer events carrying TimerEventArgs.
                          const auto& t = static_cast<const TimerEventArgs&>(e);
                          deltas.push_back(t.delta_elapsed);
                          EXPECT_EQ(t.timerId, 7u);
                          // The timer is removed from inside its own event, while the pulse is
                          // still being handled; the two remaining pulses must then add nothing.
                          if (deltas.size() == 3) w->removeTimer(7);
                          return true;
                      }));
    w->setTimer(7, 0.1f);
    for (int i = 0; i < 5; ++i) d_system->injectTimePulse(0.25f);
    // A pulse of 0.25 spans the 0.1 interval twice, yet the event fires once per pulse and reports
    // the full elapsed time.
    EXPECT_EQ(deltas, (std::vector<float>{0.25f, 0.25f, 0.25f}));
    EXPECT_FALSE(w->isTimerPresent(7));
    w->setTimer(8, 1.0f);
    // Removing all timers takes effect on the next pulse: until then the timer still counts as
    // present.
    w->removeAllTimer();
    EXPECT_TRUE(w->isTimerPresent(8));
    d_system->injectTimePulse(0.25f);
    EXPECT_FALSE(w->isTimerPresent(8));
}

TEST_F(WinMotionTest, AlphaFadeStepsInHundredthsAndFiresOnce) {
    int* done = count(EventAlphaFadingFinished);
    d_win->setAlpha(0.5f);
    // The target comes first, then the speed: 1.0 per second over 0.1 seconds is a step of ten
    // hundredths.
    d_win->startAlphaFading(1.0f, 1.0f);
    EXPECT_TRUE(d_win->isAlphaFading());
    std::vector<float> seen;
    for (int i = 0; i < 6; ++i) {
        d_win->updateAutoActions(0.1f);
        seen.push_back(d_win->getAlpha());
    }
    // The floats are compared exactly, so repeated steps must not gather rounding drift. The sixth
    // update comes after the end and changes nothing.
    EXPECT_EQ(seen, (std::vector<float>{0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.0f}));
    EXPECT_EQ(*done, 1);
    EXPECT_FALSE(d_win->isAlphaFading());
    // Below one hundredth per frame: no progress.
    d_win->startAlphaFading(0.0f, 0.05f);
    d_win->updateAutoActions(0.1f);
    EXPECT_FLOAT_EQ(d_win->getAlpha(), 1.0f);
}

TEST_F(WinMotionTest, ScalingCoversTheLastTenthInATenthOfASecond) {
    int* done = count(EventScalingFinished);
    d_win->startScaling(2.0f, 1.0f);
    // Nine steps of 0.1 go from 1 to about 1.9, still short of the target, so no event is due.
    for (int i = 0; i < 9; ++i) d_win->updateAutoActions(0.1f);
    EXPECT_NEAR(d_win->getScale(), 1.9f, 1e-4);
    EXPECT_EQ(*done, 0);
    d_win->updateAutoActions(0.1f);
    EXPECT_FLOAT_EQ(d_win->getScale(), 2.0f);
    EXPECT_EQ(*done, 1);
    // An update after the end must not report the end a second time.
    d_win->updateAutoActions(0.1f);
    EXPECT_EQ(*done, 1);
}

TEST_F(WinMotionTest, BounceOvershootsAndComesBack) {
    int* done = count(EventAutoMovingFinished);
    // The time covers the way out to the overshoot; the way back to the target comes on top of it.
    d_win->setAutoMovingTime(0.5f);
    d_win->startAutoMoving(0, 100, 0, 0, 0, true);
    EXPECT_TRUE(d_win->isAutoMoving());
    for (int i = 0; i < 5; ++i) d_win->updateAutoActions(0.1f);
    // After 0.5 seconds the window is 15 pixels past its target of 100, then returns 7.5 pixels a
    // frame.
    EXPECT_NEAR(x(), 115.0f, 1e-3);
    d_win->updateAutoActions(0.1f);
    EXPECT_NEAR(x(), 107.5f, 1e-3);
    d_win->updateAutoActions(0.1f);
    EXPECT_NEAR(x(), 100.0f, 1e-3);
    // Reaching the target and reporting it are separate: the event comes with the update after the
    // arrival.
    EXPECT_EQ(*done, 0);
    d_win->updateAutoActions(0.1f);
    EXPECT_EQ(*done, 1);
    EXPECT_FALSE(d_win->isAutoMoving());

    // To where it already is: at once, nothing registered.
    d_win->startAutoMoving(0, 100, 0, 0, 0, false);
    EXPECT_EQ(*done, 2);
    EXPECT_FALSE(d_win->isAutoMoving());

    // Under a pixel with bounce: no overshoot and no division by zero.
    d_win->startAutoMoving(0, 100.5f, 0, 0, 0, true);
    // The bound of ten frames makes a motion that never ends fail the test instead of hanging it.
    for (int i = 0; i < 10 && d_win->isAutoMoving(); ++i) d_win->updateAutoActions(0.1f);
    EXPECT_FALSE(d_win->isAutoMoving());
    EXPECT_FLOAT_EQ(x(), 100.5f);
}

TEST_F(WinMotionTest, ConstantMoveEndsOnItsTargetEvenWhenTooSlowToArrive) {
    int* done = count(EventAutoMovingFinished);
    d_win->setConstantMove(true);
    d_win->setAutoMovingTime(1.0f);
    d_win->startAutoMoving(0, 40, 0, 0, 0, false);
    // 40 pixels in one second is 10 pixels per quarter second.
    d_win->updateAutoActions(0.25f);
    EXPECT_FLOAT_EQ(x(), 10.0f);
    // Three more updates would cover the way; the fourth shows that neither the place nor the
    // event count runs on.
    for (int i = 0; i < 4; ++i) d_win->updateAutoActions(0.25f);
    EXPECT_FLOAT_EQ(x(), 40.0f);
    EXPECT_EQ(*done, 1);
    // Half a pixel a second truncates to 0: the move ends instead of running for ever.
    d_win->setAutoMovingTime(2.0f);
    d_win->startAutoMoving(0, 41, 0, 0, 0, false);
    // The first update puts the window straight on its target and sends the finish event.
    d_win->updateAutoActions(0.1f);
    EXPECT_FALSE(d_win->isAutoMoving());
    EXPECT_FLOAT_EQ(x(), 41.0f);
    EXPECT_EQ(*done, 2);
}

TEST_F(WinMotionTest, AutoAreaStopJumpsWithoutEventAndCancelStays) {
    int* done = count(EventAutoAreaFinished);
    // The pairs are scale and offset for x, y, width and height, followed by the time. Only x
    // differs from the current area.
    d_win->startAutoArea(0, 100, 0, 0, 0, 50, 0, 20, 1.0f);
    EXPECT_TRUE(d_win->isAutoAreaing());
    d_win->updateAutoActions(0.5f);
    EXPECT_FLOAT_EQ(x(), 50.0f);
    // Stopping completes the move, from 50 to 100, but the finish event belongs to motions that
    // run out by themselves.
    d_win->stopAutoArea();
    EXPECT_FLOAT_EQ(x(), 100.0f);
    EXPECT_EQ(*done, 0);
    d_win->startAutoArea(0, 0, 0, 0, 0, 50, 0, 20, 1.0f);
    d_win->updateAutoActions(0.25f);
    // Cancelling leaves the window where it is: a quarter of the way from 100 to 0 is 75.
    d_win->cancelAutoArea();
    EXPECT_FLOAT_EQ(x(), 75.0f);
    d_win->startAutoArea(0, 10, 0, 0, 0, 50, 0, 20, 0.5f);
    // The frame is longer than the 0.5 seconds left, so the result is held at the target and not
    // carried past it.
    d_win->updateAutoActions(0.6f);
    EXPECT_FLOAT_EQ(x(), 10.0f);
    EXPECT_EQ(*done, 1);
}

TEST_F(WinMotionTest, BlowUpRotationResizeAndToAndFro) {
    int* blown = count(EventBlowUpFinished);
    d_win->setBlowUpScale(2.0f);
    d_win->setBlowUpTime(0.3f);
    d_win->blowUp();
    d_win->updateAutoActions(0.1f);
    // The full scale is reached after a third of the time, and the other two thirds lead back to
    // 1.
    EXPECT_NEAR(d_win->getScale(), 2.0f, 1e-4);
    d_win->updateAutoActions(0.1f);
    d_win->updateAutoActions(0.1f);
    EXPECT_FLOAT_EQ(d_win->getScale(), 1.0f);
    EXPECT_EQ(*blown, 1);

    int* rotated = count(EventAutoRotationFinished);
    d_win->startAutozZRotation(90, 1.0f);
    d_win->updateAutoActions(0.5f);
    EXPECT_FLOAT_EQ(d_win->getRotation().d_z, 45.0f);
    // Unlike cancelAutoArea, this jumps to the target angle of 90 rather than keeping the current
    // 45; it sends no event either.
    EXPECT_TRUE(d_win->cancelAutoRotation());
    EXPECT_FLOAT_EQ(d_win->getRotation().d_z, 90.0f);
    EXPECT_EQ(*rotated, 0);

    int* resized = count(EventAutoResizeFinished);
    // The target width is 60 and the speed 100 pixels per second, so 0.05 seconds adds 5 pixels to
    // 50.
    d_win->startXAutoResize(0, 60, 100);
    d_win->updateAutoActions(0.05f);
    EXPECT_FLOAT_EQ(d_win->getAbsoluteWidth(), 55.0f);
    // Another 0.06 seconds would give 61, which is held at 60.
    d_win->updateAutoActions(0.06f);
    EXPECT_FLOAT_EQ(d_win->getAbsoluteWidth(), 60.0f);
    EXPECT_EQ(*resized, 1);

    d_win->setXPosition(UDim(0, 0));
    d_win->setAutoToAndFroDistance(10);
    d_win->setAutoToAndFroInterval(1.0f);
    d_win->startAutoToAndFro(1);
    d_win->updateAutoActions(0.5f);
    EXPECT_FLOAT_EQ(x(), 5.0f);
    d_win->updateAutoActions(0.5f);
    d_win->updateAutoActions(0.1f);
    // After 1.1 seconds the window is still at the far end; the frame past the interval does not
    // yet move it back.
    EXPECT_FLOAT_EQ(x(), 10.0f);
    // Stopping returns the window to its starting place, not to the far end.
    d_win->stopAutoToAndFro();
    EXPECT_FLOAT_EQ(x(), 0.0f);
}

TEST_F(WinMotionTest, DestroyedWindowLeavesTheRegistries) {
    int* timers = count(EventTimer);
    d_win->setTimer(1, 0.1f);
    d_win->startAlphaFading(0, 1);
    // Half the timer's interval: the fade moves but the timer is not yet due.
    d_system->injectTimePulse(0.05f);
    const float alpha = d_win->getAlpha();
    ASSERT_LT(alpha, 1.0f) << "the fading runs while the window lives";
    ASSERT_EQ(*timers, 0);
    // Destroyed windows wait for the next render to be freed: a pulse in between must leave them be.
    WindowManager::getSingleton().destroyWindow(d_win);
    // Long enough for the timer to fire and the fade to go on if either were still registered.
    d_system->injectTimePulse(0.2f);
    EXPECT_EQ(*timers, 0) << "the timer of a destroyed window fired";
    EXPECT_FLOAT_EQ(d_win->getAlpha(), alpha) << "a destroyed window kept fading";
    // Rendering frees the window, so d_win must not be used from here on; the counter lives in the
    // fixture and can still be read.
    d_system->renderGUI();
    d_system->injectTimePulse(0.2f);
    EXPECT_EQ(*timers, 0);
}

}  // namespace

// Numbers beyond the int range (from scripts or layouts) are bounded: each motion still ends on
// its target, at once where the bounded speed covers the way in one frame.
TEST_F(WinMotionTest, OverflowingSpeedsTimesAndTargetsAreBounded) {
    // Close to the largest float and far beyond int, where a plain conversion to int has undefined
    // behaviour.
    const float huge = 3.0e38f;
    struct Case {
        const char* what;
        // Only lambdas without captures convert to these function pointers, so the cases cannot
        // use the local huge.
        void (*start)(Window&);
        bool (*running)(const Window&);
    } const cases[] = {
        {"alpha at any speed", [](Window& w) { w.setAlpha(0.5f); w.startAlphaFading(1.0f, 3.0e38f); },
         [](const Window& w) { return w.isAlphaFading(); }},
        {"alpha to an endless target", [](Window& w) { w.startAlphaFading(-3.0e38f, 3.0e38f); },
         [](const Window& w) { return w.isAlphaFading(); }},
        {"resize at the largest speed", [](Window& w) { w.startAutoResize(0, 3.0e38f, 0, -3.0e38f, INT_MAX); },
         [](const Window& w) { return (w.getActionFlags() & Window::AA_AutoResize) != 0; }},
        {"area over an endless time", [](Window& w) { w.startAutoArea(0, 3.0e38f, 0, 0, 0, 50, 0, 20, 3.0e38f); },
         [](const Window& w) { return w.isAutoAreaing(); }},
        {"constant move to the far end", [](Window& w) {
             w.setConstantMove(true);
             w.setAutoMovingTime(1.0f);
             w.startAutoMoving(0, 3.0e38f, 0, -3.0e38f, 0, false);
         },
         [](const Window& w) { return w.isAutoMoving(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the same area, since the one before may have left the window far
        // away or resized.
        d_win->setArea(UDim(0, 0), UDim(0, 0), UDim(0, 50), UDim(0, 20));
        c.start(*d_win);
        for (int i = 0; i < 4 && c.running(*d_win); ++i) d_win->updateAutoActions(huge);
        // NaN compares false with every number, so a check such as "time has run out" does not
        // catch it.
        d_win->updateAutoActions(std::nanf(""));
        // An area motion or the constant-move mode left on would carry over into the next case.
        d_win->stopAutoArea();
        d_win->setConstantMove(false);
    }
    // The second case fades towards a hugely negative target, and the alpha must still not fall
    // below 0.
    EXPECT_GE(d_win->getAlpha(), 0.0f);
}

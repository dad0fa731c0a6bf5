// Tests of input routing: target windows, clicks and multi-clicks, touches and long presses,
// keys and the tab order, activation and capture, modal windows, joystick, shielding, menus.
#include "zgui/dynamic_module.h"
#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/mouse_cursor.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

#include "system/time.h"
#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace ZGUI;

namespace {

// One fired event: which window's set, which id, and the handled count at that moment.
struct Fired {
    std::string window;
    int id;
    uint handled;
    // Handled counts are compared too, so an expected list of these pins down what had already
    // taken an event when a window saw it, and not just the order of events.
    bool operator==(const Fired& o) const { return window == o.window && id == o.id && handled == o.handled; }
};

// googletest prints values with this operator when a comparison fails, so a mismatch shows window,
// id and count instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Fired& f) {
    return os << "{" << f.window << ", " << f.id << ", " << f.handled << "}";
}

class InputTest : public zgui_test::RenderingSystemFixture {
protected:
    // The clock has to be set before the base fixture builds the System, and the windows can be
    // made only after it, since they come from the WindowManager.
    void SetUp() override {
        // Click timing reads the test clock; the System's trackers start at this time.
        SSetTestMilliSecondes(100000);
        RenderingSystemFixture::SetUp();
        d_sheet = make("Sheet", 0, 0, 0, 0);
        // Scale 1 with offset 0 on the far edges makes the sheet cover the whole display, so a
        // point that misses A and B still lands on a window.
        d_sheet->setArea(UDim(0, 0), UDim(0, 0), UDim(1, 0), UDim(1, 0));
        d_system->setGUISheet(d_sheet);
        // A spans x 0 to 100 and B spans 200 to 300, with a gap between them. That is why the
        // tests use (10, 10) for a point in A and (210, 10) for a point in B.
        d_a = make("A", 0, 0, 100, 100);
        d_b = make("B", 200, 0, 100, 100);
        d_sheet->addChildWindow(d_a);
        d_sheet->addChildWindow(d_b);
    }
    // Undone in the reverse order of SetUp: the test clock stays in force until the base fixture
    // has finished, so anything that reads the time during teardown still gets test time.
    void TearDown() override {
        RenderingSystemFixture::TearDown();
        SClearTestMilliSecondes();
    }

    // Places the window with scale 0 and pixel offsets, so the numbers given are pixels relative
    // to the parent. The window is not attached to anything yet; the caller has to add it to a
    // parent before input can reach it.
    Window* make(const char* name, float x, float y, float w, float h) {
        Window* win = WindowManager::getSingleton().createWindow("DefaultWindow", name);
        win->setArea(UDim(0, x), UDim(0, y), UDim(0, w), UDim(0, h));
        return win;
    }
    // Records `ids` fired on the window's own set.
    void watch(Window* w, std::initializer_list<int> ids, bool answer = false) {
        // Each id gets its own subscriber. The name, id and answer are captured by value because
        // they end with the loop or the call, while d_fired is reached through the fixture, which
        // outlives the windows.
        for (int id : ids) {
            const std::string name = w->getName().c_str();
            w->subscribeEvent(id, SubscriberSlot::fromFunctor([this, name, id, answer](const EventArgs& e) {
                                  // The count is copied before this subscriber's answer can change
                                  // it. An answer of true marks the event as handled, which is how
                                  // a test stops an event from climbing further.
                                  d_fired.push_back(Fired{name, id, e.handled});
                                  return answer;
                              }));
        }
    }
    // For tests that care about the order of events but not about the window or the handled count.
    std::vector<int> firedIds() const {
        std::vector<int> ids;
        for (const Fired& f : d_fired) ids.push_back(f.id);
        return ids;
    }
    // The button calls take no position, so the pointer is moved first. The result is that of the
    // press; what the release returned is dropped.
    bool click(float x, float y, uint button = LeftButton) {
        d_system->injectMousePosition(x, y);
        bool handled = d_system->injectMouseButtonDown(button);
        d_system->injectMouseButtonUp(button);
        return handled;
    }

    // Plain pointers to windows made by the WindowManager. The fixture does not delete them, so a
    // test that destroys one must not use the pointer afterwards.
    Window* d_sheet = nullptr;
    Window* d_a = nullptr;
    Window* d_b = nullptr;
    std::vector<Fired> d_fired;
};

// ---- mouse ---------------------------------------------------------------------------------------

struct MultiClickCase {
    const char* name;
    double multiClickTimeout;
    // Holds one entry fewer than xs: the press with index i waits gapsMs[i - 1], and the first
    // press waits for nothing.
    std::vector<uint32_t> gapsMs;  // before each press after the first
    std::vector<float> xs;          // press positions (y = 10)
    std::vector<int> expected;      // the press handler each press reaches
};

TEST_F(InputTest, MultiClicksCountWithinTimeAndArea) {
    // With a timeout of 0.33 s, gaps of 100 ms join and a gap of 400 ms splits. A timeout of 0
    // switches the time check off, so even 5000 ms joins. In the area case 15 is 5 px from the
    // first press, inside half of 12. The press at 22 is 12 px from the first and 7 px from the
    // second, outside on either measure, so it counts as a new single press.
    const std::vector<MultiClickCase> cases = {
        {"three then a new single", 0.33, {100, 100, 100}, {10, 10, 10, 10},
         {EventMouseButtonDown, EventMouseDoubleClick, EventMouseTripleClick, EventMouseButtonDown}},
        {"gap beyond the timeout", 0.33, {100, 400}, {10, 10, 10},
         {EventMouseButtonDown, EventMouseDoubleClick, EventMouseButtonDown}},
        {"no timeout never splits", 0.0, {5000, 5000}, {10, 10, 10},
         {EventMouseButtonDown, EventMouseDoubleClick, EventMouseTripleClick}},
        {"outside the 12 px area", 0.33, {50, 50}, {10, 15, 22},
         {EventMouseButtonDown, EventMouseDoubleClick, EventMouseButtonDown}},
    };
    // Without this flag A would get a plain press each time, as the next test shows.
    d_a->setWantsMultiClickEvents(true);
    watch(d_a, {EventMouseButtonDown, EventMouseDoubleClick, EventMouseTripleClick});
    for (const MultiClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        d_system->setMultiClickTimeout(c.multiClickTimeout);
        // The jump is longer than any timeout in the table, but it could not separate the case
        // whose timeout is 0. That one depends on the press on B that follows.
        SAdvanceTestMilliSecondes(10000);
        click(210, 10);  // a press elsewhere starts every case fresh
        // Drops the records of the previous case. The press on B left none, because only A is
        // watched.
        d_fired.clear();
        for (size_t i = 0; i < c.xs.size(); ++i) {
            if (i > 0) SAdvanceTestMilliSecondes(c.gapsMs[i - 1]);
            click(c.xs[i], 10);
        }
        EXPECT_EQ(firedIds(), c.expected);
    }
}

// The second press comes 50 ms later at the same point and would be a double click on a window
// that wants them. Here it arrives as another plain press, so no press is lost to a window that
// never asked for multi-clicks.
TEST_F(InputTest, WindowsWithoutMultiClicksOnlySeePresses) {
    watch(d_a, {EventMouseButtonDown, EventMouseDoubleClick});
    click(10, 10);
    SAdvanceTestMilliSecondes(50);
    click(10, 10);
    EXPECT_EQ(firedIds(), (std::vector<int>{EventMouseButtonDown, EventMouseButtonDown}));
}

// A click needs the press and the release on the same window. The release goes to whatever is
// under the pointer at that moment, so B gets the up event although A got the press, and neither
// gets a click.
TEST_F(InputTest, ReleaseOverAnotherWindowGivesNoClick) {
    watch(d_a, {EventMouseClick, EventMouseButtonUp});
    watch(d_b, {EventMouseClick, EventMouseButtonUp});
    d_system->injectMousePosition(10, 10);
    d_system->injectMouseButtonDown(LeftButton);
    d_system->injectMousePosition(210, 10);
    EXPECT_TRUE(d_system->injectMouseButtonUp(LeftButton));
    EXPECT_EQ(d_fired, (std::vector<Fired>{{"B", EventMouseButtonUp, 0}}));
    d_fired.clear();
    click(10, 10);
    // On the same window the up event comes first and the click follows it.
    EXPECT_EQ(firedIds(), (std::vector<int>{EventMouseButtonUp, EventMouseClick}));
}

TEST_F(InputTest, LeftPressRaisesAndActivatesOnce) {
    uint handled = 0;
    GlobalEventSet::getSingleton().subscribeEvent(EventAfterMouseButtonDown,
                                                  SubscriberSlot::fromFunctor([&handled](const EventArgs& e) {
                                                      // The after-press event is fired on the global set
                                                      // once the press has been dealt with, so its count
                                                      // shows how many steps took the press.
                                                      handled = e.handled;
                                                      return false;
                                                  }));
    d_system->injectMousePosition(10, 10);
    EXPECT_TRUE(d_system->injectMouseButtonDown(LeftButton));
    EXPECT_EQ(handled, 2u);  // inactive: activation counts
    EXPECT_TRUE(d_a->isActive());
    // Activating a child makes its ancestors active as well, so the sheet is active together with
    // A.
    EXPECT_TRUE(d_sheet->isActive());
    d_system->injectMouseButtonUp(LeftButton);
    d_system->injectMouseButtonDown(LeftButton);
    EXPECT_EQ(handled, 1u);  // active and in front: only the press itself
    d_system->injectMouseButtonUp(LeftButton);
    // Pressing B moves the activation over.
    d_system->injectMousePosition(210, 10);
    // A and B are siblings, and of the two only the one pressed last stays active.
    d_system->injectMouseButtonDown(LeftButton);
    EXPECT_FALSE(d_a->isActive());
    EXPECT_TRUE(d_b->isActive());
    d_system->injectMouseButtonUp(LeftButton);
    // A right press neither activates nor raises.
    d_system->injectMousePosition(10, 10);
    d_system->injectMouseButtonDown(RightButton);
    // B was active before this press and A stays inactive after it, so the count of 1 stands for
    // the press alone, with no activation added.
    EXPECT_EQ(handled, 1u);
    EXPECT_FALSE(d_a->isActive());
}

TEST_F(InputTest, RightReleaseFiresUpThenPopMenu) {
    watch(d_a, {EventMouseButtonUp, EventPopMenu});
    d_system->injectMousePosition(10, 10);
    d_system->injectMouseButtonDown(RightButton);
    d_system->injectMouseButtonUp(RightButton);
    // The menu event follows the up event of the same release and starts with a count of 1, even
    // though the subscriber answered false. A handler must not take a nonzero count here as a sign
    // that another subscriber handled it.
    EXPECT_EQ(d_fired, (std::vector<Fired>{{"A", EventMouseButtonUp, 0}, {"A", EventPopMenu, 1}}));
    // The right button's bit was set by the press and has to be gone after the release, or later
    // events would report a button that is no longer down.
    EXPECT_EQ(d_system->getSystemKeys(), 0u);
}

TEST_F(InputTest, ActivationRaisesAndMoveToBackLowers) {
    // New children join at the back: A is in front of B.
    d_b->setArea(UDim(0, 50), UDim(0, 0), UDim(0, 100), UDim(0, 100));
    // B now spans x 50 to 150 and overlaps A. The back of the draw list is drawn last, so the
    // window found there is the one in front. The clicks below use x = 10, which only A covers, so
    // the overlap cannot change who gets them.
    d_b->activate();  // not clicked: raised
    EXPECT_EQ(d_sheet->getDrawList().back(), d_b);
    click(10, 10);  // A activates but does not rise without rise-on-click
    EXPECT_TRUE(d_a->isActive());
    EXPECT_FALSE(d_b->isActive());
    EXPECT_EQ(d_sheet->getDrawList().back(), d_b);
    // With this flag a click raises a window as well as activating it, even when it is already
    // active, as A is here.
    d_a->setRiseOnClickEnabled(true);
    click(10, 10);
    EXPECT_EQ(d_sheet->getDrawList().back(), d_a);
    // Lowering also takes the activation away. A goes to the start of the draw list, is drawn
    // first among its siblings and is no longer active.
    d_a->moveToBack();
    EXPECT_EQ(d_sheet->getDrawList().front(), d_a);
    EXPECT_FALSE(d_a->isActive());
    d_sheet->moveToBack();  // the sheet stays as it is
    EXPECT_TRUE(d_sheet->isActive());
}

TEST_F(InputTest, WheelClimbsUntilHandledAndPositionMovesWithoutEvents) {
    Window* inner = make("Inner", 10, 10, 20, 20);
    d_a->addChildWindow(inner);
    watch(inner, {EventMouseWheel});
    // A answers true, so the climb ends there. Inner is under the pointer and hears the wheel
    // first, then A, and the sheet hears nothing, which is why two events are expected and not
    // three.
    watch(d_a, {EventMouseWheel}, true);
    watch(d_sheet, {EventMouseWheel});
    d_system->injectMousePosition(15, 15);
    // A move by nothing reports that it was not handled.
    EXPECT_FALSE(d_system->injectMouseMove(0, 0));
    EXPECT_TRUE(d_system->injectMouseWheelChange(1));
    EXPECT_EQ(firedIds(), (std::vector<int>{EventMouseWheel, EventMouseWheel}));
    // The scaling multiplies relative moves: from x = 15 a move of 5 becomes 10 and ends at 25.
    d_system->setMouseMoveScaling(2);
    d_system->injectMouseMove(5, 0);
    EXPECT_FLOAT_EQ(MouseCursor::getSingleton().getPosition().d_x, 25);
}

// The delay, the rate and the pulse are all powers of two, so their sums are exact as floats and
// the comparisons at 0.125 cannot wobble from rounding. Keep that property when changing the
// numbers.
TEST_F(InputTest, AutoRepeatRepeatsPressesWhileHeld) {
    d_a->setMouseAutoRepeatEnabled(true);
    d_a->setAutoRepeatDelay(0.125f);
    d_a->setAutoRepeatRate(0.125f);
    int presses = 0;
    d_a->subscribeEvent(EventMouseButtonDown, SubscriberSlot::fromFunctor([&presses](const EventArgs&) {
                            ++presses;
                            return false;
                        }));
    d_system->injectMousePosition(10, 10);
    d_system->injectMouseButtonDown(LeftButton);
    // A press on an auto-repeating window takes the capture, and the release gives it back.
    EXPECT_EQ(Window::getCaptureWindow(), d_a);
    std::vector<int> repeatedAt;
    for (int frame = 1; frame <= 8; ++frame) {
        const int before = presses;
        // Two pulses add up to exactly 0.125, which does not exceed the delay; the third makes
        // 0.1875 and repeats. The next repeat takes three pulses and the one after it two. That
        // fits a count which restarts at 0 after the delay and later keeps the surplus: 0.1875
        // less 0.125 leaves 0.0625, so two more pulses are enough.
        d_system->injectTimePulse(0.0625f);
        if (presses != before) repeatedAt.push_back(frame);
    }
    // The delay passes on frame 3; then one repeat each time the rate is exceeded.
    EXPECT_EQ(repeatedAt, (std::vector<int>{3, 6, 8}));
    d_system->injectMouseButtonUp(LeftButton);
    EXPECT_EQ(Window::getCaptureWindow(), nullptr);
    d_system->injectTimePulse(0.125f);
    d_system->injectTimePulse(0.125f);
    EXPECT_EQ(repeatedAt.size(), 3u);
}

// ---- capture -------------------------------------------------------------------------------------

TEST_F(InputTest, CaptureNeedsActivationAndRoutesInput) {
    // An inactive window is refused and the capture stays empty, so callers have to activate first
    // and look at the result.
    EXPECT_FALSE(d_a->captureInput());
    EXPECT_EQ(Window::getCaptureWindow(), nullptr);
    d_a->activate();
    ASSERT_TRUE(d_a->captureInput());
    watch(d_a, {EventMouseButtonDown, EventInputCaptureLost});
    watch(d_b, {EventMouseButtonDown});
    d_system->injectMousePosition(210, 10);
    d_system->injectMouseButtonDown(LeftButton);  // over B, but A holds the capture
    // B is watched as well and recorded nothing, so the capture wins over the window under the
    // pointer.
    EXPECT_EQ(firedIds(), (std::vector<int>{EventMouseButtonDown}));
    d_system->injectMouseButtonUp(LeftButton);
    d_fired.clear();
    d_b->activate();  // another window's activation clears the capture
    EXPECT_EQ(Window::getCaptureWindow(), nullptr);
    // The window that loses the capture is told about it, which gives it the chance to drop any
    // state it kept for the drag or press.
    EXPECT_EQ(firedIds(), (std::vector<int>{EventInputCaptureLost}));
}

TEST_F(InputTest, RestoringCaptureGivesItBackOnRelease) {
    Window* inner = make("Inner", 10, 10, 20, 20);
    d_a->addChildWindow(inner);
    d_a->activate();
    ASSERT_TRUE(d_a->captureInput());
    // The flag has to be set before inner captures, because that is when the previous holder has
    // to be remembered instead of simply losing the capture.
    inner->setRestoreCapture(true);
    inner->activate();  // clears A's capture
    // A may capture again although inner was activated last: inner is A's child, so A is still
    // active.
    ASSERT_TRUE(d_a->captureInput());
    ASSERT_TRUE(inner->captureInput());
    EXPECT_EQ(Window::getCaptureWindow(), inner);
    // Without the restore flag the release would not hand the capture back to A.
    inner->releaseInput();
    EXPECT_EQ(Window::getCaptureWindow(), d_a);
    // A distributing capture window hands the input to its child under the point.
    d_a->setDistributesCapturedInputs(true);
    EXPECT_EQ(d_system->getTargetWindow(Vector2(15, 15), false), inner);
    // The point (250, 15) lies over B, but B is not a child of A. With no child of its own under
    // the point, the capturing window takes the input itself.
    EXPECT_EQ(d_system->getTargetWindow(Vector2(250, 15), false), d_a);
}

// ---- touches -------------------------------------------------------------------------------------

TEST_F(InputTest, QuickTapClicksAndLongPressDoesNot) {
    watch(d_a, {EventTouchDown, EventTouchUp, EventTouchClick, EventTouchLongDown});
    EXPECT_TRUE(d_system->injectTouchDown(1, 10, 10));
    // This pulse is far below the long press time, so the lift still makes a click. The clock does
    // not move during this first tap.
    d_system->injectTimePulse(0.1f);
    EXPECT_TRUE(d_system->injectTouchUp(1, 10, 10));
    EXPECT_EQ(firedIds(), (std::vector<int>{EventTouchDown, EventTouchUp, EventTouchClick}));
    d_fired.clear();
    // Keeps the second touch from being paired with the first tap.
    SAdvanceTestMilliSecondes(1000);
    d_system->injectTouchDown(1, 10, 10);
    SAdvanceTestMilliSecondes(150);
    // At 150 ms nothing fires and at 300 ms the long press does. Once it has fired, the lift gives
    // an up event but no click, so one touch never gives both.
    d_system->injectTimePulse(0.15f);
    EXPECT_EQ(firedIds(), (std::vector<int>{EventTouchDown}));
    SAdvanceTestMilliSecondes(150);
    d_system->injectTimePulse(0.15f);
    EXPECT_EQ(firedIds(), (std::vector<int>{EventTouchDown, EventTouchLongDown}));
    SAdvanceTestMilliSecondes(500);
    d_system->injectTimePulse(0.5f);  // fires once
    d_system->injectTouchUp(1, 10, 10);
    EXPECT_EQ(firedIds(), (std::vector<int>{EventTouchDown, EventTouchLongDown, EventTouchUp}));
}

// A hold counts from its own press on the millisecond clock. The pulse after a rest carries the
// whole rest (the UI tick passes the time since the last one), and a slow frame stretches a pulse:
// neither may turn a click into a long press, while a finger that stays down still gets one.
struct HoldCase {
    const char* name;
    // The rest is added to the clock only. The pulse that comes after it carries the same time in
    // seconds, for example 3.01 for a rest of 3000 ms and a step of 10 ms.
    uint32_t restMs;  // the clock runs this long with no pulse before the press
    // After the press: (ms the clock advances, seconds the next pulse carries) per step.
    std::vector<std::pair<uint32_t, float>> pulses;
    bool released;  // the finger lifts after the last pulse
    std::vector<int> expected;
};

TEST_F(InputTest, AHoldCountsFromItsPressNotFromThePulses) {
    // The clock decides, not the sum of the pulses. After the rest, the pulses add up to about
    // 3.15 s while the clock runs 10 + 33 + 33 + 74 = 150 ms, so the lift is a click. The finger
    // that stays down reaches 10 + 280 + 10 = 300 ms and gets its long press. The last case stops
    // at 33 + 33 + 230 = 296 ms and still clicks.
    const std::vector<HoldCase> cases = {
        {"click after a rest", 3000, {{10, 3.01f}, {33, 0.033f}, {33, 0.033f}, {74, 0.074f}}, true,
         {EventTouchDown, EventTouchUp, EventTouchClick}},
        {"click through slow frames", 0, {{5, 0.5f}, {140, 0.9f}}, true, {EventTouchDown, EventTouchUp, EventTouchClick}},
        {"press and release with no pulse between after a rest", 3000, {}, true,
         {EventTouchDown, EventTouchUp, EventTouchClick}},
        {"a finger that stays down after a rest", 3000, {{10, 3.01f}, {280, 0.033f}, {10, 0.033f}}, false,
         {EventTouchDown, EventTouchLongDown}},
        {"a finger held while the loop rested", 0, {{400, 0.4f}}, true, {EventTouchDown, EventTouchLongDown, EventTouchUp}},
        {"held just short of the long press", 0, {{33, 0.033f}, {33, 0.033f}, {230, 0.23f}}, true,
         {EventTouchDown, EventTouchUp, EventTouchClick}},
    };
    for (const HoldCase& c : cases) {
        d_fired.clear();
        // Subscribed again for each case because the loop removes all of A's events at its end.
        // Without that removal the second case would record every event twice.
        watch(d_a, {EventTouchDown, EventTouchUp, EventTouchClick, EventTouchLongDown});
        // Ends a frame just before the rest begins, so that the rest lies between this pulse and
        // the first one after the press.
        d_system->injectTimePulse(0.033f);
        SAdvanceTestMilliSecondes(c.restMs);
        d_system->injectTouchDown(1, 10, 10);
        for (const auto& p : c.pulses) {
            SAdvanceTestMilliSecondes(p.first);
            d_system->injectTimePulse(p.second);
        }
        if (c.released) d_system->injectTouchUp(1, 10, 10);
        EXPECT_EQ(firedIds(), c.expected) << c.name;
        // The touch has to end before the next case presses with the same id. This comes after the
        // comparison, so the extra up event does not count against the expected list.
        if (!c.released) d_system->injectTouchUp(1, 10, 10);
        d_a->removeAllEvents();
        // Far enough apart that no two cases make a double tap.
        SAdvanceTestMilliSecondes(1000);
    }
}

// Where the platform marks when it took input in, a hold counts only as far as that moment: a
// frame that ran long after the press (the game's own work before the UI's pulse) may hold the
// finger's lift in the queue, and must not make a long press of the tap.
struct TakenCase {
    const char* name;
    // Per step: ms the clock advances, then 'n' (input taken in), 'p' (a pulse of that time)
    // or 'u' (input taken in, and the finger lifts).
    std::vector<std::pair<uint32_t, char>> steps;
    std::vector<int> expected;
};

TEST_F(InputTest, AHoldCountsAsFarAsInputWasTakenIn) {
    // Times run from the press. In the first case input was last taken in at 0, so the pulse at
    // 400 sees no hold, and the lift at 405 makes a click. In the second the mark moves to 405,
    // and the pulse at 435 finds a hold past 300 ms. In the third the marks fall at 100, 201 and
    // 312, and the pulse at 313 fires. In the fourth the mark stays at 290 while the pulses run on
    // to 391, so the lift is still a click.
    const std::vector<TakenCase> cases = {
        {"a tap whose lift waited behind a slow frame", {{400, 'p'}, {5, 'u'}}, {EventTouchDown, EventTouchUp, EventTouchClick}},
        {"a finger still down once input was taken in again", {{400, 'p'}, {5, 'n'}, {30, 'p'}, {5, 'u'}},
         {EventTouchDown, EventTouchLongDown, EventTouchUp}},
        {"a finger held through frames at pace", {{100, 'n'}, {1, 'p'}, {100, 'n'}, {1, 'p'}, {110, 'n'}, {1, 'p'}},
         {EventTouchDown, EventTouchLongDown}},
        {"held just short of the long press", {{290, 'n'}, {1, 'p'}, {100, 'p'}, {5, 'u'}},
         {EventTouchDown, EventTouchUp, EventTouchClick}},
    };
    for (const TakenCase& c : cases) {
        d_fired.clear();
        watch(d_a, {EventTouchDown, EventTouchUp, EventTouchClick, EventTouchLongDown});
        // The mark is set at the moment of the press, so at first the hold counts as zero however
        // late the next pulse comes.
        SNoteInputTaken();
        d_system->injectTouchDown(1, 10, 10);
        bool lifted = false;
        for (const auto& step : c.steps) {
            SAdvanceTestMilliSecondes(step.first);
            if (step.second == 'p') {
                d_system->injectTimePulse(float(step.first) / 1000.0f);
                // A pulse step must not move the mark, or the slow frame would count as a hold.
                continue;
            }
            // Comes before the lift, in the order a platform would do it: take the input in, then
            // pass it on. No pulse runs between the two, so the newer mark cannot turn the tap
            // into a long press.
            SNoteInputTaken();
            if (step.second == 'u') {
                d_system->injectTouchUp(1, 10, 10);
                lifted = true;
            }
        }
        EXPECT_EQ(firedIds(), c.expected) << c.name;
        if (!lifted) d_system->injectTouchUp(1, 10, 10);
        d_a->removeAllEvents();
        SAdvanceTestMilliSecondes(1000);
    }
    // Withdraws the mark, so that holds in later tests are not cut off at an old moment.
    SClearInputTaken();
}

TEST_F(InputTest, MoveBeyondFivePixelsCancelsTheLongPress) {
    watch(d_a, {EventTouchMove, EventTouchLongDown});
    d_system->injectTouchDown(1, 10, 10);
    EXPECT_TRUE(d_system->injectTouchMove(1, 14, 14, 10, 10));  // within 5 px
    EXPECT_EQ(d_system->getTouchPosition(1), Vector2(14, 14));
    // The first move was 4 px off on each axis; this one is 6 px off on x, which goes beyond the
    // limit. Both are still delivered as moves, since the limit concerns the long press and not
    // the move events.
    d_system->injectTouchMove(1, 16, 10, 10, 10);
    d_system->injectTimePulse(0.5f);
    EXPECT_EQ(firedIds(), (std::vector<int>{EventTouchMove, EventTouchMove}));
    d_system->injectTouchUp(1, 16, 10);
    // After the lift the id is forgotten, and an unknown touch reports (0, 0). A caller cannot
    // tell that from a real touch in the corner by the position alone.
    EXPECT_EQ(d_system->getTouchPosition(1), Vector2(0, 0));
}

TEST_F(InputTest, LongPressOnADisabledWindowFiresNothing) {
    watch(d_a, {EventTouchLongDown});
    d_a->setDisableClickable(true);
    d_a->disable();
    d_system->injectTouchDown(1, 10, 10);
    // 400 ms is past the 300 ms that bring a long press on an enabled window, so the silence comes
    // from the window's state and not from a hold that was too short.
    SAdvanceTestMilliSecondes(400);
    d_system->injectTimePulse(0.4f);
    EXPECT_TRUE(d_fired.empty());
}

TEST_F(InputTest, PointCountsOfASecondTouch) {
    std::vector<uint> counts;
    for (int id : {EventTouchDown, EventTouchUp})
        d_a->subscribeEvent(id, SubscriberSlot::fromFunctor([&counts](const EventArgs& e) {
                                counts.push_back(static_cast<const TouchEventArgs&>(e).pointcount);
                                return false;
                            }));
    d_system->injectTouchDown(1, 10, 10);
    d_system->injectTouchDown(2, 20, 20);
    d_system->injectTouchUp(2, 20, 20);
    d_system->injectTouchUp(1, 10, 10);  // an unmatched release does not go below 0
    d_system->injectTouchDown(3, 10, 10);
    // The counts read in order: the first finger gives 1, the second 2, the release of the second
    // already reports 0 and not 1, the release of the first stays at 0, and a new finger starts
    // again at 1.
    EXPECT_EQ(counts, (std::vector<uint>{1, 2, 0, 0, 1}));
}

TEST_F(InputTest, SecondTapWithinTheWindowSizeIsADoubleTap) {
    d_a->setWantsMultiClickEvents(true);
    watch(d_a, {EventTouchDown, EventTouchDoubleClick});
    d_system->injectTouchDown(1, 10, 10);
    d_system->injectTouchUp(1, 10, 10);
    SAdvanceTestMilliSecondes(100);
    // The second tap is 80 px away on both axes. That is far outside the 12 px area for mouse
    // clicks but inside A's 100 px, because taps are measured against the size of the window. The
    // double tap takes the place of the second down event.
    d_system->injectTouchDown(1, 90, 90);
    d_system->injectTouchUp(1, 90, 90);
    EXPECT_EQ(firedIds(), (std::vector<int>{EventTouchDown, EventTouchDoubleClick}));
}

TEST_F(InputTest, AncestorWatchingTouchMovesStopsTheMove) {
    // A scroller-like window that takes the moves of its descendants.
    class Scroller : public Window {
    public:
        Scroller() : Window("DefaultWindow", "Scroller") {}
        // Raising the count is what tells the window below that the move has been taken.
        void onChildTouchMove(TouchEventArgs& e) override { ++e.handled; }
    } scroller;
    scroller.setArea(UDim(0, 0), UDim(0, 0), UDim(0, 100), UDim(0, 100));
    Window* inner = make("Inner", 10, 10, 20, 20);
    scroller.addChildWindow(inner);
    watch(inner, {EventTouchMove});
    TouchEventArgs args(inner);
    // Called directly, not through the System, because the scroller is not part of the sheet. The
    // ancestor gets its say before the window's own subscribers, so a taken move never reaches
    // inner's subscriber.
    inner->onTouchMove(args);
    EXPECT_TRUE(d_fired.empty());
    EXPECT_EQ(args.handled, 1u);
    // The scroller lives on the stack while inner belongs to the WindowManager, so they are parted
    // before the scroller is destroyed.
    scroller.removeChildWindow(inner);
}

TEST_F(InputTest, TouchNotificationsClimbFromTheWindowItselfToItsAncestors) {
    // A container that notes the notifications reaching it, itself or from below.
    class Watcher : public Window {
    public:
        Watcher() : Window("DefaultWindow", "Watcher") {}
        // The climb to the parent happens in the base method. An override that leaves out the base
        // call would end the notification at this window, and outer would see nothing.
        void notifyTouchDown(TouchEventArgs& e) override { seen.push_back("down"); Window::notifyTouchDown(e); }
        void notifyTouchMove(TouchEventArgs& e) override { seen.push_back("move"); Window::notifyTouchMove(e); }
        void notifyTouchUp(TouchEventArgs& e) override { seen.push_back("up"); Window::notifyTouchUp(e); }
        std::vector<std::string> seen;
    } outer, middle;
    outer.addChildWindow(&middle);
    Window* inner = make("Inner", 10, 10, 20, 20);
    middle.addChildWindow(inner);
    TouchEventArgs args(inner);
    inner->onTouchDown(args);
    inner->onTouchMove(args);
    inner->onTouchUp(args);
    const std::vector<std::string> expected = {"down", "move", "up"};
    // One entry per event: each notification passes each ancestor once, although both middle and
    // outer override the methods.
    EXPECT_EQ(middle.seen, expected);
    EXPECT_EQ(outer.seen, expected);
    middle.seen.clear();
    middle.onTouchUp(args);  // the window's own handler notifies the window first
    EXPECT_EQ(middle.seen, (std::vector<std::string>{"up"}));
    // The links are undone from the inside out before the two stack windows go out of scope.
    middle.removeChildWindow(inner);
    outer.removeChildWindow(&middle);
}

TEST_F(InputTest, ShieldingWindowHearsWhereTouchesEnd) {
    // Placed away from both touches below, so whatever it hears comes from the shielding logic and
    // not from being hit.
    Window* shield = make("Shield", 400, 400, 10, 10);
    d_sheet->addChildWindow(shield);
    watch(shield, {EventClickedShieldingWindow, EventNotClickedShieldingWindow});
    d_system->setShieldingEventWindow(shield);
    Window* inner = make("Inner", 10, 10, 20, 20);
    d_a->addChildWindow(inner);
    d_system->addToShieldingWindowList("A", true);
    d_system->addToShieldingWindowList("A", true);
    // The flag passed with A extends the entry to its children, so Inner is found without having
    // been named.
    EXPECT_TRUE(d_system->isInShieldingWindowList("Inner"));
    d_system->injectTouchDown(1, 15, 15);
    d_system->injectTouchUp(1, 15, 15);
    d_system->injectTouchDown(1, 210, 10);
    d_system->injectTouchUp(1, 210, 10);
    // The first touch ends on Inner, which is in the list through A, and the second on B, which is
    // not.
    EXPECT_EQ(firedIds(), (std::vector<int>{EventClickedShieldingWindow, EventNotClickedShieldingWindow}));
    // One removal undoes both additions above, so a name is held once however often it is added,
    // and its children go with it.
    d_system->deleteFromShieldingWindowList("A", true);
    EXPECT_FALSE(d_system->isInShieldingWindowList("Inner"));
    // Destroying the window clears the System's pointer to it, so no later touch can report to a
    // dead window.
    WindowManager::getSingleton().destroyWindow(shield);
    EXPECT_EQ(d_system->getShieldingEventWindow(), nullptr);
}

// ---- modal windows -------------------------------------------------------------------------------

TEST_F(InputTest, ModalWindowTakesEveryTouchAndIsActivated) {
    // Becoming modal activates the window without a separate call.
    d_b->setModalState(true);
    EXPECT_TRUE(d_b->getModalState());
    EXPECT_TRUE(d_b->isActive());
    EXPECT_EQ(d_system->getTargetWindow(Vector2(10, 10), false), d_b);
    // This point is far outside B. The modal window is the target for the whole display, not just
    // for its own area.
    EXPECT_EQ(d_system->getTargetWindow(Vector2(500, 500), false), d_b);
    watch(d_a, {EventTouchDown});
    watch(d_b, {EventTouchDown});
    d_system->injectTouchDown(1, 10, 10);
    EXPECT_EQ(d_fired, (std::vector<Fired>{{"B", EventTouchDown, 0}}));
    d_b->setModalState(false);
    EXPECT_EQ(d_system->getTargetWindow(Vector2(10, 10), false), d_a);
}

// ---- keys ----------------------------------------------------------------------------------------

TEST_F(InputTest, UnhandledKeysClimbToTheRootButStopAtAModalWindow) {
    Window* inner = make("Inner", 10, 10, 20, 20);
    d_a->addChildWindow(inner);
    inner->activate();
    ASSERT_EQ(d_system->getKeyboardTargetWindow(), inner);
    watch(inner, {EventKeyDown});
    watch(d_a, {EventKeyDown});
    watch(d_sheet, {EventKeyDown});
    int unhandled = 0;
    GlobalEventSet::getSingleton().subscribeEvent(EventKeyDownUnhandled, SubscriberSlot::fromFunctor([&unhandled](const EventArgs&) {
                                                      ++unhandled;
                                                      return false;
                                                  }));
    // The subscribers answer false, so the key passes all three windows with a count of 0, comes
    // back unhandled and is offered once to the global set.
    EXPECT_FALSE(d_system->injectKeyDown(Key::A));
    EXPECT_EQ(d_fired, (std::vector<Fired>{{"Inner", EventKeyDown, 0}, {"A", EventKeyDown, 0}, {"Sheet", EventKeyDown, 0}}));
    EXPECT_EQ(unhandled, 1);
    d_system->injectKeyUp(Key::A);
    d_fired.clear();
    d_a->setModalState(true);
    // Making A modal moved the activation to A, so inner has to be activated again to be the start
    // of the climb.
    inner->activate();
    KeyEventArgs args(inner);
    args.scancode = Key::B;
    inner->onKeyDown(args);
    // No subscriber handled the key. The count of 1 comes from the modal window, which ends the
    // climb by marking the key as taken.
    EXPECT_EQ(args.handled, 1u);
    EXPECT_TRUE(d_system->injectKeyDown(Key::B));
    // Two presses, one direct and one through the System, each reach Inner and A. The sheet above
    // the modal window gets none, and the unhandled count stays at 1.
    EXPECT_EQ(firedIds(), (std::vector<int>{EventKeyDown, EventKeyDown, EventKeyDown, EventKeyDown}));
    EXPECT_EQ(unhandled, 1);
}

TEST_F(InputTest, KeypadEnterArrivesAsReturnAndModifiersTrack) {
    d_a->activate();
    std::vector<uint> codes;
    d_a->subscribeEvent(EventKeyDown, SubscriberSlot::fromFunctor([&codes](const EventArgs& e) {
                            codes.push_back(static_cast<const KeyEventArgs&>(e).scancode);
                            return true;
                        }));
    EXPECT_TRUE(d_system->injectKeyDown(Key::NumpadEnter));
    // This code is refused before it reaches a window, so it does not show up among the recorded
    // codes.
    EXPECT_FALSE(d_system->injectKeyDown(255));
    EXPECT_EQ(codes, (std::vector<uint>{Key::Return}));
    d_system->injectKeyDown(Key::LeftShift);
    d_system->injectKeyDown(Key::RightShift);
    d_system->injectKeyUp(Key::LeftShift);
    EXPECT_TRUE(d_system->isSystemKeyDown(Shift));  // the right one is still held
    d_system->injectKeyUp(Key::RightShift);
    d_system->injectKeyDown(Key::RightControl);
    // Both shift keys are up by now and only the right control key is held. Left and right keys
    // share one flag, which clears when the last of the pair is released.
    EXPECT_EQ(d_system->getSystemKeys(), uint(Control));
    d_system->resetSystemKeys();
    EXPECT_EQ(d_system->getSystemKeys(), 0u);
}

struct DoubleKeyCase {
    const char* name;
    bool enabled;
    bool release;  // each press is released before the next
    uint32_t gapMs;
    std::vector<int> expected;
};

TEST_F(InputTest, DoubleKeyPresses) {
    // A double press uses up its pair, so four quick presses alternate between single and double
    // and never form a longer chain. Presses with no release in between are the keyboard repeating
    // a held key and do not count, nor do presses 500 ms apart.
    const std::vector<DoubleKeyCase> cases = {
        {"enabled, released, quick", true, true, 100,
         {EventKeyDown, EventDoubleKeyDown, EventKeyDown, EventDoubleKeyDown}},
        {"not enabled", false, true, 100, {EventKeyDown, EventKeyDown, EventKeyDown, EventKeyDown}},
        {"held (auto-repeat)", true, false, 100, {EventKeyDown, EventKeyDown, EventKeyDown, EventKeyDown}},
        {"too slow", true, true, 500, {EventKeyDown, EventKeyDown, EventKeyDown, EventKeyDown}},
    };
    d_a->activate();
    watch(d_a, {EventKeyDown, EventDoubleKeyDown}, true);
    uint key = Key::Q;
    for (const DoubleKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case its own key code, so neither the last press nor a key left down, as in
        // the held case, carries over into the next one.
        ++key;  // a key never pressed before
        d_system->setDoubleKeyDownEnabled(key, c.enabled);
        d_fired.clear();
        for (int i = 0; i < 4; ++i) {
            if (i > 0) SAdvanceTestMilliSecondes(c.gapMs);
            d_system->injectKeyDown(key);
            if (c.release) d_system->injectKeyUp(key);
        }
        EXPECT_EQ(firedIds(), c.expected);
    }
    d_system->setDoubleKeyDownEnabled(300, true);  // out of the table: ignored
}

TEST_F(InputTest, TabCyclesTheTabOrder) {
    Window* c[3];
    const char* names[] = {"C1", "C2", "C3"};
    for (int i = 0; i < 3; ++i) {
        c[i] = make(names[i], 10 + 20 * i, 10, 10, 10);
        d_a->addChildWindow(c[i]);
        d_a->addToTabOrder(c[i]);
    }
    d_a->addToTabOrder(d_b);  // not a child: refused
    d_a->addToTabOrder(c[0]);  // moves to the end
    // C1 moved from the front to the end and is not listed twice, and B is missing because it was
    // refused.
    EXPECT_EQ(d_a->getTabOrder(), (std::vector<Window*>{c[1], c[2], c[0]}));
    d_a->removeFromTabOrder(c[0]);
    d_a->addToTabOrder(c[0]);
    // An index past the end changes nothing.
    d_a->removeFromTabOrderByIdx(9);
    d_a->removeFromTabOrder("C1");
    d_a->removeFromTabOrder("C2");
    d_a->removeFromTabOrder("C3");
    // The names were removed one by one, so this rebuilds the order from empty as C1, C2, C3,
    // which the expected sequence relies on.
    for (int i = 0; i < 3; ++i) d_a->addToTabOrder(c[i]);
    d_a->activate();
    std::vector<std::string> active;
    for (int i = 0; i < 5; ++i) {
        // With A itself active the first Tab goes to the first entry. After C3 it wraps round to
        // C1, so five presses end on C2.
        d_system->injectKeyDown(Key::Tab);
        d_system->injectKeyUp(Key::Tab);
        SAdvanceTestMilliSecondes(1000);
        active.push_back(d_system->getKeyboardTargetWindow()->getName().c_str());
    }
    EXPECT_EQ(active, (std::vector<std::string>{"C1", "C2", "C3", "C1", "C2"}));
}

// A window hidden while it holds the focus gives it up, and so does everything under a hidden
// parent: the keys typed next go to what is still shown, never into the hidden window.
TEST_F(InputTest, AHiddenWindowAndEverythingUnderItTakeNoKeys) {
    // Hiding the parent deactivates from the inside out, Inner before A, and then fires the hidden
    // event for A alone, since Inner's own visibility did not change. The focus falls to the
    // nearest ancestor still shown: A in the first case, the sheet in the second.
    const struct {
        const char* what;
        bool hideTheParent;
        std::vector<Fired> fired;  // on hiding
        const char* target;        // of the keys afterwards
    } cases[] = {
        {"the window itself", false, {{"Inner", EventDeactivated, 0}, {"Inner", EventHidden, 0}}, "A"},
        {"its parent", true,
         {{"Inner", EventDeactivated, 0}, {"A", EventDeactivated, 0}, {"A", EventHidden, 0}}, "Sheet"},
    };
    // A lives through both cases and is subscribed once, outside the loop. Inner is made anew for
    // each case and has to be watched again inside it.
    watch(d_a, {EventDeactivated, EventHidden});
    for (const auto& c : cases) {
        Window* inner = make("Inner", 10, 10, 20, 20);
        d_a->addChildWindow(inner);
        inner->activate();
        ASSERT_EQ(d_system->getKeyboardTargetWindow(), inner) << c.what;
        watch(inner, {EventDeactivated, EventHidden, EventKeyDown, EventCharacterKey});
        (c.hideTheParent ? d_a : inner)->setVisible(false);
        EXPECT_EQ(d_fired, c.fired) << c.what;
        EXPECT_FALSE(inner->isActive()) << c.what;
        // An assertion that ends the test, because the next line uses the pointer.
        ASSERT_NE(d_system->getKeyboardTargetWindow(), nullptr) << c.what;
        EXPECT_EQ(d_system->getKeyboardTargetWindow()->getName(), c.target) << c.what;
        // Press, character and release, one at a time.
        d_fired.clear();
        d_system->injectKeyDown(Key::A);
        d_system->injectChar('a');
        d_system->injectKeyUp(Key::A);
        EXPECT_TRUE(d_fired.empty()) << c.what << ": " << d_fired.size() << " events reached the hidden";
        // Shown again, it does not take the focus back on its own.
        d_a->setVisible(true);
        inner->setVisible(true);
        EXPECT_FALSE(inner->isActive()) << c.what;
        WindowManager::getSingleton().destroyWindow(inner);
        // Clears whatever the showing and destroying recorded, so the next case starts with an
        // empty list.
        d_fired.clear();
    }
}

TEST_F(InputTest, CharactersAndTextClimbLikeKeys) {
    d_a->setModalState(true);
    int chars = 0;
    d_sheet->subscribeEvent(EventCharacterKey, SubscriberSlot::fromFunctor([&chars](const EventArgs&) {
                                ++chars;
                                return false;
                            }));
    // No one subscribed on A, yet the character counts as handled: the modal window takes it just
    // as it takes keys.
    EXPECT_TRUE(d_system->injectChar('x'));  // the modal window ends the climb
    EXPECT_TRUE(d_system->injectString("abc"));
    EXPECT_EQ(chars, 0);
    d_a->setModalState(false);
    // With the modal state gone the same character climbs to the sheet, whose subscriber answers
    // false, so it stays unhandled.
    EXPECT_FALSE(d_system->injectChar('x'));
    EXPECT_EQ(chars, 1);
}

// ---- joystick and sensors ------------------------------------------------------------------------

struct HatCase {
    // In hundredths of a degree, clockwise from up, with -1 for a centred hat.
    int angle;
    int key;
    uint flags;
};

TEST_F(InputTest, HatDirections) {
    // The flags hold 1 for left, 2 for up, 4 for right and 8 for down, and a diagonal sets two of
    // them: 4500 gives 2 + 4 = 6. The key names one direction, the highest bit set, so 22500 with
    // flags 8 + 1 = 9 gives 8. The last case, 2250, lies halfway between up and the diagonal and
    // counts as the diagonal.
    const std::vector<HatCase> cases = {
        {-1, 0, 0}, {0, 2, 2}, {4500, 4, 6}, {9000, 4, 4}, {13500, 8, 12},
        {18000, 8, 8}, {22500, 8, 9}, {27000, 1, 1}, {31500, 2, 3}, {2250, 4, 6},
    };
    d_a->activate();
    int key = -1;
    // Starts at 99, which no case expects, so a handler that was never called cannot pass by
    // chance.
    uint flags = 99, last = 99;
    d_a->subscribeEvent(EventJoystickDirection, SubscriberSlot::fromFunctor([&](const EventArgs& e) {
                            const auto& j = static_cast<const JoystickPOVDirectionEventArgs&>(e);
                            key = j.key;
                            flags = j.hodingState;
                            last = j.lastHodingState;
                            return true;
                        }));
    // Each event also carries the flags of the one before it. The hat starts centred, so the first
    // event has to report 0.
    uint previous = 0;
    for (const HatCase& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_TRUE(d_system->injectJoystickDirection(c.angle));
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(last, previous);
        previous = c.flags;
    }
}

TEST_F(InputTest, JoystickButtonsAxesAndTheirCombination) {
    Window* inner = make("Inner", 10, 10, 20, 20);
    d_a->addChildWindow(inner);
    inner->activate();
    JoystickCombinationKey combo;
    int seenByA = 0;
    d_a->subscribeEvent(EventJoystickButtonDown, SubscriberSlot::fromFunctor([&](const EventArgs& e) {
                            combo = static_cast<const JoystickEventArgs&>(e).combination;
                            ++seenByA;
                            return true;
                        }));
    // Refused: the count below is 1 after the next press, so this one never reached A.
    EXPECT_FALSE(d_system->injectJoystickButtonDown(32));
    EXPECT_TRUE(d_system->injectJoystickButtonDown(3));  // climbs from Inner to A
    EXPECT_EQ(seenByA, 1);
    EXPECT_TRUE(combo.second.active);
    EXPECT_EQ(combo.second.value, 3);
    EXPECT_FALSE(combo.first.active);
    // With two buttons down, first holds the new press and second the one already held. With one
    // button down, second alone is filled, so a handler has to check the active flags before
    // reading either half.
    d_system->injectJoystickButtonDown(5);
    EXPECT_EQ(combo.first.part, 3);
    EXPECT_EQ(combo.first.value, 5);
    EXPECT_EQ(combo.second.value, 3);
    d_system->injectJoystickButtonUp(5);
    d_system->injectJoystickAxisPosition(0, 600);  // right, held with button 3
    d_system->injectJoystickButtonDown(3);
    EXPECT_EQ(combo.first.part, 3);
    EXPECT_EQ(combo.first.value, 3);
    // The axis now stands as the held half: part 2 goes with the axis here and part 3 with the
    // buttons, and value 4 is the same number the hat uses for right.
    EXPECT_EQ(combo.second.part, 2);
    EXPECT_EQ(combo.second.value, 4);
    uint axisKey = 99;
    GlobalEventSet::getSingleton().subscribeEvent(EventJoystickAxisRotationUnhandled,
                                                  SubscriberSlot::fromFunctor([&axisKey](const EventArgs& e) {
                                                      axisKey = uint(static_cast<const JoystickAxisEventArgs&>(e).key);
                                                      return false;
                                                  }));
    EXPECT_FALSE(d_system->injectJoystickAxisRotation(1, -499));  // dead zone
    // The event is fired even in the dead zone, with key 0. If it had not been, the variable would
    // still hold 99. At -500 the direction counts, so the zone ends just below a magnitude of 500.
    EXPECT_EQ(axisKey, 0u);
    d_system->injectJoystickAxisRotation(1, -500);
    EXPECT_EQ(axisKey, 8u);
}

TEST_F(InputTest, JoystickReleasesReachTheTargetOrTheUnhandledSet) {
    d_a->activate();
    bool handle = true;
    std::vector<int> seenByA, unhandled;
    JoystickCombinationKey combo;
    d_a->subscribeEvent(EventJoystickButtonUp, SubscriberSlot::fromFunctor([&](const EventArgs& e) {
                            seenByA.push_back(static_cast<const JoystickEventArgs&>(e).key);
                            combo = static_cast<const JoystickEventArgs&>(e).combination;
                            return handle;
                        }));
    GlobalEventSet::getSingleton().subscribeEvent(EventJoystickButtonUpUnhandled,
                                                  SubscriberSlot::fromFunctor([&unhandled](const EventArgs& e) {
                                                      unhandled.push_back(static_cast<const JoystickEventArgs&>(e).key);
                                                      return false;
                                                  }));
    EXPECT_FALSE(d_system->injectJoystickButtonUp(32));
    d_system->injectJoystickButtonDown(4);
    d_system->injectJoystickButtonDown(6);
    EXPECT_TRUE(d_system->injectJoystickButtonUp(6));
    // The combination is taken after the released button has been removed, so it describes what is
    // still held. Button 6 itself is found in the event's key.
    EXPECT_TRUE(combo.second.active);  // button 4 is still held
    EXPECT_EQ(combo.second.value, 4);
    EXPECT_FALSE(combo.first.active);
    // The subscriber holds this variable by reference, so from here on it answers false and the
    // next release goes on to the unhandled set.
    handle = false;
    EXPECT_FALSE(d_system->injectJoystickButtonUp(4));
    EXPECT_FALSE(combo.second.active);
    EXPECT_EQ(seenByA, (std::vector<int>{6, 4}));
    // Button 6 is absent because A handled it, and button 32 because it was refused before
    // reaching either set.
    EXPECT_EQ(unhandled, (std::vector<int>{4}));
}

TEST_F(InputTest, SensorsGoToTheGlobalSet) {
    float z = 0;
    GlobalEventSet::getSingleton().subscribeEvent(EventGyroscopeChanged, SubscriberSlot::fromFunctor([&z](const EventArgs& e) {
                                                      z = static_cast<const DeviceEventArgs&>(e).d_z;
                                                      return true;
                                                  }));
    EXPECT_TRUE(d_system->injectGyroscope(1, 2, 3));
    EXPECT_FLOAT_EQ(z, 3);
    // Nothing is subscribed to acceleration, so the call reports it as unhandled, while the
    // gyroscope call returned its subscriber's answer.
    EXPECT_FALSE(d_system->injectAcceleration(1, 2, 3));
}

// ---- menus ---------------------------------------------------------------------------------------

TEST_F(InputTest, PressInsideTheMenuClosesItAfterTheItemGotThePress) {
    Window* menu = make("Menu", 0, 0, 100, 50);
    Window* item = make("Item", 0, 0, 100, 20);
    menu->addChildWindow(item);
    d_sheet->addChildWindow(menu);
    d_system->showMenu(menu, 1000, 740);  // would run off the 1024 x 768 display
    // 1000 + 100 passes 1024 and 740 + 50 passes 768, so the menu opens to the left of and above
    // the point with a gap of 5 px, at (895, 685).
    EXPECT_FLOAT_EQ(menu->getAbsoluteXPosition(), 1000 - 100 - 5);
    EXPECT_FLOAT_EQ(menu->getAbsoluteYPosition(), 740 - 50 - 5);
    EXPECT_TRUE(menu->isVisible());
    bool visibleAtPress = false;
    item->subscribeEvent(EventMouseButtonDown, SubscriberSlot::fromFunctor([&](const EventArgs&) {
                             visibleAtPress = menu->isVisible();
                             return false;
                         }));
    // The menu now covers y from 685 to 735 and the item the top 20 px of it, so (900, 700) hits
    // the item.
    click(900, 700);
    // The item sees the press while the menu is still open, and the menu is hidden afterwards. In
    // the other order the item would be gone before it could react.
    EXPECT_TRUE(visibleAtPress);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(d_system->getMenuWindow(), nullptr);
    // A destroyed menu is forgotten.
    d_system->showMenu(menu, 0, 0);
    WindowManager::getSingleton().destroyWindow(menu);
    EXPECT_EQ(d_system->getMenuWindow(), nullptr);
    // A press with no menu open must get through without touching the destroyed window.
    click(10, 10);
}

// ---- construction and modules ----------------------------------------------------------------------

class FailingBindings : public zgui_test::RecordingScriptModule {
public:
    // Throws from inside System::create, when other singletons may already have been made.
    void createBindings() override { throw std::runtime_error("bindings"); }
};

TEST(SystemCreation, FailedConstructionReleasesWhatItMade) {
    FailingBindings module;
    EXPECT_THROW(System::create(nullptr, &module), std::runtime_error);
    // All three pointers have to be null again. A leftover singleton would stand in the way of the
    // next System.
    EXPECT_EQ(System::getSingletonPtr(), nullptr);
    EXPECT_EQ(WindowManager::getSingletonPtr(), nullptr);
    EXPECT_EQ(GlobalEventSet::getSingletonPtr(), nullptr);
    // Shows that a new System can be built after the failure and is able to make windows.
    System& sys = System::create(nullptr, nullptr);
    EXPECT_NE(WindowManager::getSingleton().createWindow("DefaultWindow", "W"), nullptr);
    (void)sys;
    // There is no fixture here to do it, and a System left standing would leak into the tests that
    // follow.
    System::destroy();
}

TEST(Modules, NoCodeModuleIsEverLoaded) {
    FactoryModule module("ZGUIFalagardWRBase");
    // A count of 0 and a null symbol below mean that callers must not depend on factories or
    // functions coming from a module of this name.
    EXPECT_EQ(module.registerAllFactories(), 0u);
    module.registerFactory("ZGUI/PushButton");
    DynamicModule dyn("ZGUIFalagardWRBase");
    // The name comes back just as it was given, with no prefix or file extension added.
    EXPECT_EQ(dyn.getModuleName(), "ZGUIFalagardWRBase");
    EXPECT_EQ(dyn.getSymbolAddress("registerAllFactories"), nullptr);
}

}  // namespace

// Tests of the thumb, scrollbar and slider: ranges and drags, the clamped position and value,
// steps, pages and the wheel, the fading mode, properties and the missing-renderer paths.
#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/widgets.h"
#include "zgui/window_manager.h"

#include "system/time.h"
#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace ZGUI;

namespace {

// A vertical track: the thumb is 20% of the bar high and its top runs over 0..0.8.
template <typename Base, typename Owner>
class SbTrackRenderer : public Base {
public:
    // The name goes straight through to the base renderer; the classes below inherit this
    // constructor, so they add nothing but their type name.
    explicit SbTrackRenderer(const String& type) : Base(type) {}
    // The cast is unchecked, so a renderer must be attached only to a window of its Owner type, as
    // makeBar and makeSlider do.
    Owner* owner() const { return static_cast<Owner*>(this->d_window); }
    // The overloads of travelOf and valueOf let one template serve both widgets. A scrollbar's
    // last position is the document less one page, 100 - 30 = 70, while a slider runs up to its
    // maximum value.
    static float travelOf(const Scrollbar& s) { return s.getDocumentSize() - s.getPageSize(); }
    static float travelOf(const Slider& s) { return s.getMaxValue(); }
    static float valueOf(const Scrollbar& s) { return s.getScrollPosition(); }
    static float valueOf(const Slider& s) { return s.getCurrentValue(); }
    // Maps the owner's value onto the thumb's top edge. With document 100, page 20 and position 20
    // the travel is 80, so the scale is 0.8 * 20 / 80 = 0.2, which is 40 pixels down a bar 200
    // high.
    void updateThumb() override {
        Thumb* t = owner()->getThumb();
        // makeBar and makeSlider attach the renderer before they create the thumb, so an update
        // may come while there is none.
        if (!t) return;
        t->setVertRange(0, 0.8f);
        const float travel = travelOf(*owner());
        // A document no longer than its page gives a travel of zero or less; the thumb then rests
        // at the top instead of dividing by zero or landing above the bar.
        t->setYPosition(UDim(travel > 0 ? 0.8f * valueOf(*owner()) / travel : 0, 0));
    }
    // The inverse of updateThumb: a scale of 0.2 with a travel of 80 gives 0.2 / 0.8 * 80 = 20. It
    // reads the scale alone, so a pixel offset on the thumb would be lost, and it needs the thumb
    // to exist.
    float getValueFromThumb() const override {
        const Thumb* t = owner()->getThumb();
        return t->getYPosition().d_scale / 0.8f * travelOf(*owner());
    }
    // Gives -1 above the thumb, 1 below it and 0 on it, both edges included. The widget turns the
    // sign into a page or a click step, and 0 leaves the value alone.
    float getAdjustDirectionFromPoint(const Vector2& point) const override {
        const Rect r = owner()->getThumb()->getUnclippedOuterRect();
        return point.d_y < r.d_top ? -1.0f : (point.d_y > r.d_bottom ? 1.0f : 0.0f);
    }
};

class SbScrollbarRenderer : public SbTrackRenderer<ScrollbarWindowRenderer, Scrollbar> {
public:
    static const char* const TypeName;
    using SbTrackRenderer::SbTrackRenderer;
};
const char* const SbScrollbarRenderer::TypeName = "Test/Scrollbar";

class SbSliderRenderer : public SbTrackRenderer<SliderWindowRenderer, Slider> {
public:
    static const char* const TypeName;
    using SbTrackRenderer::SbTrackRenderer;
};
const char* const SbSliderRenderer::TypeName = "Test/Slider";

class ScrollbarSliderTest : public zgui_test::WidgetFixture {
protected:
    void SetUp() override {
        // The clock is pinned before the base set-up, so code that reads it there already sees the
        // test time; TearDown lets it go only after the base has finished.
        SSetTestMilliSecondes(100000);
        RenderingSystemFixture::SetUp();
        // Both factories must be registered before makeBar or makeSlider asks for a renderer by
        // its type name.
        WindowRendererManager::addFactory<SbScrollbarRenderer>();
        WindowRendererManager::addFactory<SbSliderRenderer>();
        d_sheet = wm().createWindow("DefaultWindow", "Sheet");
        d_system->setGUISheet(d_sheet);
    }
    void TearDown() override {
        RenderingSystemFixture::TearDown();
        SClearTestMilliSecondes();
    }
    // A bar 20 wide and 200 high at (100, 0) with its thumb and arrow buttons.
    Scrollbar* makeBar(bool withRenderer = true) {
        // The parts below are named after the bar, "Bar" plus a fixed suffix, so the two names
        // have to change together. The bar sits on the sheet, which lets injected mouse and touch
        // input reach it.
        Scrollbar* bar = static_cast<Scrollbar*>(place("ZGUI/Scrollbar", "Bar", d_sheet, 100, 0, 20, 200));
        if (withRenderer) bar->setWindowRenderer(SbScrollbarRenderer::TypeName);
        Window* thumb = place("ZGUI/Thumb", "Bar__auto_thumb__", bar, 0, 0, 20, 40);
        thumb->setYPosition(UDim(0, 0));
        static_cast<Thumb*>(thumb)->setVertFree(true);
        // The arrows lie over the ends of the thumb's track, at 190..200 and 0..10. They are added
        // after the thumb, so a press at y 5 hits the decrease button even while the thumb rests
        // at the top.
        place("ZGUI/PushButton", "Bar__auto_incbtn__", bar, 0, 190, 20, 10);
        place("ZGUI/PushButton", "Bar__auto_decbtn__", bar, 0, 0, 20, 10);
        // Comes last, when the thumb and both arrows are already children of the bar.
        bar->initialiseComponents();
        return bar;
    }
    // Same size as the bar but at x 200 and without arrows, so the whole track belongs to the
    // slider and its thumb.
    Slider* makeSlider(bool withRenderer = true) {
        Slider* s = static_cast<Slider*>(place("ZGUI/Slider", "Sld", d_sheet, 200, 0, 20, 200));
        if (withRenderer) s->setWindowRenderer(SbSliderRenderer::TypeName);
        Thumb* t = static_cast<Thumb*>(place("ZGUI/Thumb", "Sld__auto_thumb__", s, 0, 0, 20, 40));
        t->setVertFree(true);
        s->initialiseComponents();
        return s;
    }
    // Calls the handler directly, with no hit test, so the window gets the press even where a
    // child covers the point. The result is a count, not a flag. No release follows, so a widget
    // that captured the input keeps it until the caller lets go.
    uint press(Window* w, float x, float y, uint button = LeftButton) {
        MouseEventArgs e(w);
        e.position = Vector2(x, y);
        e.button = button;
        w->onMouseButtonDown(e);
        return e.handled;
    }
    // What a plain window's handler counts for the same press, so that only a widget's own
    // count is compared.
    uint plainPress(uint button) {
        Window* plain = wm().createWindow("DefaultWindow", "PlainPress");
        plain->setArea(UDim(0, 0), UDim(0, 0), UDim(0, 1), UDim(0, 1));
        d_sheet->addChildWindow(plain);
        MouseEventArgs e(plain);
        e.button = button;
        plain->onMouseButtonDown(e);
        // The count lives in the local event arguments, so it can still be read once the window is
        // destroyed.
        wm().destroyWindow(plain);
        return e.handled;
    }
    uint wheel(Window* w, float change) {
        MouseEventArgs e(w);
        e.wheelChange = change;
        w->onMouseWheel(e);
        return e.handled;
    }

    Window* d_sheet = nullptr;
};

// ---- thumb ---------------------------------------------------------------------------------------

TEST_F(ScrollbarSliderTest, ThumbRangeCollapsesAReversedPairAndPullsThePositionInside) {
    Window* holder = place("DefaultWindow", "Holder", d_sheet, 0, 0, 100, 100);
    Thumb* t = static_cast<Thumb*>(place("ZGUI/Thumb", "T", holder, 0, 0, 10, 10));
    t->setYPosition(UDim(0.5f, 0));
    count(t, {EventMoved});
    // The position 0.5 already lies in 0.2..0.9, so the new range must not move the thumb.
    t->setVertRange(0.2f, 0.9f);
    EXPECT_EQ(fired(EventMoved), 0);
    // The maximum is below the minimum and is raised to it, leaving the single point 0.8; the
    // thumb at 0.5 is then pulled there.
    t->setVertRange(0.8f, 0.2f);
    EXPECT_EQ(t->getVertRange(), std::make_pair(0.8f, 0.8f));
    EXPECT_EQ(t->getYPosition(), UDim(0.8f, 0));
    // A position made of scale and pixel offset counts as one fraction of the parent.
    t->setXPosition(UDim(0.1f, 50));
    // In a holder 100 wide, 0.1 plus 50 pixels is 0.6. That exceeds 0.55, so the position becomes
    // a pure scale of 0.55 and the pixel offset is dropped.
    t->setHorzRange(0, 0.55f);
    EXPECT_EQ(t->getXPosition(), UDim(0.55f, 0));
}

TEST_F(ScrollbarSliderTest, ThumbRangeTextsReadMissingPartsAsZero) {
    Thumb* t = static_cast<Thumb*>(place("ZGUI/Thumb", "T", d_sheet, 0, 0, 10, 10));
    EXPECT_EQ(t->getProperty("VertRange"), "min:0.000000 max:1.000000");
    // In the first case the missing maximum reads as 0, which is below 0.25, so the reversed pair
    // collapses to 0.25..0.25. The last case shows that a leading space does no harm.
    struct Case {
        const char* text;
        float min, max;
    } cases[] = {{"min:0.25", 0.25f, 0.25f}, {"nothing", 0, 0}, {" min:0.1 max:0.6", 0.1f, 0.6f}};
    for (const Case& c : cases) {
        t->setProperty("HorzRange", c.text);
        EXPECT_EQ(t->getHorzRange(), std::make_pair(c.min, c.max)) << c.text;
    }
    // Written out in full with six decimals these two numbers need over 80 characters, so the
    // getter has to keep its text bounded.
    t->setHorzRange(1e30f, 3e38f);
    EXPECT_LT(t->getProperty("HorzRange").size(), 64u);
    t->setProperty("HotTracked", "False");
    t->setProperty("VertFree", "True");
    EXPECT_FALSE(t->isHotTracked());
    EXPECT_TRUE(t->isVertFree());
    EXPECT_FALSE(t->isHorzFree());
    EXPECT_EQ(t->getProperty("Selected"), "False");
}

TEST_F(ScrollbarSliderTest, ThumbDragFollowsThePointerWithinItsRange) {
    Window* holder = place("DefaultWindow", "Holder", d_sheet, 0, 0, 100, 200);
    Thumb* t = static_cast<Thumb*>(place("ZGUI/Thumb", "T", holder, 0, 0, 100, 20));
    t->setVertFree(true);
    t->setVertRange(0, 0.5f);
    // The ids are gathered in the order in which they fire, so the last check covers the sequence
    // as well as the number of events.
    count(t, {EventThumbTrackStarted, EventThumbPositionChanged, EventThumbTrackEnded});
    // The press grabs the thumb 10 pixels below its top, and that distance is kept during the
    // drag. With the pointer at 50 the top is at 40, and 40 / 200 = 0.2.
    d_system->injectMousePosition(50, 10);
    d_system->injectMouseButtonDown(LeftButton);
    EXPECT_TRUE(t->isBeingDragged());
    moveTo(50, 50);
    EXPECT_FLOAT_EQ(t->getYPosition().d_scale, 0.2f);
    moveTo(50, 500);
    EXPECT_FLOAT_EQ(t->getYPosition().d_scale, 0.5f);
    // Back inside the range it moves again only once the pointer passes the grabbed point.
    moveTo(50, 115);
    // At the upper limit the top is at 100 and the grabbed point at 110. A pointer at 115 asks for
    // 105 / 200 = 0.525, which is still clamped; at 90 the top goes to 80, or 0.4.
    EXPECT_FLOAT_EQ(t->getYPosition().d_scale, 0.5f);
    moveTo(50, 90);
    EXPECT_FLOAT_EQ(t->getYPosition().d_scale, 0.4f);
    d_system->injectMouseButtonUp(LeftButton);
    EXPECT_FALSE(t->isBeingDragged());
    // The three changes in the middle are the moves to 0.2, 0.5 and 0.4; the move to 115 changed
    // nothing and is silent. The one after the end is the closing report that a release sends.
    EXPECT_EQ(d_ids, (std::vector<int>{EventThumbTrackStarted, EventThumbPositionChanged, EventThumbPositionChanged,
                                       EventThumbPositionChanged, EventThumbTrackEnded, EventThumbPositionChanged}));
}

TEST_F(ScrollbarSliderTest, ThumbWithoutHotTrackingOrFreedomReportsOnlyAtTheEnd) {
    Window* holder = place("DefaultWindow", "Holder", d_sheet, 0, 0, 100, 200);
    Thumb* t = static_cast<Thumb*>(place("ZGUI/Thumb", "T", holder, 0, 0, 100, 20));
    count(t, {EventThumbTrackStarted, EventThumbPositionChanged, EventThumbTrackEnded});
    // The first round moves nothing, as the thumb is not free, and yet the release reports a
    // position. The second round moves the thumb by 80 pixels to 0.4 and reports it just as late.
    for (bool free : {false, true}) {
        d_ids.clear();
        t->setVertFree(free);
        t->setHotTracked(false);
        // The press is placed relative to the thumb's present top, so that it lands on the thumb
        // in both rounds.
        const float before = t->getYPosition().d_scale;
        d_system->injectMousePosition(50, before * 200 + 5);
        d_system->injectMouseButtonDown(LeftButton);
        moveTo(50, before * 200 + 45);
        moveTo(50, before * 200 + 85);
        d_system->injectMouseButtonUp(LeftButton);
        EXPECT_EQ(d_ids, (std::vector<int>{EventThumbTrackStarted, EventThumbTrackEnded, EventThumbPositionChanged}))
            << free;
        // Compares two truth values: the thumb has moved exactly when it was free to.
        EXPECT_EQ(t->getYPosition().d_scale != before, free);
    }
}

TEST_F(ScrollbarSliderTest, ThumbInAParentOfSizeZeroNeverGetsNaN) {
    Window* holder = place("DefaultWindow", "Holder", d_sheet, 0, 0, 0, 0);
    Thumb* t = static_cast<Thumb*>(place("ZGUI/Thumb", "T", holder, 0, 0, 10, 10));
    t->setVertFree(true);
    t->setHorzFree(true);
    // An offset of 30 pixels cannot be turned into a fraction of a parent of height 0. The thumb
    // has to end at the lower bound, not at infinity or NaN.
    t->setYPosition(UDim(0, 30));
    t->setVertRange(0.1f, 0.9f);
    EXPECT_EQ(t->getYPosition(), UDim(0.1f, 0));
    MouseEventArgs down(t);
    down.position = t->getUnclippedOuterRect().getPosition();
    t->onMouseButtonDown(down);
    MouseEventArgs move(t);
    // The drag distance of 40 pixels meets the same division by a size of zero, now on both axes.
    move.position = down.position + Vector2(40, 40);
    t->onMouseMove(move);
    EXPECT_FALSE(std::isnan(t->getXPosition().d_scale));
    EXPECT_FALSE(std::isnan(t->getYPosition().d_scale));
    EXPECT_FLOAT_EQ(t->getYPosition().d_scale, 0.1f);
    // The press was sent without a release, so the captured input is given back by hand.
    t->releaseInput();
}

TEST_F(ScrollbarSliderTest, ThumbRightPressIsNotHandledButEveryMoveIs) {
    Thumb* t = static_cast<Thumb*>(place("ZGUI/Thumb", "T", d_sheet, 0, 0, 10, 10));
    EXPECT_EQ(press(t, 5, 5, RightButton), plainPress(RightButton));
    EXPECT_FALSE(t->isBeingDragged());
    MouseEventArgs move(t);
    move.position = Vector2(500, 500);
    t->onMouseMove(move);
    MouseEventArgs plainMove(d_sheet);
    // The qualified call skips any override and so yields the count of the base window handler
    // alone.
    d_sheet->Window::onMouseMove(plainMove);
    EXPECT_EQ(move.handled, plainMove.handled + 2);  // the button's count and the thumb's
}

// ---- scrollbar -----------------------------------------------------------------------------------

TEST_F(ScrollbarSliderTest, ScrollPositionIsClampedAndAnnouncedOnlyWhenItMoves) {
    Scrollbar* bar = makeBar();
    bar->setDocumentSize(100);
    bar->setPageSize(30);
    count(bar, {EventScrollPositionChanged});
    // The travel is 100 - 30 = 70, so 80 is cut to 70 and -5 to 0. The second 70 in a row changes
    // nothing, which leaves four events for five calls.
    struct Case {
        float set, expect;
    } cases[] = {{80, 70}, {-5, 0}, {70, 70}, {70, 70}, {12.5f, 12.5f}};
    for (const Case& c : cases) {
        bar->setScrollPosition(c.set);
        EXPECT_EQ(bar->getScrollPosition(), c.expect) << c.set;
    }
    EXPECT_EQ(fired(EventScrollPositionChanged), 4);
    // The document shrinking keeps the position until the next set.
    bar->setScrollPosition(70);
    bar->setDocumentSize(50);
    EXPECT_EQ(bar->getScrollPosition(), 70);
    // Setting the position to itself is what applies the new limit: 70 is clamped to 50 - 30 = 20.
    bar->setScrollPosition(bar->getScrollPosition());
    EXPECT_EQ(bar->getScrollPosition(), 20);
    // The document is now shorter than the page and the travel is -20; the position must become 0,
    // not negative.
    bar->setDocumentSize(10);
    bar->setScrollPosition(5);
    EXPECT_EQ(bar->getScrollPosition(), 0);
}

TEST_F(ScrollbarSliderTest, ConfigChangesFireOnlyOnNewValues) {
    Scrollbar* bar = makeBar();
    count(bar, {EventScrollConfigChanged});
    bar->setDocumentSize(100);
    bar->setDocumentSize(100);
    bar->setPageSize(30);
    bar->setStepSize(1);
    bar->setStepSize(4);
    bar->setOverlapSize(5);
    bar->setProperty("ScrollbarStepSize", "4");
    // The four events come from the document, the page, the step of 4 and the overlap. The
    // repeated document size, the step of 1, which is already the default, and the property that
    // sets 4 again stay silent.
    EXPECT_EQ(fired(EventScrollConfigChanged), 4);
    EXPECT_EQ(bar->getProperty("ScrollbarStepSize"), "4");
    EXPECT_EQ(bar->getProperty("PageSize"), "30");
}

TEST_F(ScrollbarSliderTest, TrackPressPagesLessTheOverlapAndTheWheelSteps) {
    Scrollbar* bar = makeBar();
    bar->setDocumentSize(100);
    bar->setPageSize(30);
    bar->setOverlapSize(5);
    bar->setScrollPosition(35);
    // At position 35 the thumb covers y 80 to 120. The rectangle is a copy and goes stale as soon
    // as the bar scrolls, so the later presses ask for it again.
    const Rect thumb = bar->getThumb()->getUnclippedOuterRect();
    EXPECT_GT(press(bar, 110, thumb.d_bottom + 20), plainPress(RightButton));
    // One page step is the page less the overlap, 30 - 5 = 25, so 35 goes to 60 and the next press
    // brings it back.
    EXPECT_EQ(bar->getScrollPosition(), 60);
    EXPECT_GT(press(bar, 110, bar->getThumb()->getUnclippedOuterRect().d_top - 5), plainPress(RightButton));
    EXPECT_EQ(bar->getScrollPosition(), 35);
    // A press on the thumb's own area still counts as handled by the bar, but the direction is 0
    // and nothing scrolls.
    EXPECT_GT(press(bar, 110, bar->getThumb()->getUnclippedOuterRect().d_top + 5), plainPress(RightButton));
    EXPECT_EQ(bar->getScrollPosition(), 35);
    EXPECT_EQ(press(bar, 110, 199, RightButton), plainPress(RightButton));
    EXPECT_EQ(bar->getScrollPosition(), 35);
    // A positive wheel change lowers the position by that many steps: 35 - 2 * 1 = 33. The slider
    // below counts the other way.
    EXPECT_EQ(wheel(bar, 2), 1u);
    EXPECT_EQ(bar->getScrollPosition(), 33);
    TouchEventArgs touch(bar);
    touch.position = Vector2(110, 199);
    bar->onTouchDown(touch);
    // The touch pages like a left press, 33 + 25 = 58.
    EXPECT_EQ(bar->getScrollPosition(), 58);
    EXPECT_GE(touch.handled, 1u);
}

TEST_F(ScrollbarSliderTest, ArrowButtonsStepWhenPressedWithTheLeftButton) {
    Scrollbar* bar = makeBar();
    bar->setDocumentSize(100);
    bar->setPageSize(30);
    bar->setStepSize(3);
    Window* inc = bar->getIncreaseButton();
    Window* dec = bar->getDecreaseButton();
    press(inc, 110, 195);
    // The press helper sends no release, so the button must drop its capture before the next
    // press.
    inc->releaseInput();
    EXPECT_EQ(bar->getScrollPosition(), 3);
    press(inc, 110, 195, RightButton);
    EXPECT_EQ(bar->getScrollPosition(), 3);
    press(dec, 110, 5);
    dec->releaseInput();
    // The second press at position 0 would give -3 and is clamped to 0.
    press(dec, 110, 5);
    dec->releaseInput();
    EXPECT_EQ(bar->getScrollPosition(), 0);
}

// A finger works every part of the bar as the left button does: pressed, held over frames of
// rest, moved (the thumb) and lifted, each in a frame of its own.
TEST_F(ScrollbarSliderTest, AFingerStepsByTheArrowsPagesByTheTrackAndDragsTheThumb) {
    // One unit of position is two pixels of thumb, so a drag of 40 pixels changes it by 20. The
    // drags from the start go down at y 10, just past the decrease arrow, which ends there, and so
    // take hold of the thumb beneath.
    struct Case {
        const char* part;
        float start;
        float downY, upY;
        float expected;
    };
    // Document 100, page 20, step 3, overlap 0: the thumb (40 high) runs over 0..160 for 0..80.
    const Case cases[] = {
        {"increase arrow", 30, 195, 195, 33},
        {"decrease arrow", 30, 5, 5, 27},
        {"decrease arrow at the start", 0, 5, 5, 0},
        {"track below the thumb", 30, 180, 180, 50},
        {"track above the thumb", 30, 15, 15, 10},
        {"thumb dragged down", 0, 10, 50, 20},
        {"thumb dragged past the end", 0, 10, 400, 80},
        {"thumb dragged up", 40, 90, 50, 20},
    };
    Scrollbar* bar = makeBar();
    bar->setDocumentSize(100);
    bar->setPageSize(20);
    bar->setStepSize(3);
    uint32_t now = 100000;
    // Moves the test clock and the injected pulse on by the same 50 ms and draws once per frame.
    // The time is captured by reference, so it keeps rising from one case to the next.
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            SSetTestMilliSecondes(now += 50);
            d_system->injectTimePulse(0.05f);
            d_system->renderGUI();
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        bar->setScrollPosition(c.start);
        frames(20);  // rested: the next press is no second tap
        d_system->injectTouchDown(0, 110, c.downY);
        frames(1);
        // Ten moves with three frames each hold the finger down for 1.5 seconds. Where both ends
        // are equal the finger rests, and the expected values allow one step or page, with no
        // repeat while it is held.
        for (int i = 1; i <= 10; ++i) {
            d_system->injectTouchMove(0, 110, c.downY + (c.upY - c.downY) * float(i) / 10, 110, c.downY);
            frames(3);
        }
        d_system->injectTouchUp(0, 110, c.upY);
        frames(1);
        EXPECT_FLOAT_EQ(bar->getScrollPosition(), c.expected);
        // A capture left behind would send the next case's touch to the wrong window.
        EXPECT_EQ(Window::getCaptureWindow(), nullptr);
    }
}

// Two quick taps on an arrow are two steps: the second is no double click that steps nothing.
TEST_F(ScrollbarSliderTest, EveryQuickTapOnAnArrowSteps) {
    Scrollbar* bar = makeBar();
    bar->setDocumentSize(100);
    bar->setPageSize(20);
    bar->setStepSize(3);
    // Three taps with pulses of 50 ms between them have to give 3 * 3 = 9.
    for (int i = 0; i < 3; ++i) {
        d_system->injectTouchDown(0, 110, 195);
        d_system->injectTimePulse(0.05f);
        d_system->injectTouchUp(0, 110, 195);
        d_system->injectTimePulse(0.05f);
    }
    EXPECT_FLOAT_EQ(bar->getScrollPosition(), 9);
    // The same rule for the mouse: two immediate clicks on the decrease arrow take 9 to 3.
    d_system->injectMousePosition(110, 5);
    for (int i = 0; i < 2; ++i) {
        d_system->injectMouseButtonDown(LeftButton);
        d_system->injectMouseButtonUp(LeftButton);
    }
    EXPECT_FLOAT_EQ(bar->getScrollPosition(), 3);
}

TEST_F(ScrollbarSliderTest, ThumbDragSetsThePositionAndTheBarRefiresTrackEvents) {
    Scrollbar* bar = makeBar();
    bar->setDocumentSize(100);
    bar->setPageSize(20);
    count(bar, {EventThumbTrackStarted, EventThumbTrackEnded, EventScrollPositionChanged});
    d_system->injectMousePosition(110, 10);
    d_system->injectMouseButtonDown(LeftButton);
    moveTo(110, 50);  // thumb at 0.2 of 0.8: position 20
    EXPECT_FLOAT_EQ(bar->getScrollPosition(), 20);
    d_system->injectMouseButtonUp(LeftButton);
    // The release makes the thumb report its position once more, but the bar is already at 20, so
    // no second scroll event follows.
    EXPECT_EQ(d_ids, (std::vector<int>{EventThumbTrackStarted, EventScrollPositionChanged, EventThumbTrackEnded}));
}

TEST_F(ScrollbarSliderTest, FadingModeRaisesAlphaOnMovesAndLowersItOnRests) {
    Scrollbar* bar = makeBar();
    EXPECT_FALSE(bar->isScrollShadeAlpha());
    bar->setDocumentSize(100);
    bar->setPageSize(30);
    bar->setScrollPosition(0);
    EXPECT_EQ(bar->getAlpha(), 1.0f);
    bar->setProperty("ScrollShadeAlpha", "True");
    // A real move would raise the alpha, but it is already at its ceiling of 1.
    bar->setScrollPosition(10);
    EXPECT_EQ(bar->getAlpha(), 1.0f);
    // Each set that moves nothing lowers the alpha by 0.1, so ten of them take it from 1 to 0.
    // Tenths do not add up exactly in floats, hence the tolerance.
    for (int i = 0; i < 10; ++i) bar->setScrollPosition(10);
    EXPECT_NEAR(bar->getAlpha(), 0.0f, 1e-5f);
    bar->setScrollPosition(11);
    EXPECT_NEAR(bar->getAlpha(), 0.1f, 1e-5f);
}

TEST_F(ScrollbarSliderTest, ScrollbarWithoutRendererLogsAndReadsZeroFromItsThumb) {
    Scrollbar* bar = makeBar(false);
    bar->setDocumentSize(100);
    bar->setPageSize(30);
    EXPECT_TRUE(d_log->contains("Scrollbar::updateThumb - This function must be implemented by the window renderer module"));
    // Starts away from 0, so that the last check can tell a value read as 0 from one that never
    // changed.
    bar->setScrollPosition(50);
    EXPECT_GT(press(bar, 110, 190), plainPress(RightButton));
    EXPECT_TRUE(d_log->contains(
        "Scrollbar::getAdjustDirectionFromPoint - This function must be implemented by the window renderer module"));
    // Stands in for a drag: the bar reacts to its thumb's event, asks for the value, and with no
    // renderer to answer gets 0.
    WindowEventArgs args(bar->getThumb());
    bar->getThumb()->fireEvent(EventThumbPositionChanged, args);
    EXPECT_TRUE(
        d_log->contains("Scrollbar::getValueFromThumb - This function must be implemented by the window renderer module"));
    EXPECT_EQ(bar->getScrollPosition(), 0);
    
}

// ---- slider --------------------------------------------------------------------------------------

TEST_F(ScrollbarSliderTest, SliderValueIsClampedToItsMaximum) {
    Slider* s = makeSlider();
    count(s, {EventValueChanged});
    s->setCurrentValue(1.5f);
    EXPECT_EQ(s->getCurrentValue(), 1.0f);
    s->setCurrentValue(-0.2f);
    EXPECT_EQ(s->getCurrentValue(), 0.0f);
    s->setCurrentValue(0.8f);
    s->setCurrentValue(0.8f);
    // The changes to 1, 0 and 0.8 are announced; setting 0.8 again is not.
    EXPECT_EQ(fired(EventValueChanged), 3);
    d_ids.clear();
    // Unlike the scrollbar's document size, a lower maximum pulls the value down at once and
    // announces it. Raising the maximum afterwards leaves the value at 0.5.
    s->setMaxValue(0.5f);
    EXPECT_EQ(s->getCurrentValue(), 0.5f);
    s->setMaxValue(2);
    EXPECT_EQ(s->getCurrentValue(), 0.5f);
    EXPECT_EQ(fired(EventValueChanged), 1);
    // With a maximum below zero the upper limit wins over the lower one, and the value becomes -1.
    s->setProperty("SliderMaximumValue", "-1");
    EXPECT_EQ(s->getCurrentValue(), -1.0f);
}

TEST_F(ScrollbarSliderTest, SliderStepsByPressesAndTheWheel) {
    Slider* s = makeSlider();
    s->setCurrentValue(0.5f);
    // At 0.5 the thumb's top is at 0.4 * 200 = 80 and its bottom at 120, so this is y 130. The
    // number still fits the right press further down, because the value is back at 0.5 by then.
    const float below = s->getThumb()->getUnclippedOuterRect().d_bottom + 10;
    EXPECT_GT(press(s, 210, below), plainPress(RightButton));
    EXPECT_FLOAT_EQ(s->getCurrentValue(), 0.51f);
    EXPECT_GT(press(s, 210, s->getThumb()->getUnclippedOuterRect().d_top - 10), plainPress(RightButton));
    EXPECT_FLOAT_EQ(s->getCurrentValue(), 0.5f);
    EXPECT_GT(press(s, 210, s->getThumb()->getUnclippedOuterRect().d_top + 1), plainPress(RightButton));
    EXPECT_FLOAT_EQ(s->getCurrentValue(), 0.5f);
    EXPECT_EQ(press(s, 210, below, RightButton), plainPress(RightButton));
    // Three wheel units add three default steps of 0.01, so here a positive change raises the
    // value.
    EXPECT_EQ(wheel(s, 3), 1u);
    EXPECT_FLOAT_EQ(s->getCurrentValue(), 0.53f);
    s->setProperty("ClickStepSize", "0.1");
    EXPECT_FLOAT_EQ(s->getClickStep(), 0.1f);
}

TEST_F(ScrollbarSliderTest, SliderFollowsItsThumbAndWithoutRendererFallsToZero) {
    Slider* s = makeSlider();
    count(s, {EventThumbTrackStarted, EventThumbTrackEnded});
    d_system->injectMousePosition(210, 10);
    d_system->injectMouseButtonDown(LeftButton);
    // A drag of 80 pixels is a scale of 0.4, and 0.4 / 0.8 * 1 = 0.5.
    moveTo(210, 90);
    d_system->injectMouseButtonUp(LeftButton);
    EXPECT_FLOAT_EQ(s->getCurrentValue(), 0.5f);
    EXPECT_EQ(d_ids, (std::vector<int>{EventThumbTrackStarted, EventThumbTrackEnded}));

    s->setWindowRenderer("");
    // Emptied here so that the message checked below can come only from the event fired next.
    d_log->clear();
    WindowEventArgs args(s->getThumb());
    s->getThumb()->fireEvent(EventThumbPositionChanged, args);
    EXPECT_TRUE(
        d_log->contains("Slider::getValueFromThumb - This function must be implemented by the window renderer module"));
    EXPECT_EQ(s->getCurrentValue(), 0.0f);
}

}  // namespace

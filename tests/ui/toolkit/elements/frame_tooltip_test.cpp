// Tests of the title bar and frame window (drag, roll-up, border zones, close) and the tooltip
// (timing states, placement, properties).
#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/mouse_cursor.h"
#include "zgui/widgets.h"
#include "zgui/window_manager.h"

#include "system/time.h"
#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZGUI;

namespace {

// The fixture nests a title bar and a close button in a frame, the frame in a 600 by 400 holder,
// and the holder in the sheet. Tests either inject input through d_system, which finds the window
// itself, or call a window's handler directly. Four frame events are appended to d_ids in the
// order they are raised.
class FrameTest : public zgui_test::RenderingSystemFixture {
protected:
    void SetUp() override {
        // The test clock is set before the base fixture starts and cleared only after it has torn
        // down, so both run under the test time.
        SSetTestMilliSecondes(100000);
        RenderingSystemFixture::SetUp();
        d_sheet = wm().createWindow("DefaultWindow", "Sheet");
        d_system->setGUISheet(d_sheet);
        d_holder = wm().createWindow("DefaultWindow", "Holder");
        d_holder->setArea(UDim(0, 0), UDim(0, 0), UDim(0, 600), UDim(0, 400));
        d_sheet->addChildWindow(d_holder);
        d_frame = static_cast<FrameWindow*>(wm().createWindow("ZGUI/FrameWindow", "Frame"));
        // Both positions mix a scale with an offset, so tests can tell that a drag changes only
        // the offset. In the holder the corner is at 0.1 * 600 + 10 = 70 and 0.1 * 400 + 20 = 60.
        d_frame->setArea(UDim(0.1f, 10), UDim(0.1f, 20), UDim(0, 200), UDim(0, 150));
        d_holder->addChildWindow(d_frame);
        // The frame looks its parts up by its own name plus a fixed suffix, so these child names
        // have to follow the frame's name. The log line expected for the Bare window at the end of
        // these tests shows the lookup.
        d_bar = static_cast<Titlebar*>(wm().createWindow("ZGUI/Titlebar", "Frame__auto_titlebar__"));
        d_bar->setArea(UDim(0, 0), UDim(0, 0), UDim(1, 0), UDim(0, 20));
        d_frame->addChildWindow(d_bar);
        d_close = wm().createWindow("ZGUI/PushButton", "Frame__auto_closebutton__");
        // The button lies below the 20 pixel title bar and clear of the border zones, so a press
        // on it can start neither a move nor a sizing.
        d_close->setArea(UDim(0, 150), UDim(0, 40), UDim(0, 20), UDim(0, 20));
        d_frame->addChildWindow(d_close);
        // The parts must already be attached here for the frame to find them. Subscribing comes
        // afterwards, so nothing raised during initialisation gets into d_ids.
        d_frame->initialiseComponents();
        for (int id : {EventRollupToggled, EventCloseClicked, EventDragSizingStarted, EventDragSizingEnded}) {
            // The id is captured by value, because the loop variable is gone by the time the
            // handler runs.
            d_frame->subscribeEvent(id, SubscriberSlot::fromFunctor([this, id](const EventArgs&) {
                                        d_ids.push_back(id);
                                        return false;
                                    }));
        }
    }
    void TearDown() override {
        RenderingSystemFixture::TearDown();
        SClearTestMilliSecondes();
    }
    static WindowManager& wm() { return WindowManager::getSingleton(); }
    static MouseCursor& cursor() { return MouseCursor::getSingleton(); }
    // The frame's top-left corner on the screen.
    Vector2 origin() const { return Vector2(d_frame->getAbsoluteXPosition(), d_frame->getAbsoluteYPosition()); }
    // Builds arguments for calling a handler directly, past the system's own search for the window
    // under the pointer. The position is in screen coordinates, like origin().
    static MouseEventArgs mouse(Window* w, float x, float y, uint button = LeftButton) {
        MouseEventArgs e(w);
        e.position = Vector2(x, y);
        e.button = button;
        return e;
    }

    Window* d_sheet = nullptr;
    Window* d_holder = nullptr;
    FrameWindow* d_frame = nullptr;
    Titlebar* d_bar = nullptr;
    Window* d_close = nullptr;
    std::vector<int> d_ids;
};

TEST_F(FrameTest, TitlebarDragMovesByPixelsAndRestoresTheConstraint) {
    // Larger than the 600 by 400 holder on purpose: the confinement during the drag then differs
    // from this one, and the checks after the release can tell that the old one came back.
    const Rect before(0, 0, 700, 500);
    cursor().setConstraintArea(&before);
    const Vector2 o = origin();
    d_system->injectMousePosition(o.d_x + 50, o.d_y + 10);
    d_system->injectMouseButtonDown(LeftButton);
    ASSERT_TRUE(d_bar->isDragging());
    // Confined to the frame's parent's inner clip area within the old confinement.
    const Rect during = cursor().getConstraintArea();
    EXPECT_EQ(during.d_right, 600);
    EXPECT_EQ(during.d_bottom, 400);

    // The press was at 50, 10 in the frame, so the pointer has gone 30 right and 15 down. The
    // offsets become 10 + 30 = 40 and 20 + 15 = 35, while the scales stay at 0.1.
    MouseEventArgs move = mouse(d_bar, o.d_x + 80, o.d_y + 25);
    d_bar->onMouseMove(move);
    EXPECT_EQ(d_frame->getXPosition(), UDim(0.1f, 40));
    EXPECT_EQ(d_frame->getYPosition(), UDim(0.1f, 35));
    // The bar moved with its frame: the same pointer position moves nothing more.
    d_bar->onMouseMove(move);
    EXPECT_EQ(d_frame->getXPosition(), UDim(0.1f, 40));

    // The moves above went straight to the handler, so the system is given the same position
    // before the release.
    d_system->injectMousePosition(o.d_x + 80, o.d_y + 25);
    d_system->injectMouseButtonUp(LeftButton);
    EXPECT_FALSE(d_bar->isDragging());
    const Rect after = cursor().getConstraintArea();
    EXPECT_EQ(after.d_right, before.d_right);
    EXPECT_EQ(after.d_bottom, before.d_bottom);
}

// A frame dragged by its title across its parent's edge and back draws anew, with its title, while
// the edge cuts it and where it comes back whole; a move that stays wholly inside sends only the
// transforms.
TEST_F(FrameTest, ADragAcrossTheParentsEdgeRedrawsAndADragInsideItOnlyMoves) {
    // The recording buffers count resets, which stand for redraws here. The cast gives null for
    // another kind of buffer, and the assertion then stops the test before the pointers are used.
    auto* frame = dynamic_cast<zgui_test::RecordingGeometryBuffer*>(d_frame->getGeometryBuffer());
    auto* bar = dynamic_cast<zgui_test::RecordingGeometryBuffer*>(d_bar->getGeometryBuffer());
    ASSERT_TRUE(frame && bar);
    const Vector2 o = origin();
    const float y = o.d_y + 10;
    // A frame is rendered after the hover, after the press and after a first small move, so that
    // redraws caused by those are over before the counting starts.
    d_system->injectMousePosition(o.d_x + 50, y);
    d_system->renderGUI();
    d_system->injectMouseButtonDown(LeftButton);
    d_system->renderGUI();
    ASSERT_TRUE(d_bar->isDragging());
    d_system->injectMousePosition(o.d_x + 60, y);
    d_system->renderGUI();
    // x is the pointer's screen position, redrawn tells whether the step must reset the buffers,
    // and where labels a failure.
    struct Step {
        float x;
        bool redrawn;
        const char* where;
    };
    // The holder is 600 wide; the frame, 200 wide, is taken 50 from its left edge.
    const Step steps[] = {
        {o.d_x + 70, false, "moved inside"},    {599, true, "cut by the holder's edge"}, {590, true, "still cut"},
        {o.d_x + 70, true, "back inside whole"}, {o.d_x + 60, false, "moved inside again"},
    };
    // With the frame at 70, pointer 140 puts its edges at 90 and 290, inside the holder. Pointer
    // 599 puts them at 549 and 749, cut at 600. Coming back to 140 still needs a redraw, since the
    // last drawing was a cut one; the next move, from whole to whole, does not.
    for (const Step& s : steps) {
        // The counts are taken anew for each step, so a redraw in one step cannot satisfy the
        // next.
        const int frameResets = frame->d_resetCount, barResets = bar->d_resetCount;
        d_system->injectMousePosition(s.x, y);
        d_system->renderGUI();
        // The frame follows the pointer at the 50 pixels where it was taken. Without this check a
        // frame that never moved would pass the steps that expect no redraw.
        ASSERT_NEAR(d_frame->getUnclippedOuterRect().d_left, s.x - 50, 0.01f) << s.where;
        EXPECT_EQ(frame->d_resetCount > frameResets, s.redrawn) << s.where;
        EXPECT_EQ(bar->d_resetCount > barResets, s.redrawn) << s.where << ": the title";
    }
    d_system->injectMouseButtonUp(LeftButton);
    EXPECT_FALSE(d_bar->isDragging());
}

TEST_F(FrameTest, DisablingDragsDuringADragEndsIt) {
    const Rect before(0, 0, 600, 400);
    cursor().setConstraintArea(&before);
    const Vector2 o = origin();
    d_system->injectMousePosition(o.d_x + 50, o.d_y + 10);
    d_system->injectMouseButtonDown(LeftButton);
    ASSERT_TRUE(d_bar->isDragging());
    // The setting is made on the frame but has to reach its title bar. The drag ends at once, with
    // capture released and no button release injected.
    d_frame->setDragMovingEnabled(false);
    EXPECT_FALSE(d_bar->isDragging());
    EXPECT_FALSE(d_bar->isDraggingEnabled());
    EXPECT_EQ(Window::getCaptureWindow(), nullptr);
    EXPECT_EQ(cursor().getConstraintArea().d_right, 600);
}

TEST_F(FrameTest, RollUpByDoubleClickOnlyWhenEnabled) {
    d_frame->setRollUpEnabled(false);
    // The handler is called directly, so the position 0, 0 plays no part in finding the bar. The
    // same arguments serve again once rolling up is enabled.
    MouseEventArgs dbl = mouse(d_bar, 0, 0);
    d_bar->onMouseDoubleClicked(dbl);
    EXPECT_TRUE(d_ids.empty());
    EXPECT_FALSE(d_frame->isRolledUp());
    // Setting the state by property obeys the same switch as the double click: while rolling up is
    // disabled, the request is ignored.
    d_frame->setProperty("RollUpState", "True");
    EXPECT_FALSE(d_frame->isRolledUp());

    d_frame->setRollUpEnabled(true);
    d_bar->onMouseDoubleClicked(dbl);
    EXPECT_EQ(d_ids, (std::vector<int>{EventRollupToggled}));
    EXPECT_TRUE(d_frame->isRolledUp());
    // Rolled up: the frame's own area is not hit, its title bar still is.
    const Vector2 o = origin();
    // Both points lie within the frame's full 200 by 150 area, but only the second falls in the
    // bar's 20 pixel strip.
    EXPECT_FALSE(d_frame->isHit(Vector2(o.d_x + 100, o.d_y + 100)));
    EXPECT_TRUE(d_bar->isHit(Vector2(o.d_x + 100, o.d_y + 10)));

    // Disabling roll-up on a rolled-up frame unrolls it first, and that counts as a toggle, so one
    // event is expected.
    d_ids.clear();
    d_frame->setProperty("RollUpEnabled", "False");
    EXPECT_EQ(d_ids, (std::vector<int>{EventRollupToggled}));
    EXPECT_FALSE(d_frame->isRolledUp());
}

// Points are relative to the frame, which is 200 by 150 with zones 8 deep. The right zone starts
// at 200 - 8 = 192 and the bottom one at 150 - 8 = 142, both inclusive, while the left and top
// zones end just before 8. A point in two zones gives the corner, and one outside the frame gives
// none.
TEST_F(FrameTest, SizingZonesIncludeTheInnerRightAndBottomEdges) {
    const struct {
        float x, y;
        FrameWindow::SizingLocation zone;
    } cases[] = {
        {192, 75, FrameWindow::SizingRight},   {191.5f, 75, FrameWindow::SizingNone},
        {8, 75, FrameWindow::SizingNone},      {7.5f, 75, FrameWindow::SizingLeft},
        {100, 142, FrameWindow::SizingBottom}, {100, 8, FrameWindow::SizingNone},
        {100, 7, FrameWindow::SizingTop},      {2, 2, FrameWindow::SizingTopLeft},
        {195, 2, FrameWindow::SizingTopRight}, {2, 145, FrameWindow::SizingBottomLeft},
        {195, 145, FrameWindow::SizingBottomRight}, {250, 75, FrameWindow::SizingNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(d_frame->getSizingZoneAt(Vector2(c.x, c.y)), c.zone) << c.x << "," << c.y;
    // Sizing depends on the frame being enabled: the SizingEnabled property reads False while the
    // frame is off and True again afterwards, without being set itself.
    d_frame->setFrameEnabled(false);
    EXPECT_EQ(d_frame->getSizingZoneAt(Vector2(195, 75)), FrameWindow::SizingNone);
    EXPECT_EQ(d_frame->getProperty("SizingEnabled"), String("False"));
    d_frame->setFrameEnabled(true);
    EXPECT_EQ(d_frame->getProperty("SizingEnabled"), String("True"));
    EXPECT_EQ(d_frame->getProperty("FraFrameEnabled"), String("True"));
}

// A drag on the border moves the edges of its zone with the pointer, over several moves as a hand
// gives them; the window keeps its two borders across however far an edge is pushed in. (The title
// bar over the top border takes the presses there.)
TEST_F(FrameTest, BorderDragMovesTheEdgesOfItsZone) {
    // A zone takes only the pointer's movement along its own axes: the first case widens 200 by 54
    // and ignores the 9 down. Moving the left edge changes position and width together, so the
    // right edge stays put. The smallest width is two borders, 2 * 8 = 16; pushed past the right
    // edge, the left one therefore stops at 10 + 200 - 16 = 194.
    const struct {
        const char* what;
        float x, y;    // the press, in the frame's coordinates
        float dx, dy;  // where the pointer ends, from the press, in three moves
        float left, top, width, height;  // the area's offsets after the drag
    } cases[] = {
        {"right edge out", 196, 75, 54, 9, 10, 20, 254, 150},
        {"left edge out", 3, 75, -30, 0, -20, 20, 230, 150},
        {"bottom edge in", 100, 146, 5, -40, 10, 20, 200, 110},
        {"bottom-left corner in and down", 2, 145, 20, 10, 30, 20, 180, 160},
        {"bottom-right corner out", 195, 145, 12, 30, 10, 20, 212, 180},
        {"right edge pushed past the left", 196, 75, -500, 0, 10, 20, 16, 150},
        {"left edge pushed past the right", 3, 75, 500, 0, 194, 20, 16, 150},
        {"inside: no drag", 100, 75, 40, 40, 10, 20, 200, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one frame, so area and events are reset each time. The origin is read
        // after the reset, because the previous drag may have moved the corner.
        d_frame->setArea(UDim(0.1f, 10), UDim(0.1f, 20), UDim(0, 200), UDim(0, 150));
        d_ids.clear();
        const Vector2 o = origin();
        d_system->injectMousePosition(o.d_x + c.x, o.d_y + c.y);
        d_system->injectMouseButtonDown(LeftButton);
        // The label doubles as the switch for what is expected, so renaming that case in the table
        // means changing the text here too.
        const bool border = std::string(c.what) != "inside: no drag";
        EXPECT_EQ(d_frame->isBeingSized(), border);
        // Thirds make each move start from edges that the one before has already shifted. For -500
        // the width goes from 200 to about 33, then hits the limit of 16 and must stay there at
        // the third move.
        for (int step = 1; step <= 3; ++step)
            d_system->injectMousePosition(o.d_x + c.x + c.dx * step / 3, o.d_y + c.y + c.dy * step / 3);
        // The pointer resting where it ended moves no edge further.
        d_system->injectMousePosition(o.d_x + c.x + c.dx, o.d_y + c.y + c.dy);
        d_system->injectMouseButtonUp(LeftButton);
        EXPECT_FALSE(d_frame->isBeingSized());
        // The scales stay; the offsets move by the pointer's way, to a float's rounding.
        EXPECT_EQ(d_frame->getXPosition().d_scale, 0.1f);
        EXPECT_EQ(d_frame->getYPosition().d_scale, 0.1f);
        EXPECT_EQ(d_frame->getWidth().d_scale, 0.0f);
        EXPECT_EQ(d_frame->getHeight().d_scale, 0.0f);
        EXPECT_NEAR(d_frame->getXPosition().d_offset, c.left, 1e-3);
        EXPECT_NEAR(d_frame->getYPosition().d_offset, c.top, 1e-3);
        EXPECT_NEAR(d_frame->getWidth().d_offset, c.width, 1e-3);
        EXPECT_NEAR(d_frame->getHeight().d_offset, c.height, 1e-3);
        if (border) {
            // One start and one end are expected per drag, however many moves lie between them.
            EXPECT_EQ(d_ids, (std::vector<int>{EventDragSizingStarted, EventDragSizingEnded}));
        }
    }
    // The pointer off the window while the border holds it still sizes it; moves after the release
    // size nothing.
    const Vector2 o = origin();
    // This relies on the last case of the table leaving the frame at its starting area. From 196
    // to 300 the pointer goes 104 right, so the width becomes 200 + 104 = 304, and the further 50
    // after the release add nothing.
    d_system->injectMousePosition(o.d_x + 196, o.d_y + 75);
    d_system->injectMouseButtonDown(LeftButton);
    d_system->injectMousePosition(o.d_x + 300, o.d_y + 200);
    EXPECT_NEAR(d_frame->getWidth().d_offset, 304, 1e-3);
    d_system->injectMouseButtonUp(LeftButton);
    d_system->injectMousePosition(o.d_x + 350, o.d_y + 200);
    EXPECT_NEAR(d_frame->getWidth().d_offset, 304, 1e-3);
}

TEST_F(FrameTest, CloseButtonClickNotifiesOnceAndTheWindowStays) {
    const Vector2 o = origin();
    // The middle of the close button: 150 + 10 and 40 + 10.
    d_system->injectMousePosition(o.d_x + 160, o.d_y + 50);
    d_system->injectMouseButtonDown(LeftButton);
    d_system->injectMouseButtonUp(LeftButton);
    EXPECT_EQ(d_ids, (std::vector<int>{EventCloseClicked}));
    // The click is only announced. The frame neither hides nor destroys itself, which leaves that
    // to whoever handles the event.
    EXPECT_TRUE(d_frame->isVisible());
    EXPECT_TRUE(wm().isWindowPresent("Frame"));
}

TEST_F(FrameTest, TitleAndCloseSettingsReachTheChildren) {
    d_frame->setText("Title");
    EXPECT_EQ(d_bar->getText(), String("Title"));
    d_frame->setProperty("CloseButtonEnabled", "False");
    EXPECT_FALSE(d_close->isVisible());
    EXPECT_EQ(d_frame->getProperty("CloseButtonEnabled"), String("False"));
    d_frame->setTitlebarEnabled(false);
    EXPECT_FALSE(d_frame->isTitlebarEnabled());
    // The class test takes the plain class name, not the prefixed type name with which the window
    // was created.
    EXPECT_TRUE(d_frame->testClassName("FrameWindow"));
    EXPECT_TRUE(d_bar->testClassName("Titlebar"));
    EXPECT_TRUE(d_bar->isAlwaysOnTop());

    // Without its children a frame window logs the missing lookups and goes on.
    FrameWindow* bare = static_cast<FrameWindow*>(wm().createWindow("ZGUI/FrameWindow", "Bare"));
    bare->initialiseComponents();
    bare->setText("x");
    bare->setDragMovingEnabled(false);
    // With no title bar to ask, the frame reports it as disabled.
    EXPECT_FALSE(bare->isTitlebarEnabled());
    EXPECT_TRUE(d_log->contains("A Window object with the name 'Bare__auto_titlebar__' does not exist"));
}

// The fixture gives a target window the text Hello and records three tooltip events in d_ids. Time
// is passed to updateSelf() by hand as elapsed seconds, so each test steps the states exactly:
// inactive, fade in, active, fade out and inactive again.
class TooltipTest : public zgui_test::RenderingSystemFixture {
protected:
    void SetUp() override {
        RenderingSystemFixture::SetUp();
        d_sheet = WindowManager::getSingleton().createWindow("DefaultWindow", "Sheet");
        d_system->setGUISheet(d_sheet);
        d_target = WindowManager::getSingleton().createWindow("DefaultWindow", "Target");
        d_sheet->addChildWindow(d_target);
        d_target->setTooltipText("Hello");
        // The tip is deliberately not added to the sheet. Setting a target attaches it there, and
        // going inactive detaches it again.
        d_tip = static_cast<Tooltip*>(WindowManager::getSingleton().createWindow("ZGUI/Tooltip", "Tip"));
        for (int id : {EventTooltipActive, EventTooltipInactive, EventHoverTimeChanged}) {
            d_tip->subscribeEvent(id, SubscriberSlot::fromFunctor([this, id](const EventArgs&) {
                                      d_ids.push_back(id);
                                      return false;
                                  }));
        }
    }

    Window* d_sheet = nullptr;
    Window* d_target = nullptr;
    Tooltip* d_tip = nullptr;
    std::vector<int> d_ids;
};

TEST_F(TooltipTest, StartsInactiveAndFadesInAtTheFirstUpdate) {
    EXPECT_EQ(d_tip->getState(), Tooltip::Inactive);
    EXPECT_FALSE(d_tip->isVisible());
    EXPECT_EQ(d_tip->getParent(), nullptr);
    // Attaching and taking over the target's text happen at once, before any update; becoming
    // visible waits for the next update.
    d_tip->setTargetWindow(d_target);
    EXPECT_EQ(d_tip->getParent(), d_sheet);
    EXPECT_EQ(d_tip->getText(), String("Hello"));
    // The hover time is 0 by default, so even this short update is enough to start showing.
    d_tip->updateSelf(0.01f);
    EXPECT_EQ(d_tip->getState(), Tooltip::FadeIn);
    EXPECT_TRUE(d_tip->isVisible());
    // The active event marks the start of the fade-in, not the later change to the Active state.
    EXPECT_EQ(d_ids, (std::vector<int>{EventTooltipActive}));

    d_tip->setFadeTime(0.2f);
    // Alpha is elapsed time over fade time: 0.1 / 0.2 = 0.5. The 0.01 s that started the fade are
    // not counted, or this would be 0.55.
    d_tip->updateSelf(0.1f);
    EXPECT_NEAR(d_tip->getAlpha(), 0.5f, 1e-5f);
    d_tip->updateSelf(0.1f);
    EXPECT_EQ(d_tip->getState(), Tooltip::Active);
    EXPECT_EQ(d_tip->getAlpha(), 1.f);

    d_tip->setDisplayTime(1);
    // One update covering the whole display time starts the fade-out, which then runs alpha down
    // over the same 0.2 s.
    d_tip->updateSelf(1);
    EXPECT_EQ(d_tip->getState(), Tooltip::FadeOut);
    d_tip->updateSelf(0.1f);
    EXPECT_NEAR(d_tip->getAlpha(), 0.5f, 1e-5f);
    d_tip->updateSelf(0.1f);
    EXPECT_EQ(d_tip->getState(), Tooltip::Inactive);
    EXPECT_EQ(d_tip->getParent(), nullptr);
    // Going inactive also forgets the target, so showing the tip again needs setTargetWindow()
    // once more.
    EXPECT_EQ(d_tip->getTargetWindow(), nullptr);
    EXPECT_EQ(d_ids.back(), EventTooltipInactive);
}

TEST_F(TooltipTest, EmptyTextOrNoTargetSendsItInactive) {
    Window* silent = WindowManager::getSingleton().createWindow("DefaultWindow", "Silent");
    d_tip->setTargetWindow(silent);
    // Without text, waiting longer does not help: the tip stays inactive and raises no event at
    // all.
    d_tip->updateSelf(5);
    EXPECT_EQ(d_tip->getState(), Tooltip::Inactive);
    EXPECT_TRUE(d_ids.empty());

    d_tip->setFadeTime(0);
    d_tip->setDisplayTime(0);
    d_tip->setTargetWindow(d_target);
    // Even with a fade time of 0 each update makes one state change, so it takes two to get from
    // Inactive through FadeIn to Active.
    d_tip->updateSelf(0.01f);
    d_tip->updateSelf(0.01f);
    EXPECT_EQ(d_tip->getState(), Tooltip::Active);
    EXPECT_EQ(d_tip->getAlpha(), 1.f);
    // A display time of 0 means no limit, so a very long update does not start the fade-out.
    d_tip->updateSelf(1000);
    EXPECT_EQ(d_tip->getState(), Tooltip::Active);
    d_target->setTooltipText("");
    d_tip->updateSelf(0.01f);
    EXPECT_EQ(d_tip->getState(), Tooltip::Inactive);

    d_target->setTooltipText("Back");
    d_tip->setTargetWindow(d_target);
    d_tip->updateSelf(0.01f);
    d_tip->updateSelf(0.01f);
    ASSERT_EQ(d_tip->getState(), Tooltip::Active);
    d_tip->setTargetWindow(nullptr);
    // Cleared after the target is dropped, so the single event expected below must come from the
    // update.
    d_ids.clear();
    d_tip->updateSelf(0.01f);
    EXPECT_EQ(d_tip->getState(), Tooltip::Inactive);
    EXPECT_EQ(d_ids, (std::vector<int>{EventTooltipInactive}));
}

// The tip goes 24 pixels right of and below the cursor if it fits, and each axis is decided
// separately. At 1000, 1000 + 24 + 100 = 1124 passes the right edge, so x becomes 1000 - 100 - 5 =
// 895 while y stays 124. For the 1100 wide tip the other side would be 10 - 1100 - 5 = -1095,
// which is raised to 0.
TEST_F(TooltipTest, PlacedBesideTheCursorInsideTheDisplay) {
    d_tip->setTargetWindow(d_target);
    const struct {
        float cx, cy, w, h;
        float x, y;
    } cases[] = {
        {100, 100, 100, 30, 124, 124},                 // below right of the cursor
        {1000, 100, 100, 30, 1000 - 100 - 5, 124},     // near the right edge: left of it
        {100, 750, 100, 30, 124, 750 - 30 - 5},        // near the bottom edge: above it
        {10, 10, 1100, 30, 0, 34},                     // never at a negative position
    };
    for (const auto& c : cases) {
        // The size has to be set before placing, since it decides whether the tip fits on its
        // usual side.
        d_tip->setSize(UVector2(UDim(0, c.w), UDim(0, c.h)));
        MouseCursor::getSingleton().setPosition(Vector2(c.cx, c.cy));
        d_tip->positionSelf();
        EXPECT_EQ(d_tip->getXPosition(), UDim(0, c.x)) << c.cx;
        EXPECT_EQ(d_tip->getYPosition(), UDim(0, c.y)) << c.cy;
    }
}

TEST_F(TooltipTest, Properties) {
    // The value equals the default, so nothing changes and no event is raised; the next line makes
    // a real change.
    d_tip->setProperty("HoverTime", "0");
    EXPECT_TRUE(d_ids.empty());
    d_tip->setProperty("HoverTime", "0.5");
    EXPECT_EQ(d_ids, (std::vector<int>{EventHoverTimeChanged}));
    EXPECT_EQ(d_tip->getProperty("HoverTime"), String("0.5"));
    EXPECT_FALSE(d_tip->isPropertyDefault("DisplayTime"));
    EXPECT_EQ(d_tip->getProperty("FadeTime"), String("0.33"));
    EXPECT_TRUE(d_tip->isSuperTop());
    // While shown, the tip is a child of the sheet, but it must not be destroyed along with that
    // parent.
    EXPECT_FALSE(d_tip->isDestroyedByParent());
    EXPECT_FALSE(d_tip->validateWindowRenderer("Window"));
    EXPECT_TRUE(d_tip->validateWindowRenderer("Tooltip"));

    // Hover counting restarts when the same target is set again while inactive.
    d_tip->setHoverTime(1);
    d_tip->setTargetWindow(d_target);
    // With a hover time of 1 s, 0.6 + 0.6 = 1.2 would already show the tip if the count ran on.
    // Setting the target again puts it back to 0, so it takes two more updates of 0.6 s to pass 1
    // s.
    d_tip->updateSelf(0.6f);
    d_tip->setTargetWindow(d_target);
    d_tip->updateSelf(0.6f);
    EXPECT_EQ(d_tip->getState(), Tooltip::Inactive);
    d_tip->updateSelf(0.6f);
    EXPECT_EQ(d_tip->getState(), Tooltip::FadeIn);
}

}  // namespace

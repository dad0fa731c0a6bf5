// Tests of the clipped and scrolled containers, the scrollable pane and the drag container:
// content tracking, scrollbar sizing, scrolling and removal, and picking up, dragging and dropping.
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

// The pane's own area less 10 pixels for each visible scrollbar.
class PdViewRenderer : public ScrollablePaneWindowRenderer {
public:
    // The key that ties the renderer to a pane: makePane passes this same string to
    // setWindowRenderer, which can only work once SetUp has added the factory.
    static const char* const TypeName;
    explicit PdViewRenderer(const String& type) : ScrollablePaneWindowRenderer(type) {}
    // A 200 by 200 pane gives 200 by 200 with both bars hidden and 190 by 190 with both shown. The
    // 10 must match the bar thickness used in makePane, and the page and step sizes expected below
    // follow from it.
    Rect getViewableArea() const override {
        const ScrollablePane* pane = static_cast<const ScrollablePane*>(d_window);
        Rect r(Vector2(0, 0), pane->getPixelSize());
        if (pane->getVertScrollbar()->isVisible(true)) r.d_right -= 10;
        if (pane->getHorzScrollbar()->isVisible(true)) r.d_bottom -= 10;
        return r;
    }
};
const char* const PdViewRenderer::TypeName = "Test/ScrollablePane";

class PaneDragTest : public zgui_test::WidgetFixture {
protected:
    // The test clock is set before the base set-up runs, so windows and the system are created
    // under the fixed time. The sheet is 800 by 600 at the origin with absolute units, which lets
    // the tests use the same numbers for window offsets and cursor positions.
    void SetUp() override {
        SSetTestMilliSecondes(100000);
        RenderingSystemFixture::SetUp();
        WindowRendererManager::addFactory<PdViewRenderer>();
        d_sheet = wm().createWindow("DefaultWindow", "Sheet");
        d_sheet->setArea(UDim(0, 0), UDim(0, 0), UDim(0, 800), UDim(0, 600));
        d_system->setGUISheet(d_sheet);
    }
    // The reverse of SetUp: the base is torn down while the test clock still holds, and the clock
    // is released last.
    void TearDown() override {
        RenderingSystemFixture::TearDown();
        SClearTestMilliSecondes();
    }
    // A 200 by 200 pane at (0, 0) with its two bars, as its look would make them.
    ScrollablePane* makePane() {
        ScrollablePane* pane = static_cast<ScrollablePane*>(place("ZGUI/ScrollablePane", "Pane", d_sheet, 0, 0, 200, 200));
        // The renderer and both bars are in place before initialiseComponents runs. The bar names
        // are the pane's own name plus a fixed suffix, so renaming the pane means renaming the
        // bars too.
        pane->setWindowRenderer(PdViewRenderer::TypeName);
        place("ZGUI/Scrollbar", "Pane__auto_vscrollbar__", pane, 190, 0, 10, 200);
        place("ZGUI/Scrollbar", "Pane__auto_hscrollbar__", pane, 0, 190, 200, 10);
        pane->initialiseComponents();
        return pane;
    }

    // Made anew in SetUp for each test and installed as the GUI sheet; the tests place their
    // windows under it.
    Window* d_sheet = nullptr;
};

// ---- containers ----------------------------------------------------------------------------------

TEST_F(PaneDragTest, ScrolledContainerTracksTheExtentOfItsChildren) {
    ScrolledContainer* sc = static_cast<ScrolledContainer*>(place("ScrolledContainer", "SC", d_sheet, 0, 0, 100, 100));
    EXPECT_EQ(sc->getContentArea(), Rect(0, 0, 0, 0));
    // Counting starts after creation, so only events caused by the steps below are seen.
    count(sc, {EventContentChanged});
    Window* child = place("DefaultWindow", "C1", sc, -10, 5, 60, 75);
    // The child covers -10 to 50 across and 5 to 80 down. The extent also takes in the origin, so
    // the top is 0 and not 5.
    EXPECT_EQ(sc->getContentArea(), Rect(-10, 0, 50, 80));
    EXPECT_EQ(fired(EventContentChanged), 1);
    child->setPosition(UVector2(UDim(0, 20), UDim(0, 30)));
    EXPECT_EQ(fired(EventContentChanged), 2);
    // 20 + 60 = 80 and 30 + 75 = 105. The left edge returns to 0 because no child reaches below
    // zero any more.
    EXPECT_EQ(sc->getContentArea(), Rect(0, 0, 80, 105));
    // A resize in place is not followed.
    child->setSize(UVector2(UDim(0, 300), UDim(0, 300)));
    EXPECT_EQ(fired(EventContentChanged), 2);
    // Following the resize would have given 320 by 330.
    EXPECT_EQ(sc->getContentArea(), Rect(0, 0, 80, 105));
    Window* other = place("DefaultWindow", "C2", sc, 0, 0, 10, 10);
    // Removal measures the remaining children afresh, so the extent can shrink: only the 10 by 10
    // window is left.
    sc->removeChildWindow(child);
    EXPECT_EQ(sc->getContentArea(), Rect(0, 0, 10, 10));
    // The removed child's moves no longer count.
    const int before = fired(EventContentChanged);
    child->setPosition(UVector2(UDim(0, 1), UDim(0, 1)));
    EXPECT_EQ(fired(EventContentChanged), before);
    wm().destroyWindow(other);
    EXPECT_EQ(sc->getContentArea(), Rect(0, 0, 0, 0));
    // Detached from the container earlier, so the test destroys it on its own.
    wm().destroyWindow(child);
}

TEST_F(PaneDragTest, ScrolledContainerContentAreaIsSetOnlyWhenNotAutoSized) {
    ScrolledContainer* sc = static_cast<ScrolledContainer*>(place("ScrolledContainer", "SC", d_sheet, 0, 0, 100, 100));
    place("DefaultWindow", "C1", sc, 0, 0, 40, 40);
    count(sc, {EventContentChanged, EventAutoSizeSettingChanged});
    // While the container sizes itself, a written content area is dropped without an event.
    sc->setProperty("ContentArea", "l:1 t:2 r:3 b:4");
    EXPECT_TRUE(d_ids.empty());
    // Switching the automatic sizing off leaves the content area alone, so only the setting's own
    // event is recorded.
    sc->setProperty("ContentPaneAutoSized", "False");
    EXPECT_EQ(d_ids, (std::vector<int>{EventAutoSizeSettingChanged}));
    sc->setProperty("ContentArea", "l:1 t:2 r:3 b:4");
    // Writing the same area a second time still fires: the setter does not compare with the old
    // value, hence the count of 2.
    sc->setProperty("ContentArea", "l:1 t:2 r:3 b:4");
    EXPECT_EQ(fired(EventContentChanged), 2);
    EXPECT_EQ(sc->getProperty("ContentArea"), "l:1 t:2 r:3 b:4");
    // Writing this property has no effect. It reads back the measured extent of the one 40 by 40
    // child.
    sc->setProperty("ChildExtentsArea", "l:9 t:9 r:9 b:9");
    EXPECT_EQ(sc->getProperty("ChildExtentsArea"), "l:0 t:0 r:40 b:40");
    d_ids.clear();
    sc->setContentPaneAutoSized(true);
    // The order matters here: the setting is announced first, then the content change that comes
    // from replacing the written 1, 2, 3, 4 with the measured extent.
    EXPECT_EQ(d_ids, (std::vector<int>{EventAutoSizeSettingChanged, EventContentChanged}));
    EXPECT_EQ(sc->getContentArea(), Rect(0, 0, 40, 40));
}

TEST_F(PaneDragTest, ScrolledContainerTakesItsParentsSizeClipAndHitArea) {
    Window* owner = place("DefaultWindow", "Owner", d_sheet, 50, 50, 100, 80);
    ScrolledContainer* sc = static_cast<ScrolledContainer*>(place("ScrolledContainer", "SC", owner, -20, -30, 10, 10));
    // The position is the container's own and the size is the owner's: 50 - 20 = 30 and 50 - 30 =
    // 20 for the corner, then 30 + 100 = 130 and 20 + 80 = 100. The 10 by 10 it was placed with
    // plays no part.
    EXPECT_EQ(sc->getUnclippedInnerRect(), Rect(30, 20, 130, 100));
    EXPECT_EQ(sc->getInnerRectClipper(), owner->getInnerRectClipper());
    EXPECT_EQ(sc->getHitTestRect(), owner->getHitTestRect());
}

TEST_F(PaneDragTest, ClippedContainerRedrawsOnNewClipsAndAnnouncesRemovedChildren) {
    ClippedContainer* cc = static_cast<ClippedContainer*>(place("ClippedContainer", "CC", d_sheet, 0, 0, 100, 100));
    count(cc, {EventChildRemoved});
    // Drawn: nothing waits for a redraw.
    d_system->renderGUI();
    // Asserted rather than expected, since a redraw already pending here would make the checks
    // after setClipArea pass for the wrong reason.
    ASSERT_FALSE(cc->needsRedraw());
    ASSERT_FALSE(d_system->isRedrawRequested());
    cc->setClipArea(Rect(1, 2, 3, 4));
    EXPECT_EQ(cc->getClipArea(), Rect(1, 2, 3, 4));
    EXPECT_TRUE(cc->needsRedraw());
    EXPECT_TRUE(d_system->isRedrawRequested());
    d_system->renderGUI();
    // The same area again is no new clip.
    cc->setClipArea(Rect(1, 2, 3, 4));
    EXPECT_FALSE(cc->needsRedraw());
    EXPECT_FALSE(d_system->isRedrawRequested());
    cc->setClipperWindow(d_sheet);
    EXPECT_EQ(cc->getClipperWindow(), d_sheet);
    EXPECT_TRUE(cc->needsRedraw());
    EXPECT_TRUE(d_system->isRedrawRequested());
    d_system->renderGUI();
    cc->setClipperWindow(d_sheet);
    EXPECT_FALSE(cc->needsRedraw());
    EXPECT_FALSE(d_system->isRedrawRequested());
    // Neither the small clip area nor the clipper window changes the unclipped rectangle, which
    // stays at the window's own 100 by 100.
    EXPECT_EQ(cc->getUnclippedInnerRect(), Rect(0, 0, 100, 100));
    Window* child = place("DefaultWindow", "Kid", cc, 0, 0, 10, 10);
    // Destroying a child counts as removing it, and is announced once.
    wm().destroyWindow(child);
    EXPECT_EQ(fired(EventChildRemoved), 1);
    EXPECT_TRUE(cc->testClassName("ClippedContainer"));
}

// ---- scrollable pane -----------------------------------------------------------------------------

TEST_F(PaneDragTest, PaneSizesItsScrollbarsFromContentAndView) {
    ScrollablePane* pane = makePane();
    Scrollbar* vert = pane->getVertScrollbar();
    Scrollbar* horz = pane->getHorzScrollbar();
    EXPECT_FALSE(vert->isVisible(true));
    EXPECT_FALSE(horz->isVisible(true));
    Window* content = place("DefaultWindow", "Content", pane->getContentPane(), 0, 0, 100, 300);
    EXPECT_EQ(content->getParent(), pane->getContentPane());
    // The content is 300 high against a view of 200, so the vertical bar appears; its width of 100
    // fits, so the horizontal one stays hidden.
    EXPECT_TRUE(vert->isVisible(true));
    EXPECT_FALSE(horz->isVisible(true));
    EXPECT_EQ(vert->getDocumentSize(), 300);
    EXPECT_EQ(vert->getPageSize(), 200);
    // Step and overlap are fractions of the page: 20 is a tenth of 200 and 2 is a hundredth.
    EXPECT_EQ(vert->getStepSize(), 20);
    EXPECT_EQ(vert->getOverlapSize(), 2);
    // 0.001 of a 200 page is 0.2, which is raised to a step of 1 so that the bar can still move.
    pane->setVerticalStepSize(0.001f);
    EXPECT_EQ(vert->getStepSize(), 1);

    pane->setProperty("VertScrollPosition", "0.5");
    // Half of the 300 document is 150, but the furthest position is 300 - 200 = 100.
    EXPECT_EQ(vert->getScrollPosition(), 100);
    // Read back as position over document size, 100 / 300, so the value differs from the 0.5
    // written whenever the limit cuts in.
    EXPECT_FLOAT_EQ(pane->getVerticalScrollPosition(), 1.0f / 3.0f);
    EXPECT_EQ(pane->getContentPane()->getYPosition(), UDim(0, -100));

    content->setSize(UVector2(UDim(0, 100), UDim(0, 150)));
    content->setPosition(UVector2(UDim(0, 0), UDim(0, 0)));  // resizes count at the next content change
    // Adding any child makes the content pane measure all its children again. It now finds the
    // content at 150 high, which fits the 200 view, and the bar goes away.
    place("DefaultWindow", "Nudge", pane->getContentPane(), 0, 0, 1, 1);
    EXPECT_FALSE(vert->isVisible(true));
    count(pane, {EventVertScrollbarModeChanged});
    pane->setProperty("LableForceVertScrollbar", "True");
    // Forced on even though the content still fits.
    EXPECT_TRUE(vert->isVisible(true));
    EXPECT_EQ(fired(EventVertScrollbarModeChanged), 1);
    // The horizontal bar takes height from the view.
    pane->setShowHorzScrollbar(true);
    // The renderer takes 10 from the height for the horizontal bar, so the page drops from 200 to
    // 190.
    EXPECT_EQ(vert->getPageSize(), 190);
}

TEST_F(PaneDragTest, PaneWithEmptyDocumentReadsPositionZero) {
    ScrollablePane* pane = makePane();
    EXPECT_EQ(pane->getHorzScrollbar()->getDocumentSize(), 0);
    // The position is a fraction of the document size, so an empty document needs its own answer
    // of 0 in place of a division by zero.
    EXPECT_EQ(pane->getHorizontalScrollPosition(), 0);
    EXPECT_EQ(pane->getProperty("HorzScrollPosition"), "0");
}

TEST_F(PaneDragTest, ContentGrowingUpwardsKeepsTheVisibleContentStill) {
    ScrollablePane* pane = makePane();
    Window* content = place("DefaultWindow", "Content", pane->getContentPane(), 0, 0, 100, 400);
    Scrollbar* vert = pane->getVertScrollbar();
    // Scrolled away from the top first, so that a shift in the document's origin can be told apart
    // from a reset to the start.
    vert->setScrollPosition(20);
    count(pane, {EventContentPaneChanged});
    Window* above = place("DefaultWindow", "Above", pane->getContentPane(), 0, -50, 100, 50);
    EXPECT_EQ(pane->getContentPaneArea(), Rect(0, -50, 100, 400));
    // The document now begins 50 higher, so the bar moves from 20 to 20 + 50 = 70 to keep showing
    // the same spot.
    EXPECT_EQ(vert->getScrollPosition(), 70);
    // The pane's offset is minus the sum of content top and scroll position: -(-50 + 70) = -20,
    // the same as before the window was added.
    EXPECT_EQ(pane->getContentPane()->getYPosition(), UDim(0, -20));
    EXPECT_EQ(fired(EventContentPaneChanged), 1);
    (void)content;
    (void)above;
}

TEST_F(PaneDragTest, PaneWheelScrollsVerticallyFirstAndIsAlwaysHandled) {
    ScrollablePane* pane = makePane();
    MouseEventArgs fits(pane);
    fits.wheelChange = -1;
    // With nothing to scroll the event is still marked as handled, so a wheel turn over a pane
    // that fits is used up by it.
    pane->onMouseWheel(fits);
    EXPECT_GE(fits.handled, 1u);
    EXPECT_EQ(pane->getVertScrollbar()->getScrollPosition(), 0);

    place("DefaultWindow", "Content", pane->getContentPane(), 0, 0, 500, 500);
    EXPECT_TRUE(pane->getHorzScrollbar()->isVisible(true));
    MouseEventArgs both(pane);
    both.wheelChange = -1;
    pane->onMouseWheel(both);
    // Both bars are shown, so the page is 190 high and one step is a tenth of it, 19. A wheel
    // change of -1 moves one step towards the end.
    EXPECT_EQ(pane->getVertScrollbar()->getScrollPosition(), 19);
    EXPECT_EQ(pane->getHorzScrollbar()->getScrollPosition(), 0);
    EXPECT_EQ(pane->getContentPane()->getPosition(), UVector2(UDim(0, 0), UDim(0, -19)));
}

TEST_F(PaneDragTest, PaneRemovalsGoToTheContentPaneExceptComponents) {
    ScrollablePane* pane = makePane();
    Window* content = place("DefaultWindow", "Content", pane->getContentPane(), 0, 0, 100, 300);
    // The content's parent is the inner content pane, not the pane itself; the call on the pane is
    // passed on to it.
    pane->removeChildWindow(content);
    EXPECT_EQ(content->getParent(), nullptr);
    EXPECT_EQ(pane->getContentPaneArea(), Rect(0, 0, 0, 0));
    Scrollbar* horz = pane->getHorzScrollbar();
    // A scrollbar is a direct child of the pane, so this removal must act on the pane itself and
    // not be passed on.
    pane->removeChildWindow(horz);
    EXPECT_EQ(horz->getParent(), nullptr);
    pane->addChildWindow(horz);
    // A stray window on the pane itself leaves the pane, and destroying the pane ends.
    Window* stray = place("DefaultWindow", "Stray", pane, 0, 0, 10, 10);
    // Adding is not redirected as removal is: a window placed on the pane stays its direct child.
    EXPECT_EQ(stray->getParent(), pane);
    pane->removeChildWindow(stray);
    EXPECT_EQ(stray->getParent(), nullptr);
    pane->addChildWindow(stray);
    wm().destroyWindow(pane);
    // The dead pool is emptied before the lookups, so destroyed windows have fully gone by then.
    wm().cleanDeadPool();
    EXPECT_FALSE(wm().isWindowPresent("Stray"));
    EXPECT_FALSE(wm().isWindowPresent("Pane__auto_container__"));
    // Detached from the pane at the start of the test, so destroying the pane did not take it
    // along.
    wm().destroyWindow(content);
}

TEST_F(PaneDragTest, PaneWithoutRendererLogsAndSeesNoView) {
    ScrollablePane* pane = static_cast<ScrollablePane*>(place("ZGUI/ScrollablePane", "Bare", d_sheet, 0, 0, 50, 50));
    EXPECT_EQ(pane->getViewableArea(), Rect(0, 0, 0, 0));
    EXPECT_TRUE(
        d_log->contains("ScrollablePane::getViewableArea: This function must be implemented by the window renderer module"));
    // The content pane is there although this test never calls initialiseComponents and sets no
    // renderer.
    EXPECT_EQ(pane->getContentPane()->getParent(), pane);
    EXPECT_TRUE(pane->getContentPane()->testClassName("ScrolledContainer"));
}

// ---- drag container ------------------------------------------------------------------------------

class DragContainerTest : public PaneDragTest {
protected:
    // Drops are switched off for the sheet, the container and the inner window, leaving d_target
    // as the only window of this set-up that accepts them. It covers 400 to 600 across and 100 to
    // 300 down; d_inner covers 450 to 500 and 150 to 200 within it.
    void SetUp() override {
        PaneDragTest::SetUp();
        d_sheet->setDragDropTarget(false);
        d_dc = static_cast<DragContainer*>(place("DragContainer", "DC", d_sheet, 100, 100, 50, 50));
        d_dc->setDragDropTarget(false);
        d_target = place("DefaultWindow", "Target", d_sheet, 400, 100, 200, 200);
        d_inner = place("DefaultWindow", "Inner", d_target, 50, 50, 50, 50);
        d_inner->setDragDropTarget(false);
    }
    DragContainer* d_dc = nullptr;
    Window* d_target = nullptr;
    Window* d_inner = nullptr;
};

TEST_F(DragContainerTest, DragStartsOnlyPastTheThreshold) {
    d_dc->setStickyModeEnabled(false);
    count(d_dc, {EventDragStarted});
    d_system->injectMousePosition(110, 110);
    d_system->injectMouseButtonDown(LeftButton);
    // Exactly 8 on both axes, the default threshold. Each axis is compared by itself and must
    // exceed it: the straight distance is over 11, yet no drag starts.
    moveTo(118, 102);
    EXPECT_FALSE(d_dc->isBeingDragged());
    moveTo(118.5f, 110);
    EXPECT_TRUE(d_dc->isBeingDragged());
    EXPECT_EQ(fired(EventDragStarted), 1);
    EXPECT_EQ(d_dc->getAlpha(), 0.5f);
    EXPECT_FALSE(d_dc->isClippedByParent());
    moveTo(130, 140);
    // The grabbed point stays under the cursor. The press was 10 in from the container's corner,
    // so 130 - 10 = 120 and 140 - 10 = 130.
    EXPECT_EQ(d_dc->getPosition(), UVector2(UDim(0, 120), UDim(0, 130)));
}

TEST_F(DragContainerTest, StickyClickPicksTheContainerUpUntilTheNextRelease) {
    count(d_dc, {EventDragStarted, EventDragEnded});
    d_system->injectMousePosition(110, 110);
    d_system->injectMouseButtonDown(LeftButton);
    d_system->injectMouseButtonUp(LeftButton);
    // Sticky mode is on by default: a press and release in place starts a drag without passing the
    // threshold, and the capture outlives the release.
    EXPECT_TRUE(d_dc->isPickedUp());
    EXPECT_TRUE(d_dc->isBeingDragged());
    EXPECT_EQ(Window::getCaptureWindow(), d_dc);
    moveTo(160, 170);
    EXPECT_EQ(d_dc->getPosition(), UVector2(UDim(0, 150), UDim(0, 160)));
    // A second release with no press before it is enough to put the container down.
    d_system->injectMouseButtonUp(LeftButton);
    EXPECT_FALSE(d_dc->isPickedUp());
    EXPECT_FALSE(d_dc->isBeingDragged());
    EXPECT_EQ(Window::getCaptureWindow(), nullptr);
    // Nobody took it: back where it was.
    EXPECT_EQ(d_dc->getPosition(), UVector2(UDim(0, 100), UDim(0, 100)));
    // Both events are counted, but picking up by a click raises no EventDragStarted; only the end
    // is recorded.
    EXPECT_EQ(d_ids, (std::vector<int>{EventDragEnded}));
}

TEST_F(DragContainerTest, DropOnATargetsChildMakesTheParentTheTarget) {
    std::vector<std::pair<std::string, int>> seen;
    for (int id : {EventDragDropItemEnters, EventDragDropItemLeaves, EventDragDropItemDropped}) {
        // The id is captured by value because the loop variable is gone by the time the handler
        // runs, while seen is shared by the three handlers and so is captured by reference.
        d_target->subscribeEvent(id, SubscriberSlot::fromFunctor([&seen, id](const EventArgs& a) {
                                     const DragDropEventArgs& dd = static_cast<const DragDropEventArgs&>(a);
                                     seen.emplace_back(dd.dragDropItem->getName().c_str(), id);
                                     // The target keeps the container where it was dropped.
                                     if (id == EventDragDropItemDropped)
                                         dd.dragDropItem->setPosition(UVector2(UDim(0, 5), UDim(0, 6)));
                                     return true;
                                 }));
    }
    count(d_dc, {EventDragDropTargetChanged});
    d_dc->setStickyModeEnabled(false);
    d_system->injectMousePosition(110, 110);
    d_system->injectMouseButtonDown(LeftButton);
    moveTo(120, 120);  // starts the drag
    // This point lies over d_inner, which refuses drops, so the search climbs to its parent
    // d_target.
    moveTo(470, 170);
    EXPECT_EQ(d_dc->getCurrentDropTarget(), d_target);
    moveTo(471, 170);
    // Over a child that is no target: the target is found again through the parent each move.
    EXPECT_EQ(fired(EventDragDropTargetChanged), 2);
    d_system->injectMouseButtonUp(LeftButton);
    using P = std::pair<std::string, int>;
    // The second move gives a leave and a new enter for the same target. The drop itself adds no
    // leave after it.
    EXPECT_EQ(seen, (std::vector<P>{P{"DC", EventDragDropItemEnters}, P{"DC", EventDragDropItemLeaves},
                                    P{"DC", EventDragDropItemEnters}, P{"DC", EventDragDropItemDropped}}));
    // The handler's position survives because the drop was handled; otherwise the container would
    // return to (100, 100).
    EXPECT_EQ(d_dc->getPosition(), UVector2(UDim(0, 5), UDim(0, 6)));
    // The target is forgotten once the drop is over.
    EXPECT_EQ(d_dc->getCurrentDropTarget(), nullptr);
}

TEST_F(DragContainerTest, UnhandledDropRestoresPositionAlphaAndClipping) {
    d_dc->setAlpha(0.9f);
    d_dc->setStickyModeEnabled(false);
    d_system->injectMousePosition(110, 110);
    d_system->injectMouseButtonDown(LeftButton);
    // Far past the threshold, but left of d_target, so the release finds nobody to take the
    // container.
    moveTo(300, 300);
    EXPECT_EQ(d_dc->getAlpha(), 0.5f);
    // Settings made during the drag are what comes back; the drag look stays meanwhile.
    d_dc->setAlpha(0.7f);
    EXPECT_EQ(d_dc->getAlpha(), 0.5f);
    // A new drag alpha shows at once when set in the middle of a drag.
    d_dc->setDragAlpha(0.25f);
    EXPECT_EQ(d_dc->getAlpha(), 0.25f);
    d_dc->setClippedByParent(true);
    EXPECT_FALSE(d_dc->isClippedByParent());
    d_system->injectMouseButtonUp(LeftButton);
    EXPECT_EQ(d_dc->getPosition(), UVector2(UDim(0, 100), UDim(0, 100)));
    // The 0.7 set during the drag replaces the 0.9 saved when it began.
    EXPECT_EQ(d_dc->getAlpha(), 0.7f);
    EXPECT_TRUE(d_dc->isClippedByParent());
}

TEST_F(DragContainerTest, DisabledDraggingHoldsTheCaptureWithoutMoving) {
    d_dc->setProperty("ContainerDraggingEnabled", "False");
    d_system->injectMousePosition(110, 110);
    d_system->injectMouseButtonDown(LeftButton);
    moveTo(200, 200);
    EXPECT_FALSE(d_dc->isBeingDragged());
    // The cursor goes back to the press point, so the release lands on the container just as in a
    // sticky click.
    d_system->injectMousePosition(110, 110);
    d_system->injectMouseButtonUp(LeftButton);
    // Disabling blocks the movement only. The click still picks the container up and holds the
    // capture until the next release.
    EXPECT_TRUE(d_dc->isPickedUp());
    EXPECT_EQ(Window::getCaptureWindow(), d_dc);
    moveTo(200, 200);
    EXPECT_EQ(d_dc->getPosition(), UVector2(UDim(0, 100), UDim(0, 100)));
    d_system->injectMouseButtonUp(LeftButton);
    EXPECT_EQ(Window::getCaptureWindow(), nullptr);
}

// Touch drags look for their target where the mouse cursor was left, not under the finger.
TEST_F(DragContainerTest, TouchDragFindsItsTargetAtTheStaleCursorPosition) {
    d_dc->setStickyModeEnabled(false);
    // Leaves the cursor inside d_target but clear of d_inner, well away from where the finger will
    // go.
    d_system->injectMousePosition(550, 250);
    d_system->injectTouchDown(1, 110, 110);
    // The finger moves 20 on each axis, past the threshold of 8. The last two arguments repeat the
    // touch-down point.
    d_system->injectTouchMove(1, 130, 130, 110, 110);
    EXPECT_TRUE(d_dc->isBeingDragged());
    d_system->injectTouchMove(1, 140, 140, 110, 110);
    // The finger at (140, 140) is nowhere near d_target; the cursor left at (550, 250) decides.
    EXPECT_EQ(d_dc->getCurrentDropTarget(), d_target);
    d_system->injectTouchUp(1, 140, 140);
    EXPECT_FALSE(d_dc->isBeingDragged());
}

TEST_F(DragContainerTest, PropertiesAndSettersFireOnlyOnChange) {
    count(d_dc, {EventDragThresholdChanged, EventDragAlphaChanged, EventDragEnabledChanged});
    d_dc->setProperty("DragThreshold", "8");
    d_dc->setProperty("DragThreshold", "3");
    d_dc->setProperty("DragAlpha", "0.5");
    d_dc->setProperty("DragAlpha", "0.75");
    d_dc->setDraggingEnabled(true);
    // Writing 8, 0.5 and enabled matches the defaults and fires nothing. Only the changes to 3 and
    // 0.75 are recorded.
    EXPECT_EQ(d_ids, (std::vector<int>{EventDragThresholdChanged, EventDragAlphaChanged}));
    EXPECT_EQ(d_dc->getProperty("DragThreshold"), "3");
    d_dc->setProperty("DragCursorImage", "");
    EXPECT_EQ(d_dc->getProperty("DragCursorImage"), "");
    d_dc->setProperty("FixedDragOffset", "{{0,4},{0,5}}");
    d_dc->setProperty("UseFixedDragOffset", "True");
    EXPECT_EQ(d_dc->getFixedDragOffset(), UVector2(UDim(0, 4), UDim(0, 5)));
    EXPECT_TRUE(d_dc->isUsingFixedDragOffset());
    d_dc->setStickyModeEnabled(false);
    d_system->injectMousePosition(110, 110);
    d_system->injectMouseButtonDown(LeftButton);
    moveTo(120, 120);
    moveTo(130, 140);
    // The fixed offset replaces the grabbed point: 130 - 4 = 126 and 140 - 5 = 135, where the
    // press point would have given 120 and 130.
    EXPECT_EQ(d_dc->getPosition(), UVector2(UDim(0, 126), UDim(0, 135)));
    d_system->injectMouseButtonUp(LeftButton);
}

}  // namespace

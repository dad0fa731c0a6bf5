// Tests of tab buttons and the tab control: adding, selecting and removing tabs, the scrolling
// button row, dragging and the wheel, properties, and destroying a control with a stray child.
#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/widgets.h"
#include "zgui/window_manager.h"

#include "system/time.h"
#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZGUI;

namespace {

// Makes plain tab buttons, as a look's renderer would from its configured button type.
class TabTestRenderer : public TabControlWindowRenderer {
public:
    static const char* const TypeName;
    explicit TabTestRenderer(const String& type) : TabControlWindowRenderer(type) {}
    // The button is registered with the window manager under the name the control chose, which
    // lets a test look it up by name after its tab is removed.
    Window* createTabButton(const String& name) const override {
        return WindowManager::getSingleton().createWindow("ZGUI/TabButton", name);
    }
};
const char* const TabTestRenderer::TypeName = "Test/TabControl";

class TabTest : public zgui_test::RenderingSystemFixture {
protected:
    void SetUp() override {
        // Pinned before the base set-up and released after the base tear-down, so the whole life
        // of the GUI system runs on the test clock.
        SSetTestMilliSecondes(100000);
        RenderingSystemFixture::SetUp();
        WindowRendererManager::addFactory<TabTestRenderer>();
        d_sheet = wm().createWindow("DefaultWindow", "Sheet");
        d_system->setGUISheet(d_sheet);
        d_tc = static_cast<TabControl*>(wm().createWindow("ZGUI/TabControl", "Tabs"));
        d_tc->setArea(UDim(0, 0), UDim(0, 0), UDim(0, 150), UDim(0, 100));
        d_sheet->addChildWindow(d_tc);
        // Must be in place before the first tab is added, since the control gets its tab buttons
        // from the renderer.
        d_tc->setWindowRenderer(TabTestRenderer::TypeName);
        // The row of buttons is 150 wide with the pages below it. The scroll buttons cover its two
        // ends, 0..10 and 140..150.
        d_buttons = part("__auto_TabPane__Buttons", 0, 0, 150, 20);
        d_content = part("__auto_TabPane__", 0, 20, 150, 80);
        d_left = part("__auto_TabPane__ScrollLeft", 0, 0, 10, 20);
        d_right = part("__auto_TabPane__ScrollRight", 140, 0, 10, 20);
        // Runs once all four parts are children of the control.
        d_tc->initialiseComponents();
        // A padding of 30 on each side makes a tab button 60 wide; text adds no width in these
        // tests, so the offsets below are plain sums.
        d_tc->setTabTextPadding(UDim(0, 30));
        d_tc->subscribeEvent(EventSelectionChanged, SubscriberSlot::fromFunctor([this](const EventArgs&) {
                                 ++d_selectionChanges;
                                 return false;
                             }));
    }
    void TearDown() override {
        RenderingSystemFixture::TearDown();
        SClearTestMilliSecondes();
    }
    static WindowManager& wm() { return WindowManager::getSingleton(); }
    Window* part(const char* suffix, float x, float y, float w, float h) {
        // The suffix decides the type: the two scroll parts have to be buttons because they are
        // clicked, while the panes are plain windows. The full name starts with the control's own
        // name, "Tabs".
        const char* type = std::string(suffix).find("Scroll") != std::string::npos ? "ZGUI/PushButton" : "DefaultWindow";
        Window* p = wm().createWindow(type, String("Tabs") + suffix);
        p->setArea(UDim(0, x), UDim(0, y), UDim(0, w), UDim(0, h));
        d_tc->addChildWindow(p);
        return p;
    }
    // Puts the page into the content pane itself and then asks for its button, so it does not pass
    // through the control's own addChildWindow, which has a test of its own below. The text is set
    // first, so the button is made with it.
    Window* addTab(const char* name) {
        Window* page = wm().createWindow("DefaultWindow", name);
        page->setText(name);
        d_content->addChildWindow(page);
        d_tc->addButtonForTabContent(page);
        return page;
    }
    void clickScroll(Window* button) {
        // Fires the click event directly, so neither the mouse position nor the button's
        // visibility matters.
        WindowEventArgs args(button);
        button->fireEvent(EventClicked, args);
    }

    Window* d_sheet = nullptr;
    TabControl* d_tc = nullptr;
    Window* d_buttons = nullptr;
    Window* d_content = nullptr;
    Window* d_left = nullptr;
    Window* d_right = nullptr;
    int d_selectionChanges = 0;
};

TEST_F(TabTest, NoTabsHideBothScrollButtons) {
    // The visibility of the scroll buttons is settled by the layout, so it has to run before the
    // checks.
    d_tc->performChildWindowLayout();
    EXPECT_FALSE(d_left->isVisible());
    EXPECT_FALSE(d_right->isVisible());
}

TEST_F(TabTest, ScrollingThreeTabsOfSixtyInAPaneOfOneHundredFifty) {
    addTab("A");
    addTab("B");
    addTab("C");
    d_tc->performChildWindowLayout();
    ASSERT_EQ(d_tc->getTabButtonCount(), 3u);
    EXPECT_EQ(d_tc->getTabButtonAtIdx(2)->getPixelSize().d_width, 60);
    EXPECT_EQ(d_tc->getFirstTabOffset(), 0);
    // Three buttons take 180 of 150 pixels. At offset 0 nothing is hidden on the left and 30
    // pixels are hidden on the right, so only the right scroll button shows.
    EXPECT_FALSE(d_left->isVisible());
    EXPECT_TRUE(d_right->isVisible());

    clickScroll(d_right);
    // The row stops where its end meets the pane's edge, 150 - 180 = -30, and there is nothing
    // further to scroll to on the right.
    EXPECT_EQ(d_tc->getFirstTabOffset(), -30);
    EXPECT_TRUE(d_left->isVisible());
    EXPECT_FALSE(d_right->isVisible());

    clickScroll(d_left);
    EXPECT_EQ(d_tc->getFirstTabOffset(), 0);
    EXPECT_EQ(d_tc->getTabButtonAtIdx(1)->getXPosition(), UDim(0, 60));
}

TEST_F(TabTest, SelectingShowsOneTabAndScrollsItIntoView) {
    Window* a = addTab("A");
    Window* b = addTab("B");
    Window* c = addTab("Pages/C");
    d_tc->performChildWindowLayout();
    // The button's name uses only the part of the page's name after the slash.
    EXPECT_EQ(d_tc->getTabButtonAtIdx(2)->getName(), String("Tabs__auto_TabPane__Buttons__auto_btnC"));

    d_tc->selectTab_impl(c);
    // The third button's right edge (180) moves to the scroll-right button's left edge (140);
    // the layout then pulls the row back to end at the pane's edge (150).
    EXPECT_EQ(d_tc->getFirstTabOffset(), -30);
    EXPECT_TRUE(c->isVisible());
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    EXPECT_TRUE(d_tc->getTabButtonAtIdx(2)->isSelected());
    EXPECT_EQ(d_selectionChanges, 1);
    // Selecting the tab that is already shown must not announce a change.
    d_tc->selectTab_impl(c);
    EXPECT_EQ(d_selectionChanges, 1);

    // A click on a tab button selects its tab.
    d_tc->selectTab_impl(a);
    d_system->injectMousePosition(100, 10);
    Window* under = d_sheet->getTargetChildAtPosition(Vector2(100, 10));
    // Asserted before the click, so that a misplaced row fails here and not as a wrong selection
    // later.
    ASSERT_EQ(under, d_tc->getTabButtonAtIdx(1));
    d_system->injectMouseButtonDown(LeftButton);
    d_system->injectMouseButtonUp(LeftButton);
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(a->isVisible());
}

TEST_F(TabTest, RemovingTheVisibleTabSelectsTheFirstAndPullsTheRowBack) {
    Window* a = addTab("A");
    addTab("B");
    Window* c = addTab("C");
    d_tc->performChildWindowLayout();
    d_tc->selectTab_impl(c);
    ASSERT_LT(d_tc->getFirstTabOffset(), 0);
    // The page's parent is the content pane, yet it is removed through the control, which also
    // destroys its button and selects another tab.
    d_tc->removeChildWindow(c);
    EXPECT_FALSE(wm().isWindowPresent("Tabs__auto_TabPane__Buttons__auto_btnC"));
    EXPECT_EQ(d_tc->getTabButtonCount(), 2u);
    EXPECT_TRUE(a->isVisible());
    // The two remaining buttons take 120 pixels and fit into 150, so the offset of -30 has to go
    // back to 0.
    EXPECT_EQ(d_tc->getFirstTabOffset(), 0);
    // The page is detached but not destroyed, so its pointer is still valid here.
    EXPECT_EQ(c->getParent(), nullptr);

    // A name that is no tab changes nothing.
    d_tc->removeTab("Nothing");
    EXPECT_EQ(d_tc->getTabButtonCount(), 2u);
}

TEST_F(TabTest, DraggingAndTheWheelMoveTheRow) {
    // Four buttons take 240 pixels, so the offset may go down to 150 - 240 = -90 and no move below
    // reaches that limit.
    for (const char* n : {"A", "B", "C", "D"}) addTab(n);
    d_tc->performChildWindowLayout();
    TabButton* tb = d_tc->getTabButtonAtIdx(0);
    MouseEventArgs press(tb);
    press.button = MiddleButton;
    press.position = Vector2(50, 10);
    tb->onMouseButtonDown(press);
    EXPECT_TRUE(tb->isDragging());
    MouseEventArgs move(tb);
    move.button = NoButton;
    // Half a pixel is too little to move the row. It is not lost either: the next move still
    // counts from the press at 50, and 20 - 50 = -30.
    move.position = Vector2(49.5f, 10);
    tb->onMouseMove(move);
    EXPECT_EQ(d_tc->getFirstTabOffset(), 0);
    move.position = Vector2(20, 10);
    tb->onMouseMove(move);
    EXPECT_EQ(d_tc->getFirstTabOffset(), -30);
    MouseEventArgs release(tb);
    release.button = MiddleButton;
    tb->onMouseButtonUp(release);
    EXPECT_FALSE(tb->isDragging());

    MouseEventArgs wheel(tb);
    wheel.wheelChange = 1;
    tb->onMouseWheel(wheel);
    // One wheel unit moves the row by a twentieth of the pane's width, 7.5 pixels, on top of the
    // -30 from the drag.
    EXPECT_EQ(d_tc->getFirstTabOffset(), -30 - 150.f / 20);
}

TEST_F(TabTest, Properties) {
    EXPECT_FALSE(d_tc->isPropertyDefault("TabHeight"));
    EXPECT_EQ(d_tc->getProperty("TabPanePosition"), String("Top"));
    // The value is read without regard to case. A word that names no position, such as "left",
    // leaves the setting as it was.
    d_tc->setProperty("TabPanePosition", "bottom");
    EXPECT_EQ(d_tc->getTabPanePosition(), TabControl::Bottom);
    d_tc->setProperty("TabPanePosition", "BOTTOM");
    d_tc->setProperty("TabPanePosition", "left");
    EXPECT_EQ(d_tc->getTabPanePosition(), TabControl::Bottom);
    d_tc->setProperty("TabPanePosition", "Top");
    EXPECT_EQ(d_tc->getTabPanePosition(), TabControl::Top);
    EXPECT_FALSE(d_tc->validateWindowRenderer("Window"));
}

TEST_F(TabTest, WithoutARendererNoButtonIsMade) {
    TabControl* bare = static_cast<TabControl*>(wm().createWindow("ZGUI/TabControl", "Bare"));
    Window* page = wm().createWindow("DefaultWindow", "Page");
    // The renderer makes the buttons, so here the control gets null. It logs that and adds no tab.
    bare->addButtonForTabContent(page);
    EXPECT_EQ(bare->getTabButtonCount(), 0u);
    EXPECT_TRUE(d_log->contains("TabControl::createTabButton - This function must be implemented by the window "
                                "renderer module"));
    EXPECT_TRUE(d_log->contains("TabControl::addButtonForTabContent: tb is null. "));
}

// As a layout adds them: the pages given to the control itself, named first and given their text
// after.
TEST_F(TabTest, AWindowAddedToTheControlBecomesATabWhoseButtonFollowsItsText) {
    Window* a = wm().createWindow("DefaultWindow", "PageA");
    Window* b = wm().createWindow("DefaultWindow", "PageB");
    d_tc->addChildWindow(a);
    d_tc->addChildWindow(b);
    ASSERT_EQ(d_tc->getTabButtonCount(), 2u);
    // The control passes the page on to its content pane. The first page is selected at once,
    // which is the one selection event; the second is added hidden.
    EXPECT_EQ(a->getParent(), d_content);
    EXPECT_EQ(b->getParent(), d_content);
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    EXPECT_TRUE(d_tc->getTabButtonAtIdx(0)->isSelected());
    EXPECT_EQ(d_selectionChanges, 1);

    // The button was made before the page had any text, so it has to pick up the later change.
    b->setText("Notes");
    EXPECT_EQ(d_tc->getTabButtonAtIdx(1)->getText(), String("Notes"));
    EXPECT_EQ(d_tc->getTabButtonAtIdx(1)->getPixelSize().d_width, 60 + 0 * 5);

    // The control's own parts stay its children.
    EXPECT_EQ(d_buttons->getParent(), d_tc);
    // A click on the second button shows its page.
    WindowEventArgs click(d_tc->getTabButtonAtIdx(1));
    d_tc->getTabButtonAtIdx(1)->fireEvent(EventClicked, click);
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(a->isVisible());
}

TEST_F(TabTest, DestroyingAControlWithAStrayChildEnds) {
    addTab("A");
    Window* stray = wm().createWindow("DefaultWindow", "Stray");
    // Goes through the control like the pages in the test above, but with no text, next to a tab
    // that was added by the helper.
    d_tc->addChildWindow(stray);
    wm().destroyWindow(d_tc);
    // Both names must be gone as soon as the control is destroyed, before the dead pool is
    // emptied.
    EXPECT_FALSE(wm().isWindowPresent("Stray"));
    EXPECT_FALSE(wm().isWindowPresent("A"));
    // Frees the destroyed windows. The fixture's pointers to the control and its parts are
    // dangling from here on and must not be used.
    wm().cleanDeadPool();
}

}  // namespace

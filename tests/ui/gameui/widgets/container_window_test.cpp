// Paged containers: pages and slots, navigation and arrangement, drags, slides and docking of the
// plain and the Ex container, driven by touches injected into the System on a 1024 x 768 display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "tests/ui/gameui/widgets/touch_widget_kit.h"
#include "ui/gameui/widgets/container_window.h"
#include "zgui/elements/drag_container.h"
#include "zgui/event_args.h"
#include "zgui/mouse_cursor.h"

namespace {

// Checks containers that keep windows in numbered slots on pages laid out in a row and move those
// pages by touch. The fixture places a container, counts chosen event ids and moves time on with
// pulses. Direct page moves and arrangements are requested by a call and made at a later pulse, so
// tests run a frame before they read the new positions. The plain container moves its page windows
// themselves, while the Ex one keeps them in a single auto page and moves that.
const ZGUI::SWindowFactoryRow* ContainerRows()
{
    // Static, since the rows point at the factories and each test registers them again.
    static ZGUI::SContainerPageFactory s_Page;
    static ZGUI::SContainerWindowFactory s_Container;
    static ZGUI::SContainerWindowExFactory s_ContainerEx;
    static const ZGUI::SWindowFactoryRow s_Rows[] = {
        {ZGUI::SContainerPage::WidgetTypeName, &s_Page},
        {ZGUI::SContainerWindow::WidgetTypeName, &s_Container},
        {ZGUI::SContainerWindowEx::WidgetTypeName, &s_ContainerEx},
        {nullptr, nullptr},
    };
    return s_Rows;
}

// Scale and offset are resolved against the parent, so the result is in pixels from the parent's
// left edge; a negative value means the window starts to the left of it.
float PosX(const ZGUI::Window* w) { return w->getPosition().asAbsolute(w->getParentPixelSize()).d_x; }

// A 200 x 100 container at (100, 100) with pages of its own size.
class ContainerTest : public touchkit::Fixture {
protected:
    void SetUp() override
    {
        touchkit::Fixture::SetUp();
        ZGUI::SRegisterWindowFactoryRows(ContainerRows());
        // Long presses measure from a touch-down time above 0.
        d_system->injectTimePulse(0.01f);
    }
    ZGUI::SContainerWindow* Base(int pages)
    {
        auto* c = dynamic_cast<ZGUI::SContainerWindow*>(place("ZGUI/ContainerWindow", "Pages", m_Sheet, 100, 100, 200, 100));
        c->SetPageSize(200, 100);
        if (pages) c->SetPageNum(uint(pages));
        // The frame makes the first arrangement before counting starts, so the tests see just the
        // events they cause.
        Frame(0.02f);
        count(c, {64, 166, 169, 185, 186});
        return c;
    }
    ZGUI::SContainerWindowEx* Ex(int pages)
    {
        auto* c = dynamic_cast<ZGUI::SContainerWindowEx*>(place("ZGUI/ContainerWindowEx", "PagesEx", m_Sheet, 100, 100, 200, 100));
        // The auto page has to exist under this name before initialiseComponents. Its size of 0
        // does not matter: it becomes the whole row, 600 x 100 for three pages of 200.
        place("DefaultWindow", "PagesEx__auto_container_page__", c, 0, 0, 0, 0);
        c->initialiseComponents();
        c->SetPageSize(200, 100);
        if (pages) c->SetPageNum(uint(pages));
        // Docking is switched on here but not in Base, so a plain container released slowly stays
        // where the finger left it.
        c->SetAutoDocking(1);
        Frame(0.02f);
        count(c, {64, 166, 169});
        return c;
    }
    void Frame(float t) { d_system->injectTimePulse(t); }
    void Frames(float total, float step = 0.02f)
    {
        // The small margin keeps rounding in the sum from adding a step: 1.0 in steps of 0.02 is
        // meant to be 50 frames. A total of 0 runs no frame.
        for (float t = 0; t < total - 1e-4f; t += step) Frame(step);
    }
    // A finger from (x0, 150) through `moves` steps of dx, each after a frame of dt seconds.
    void Swipe(float x0, float dx, int moves, float dt, bool release = true)
    {
        // The speed is dx / dt: -20 every 0.02 s is 1000 pixels a second to the left. y = 150 is
        // halfway down a container placed by Base or Ex.
        Down(x0, 150);
        float x = x0;
        for (int i = 0; i < moves; ++i) {
            Frame(dt);
            // The new position comes first and the previous one second.
            d_system->injectTouchMove(1, x + dx, 150, x, 150);
            x += dx;
        }
        Frame(dt);
        // With release false the finger stays down, so a test can look at the drag before it ends
        // and must lift the finger itself.
        if (release) Up(x, 150);
    }
    std::vector<float> PagesX(const ZGUI::SContainerWindow* c) const
    {
        std::vector<float> xs;
        for (uint i = 0; i < c->GetPageNum(); ++i) xs.push_back(PosX(c->PageAt(i)));
        return xs;
    }
};

TEST_F(ContainerTest, PageCountsCreateHideAndReusePages)
{
    auto* c = dynamic_cast<ZGUI::SContainerWindow*>(place("ZGUI/ContainerWindow", "Pages", m_Sheet, 0, 0, 200, 100));
    c->SetPageSize(120, 60);
    ASSERT_TRUE(c->SetPageNum(3));
    ASSERT_EQ(c->getChildCount(), 3u);
    std::vector<ZGUI::Window*> pages;
    for (size_t i = 0; i < 3; ++i) {
        ZGUI::Window* p = c->getChildAtIdx(i);
        pages.push_back(p);
        EXPECT_EQ(p->getType(), "ZGUI/ContainerPage");
        EXPECT_EQ(p->getPixelSize(), ZGUI::Size(120, 60));
        // No pulse has passed, so the pages have not been arranged and still lie on top of each
        // other.
        EXPECT_EQ(PosX(p), 0.0f);
    }
    ZGUI::Window* a = place("DefaultWindow", "SlotA", m_Sheet, 0, 0, 10, 10);
    ZGUI::Window* b = place("DefaultWindow", "SlotB", m_Sheet, 0, 0, 10, 10);
    ASSERT_TRUE(c->AddChild(1, 0, a));
    // Slot 3 is filled while the slots before it are empty: a page's slot list grows to the index
    // asked for.
    ASSERT_TRUE(c->AddChild(2, 3, b));
    EXPECT_FALSE(c->AddChild(3, 0, a)) << "beyond the page count";

    // Shrinking detaches the windows in the dropped pages and hides those pages but does not
    // destroy them, so the saved pointers stay valid and growing again brings back the same pages
    // in the same order. The return value tells whether the count changed.
    ASSERT_TRUE(c->SetPageNum(1));
    EXPECT_FALSE(c->SetPageNum(1));
    for (size_t i : {1u, 2u}) {
        EXPECT_FALSE(pages[i]->isVisible(true));
        EXPECT_EQ(pages[i]->getChildCount(), 0u);
    }
    // The slots that held the detached windows are empty.
    EXPECT_EQ(static_cast<ZGUI::SContainerPage*>(pages[1])->Slots()[0], nullptr);
    EXPECT_EQ(static_cast<ZGUI::SContainerPage*>(pages[2])->Slots()[3], nullptr);

    ASSERT_TRUE(c->SetPageNum(3));
    EXPECT_EQ(c->getChildCount(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(c->getChildAtIdx(i), pages[i]);
        EXPECT_TRUE(pages[i]->isVisible(true));
    }

    // A count past the limit makes no page, for both kinds of container.
    ZGUI::SContainerWindowEx* ex = Ex(2);
    for (ZGUI::SContainerWindow* w : {c, static_cast<ZGUI::SContainerWindow*>(ex)}) {
        const uint before = w->GetPageNum();
        // Cleared for each container, so the message found must come from the one being tried.
        m_UiLog.Clear();
        EXPECT_FALSE(w->SetPageNum(0xFFFFFFFFu));
        EXPECT_FALSE(w->SetPageNum(ZGUI::SContainerWindow::MaxPages + 1));
        EXPECT_EQ(w->GetPageNum(), before);
        EXPECT_NE(m_UiLog.GetString().find("SContainerWindow::SetPageNum: 4294967295 pages are beyond 1024. Window name is "),
                  std::string::npos)
            << m_UiLog.GetString();
    }

    // Single page mode cuts the three pages to one and refuses both ways of getting more.
    c->SetSinglePage(true);
    EXPECT_EQ(c->GetPageNum(), 1u);
    EXPECT_FALSE(c->SetPageNum(5));
    EXPECT_EQ(c->GetPageNum(), 1u);
    EXPECT_FALSE(c->AddPage(place("DefaultWindow", "Extra", m_Sheet, 0, 0, 10, 10)));
}

TEST_F(ContainerTest, PropertiesReadBackTheirSpellings)
{
    auto* c = dynamic_cast<ZGUI::SContainerWindow*>(place("ZGUI/ContainerWindow", "Pages", m_Sheet, 0, 0, 200, 100));
    struct Case {
        const char* name;
        const char* value;
        const char* readBack;
    };
    // A spelling that is not known falls back to a default: "Normal" reads back as HorzDrag and
    // "middle" as top-left. The last DragType row leaves the container horizontal for the check
    // after the loop.
    const Case cases[] = {
        {"DragType", "Normal", "HorzDrag"},    {"DragType", "VertDrag", "VertDrag"},
        {"DragType", "HorzDrag", "HorzDrag"},  {"DatumType", "center", "center"},
        {"DatumType", "middle", "top-left"},   {"DatumType", "bottom-right", "bottom-right"},
        {"DatumPoint", "{{0.5,0},{0,10}}", "{{0.5,0},{0,10}}"},
    };
    for (const Case& k : cases) {
        c->setProperty(k.name, k.value);
        EXPECT_EQ(c->getProperty(k.name), k.readBack) << k.name << " " << k.value;
    }
    EXPECT_TRUE(c->IsHorizontal());
    EXPECT_EQ(c->getProperty("SAutoMoveThreshold"), ZGUI::PropertyHelper::floatToString(200));
    EXPECT_EQ(c->getProperty("AutoArange"), ZGUI::PropertyHelper::boolToString(true));
}

TEST_F(ContainerTest, AutoSortSortsOnceAndRequestsAnArrangementEachTime)
{
    ZGUI::SContainerWindow* c = Base(1);
    c->SetWndSpace(10);
    Frame(0.02f);
    ZGUI::Window* hidden = place("DefaultWindow", "Hidden", m_Sheet, 0, 0, 30, 10);
    ZGUI::Window* first = place("DefaultWindow", "First", m_Sheet, 0, 0, 40, 10);
    ZGUI::Window* second = place("DefaultWindow", "Second", m_Sheet, 0, 0, 50, 10);
    hidden->hide();
    c->AddChild(0, 0, hidden);
    c->AddChild(0, 2, first);
    c->AddChild(0, 3, second);
    c->SetAutoSort(0, true);
    EXPECT_TRUE(c->IsArrangePending());
    auto* page = static_cast<ZGUI::SContainerPage*>(c->PageAt(0));
    // Visible windows move to the front in their old order, the hidden one follows and the empty
    // slot goes last.
    EXPECT_EQ(page->Slots(), (std::vector<ZGUI::Window*>{first, second, hidden, nullptr}));
    // Half the space of 10 goes before the first window: 5, then 5 + 40 + 10 = 55. The sort sets
    // these positions at once, without waiting for a pulse.
    EXPECT_EQ(PosX(first), 5.0f);
    EXPECT_EQ(PosX(second), 55.0f);
    Frame(0.02f);
    EXPECT_FALSE(c->IsArrangePending());
    // Moved by hand, so that a second sort would show by putting the window back at 5.
    first->setXPosition(ZGUI::UDim(0, 70));
    c->SetAutoSort(0, true);
    EXPECT_TRUE(c->IsArrangePending());
    EXPECT_EQ(PosX(first), 70.0f) << "sorted only when the flag changed";
}

TEST_F(ContainerTest, NavigationWrapsOnlyWithLoopAndSkipsHiddenPages)
{
    ZGUI::SContainerWindow* c = Base(3);
    EXPECT_EQ(PagesX(c), (std::vector<float>{0, 200, 400}));
    c->DirectMovePage(2, 0);
    Frame(0.02f);
    c->NextPage();
    EXPECT_EQ(c->GetSelPageIdx(), 2u);
    c->SetLoop(true);
    c->NextPage();
    EXPECT_EQ(c->GetSelPageIdx(), 0u);
    // The one event comes from the wrap to page 0. Neither the direct move nor the NextPage that
    // had nowhere to go fired it.
    EXPECT_EQ(fired(166), 1);

    // Page 1 hidden: the layout from the current page leaves it out and takes no room for it.
    c->PageAt(1)->hide();
    c->SetLoop(false);
    c->NextPage();
    EXPECT_EQ(PosX(c->PageAt(0)), 0.0f);
    EXPECT_EQ(PosX(c->PageAt(2)), 200.0f);
    // Returns to page 0, so that LastPage below starts from the first page and has to wrap.
    c->DirectMovePage(0, 0);
    Frame(0.02f);
    EXPECT_EQ(PosX(c->PageAt(0)), 0.0f);
    EXPECT_EQ(PosX(c->PageAt(2)), 200.0f);
    c->SetLoop(true);
    c->LastPage();
    EXPECT_EQ(c->GetSelPageIdx(), 2u);
    EXPECT_EQ(PosX(c->PageAt(0)), 0.0f);
    // Going back from page 0, the last page is placed one page width before it, at -200, and not
    // after it at 200.
    EXPECT_EQ(PosX(c->PageAt(2)), -200.0f);

    // One page never wraps.
    ZGUI::SContainerWindow* single = dynamic_cast<ZGUI::SContainerWindow*>(
        place("ZGUI/ContainerWindow", "Single", m_Sheet, 0, 0, 200, 100));
    single->SetPageSize(200, 100);
    single->SetPageNum(1);
    single->SetLoop(true);
    single->NextPage();
    single->LastPage();
    EXPECT_EQ(single->GetSelPageIdx(), 0u);
}

TEST_F(ContainerTest, DirectMovesJumpOnTheNextFrameWithoutAnEvent)
{
    ZGUI::SContainerWindow* c = Base(3);
    // Page 0 is already the current one, so there is nothing to arrange.
    c->DirectMovePage(0, 0);
    EXPECT_FALSE(c->IsArrangePending());
    c->DirectMovePage(2, 0);
    EXPECT_EQ(fired(166), 0);
    EXPECT_EQ(PagesX(c), (std::vector<float>{0, 200, 400}));
    Frame(0.02f);
    EXPECT_EQ(PagesX(c), (std::vector<float>{-400, -200, 0}));

    // With automatic arranging off, neither an explicit request nor a direct move leaves an
    // arrangement pending, and the pages stay where they were.
    c->setProperty("AutoArange", "False");
    c->ArangeChildWindow();
    c->DirectMovePage(1, 0);
    EXPECT_FALSE(c->IsArrangePending());
    Frame(0.02f);
    EXPECT_EQ(PagesX(c), (std::vector<float>{-400, -200, 0}));
}

TEST_F(ContainerTest, DragStartsPastTheDistanceOrAfterALongPress)
{
    struct Case {
        const char* what;
        float dx;
        float hold;
        bool drags;
    };
    // The distance needed lies between 5 and 7 pixels. After a long press a single pixel is
    // enough: 0.45 s is past the 0.4 s limit, 0.1 s is not.
    const Case cases[] = {
        {"5 pixels", 5, 0, false},
        {"7 pixels", 7, 0, true},
        {"a still finger held 0.4 s", 1, 0.45f, true},
        {"a still finger held briefly", 1, 0.1f, false},
    };
    ZGUI::SContainerWindow* c = Base(3);
    for (const Case& k : cases) {
        d_ids.clear();
        Down(150, 150);
        Frames(k.hold);
        d_system->injectTouchMove(1, 150 + k.dx, 150, 150, 150);
        EXPECT_EQ(c->IsDraging() != 0, k.drags) << k.what;
        EXPECT_EQ(fired(64), k.drags ? 1 : 0) << k.what;
        EXPECT_EQ(ZGUI::Window::getCaptureWindow() == c, k.drags) << k.what;
        Up(150 + k.dx, 150);
        // Lets whatever the release set in motion finish, so the next case starts from pages at
        // rest.
        Frames(1.0f);
    }
}

TEST_F(ContainerTest, PullingPastTheStartIsResistedAndDocksBack)
{
    ZGUI::SContainerWindow* c = Base(3);
    Down(150, 150);
    Move(170, 150);
    Move(200, 150);
    EXPECT_EQ(c->GetMovingState(), 2);
    EXPECT_EQ(fired(169), 1);
    // The finger went 50 pixels in all but the page followed by just 10, because there is no page
    // before the first.
    EXPECT_FLOAT_EQ(PosX(c->PageAt(0)), 10.0f);
    // A second finger is ignored while the first is tracked.
    d_system->injectTouchMove(2, 400, 150, 400, 150);
    d_system->injectTouchUp(2, 400, 150);
    EXPECT_EQ(c->IsDraging(), 1u);
    EXPECT_FLOAT_EQ(PosX(c->PageAt(0)), 10.0f);
    Up(200, 150);
    EXPECT_EQ(c->IsDraging(), 0u);
    // The row returns to its start although AutoDocking was not switched on: a position past the
    // end is not kept.
    Frames(1.0f);
    EXPECT_EQ(PagesX(c), (std::vector<float>{0, 200, 400}));
}

TEST_F(ContainerTest, ReleasesSlideOnlyWhenFastAndStopAtTheLastPage)
{
    // Ten pages give room for a whole slide.
    ZGUI::SContainerWindow* c = Base(10);
    Swipe(250, -2, 5, 0.033f);  // about 60 px/s
    EXPECT_EQ(c->GetSlideMode(), 0);
    const float rest = PosX(c->PageAt(0));
    Frames(0.5f);
    // Too slow for a slide and without docking, the row stays exactly where the finger left it.
    EXPECT_EQ(PosX(c->PageAt(0)), rest);

    Swipe(250, -20, 4, 0.02f);  // 1000 px/s
    ASSERT_EQ(c->GetSlideMode(), 1);
    const float start = PosX(c->PageAt(0));
    // The slide takes about a second: it is still running after 0.9 s and over after 1.1 s.
    Frames(0.9f);
    EXPECT_EQ(c->GetSlideMode(), 1);
    Frames(0.2f);
    EXPECT_EQ(c->GetSlideMode(), 2);
    // Half the start speed in pixels.
    EXPECT_NEAR(start - PosX(c->PageAt(0)), 500.0f, 30.0f);

    // Three pages: the slide stops early and the last page docks at the end.
    ZGUI::SContainerWindow* three = dynamic_cast<ZGUI::SContainerWindow*>(
        place("ZGUI/ContainerWindow", "Three", m_Sheet, 100, 300, 200, 100));
    three->SetPageSize(200, 100);
    three->SetPageNum(3);
    Frame(0.02f);
    // Swipe keeps to y = 150, so this touch at y = 350 is written out. The finger covers 160
    // pixels at 2000 a second; a full slide would run 1000 more, but just 240 are left before the
    // last page.
    Down(250, 350);
    for (int i = 1; i <= 4; ++i) {
        Frame(0.02f);
        d_system->injectTouchMove(1, 250 - 40.0f * i, 350, 250 - 40.0f * (i - 1), 350);
    }
    Frame(0.02f);
    Up(90, 350);
    ASSERT_EQ(three->GetSlideMode(), 1);
    Frames(0.3f);
    EXPECT_EQ(three->GetSlideMode(), 2);
    EXPECT_EQ(three->GetSelPageIdx(), 2u);
    EXPECT_EQ(PagesX(three), (std::vector<float>{-400, -200, 0}));
}

TEST_F(ContainerTest, WithDockingTheCurrentPageDocksAtTheDatumPoint)
{
    ZGUI::SContainerWindow* c = Base(3);
    c->setProperty("AutoDocking", "True");
    // The datum point moves the whole row: page 0 docks at 20 and the others follow at steps of
    // 200.
    c->setProperty("DatumPoint", "{{0,20},{0,0}}");
    Frames(1.0f);
    EXPECT_EQ(PagesX(c), (std::vector<float>{20, 220, 420}));
    // From page 1 (page 0 before the datum point the drag is free).
    c->DirectMovePage(1, 0);
    Frame(0.02f);
    EXPECT_EQ(PagesX(c), (std::vector<float>{-180, 20, 220}));
    Swipe(250, -10, 6, 0.1f, false);
    // Six moves of 10 from -180 give -240. That is less than half a page, so after the release
    // page 1 is still the current one and returns to the datum point.
    EXPECT_EQ(PosX(c->PageAt(0)), -240.0f);
    Up(190, 150);
    Frames(1.0f);
    EXPECT_EQ(PagesX(c), (std::vector<float>{-180, 20, 220}));
}

TEST_F(ContainerTest, AStillDragFromTheThirdPageLeavesThePagesInPlace)
{
    ZGUI::SContainerWindow* c = Base(3);
    // Starting from the third page makes the row's offset -400, so a drag that began from the
    // wrong offset would show as a jump.
    c->DirectMovePage(2, 0);
    Frame(0.02f);
    const std::vector<float> arranged = PagesX(c);
    ASSERT_EQ(arranged, (std::vector<float>{-400, -200, 0}));
    Down(150, 150);
    Frames(0.5f);
    // The move goes nowhere. The 0.5 s rest alone starts the drag, as a long press.
    d_system->injectTouchMove(1, 150, 150, 150, 150);
    ASSERT_EQ(c->IsDraging(), 1u);
    EXPECT_EQ(PagesX(c), arranged);
    Up(150, 150);
    Frames(1.0f);
    EXPECT_EQ(PagesX(c), arranged);
}

TEST_F(ContainerTest, ASlotWindowDestroyedUnderTheFingerEndsTheTouchCleanly)
{
    ZGUI::SContainerWindow* c = Base(3);
    ZGUI::Window* slot = place("DefaultWindow", "Slot", m_Sheet, 0, 0, 50, 50);
    // Slot 1 puts the window on page 0, under the presses at (120, 120). The container reports
    // those touches as 185 and 186.
    ASSERT_TRUE(c->AddChild(0, 1, slot));
    Down(120, 120);
    EXPECT_EQ(fired(185), 1);
    Up(121, 120);
    EXPECT_EQ(fired(186), 1);

    Down(120, 120);
    Move(100, 120);
    ASSERT_EQ(c->IsDraging(), 1u);
    wm().destroyWindow(slot);
    // The drag ends and the slot empties as soon as the window is destroyed, before another touch
    // or frame comes.
    EXPECT_EQ(c->IsDraging(), 0u);
    auto* page = static_cast<ZGUI::SContainerPage*>(c->PageAt(0));
    EXPECT_EQ(page->Slots()[1], nullptr);
    // The finger is still down, so the rest of its touch, a sort, frames and a draw must all work
    // without the destroyed window.
    Move(60, 120);
    Up(60, 120);
    c->SetAutoSort(0, true);
    Frames(1.0f);
    d_system->renderGUI();
    EXPECT_EQ(page->Slots()[1], nullptr);
}

TEST_F(ContainerTest, UnusablePageSizesAndSlotIndicesAreLoggedAndArrangeNothing)
{
    auto* c = dynamic_cast<ZGUI::SContainerWindow*>(place("ZGUI/ContainerWindow", "Pages", m_Sheet, 100, 100, 200, 100));
    c->SetPageSize(0, 100);
    // Sizes of 0 and below are refused and the size stays 0 x 0, which is what the arrangement
    // reports further down. Pages can still be added, but they are left at 0.
    c->SetPageSize(-10, 100);
    EXPECT_TRUE(UiLogged("SContainerWindow::SetPageSize: page size -10 x 100 is not positive. "));
    ASSERT_TRUE(c->SetPageNum(3));
    c->DirectMovePage(2, 0);
    Frame(0.02f);
    EXPECT_TRUE(UiLogged("SContainerWindow::PerformArrange: page size 0 x 0 is not positive. "));
    EXPECT_EQ(PagesX(c), (std::vector<float>{0, 0, 0}));
    // Slots grow to the index asked for, so an index past the limit is turned down and no window
    // is added.
    EXPECT_FALSE(c->AddChild(0, 4000000000u, place("DefaultWindow", "Far", m_Sheet, 0, 0, 5, 5)));
    EXPECT_TRUE(UiLogged("SContainerWindow::AddChild: slot 4000000000 is beyond 4096. "));
    Swipe(250, -30, 4, 0.02f);
    Frames(1.0f);
    EXPECT_EQ(c->GetMovingState(), 0);

    ZGUI::SContainerWindowEx* ex = Ex(0);
    ex->SetPageSize(0, 0);
    ASSERT_TRUE(ex->SetPageNum(2));
    Swipe(250, -30, 4, 0.02f);
    Frames(1.0f);
    EXPECT_TRUE(UiLogged("SContainerWindowEx::SetPageSize: page size 0 x 0 is not positive. "));
}

TEST_F(ContainerTest, ExFlicksTurnThePageAndSlowDragsSelectUnderTheDatum)
{
    ZGUI::SContainerWindowEx* c = Ex(3);
    ZGUI::Window* autoPage = c->GetAutoPage();
    ASSERT_NE(autoPage, nullptr);
    EXPECT_EQ(autoPage->getPixelSize(), ZGUI::Size(600, 100));
    EXPECT_EQ(PagesX(c), (std::vector<float>{0, 200, 400}));

    Swipe(250, -30, 3, 0.02f);  // 1500 px/s, less than half a page
    // The release selects the page at once; the row gets there during the frames that follow.
    // Inside the auto page the pages stay at 0, 200 and 400, and the auto page itself moves to
    // -200.
    EXPECT_EQ(c->GetSelPageIdx(), 1u);
    Frames(1.0f);
    EXPECT_EQ(PosX(autoPage), -200.0f);
    EXPECT_EQ(c->QueuedSteps(), 0u);

    Swipe(250, 30, 3, 0.02f);
    EXPECT_EQ(c->GetSelPageIdx(), 0u);
    Frames(1.0f);
    EXPECT_EQ(PosX(autoPage), 0.0f);

    // 100 px/s: no flick, but past half a page the page under the datum point is selected.
    Swipe(250, -10, 13, 0.1f, false);
    Frames(0.5f);
    EXPECT_EQ(c->GetSelPageIdx(), 1u);
    Up(120, 150);
    Frames(1.0f);
    EXPECT_EQ(PosX(autoPage), -200.0f);
    EXPECT_GE(fired(166), 3);
}

// A bag cell's item in the first page and a skill slot below the pages: a drag that starts on the
// item lifts it, whichever way the finger first goes and however long it rested; an item that
// cannot be lifted, like the page's free space, lets the finger swipe the page.
TEST_F(ContainerTest, ADragFromAnItemLiftsItWhileOneFromThePageSlidesIt)
{
    ZGUI::SContainerWindowEx* c = Ex(2);
    ZGUI::Window* row = c->GetAutoPage();
    auto* item = dynamic_cast<ZGUI::DragContainer*>(place("DragContainer", "Item", m_Sheet, 10, 10, 50, 50));
    ASSERT_NE(item, nullptr);
    // Without sticky mode the release drops the item. The threshold of 1 lets the first move of
    // each case lift it.
    item->setStickyModeEnabled(false);
    item->setDragThreshold(1);
    // The icon covers the item, so it has to let the touch through to the item beneath.
    place("DefaultWindow", "ItemIcon", item, 0, 0, 50, 50)->setMousePassThroughEnabled(true);
    ASSERT_TRUE(c->AddChild(0, 0, item));
    ZGUI::Window* target = place("DefaultWindow", "SkillSlot", m_Sheet, 100, 300, 60, 60);
    target->setDragDropTarget(true);
    count(target, {19});

    struct Case {
        const char* what;
        float rest;    // seconds the finger rests on the item first
        float dx, dy;  // each of six moves
    };
    // The middle case rests for 0.6 s, longer than the long press that would otherwise start a
    // page drag.
    const Case cases[] = {
        {"sideways first", 0, -20, 3},
        {"after a rest", 0.6f, -4, 34},
        {"straight down", 0, 0, 34},
    };
    // The UI manager keeps the cursor at the finger, where the item looks for its drop target.
    auto finger = [this](float x, float y, float px, float py) {
        ZGUI::MouseCursor::getSingleton().setPosition(ZGUI::Vector2(x, y));
        d_system->injectTouchMove(1, x, y, px, py);
    };
    for (const Case& k : cases) {
        d_ids.clear();
        float x = 130, y = 130;
        Down(x, y);
        Frames(k.rest);
        for (int i = 0; i < 6; ++i) {
            Frame(0.02f);
            finger(x + k.dx, y + k.dy, x, y);
            x += k.dx;
            y += k.dy;
            // Checked after each move, because the container could also take the touch over later
            // in the drag.
            EXPECT_EQ(ZGUI::Window::getCaptureWindow(), item) << k.what << " move " << i;
        }
        EXPECT_TRUE(item->isBeingDragged()) << k.what;
        EXPECT_EQ(c->IsDraging(), 0u) << k.what;
        EXPECT_EQ(PosX(row), 0.0f) << k.what;
        // The finger ends on the slot whatever way it came.
        finger(130, 330, x, y);
        Frame(0.02f);
        Up(130, 330);
        EXPECT_EQ(fired(19), 1) << k.what;
        EXPECT_EQ(fired(64), 0) << k.what;
        Frames(1.0f);
        EXPECT_EQ(c->GetSelPageIdx(), 0u) << k.what;
        // The drop puts the item back at its place in the slot, which the next case needs to find
        // it under (130, 130) again.
        EXPECT_EQ(item->getPosition(), ZGUI::UVector2(ZGUI::UDim(0, 10), ZGUI::UDim(0, 10))) << k.what;
    }

    // The swipe still starts on the item, at (130, 150), but the item no longer lifts and the
    // container gets the drag.
    item->setDraggingEnabled(false);
    d_ids.clear();
    Swipe(130, -30, 3, 0.02f);
    EXPECT_EQ(fired(64), 1);
    EXPECT_EQ(c->GetSelPageIdx(), 1u);
    EXPECT_EQ(fired(19), 0);
}

TEST_F(ContainerTest, ExLoopFlicksWrapAndDockEachPageAtTheStart)
{
    ZGUI::SContainerWindowEx* c = Ex(3);
    c->SetLoop(true);
    Frame(0.02f);
    ZGUI::Window* row = c->GetAutoPage();
    // Looping lets pages change places inside the row, so neither offset means much alone. Their
    // sum is where the page appears in the container, and 0 means docked at its left edge.
    auto shownAt = [&](uint page) { return PosX(row) + PosX(c->PageAt(page)); };
    EXPECT_EQ(shownAt(0), 0.0f);
    const uint left[] = {1, 2, 0, 1};
    for (uint expected : left) {
        Swipe(250, -30, 3, 0.02f);
        Frames(1.0f);
        EXPECT_EQ(c->GetSelPageIdx(), expected);
        EXPECT_EQ(shownAt(expected), 0.0f) << expected;
    }
    // The left swipes ended on page 1, so the first swipe to the right gives 0 and the second
    // wraps to 2.
    const uint right[] = {0, 2};
    for (uint expected : right) {
        Swipe(150, 30, 3, 0.02f);
        Frames(1.0f);
        EXPECT_EQ(c->GetSelPageIdx(), expected);
        EXPECT_EQ(shownAt(expected), 0.0f) << expected;
    }
}

TEST_F(ContainerTest, ExLoopOfTwoPagesAlternates)
{
    ZGUI::SContainerWindowEx* c = Ex(2);
    c->SetLoop(true);
    Frame(0.02f);
    ZGUI::Window* row = c->GetAutoPage();
    auto shownAt = [&](uint page) { return PosX(row) + PosX(c->PageAt(page)); };
    // With two pages the neighbour on both sides is the same window, which must be in place
    // whichever way the row is flicked.
    for (uint expected : {1u, 0u, 1u}) {
        Swipe(250, -30, 3, 0.02f);
        Frames(1.0f);
        EXPECT_EQ(c->GetSelPageIdx(), expected);
        EXPECT_EQ(shownAt(expected), 0.0f) << expected;
    }
    Swipe(150, 30, 3, 0.02f);
    Frames(1.0f);
    EXPECT_EQ(c->GetSelPageIdx(), 0u);
    EXPECT_EQ(shownAt(0), 0.0f);
}

TEST_F(ContainerTest, AnArrangementWaitingForTheNextPulseKeepsTheContainersPlaceInTheDrawOrder)
{
    // The arrangement asked for is made at the next time pulse: a frame drawn before it sees the
    // request waiting, and the order that frame sends stays until the draw order next changes.
    ZGUI::Window* other = place("DefaultWindow", "Other", m_Sheet, 150, 120, 100, 50);
    ZGUI::SContainerWindow* c = Base(0);
    c->ArangeChildWindow();
    ASSERT_TRUE(c->IsArrangePending());
    const std::vector<ZGUI::Window*>& order = m_Sheet->getDrawList();
    const auto listed = [&](const ZGUI::Window* w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
    // The container is made after the other window yet stands ahead of it in the sheet's draw
    // list. The frame below must be sent in that same order.
    ASSERT_LT(listed(c), listed(other));
    m_Renderer.d_drawLog.clear();
    d_system->renderGUI();
    const auto& log = m_Renderer.d_drawLog;
    const auto drawnAt = [&](const ZGUI::Window* w) {
        // The log holds geometry buffers, so a window is found by its buffer. One that was not
        // drawn gives the log's size.
        return std::find(log.begin(), log.end(), w->getGeometryBuffer()) - log.begin();
    };
    // Without this check the next one would also pass if the other window had not been drawn at
    // all.
    ASSERT_LT(drawnAt(other), std::ptrdiff_t(log.size()));
    EXPECT_LT(drawnAt(c), drawnAt(other));
    // Drawing does not make the arrangement; the request is still waiting for its pulse.
    EXPECT_TRUE(c->IsArrangePending());
}

TEST_F(ContainerTest, TheRendererDrawsLikeTheCommonWindowQueuedAfterTheChildren)
{
    zgui_test::loadLooks(m_LookDir, zgui_test::markedStatesLook("ContainerLook", {"WF", "NF"}, ""));
    ZGUI::SContainerWindow* c = Base(1);
    c->setWindowRenderer("Theme/ContainerWindow");
    c->setLookNFeel("ContainerLook");
    // This look defines no FrameEnabled property, and the renderer then draws the state without a
    // frame.
    EXPECT_EQ(zgui_test::markedStatesDrawn(*c, {"WF", "NF"}), std::vector<std::string>{"NF"}) << m_UiLog.GetString();
    ASSERT_NE(c->getWindowRenderer(), nullptr);
    EXPECT_TRUE(c->getWindowRenderer()->queueAfter());
}

}  // namespace

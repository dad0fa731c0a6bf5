// Tests of tree items and the tree: sub-item order and ownership, branch buttons, selection by
// mouse and touch, searches, scrollbars and the items' lifetimes.
#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/font.h"
#include "zgui/widgets.h"
#include "zgui/window_manager.h"

#include "system/time.h"
#include "tests/support/zgui_look_kit.h"
#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ZGUI;

namespace {

// Rows 20 high and 40 wide; counts the items destroyed.
class TrItem : public TreeItem {
public:
    // An item made with autoDelete false stays owned by the test, so such an item may live on the
    // stack or in a unique_ptr.
    explicit TrItem(const char* text, bool autoDelete = true, int* deaths = nullptr)
        : TreeItem(text, 0, nullptr, false, autoDelete), d_deaths(deaths) {}
    ~TrItem() override {
        if (d_deaths) ++*d_deaths;
    }
    // The fixed size makes row positions plain arithmetic, with no font involved: the first
    // visible row covers y 0 to 20, the second 20 to 40, the third 40 to 60. The tests therefore
    // aim at y 5, 25 and 45.
    Size getPixelSize() const override { return Size(40, 20); }

private:
    // Borrowed, and null when deaths need no counting. It is written in the destructor, so the
    // counter must live longer than the item.
    int* d_deaths;
};

// One recorded event. The item is null when the event names none, and the pointer is not owned, so
// it may be compared but not followed once the item is destroyed.
struct TrFired {
    int id;
    const TreeItem* item;
};

class TreeTest : public zgui_test::RenderingSystemFixture {
protected:
    // The clock is fixed before the base fixture starts. Both scrollbars are made children of the
    // tree, named after it plus a suffix, before initialise() runs, and the events are subscribed
    // last so that nothing from the setup is recorded.
    void SetUp() override {
        SSetTestMilliSecondes(100000);
        RenderingSystemFixture::SetUp();
        d_sheet = wm().createWindow("DefaultWindow", "Sheet");
        d_sheet->setArea(UDim(0, 0), UDim(0, 0), UDim(0, 800), UDim(0, 600));
        d_system->setGUISheet(d_sheet);
        d_tree = static_cast<Tree*>(wm().createWindow("ZGUI/Tree", "Tr"));
        d_tree->setArea(UDim(0, 0), UDim(0, 0), UDim(0, 100), UDim(0, 100));
        d_sheet->addChildWindow(d_tree);
        // The item area is given by hand as 100 by 100 and equals the whole window. The scrolling
        // numbers below count from it.
        d_tree->setItemRenderArea(Rect(0, 0, 100, 100));
        bar("Tr__auto_vscrollbar__", 10, 100);
        bar("Tr__auto_hscrollbar__", 100, 10);
        d_tree->initialise();
        // The handler captures the id by value, because one callable serves every event in the
        // list and the recorded entry has to tell them apart.
        for (int id : {EventListContentsChanged, EventSelectionChanged, EventMultiselectModeChanged, EventBranchOpened,
                       EventBranchClosed})
            d_tree->subscribeEvent(id, SubscriberSlot::fromFunctor([this, id](const EventArgs& a) {
                                       // The cast yields null for arguments of another type, and
                                       // the event is then recorded without an item.
                                       const TreeEventArgs* t = dynamic_cast<const TreeEventArgs*>(&a);
                                       d_fired.push_back(TrFired{id, t ? t->treeItem : nullptr});
                                       return false;
                                   }));
    }
    // Undone in the reverse order of SetUp: the windows go while the test clock still stands, then
    // the clock is released.
    void TearDown() override {
        RenderingSystemFixture::TearDown();
        SClearTestMilliSecondes();
    }
    static WindowManager& wm() { return WindowManager::getSingleton(); }
    void bar(const char* name, float w, float h) {
        Window* b = wm().createWindow("ZGUI/Scrollbar", name);
        b->setArea(UDim(0, 0), UDim(0, 0), UDim(0, w), UDim(0, h));
        d_tree->addChildWindow(b);
    }
    // Drops the items, so a test can compare the order of events in one expectation.
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const TrFired& f : d_fired) out.push_back(f.id);
        return out;
    }
    static std::vector<std::string> texts(const Tree::LBItemList& list) {
        std::vector<std::string> out;
        for (const TreeItem* i : list) out.push_back(i->getText().c_str());
        return out;
    }
    // The vertical position comes first, since it picks the row. The default x of 50 lies beyond
    // the 40-wide item and still hits it, as rows are found by height alone. The tree sits at the
    // origin, so window and screen positions agree.
    void click(float y, float x = 50, uint keys = 0) {
        MouseEventArgs e(d_tree);
        e.position = Vector2(x, y);
        e.button = LeftButton;
        e.sysKeys = keys;
        d_tree->onMouseButtonDown(e);
    }
    // Carries no modifier keys, so what a touch does in multiselect mode cannot come from Control.
    void touch(float y) {
        TouchEventArgs e(d_tree);
        e.position = Vector2(50, y);
        d_tree->onTouchDown(e);
    }

    // Both windows are created through the window manager and not deleted here. A test that
    // destroys the tree sets d_tree back to null.
    Window* d_sheet = nullptr;
    Tree* d_tree = nullptr;
    // Grows through the whole test. Tests clear it after their preparation so that the expected
    // list starts at the step of interest.
    std::vector<TrFired> d_fired;
    // Outlives the tree, which destroys its items after the test body.
    int d_deaths = 0;
};

// ---- items ---------------------------------------------------------------------------------------

TEST_F(TreeTest, NewItemStartsPlainAndKeepsItsText) {
    TreeItem item("abc", 3);
    EXPECT_FALSE(item.isSelected());
    EXPECT_TRUE(item.canSelect());
    EXPECT_FALSE(item.getIsOpen());
    EXPECT_EQ(item.getFontSize(), 10);
    EXPECT_EQ(item.getTextColours().d_top_right.getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(item.getSelectionColours().d_top_right.getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(item.getIcon(), nullptr);
    // A null text is ignored and the old one stays.
    item.setAnsiText(nullptr);
    EXPECT_STREQ(item.getAnsiText(), "abc");
    // An index beyond the children gives null, also for an item that has none.
    EXPECT_EQ(item.getTreeItemFromIndex(0), nullptr);
    item.setAnsiTooltipText("tip");
    EXPECT_EQ(item.getTooltipText(), "tip");
}

// An item whose own font is destroyed falls back to the tree's font and measures again with it.
TEST_F(TreeTest, ItemsLetGoOfADestroyedFont) {
    zgui_test::useFixtureGroups();
    Font& dejaVu = FontManager::getSingleton().create("DejaVu.font", "fonts");
    Font& mono = FontManager::getSingleton().create("Mono.font", "fonts");
    d_system->setDefaultFont(&dejaVu);
    TreeItem item("ABC");
    // Mono is the item's own font and DejaVu the default, so the font reported after the
    // destruction shows which of the two the item fell back to.
    item.setFont(&mono);
    zgui_test::RecordingGeometryBuffer buf;
    buf.setClippingRegion(Rect(-4096, -4096, 4096, 4096));
    item.draw(buf, Rect(0, 0, 100, 20), 1, nullptr, 1, 0);
    // The width with Mono is 0. The later check expects DejaVu's extent, so a width remembered
    // from Mono would not pass for a new measurement.
    EXPECT_FLOAT_EQ(item.getPixelSize().d_width, 0);
    FontManager::getSingleton().destroy("Mono");
    EXPECT_EQ(item.getFont(), &dejaVu);
    EXPECT_FLOAT_EQ(item.getPixelSize().d_width, dejaVu.getTextExtent("ABC", 10, 0));
    // Drawing again has no expectation of its own: it exercises the path that would follow a
    // pointer to the destroyed font.
    item.draw(buf, Rect(0, 0, 100, 20), 1, nullptr, 1, 0);
}

TEST_F(TreeTest, SubItemsFollowTheTreesSortSettingAndNeedATree) {
    TreeItem loose("loose", 0, nullptr, false, false);
    // A refused item is not taken over, so the test still owns it and deletes it below.
    auto* stray = new TrItem("stray");
    loose.addItem(stray);
    EXPECT_EQ(loose.getItemCount(), 0u);
    EXPECT_TRUE(d_log->contains("TreeItem::addItem - the item is not attached to a Tree."));
    delete stray;

    auto* parent = new TrItem("p");
    d_tree->addItem(parent);
    // Sorting is still off, so the children keep the order they were added in, and both items with
    // the text "b" stay.
    for (const char* t : {"b", "a", "b"}) parent->addItem(new TrItem(t));
    EXPECT_EQ(texts(parent->getItemList()), (std::vector<std::string>{"b", "a", "b"}));
    d_tree->setSortingEnabled(true);
    TreeItem* b1 = parent->getTreeItemFromIndex(0);
    auto* sorted = new TrItem("s");
    d_tree->addItem(sorted);
    // The same three texts under a tree that now sorts come out as a, b, b: the setting is read
    // when a child is added, and equal texts are kept.
    for (const char* t : {"b", "a", "b"}) sorted->addItem(new TrItem(t));
    EXPECT_EQ(texts(sorted->getItemList()), (std::vector<std::string>{"a", "b", "b"}));
    // Turning sorting on sorted the top level only.
    EXPECT_EQ(texts(parent->getItemList()), (std::vector<std::string>{"b", "a", "b"}));
    EXPECT_EQ(parent->getTreeItemFromIndex(0), b1);
    // A sub-item reports the tree as its owner window, not its parent item.
    EXPECT_EQ(b1->getOwnerWindow(), d_tree);
    // A sorting tree places an insertion by its text, whatever the position.
    d_tree->insertItem(new TrItem("0"), sorted);
    // The rows are read back by position. Both parents are closed, so their children take no
    // height and "0", "p" and "s" lie directly under each other.
    std::vector<std::string> rows;
    for (float y : {5.0f, 25.0f, 45.0f}) rows.push_back(d_tree->getItemAtPoint(Vector2(5, y))->getText().c_str());
    EXPECT_EQ(rows, (std::vector<std::string>{"0", "p", "s"}));
}

TEST_F(TreeTest, RemovingChildrenDestroysOrDetachesThem) {
    int& deaths = d_deaths;
    auto* parent = new TrItem("p", true, &deaths);
    d_tree->addItem(parent);
    // The branch must be open, because an item inside a closed branch cannot be selected through
    // the tree.
    parent->toggleIsOpen();
    TrItem kept("kept", false, &deaths);
    parent->addItem(&kept);
    // "grand" is not auto-deleted and hangs one level deeper, which shows later that detaching an
    // item reaches its descendants too.
    kept.addItem(new TrItem("grand", false, &deaths));
    TreeItem* grand = kept.getTreeItemFromIndex(0);
    parent->addItem(new TrItem("gone", true, &deaths));
    // Index 1 is "gone", since "kept" was added first. Selecting it makes the tree remember a
    // pointer to an item that is about to be destroyed.
    d_tree->setItemSelectState(parent->getTreeItemFromIndex(1), true);
    ASSERT_NE(d_tree->getLastSelectedItem(), nullptr);
    // Removing an auto-delete child destroys it at once. The tree must forget it as its last
    // selected item in the same step, or it would hold a dangling pointer.
    parent->removeItem(parent->getTreeItemFromIndex(1));
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(d_tree->getLastSelectedItem(), nullptr);
    d_tree->setItemSelectState(grand, false);  // closed branch: logged, nothing
    // A child without auto-delete is detached instead: the death count stays at 1, and it and its
    // own child both lose their owner window.
    parent->removeItem(&kept);
    EXPECT_EQ(kept.getOwnerWindow(), nullptr);
    EXPECT_EQ(grand->getOwnerWindow(), nullptr);
    EXPECT_EQ(deaths, 1);
    // The kept item resets its own children when it goes: "grand" is not auto-deleted, so it
    // is leaked unless freed here.
    kept.getItemList().clear();
    // Brings the count to 2. "kept" and the parent die after the last expectation and still write
    // to the counter, which is why it lives in the fixture.
    delete grand;
    EXPECT_EQ(deaths, 2);
}

// ---- branches and selection ----------------------------------------------------------------------

TEST_F(TreeTest, ButtonClickTogglesTheBranchAndKeepsTheSelection) {
    auto* a = new TrItem("a");
    d_tree->addItem(a);
    a->addItem(new TrItem("a1"));
    a->addItem(new TrItem("a2"));
    // Nothing is drawn here, so the button's rectangle is set by hand for the click to have
    // something to hit.
    a->setButtonLocation(Rect(0, 0, 10, 20));
    d_tree->setItemSelectState(a, true);
    d_fired.clear();
    // The point x 5, y 10 lies within the button. The click opens the branch without touching the
    // selection, so no selection event joins the list.
    click(10, 5);
    EXPECT_TRUE(a->getIsOpen());
    EXPECT_TRUE(a->isSelected());
    EXPECT_EQ(ids(), (std::vector<int>{EventBranchOpened}));
    EXPECT_EQ(d_fired[0].item, a);
    // Three visible rows of 20: the parent and its two children. The point at y 45 then falls in
    // the third row, the second child.
    EXPECT_EQ(d_tree->getTotalItemsHeight(), 60);
    EXPECT_EQ(d_tree->getItemAtPoint(Vector2(50, 45)), a->getTreeItemFromIndex(1));
    click(0, 10);  // the edges count
    EXPECT_FALSE(a->getIsOpen());
    EXPECT_EQ(ids(), (std::vector<int>{EventBranchOpened, EventBranchClosed}));
    EXPECT_TRUE(a->isSelected());
}

TEST_F(TreeTest, SelectingInsideAClosedBranchLogsAndChangesNothing) {
    auto* a = new TrItem("a");
    d_tree->addItem(a);
    a->addItem(new TrItem("a1"));
    d_fired.clear();
    // The tree accepts an item only while its branch is open. Here the call logs, leaves the item
    // unselected and fires nothing.
    d_tree->setItemSelectState(a->getTreeItemFromIndex(0), true);
    EXPECT_TRUE(d_log->contains("Tree::setItemSelectState - the specified TreeItem is not attached to this Tree or not visible."));
    EXPECT_FALSE(a->getTreeItemFromIndex(0)->isSelected());
    EXPECT_TRUE(d_fired.empty());
    // The cast picks the overload that takes an index. The tree has one row, so 5 is out of range.
    d_tree->setItemSelectState(size_t(5), true);
    EXPECT_TRUE(d_log->contains("Tree::setItemSelectState - the value passed in the 'item_index' parameter is out of range for this Tree."));
    TreeItem foreign("x");
    // Lives on the stack although it is auto-deleted. That works because the insertion is refused,
    // so the tree does not take it over.
    TrItem refused("y");
    d_tree->insertItem(&refused, &foreign);
    EXPECT_TRUE(d_log->contains("Tree::insertItem - the specified TreeItem for parameter 'position' is not attached to this Tree."));
    EXPECT_EQ(d_tree->getItemCount(), 1u);
}

TEST_F(TreeTest, ClicksSelectAloneAndControlOrTouchesToggleInMultiselect) {
    std::vector<TreeItem*> items;
    for (const char* t : {"a", "b", "c"}) {
        items.push_back(new TrItem(t));
        d_tree->addItem(items.back());
    }
    TreeItem* a = items[0];
    TreeItem* c = items[2];
    d_fired.clear();
    click(5);
    // Clicking the selected item again keeps it selected and still fires a selection event.
    click(5);
    EXPECT_TRUE(a->isSelected());
    EXPECT_EQ(ids(), (std::vector<int>{EventSelectionChanged, EventSelectionChanged}));
    EXPECT_EQ(d_fired[1].item, a);
    // The three rows end at y 60, so 95 is empty space. The click clears the selection and its
    // event names no item.
    click(95);  // empty area with a selection
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(d_fired.back().item, nullptr);
    click(95);  // and with none: nothing
    EXPECT_EQ(d_fired.size(), 3u);

    d_tree->setMultiselectEnabled(true);
    click(5);
    // With multiselect on, Control adds the third row to the first, which the plain click before
    // had selected alone.
    click(45, 50, Control);
    EXPECT_EQ(d_tree->getSelectedCount(), 2u);
    // The second Control click takes the first row out again. The last selected item becomes null
    // even though the third row is still selected.
    click(5, 50, Control);
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(d_tree->getLastSelectedItem(), nullptr);
    // A touch toggles without any key: the first row joins the third, giving 2. The plain click
    // after it clears both and leaves the second row alone.
    touch(5);
    EXPECT_EQ(d_tree->getSelectedCount(), 2u);
    click(25);
    EXPECT_EQ(d_tree->getSelectedCount(), 1u);
    EXPECT_EQ(d_tree->getFirstSelectedItem(), items[1]);
    EXPECT_FALSE(c->isSelected());
}

TEST_F(TreeTest, TurningMultiselectOffCountsTopLevelItemsOnly) {
    auto* a = new TrItem("a");
    d_tree->addItem(a);
    a->toggleIsOpen();
    a->addItem(new TrItem("a1"));
    a->addItem(new TrItem("a2"));
    d_tree->setMultiselectEnabled(true);
    d_tree->setItemSelectState(a->getTreeItemFromIndex(0), true);
    d_tree->setItemSelectState(a->getTreeItemFromIndex(1), true);
    // Two sub-items are selected, yet the count is 0, because it looks at the top level only.
    EXPECT_EQ(d_tree->getSelectedCount(), 0u);
    d_fired.clear();
    // With a count of 0 there is nothing to reduce to one item, so both sub-items stay selected
    // and only the mode event fires.
    d_tree->setProperty("TreeMultiSelect", "False");
    EXPECT_TRUE(a->getTreeItemFromIndex(0)->isSelected());
    EXPECT_TRUE(a->getTreeItemFromIndex(1)->isSelected());
    EXPECT_EQ(ids(), (std::vector<int>{EventMultiselectModeChanged}));
    // clearAllSelections reaches sub-items and keeps the last-selected item.
    TreeItem* last = d_tree->getLastSelectedItem();
    d_tree->clearAllSelections();
    EXPECT_FALSE(a->getTreeItemFromIndex(1)->isSelected());
    EXPECT_EQ(d_tree->getLastSelectedItem(), last);

    auto* b = new TrItem("b");
    d_tree->addItem(b);
    d_tree->setMultiselectEnabled(true);
    d_tree->setItemSelectState(size_t(0), true);
    // An index counts top-level items: 1 is "b", although the open branch of "a" shows "a1" in the
    // second row.
    d_tree->setItemSelectState(size_t(1), true);
    d_fired.clear();
    // Two top-level items are selected, so the first stays and the others are cleared. The
    // selection event comes before the mode event.
    d_tree->setMultiselectEnabled(false);
    EXPECT_TRUE(a->isSelected());
    EXPECT_FALSE(b->isSelected());
    EXPECT_EQ(ids(), (std::vector<int>{EventSelectionChanged, EventMultiselectModeChanged}));
}

// ---- searches and scrolling ----------------------------------------------------------------------

TEST_F(TreeTest, NextSearchFromASubItemStaysInItsOwnList) {
    auto* p = new TrItem("p");
    auto* q = new TrItem("q");
    d_tree->addItem(p);
    d_tree->addItem(q);
    p->addItem(new TrItem("x", true));
    p->addItem(new TrItem("m"));
    p->addItem(new TrItem("x"));
    q->addItem(new TrItem("x"));
    p->getTreeItemFromIndex(1)->setID(7);
    // The search goes into sub-items, also those of closed branches.
    TreeItem* first = d_tree->findFirstItemWithText("x");
    EXPECT_EQ(first, p->getTreeItemFromIndex(0));
    TreeItem* second = d_tree->findNextItemWithText("x", first);
    EXPECT_EQ(second, p->getTreeItemFromIndex(2));
    // "q" holds another "x", but a search that starts at a sub-item looks through the rest of its
    // siblings and then stops.
    EXPECT_EQ(d_tree->findNextItemWithText("x", second), nullptr);
    // Starting from a top-level item, the search continues into that item's own children.
    EXPECT_EQ(d_tree->findNextItemWithText("x", p), p->getTreeItemFromIndex(0));
    EXPECT_EQ(d_tree->findFirstItemWithID(7), p->getTreeItemFromIndex(1));
    EXPECT_EQ(d_tree->findNextItemWithID(7, p->getTreeItemFromIndex(1)), nullptr);
}

TEST_F(TreeTest, ScrollbarsTakeTheirRoomAndStepByTheFirstRow) {
    Scrollbar* vert = d_tree->getVertScrollbar();
    Scrollbar* horz = d_tree->getHorzScrollbar();
    ASSERT_NE(vert, nullptr);
    // Called by hand, since an empty tree has had no item added that would bring its bars up to
    // date.
    d_tree->configureScrollbars();
    EXPECT_EQ(vert->getStepSize(), 10);  // an empty tree counts rows 10 high
    EXPECT_FALSE(vert->isVisible(true));
    std::vector<TreeItem*> items;
    for (int i = 0; i < 6; ++i) {
        items.push_back(new TrItem("r"));
        d_tree->addItem(items.back());
    }
    // Six rows of 20 make 120, more than the 100 of the area, so adding items shows the vertical
    // bar without a further call.
    EXPECT_TRUE(vert->isVisible(true));
    EXPECT_EQ(vert->getStepSize(), 5);
    EXPECT_EQ(vert->getDocumentSize(), 120);
    // 40 wide rows with a 55-wide button do not fit in 100 once the bar took 10.
    items[0]->setButtonLocation(Rect(0, 0, 55, 20));
    d_tree->configureScrollbars();
    EXPECT_TRUE(horz->isVisible(true));
    // Each bar takes 10 from the other direction, which leaves 90 of 100 for both pages. The
    // button and the row together are 95 wide, which is over 90.
    EXPECT_EQ(vert->getPageSize(), 90);
    EXPECT_EQ(horz->getPageSize(), 90);
    EXPECT_EQ(horz->getDocumentSize(), 105);
    // The view is the whole item area, whatever the bars take.
    d_tree->ensureItemIsVisible(items[5]);
    // The last row ends at 120 and the view is 100 high, so the position is 20. Counting from the
    // page size of 90 would give 30.
    EXPECT_EQ(vert->getScrollPosition(), 20);
    MouseEventArgs wheel(d_tree);
    wheel.wheelChange = 1;
    d_tree->onMouseWheel(wheel);
    EXPECT_EQ(vert->getScrollPosition(), 15.5f);  // a step of 90 / 20
    // The position 15.5 plus 5 is 20.5, just inside the second row.
    EXPECT_EQ(d_tree->getItemAtPoint(Vector2(5, 5)), items[1]);
}

// Auto-delete items go with the tree; kept items outlive it, detached.
TEST_F(TreeTest, DestroyingTheTreeFreesAutoDeleteItemsAndDetachesKeptOnes) {
    auto kept = std::make_unique<TrItem>("kept", false, &d_deaths);
    d_tree->addItem(kept.get());
    // Opened so that its child takes up a row. The rows are then "kept", "child" and "gone", and y
    // 45 below falls on "gone".
    kept->toggleIsOpen();
    kept->addItem(new TrItem("child", true, &d_deaths));
    auto* gone = new TrItem("gone", true, &d_deaths);
    d_tree->addItem(gone);
    gone->addItem(new TrItem("gone child", true, &d_deaths));
    // With tooltips on, the mouse move leaves the tree hovering over an item that its own
    // destruction frees.
    d_tree->setItemTooltipsEnabled(true);
    MouseEventArgs over(d_tree);
    over.position = Vector2(50, 45);
    d_tree->onMouseMove(over);
    wm().destroyWindow(d_tree);
    // The window is destroyed in two steps, and the items are counted after the second.
    wm().cleanDeadPool();
    // The two deaths are "gone" and its child. "child" is auto-deleted too, but it belongs to
    // "kept" and stays with it.
    EXPECT_EQ(d_deaths, 2);
    EXPECT_EQ(kept->getOwnerWindow(), nullptr);
    EXPECT_EQ(kept->getItemCount(), 1u);
    d_tree = nullptr;
}

}  // namespace

// Tests of item entries, the item list base, menu bars, popup menus and menu items.
#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/property_helper.h"
#include "zgui/widgets.h"
#include "zgui/window_manager.h"

#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ZGUI;

namespace {

// Entries measure as their "W" and "H" user strings.
class MenuTestEntryRenderer : public ItemEntryWindowRenderer {
public:
    // SetUp() looks the factory up by this name and makeEntry() assigns the renderer by it, so all
    // of them must go through this one constant.
    static const char* const TypeName;
    explicit MenuTestEntryRenderer(const String& type) : ItemEntryWindowRenderer(type) {}
    // Both strings are read at every measurement, so they have to be on the window before a list
    // lays it out; makeEntry() sees to that.
    Size getItemPixelSize() const override {
        return Size(PropertyHelper::stringToFloat(d_window->getUserString("W")),
                    PropertyHelper::stringToFloat(d_window->getUserString("H")));
    }
};
const char* const MenuTestEntryRenderer::TypeName = "Test/MenuEntry";

// Lists lay out inside their window less an inset given by the "Inset" user string.
class MenuTestListRenderer : public ItemListBaseWindowRenderer {
public:
    static const char* const TypeName;
    explicit MenuTestListRenderer(const String& type) : ItemListBaseWindowRenderer(type) {}
    // The rectangle is in the list's own pixels, with the inset taken off all four sides. A list
    // without the string uses its whole area.
    Rect getItemRenderArea() const override {
        const float inset = d_window->isUserStringDefined("Inset")
                                ? PropertyHelper::stringToFloat(d_window->getUserString("Inset"))
                                : 0.0f;
        const Size sz = d_window->getPixelSize();
        return Rect(inset, inset, sz.d_width - inset, sz.d_height - inset);
    }
};
const char* const MenuTestListRenderer::TypeName = "Test/MenuList";

// The fixture supplies renderers whose sizes are known numbers, so that layouts can be checked by
// arithmetic. Its helpers build lists and entries, and record() gathers the events of several
// windows into one sequence.
class MenuTest : public zgui_test::RenderingSystemFixture {
protected:
    void SetUp() override {
        RenderingSystemFixture::SetUp();
        WindowRendererManager& wrm = WindowRendererManager::getSingleton();
        // Each factory is added only when absent, so a test that finds it already registered does
        // not add it twice.
        if (!wrm.isFactoryPresent(MenuTestEntryRenderer::TypeName))
            WindowRendererManager::addFactory<MenuTestEntryRenderer>();
        if (!wrm.isFactoryPresent(MenuTestListRenderer::TypeName))
            WindowRendererManager::addFactory<MenuTestListRenderer>();
        d_sheet = wm().createWindow("DefaultWindow", "Sheet");
        d_system->setGUISheet(d_sheet);
    }
    static WindowManager& wm() { return WindowManager::getSingleton(); }

    // T must be the class that the type string creates, since the cast is not checked. The
    // renderer is set before the list can receive entries. With a null parent the list stays
    // unattached and the caller places it.
    template <typename T>
    T* makeList(const char* type, const char* name, Window* parent, float w, float h) {
        T* list = static_cast<T*>(wm().createWindow(type, name));
        list->setArea(UDim(0, 0), UDim(0, 0), UDim(0, w), UDim(0, h));
        list->setWindowRenderer(MenuTestListRenderer::TypeName);
        list->initialiseComponents();
        if (parent) parent->addChildWindow(list);
        return list;
    }
    // The entry is returned without a parent but ready to measure, because adding it to a list may
    // lay it out at once. As in makeList(), T has to fit the type string.
    template <typename T = ItemEntry>
    T* makeEntry(const char* type, const char* name, const char* text, float w = 10, float h = 10) {
        T* e = static_cast<T*>(wm().createWindow(type, name));
        e->setWindowRenderer(MenuTestEntryRenderer::TypeName);
        e->setUserString("W", PropertyHelper::floatToString(w));
        e->setUserString("H", PropertyHelper::floatToString(h));
        e->setText(text);
        return e;
    }
    // All recorded windows append to the same vector, so a test can check the order of events
    // across windows, such as a popup opening on the bar before a click on its item.
    void record(Window* w, std::initializer_list<int> ids) {
        for (int id : ids) {
            w->subscribeEvent(id, SubscriberSlot::fromFunctor([this, id](const EventArgs&) {
                                  d_ids.push_back(id);
                                  return false;
                              }));
        }
    }
    size_t count(int id) const { return size_t(std::count(d_ids.begin(), d_ids.end(), id)); }
    // Reads the texts in the list's own item order, which is what sorting changes.
    static std::vector<std::string> texts(const ItemListBase& list) {
        std::vector<std::string> out;
        for (size_t i = 0; i < list.getItemCount(); ++i) out.push_back(list.getItemFromIndex(i)->getText().c_str());
        return out;
    }

    Window* d_sheet = nullptr;
    std::vector<int> d_ids;
};

typedef std::vector<std::string> MenuTexts;

TEST_F(MenuTest, SortedListsKeepTheirOrder) {
    Menubar* bar = makeList<Menubar>("ZGUI/Menubar", "Bar", d_sheet, 300, 30);
    // Sorting is set up before the entries come, so each one is put in its place on insertion.
    // Recording starts only afterwards, which keeps this first mode change out of d_ids.
    bar->setSortEnabled(true);
    bar->setSortMode(ItemListBase::Descending);
    for (const char* t : {"b", "a", "c"}) bar->addChildWindow(makeEntry("ZGUI/ItemEntry", t, t));
    EXPECT_EQ(texts(*bar), MenuTexts({"c", "b", "a"}));
    record(bar, {EventSortModeChanged});
    // Changing the mode reorders the entries already in the list and raises one event.
    bar->setSortMode(ItemListBase::Ascending);
    EXPECT_EQ(texts(*bar), MenuTexts({"a", "b", "c"}));
    EXPECT_EQ(d_ids, (std::vector<int>{EventSortModeChanged}));
    // Going back to Descending first makes the next result visible: the lower-case word is not
    // read as Descending, and the mode ends up as Ascending.
    bar->setSortMode(ItemListBase::Descending);
    bar->setProperty("SortMode", "descending");
    EXPECT_EQ(bar->getSortMode(), ItemListBase::Ascending);
    // UserSort without a callback sorts ascending.
    bar->setSortMode(ItemListBase::Descending);
    bar->setSortMode(ItemListBase::UserSort);
    EXPECT_EQ(texts(*bar), MenuTexts({"a", "b", "c"}));
    // A plain child is no entry.
    bar->addChildWindow(wm().createWindow("DefaultWindow", "Plain"));
    EXPECT_EQ(bar->getItemCount(), 3u);
}

TEST_F(MenuTest, InitialisingListsAnnounceOnceAtTheEnd) {
    Menubar* bar = makeList<Menubar>("ZGUI/Menubar", "Bar", d_sheet, 300, 30);
    record(bar, {EventListContentsChanged});
    // Between the begin and end calls, additions do not announce themselves; two entries then give
    // a single event.
    bar->beginInitialisation();
    bar->addChildWindow(makeEntry("ZGUI/ItemEntry", "One", "1"));
    bar->addChildWindow(makeEntry("ZGUI/ItemEntry", "Two", "2"));
    EXPECT_EQ(count(EventListContentsChanged), 0u);
    bar->endInitialisation();
    EXPECT_EQ(count(EventListContentsChanged), 1u);
}

TEST_F(MenuTest, DepartingEntriesLeaveTheList) {
    Menubar* bar = makeList<Menubar>("ZGUI/Menubar", "Bar", d_sheet, 300, 30);
    ItemEntry* kept = makeEntry("ZGUI/ItemEntry", "Kept", "k");
    ItemEntry* gone = makeEntry("ZGUI/ItemEntry", "Gone", "g");
    ItemEntry* moved = makeEntry("ZGUI/ItemEntry", "Moved", "m");
    for (ItemEntry* e : {kept, gone, moved}) bar->addChildWindow(e);
    record(bar, {EventListContentsChanged});
    // The destroyed entry drops out of the list without removeChildWindow() being called, and this
    // counts as one change of contents.
    wm().destroyWindow(gone);
    wm().cleanDeadPool();
    EXPECT_EQ(texts(*bar), MenuTexts({"k", "m"}));
    EXPECT_EQ(count(EventListContentsChanged), 1u);
    bar->removeChildWindow(moved);
    EXPECT_EQ(texts(*bar), MenuTexts({"k"}));
    EXPECT_EQ(moved->getOwnerList(), nullptr);
    // An unattached entry gets index 0, the same as the first entry would. Only the log line tells
    // the two apart, so it is checked as well.
    EXPECT_EQ(bar->getItemIndex(moved), 0u);
    EXPECT_TRUE(d_log->contains("ItemListBase::getItemIndex - the specified ItemEntry is not attached"));
    // Destroying the list with its entries lays nothing out on the way.
    d_log->clear();
    wm().destroyWindow(bar);
    wm().cleanDeadPool();
    // This is the message an entry logs when it is measured without a renderer. Its absence shows
    // that no half-destroyed entry was measured for a layout.
    EXPECT_FALSE(d_log->contains("must be implemented"));
}

TEST_F(MenuTest, EntrySelectionRules) {
    ItemEntry* e = makeEntry("ZGUI/ItemEntry", "Entry", "e");
    record(e, {EventSelectionChanged});
    // An entry is not selectable at first, so this request is ignored and raises no event.
    e->setSelected(true);
    EXPECT_FALSE(e->isSelected());
    e->setSelectable(true);
    e->setSelected(true);
    EXPECT_TRUE(e->isSelected());
    // Taking away selectability also deselects, which raises the second event; selecting raised
    // the first. Making the entry selectable again does not bring the selection back.
    e->setSelectable(false);
    EXPECT_FALSE(e->isSelected());
    EXPECT_EQ(count(EventSelectionChanged), 2u);
    e->setSelectable(true);
    EXPECT_FALSE(e->isSelected());
    // Without an owner list a left click toggles the entry.
    MouseEventArgs click(e);
    click.button = LeftButton;
    e->onMouseClicked(click);
    EXPECT_TRUE(e->isSelected());
    EXPECT_NE(click.handled, 0u);
    // With one, the list decides; the base list does nothing.
    Menubar* bar = makeList<Menubar>("ZGUI/Menubar", "Bar", d_sheet, 300, 30);
    // The entry is still selected from the click above. A toggle would now deselect it, so staying
    // selected shows that the click was left to the list.
    bar->addChildWindow(e);
    MouseEventArgs again(e);
    again.button = LeftButton;
    e->onMouseClicked(again);
    EXPECT_TRUE(e->isSelected());

    ItemEntry* bare = static_cast<ItemEntry*>(wm().createWindow("ZGUI/ItemEntry", "Bare"));
    // No renderer was assigned, so there is nothing to measure with: the size is 0 by 0 and the
    // problem is only logged.
    EXPECT_EQ(bare->getItemPixelSize(), Size(0, 0));
    EXPECT_TRUE(d_log->contains("ItemEntry::getItemPixelSize - This function must be implemented"));
}

// Entries follow one another with the spacing of 10 between them: the second starts at 40 + 10 =
// 50, and the content is 40 + 10 + 60 = 110 wide. Its height is that of the tallest entry, 30.
TEST_F(MenuTest, MenubarLaysOutARow) {
    Menubar* bar = makeList<Menubar>("ZGUI/Menubar", "Bar", d_sheet, 300, 30);
    ItemEntry* a = makeEntry<MenuItem>("ZGUI/MenuItem", "A", "a", 40, 20);
    ItemEntry* b = makeEntry<MenuItem>("ZGUI/MenuItem", "B", "b", 60, 30);
    bar->addChildWindow(a);
    bar->addChildWindow(b);
    EXPECT_EQ(a->getXPosition(), UDim(0, 0));
    EXPECT_EQ(b->getXPosition(), UDim(0, 50));
    EXPECT_EQ(a->getVerticalAlignment(), VA_CENTRE);
    EXPECT_EQ(bar->getContentSize(), Size(110, 30));
    // The default is compared as text, so the six decimals of the number format are part of what
    // is expected.
    EXPECT_EQ(std::string(bar->getPropertyDefault("ItemSpacing").c_str()), "10.000000");
}

TEST_F(MenuTest, PopupSizesToItsColumn) {
    PopupMenu* pop = makeList<PopupMenu>("ZGUI/PopupMenu", "Pop", d_sheet, 10, 10);
    // Set before the entries are added, because each addition lays out the popup and reads the
    // inset.
    pop->setUserString("Inset", "5");
    EXPECT_FALSE(pop->isVisible());
    pop->addChildWindow(makeEntry<MenuItem>("ZGUI/MenuItem", "A", "a", 40, 20));
    pop->addChildWindow(makeEntry<MenuItem>("ZGUI/MenuItem", "B", "b", 60, 30));
    // Heights add up with a gap of 2, 20 + 2 + 30 = 52, and the widest entry gives 60. The popup
    // then sizes itself to that plus 5 on each side, 70 by 62, and the second entry starts at 5 +
    // 20 + 2 = 27.
    EXPECT_EQ(pop->getContentSize(), Size(60, 52));
    EXPECT_EQ(pop->getPixelSize(), Size(70, 62));
    EXPECT_EQ(pop->getItemFromIndex(1)->getYPosition(), UDim(0, 27));
}

TEST_F(MenuTest, PopupFadesInAndReversesIntoAFadeOut) {
    PopupMenu* pop = makeList<PopupMenu>("ZGUI/PopupMenu", "Pop", d_sheet, 50, 50);
    pop->setFadeInTime(0.5f);
    pop->openPopupMenu();
    EXPECT_TRUE(pop->isPopupMenuOpen());
    EXPECT_FLOAT_EQ(pop->getAlpha(), 0.0f);
    // Alpha is elapsed time over fade-in time: 0.25 / 0.5 = 0.5.
    pop->update(0.25f);
    EXPECT_FLOAT_EQ(pop->getAlpha(), 0.5f);
    pop->update(0.25f);
    EXPECT_FLOAT_EQ(pop->getAlpha(), 1.0f);

    // No fade-out time has been set yet, so closing hides the popup at once.
    pop->closePopupMenu();
    EXPECT_FALSE(pop->isVisible());
    pop->setFadeOutTime(1.0f);
    pop->openPopupMenu();
    pop->update(0.1f);
    pop->closePopupMenu();
    // 0.1 s into the 0.5 s fade-in is 0.8 s into the 1 s fade-out.
    pop->update(0.1f);
    // The fade-out starts from the alpha reached, 0.1 / 0.5 = 0.2, instead of jumping to 1. After
    // 0.1 s of the 1 s fade-out it is 0.2 - 0.1 = 0.1.
    EXPECT_NEAR(pop->getAlpha(), 0.1f, 1e-5f);
    pop->update(0.1f);
    EXPECT_FALSE(pop->isVisible());
    // Once hidden, the popup gets its full alpha back, so the fade leaves no trace on it.
    EXPECT_FLOAT_EQ(pop->getAlpha(), 1.0f);
}

TEST_F(MenuTest, PopupTakesEveryPress) {
    PopupMenu* pop = makeList<PopupMenu>("ZGUI/PopupMenu", "Pop", d_sheet, 50, 50);
    MouseEventArgs down(pop);
    // A menu item leaves the right button alone, so it shows that the popup itself marks the press
    // as handled.
    down.button = RightButton;
    pop->onMouseButtonDown(down);
    EXPECT_NE(down.handled, 0u);
    TouchEventArgs touch(pop);
    pop->onTouchUp(touch);
    EXPECT_NE(touch.handled, 0u);
}

// The fixture builds a chain: the bar holds A and Other, A opens P1, P1 holds B, B opens P2, and
// P2 holds C. Other has its own popup, P3. Popup events are recorded on the bar only, so opening
// P2 from B adds nothing to d_ids unless the bar itself raises it.
class MenuChainTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        d_bar = makeList<Menubar>("ZGUI/Menubar", "Bar", d_sheet, 300, 30);
        d_a = makeEntry<MenuItem>("ZGUI/MenuItem", "A", "a", 40, 20);
        d_other = makeEntry<MenuItem>("ZGUI/MenuItem", "Other", "o", 40, 20);
        d_bar->addChildWindow(d_a);
        d_bar->addChildWindow(d_other);
        // Adding a popup menu as a child of an item is enough to make it that item's popup; no
        // setPopupMenu() call is needed.
        d_p1 = makeList<PopupMenu>("ZGUI/PopupMenu", "P1", d_a, 10, 10);
        d_b = makeEntry<MenuItem>("ZGUI/MenuItem", "B", "b", 40, 20);
        d_p1->addChildWindow(d_b);
        d_p2 = makeList<PopupMenu>("ZGUI/PopupMenu", "P2", d_b, 10, 10);
        d_c = makeEntry<MenuItem>("ZGUI/MenuItem", "C", "c", 40, 20);
        d_p2->addChildWindow(d_c);
        d_otherPopup = makeList<PopupMenu>("ZGUI/PopupMenu", "P3", d_other, 10, 10);
        record(d_bar, {EventPopupOpened, EventPopupClosed});
        record(d_a, {EventClicked});
    }
    void mouseAt(float x, float y) { d_system->injectMousePosition(x, y); }
    // Presses and releases wherever the pointer was last put, so mouseAt() has to come first.
    void click() {
        d_system->injectMouseButtonDown(LeftButton);
        d_system->injectMouseButtonUp(LeftButton);
    }

    Menubar* d_bar = nullptr;
    MenuItem* d_a = nullptr;
    MenuItem* d_other = nullptr;
    MenuItem* d_b = nullptr;
    MenuItem* d_c = nullptr;
    PopupMenu* d_p1 = nullptr;
    PopupMenu* d_p2 = nullptr;
    PopupMenu* d_otherPopup = nullptr;
};

TEST_F(MenuChainTest, PressOpensBelowAndSecondPressCloses) {
    EXPECT_EQ(d_a->getPopupMenu(), d_p1);
    mouseAt(10, 10);
    click();
    EXPECT_TRUE(d_p1->isPopupMenuOpen());
    // A popup of a bar item opens directly below it, at the item's height of 20.
    EXPECT_EQ(d_p1->getPosition(), UVector2(UDim(0, 0), UDim(0, 20)));
    // The popup opens on the press and the click is raised on the release, which gives this order.
    EXPECT_EQ(d_ids, (std::vector<int>{EventPopupOpened, EventClicked}));
    d_ids.clear();
    click();
    EXPECT_FALSE(d_p1->isPopupMenuOpen());
    // The press that closes the popup uses up the whole click: the release after it raises no
    // EventClicked.
    EXPECT_EQ(d_ids, (std::vector<int>{EventPopupClosed}));
    // A right press is neither handled nor captured.
    MouseEventArgs right(d_a);
    right.button = RightButton;
    right.position = Vector2(10, 10);
    d_a->onMouseButtonDown(right);
    EXPECT_FALSE(d_a->isCapturedByThis());
}

TEST_F(MenuChainTest, ReleaseOutsideDoesNotClick) {
    mouseAt(10, 10);
    d_system->injectMouseButtonDown(LeftButton);
    // The pointer leaves the 40 by 20 item while the button is down. The release then only ends
    // the pushed state.
    mouseAt(200, 200);
    d_system->injectMouseButtonUp(LeftButton);
    EXPECT_EQ(count(EventClicked), 0u);
    EXPECT_FALSE(d_a->isPushed());
}

TEST_F(MenuChainTest, AnotherItemTakesOverTheOpenPopup) {
    d_a->openPopupMenu();
    d_other->openPopupMenu();
    EXPECT_FALSE(d_p1->isPopupMenuOpen());
    EXPECT_TRUE(d_otherPopup->isPopupMenuOpen());
    // The open popup is closed before the new one opens, so the bar has at most one open at a time
    // unless multiple popups are allowed.
    EXPECT_EQ(d_ids, (std::vector<int>{EventPopupOpened, EventPopupClosed, EventPopupOpened}));
    d_bar->setAllowMultiplePopups(true);
    d_a->openPopupMenu();
    EXPECT_TRUE(d_p1->isPopupMenuOpen());
    EXPECT_TRUE(d_otherPopup->isPopupMenuOpen());
}

TEST_F(MenuChainTest, ClickDeepInTheChainClosesEveryPopup) {
    d_a->openPopupMenu();
    d_b->openPopupMenu();
    ASSERT_TRUE(d_p1->isPopupMenuOpen());
    ASSERT_TRUE(d_p2->isPopupMenuOpen());
    // A popup of an item inside another popup opens beside it, at the item's right edge and level
    // with its top, not below it.
    EXPECT_EQ(d_p2->getPosition(), UVector2(UDim(0, d_b->getPixelSize().d_width), UDim(0, 0)));
    WindowEventArgs args(d_c);
    // The handler is called directly on the deepest item, and closing works its way up: P2, then
    // P1, until the bar no longer remembers an item with an open popup.
    d_c->onClicked(args);
    EXPECT_FALSE(d_p1->isPopupMenuOpen());
    EXPECT_FALSE(d_p2->isPopupMenuOpen());
    EXPECT_FALSE(d_a->isOpened());
    EXPECT_EQ(d_bar->getPopupMenuItem(), nullptr);
}

TEST_F(MenuChainTest, PopupsLeaveTheirItemsCleanly) {
    d_a->openPopupMenu();
    // Destroying an open popup clears it from its item.
    wm().destroyWindow(d_p2);
    // The link is cleared by destroyWindow() itself; the dead pool is not emptied until the end of
    // the test.
    EXPECT_EQ(d_b->getPopupMenu(), nullptr);
    // Replacing a popup destroys the old one, which is destroyed by its parent.
    PopupMenu* fresh = makeList<PopupMenu>("ZGUI/PopupMenu", "Fresh", nullptr, 10, 10);
    // The new popup was created without a parent, and this call attaches it to the item.
    d_a->setPopupMenu(fresh);
    EXPECT_FALSE(wm().isWindowPresent("P1"));
    EXPECT_EQ(fresh->getParent(), d_a);
    // Removing the popup item from the menu clears it.
    d_a->openPopupMenu();
    EXPECT_EQ(d_bar->getPopupMenuItem(), d_a);
    // The item is removed while its popup is open, so the bar must not go on pointing to an item
    // it no longer holds.
    d_bar->removeChildWindow(d_a);
    EXPECT_EQ(d_bar->getPopupMenuItem(), nullptr);
    wm().cleanDeadPool();
}

}  // namespace

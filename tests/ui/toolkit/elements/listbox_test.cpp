// Tests of list rows and the list box: measuring, drawing and re-parsing rows; adding, sorting,
// inserting and removing; selection by mouse and touch; scrolling; row tooltips.
#include "zgui/event_ids.h"
#include "zgui/font.h"
#include "zgui/input_event.h"
#include "zgui/widgets.h"
#include "zgui/window_manager.h"

#include "system/time.h"
#include "tests/support/zgui_look_kit.h"
#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZGUI;

namespace {

// Rows are laid out over the whole 100 x 100 window.
class LbAreaRenderer : public ListboxWindowRenderer {
public:
    // makeList hands this name to setWindowRenderer, so the factory registered in SetUp must carry
    // the same one.
    static const char* const TypeName;
    explicit LbAreaRenderer(const String& type) : ListboxWindowRenderer(type) {}
    Rect getListRenderArea() const override { return Rect(Vector2(0, 0), d_window->getPixelSize()); }
};
const char* const LbAreaRenderer::TypeName = "Test/Listbox";

// A row of fixed size that counts the rows destroyed.
class LbFixedRow : public ListboxItem {
public:
    // With autoDelete left true the list owns the row and deletes it; with false the test keeps it
    // and must outlive or empty the list. deaths may be null; otherwise the counter has to live
    // longer than the row, because the destructor writes to it.
    LbFixedRow(const char* text, float h, bool autoDelete = true, int* deaths = nullptr)
        : ListboxItem(text, 0, nullptr, false, autoDelete), d_h(h), d_deaths(deaths) {}
    ~LbFixedRow() override {
        if (d_deaths) ++*d_deaths;
    }
    // The width of 40 fits the 100 wide list, so these rows never call for the horizontal bar, and
    // the height alone decides what scrolls.
    Size getPixelSize() const override { return Size(40, d_h); }
    void draw(GeometryBuffer&, const Rect&, float, const Rect*, float, int) const override {}

private:
    float d_h;
    int* d_deaths;
};

class ListboxTest : public zgui_test::RenderingSystemFixture {
protected:
    void SetUp() override {
        // The test clock is set before the base fixture starts and cleared after it has shut down,
        // so everything built in between runs on the fixed time.
        SSetTestMilliSecondes(100000);
        RenderingSystemFixture::SetUp();
        zgui_test::useFixtureGroups();
        // Pixmap fonts have glyphs at size 0 only; rows use size 10.
        d_font = &FontManager::getSingleton().create("DejaVu.font", "fonts");
        // A row with no font of its own and none from its list measures with this one. Setting it
        // to null later is how a test reaches the case without a font.
        d_system->setDefaultFont(d_font);
        WindowRendererManager::addFactory<LbAreaRenderer>();
        d_sheet = wm().createWindow("DefaultWindow", "Sheet");
        d_sheet->setArea(UDim(0, 0), UDim(0, 0), UDim(0, 800), UDim(0, 600));
        d_system->setGUISheet(d_sheet);
    }
    void TearDown() override {
        RenderingSystemFixture::TearDown();
        SClearTestMilliSecondes();
    }
    static WindowManager& wm() { return WindowManager::getSingleton(); }
    // A 100 x 100 list at (0, 0) with both bars, as its look would make them.
    Listbox* makeList(const char* type = "ZGUI/Listbox", bool withHorz = true) {
        // The window's name matters: the bars are named "List" plus a suffix, and the list looks
        // them up by that name.
        Listbox* lb = static_cast<Listbox*>(wm().createWindow(type, "List"));
        lb->setArea(UDim(0, 0), UDim(0, 0), UDim(0, 100), UDim(0, 100));
        d_sheet->addChildWindow(lb);
        lb->setWindowRenderer(LbAreaRenderer::TypeName);
        bar("List__auto_vscrollbar__", lb);
        if (withHorz) bar("List__auto_hscrollbar__", lb);
        // The bars must already be children here, since this call looks them up. A missing
        // horizontal bar is logged at this point.
        lb->initialiseComponents();
        // Subscribing after the set-up keeps its events out of d_ids. The id is captured by value,
        // so each handler records the event it was made for.
        for (int id : {EventListContentsChanged, EventSelectionChanged, EventMultiselectModeChanged,
                       EventSortModeChanged})
            lb->subscribeEvent(id, SubscriberSlot::fromFunctor([this, id](const EventArgs&) {
                                   d_ids.push_back(id);
                                   return false;
                               }));
        return lb;
    }
    // The size and place of a bar do not affect the rows, because LbAreaRenderer returns the whole
    // window whether bars show or not.
    void bar(const char* name, Window* parent) {
        Window* b = wm().createWindow("ZGUI/Scrollbar", name);
        b->setArea(UDim(0, 0), UDim(0, 0), UDim(0, 10), UDim(0, 10));
        parent->addChildWindow(b);
    }
    std::vector<std::string> texts(const Listbox* lb) const {
        std::vector<std::string> out;
        for (uint i = 0; i < lb->getItemCount(); ++i) out.push_back(lb->getListboxItemFromIndex(i)->getText().c_str());
        return out;
    }
    std::vector<uint> selected(const Listbox* lb) const {
        std::vector<uint> out;
        for (uint i = 0; i < lb->getItemCount(); ++i)
            if (lb->isItemSelected(i)) out.push_back(i);
        return out;
    }
    // Six rows 20 high: row i spans y 20 i .. 20 i + 20.
    void fill(Listbox* lb) {
        // The rows total 120 in a list 100 high, so the vertical bar shows and can scroll by 20.
        // They are auto-delete rows, so the list frees them.
        for (const char* t : {"r0", "r1", "r2", "r3", "r4", "r5"}) lb->addItem(new LbFixedRow(t, 20));
        d_ids.clear();
    }
    // Calls the handler directly, without going through input injection. The list sits at (0, 0),
    // so y is both the screen and the list position: while unscrolled, y 45 falls in row 2, which
    // spans 40 to 60.
    void click(Listbox* lb, float y, uint keys = 0) {
        MouseEventArgs e(lb);
        e.position = Vector2(5, y);
        e.button = LeftButton;
        e.sysKeys = keys;
        lb->onMouseButtonDown(e);
    }
    // A touch carries no modifier keys here, so what it does in a multiselect list depends on the
    // mode and the last row alone.
    void touch(Listbox* lb, float y) {
        TouchEventArgs e(lb);
        e.position = Vector2(5, y);
        lb->onTouchDown(e);
    }

    Font* d_font = nullptr;
    Window* d_sheet = nullptr;
    // Event ids in the order they fired. Tests clear it just before the step they check.
    std::vector<int> d_ids;
};

// ---- rows ----------------------------------------------------------------------------------------

TEST_F(ListboxTest, NewTextRowStartsPlainAndKeepsItsText) {
    ListboxTextItem row("abc", 7);
    EXPECT_FALSE(row.isSelected());
    // Size 10 is the default the other tests rely on when they compare a row with text extents
    // taken at 10.
    EXPECT_EQ(row.getFontSize(), 10);
    EXPECT_EQ(row.getTextColours().d_top_left.getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(row.getSelectionColours().d_bottom_right.getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(row.getSelectionBrushImage(), nullptr);
    EXPECT_EQ(row.getOwnerWindow(), nullptr);
    EXPECT_TRUE(row.getTooltipText().empty());
    EXPECT_EQ(row.getID(), 7u);
    // Null text is ignored, and the old text stays.
    row.setAnsiText(nullptr);
    EXPECT_STREQ(row.getAnsiText(), "abc");
    // Rows compare by text. Equal texts are neither less nor greater than each other, which a
    // sorted list needs to keep them in insertion order.
    ListboxTextItem b("b"), a("a"), a2("a");
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
    EXPECT_FALSE(a < a2);
    EXPECT_FALSE(a > a2);
}

TEST_F(ListboxTest, TextRowMeasuresTwoExtraPixelsPerLine) {
    ListboxTextItem one("ABC");
    ListboxTextItem two("ABC\nA");
    const Size s1 = one.getPixelSize();
    const Size s2 = two.getPixelSize();
    EXPECT_FLOAT_EQ(s1.d_width, d_font->getTextExtent("ABC", 10, 0));
    EXPECT_FLOAT_EQ(s1.d_height, d_font->getLineSpacing(10, 0) + 2);
    EXPECT_FLOAT_EQ(s2.d_width, s1.d_width);
    // The two extra pixels belong to the line, not to the row: two lines come to 2 x (spacing +
    // 2), not 2 x spacing + 2. The width is that of the widest line, so the short second line adds
    // nothing.
    EXPECT_FLOAT_EQ(s2.d_height, s1.d_height * 2);
    // The cast picks the pointer overload. With no font to fall back on, a row measures 0 x 0.
    d_system->setDefaultFont(static_cast<Font*>(nullptr));
    ListboxTextItem none("ABC");
    EXPECT_EQ(none.getPixelSize(), Size(0, 0));
}

TEST_F(ListboxTest, SelectedRowDrawsItsBrushCentredAndFiveToTheLeft) {
    Imageset& set = zgui_test::lookImageset();
    set.defineImage("LbBrush", Rect(0, 0, 20, 10), Point(0, 0));
    // The text is empty so that the first batch holds the brush and no glyphs.
    ListboxTextItem row("");
    row.setSelectionBrushImage("Look", "LbBrush");
    row.setSelected(true);
    zgui_test::RecordingGeometryBuffer buf;
    // A very wide clipping region keeps the quads whole, so the vertices show the computed
    // position.
    buf.setClippingRegion(Rect(-4096, -4096, 4096, 4096));
    // The row is 100 x 30 and the brush 20 x 10, so centring leaves 40 on the left and 10 above.
    // Vertices 0 and 5 are opposite corners of the quad.
    row.draw(buf, Rect(50, 100, 150, 130), 1, nullptr, 1, 0);
    ASSERT_FALSE(buf.d_batches.empty());
    const auto& v = buf.d_batches.front().vertices;
    EXPECT_FLOAT_EQ(v[0].position.d_x, 85);   // 50 + 40, less 5
    EXPECT_FLOAT_EQ(v[0].position.d_y, 110);  // 100 + 10
    EXPECT_FLOAT_EQ(v[5].position.d_x, 105);
    EXPECT_FLOAT_EQ(v[5].position.d_y, 120);
}

// A row reads its owner's font only when it parses; a new glyph type makes it parse again.
TEST_F(ListboxTest, TextRowReparsesOnlyWhenSomethingShapesIt) {
    Font* mono = &FontManager::getSingleton().create("Mono.font", "fonts");
    Listbox* lb = makeList();
    auto* row = new ListboxTextItem("ABC");
    lb->addItem(row);
    const float wide = d_font->getTextExtent("ABC", 10, 0);
    zgui_test::RecordingGeometryBuffer buf;
    buf.setClippingRegion(Rect(-4096, -4096, 4096, 4096));
    row->draw(buf, Rect(0, 0, 100, 20), 1, nullptr, 1, 0);
    EXPECT_FLOAT_EQ(row->getPixelSize().d_width, wide);
    // Mono has no glyphs at size 10: a parse with it measures 0.
    lb->setFont(mono);
    // Same glyph type as before, so the old parse is kept and the width still comes from the first
    // font, although the list now has another.
    row->draw(buf, Rect(0, 0, 100, 20), 1, nullptr, 1, 0);
    EXPECT_FLOAT_EQ(row->getPixelSize().d_width, wide);
    // The last argument is the glyph type. Going from 0 to 1 forces a parse, which picks up the
    // list's present font.
    row->draw(buf, Rect(0, 0, 100, 20), 1, nullptr, 1, 1);
    EXPECT_FLOAT_EQ(row->getPixelSize().d_width, 0);
    lb->setFont(d_font);
    // The same rule the other way round: the good font is back, but with the type still 1 the row
    // keeps its width of 0 until the type changes below.
    row->draw(buf, Rect(0, 0, 100, 20), 1, nullptr, 1, 1);
    EXPECT_FLOAT_EQ(row->getPixelSize().d_width, 0);
    row->draw(buf, Rect(0, 0, 100, 20), 1, nullptr, 1, 0);
    EXPECT_FLOAT_EQ(row->getPixelSize().d_width, wide);
    // New colours are baked in by the next parse; the text measures the same.
    row->setTextColoursByString("FF00FF00");
    EXPECT_EQ(row->getTextColours().d_bottom_left.getARGB(), 0xFF00FF00u);
    lb->setFont(mono);
    // Measuring parses too when the row is stale. The font change alone would not have done it, as
    // shown above; the new colours marked the row, so this call reads the font without glyphs and
    // gives 0.
    EXPECT_FLOAT_EQ(row->getPixelSize().d_width, 0);
}

// A font destroyed while rows use it, as their own or through the list: a row that named it falls
// back to the list's font, and every row measures and draws again from fonts that exist.
TEST_F(ListboxTest, TextRowsLetGoOfADestroyedFont) {
    Font* mono = &FontManager::getSingleton().create("Mono.font", "fonts");
    Listbox* lb = makeList();
    auto* own = new ListboxTextItem("ABC");
    auto* listed = new ListboxTextItem("ABC");
    lb->addItem(own);
    lb->addItem(listed);
    // The two rows reach the same font by different routes: one names it, the other gets it from
    // the list.
    own->setFont(mono);
    lb->setFont(mono);
    zgui_test::RecordingGeometryBuffer buf;
    buf.setClippingRegion(Rect(-4096, -4096, 4096, 4096));
    // Parsing both rows now makes them hold results from the font about to go; a width of 0 proves
    // that they used it.
    for (ListboxTextItem* row : {own, listed}) {
        row->draw(buf, Rect(0, 0, 100, 20), 1, nullptr, 1, 0);
        EXPECT_FLOAT_EQ(row->getPixelSize().d_width, 0);
    }
    // Fonts are destroyed by name, not by file name. The list loses this font as well, so both
    // rows end up at the default font.
    FontManager::getSingleton().destroy("Mono");
    EXPECT_EQ(own->getFont(), d_font);
    EXPECT_EQ(listed->getFont(), d_font);
    const float wide = d_font->getTextExtent("ABC", 10, 0);
    for (ListboxTextItem* row : {own, listed}) {
        EXPECT_FLOAT_EQ(row->getPixelSize().d_width, wide);
        // Measured and drawn with the same glyph type as before, so the new parse must come from
        // the font's destruction and not from a type change.
        row->draw(buf, Rect(0, 0, 100, 20), 1, nullptr, 1, 0);
    }
}

// ---- contents ------------------------------------------------------------------------------------

TEST_F(ListboxTest, SortedListKeepsEqualTextsInInsertionOrder) {
    Listbox* lb = makeList();
    lb->setSortingEnabled(true);
    ListboxItem* b1 = new ListboxTextItem("b");
    ListboxItem* b2 = new ListboxTextItem("b");
    lb->addItem(b1);
    lb->addItem(new ListboxTextItem("a"));
    lb->addItem(b2);
    EXPECT_EQ(texts(lb), (std::vector<std::string>{"a", "b", "b"}));
    EXPECT_EQ(lb->getListboxItemFromIndex(1), b1);
    EXPECT_EQ(lb->getListboxItemFromIndex(2), b2);
    // In a sorted list the given position is ignored: "0" goes to the front although b2, the last
    // row, was named.
    lb->insertItem(new ListboxTextItem("0"), b2);
    EXPECT_EQ(texts(lb), (std::vector<std::string>{"0", "a", "b", "b"}));
    EXPECT_EQ(b1->getOwnerWindow(), lb);
}

TEST_F(ListboxTest, InsertBeforeAPositionOnlyWhenItIsInTheList) {
    Listbox* lb = makeList();
    ListboxItem* x = new ListboxTextItem("x");
    lb->addItem(x);
    // A null position means the front of the list.
    lb->insertItem(new ListboxTextItem("front"), nullptr);
    lb->insertItem(new ListboxTextItem("mid"), x);
    EXPECT_EQ(texts(lb), (std::vector<std::string>{"front", "mid", "x"}));
    d_ids.clear();
    ListboxTextItem foreign("foreign");
    ListboxItem* lost = new ListboxTextItem("lost");
    // The position belongs to no row of this list, so nothing is inserted and no event fires. The
    // list does not take the new row either, which is why the test deletes it at the end.
    lb->insertItem(lost, &foreign);
    EXPECT_EQ(lb->getItemCount(), 3u);
    EXPECT_TRUE(d_ids.empty());
    // The largest 32-bit unsigned value is the "not found" index.
    EXPECT_EQ(lb->getItemIndex(&foreign), 4294967295u);
    delete lost;
}

TEST_F(ListboxTest, RemovingAndResettingDestroyOnlyAutoDeleteRows) {
    Listbox* lb = makeList();
    int deaths = 0;
    // Declared after deaths, so it is destroyed first and its destructor still has a counter to
    // write to. It lives on the stack, so a list that deleted it would corrupt memory.
    LbFixedRow kept("kept", 10, false, &deaths);
    lb->addItem(new LbFixedRow("gone", 10, true, &deaths));
    lb->addItem(&kept);
    lb->removeItem(&kept);
    EXPECT_EQ(kept.getOwnerWindow(), nullptr);
    EXPECT_EQ(deaths, 0);
    lb->addItem(&kept);
    d_ids.clear();
    lb->resetList();
    EXPECT_EQ(deaths, 1);
    // One event for the whole reset, however many rows go. Resetting an empty list fires none.
    EXPECT_EQ(d_ids, (std::vector<int>{EventListContentsChanged}));
    lb->resetList();
    EXPECT_EQ(d_ids.size(), 1u);
    lb->addItem(new LbFixedRow("last", 10, true, &deaths));
    lb->addItem(&kept);
    wm().destroyWindow(lb);
    // Destroying a window puts it in the dead pool; this call frees it, so the checks below run
    // with the list gone.
    wm().cleanDeadPool();
    EXPECT_EQ(deaths, 2);
    // The kept row does not name the freed list.
    EXPECT_EQ(kept.getOwnerWindow(), nullptr);
}

// ---- selection -----------------------------------------------------------------------------------

TEST_F(ListboxTest, ClicksSelectOneRowOrWithKeysAddAndRange) {
    Listbox* lb = makeList();
    fill(lb);
    click(lb, 25);
    EXPECT_EQ(selected(lb), (std::vector<uint>{1}));
    // The press clears the selection before it flips the row: a selected row stays selected.
    click(lb, 25);
    EXPECT_EQ(selected(lb), (std::vector<uint>{1}));
    EXPECT_EQ(d_ids, (std::vector<int>{EventSelectionChanged, EventSelectionChanged}));
    MouseEventArgs right(lb);
    right.position = Vector2(5, 5);
    right.button = RightButton;
    lb->onMouseButtonDown(right);
    EXPECT_EQ(selected(lb), (std::vector<uint>{1}));

    lb->setMultiselectEnabled(true);
    click(lb, 5);
    click(lb, 45, Control);
    EXPECT_EQ(selected(lb), (std::vector<uint>{0, 2}));
    // Shift selects from the last clicked row, 2, to row 4. Without Control the earlier selection
    // goes first, so row 0 drops out.
    click(lb, 85, Shift);
    EXPECT_EQ(selected(lb), (std::vector<uint>{2, 3, 4}));
    // Control flips just the row under the pointer, here from selected to not selected.
    click(lb, 45, Control);
    EXPECT_EQ(selected(lb), (std::vector<uint>{3, 4}));

    // Empty space below the rows clears a selection, and fires nothing when there is none.
    lb->setMultiselectEnabled(false);
    // Row 5 goes before row 4, so both indices are still valid when used. Four rows remain, 80
    // high, and y 90 lies below them. Turning multiselect off has left row 3 selected, which gives
    // the next click something to clear.
    lb->removeItem(lb->getListboxItemFromIndex(5));
    lb->removeItem(lb->getListboxItemFromIndex(4));
    d_ids.clear();
    click(lb, 90);
    EXPECT_TRUE(selected(lb).empty());
    EXPECT_EQ(d_ids, (std::vector<int>{EventSelectionChanged}));
    click(lb, 90);
    EXPECT_EQ(d_ids.size(), 1u);
}

TEST_F(ListboxTest, MultiselectTouchesSelectRangesFromTheLastRow) {
    Listbox* lb = makeList();
    fill(lb);
    lb->setMultiselectEnabled(true);
    touch(lb, 105 - 20);  // row 4
    touch(lb, 105);       // below: y 105 is outside the area, nothing
    touch(lb, 45);        // row 2
    // The range needs no key and runs upwards as well, from row 4 to row 2. The touch outside the
    // area must not have disturbed the remembered row 4.
    EXPECT_EQ(selected(lb), (std::vector<uint>{2, 3, 4}));
    lb->setMultiselectEnabled(false);
    touch(lb, 5);
    EXPECT_EQ(selected(lb), (std::vector<uint>{0}));
}

TEST_F(ListboxTest, TurningMultiselectOffKeepsTheFirstSelectedRow) {
    Listbox* lb = makeList();
    fill(lb);
    lb->setMultiselectEnabled(true);
    lb->setItemSelectState(1u, true);
    lb->setItemSelectState(3u, true);
    d_ids.clear();
    // Selecting a row that is already selected changes nothing and fires nothing.
    lb->setItemSelectState(3u, true);
    EXPECT_TRUE(d_ids.empty());
    lb->setProperty("ListBoxMultiSelect", "False");
    EXPECT_EQ(selected(lb), (std::vector<uint>{1}));
    // Row 3 is deselected before the mode event fires, so a handler of the mode event already sees
    // a single selected row.
    EXPECT_EQ(d_ids, (std::vector<int>{EventSelectionChanged, EventMultiselectModeChanged}));
    d_ids.clear();
    lb->clearAllSelections();
    lb->clearAllSelections();
    EXPECT_EQ(d_ids, (std::vector<int>{EventSelectionChanged}));
}

// ---- scrolling -----------------------------------------------------------------------------------

TEST_F(ListboxTest, ScrollbarsFollowTheRowsAndRowsScrollIntoView) {
    Listbox* lb = makeList();
    Scrollbar* vert = lb->getVertScrollbar();
    fill(lb);
    EXPECT_TRUE(vert->isVisible(true));
    EXPECT_FALSE(lb->getHorzScrollbar()->isVisible(true));
    EXPECT_EQ(vert->getDocumentSize(), 120);
    EXPECT_EQ(vert->getPageSize(), 100);
    EXPECT_EQ(vert->getStepSize(), 10);
    lb->ensureItemIsVisible(5u);
    // Row 5 ends at 120; less the page of 100, the list scrolls 20, just enough to show its bottom
    // edge.
    EXPECT_EQ(vert->getScrollPosition(), 20);
    lb->ensureItemIsVisible(lb->getListboxItemFromIndex(0));
    EXPECT_EQ(vert->getScrollPosition(), 0);
    ListboxTextItem foreign("x");
    // A row that is not in the list scrolls to the end: 120 - 100 = 20.
    lb->ensureItemIsVisible(&foreign);
    EXPECT_EQ(vert->getScrollPosition(), 20);
    // Hit tests follow the scroll position.
    EXPECT_EQ(lb->getItemAtScreenPoint(Vector2(5, 5)), lb->getListboxItemFromIndex(1));

    lb->addItem(new LbFixedRow("tall", 150));
    lb->ensureItemIsVisible(6u);
    // The row is taller than the page, so its top is lined up at 120 instead of its bottom, which
    // would need 270 - 100 = 170.
    EXPECT_EQ(vert->getScrollPosition(), 120);
    MouseEventArgs wheel(lb);
    // A positive change scrolls up by one step: 120 - 10 = 110.
    wheel.wheelChange = 1;
    lb->onMouseWheel(wheel);
    EXPECT_EQ(vert->getScrollPosition(), 110);
}

TEST_F(ListboxTest, ListWithoutHorizontalBarLogsAndSubscribesNothing) {
    Listbox* lb = makeList("ZGUI/Listbox", false);
    EXPECT_TRUE(d_log->contains("Listbox::initialiseComponents(void): horzScrollbar is null. "));
    // Adding rows updates the bars, and this must work with the horizontal one null. The wheel
    // below is checked for the same reason: a change of -1 moves from 10 to 20, the end of the
    // document.
    fill(lb);
    lb->getVertScrollbar()->setScrollPosition(10);
    MouseEventArgs wheel(lb);
    wheel.wheelChange = -1;
    lb->onMouseWheel(wheel);
    EXPECT_EQ(lb->getVertScrollbar()->getScrollPosition(), 20);
}

// ---- tooltips ------------------------------------------------------------------------------------

TEST_F(ListboxTest, RowTooltipsFollowThePointerAndForgetRemovedRows) {
    Listbox* lb = makeList();
    // These rows are not auto-delete, so the list can drop one and take it back, and the test
    // deletes both itself.
    auto* a = new LbFixedRow("a", 20, false);
    auto* b = new LbFixedRow("b", 20, false);
    a->setTooltipText("tip a");
    b->setTooltipText("tip b");
    lb->addItem(a);
    lb->addItem(b);
    lb->setItemTooltipsEnabled(true);
    auto move = [lb](float y) {
        MouseEventArgs e(lb);
        e.position = Vector2(5, y);
        lb->onMouseMove(e);
    };
    move(5);
    EXPECT_EQ(lb->getTooltipText(), "tip a");
    move(25);
    EXPECT_EQ(lb->getTooltipText(), "tip b");
    // The two rows end at y 40, so the pointer is over no row and the tip becomes empty.
    move(75);
    EXPECT_EQ(lb->getTooltipText(), "");
    move(25);
    // The remembered row goes and comes back with another tip: the new tip shows.
    lb->removeItem(b);
    b->setTooltipText("tip b2");
    lb->addItem(b);
    move(25);
    EXPECT_EQ(lb->getTooltipText(), "tip b2");
    // The list must let go of the rows before they are deleted, or it would hold dangling
    // pointers.
    lb->resetList();
    delete a;
    delete b;
}

}  // namespace

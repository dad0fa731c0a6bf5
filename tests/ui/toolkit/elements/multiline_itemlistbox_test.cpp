// Tests of the multi-line edit box with its renderer, and of the item list box.
#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/property_helper.h"
#include "zgui/widgets.h"
#include "zgui/window_manager.h"
#include "zgui/theme/theme_multi_line_editbox.h"

#include "tests/support/zgui_look_kit.h"
#include "tests/ui/toolkit/text_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ZGUI;

namespace {

// A text area set by the test.
class MleAreaRenderer : public MultiLineEditboxWindowRenderer {
public:
    static const char* const TypeName;
    // Shared by all renderers of this type. A change reaches a box when it next lays out its text,
    // so tests set the area before they call setText.
    static Rect s_area;
    explicit MleAreaRenderer(const String& type) : MultiLineEditboxWindowRenderer(type) {}
    Rect getTextRenderArea() const override { return s_area; }
};
const char* const MleAreaRenderer::TypeName = "Test/MleArea";
Rect MleAreaRenderer::s_area;

// Exposes the line drawing over an area of the test's choice.
class MleDrawingRenderer : public ThemeMultiLineEditbox {
public:
    static const char* const TypeName;
    explicit MleDrawingRenderer(const String& type) : ThemeMultiLineEditbox(type) {}
    // Runs the line drawing by itself, so a test can give it an area that differs from the box.
    void drawInto(const Rect& area) { cacheTextLines(area); }
};
const char* const MleDrawingRenderer::TypeName = "Test/MleDrawing";

class MleTest : public zgui_text_test::MonoFontFixture {
protected:
    void SetUp() override {
        MonoFontFixture::SetUp();
        d_system->setDefaultFont(d_font);
        WindowRendererManager& wrm = WindowRendererManager::getSingleton();
        // SetUp runs before every test, and a factory may still be registered from an earlier one,
        // so it is added when absent.
        if (!wrm.isFactoryPresent(MleAreaRenderer::TypeName)) WindowRendererManager::addFactory<MleAreaRenderer>();
        if (!wrm.isFactoryPresent(MleDrawingRenderer::TypeName))
            WindowRendererManager::addFactory<MleDrawingRenderer>();
        zgui_test::registerThemeRenderers();
        // The area is static and keeps the value of the previous test, so it is reset before the
        // box is made.
        MleAreaRenderer::s_area = Rect(0, 0, 200, 200);
        d_sheet = wm().createWindow("DefaultWindow", "Sheet");
        d_system->setGUISheet(d_sheet);
        d_box = make("M", MleAreaRenderer::TypeName);
        // Text is measured at size 0, the size make() gives the boxes. Expected positions are
        // multiples of this cell width and the line spacing, so the tests do not depend on the
        // font's actual pixels.
        d_cell = d_font->getTextExtent("a", 0, 0);
        d_spacing = d_font->getLineSpacing(0, 0);
    }
    static WindowManager& wm() { return WindowManager::getSingleton(); }
    MultiLineEditbox* make(const char* name, const char* renderer) {
        MultiLineEditbox* m = static_cast<MultiLineEditbox*>(wm().createWindow("ZGUI/MultiLineEditbox", name));
        m->setArea(UDim(0, 0), UDim(0, 0), UDim(0, 200), UDim(0, 200));
        m->setFontSize(0);
        d_sheet->addChildWindow(m);
        // The bars are found by the box's name plus a suffix, so they must be added under those
        // names before initialiseComponents.
        for (const char* suffix : {MultiLineEditbox::VertScrollbarNameSuffix, MultiLineEditbox::HorzScrollbarNameSuffix})
            m->addChildWindow(wm().createWindow("ZGUI/Scrollbar", String(name) + suffix));
        m->setWindowRenderer(renderer);
        // No look is assigned in these tests, so the renderer's hook for it is called by hand.
        m->getWindowRenderer()->onLookNFeelAssigned();
        m->initialiseComponents();
        m->activate();
        // Every box made here counts into the same d_textChanges, and set-up may already have
        // raised it, so a test sets it to 0 before counting.
        m->subscribeEvent(EventTextChanged, SubscriberSlot::fromFunctor([this](const EventArgs&) {
                              ++d_textChanges;
                              return false;
                          }));
        return m;
    }
    uint key(uint scancode, uint sysKeys = 0) {
        KeyEventArgs args(d_box);
        args.scancode = scancode;
        args.sysKeys = sysKeys;
        d_box->onKeyDown(args);
        return args.handled;
    }
    // Start index and length of each formatted line. The length includes the line feed that ends a
    // paragraph.
    std::vector<std::pair<size_t, size_t>> lines() const {
        std::vector<std::pair<size_t, size_t>> out;
        for (const auto& l : d_box->getFormattedLines()) out.emplace_back(l.d_startIdx, l.d_length);
        return out;
    }
    std::string text() const { return d_box->getText().c_str(); }

    Window* d_sheet = nullptr;
    MultiLineEditbox* d_box = nullptr;
    int d_textChanges = 0;
    float d_cell = 0;
    float d_spacing = 0;
};

typedef std::vector<std::pair<size_t, size_t>> MleLines;

TEST_F(MleTest, TextAlwaysEndsWithALineFeed) {
    EXPECT_EQ(text(), "\n");
    d_textChanges = 0;
    d_box->setText("ab");
    EXPECT_EQ(text(), "ab\n");
    // A text without a closing line feed counts as two changes for one setText, so handlers must
    // expect to run twice.
    EXPECT_EQ(d_textChanges, 2);
    ASSERT_EQ(lines(), MleLines({{0, 3}}));
    EXPECT_FLOAT_EQ(d_box->getFormattedLines()[0].d_extent, d_font->getTextExtent("ab\n", 0, 0));
    d_box->setCaratIndex(100);
    // The last caret position is before the closing line feed: the text is 3 long, so 100 is cut
    // to 2.
    EXPECT_EQ(d_box->getCaratIndex(), 2u);
}

TEST_F(MleTest, ParagraphsAndWordWrap) {
    d_box->setWordWrap(false);
    d_box->setText("abcdefg\nhijkl\n");
    // Without wrapping, a line is a paragraph with its line feed: 7 letters + 1 = 8, so the second
    // starts at 8 and has 5 + 1 = 6.
    EXPECT_EQ(lines(), MleLines({{0, 8}, {8, 6}}));
    // Two four-letter words and a space in 5 cells: the break comes after the space.
    MleAreaRenderer::s_area = Rect(0, 0, 5 * d_cell, 200);
    d_box->setWordWrap(true);
    d_box->setText("abcd efgh\n");
    // The space stays with the word before it, "abcd " being 5 long, and the second line is "efgh"
    // with its line feed, 5 again.
    EXPECT_EQ(lines(), MleLines({{0, 5}, {5, 5}}));
}

TEST_F(MleTest, OverWideTokensAndNoFontEndCleanly) {
    // Room for two whole cells. The token has no place to break, so it is cut every two code
    // points; the line feed is the eighth, and the last line holds "g" and the line feed.
    MleAreaRenderer::s_area = Rect(0, 0, 2.5f * d_cell, 200);
    d_box->setText("abcdefg\n");
    EXPECT_EQ(lines(), MleLines({{0, 2}, {2, 2}, {4, 2}, {6, 2}}));
    // Narrower than one code point: one per line, and the breaking still advances.
    MleAreaRenderer::s_area = Rect(0, 0, d_cell / 2, 200);
    d_box->setText("abc\n");
    EXPECT_EQ(lines(), MleLines({{0, 1}, {1, 1}, {2, 1}, {3, 1}}));

    // With no font there is nothing to measure, so the box has no lines at all.
    d_system->setDefaultFont(static_cast<Font*>(nullptr));
    d_box->setText("xyz");
    EXPECT_TRUE(lines().empty());
    // These keys look for the caret's line. With an empty line list they must do nothing instead
    // of indexing into it.
    for (uint k : {Key::PageUp, Key::PageDown, Key::ArrowUp, Key::Home}) key(k, Shift);
    EXPECT_EQ(d_box->getTextIndexFromPosition(Vector2(50, 50)), 0u);
    KeyEventArgs ch(d_box);
    ch.codepoint = 'q';
    d_box->onCharacter(ch);
    // The closing line feed is still added without a font, while the typed character is refused.
    EXPECT_EQ(text(), "xyz\n");
}

TEST_F(MleTest, EmptyTextKeepsIndicesInRange) {
    // Made without initialiseComponents, so its text is truly empty, with no closing line feed
    // yet. The usual last index, length less one, does not exist here; caret and selection must be
    // held at 0.
    MultiLineEditbox* raw = static_cast<MultiLineEditbox*>(wm().createWindow("ZGUI/MultiLineEditbox", "Raw"));
    d_sheet->addChildWindow(raw);
    raw->activate();
    ASSERT_TRUE(raw->getText().empty());
    raw->setCaratIndex(5);
    raw->setSelection(3, 9);
    EXPECT_EQ(raw->getCaratIndex(), 0u);
    EXPECT_EQ(raw->getSelectionLength(), 0u);
    KeyEventArgs ch(raw);
    ch.codepoint = 'x';
    raw->onCharacter(ch);
    // The first typed character brings the missing line feed with it, and the caret stands between
    // the two.
    EXPECT_EQ(std::string(raw->getText().c_str()), "x\n");
    EXPECT_EQ(raw->getCaratIndex(), 1u);
}

TEST_F(MleTest, EditingAcrossParagraphs) {
    d_box->setText("ab\ncd\n");
    // Index 3 is the start of the second paragraph, so Backspace removes the line feed at 2 and
    // joins the two.
    d_box->setCaratIndex(3);
    key(Key::Backspace);
    EXPECT_EQ(text(), "abcd\n");
    EXPECT_EQ(d_box->getCaratIndex(), 2u);
    d_box->setCaratIndex(4);
    // The caret stands before the closing line feed, which Delete must not remove.
    key(Key::Delete);
    EXPECT_EQ(text(), "abcd\n");
    key(Key::Return);
    EXPECT_EQ(text(), "abcd\n\n");
    // A typed character at the limit is refused with the full event; a new line silently.
    d_box->setText("ab");
    // The closing line feed comes on top of the limit: with a limit of 2 the box still holds "ab"
    // and its line feed.
    d_box->setMaxTextLength(2);
    bool full = false;
    d_box->subscribeEvent(EventEditboxFull, SubscriberSlot::fromFunctor([&full](const EventArgs&) {
                              full = true;
                              return false;
                          }));
    KeyEventArgs ch(d_box);
    ch.codepoint = 'z';
    d_box->onCharacter(ch);
    key(Key::Return);
    EXPECT_EQ(text(), "ab\n");
    EXPECT_TRUE(full);
}

TEST_F(MleTest, LineAndPageMovement) {
    d_box->setText("abc\nde\nfghi\n");
    d_box->setCaratIndex(1);
    // The lines start at 0, 4 and 7. The caret keeps its column: column 1 of the first line
    // becomes 4 + 1 = 5.
    key(Key::ArrowDown);
    EXPECT_EQ(d_box->getCaratIndex(), 5u);
    key(Key::End);
    // End stops before the line's own line feed, at 6, since 7 would already be the next line.
    EXPECT_EQ(d_box->getCaratIndex(), 6u);
    key(Key::Home);
    EXPECT_EQ(d_box->getCaratIndex(), 4u);
    key(Key::End, Control);
    EXPECT_EQ(d_box->getCaratIndex(), 11u);
    // A page of two lines.
    MleAreaRenderer::s_area = Rect(0, 0, 200, 2.5f * d_spacing);
    d_box->setText("a\nb\nc\nd\ne\n");
    d_box->setCaratIndex(8);
    key(Key::PageUp, Shift);
    EXPECT_EQ(d_box->getCaratIndex(), 4u);
    EXPECT_EQ(d_box->getSelectionStartIndex(), 0u);
    EXPECT_EQ(d_box->getSelectionEndIndex(), 4u);
    d_box->setSelection(0, 0);
    key(Key::PageDown, Shift);
    EXPECT_EQ(d_box->getCaratIndex(), 9u);
    EXPECT_EQ(d_box->getSelectionStartIndex(), 0u);
    EXPECT_EQ(d_box->getSelectionEndIndex(), 9u);
}

TEST_F(MleTest, ScrollbarsFollowTheLines) {
    Scrollbar* vert = d_box->getVertScrollbar();
    Scrollbar* horz = d_box->getHorzScrollbar();
    d_box->setText("short\n");
    EXPECT_FALSE(vert->isVisible(true));
    EXPECT_FALSE(horz->isVisible(true));
    MouseEventArgs wheel(d_box);
    wheel.wheelChange = 1;
    d_box->onMouseWheel(wheel);
    // The multi-line box claims the wheel even when there is nothing to scroll.
    EXPECT_NE(wheel.handled, 0u);

    MleAreaRenderer::s_area = Rect(0, 0, 200, 2 * d_spacing);
    d_box->setText("a\nb\nc\nd\n");
    EXPECT_TRUE(vert->isVisible(true));
    // The closing line feed does not open a fifth line, so the document is four spacings high.
    EXPECT_FLOAT_EQ(vert->getDocumentSize(), 4 * d_spacing);
    EXPECT_FLOAT_EQ(vert->getPageSize(), 2 * d_spacing);
    // The caret on the last line scrolls it into view.
    d_box->setCaratIndex(7);
    EXPECT_GT(vert->getScrollPosition(), 0.0f);
    d_box->setShowVertScrollbar(true);
    d_box->setText("a\n");
    // One line fits, so the bar would hide; the forced setting keeps it shown.
    EXPECT_TRUE(vert->isVisible(true));
}

TEST_F(MleTest, PointerSelectsByLineAndParagraph) {
    d_box->setText("abc\ndef\n");
    // Positions are given in screen coordinates, so the box's own position is added to each.
    const Vector2 origin = d_box->getScreenPosition();
    EXPECT_EQ(d_box->getTextIndexFromPosition(Vector2(origin.d_x + 1.5f * d_cell, origin.d_y + 1.5f * d_spacing)), 5u);
    // A point above and far right of the text is brought to the nearest line and its last index,
    // 3, before the line feed.
    EXPECT_EQ(d_box->getTextIndexFromPosition(Vector2(origin.d_x + 90 * d_cell, origin.d_y - 5)), 3u);
    d_box->setCaratIndex(5);
    MouseEventArgs triple(d_box);
    triple.button = LeftButton;
    // The event has no position set; the paragraph is the one holding the caret at 5. The
    // selection runs from the line feed before it, at 3, to its own line feed at 7.
    d_box->onMouseTripleClicked(triple);
    EXPECT_EQ(d_box->getSelectionStartIndex(), 3u);
    EXPECT_EQ(d_box->getSelectionEndIndex(), 7u);
}

// The standard renderer lays the lines out in the box less its visible bars (the described empty
// area would show no glyph and never wrap).
TEST_F(MleTest, StandardRendererUsesTheBoxLessItsVisibleBars) {
    MultiLineEditbox* m = make("Std", ThemeMultiLineEditbox::TypeName);
    // Puts the bar on the right edge, from x 190 to 200, so that taking it off leaves a width of
    // 190.
    m->getVertScrollbar()->setArea(UDim(1, -10), UDim(0, 0), UDim(0, 10), UDim(1, 0));
    m->setText("visible?\n");
    // A hidden bar takes no room, so the text area is the whole box.
    EXPECT_FALSE(m->getVertScrollbar()->isVisible(true));
    EXPECT_EQ(m->getTextRenderArea(), Rect(0, 0, 200, 200));
    EXPECT_EQ(m->getFormattedLines().size(), 1u);

    // More lines than the box holds: the bar shows and the lines wrap left of it.
    std::string text;
    for (int i = 0; i < 40; ++i) text += "line\n";
    m->setText(text);
    EXPECT_TRUE(m->getVertScrollbar()->isVisible(true));
    EXPECT_EQ(m->getTextRenderArea(), Rect(0, 0, 190, 200));
    // A property of the renderer can be read through the window that carries it.
    EXPECT_EQ(m->getProperty("BlinkCaretTimeout"), "0.66");
}

TEST_F(MleTest, DrawingStartsAtTheFirstScrolledLine) {
    MultiLineEditbox* m = make("Draw", MleDrawingRenderer::TypeName);
    // The wide clipping region leaves the clipping to the drawing area, which is what this test
    // looks at.
    if (auto* b = dynamic_cast<zgui_test::RecordingGeometryBuffer*>(m->getGeometryBuffer()))
        b->setClippingRegion(Rect(-4096, -4096, 4096, 4096));
    m->setText("a\nb\nc\nd\ne\nf\n");
    Scrollbar* vert = m->getVertScrollbar();
    // Document and page are set by hand before the position, which is limited to their difference:
    // 6 - 2 = 4 lines, so 2.5 is accepted.
    vert->setDocumentSize(6 * d_spacing);
    vert->setPageSize(2 * d_spacing);
    vert->setScrollPosition(2.5f * d_spacing);
    // Drops what was drawn before, so the first quad comes from drawInto.
    zgui_test::clearLookQuads(*m);
    const Vector2 origin = m->getScreenPosition();
    static_cast<MleDrawingRenderer*>(m->getWindowRenderer())
        ->drawInto(Rect(origin.d_x, origin.d_y + 100, origin.d_x + 200, origin.d_y + 100 + 2 * d_spacing));
    const auto quads = zgui_test::lookQuads(*m);
    ASSERT_FALSE(quads.empty());
    // Line 2 ("c") is drawn half a line above the area's top, then clipped.
    const float top = origin.d_y + 100 - 0.5f * d_spacing + (d_spacing - d_font->getFontHeight(0, 0)) * 0.5f;
    EXPECT_LE(quads.front().rect.d_top, origin.d_y + 100 + 0.01f);
    EXPECT_GE(quads.front().rect.d_top, top - 0.01f);
}

// ---- item list box -------------------------------------------------------------------------------

// Entries measure as their "W" and "H" user strings.
class IlbEntryRenderer : public ItemEntryWindowRenderer {
public:
    static const char* const TypeName;
    explicit IlbEntryRenderer(const String& type) : ItemEntryWindowRenderer(type) {}
    Size getItemPixelSize() const override {
        return Size(PropertyHelper::stringToFloat(d_window->getUserString("W")),
                    PropertyHelper::stringToFloat(d_window->getUserString("H")));
    }
};
const char* const IlbEntryRenderer::TypeName = "Test/IlbEntry";

class IlbListRenderer : public ItemListBaseWindowRenderer {
public:
    static const char* const TypeName;
    // Shared by all lists of this type and reset in SetUp. After changing it a test calls
    // handleUpdatedItemData, because the list cannot notice the change itself.
    static Rect s_area;
    explicit IlbListRenderer(const String& type) : ItemListBaseWindowRenderer(type) {}
    Rect getItemRenderArea() const override { return s_area; }
};
const char* const IlbListRenderer::TypeName = "Test/IlbList";
Rect IlbListRenderer::s_area;

class ItemListboxTest : public zgui_test::RenderingSystemFixture {
protected:
    void SetUp() override {
        RenderingSystemFixture::SetUp();
        WindowRendererManager& wrm = WindowRendererManager::getSingleton();
        if (!wrm.isFactoryPresent(IlbEntryRenderer::TypeName)) WindowRendererManager::addFactory<IlbEntryRenderer>();
        if (!wrm.isFactoryPresent(IlbListRenderer::TypeName)) WindowRendererManager::addFactory<IlbListRenderer>();
        IlbListRenderer::s_area = Rect(0, 0, 100, 200);
        d_sheet = wm().createWindow("DefaultWindow", "Sheet");
        d_system->setGUISheet(d_sheet);
        d_list = static_cast<ItemListbox*>(wm().createWindow("ZGUI/ItemListbox", "L"));
        d_list->setArea(UDim(0, 0), UDim(0, 0), UDim(0, 100), UDim(0, 200));
        d_sheet->addChildWindow(d_list);
        for (const char* suffix : {"__auto_vscrollbar__", "__auto_hscrollbar__"})
            d_list->addChildWindow(wm().createWindow("ZGUI/Scrollbar", String("L") + suffix));
        d_list->setWindowRenderer(IlbListRenderer::TypeName);
        d_list->initialiseComponents();
        d_list->subscribeEvent(EventListContentsChanged, SubscriberSlot::fromFunctor([this](const EventArgs&) {
                                   ++d_contentsChanges;
                                   return false;
                               }));
    }
    static WindowManager& wm() { return WindowManager::getSingleton(); }
    ItemEntry* add(float w, float h) {
        // The name follows the item count, so it is new as long as no entry was removed before the
        // add.
        const std::string name = "E" + std::to_string(d_list->getItemCount());
        ItemEntry* e = static_cast<ItemEntry*>(wm().createWindow("ZGUI/ItemEntry", name.c_str()));
        e->setWindowRenderer(IlbEntryRenderer::TypeName);
        // The sizes must be set before the entry joins the list, since adding it lays the entries
        // out and asks the renderer for its size.
        e->setUserString("W", PropertyHelper::floatToString(w));
        e->setUserString("H", PropertyHelper::floatToString(h));
        e->setSelectable(true);
        d_list->addChildWindow(e);
        return e;
    }
    void clickWith(size_t index, uint key) {
        // The click notification carries no modifier keys, so the key is held down in the system
        // around the call and released after it, or it would affect the next click. A key of 0
        // means a plain click.
        if (key) d_system->injectKeyDown(key);
        d_list->notifyItemClicked(d_list->getItemFromIndex(index));
        if (key) d_system->injectKeyUp(key);
    }
    std::vector<size_t> selected() const {
        std::vector<size_t> out;
        for (size_t i = 0; i < d_list->getItemCount(); ++i)
            if (d_list->getItemFromIndex(i)->isSelected()) out.push_back(i);
        return out;
    }

    Window* d_sheet = nullptr;
    ItemListbox* d_list = nullptr;
    int d_contentsChanges = 0;
};

typedef std::vector<size_t> IlbSel;

TEST_F(ItemListboxTest, StacksEntriesAndSizesTheScrollbars) {
    ItemEntry* a = add(80, 20);
    ItemEntry* b = add(120, 30);
    ItemEntry* c = add(60, 25);
    EXPECT_EQ(a->getYPosition(), UDim(0, 0));
    EXPECT_EQ(b->getYPosition(), UDim(0, 20));
    // An entry starts where the heights before it end: 20 + 30 = 50.
    EXPECT_EQ(c->getYPosition(), UDim(0, 50));
    // Entries become children of the content pane, not of the list window itself.
    EXPECT_EQ(b->getParent(), d_list->getContentPane());
    EXPECT_FLOAT_EQ(d_list->getVertScrollbar()->getDocumentSize(), 75.0f);
    // The document is as high as all entries together, 20 + 30 + 25 = 75, but as wide as the
    // widest one. 120 is more than the area's 100, so the horizontal bar shows.
    EXPECT_FLOAT_EQ(d_list->getHorzScrollbar()->getDocumentSize(), 120.0f);
    EXPECT_TRUE(d_list->getHorzScrollbar()->isVisible(true));

    IlbListRenderer::s_area = Rect(0, 0, 200, 60);
    d_list->handleUpdatedItemData();
    Scrollbar* vert = d_list->getVertScrollbar();
    EXPECT_TRUE(vert->isVisible(true));
    EXPECT_FLOAT_EQ(vert->getPageSize(), 60.0f);
    // The step is a tenth of the page, 60 / 10 = 6, but not less than 1: the page of 5 below would
    // give 0.5 and is raised to 1.
    EXPECT_FLOAT_EQ(vert->getStepSize(), 6.0f);
    IlbListRenderer::s_area = Rect(0, 0, 200, 5);
    d_list->handleUpdatedItemData();
    EXPECT_FLOAT_EQ(vert->getStepSize(), 1.0f);
}

TEST_F(ItemListboxTest, SingleSelectionToggles) {
    for (int i = 0; i < 3; ++i) add(10, 10);
    clickWith(1, 0);
    EXPECT_EQ(selected(), IlbSel({1}));
    // A second click on the selected entry deselects it, unlike in Listbox, where the row stays
    // selected.
    clickWith(1, 0);
    EXPECT_TRUE(selected().empty());
    // Control+A does nothing in single mode.
    KeyEventArgs keys(d_list);
    keys.scancode = Key::A;
    keys.sysKeys = Control;
    d_list->onKeyDown(keys);
    EXPECT_TRUE(selected().empty());
}

TEST_F(ItemListboxTest, ShiftSelectsRangesFromTheAnchor) {
    for (int i = 0; i < 7; ++i) add(10, 10);
    d_list->setMultiSelectEnabled(true);
    clickWith(2, 0);
    // The plain click made entry 2 the anchor; Shift selects from there to the clicked entry.
    clickWith(5, Key::LeftShift);
    EXPECT_EQ(selected(), IlbSel({2, 3, 4, 5}));
    EXPECT_EQ(d_list->getLastSelectedItem(), d_list->getItemFromIndex(5));
    clickWith(0, Key::LeftShift);
    EXPECT_EQ(selected(), IlbSel({0, 1, 2, 3, 4, 5}));
    // After a range the anchor is its higher end, even when the click was on the lower one: from 5
    // back to 0 it stays 5.
    EXPECT_EQ(d_list->getLastSelectedItem(), d_list->getItemFromIndex(5));
    // Control toggles, and deselecting the anchor clears it.
    clickWith(5, Key::LeftControl);
    EXPECT_EQ(d_list->getLastSelectedItem(), nullptr);
    // Indices past the end are cut to the last of the seven entries, 6, which is then selected and
    // becomes the anchor.
    d_list->selectRange(9, 99);
    EXPECT_EQ(d_list->getLastSelectedItem(), d_list->getItemFromIndex(6));
}

TEST_F(ItemListboxTest, DestroyedEntriesLeaveListAndAnchor) {
    for (int i = 0; i < 3; ++i) add(10, 10);
    d_list->setMultiSelectEnabled(true);
    clickWith(1, 0);
    ItemEntry* anchor = d_list->getItemFromIndex(1);
    ASSERT_EQ(d_list->getLastSelectedItem(), anchor);
    d_contentsChanges = 0;
    wm().destroyWindow(anchor);
    // The destroyed entry waits in the dead pool until this call frees it. After that the pointer
    // above must not be used, and neither list nor anchor may still hold it.
    wm().cleanDeadPool();
    EXPECT_EQ(d_list->getItemCount(), 2u);
    EXPECT_EQ(d_list->getLastSelectedItem(), nullptr);
    // Destroying one entry reports one change of contents, not one for each stage of the removal.
    EXPECT_EQ(d_contentsChanges, 1);
    d_list->selectAllItems();
    EXPECT_EQ(selected(), IlbSel({0, 1}));
}

TEST_F(ItemListboxTest, OnlyItsOwnPropertiesAreKnown) {
    EXPECT_TRUE(d_list->isPropertyPresent("ItemListMultiSelect"));
    for (const char* name : {"ItemForceVertScrollbar", "SortMode", "AutoResizeEnabled"})
        EXPECT_FALSE(d_list->isPropertyPresent(name)) << name;
    MouseEventArgs wheel(d_list);
    wheel.wheelChange = 1;
    d_list->onMouseWheel(wheel);
    // The item list leaves the wheel unhandled, unlike the multi-line box, which claims it.
    EXPECT_EQ(wheel.handled, 0u);
}

}  // namespace

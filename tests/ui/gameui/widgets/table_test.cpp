// The game's table over a rendering System whose default font is DejaVu Sans: columns as instance
// properties, line geometry, touch scrolling with inertia, selection, items and drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/zgui_look_kit.h"
#include "tests/support/zgui_recording_renderer.h"
#include "tests/support/zgui_test_kit.h"
#include "ui/gameui/richtext/lo_types.h"
#include "ui/gameui/widgets/fal_module.h"
#include "ui/gameui/widgets/game_window.h"
#include "ui/gameui/widgets/table.h"
#include "zgui/event_ids.h"
#include "zgui/font.h"
#include "zgui/glyph_page_cache.h"
#include "zgui/rendered_string_parser.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"
#include "zgui/xml_serializer.h"
#include "zgui/elements/scrollbar.h"

namespace {

using ZGUI::STable;
using ZGUI::STableLine;

// The rows below hold this factory's address, so both have static storage and stay valid through
// every test.
ZGUI::STableFactory g_TestTableFactory;
// The pair of null pointers marks the end of the rows.
const ZGUI::SWindowFactoryRow kTableRows[] = {{"ZGUI/Table", &g_TestTableFactory}, {nullptr, nullptr}};

// A cell that counts its drawings and remembers the last cell rectangle.
class CountingItem : public ZGUI::STableItem {
public:
    // Adds no geometry, so a test reads the counter and the stored rectangle instead of a buffer.
    // The rectangle is in the container's own coordinates: the tenth line of 30 pixels gives a top
    // of 270, wherever the table stands on the screen.
    void Draw(ZGUI::GeometryBuffer&, const ZGUI::Rect& rect, const ZGUI::Rect*, const ZGUI::ColourRect&, float,
              int) override
    {
        ++s_Draws;
        m_Last = rect;
    }
    void Reset() override {}
    float GetItemHeight(float) override { return 0; }
    // Shared by all items so that one number covers a whole table. It outlives a test, so SetUp
    // sets it back to zero.
    static int s_Draws;
    ZGUI::Rect m_Last;
};
int CountingItem::s_Draws = 0;

// Builds the look that MakeTable assigns. The vertical bar ends at the table's right edge, 190 +
// 10 = 200, and the horizontal one at its bottom, 290 + 10 = 300. Both bars share the look Sb,
// which needs a thumb track area and a thumb child. BrushLeft names the image that SetUp defines
// and the selection test looks for.
std::string TableLook()
{
    return "<WidgetLook name='Table'>"
           "<PropertyDefinition name='BrushLeft' initialValue='set:Look image:Brush' propertyType='image'/>"
           "<Child type='DefaultWindow' nameSuffix='__auto_container__' renderer='Theme/TableContainer'/>"
           "<Child type='ZGUI/Scrollbar' nameSuffix='__auto_h_scrollbar__' look='Sb' renderer='Theme/Scrollbar'>" +
           zgui_test::lookAreaXml(0, 290, 100, 10) +
           "</Child>"
           "<Child type='ZGUI/Scrollbar' nameSuffix='__auto_v_scrollbar__' look='Sb' renderer='Theme/Scrollbar'>" +
           zgui_test::lookAreaXml(190, 0, 10, 300) + "</Child></WidgetLook>" +
           zgui_test::markedStatesLook("Sb", {"Enabled", "Disabled"},
                                       "<NamedArea name='ThumbTrackArea'>" + zgui_test::lookAreaXml(0, 0, 10, 100) +
                                           "</NamedArea><Child type='ZGUI/Thumb' nameSuffix='__auto_thumb__'/>");
}

// SetUp brings up the System, the fonts, the factories, the images and the looks, in that order,
// and then puts one table on a sheet that fills the display. Tests send touches in screen
// coordinates and use Frame to let time pass and draw, while ContainerY tells how far the content
// has moved.
class TableTest : public zgui_test::WidgetFixture {
protected:
    void SetUp() override
    {
        // Chosen before the base SetUp runs, so that the System it brings up can already work with
        // this module.
        d_rendererModule = &ZGUI::SFalModule::Instance();
        WidgetFixture::SetUp();
        SLOSetCodePage("UTF-8");
        d_system->d_codePage = "UTF-8";
        zgui_test::useDejaVuDefaultFont(*d_system);
        // Window types have to be known by name before the first createWindow below; MakeTable
        // asks for ZGUI/Table.
        ZGUI::SRegisterWindowFactoryRows(kTableRows);
        ZGUI::SFalModule::Instance().registerAllFactories();
        // Later tests rely on these sizes: the selection frame is 6 wide like Brush, and a cell
        // shows Img at 10 x 20 until another size is set.
        zgui_test::lookImageset().defineImage("Brush", ZGUI::Rect(0, 0, 6, 14), ZGUI::Point(0, 0));
        zgui_test::lookImageset().defineImage("Img", ZGUI::Rect(0, 0, 10, 20), ZGUI::Point(0, 0));
        zgui_test::loadLooks(d_dir, TableLook());
        d_sheet = wm().createWindow("DefaultWindow", "Sheet");
        d_sheet->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(1, 0), ZGUI::UDim(1, 0));
        d_system->setGUISheet(d_sheet);
        d_table = MakeTable("Table");
        CountingItem::s_Draws = 0;
    }

    // A 200 x 300 table at (100, 50) with lines of 30 pixels.
    STable* MakeTable(const char* name)
    {
        ZGUI::Window* w = place("ZGUI/Table", name, d_sheet, 100, 50, 200, 300);
        w->setWindowRenderer("Theme/Table");
        w->setLookNFeel("Table");
        // The height is a fraction of the table's own height plus pixels: 0.1 * 300 + 0 = 30.
        w->setProperty("TableLineHeight", "{0.1,0}");
        // The cast holds because the type name above is registered with the table's factory.
        return static_cast<STable*>(w);
    }

    // Gives each new line its index as ID and as the text in column 0, so a test can tell lines
    // apart. Every caller adds a column first. The numbering starts at 0 on each call.
    void AddLines(STable* table, int n)
    {
        for (int i = 0; i < n; ++i) {
            STableLine* line = table->AddLine();
            line->SetID(uint(i));
            table->SetItem(ZGUI::CreateTableTextItem(std::to_string(i).c_str()), line, 0);
        }
    }

    // Zero while the content stands at its top, though the table itself is 50 pixels down the
    // screen, and negative once it is scrolled: -60 means that 60 pixels have gone off the top.
    float ContainerY() const { return d_table->GetContainer()->getAbsoluteYPosition(); }

    // The pulse comes before the drawing, so what changes with time, such as a slide, is already
    // up to date in the frame that is drawn.
    void Frame(float t = 0.033f)
    {
        d_system->injectTimePulse(t);
        d_system->renderGUI();
    }

    // A drag on the table from (x, y0) through the given y positions, one frame between moves.
    void Drag(float x, float y0, std::initializer_list<float> ys, bool release = true, float frame = 0.033f)
    {
        d_system->injectTouchDown(1, x, y0);
        float last = y0;
        for (float y : ys) {
            // The last two arguments stay at the point where the finger went down, so each move
            // carries its whole distance from the start and not just the last step.
            d_system->injectTouchMove(1, x, y, x, y0);
            last = y;
            // Time passes after each move, the last one too. The inertia test works out its
            // release speed from these intervals.
            d_system->injectTimePulse(frame);
        }
        // Without the release, touch 1 stays down so that the test can look at the table in the
        // middle of a drag. That test then sends the lift itself.
        if (release)
            d_system->injectTouchUp(1, x, last);
    }

    // Down and up at one point with no time between them. It uses touch 2, while Drag uses touch
    // 1.
    void Tap(float x, float y)
    {
        d_system->injectTouchDown(2, x, y);
        d_system->injectTouchUp(2, x, y);
    }

    znvtest::TempDir d_dir;
    ZGUI::Window* d_sheet = nullptr;
    STable* d_table = nullptr;
};

TEST_F(TableTest, ColumnsAreInstancePropertiesAndShrinkingDestroysTheirItems)
{
    ASSERT_NE(d_table->GetContainer(), nullptr);
    for (int i = 0; i < 3; ++i)
        d_table->AddColumn(ZGUI::UDim(0.25f, 2.0f));
    // Property names count columns from 1, while the methods count from 0: ColumnWidth2 and
    // GetColAbsWidth(1) are the same column.
    for (const char* name : {"ColumnWidth1", "ColumnWidth2", "ColumnWidth3"})
        EXPECT_TRUE(d_table->isPropertyPresent(name)) << name;
    EXPECT_EQ(d_table->getProperty("ColumnNum"), "3");
    EXPECT_EQ(d_table->getProperty("ColumnWidth2"), "{0.25,2}");
    // A quarter of the table's 200 pixels plus 2 gives 52.
    EXPECT_FLOAT_EQ(d_table->GetColAbsWidth(1), 52.0f);

    // Written back, the widths nest in the column count so that reading makes the columns first.
    std::ostringstream xml;
    {
        // The inner block ends the serializer's life before the text is read from the stream.
        ZGUI::XMLSerializer out(xml);
        d_table->writeXMLToStream(out);
    }
    const std::string text = xml.str();
    const size_t num = text.find("ColumnNum");
    const size_t width = text.find("ColumnWidth3");
    ASSERT_NE(num, std::string::npos) << text;
    ASSERT_NE(width, std::string::npos) << text;
    EXPECT_LT(num, width);
    // The search goes on behind the first ColumnWidth3, so a second copy of the widths after it
    // would be found.
    EXPECT_EQ(text.find("ColumnWidth", width + 1), std::string::npos) << "each width once";

    for (int i = 0; i < 2; ++i) {
        STableLine* line = d_table->AddLine();
        for (uint c = 0; c < 3; ++c)
            d_table->SetItem(ZGUI::CreateTableTextItem("x"), line, c);
    }
    // Going from three columns to one has to take the two width properties away and also empty
    // those cells in both lines. Only column 0 keeps its items.
    d_table->setProperty("ColumnNum", "1");
    EXPECT_EQ(d_table->GetColCount(), 1u);
    EXPECT_FALSE(d_table->isPropertyPresent("ColumnWidth2"));
    EXPECT_FALSE(d_table->isPropertyPresent("ColumnWidth3"));
    for (uint i = 0; i < 2; ++i) {
        EXPECT_NE(d_table->GetItemAtIdx(i, 0), nullptr);
        EXPECT_EQ(d_table->GetItemAtIdx(i, 1), nullptr);
        EXPECT_EQ(d_table->GetItemAtIdx(i, 2), nullptr);
    }

    // A negative number, a word, a fraction and an empty text all leave the count at 1. The log is
    // cleared for each value, so the message found belongs to that value and not to an earlier
    // one.
    for (const char* bad : {"-4", "x", "2.5", ""}) {
        d_log->clear();
        d_table->setProperty("ColumnNum", bad);
        EXPECT_EQ(d_table->GetColCount(), 1u) << bad;
        EXPECT_TRUE(d_log->contains("STable::SetColumnNum")) << bad;
    }
}

TEST_F(TableTest, LinesTakeTheirHeightFromTheTableAndFittingContentNeverScrolls)
{
    d_table->AddColumn(ZGUI::UDim(1, 0));
    // Twelve lines of 30 make 360 pixels, 60 more than the table shows, so the container grows
    // past the table and the bar appears.
    AddLines(d_table, 12);
    EXPECT_FLOAT_EQ(d_table->GetLineAbsHeight(), 30.0f);
    EXPECT_FLOAT_EQ(d_table->GetTotalItemsHeight(), 360.0f);
    Frame();
    EXPECT_FLOAT_EQ(d_table->GetContainer()->getPixelSize().d_height, 360.0f);
    EXPECT_TRUE(d_table->GetVScrollbar()->isVisible(true));

    // Three lines fit: the bar hides and a drag leaves the content where it is.
    while (d_table->GetLineCount() > 3)
        d_table->DeleteLineByIdx(0);
    Frame();
    EXPECT_FALSE(d_table->GetVScrollbar()->isVisible(true));
    // The finger travels 100 pixels, far beyond the distance at which a drag starts to scroll.
    // Only the lack of anything to scroll keeps the content in place.
    Drag(150, 200, {170, 140, 100});
    Frame();
    EXPECT_EQ(ContainerY(), 0.0f);
    // With 90 pixels of content in 300 there is no scrollable range, and a position worked out as
    // offset over range could become zero divided by zero. NaN has to be ruled out by name for a
    // clear failure.
    EXPECT_FALSE(std::isnan(d_table->GetVScrollbar()->getScrollPosition()));
    EXPECT_EQ(d_table->GetVScrollbar()->getScrollPosition(), 0.0f);
}

TEST_F(TableTest, ADragScrollsOnlyPastFourPercentOfTheTableHeight)
{
    // Four percent of 300 pixels is 12. Moves to 195 and 190 are 5 and 10 pixels from the start
    // and do nothing, while 187 is 13 away and scrolls.
    d_table->AddColumn(ZGUI::UDim(1, 0));
    AddLines(d_table, 40);
    Frame();
    Drag(150, 200, {195, 190}, false);
    EXPECT_EQ(ContainerY(), 0.0f) << "10 pixels of 300 are below the threshold";
    d_system->injectTouchMove(1, 150, 187, 150, 200);
    // Once past the threshold the content follows by the full distance from the start, 200 - 187 =
    // 13, and not just by the one pixel beyond the 12.
    EXPECT_FLOAT_EQ(ContainerY(), -13.0f);
    d_system->injectTouchMove(1, 150, 180, 150, 200);
    EXPECT_FLOAT_EQ(ContainerY(), -20.0f);
    d_system->injectTouchUp(1, 150, 180);
}

TEST_F(TableTest, AFastReleaseSlidesAtHalfSpeedAndRestsWithinOneSecond)
{
    d_table->AddColumn(ZGUI::UDim(1, 0));
    AddLines(d_table, 40);  // 1200 pixels, 900 of them scrollable
    Frame();
    // The scroll position is a fraction of the scrollable range, so 60 / 900 stands for 60 pixels.
    d_table->GetVScrollbar()->setScrollPosition(60.0f / 900.0f);
    EXPECT_FLOAT_EQ(ContainerY(), -60.0f);
    // Counting starts after the bar has been placed, so only what the drag and the slide cause is
    // counted.
    count(d_table, {STable::EventScrollReachedStart, STable::EventScrollReachedEnd});

    // Two moves of 13 pixels, 33 ms apart: 394 pixels per second.
    Drag(150, 200, {213, 226}, false);
    // The finger went down the screen by 26 pixels, which brings the content back from -60 to -34.
    // The first move of 13 is already past the threshold of 12.
    EXPECT_NEAR(ContainerY(), -34.0f, 0.01f);
    d_system->injectTouchUp(1, 150, 226);
    ASSERT_TRUE(d_table->IsInertiaActive());
    const float speed = 26.0f / 0.066f;
    d_system->injectTimePulse(0.033f);
    const float v = speed * 0.5f;
    // The slide starts at half the release speed, v = 197 pixels per second, and loses v per
    // second, so it covers v*t - v*t*t/2 and comes to rest at t = 1. After 0.033 s that is about
    // 6.4 pixels, from -34 to about -27.6.
    EXPECT_NEAR(ContainerY(), -34.0f + v * 0.033f - 0.5f * v * 0.033f * 0.033f, 0.05f);

    // Starts at 0.033 because one pulse has already been sent since the release. The second loop
    // carries the same count on to one second.
    float elapsed = 0.033f;
    for (; elapsed < 0.5f; elapsed += 0.033f)
        d_system->injectTimePulse(0.033f);
    EXPECT_TRUE(d_table->IsInertiaActive()) << "still sliding at half a second";
    // The 34 pixels that were left are used up after roughly 0.2 s. From then on the position is
    // held at 0 while the inertia runs on to its end.
    EXPECT_EQ(ContainerY(), 0.0f) << "the slide of about 98 pixels passes the top";
    for (; elapsed < 1.0f; elapsed += 0.033f)
        d_system->injectTimePulse(0.033f);
    EXPECT_FALSE(d_table->IsInertiaActive());
    // The slide spends many frames at the top, yet the event comes once, for the arrival and not
    // for each pulse.
    EXPECT_EQ(fired(STable::EventScrollReachedStart), 1);
    EXPECT_EQ(fired(STable::EventScrollReachedEnd), 0);
}

TEST_F(TableTest, ATapSelectsTheLineUnderTheFingerOnce)
{
    d_table->AddColumn(ZGUI::UDim(1, 0));
    AddLines(d_table, 3);
    Frame();
    count(d_table, {ZGUI::EventSelectionChanged, ZGUI::EventTouchClick});
    Tap(150, 50 + 45);  // the second line: 30 to 60 in the table
    ASSERT_EQ(d_table->GetSelectedLine(), d_table->GetLineAtIdx(1));
    // The order counts: the selection has already changed when the click is reported, so a click
    // handler can read the new line.
    EXPECT_EQ(d_ids, (std::vector<int>{ZGUI::EventSelectionChanged, ZGUI::EventTouchClick}));
    EXPECT_EQ(d_table->GetSelectedLineIdx(), 1u);
    d_ids.clear();
    // 50 pixels into the table is still the second line, which is selected already. The click is
    // reported again, the selection is not.
    Tap(150, 50 + 50);
    EXPECT_EQ(d_ids, (std::vector<int>{ZGUI::EventTouchClick}));

    // A drag is no tap.
    d_ids.clear();
    // The drag starts on the first line, so taking it for a tap there would move the selection.
    // Three lines leave nothing to scroll, but 40 pixels of movement still rule out a tap.
    Drag(150, 60, {100});
    EXPECT_EQ(d_table->GetSelectedLine(), d_table->GetLineAtIdx(1));
    EXPECT_EQ(fired(ZGUI::EventSelectionChanged), 0);
}

TEST_F(TableTest, RemovingLinesAndSettingItems)
{
    d_table->AddColumn(ZGUI::UDim(0.5f, 0));
    d_table->AddColumn(ZGUI::UDim(0.5f, 0));
    AddLines(d_table, 3);
    // Notes, at the moment of each event, whether a line is selected. Checking after the call
    // would not show the state a handler sees.
    std::vector<bool> selectedWhenFired;
    d_table->subscribeEvent(ZGUI::EventSelectionChanged,
                            ZGUI::SubscriberSlot::fromFunctor([&](const ZGUI::EventArgs&) {
                                selectedWhenFired.push_back(d_table->GetSelectedLine() != nullptr);
                                return false;
                            }));
    // With nothing selected this removes no line and fires no event.
    d_table->RemoveSelectedLine();
    EXPECT_EQ(d_table->GetLineCount(), 3u);
    EXPECT_TRUE(selectedWhenFired.empty());

    d_table->SetSelectedLine(d_table->GetLineAtIdx(1));
    STableLine* removed = d_table->RemoveLineByIdx(1);
    ASSERT_NE(removed, nullptr);
    // One entry for the selecting and one for the removal. The second is false because the
    // selection is dropped before the event goes out, so a handler never gets hold of the line
    // that is leaving.
    EXPECT_EQ(selectedWhenFired, (std::vector<bool>{true, false}));
    EXPECT_EQ(d_table->GetLineCount(), 2u);
    EXPECT_EQ(d_table->GetSelectedLine(), nullptr);
    // With no selection the index equals the number of lines, here 2, which is one past the last
    // valid index.
    EXPECT_EQ(d_table->GetSelectedLineIdx(), 2u);
    // A line that left the table takes no items through it.
    ZGUI::STableTextItem* stray = ZGUI::CreateTableTextItem("s");
    // A refusal leaves the item with the caller, so the same stray item is offered again further
    // down.
    EXPECT_EQ(d_table->SetItem(stray, removed, 1), nullptr);
    // RemoveLineByIdx hands the line over to the caller. It is deleted only here because the call
    // above still passes it in.
    delete removed;

    // Another table's line is refused and left as it was.
    STable* other = MakeTable("Other");
    other->AddColumn(ZGUI::UDim(1, 0));
    STableLine* foreign = other->AddLine();
    EXPECT_EQ(d_table->SetItem(stray, foreign, 0), nullptr);
    EXPECT_EQ(foreign->GetItem(0), nullptr);
    EXPECT_EQ(stray->GetOwnerWindow(), nullptr);

    // Replacing hands the old item back without an owner.
    STableLine* line = d_table->GetLineAtIdx(0);
    ZGUI::STableItem* old = line->GetItem(0);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->GetOwnerWindow(), d_table->GetContainer());
    // Ownership changes in both directions: the table now holds the stray item, and the caller
    // gets the old one back and has to delete it.
    EXPECT_EQ(d_table->SetItem(stray, line, 0), old);
    EXPECT_EQ(old->GetOwnerWindow(), nullptr);
    EXPECT_EQ(stray->GetOwnerWindow(), d_table->GetContainer());
    delete old;

    // Bad input gives a null pointer and no half-made item: a null text, the name of a window that
    // does not exist, or a null window.
    EXPECT_EQ(ZGUI::CreateTableTextItem(nullptr), nullptr);
    EXPECT_EQ(ZGUI::CreateTableTextItemBase(nullptr, 0, 0), nullptr);
    EXPECT_EQ(ZGUI::CreateTableWindowItem("NoSuchWindow", 0), nullptr);
    EXPECT_EQ(ZGUI::CreateTableWindowItem(static_cast<ZGUI::Window*>(nullptr), 0), nullptr);
}

TEST_F(TableTest, TooltipTextKeepsWholeCharactersWithinItsBuffer)
{
    STableLine line;
    const std::string ascii(3000, 'a');
    line.SetLineTooltipText(ascii.c_str());
    EXPECT_TRUE(line.HasTooltip());
    // 3000 characters are cut to 2047, which leaves one byte of a 2048-byte buffer for the closing
    // zero.
    EXPECT_EQ(std::string(line.GetLineTooltipText()), ascii.substr(0, 2047));
    // 682 three-byte characters fill 2046 bytes; the 683rd would be cut after its first byte.
    std::string wide;
    for (int i = 0; i < 1000; ++i)
        wide += "\xE4\xB8\x80";
    line.SetLineTooltipText(wide.c_str());
    EXPECT_EQ(std::string(line.GetLineTooltipText()), wide.substr(0, 2046));
}

// Quads of a recording buffer: the left edge of the first and the right edge of the last.
std::pair<float, float> QuadSpan(const zgui_test::RecordingGeometryBuffer& b)
{
    // The start values are the wrong way round on purpose: a buffer without quads gives a left
    // edge greater than the right one, so a test that expects ink fails on it.
    float left = 1e9f, right = -1e9f;
    for (const auto& batch : b.d_batches)
        for (const ZGUI::Vertex& v : batch.vertices) {
            left = std::min(left, v.position.d_x);
            right = std::max(right, v.position.d_x);
        }
    return {left, right};
}

TEST_F(TableTest, TextItemsKeepFourPixelsFromTheCellSideTheyAlignTo)
{
    const ZGUI::Rect cell(100, 10, 300, 40);
    const ZGUI::ColourRect white(ZGUI::colour(1, 1, 1, 1));
    auto span = [&](ZGUI::STableItem& item) {
        zgui_test::RecordingGeometryBuffer b;
        // A clipping region far larger than the cell keeps every quad whole, so the spans measure
        // where the text really lies.
        b.setClippingRegion(ZGUI::Rect(-4096, -4096, 4096, 4096));
        item.Draw(b, cell, &cell, white, 1.0f, 0);
        return QuadSpan(b);
    };
    std::unique_ptr<ZGUI::STableTextItemBase> left(ZGUI::CreateTableTextItemBase("abc", 0, 1));
    std::unique_ptr<ZGUI::STableTextItemBase> justified(ZGUI::CreateTableTextItemBase("abc", 3, 1));
    std::unique_ptr<ZGUI::STableTextItemBase> right(ZGUI::CreateTableTextItemBase("abc", 1, 1));
    std::unique_ptr<ZGUI::STableTextItemBase> rightWrapped(ZGUI::CreateTableTextItemBase("abc", 5, 1));
    std::unique_ptr<ZGUI::STableTextItem> centred(ZGUI::CreateTableTextItem("abc"));
    // Both texts begin with the same glyph, so its own side bearing cancels out and only the 4
    // pixels of the left-aligned item remain.
    EXPECT_FLOAT_EQ(span(*left).first - span(*justified).first, 4.0f);
    // Right-aligned at the cell's right edge less 4: the same ink as the unshifted formatter gives 4 further left.
    ZGUI::BasicRenderedStringParser parser;
    ZGUI::ColourRect textColours(ZGUI::colour(1, 1, 1, 1));
    // Laid out in the default font at size 9, so that its ink can be compared with what the items
    // draw.
    ZGUI::RenderedString rs = parser.parse("abc", d_system->getDefaultFont(), 9, 0, &textColours);
    ZGUI::RightAlignedRenderedString reference(rs);
    reference.format(cell.getSize());
    zgui_test::RecordingGeometryBuffer rb;
    rb.setClippingRegion(ZGUI::Rect(-4096, -4096, 4096, 4096));
    reference.draw(rb, ZGUI::Point(cell.d_left, cell.d_top), &white, nullptr, 1.0f, false, false);
    EXPECT_FLOAT_EQ(span(*right).second, QuadSpan(rb).second - 4.0f);
    EXPECT_FLOAT_EQ(span(*rightWrapped).second, QuadSpan(rb).second - 4.0f);
    const auto c = span(*centred);
    // The cell's middle is (100 + 300) / 2 = 200. The 2 pixels of tolerance allow for ink that
    // does not fill the width of its text evenly.
    EXPECT_NEAR((c.first + c.second) / 2, 200.0f, 2.0f);
}

// A text item laid out with its table's font, which is then destroyed: it is laid out and drawn
// again with the font that takes over (the System's default), never through the one destroyed.
TEST_F(TableTest, TextItemsLetGoOfADestroyedFont)
{
    ZGUI::Font* mono = &ZGUI::FontManager::getSingleton().create("Mono.font", "fonts");
    d_table->AddColumn(ZGUI::UDim(1, 0));
    STableLine* line = d_table->AddLine();
    auto* item = ZGUI::CreateTableTextItem("ABC");
    d_table->SetItem(item, line, 0);
    d_table->GetContainer()->setFont(mono);
    // The item was given no font of its own; it reports the one set on the container it belongs
    // to.
    ASSERT_EQ(item->GetFont(), mono);
    const ZGUI::Rect cell(100, 10, 300, 40);
    const ZGUI::ColourRect white(ZGUI::colour(1, 1, 1, 1));
    zgui_test::RecordingGeometryBuffer b;
    b.setClippingRegion(ZGUI::Rect(-4096, -4096, 4096, 4096));
    // Drawing and measuring here make the item lay its text out with Mono. Without this step there
    // would be no old layout to let go of when the font is destroyed.
    item->Draw(b, cell, &cell, white, 1.0f, 0);
    item->GetItemHeight(200);
    ZGUI::FontManager::getSingleton().destroy("Mono");
    EXPECT_EQ(item->GetFont(), d_system->getDefaultFont());
    const float height = item->GetItemHeight(200);
    // One line of text at size 9 is exactly one line spacing of the default font high, so the old
    // layout's height is not reused.
    EXPECT_FLOAT_EQ(height, d_system->getDefaultFont()->getLineSpacing(9, 0));
    // Emptied so that the ink measured below comes from the second drawing alone.
    b.reset();
    item->Draw(b, cell, &cell, white, 1.0f, 0);
    EXPECT_GT(QuadSpan(b).second, QuadSpan(b).first);
}

TEST_F(TableTest, ImageItemsAreCentredAtTheirOwnSizeOrTheSizeGiven)
{
    const ZGUI::Rect cell(0, 0, 100, 40);
    std::unique_ptr<ZGUI::STableImageItem> item(ZGUI::CreateTableImageItem("set:Look image:Img"));
    auto quad = [&]() {
        zgui_test::RecordingGeometryBuffer b;
        b.setClippingRegion(ZGUI::Rect(-4096, -4096, 4096, 4096));
        item->Draw(b, cell, &cell, ZGUI::ColourRect(ZGUI::colour(1, 1, 1, 1)), 1.0f, 0);
        EXPECT_EQ(b.d_batches.size(), 1u);
        const auto& v = b.d_batches.at(0).vertices;
        // Vertices 0 and 5 of the six are taken as the top left and bottom right corners of the
        // quad.
        return ZGUI::Rect(v[0].position.d_x, v[0].position.d_y, v[5].position.d_x, v[5].position.d_y);
    };
    // Centred on both axes: (100 - 10) / 2 = 45 and (40 - 20) / 2 = 10.
    EXPECT_EQ(quad(), ZGUI::Rect(45, 10, 55, 30));
    item->SetSize(16, 16);
    // The given size replaces the image's own: (100 - 16) / 2 = 42 and (40 - 16) / 2 = 12.
    EXPECT_EQ(quad(), ZGUI::Rect(42, 12, 58, 28));
    EXPECT_FLOAT_EQ(item->GetItemHeight(100), 16.0f);
    // Reset drops the image but leaves the item usable: drawing it afterwards simply adds nothing.
    item->Reset();
    zgui_test::RecordingGeometryBuffer none;
    item->Draw(none, cell, &cell, ZGUI::ColourRect(), 1.0f, 0);
    EXPECT_TRUE(none.d_batches.empty());
}

TEST_F(TableTest, RichTextItemsDrawTheirLayoutCentredInTheCell)
{
    std::unique_ptr<ZGUI::STableLayoutItem> item(ZGUI::CreateTableLayoutItem());
    EXPECT_FLOAT_EQ(item->GetItemHeight(200), 0.0f);
    // The doubled backslash puts a backslash and an n into the markup, not a line feed. The layout
    // breaks the line there.
    item->SetAnsiText("<Layout><Seg tha=left><E t=text>abc\\ndef</E></Seg></Layout>");
    const float h = item->GetItemHeight(200);
    EXPECT_GT(h, 10.0f) << "two lines";
    const ZGUI::Rect cell(10, 20, 210, 120);
    zgui_test::RecordingGeometryBuffer b;
    b.setClippingRegion(ZGUI::Rect(-4096, -4096, 4096, 4096));
    item->Draw(b, cell, &cell, ZGUI::ColourRect(), 1.0f, 0);
    // One batch for each of the six letters; the line break draws nothing.
    ASSERT_EQ(b.d_batches.size(), 6u);
    float top = 1e9f, bottom = -1e9f;
    for (const auto& batch : b.d_batches)
        for (const ZGUI::Vertex& v : batch.vertices) {
            top = std::min(top, v.position.d_y);
            bottom = std::max(bottom, v.position.d_y);
        }
    // The cell runs from 20 to 120, so a layout of height 30, for example, would lie between 55
    // and 85. One pixel is allowed on each side for rounding.
    EXPECT_GE(top, 20.0f + (100.0f - h) / 2 - 1);
    EXPECT_LE(bottom, 20.0f + (100.0f + h) / 2 + 1);
    EXPECT_GT(item->GetMemoryUsage(), item->GetLayout()->GetMemBytes());
    item->Reset();
    EXPECT_FLOAT_EQ(item->GetItemHeight(200), 0.0f);
}

TEST_F(TableTest, AWindowItemWhoseWindowWentDrawsNothingAndMeasuresZero)
{
    d_table->AddColumn(ZGUI::UDim(1, 0));
    STableLine* line = d_table->AddLine();
    ZGUI::Window* button = place("DefaultWindow", "CellButton", d_sheet, 0, 0, 40, 20);
    ZGUI::STableWindowItem* item = ZGUI::CreateTableWindowItem("CellButton", 0);
    ASSERT_NE(item, nullptr);
    d_table->SetItem(item, line, 0);
    // Setting the item moves the window from the sheet into the table's container, so that it
    // scrolls with the cells.
    EXPECT_EQ(button->getParent(), d_table->GetContainer());
    EXPECT_FLOAT_EQ(item->GetItemHeight(200), 20.0f);
    Frame();
    // Centred in the cell at its own size: (200 - 40) / 2 = 80 across and (30 - 20) / 2 = 5 down.
    EXPECT_FLOAT_EQ(button->getAbsoluteXPosition(), 80.0f);
    EXPECT_FLOAT_EQ(button->getAbsoluteYPosition(), 5.0f);

    // The window goes while the item stays in its cell. The item has to notice this by itself,
    // both when measured and when drawn.
    wm().destroyWindow(button);
    EXPECT_FLOAT_EQ(item->GetItemHeight(200), 0.0f);
    // Forces the container to be drawn again, so that the next frame really reaches the item's
    // Draw.
    d_table->GetContainer()->invalidate();
    d_log->clear();
    Frame();
    EXPECT_TRUE(d_log->contains("STableWindowItem::Draw: pWnd is null. "));
    d_table->ClearAllItems();
}

TEST_F(TableTest, SortingPutsLinesWithoutAnItemFirstAndRepeatsItsOrder)
{
    d_table->AddColumn(ZGUI::UDim(1, 0));
    const char* cells[] = {"b", nullptr, "set:Look image:Img", "a", nullptr, "b", "set:Look image:Brush", "a"};
    // The ID records the line's first position, which lets the expected order below be written as
    // a list of IDs.
    for (uint i = 0; i < 8; ++i) {
        STableLine* line = d_table->AddLine();
        line->SetID(i);
        if (!cells[i])
            continue;
        if (std::string(cells[i]).rfind("set:", 0) == 0)
            d_table->SetItem(ZGUI::CreateTableImageItem(cells[i]), line, 0);
        else
            d_table->SetItem(ZGUI::CreateTableTextItem(cells[i]), line, 0);
    }
    auto order = [&]() {
        std::vector<uint> ids;
        for (uint i = 0; i < d_table->GetLineCount(); ++i)
            ids.push_back(d_table->GetLineAtIdx(i)->GetID());
        return ids;
    };
    d_table->SortByCol(0);
    // No item, then the images (empty text) by name, then the texts; equal lines keep their order.
    const std::vector<uint> expected{1, 4, 6, 2, 3, 7, 0, 5};
    EXPECT_EQ(order(), expected);
    d_table->SortByCol(0);
    EXPECT_EQ(order(), expected);
    d_table->SortByCol(5);
    EXPECT_EQ(order(), expected) << "a column no line has leaves the order";
}

TEST_F(TableTest, TenThousandLinesDrawOnlyTheVisibleOnes)
{
    d_table->AddColumn(ZGUI::UDim(1, 0));
    std::vector<CountingItem*> items;
    for (int i = 0; i < 10000; ++i) {
        STableLine* line = d_table->AddLine();
        auto* item = new CountingItem();
        items.push_back(item);
        d_table->SetItem(item, line, 0);
    }
    Frame();
    // Ten lines of 30 fill the 300 pixels exactly, so the other 9990 must not be drawn.
    EXPECT_EQ(CountingItem::s_Draws, 10);
    EXPECT_FLOAT_EQ(items[9]->m_Last.d_top, 270.0f);

    CountingItem::s_Draws = 0;
    d_table->GetVScrollbar()->setScrollPosition(0.5f);
    Frame();
    // One more than before is allowed, since a position between two lines shows a part of a line
    // at both ends.
    EXPECT_LE(CountingItem::s_Draws, 11);
    const float top = -ContainerY();
    const size_t first = size_t(top / 30);
    // The rectangle does not shift with the scrolling: a line keeps index times 30 within the
    // container, and the container itself moves.
    EXPECT_FLOAT_EQ(items[first]->m_Last.d_top, float(first) * 30.0f);
}

TEST_F(TableTest, TheSelectedLineGetsTheBrushFrameInTheSelectedColour)
{
    d_table->AddColumn(ZGUI::UDim(1, 0));
    AddLines(d_table, 3);
    d_table->setProperty("SelectedColor", "tl:FF00FF00 tr:FF00FF00 bl:FF00FF00 br:FF00FF00");
    d_table->SetSelectedLine(d_table->GetLineAtIdx(1));
    Frame();
    // The cast relies on the test renderer, whose geometry buffers record what is drawn into them.
    auto* b = static_cast<zgui_test::RecordingGeometryBuffer*>(d_table->GetContainer()->getGeometryBuffer());
    int frames = 0;
    for (const auto& batch : b->d_batches) {
        const ZGUI::Vertex& tl = batch.vertices[0];
        // Picks out the frame's left piece by its corners: from (0, 30) to (6, 60) it has the
        // width of Brush and the full height of the second line.
        if (batch.vertices.size() == 6 && tl.position.d_x == 0 && tl.position.d_y == 30 &&
            batch.vertices[5].position.d_x == 6 && batch.vertices[5].position.d_y == 60) {
            ++frames;
            EXPECT_EQ(tl.colour_val.getARGB(), 0xFF00FF00u);
        }
    }
    EXPECT_EQ(frames, 1);
    // The three texts drew their glyphs.
    EXPECT_GE(b->d_batches.size(), 4u);
}

TEST_F(TableTest, ALayoutWithBadColumnWidthsLoadsAndDraws)
{
    // Every value here is wrong in its own way: a negative line height, a width that is no number,
    // a negative width and a width for a ninth column out of three. Loading has to get past all of
    // them and still make three columns.
    znvtest::WriteFile(d_dir.path() + "/bad.layout",
                       "<GUILayout><Window Type='ZGUI/Table' Name='BadTable'>"
                       "<Property Name='UnifiedAreaRect' Value='{{0,0},{0,0},{0,200},{0,100}}'/>"
                       "<Property Name='WindowRenderer' Value='Theme/Table'/>"
                       "<Property Name='LookNFeel' Value='Table'/>"
                       "<Property Name='TableLineHeight' Value='{0,-20}'/>"
                       "<Property Name='ColumnNum' Value='3'>"
                       "<Property Name='ColumnWidth1' Value='text'/>"
                       "<Property Name='ColumnWidth2' Value='{-1,-50}'/>"
                       "<Property Name='ColumnWidth9' Value='{0,5}'/>"
                       "</Property></Window></GUILayout>");
    zgui_test::defaultProvider().setResourceGroupDirectory("badlayouts", d_dir.path().c_str());
    ZGUI::Window* w = wm().loadWindowLayout("bad.layout", "", "badlayouts");
    ASSERT_NE(w, nullptr);
    auto* table = dynamic_cast<STable*>(w);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetColCount(), 3u);
    d_sheet->addChildWindow(w);
    for (int i = 0; i < 5; ++i) {
        STableLine* line = table->AddLine();
        for (uint c = 0; c < 3; ++c)
            table->SetItem(ZGUI::CreateTableTextItem("x"), line, c);
    }
    Frame();
    table->SetAutoResize(true);
    Frame();
    // x = 50 lies on the loaded table alone, because the fixture's own table starts at x = 100.
    Drag(50, 50, {20, 10});
    Frame();
    // Unusable heights and widths must not turn into a container position that is no number.
    EXPECT_FALSE(std::isnan(table->GetContainer()->getAbsoluteYPosition()));
}

}  // namespace

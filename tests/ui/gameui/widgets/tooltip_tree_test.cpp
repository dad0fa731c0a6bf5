// The game tooltip with its pages and the game tree over a rendering System whose default font is
// DejaVu Sans.
#include <gtest/gtest.h>

#include <string>

#include "base/output.h"
#include "tests/support/zgui_recording_renderer.h"
#include "tests/support/zgui_test_kit.h"
#include "tests/ui/gameui/widgets/touch_widget_kit.h"
#include "ui/gameui/richtext/lo_types.h"
#include "ui/gameui/services/ui_logger.h"
#include "ui/gameui/widgets/edit_box.h"
#include "ui/gameui/widgets/fal_module.h"
#include "ui/gameui/widgets/game_window.h"
#include "ui/gameui/widgets/tooltip.h"
#include "ui/gameui/widgets/tree.h"
#include "zgui/event_ids.h"
#include "zgui/font.h"
#include "zgui/glyph_page_cache.h"
#include "zgui/mouse_cursor.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace {

// Static storage keeps the four factories alive for as long as the rows below point to them.
ZGUI::STooltipFactory g_TipFactory;
ZGUI::STooltipPageFactory g_TipPageFactory;
ZGUI::STreeFactory g_TreeFactory;
ZGUI::SEditBoxFactory g_TreeEditFactory;
// The edit box is registered along with the tips and the tree because StartEdit brings up an edit
// box in the tree.
const ZGUI::SWindowFactoryRow kTipTreeRows[] = {{"ZGUI/GameTooltip", &g_TipFactory},
                                                {"ZGUI/GameTooltipPage", &g_TipPageFactory},
                                                {"ZGUI/STree", &g_TreeFactory},
                                                {"ZGUI/LayoutEditBox", &g_TreeEditFactory},
                                                {nullptr, nullptr}};

// Shared by the tooltip and the tree tests. It adds the fonts and window types they need to the
// touch fixture and leaves each test to make its own widgets.
class TipTreeFixture : public touchkit::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        SLOSetCodePage("UTF-8");
        zgui_test::useDejaVuDefaultFont(*d_system);
        ZGUI::SRegisterWindowFactoryRows(kTipTreeRows);
        // The base fixture's sheet under a second name, not a second sheet.
        d_sheet = m_Sheet;
    }

    // A tooltip with the pages named in `suffixes`.
    ZGUI::STooltip* MakeTip(std::initializer_list<const char*> suffixes)
    {
        auto* tip = static_cast<ZGUI::STooltip*>(wm().createWindow("ZGUI/GameTooltip", "tip"));
        tip->setWindowRenderer("Theme/GameTooltip");
        for (const char* suffix : suffixes) {
            // A page is found by its name, the tip's own name followed by the suffix. Both parts
            // have to match or the tip treats the page as missing.
            ZGUI::Window* page = wm().createWindow("ZGUI/GameTooltipPage", ZGUI::String("tip") + suffix);
            page->setWindowRenderer("Theme/GameTooltipPage");
            tip->addChildWindow(page);
        }
        return tip;
    }

    ZGUI::Window* d_sheet = nullptr;
};

// ---- tooltip --------------------------------------------------------------------------------------

using TooltipTest = TipTreeFixture;

TEST_F(TooltipTest, SubTextsShowWhenSetHideWhenEmptiedAndResizeTheTip)
{
    using Setter = void (ZGUI::STooltip::*)(const char*);
    // Pairs each setter with the suffix of the page it fills, so that one loop can check all
    // three.
    struct Case {
        Setter set;
        const char* suffix;
    } const cases[] = {{&ZGUI::STooltip::SetMainSubText, ZGUI::STooltip::MainSubTextSuffix},
                       {&ZGUI::STooltip::SetExtText, ZGUI::STooltip::ExtTextSuffix},
                       {&ZGUI::STooltip::SetExtSubText, ZGUI::STooltip::ExtSubTextSuffix}};
    ZGUI::STooltip* tip = MakeTip({ZGUI::STooltip::MainSubTextSuffix, ZGUI::STooltip::ExtTextSuffix,
                                   ZGUI::STooltip::ExtSubTextSuffix});
    tip->setText("Main line");
    // The height with the main text alone. Every case ends with its page emptied, so this value
    // holds as the starting point for the next one.
    const float base = tip->getPixelSize().d_height;
    ASSERT_GT(base, 0.0f);
    for (const Case& c : cases) {
        // Emptying a page that never had a text must also leave it hidden and the tip at its base
        // height.
        ZGUI::Window* page = wm().getWindow(ZGUI::String("tip") + c.suffix);
        (tip->*c.set)("");
        EXPECT_FALSE(page->isVisible(true)) << c.suffix;
        EXPECT_FLOAT_EQ(tip->getPixelSize().d_height, base) << c.suffix;
        (tip->*c.set)("x");
        EXPECT_TRUE(page->isVisible(true)) << c.suffix;
        EXPECT_EQ(page->getText(), "x");
        EXPECT_GT(tip->getPixelSize().d_height, base) << c.suffix;
        // Below the main text.
        EXPECT_FLOAT_EQ(page->getYPosition().d_offset, base - ZGUI::STooltip::Margin);
        (tip->*c.set)("");
        EXPECT_FALSE(page->isVisible(true)) << c.suffix;
        EXPECT_FLOAT_EQ(tip->getPixelSize().d_height, base) << c.suffix;
    }
}

TEST_F(TooltipTest, AMissingPageChangesNothingAndSaysSo)
{
    // No pages at all, so every setter called below looks for a child that is not there.
    ZGUI::STooltip* tip = MakeTip({});
    tip->setText("Main line");
    const ZGUI::Size before = tip->getPixelSize();
    tip->SetExtText("x");
    // A null text for a missing page is accepted as well and leaves the size alone.
    tip->SetMainSubText(nullptr);
    EXPECT_EQ(tip->getPixelSize(), before);
    // The message names both the setter and the full name of the child it looked for.
    EXPECT_TRUE(UiLogged("STooltip::SetExtText: no child window tip__auto_exttext__. "));
}

TEST_F(TooltipTest, TextLaysOutOneSegPerLine)
{
    ZGUI::STooltip* tip = MakeTip({});
    // The height of one line, used below as the unit: a text of three lines must be exactly three
    // times as high.
    tip->setText("<Layout><Seg><E t=text cn=FF4040>Red</E></Seg></Layout>");
    const SLORect one = tip->GetLayout()->GetContentRect(true);
    // A height of zero would make every comparison below hold without proving anything.
    ASSERT_GT(one.h, 0);
    struct Case {
        const char* text;
        // Two Segs in markup count as two lines. Plain text gets a line for each part between line
        // feeds, so two feeds give three lines.
        int lines;
    } const cases[] = {
        {"<Layout><Seg f=left><E t=text cn=FF4040>Red</E></Seg><Seg f=left><E t=text cn=40FF40>Green</E></Seg></Layout>",
         2},
        {"plain one\nplain two\nplain three", 3},
        {"single", 1},
    };
    for (const Case& c : cases) {
        tip->setText(c.text);
        EXPECT_EQ(tip->GetLayout()->GetContentRect(true).h, one.h * c.lines) << c.text;
        // The tip gives back the text as it was set, not the markup made from plain lines.
        EXPECT_EQ(tip->getText(), c.text);
    }
}

TEST_F(TooltipTest, UnclosedMarkupIsLoggedAndTheRestStillWorks)
{
    ZGUI::STooltip* tip = MakeTip({ZGUI::STooltip::ExtTextSuffix});
    tip->setText("<Layout><Seg><E t=text>never closed");
    EXPECT_TRUE(UiLogged("STooltip::setText: the markup gave no text"));
    // Markup that breaks off leaves the main layout empty, but the page set next does not depend
    // on it and still gives the tip a height.
    EXPECT_FALSE(tip->GetLayout()->HasContent());
    tip->SetExtText("still shown");
    EXPECT_TRUE(wm().getWindow("tip__auto_exttext__")->isVisible(true));
    EXPECT_GT(tip->getPixelSize().d_height, 0.0f);
}

TEST_F(TooltipTest, ATouchHeldOnAWindowShowsItsTipAfterTheHoverTimeAndTheLiftHidesIt)
{
    ZGUI::STooltip* tip = MakeTip({});
    // Times in seconds, chosen for pulses of 0.05: the tip should start to show after 0.3 and be
    // fully there 0.1 later.
    tip->setHoverTime(0.3f);
    tip->setFadeTime(0.1f);
    d_system->setDefaultTooltip(tip);
    ZGUI::Window* slot = place("DefaultWindow", "slot", d_sheet, 100, 100, 64, 64);
    slot->setTooltipText("Sword of dawn");
    ZGUI::Window* bare = place("DefaultWindow", "bare", d_sheet, 300, 100, 64, 64);

    d_system->injectTouchDown(1, 300 + 10, 110);  // no tooltip text: nothing counts
    for (int i = 0; i < 10; ++i) d_system->injectTimePulse(0.05f);
    // Ten pulses make 0.5 s, well past the hover time. The window is the target all the same, but
    // having no text it never makes the tip show.
    EXPECT_EQ(tip->getTargetWindow(), bare);
    EXPECT_FLOAT_EQ(tip->getAlpha(), 0.0f);
    d_system->injectTouchUp(1, 310, 110);
    EXPECT_EQ(tip->getTargetWindow(), nullptr);
    EXPECT_FALSE(tip->isVisible(true));

    d_system->injectTouchDown(1, 130, 130);
    EXPECT_EQ(tip->getTargetWindow(), slot);
    // Four pulses come to 0.2 s, still short of the hover time of 0.3.
    for (int i = 0; i < 4; ++i) d_system->injectTimePulse(0.05f);
    EXPECT_EQ(tip->getState(), ZGUI::Tooltip::Inactive);
    // Six more bring the total to 0.5 s, past hover and fade time together, which is 0.4. The
    // alpha must have reached 1 by then.
    for (int i = 0; i < 6; ++i) d_system->injectTimePulse(0.05f);
    EXPECT_EQ(tip->getState(), ZGUI::Tooltip::Active);
    EXPECT_TRUE(tip->isVisible(true));
    EXPECT_FLOAT_EQ(tip->getAlpha(), 1.0f);
    EXPECT_EQ(tip->getText(), "Sword of dawn");
    EXPECT_TRUE(tip->GetLayout()->HasContent());

    d_system->injectTouchUp(1, 130, 130);
    // One pulse of 0.05 is shorter than the fade time, yet the tip is gone after it: lifting the
    // finger hides it without waiting for a fade.
    d_system->injectTimePulse(0.05f);
    EXPECT_EQ(tip->getState(), ZGUI::Tooltip::Inactive);
    EXPECT_FALSE(tip->isVisible(true));
}

// A pointer resting on a slot anywhere on the display: the tip beside it stays whole inside the
// display, also when the pointer is at an edge, the tip is taller than the room on either side of
// it, or the display shrank (a window made smaller) since the pointer was last placed.
TEST_F(TooltipTest, ATipBesideThePointerStaysInsideTheDisplay)
{
    ZGUI::STooltip* tip = MakeTip({});
    // Without a fade the tip reaches its full state within the two pulses sent for each case.
    tip->setFadeTime(0);
    d_system->setDefaultTooltip(tip);
    ZGUI::Window* slot = place("DefaultWindow", "slot", d_sheet, 0, 0, 0, 0);
    // Covers the whole sheet, so that the pointer is over the slot in every case.
    slot->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(1, 0), ZGUI::UDim(1, 0));
    slot->setTooltip(tip);
    struct Case {
        const char* what;
        float x, y;
        float height;  // of the display when the tip shows
        const char* text;
    };
    // Sixteen lines, for the case where the pointer at 420 leaves only 768 - 420 - 24 = 324 pixels
    // below it.
    const char* tall = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16";
    const Case cases[] = {
        {"in the middle", 500, 300, 768, "Sword of dawn"},
        {"at the bottom edge", 500, 760, 768, "Sword of dawn"},
        {"at the right edge", 1020, 300, 768, "Sword of dawn"},
        {"in the bottom right corner", 1023, 767, 768, "Sword of dawn"},
        {"a tall tip low on the display", 500, 420, 768, tall},
        {"the display shrank below the pointer", 500, 760, 540, "Sword of dawn"},
    };
    for (const Case& k : cases) {
        // Full size first, because the case before may have left the display smaller and the
        // pointer has to be placed on the large one. Shrinking comes after that, which in the last
        // case leaves the pointer at 760 on a display 540 high.
        d_system->notifyDisplaySizeChanged(ZGUI::Size(1024, 768));
        ZGUI::MouseCursor::getSingleton().setPosition(ZGUI::Vector2(k.x, k.y));
        d_system->notifyDisplaySizeChanged(ZGUI::Size(1024, k.height));
        slot->setTooltipText(k.text);
        tip->setTargetWindow(slot);
        d_system->injectTimePulse(0.05f);
        d_system->injectTimePulse(0.05f);
        ASSERT_EQ(tip->getState(), ZGUI::Tooltip::Active) << k.what;
        const ZGUI::Rect r = tip->getUnclippedOuterRect();
        EXPECT_GT(r.getHeight(), 10.0f) << k.what;
        EXPECT_GE(r.d_left, 0.0f) << k.what;
        EXPECT_GE(r.d_top, 0.0f) << k.what;
        EXPECT_LE(r.d_right, 1024.0f) << k.what;
        EXPECT_LE(r.d_bottom, k.height) << k.what;
        // Beside the pointer, not over it, where there is room.
        if (k.y + 24 + r.getHeight() <= k.height) {
            EXPECT_FLOAT_EQ(r.d_top, k.y + 24) << k.what;
        }
        // Clearing the target and letting one pulse pass ends this showing, so the next case does
        // not start from a tip that is already active.
        tip->setTargetWindow(nullptr);
        d_system->injectTimePulse(0.05f);
    }
}

// ---- tree -----------------------------------------------------------------------------------------

class TreeTest : public TipTreeFixture {
protected:
    void SetUp() override
    {
        TipTreeFixture::SetUp();
        // Made after the base SetUp, which registers the tree's type and provides the sheet it is
        // placed on.
        d_tree = static_cast<ZGUI::STree*>(place("ZGUI/STree", "tree", d_sheet, 50, 50, 200, 120));
        d_tree->setWindowRenderer("Theme/STree");
        // Three events are recorded from here on. Adding items can put entries into d_ids too,
        // which is why tests clear it before they count.
        count(d_tree, {ZGUI::STree::EventEditTreeItemFinished, ZGUI::EventSelectionChanged,
                       ZGUI::EventListContentsChanged});
    }
    // Adds a new item at the top level or, with a parent, below that item. No test deletes what it
    // gets from here, and none uses an item again after taking it out of the tree.
    ZGUI::STreeItem* Add(const char* text, ZGUI::uint id, ZGUI::TreeItem* parent = nullptr)
    {
        auto* item = new ZGUI::STreeItem(text, id);
        if (parent)
            parent->addItem(item);
        else
            d_tree->addItem(item);
        return item;
    }
    ZGUI::STree* d_tree = nullptr;
};

TEST_F(TreeTest, FinishEditTakesOrRestoresTheTextAndFiresOnlyOnAccept)
{
    // Accepting an edit takes the new text and fires, giving it up keeps the old text in silence,
    // and accepting with no edit under way does nothing.
    struct Case {
        bool editing;
        bool accept;
        const char* text;
        int events;
    } const cases[] = {
        {true, true, "Renamed", 1},
        {true, false, "Realm", 0},
        {false, true, "Realm", 0},
    };
    for (const Case& c : cases) {
        // Each case starts with a fresh tree and no recorded events, so the count belongs to that
        // case alone.
        d_tree->resetList();
        d_ids.clear();
        ZGUI::STreeItem* item = Add("Realm", 7);
        item->SetCanEdit(1);
        if (c.editing) {
            d_tree->StartEdit(item);
            ASSERT_EQ(d_tree->GetEditingItem(), item);
            ASSERT_TRUE(d_tree->getEditbox()->isVisible(true));
            EXPECT_EQ(d_tree->getEditbox()->getText(), "Realm");
            // Typing changes the box only. Whether the item takes the text over is decided by
            // FinishEdit.
            d_tree->getEditbox()->setText("Renamed");
        }
        d_tree->FinishEdit(c.accept);
        EXPECT_EQ(item->getText(), c.text) << c.editing << c.accept;
        EXPECT_EQ(fired(ZGUI::STree::EventEditTreeItemFinished), c.events) << c.editing << c.accept;
        EXPECT_EQ(d_tree->GetEditingItem(), nullptr);
        if (c.editing) {
            EXPECT_FALSE(d_tree->getEditbox()->isVisible(true));
        }
    }
}

TEST_F(TreeTest, EditingNeedsTheCanEditFlagAndEndsWhenTheItemLeaves)
{
    ZGUI::STreeItem* item = Add("Realm", 7);
    // The flag is not set yet, so the call is ignored and no item is being edited.
    d_tree->StartEdit(item);
    EXPECT_EQ(d_tree->GetEditingItem(), nullptr);
    item->SetCanEdit(1);
    // Set before the edit starts and found on the box afterwards. "Realm" has exactly 5 characters
    // and still fits.
    d_tree->SetEditMaxLength(5);
    d_tree->StartEdit(item);
    EXPECT_EQ(d_tree->getEditbox()->getMaxTextLength(), 5u);
    // Taking the item out ends its edit at once. The FinishEdit that follows finds nothing to
    // accept and fires no event.
    d_tree->removeItem(item);
    EXPECT_EQ(d_tree->GetEditingItem(), nullptr);
    EXPECT_FALSE(d_tree->getEditbox()->isVisible(true));
    d_tree->FinishEdit(true);
    EXPECT_EQ(fired(ZGUI::STree::EventEditTreeItemFinished), 0);

    // A destroyed edit box is forgotten; the next edit makes a new one.
    ZGUI::STreeItem* again = Add("Again", 8);
    again->SetCanEdit(1);
    d_tree->StartEdit(again);
    // The box goes while an edit is open. The tree has to forget the box and the edited item
    // together, or the FinishEdit below would read from a destroyed window.
    wm().destroyWindow(d_tree->getEditbox());
    EXPECT_EQ(d_tree->GetEditingItem(), nullptr);
    d_tree->FinishEdit(true);
    d_system->renderGUI();  // the dead pool empties
    d_tree->StartEdit(again);
    ASSERT_NE(d_tree->getEditbox(), nullptr);
    // The same item can be edited again, now in a newly made box.
    EXPECT_EQ(d_tree->GetEditingItem(), again);
}

TEST_F(TreeTest, SelectByIdClearsOtherSelectionsOnlyInASingleSelectionTree)
{
    ZGUI::STreeItem* a = Add("a", 1);
    ZGUI::STreeItem* b = Add("b", 2);
    // Sits below b, so the lookup by ID has to go beyond the top level to reach it.
    ZGUI::STreeItem* deep = Add("deep", 3, b);
    // As a 32-bit unsigned number -5 is 0xFFFFFFFB, the value passed to the calls below.
    deep->SetUserID(-5);  // above 2^31 - 1 as the unsigned argument
    struct Case {
        bool multi;
        bool aStays;
    } const cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        d_tree->setMultiselectEnabled(c.multi);
        // The selections of the case before are cleared first and the recorded events after that,
        // so events from the clearing do not count.
        d_tree->clearAllSelections();
        d_ids.clear();
        d_tree->SetItemSelectStateByID(1, true);
        d_tree->SetItemSelectStateByID(0xFFFFFFFBu, true);
        // Selecting the second item takes the selection away from the first in a single-selection
        // tree and leaves it in the other.
        EXPECT_EQ(a->isSelected(), c.aStays) << c.multi;
        EXPECT_TRUE(deep->isSelected()) << c.multi;
        EXPECT_EQ(d_tree->getLastSelectedItem(), deep);
        // One event for each of the two calls, also where the second call deselects another item
        // along the way.
        EXPECT_EQ(fired(ZGUI::EventSelectionChanged), 2);
        d_tree->SetItemSelectStateByID(0xFFFFFFFBu, false);
        EXPECT_FALSE(deep->isSelected());
        // The last selected item is the one just deselected, so it is forgotten and not replaced
        // by an item that is still selected.
        EXPECT_EQ(d_tree->getLastSelectedItem(), nullptr);
        d_tree->SetItemSelectStateByID(99, true);  // no such id
        // The deselecting made the third event; an ID that no item has adds none.
        EXPECT_EQ(fired(ZGUI::EventSelectionChanged), 3);
    }
    EXPECT_FALSE(b->isSelected());
}

TEST_F(TreeTest, SearchesWalkDepthFirstAndTopLevelLookupsStayOnOneLevel)
{
    // Depth first the items come as x (1), x (11), y (2), x (3), so a search for "x" has to enter
    // the branch before it passes on to the next top item.
    ZGUI::STreeItem* a = Add("x", 1);
    ZGUI::STreeItem* a1 = Add("x", 11, a);  // under a closed branch
    Add("y", 2);
    ZGUI::STreeItem* c = Add("x", 3);
    ZGUI::TreeItem* found = d_tree->FindFirstItemWithAnsiText("x");
    EXPECT_EQ(found, a);
    // The search goes on behind the item passed in, so handing each result back visits every match
    // once and ends with null.
    found = d_tree->FindNextItemWidthAnsiText("x", found);
    EXPECT_EQ(found, a1);
    found = d_tree->FindNextItemWidthAnsiText("x", found);
    EXPECT_EQ(found, c);
    EXPECT_EQ(d_tree->FindNextItemWidthAnsiText("x", found), nullptr);
    EXPECT_EQ(d_tree->FindFirstItemWithAnsiText(nullptr), nullptr);

    EXPECT_EQ(d_tree->FindTopItemWithID(3), c);
    // The ID exists, but one level down, so the lookup at the top does not find it.
    EXPECT_EQ(d_tree->FindTopItemWithID(11), nullptr);
    // With a parent given, the lookup goes through that item's children instead of the top level.
    EXPECT_EQ(d_tree->FindTopItemWithID(11, a), a1);
}

TEST_F(TreeTest, ItemKindsReportTheirTypeAndColumnsComeOnlyFromText)
{
    // The last argument does not disable the item, as the check below shows.
    auto* multi = new ZGUI::SMultiColumnItem("m", 1, nullptr, true);
    EXPECT_FALSE(multi->isDisabled());
    d_tree->addItem(multi);
    d_ids.clear();
    // A null text adds no column, and since nothing changed there is no event either.
    multi->AddColItem(nullptr, 40);
    EXPECT_TRUE(multi->GetColItems().empty());
    EXPECT_EQ(fired(ZGUI::EventListContentsChanged), 0);
    multi->AddColItem("one", 40, 1);
    multi->AddColItem("two", 60);
    ASSERT_EQ(multi->GetColItems().size(), 2u);
    // One event for each column that was really added.
    EXPECT_EQ(fired(ZGUI::EventListContentsChanged), 2);
    EXPECT_TRUE(multi->GetColItems()[0].underline);
    // The item is as wide as its columns together: 40 + 60 = 100.
    EXPECT_FLOAT_EQ(multi->getPixelSize().d_width, 100.0f);
    multi->SetColColor(1, 0x80FF0000u);
    multi->SetColColor(2, 0xFF00FF00u);  // past the last: nothing
    // Columns count from 0, so the colour set for 1 is found on the second one.
    EXPECT_EQ(multi->GetColItems()[1].colours.d_top_left, ZGUI::colour(0x80FF0000u));

    auto* layout = new ZGUI::SLayoutTreeItem("<Layout><Seg><E t=text>rich</E></Seg></Layout>", 2);
    auto* center = new ZGUI::SCenterAlignedTreeItem("mid", 3);
    d_tree->addItem(layout);
    d_tree->addItem(center);
    // The number tells the three kinds apart without a cast.
    EXPECT_EQ(multi->GetType(), 1);
    EXPECT_EQ(layout->GetType(), 2);
    EXPECT_EQ(center->GetType(), 3);
    EXPECT_GT(layout->getPixelSize().d_height, 0.0f);
    // Every kind draws without a look.
    d_tree->invalidate();
    d_system->renderGUI();
    EXPECT_TRUE(UiLogged("SFalTree::render: wlf is null. "));
}

// A column keeps the font its item had when it was added; when that font is destroyed the column
// measures and draws with the item's font as it is then.
TEST_F(TreeTest, ColumnsLetGoOfADestroyedFont)
{
    ZGUI::Font* mono = &ZGUI::FontManager::getSingleton().create("Mono.font", "fonts");
    auto* multi = new ZGUI::SMultiColumnItem("m", 1);
    d_tree->addItem(multi);
    // Set before the column is added, because a column takes over the font its item has at that
    // moment.
    d_tree->setFont(mono);
    multi->AddColItem("one", 40);
    ASSERT_EQ(multi->GetColItems()[0].font, mono);
    // Measured once with Mono, so that anything kept from this measuring would show up after the
    // font is gone.
    multi->getPixelSize();
    ZGUI::FontManager::getSingleton().destroy("Mono");
    const ZGUI::Font* dejaVu = d_system->getDefaultFont();
    // Measuring comes before the check of the column's font. The height must leave room for one
    // line in the font that has taken over.
    EXPECT_GE(multi->getPixelSize().d_height, dejaVu->getLineSpacing(multi->GetColItems()[0].fontSize, 0));
    EXPECT_EQ(multi->GetColItems()[0].font, dejaVu);
    zgui_test::RecordingGeometryBuffer b;
    b.setClippingRegion(ZGUI::Rect(-4096, -4096, 4096, 4096));
    // Drawn straight into a recording buffer, without the tree and its renderer, so the vertices
    // counted below come from this item alone.
    multi->DrawContent(b, ZGUI::Rect(0, 0, 200, 20), 1.0f, nullptr, 1.0f, 0);
    size_t vertices = 0;
    for (const auto& batch : b.d_batches)
        vertices += batch.vertices.size();
    EXPECT_GT(vertices, 0u);
}

}  // namespace

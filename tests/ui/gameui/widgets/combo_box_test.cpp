// The game's combo box over a rendering System whose default font is DejaVu Sans; its children are
// the game's edit box, a drop list drawn by a list renderer whose rows fill the window, and a button.
#include <gtest/gtest.h>

#include "tests/support/zgui_recording_renderer.h"
#include "tests/support/zgui_test_kit.h"
#include "ui/gameui/richtext/lo_types.h"
#include "ui/gameui/widgets/combo_box.h"
#include "ui/gameui/widgets/edit_box.h"
#include "ui/gameui/widgets/fal_module.h"
#include "ui/gameui/widgets/game_window.h"
#include "zgui/event_ids.h"
#include "zgui/font.h"
#include "zgui/glyph_page_cache.h"
#include "zgui/input_event.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"
#include "zgui/elements/listbox.h"

namespace {

// Drives a combo box through its parts: pointer moves over the drop list set the hovered row, a
// press on the read-only edit box opens the list and selects the row with the same text, and
// selection by id copies a row's text into the edit box. SetUp builds the children by hand, has
// the combo box initialise itself from them and then adds three rows. The factories are globals
// because the registration table below points at them. Row colours are read from a recording
// geometry buffer.
ZGUI::SEditBoxFactory g_ComboTestEditFactory;
ZGUI::SComboBoxFactory g_ComboTestComboFactory;
const ZGUI::SWindowFactoryRow kComboRows[] = {{"ZGUI/LayoutEditBox", &g_ComboTestEditFactory},
                                              {"ZGUI/SComboBox", &g_ComboTestComboFactory},
                                              {nullptr, nullptr}};

// Rows laid out over the whole list window.
class WholeListRenderer : public ZGUI::ListboxWindowRenderer {
public:
    static const char* const TypeName;
    explicit WholeListRenderer(const ZGUI::String& type) : ZGUI::ListboxWindowRenderer(type) {}
    void render() override {}
    ZGUI::Rect getListRenderArea() const override
    {
        // With no frame around the rows, row 0 starts at the list's top edge. RowPoint relies on
        // that.
        return ZGUI::Rect(ZGUI::Point(0, 0), d_window->getPixelSize());
    }
};
const char* const WholeListRenderer::TypeName = "Test/WholeList";

class ComboBoxTest : public zgui_test::WidgetFixture {
protected:
    void SetUp() override
    {
        // Set before WidgetFixture::SetUp runs, so that the base setup already finds this module.
        d_rendererModule = &ZGUI::SFalModule::Instance();
        WidgetFixture::SetUp();
        SLOSetCodePage("UTF-8");
        zgui_test::useDejaVuDefaultFont(*d_system);
        ZGUI::SRegisterWindowFactoryRows(kComboRows);
        ZGUI::SFalModule::Instance().registerAllFactories();
        static ZGUI::TplWRFactoryRegisterer<WholeListRenderer> list;
        list.registerFactory();
        d_sheet = wm().createWindow("DefaultWindow", "Sheet");
        d_sheet->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(1, 0), ZGUI::UDim(1, 0));
        d_system->setGUISheet(d_sheet);

        d_combo = static_cast<ZGUI::SComboBox*>(place("ZGUI/SComboBox", "Combo", d_sheet, 100, 50, 200, 200));
        // The children carry the parent's name with an auto suffix. initialiseComponents looks
        // them up by these names, so they must exist before it is called.
        d_edit = static_cast<ZGUI::SEditBox*>(place("ZGUI/LayoutEditBox", "Combo__auto_editbox__", d_combo, 0, 0, 200, 30));
        d_edit->setWindowRenderer("Theme/LayoutEditBox");
        d_list = static_cast<ZGUI::ComboDropList*>(
            place("ZGUI/ComboDropList", "Combo__auto_droplist__", d_combo, 0, 30, 200, 170));
        d_list->setWindowRenderer("Test/WholeList");
        place("ZGUI/PushButton", "Combo__auto_button__", d_combo, 170, 0, 30, 30);
        d_combo->initialiseComponents();
        // The ids are 10, 11 and 12, so id 11 in the selection test means row 1, "beta".
        for (unsigned i = 0; i < 3; ++i) {
            d_rows[i] = ZGUI::SComboBoxItem::CreateComboBoxItem(kTexts[i], 10 + i, nullptr);
            d_combo->addItem(d_rows[i]);
        }
    }
    // The list's row i, at a given height inside it, in screen pixels.
    ZGUI::Vector2 RowPoint(unsigned i, float dy) const
    {
        // The list's top on the screen: the combo box is at y = 50 and the list 30 below that.
        float top = 80;
        for (unsigned k = 0; k < i; ++k)
            top += d_rows[k]->getPixelSize().d_height;
        return ZGUI::Vector2(150, top + dy);
    }
    void MoveOverList(const ZGUI::Vector2& p)
    {
        // Handed straight to the list, so the list need not be open or lie under the pointer for
        // the move to arrive.
        ZGUI::MouseEventArgs e(d_list);
        e.position = p;
        d_list->onMouseMove(e);
    }

    static constexpr const char* kTexts[3] = {"alpha", "beta", "gamma"};
    ZGUI::Window* d_sheet = nullptr;
    ZGUI::SComboBox* d_combo = nullptr;
    ZGUI::SEditBox* d_edit = nullptr;
    ZGUI::ComboDropList* d_list = nullptr;
    ZGUI::SComboBoxItem* d_rows[3] = {};
};

TEST_F(ComboBoxTest, TheHighlightFollowsThePointerFromRowToRowAndForgetsARemovedRow)
{
    // The offsets 1 and 3 used below must both fall inside row 0.
    ASSERT_GT(d_rows[0]->getPixelSize().d_height, 4.0f);
    MoveOverList(RowPoint(0, 1));
    EXPECT_EQ(d_combo->GetHoveredItem(), d_rows[0]);
    EXPECT_EQ(d_rows[0]->GetHovering(), 1u);
    // A redraw between two moves in the same row must not lose the highlight.
    d_sheet->invalidate(true);
    d_system->renderGUI();
    MoveOverList(RowPoint(0, 3));
    EXPECT_EQ(d_combo->GetHoveredItem(), d_rows[0]);
    MoveOverList(RowPoint(1, 1));
    EXPECT_EQ(d_combo->GetHoveredItem(), d_rows[1]);
    EXPECT_EQ(d_rows[0]->GetHovering(), 0u);
    EXPECT_EQ(d_rows[1]->GetHovering(), 1u);

    // The hovered row itself is removed, so the combo box has to drop its pointer to it.
    d_combo->removeItem(d_rows[1]);
    EXPECT_EQ(d_combo->GetHoveredItem(), nullptr);
    d_combo->ClearAllItems();
    EXPECT_EQ(d_combo->getItemCount(), 0u);
}

TEST_F(ComboBoxTest, AReadOnlyBoxWithoutAMatchingRowOpensWithNothingSelected)
{
    // A row is selected beforehand, so the empty selection after the press shows that opening the
    // list cleared it when "zzz" matched nothing.
    d_list->setItemSelectState(d_rows[2], true);
    d_edit->setProperty("EditUseLayout", "True");
    d_edit->Overwrite("zzz");
    d_combo->setReadOnly(true);
    // The point is on the edit box, which covers x 100 to 300 here, and left of the button that
    // starts at 270.
    d_system->injectMousePosition(110, 60);
    d_system->injectMouseButtonDown(ZGUI::LeftButton);
    EXPECT_EQ(d_list->getFirstSelectedItem(), nullptr);
    EXPECT_TRUE(d_list->isVisible());

    // The open list gives up the input first, so that the second press reaches the edit box again.
    d_list->releaseInput();
    d_edit->Overwrite("beta");
    d_system->injectMousePosition(110, 60);
    d_system->injectMouseButtonDown(ZGUI::LeftButton);
    EXPECT_EQ(d_list->getFirstSelectedItem(), d_rows[1]);
}

TEST_F(ComboBoxTest, SelectionByIdAcceptsOnlyAnUnselectedRowAndFillsTheEditBox)
{
    d_edit->setProperty("EditUseLayout", "True");
    count(d_combo, {ZGUI::EventListSelectionAccepted});
    d_combo->SetItemSelectStateByID(11, true);
    EXPECT_TRUE(d_rows[1]->isSelected());
    EXPECT_EQ(d_edit->GetUtf8Text(), "beta");
    EXPECT_EQ(std::string(d_combo->getAnsiText()), "beta");
    // How often the event fires for one selection is left open; the number seen here is the
    // baseline that the two calls without effect must not raise.
    const int accepted = fired(ZGUI::EventListSelectionAccepted);
    EXPECT_GE(accepted, 1);
    // Passing false neither deselects the row nor fires the event, and an id that no row has, like
    // 99 below, does nothing either.
    d_combo->SetItemSelectStateByID(11, false);
    EXPECT_TRUE(d_rows[1]->isSelected());
    EXPECT_EQ(fired(ZGUI::EventListSelectionAccepted), accepted);
    d_combo->SetItemSelectStateByID(99, true);
    EXPECT_EQ(fired(ZGUI::EventListSelectionAccepted), accepted);
}

TEST_F(ComboBoxTest, RowsDrawInTheBoxColoursAndAnOwnerlessRowInWhite)
{
    d_combo->setProperty("ItemNormalColor", "FF00FF00");
    EXPECT_EQ(d_combo->getProperty("ItemNormalColor"), "tl:FF00FF00 tr:FF00FF00 bl:FF00FF00 br:FF00FF00");
    ZGUI::GeometryBuffer& buffer = d_renderer->createGeometryBuffer();
    auto& rec = static_cast<zgui_test::RecordingGeometryBuffer&>(buffer);
    buffer.setClippingRegion(ZGUI::Rect(0, 0, 1000, 1000));
    // Gathers the distinct colours of the vertices drawn for one item. A set with a single member
    // means the whole text was drawn in that colour.
    auto colours = [&](const ZGUI::SComboBoxItem& item) {
        rec.reset();
        const ZGUI::Rect clip(0, 0, 100, 20);
        item.draw(buffer, clip, 1.0f, &clip, 1.0f, 0);
        std::set<ZGUI::argb_t> out;
        for (const auto& b : rec.d_batches)
            for (const auto& v : b.vertices)
                out.insert(v.colour_val.getARGB());
        return out;
    };
    EXPECT_EQ(colours(*d_rows[0]), (std::set<ZGUI::argb_t>{0xFF00FF00u}));
    // This row was never added to a combo box, so it has no box to take its colour from and falls
    // back to white.
    ZGUI::SComboBoxItem ownerless("xyz");
    EXPECT_EQ(colours(ownerless), (std::set<ZGUI::argb_t>{0xFFFFFFFFu}));
    d_renderer->destroyGeometryBuffer(buffer);
}

}  // namespace

// The game's tables, trees and tooltips as scripts see them: the toolkit package, then GameUI, on
// the program's module over a rendering System with the game's window types and renderers and a
// DejaVu default font.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tests/support/lua_case_kit.h"
#include "tests/bindings/ui/lua_binding_fixture.h"
#include "bindings/ui/game_ui_packages.h"
#include "ui/gameui/richtext/lo_types.h"
#include "ui/gameui/widgets/edit_box.h"
#include "ui/gameui/widgets/fal_module.h"
#include "ui/gameui/widgets/game_window.h"
#include "ui/gameui/widgets/table.h"
#include "ui/gameui/widgets/table_item.h"
#include "ui/gameui/widgets/tooltip.h"
#include "ui/gameui/widgets/tree.h"
#include "zgui/font.h"
#include "zgui/glyph_page_cache.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace {

using znvtest::LuaCase;

// The factories are file-scope objects because the rows below hold their addresses and each test's
// SetUp registers those rows again.
ZGUI::STableFactory g_TtTable;
ZGUI::STreeFactory g_TtTree;
ZGUI::STooltipFactory g_TtTip;
ZGUI::STooltipPageFactory g_TtTipPage;
ZGUI::SEditBoxFactory g_TtEdit;
// The row of nulls marks the end of the list, as no count is passed along with it. A new widget
// type goes in front of that row.
const ZGUI::SWindowFactoryRow kTtRows[] = {
    {ZGUI::STable::WidgetTypeName, &g_TtTable},     {ZGUI::STree::WidgetTypeName, &g_TtTree},
    {ZGUI::STooltip::WidgetTypeName, &g_TtTip},     {ZGUI::STooltipPage::WidgetTypeName, &g_TtTipPage},
    {ZGUI::SEditBox::WidgetTypeName, &g_TtEdit},    {nullptr, nullptr},
};

// Globals T and T2 (200 x 300 tables at (100, 50) with two half-width columns and 30-pixel lines),
// TR (tree), TIP (tooltip with a main sub-text page) and a window "Cell" for window items;
// count(w, ids...) gives a table of how often each event fired.
class TablesTreesTest : public zgui_test::LuaBindingFixture {
protected:
    // The order matters: window types and renderers are registered before the first widget is
    // made, the sheet exists before Place attaches children to it, and the GameUI package is open
    // before objects are pushed under its type names.
    void SetUp() override
    {
        // Chosen before the base SetUp runs, so that what it sets up already uses the game's
        // renderer module.
        d_rendererModule = &ZGUI::SFalModule::Instance();
        LuaBindingFixture::SetUp();
        // The rich text layout and the System each have their own code page setting, and the two
        // are kept the same so that text is read alike in both.
        SLOSetCodePage("UTF-8");
        d_system->d_codePage = "UTF-8";
        zgui_test::useDejaVuDefaultFont(*d_system);
        ZGUI::SRegisterWindowFactoryRows(kTtRows);
        ZGUI::SFalModule::Instance().registerAllFactories();
        ASSERT_EQ(tolua_GameUI_open(L), 1);

        m_Sheet = wm().createWindow("DefaultWindow", "W");
        // The sheet starts at (0, 0) and is sized in pixels, so the offsets given to Place are
        // also screen positions. The hit tests on the table count on that.
        m_Sheet->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(0, 800), ZGUI::UDim(0, 600));
        d_system->setGUISheet(m_Sheet);
        m_Table = MakeTable("T");
        m_Other = MakeTable("T2");
        m_Tree = static_cast<ZGUI::STree*>(Place(ZGUI::STree::WidgetTypeName, "TR", 400, 50, 200, 120));
        m_Tree->setWindowRenderer("Theme/STree");
        m_Tip = static_cast<ZGUI::STooltip*>(wm().createWindow(ZGUI::STooltip::WidgetTypeName, "TIP"));
        m_Tip->setWindowRenderer("Theme/GameTooltip");
        // The page is named after its tooltip plus the suffix for the main sub-text. The look
        // would normally supply it, but here it is made by hand, and SetMainSubText is later
        // expected to fill, show and hide this window.
        m_SubPage = wm().createWindow(ZGUI::STooltipPage::WidgetTypeName,
                                      ZGUI::String("TIP") + ZGUI::STooltip::MainSubTextSuffix);
        m_SubPage->setWindowRenderer("Theme/GameTooltipPage");
        m_Tip->addChildWindow(m_SubPage);
        m_Sheet->addChildWindow(m_Tip);
        // Needs no member of its own, since the window item case finds it by name through the
        // window manager.
        Place("DefaultWindow", "Cell", 0, 0, 10, 10);
        Push(m_Table, "T", "ZGUI::STable");
        Push(m_Other, "T2", "ZGUI::STable");
        Push(m_Tree, "TR", "ZGUI::STree");
        Push(m_Tip, "TIP", "ZGUI::STooltip");
        // Each handler closes over the table c that its call of count returned, so the numbers go
        // on rising after the chunk ends. Nothing unsubscribes: a second count on the same window
        // starts a new table while the old handlers keep adding to theirs.
        ASSERT_EQ(run("function count(w, ...) "
                      "  local c = {} "
                      "  for _, id in ipairs({...}) do "
                      "    c[id] = 0 "
                      "    w:subscribeEvent(id, function(e) c[id] = c[id] + 1 end) "
                      "  end "
                      "  return c "
                      "end"),
                  "");
    }

    static ZGUI::WindowManager& wm() { return ZGUI::WindowManager::getSingleton(); }
    // The scale parts are 0, so x, y, w and h are plain pixels. The window becomes a child of
    // m_Sheet, which therefore has to exist already.
    ZGUI::Window* Place(const char* type, const char* name, float x, float y, float w, float h)
    {
        ZGUI::Window* window = wm().createWindow(type, name);
        window->setArea(ZGUI::UDim(0, x), ZGUI::UDim(0, y), ZGUI::UDim(0, w), ZGUI::UDim(0, h));
        m_Sheet->addChildWindow(window);
        return window;
    }
    // The table's parts as its look would make them.
    ZGUI::STable* MakeTable(const char* name)
    {
        // Both tables are placed over the same area. This does no harm to the position cases,
        // because they ask a given table directly and do not go through the sheet.
        auto* table = static_cast<ZGUI::STable*>(Place(ZGUI::STable::WidgetTypeName, name, 100, 50, 200, 300));
        const ZGUI::String base(name);
        // Part names are the table's name plus a fixed suffix, which is why cases expect
        // T__auto_container__ for table T. Scale 1 with offset 0 makes the container fill the
        // table.
        ZGUI::Window* container = wm().createWindow("DefaultWindow", base + ZGUI::STable::ContainerNameSuffix);
        container->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(1, 0), ZGUI::UDim(1, 0));
        table->addChildWindow(container);
        for (const char* suffix : {ZGUI::STable::HScrollbarNameSuffix, ZGUI::STable::VScrollbarNameSuffix})
            table->addChildWindow(wm().createWindow("ZGUI/Scrollbar", base + suffix));
        // Called once the container and both scroll bars are attached, so the table can pick up
        // its parts. The column setup follows.
        table->initialiseComponents();
        // The count comes before the widths, because a width set for a column that does not exist
        // is ignored. Half of 200 pixels gives each column 100.
        table->SetColumnNum(2);
        table->SetColumnWidth(0, 0.5f, 0);
        table->SetColumnWidth(1, 0.5f, 0);
        table->SetLineHeight(0, 30);
        return table;
    }
    // Lua does not take ownership of the object. The pointer arrives as void*, so nothing checks
    // it against the type name: the caller has to pass the address of exactly the type it names.
    void Push(void* object, const char* global, const char* type)
    {
        tolua_pushusertype(L, object, type);
        lua_setglobal(L, global);
    }
    // Reads the C++ pointer out of a global's userdata, or null if the global is nil. T is not
    // checked against the type the object was pushed as. The pop leaves the stack as it was, and
    // the object stays with its owner.
    template <class T>
    T* Global(const char* name)
    {
        lua_getglobal(L, name);
        T* p = static_cast<T*>(tolua_tousertype(L, -1, nullptr));
        lua_pop(L, 1);
        return p;
    }
    void check(const std::vector<LuaCase>& cases) { znvtest::LuaCheckCases(L, cases); }
    // The texts of column 0 line by line, "-" for a line without an item there.
    std::vector<std::string> Column0() const
    {
        std::vector<std::string> texts;
        for (ZGUI::uint i = 0; i < m_Table->GetLineCount(); ++i) {
            const ZGUI::STableItem* item = m_Table->GetItemAtIdx(i, 0);
            texts.push_back(item ? item->GetAnsiText() : "-");
        }
        return texts;
    }

    ZGUI::Window* m_Sheet = nullptr;
    ZGUI::STable* m_Table = nullptr;
    // Set to null by the test that destroys this table.
    ZGUI::STable* m_Other = nullptr;
    ZGUI::STree* m_Tree = nullptr;
    ZGUI::STooltip* m_Tip = nullptr;
    ZGUI::Window* m_SubPage = nullptr;
};

// The chunks build on each other through globals: L0 is the only line of T up to the window item
// case, A is the replaced text item, B the one that took its place and IMG the image item beside
// it.
TEST_F(TablesTreesTest, TableLinesItemsAndMakers)
{
    check({
        {"empty table", "return T:GetSelectedLineIdx(), T:GetLineCount(), T:GetSelectedLine()", "0,0,nil", nullptr},
        {"nil text makes nothing", "return ZGUI.CreateTableTextItem(nil), ZGUI.CreateTableTextItemBase(nil)", "nil,nil",
         nullptr},
        {"image name comes back", "IMG, NAME = ZGUI.CreateTableImageItem('img') return tolua.type(IMG), NAME",
         "ZGUI::STableImageItem,img", nullptr},
        {"text item", "L0 = T:AddLine() A = ZGUI.CreateTableTextItem('alpha') "
                      "return tolua.type(A), T:SetItem(A, L0, 0), A:GetAnsiText(), rawequal(L0:GetItem(0), A)",
         "ZGUI::STableTextItem,nil,alpha,true", nullptr},
        {"the previous item comes back without owner",
         "B = ZGUI.CreateTableTextItemBase('beta', 4) local old = T:SetItem(B, L0, 0) "
         "return rawequal(old, A), old:GetOwnerWindow(), B:GetOwnerWindow():getName()",
         "true,nil,T__auto_container__", nullptr},
        {"a line of another table", "OL = T2:AddLine() return T:SetItem(A, OL, 0), OL:GetItem(0), A:GetOwnerWindow()",
         "nil,nil,nil", nullptr},
        {"nil item or line", "return T:SetItem(nil, L0, 1), T:SetItem(A, nil, 1), L0:GetItem(1)", "nil,nil,nil",
         nullptr},
        {"image and nil texts", "T:SetItemAtIdx(IMG, 1, 0) A:SetAnsiText(nil) A:SetTextColor(nil) "
                                "return IMG:SetImage('set:S image:I'), IMG:GetImage(), A:GetAnsiText()",
         "set:S image:I,set:S image:I,alpha", nullptr},
        {"items by position", "return rawequal(T:GetItemAtPos(110, 60), B), rawequal(T:GetItemAtPos(210, 60), IMG), "
                              "T:GetItemAtPos(1, 1), T:GetItemAtPos(110, 200), T:GetLineAtPos(nil)",
         "true,true,nil,nil,nil", nullptr},
        {"a vector is no point", "T:GetItemAtPos(ZGUI.Vector2(1, 1))", nullptr, "error in function 'GetItemAtPos'."},
        {"a text is no point", "T:GetItemAtPos('a')", nullptr, "error in function 'GetItemAtPos'."},
        {"window items", "local none, name = ZGUI.CreateTableWindowItem('NoSuchWindow', 0) "
                         "W1 = ZGUI.CreateTableWindowItem(ZGUI.WindowManager:getSingleton():getWindow('Cell'), 0) "
                         "local line = T:AddLine() T:SetItem(W1, line, 1) "
                         "T:SetItem(ZGUI.CreateTableLayoutItem(), line, 0) "
                         "return none, name, ZGUI.CreateTableWindowItem(nil, 1), W1:GetWndName(), tolua.type(W1)",
         "nil,NoSuchWindow,nil,Cell,ZGUI::STableWindowItem", nullptr},
        {"line height as a copy", "local h = T:GetLineHeight() T:SetLineHeight(0, 40) "
                                  "return tolua.type(h), h.offset, T:GetLineHeight().offset, T:GetLineAbsHeight()",
         "const ZGUI::UDim,30,40,40", nullptr},
    });
    // The replaced item and the table item placed nowhere belong to no one.
    delete Global<ZGUI::STableItem>("A");
    const auto* base = dynamic_cast<const ZGUI::STableTextItemBase*>(m_Table->GetItemAtIdx(0, 0));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->GetHorzFormat(), 4);
    EXPECT_EQ(base->GetVertFormat(), 1);
    // T refused to put A on a line of T2, and the C++ side agrees that nothing arrived there.
    EXPECT_EQ(m_Other->GetItemAtIdx(0, 0), nullptr);
}

TEST_F(TablesTreesTest, TableLinesColumnsAndSelection)
{
    // GetColumn gives a const pointer while tolua wants a plain one. The column still belongs to
    // the table, and COL is used just in the first cases, ahead of the ones that change the number
    // of columns.
    tolua_pushusertype(L, const_cast<ZGUI::STableColumn*>(m_Table->GetColumn(0)), "ZGUI::STableColumn");
    lua_setglobal(L, "COL");
    // A quarter of 200 is 50; with the first column at 30 the total is 30 + 100 = 130. No
    // selection is reported as the line count, so with two lines ClearSelection leaves index 2.
    // Key 63 is EventSelectionChanged: selecting the same line again adds nothing, nor does
    // clearing or an unknown id. The id 4000000000 is above the signed 32-bit range, so ids have
    // to stay unsigned.
    check({
        {"width by reference", "local w = COL.width w.scale = 0.25 return T:GetColAbsWidth(0)", "50", nullptr},
        {"width assigned", "COL.width = ZGUI.UDim(0, 30) return T:GetColAbsWidth(0), T:GetTotalItemsWidth()", "30,130",
         nullptr},
        {"width takes only a UDim", "COL.width = 5", nullptr, "invalid type in variable assignment."},
        {"width self check", "rawget(ZGUI.STableColumn, '.get').width(nil)", nullptr,
         "invalid 'self' in accessing variable 'Width'"},
        {"selection", "c = count(T, ZGUI.EventSelectionChanged) L0 = T:AddLine() L1 = T:AddLine() "
                      "T:SetSelectedLine(L1) T:SetSelectedLine(L1) "
                      "return c[63], T:GetSelectedLineIdx(), L1.m_Selected, L0.m_Selected",
         "1,1,1,0", nullptr},
        {"the flag alone does not tell the table", "L1.m_Selected = 0 return T:GetSelectedLineIdx(), L1.m_Selected",
         "1,0", nullptr},
        {"clear without an event", "T:ClearSelection() return c[63], T:GetSelectedLineIdx()", "1,2", nullptr},
        {"by id", "L0:SetID(4000000000) T:SetSelectedLineByID(4000000000) T:SetSelectedLineByID(9) "
                  "return T:GetSelectedLineIdx(), rawequal(T:GetLineByID(4000000000), L0), c[63]",
         "0,true,2", nullptr},
        {"lines in and out", "local r = T:RemoveLineByIdx(0) local none = T:RemoveLineByIdx(5) "
                             "T:InsertLine(1, r) T:InsertLine(9, r) "
                             "return none, T:GetLineCount(), rawequal(T:GetLineAtIdx(1), r), T:InsertNewLine(7)",
         "nil,2,true,nil", nullptr},
        {"delete by id and index", "T:InsertNewLine(0):SetID(12) T:RemoveLineByID(12) T:DeleteLineByIdx(1) "
                                   "return T:GetLineCount(), T:GetSelectedLineIdx()",
         "1,1", nullptr},
        {"columns", "T:SetColumnNum(3) T:AddColumn(ZGUI.UDim(0, 10)) T:SetColumnWidth(9, 1, 1) "
                    "return T:GetColCount(), T:GetColAbsWidth(3), T:GetColAbsWidth(9)",
         "4,10,0", nullptr},
        {"tooltip and hover", "L1:SetLineTooltipText(string.rep('a', 3000)) L1:SetCanBeHover(false)", "", nullptr},
        {"front brush", "T:SetFrontBrush(2) T:SetDrawHorzLine(1) T:SetHorzLineImage('set:S image:I') "
                        "return T:IsFrontBrush(), T:GetContainer():getName(), tolua.type(T:GetVScrollbar())",
         "2,T__auto_container__,ZGUI::Scrollbar", nullptr},
        {"selected colours as a copy", "local s = T:GetSelectedColor() T:SetSelectedColor(ZGUI.ColourRect("
                                       "ZGUI.colour(0, 1, 0, 1))) "
                                       "return tolua.type(s), s.top_left:getGreen(), "
                                       "T:GetSelectedColor().top_left:getGreen()",
         "const ZGUI::ColourRect,0,1", nullptr},
        {"no self", "ZGUI.STable.GetSelectedLineIdx(nil)", nullptr, "invalid 'self' in function 'GetSelectedLineIdx'"},
        {"extra argument", "T:GetSelectedLineIdx(1)", nullptr, "error in function 'GetSelectedLineIdx'."},
        {"no line self", "ZGUI.STableLine.GetItem(nil, 0)", nullptr, "invalid 'self' in function 'GetItem'"},
    });
    // L1 is the line still in the table: L0 was taken out, put back at index 1 and then deleted
    // there.
    ZGUI::STableLine* line = Global<ZGUI::STableLine>("L1");
    ASSERT_NE(line, nullptr);
    // Of the 3000 characters 2047 are kept, so longer tooltip texts are cut and not refused.
    EXPECT_EQ(std::strlen(line->GetLineTooltipText()), 2047u);
    EXPECT_TRUE(line->HasTooltip());
    EXPECT_FALSE(line->CanBeHover());
    // The script passed the number 1 and C++ sees a true flag, whereas the front brush value 2
    // came back to the script as 2.
    EXPECT_TRUE(m_Table->IsDrawHorzLine());
    EXPECT_EQ(m_Table->GetHorzLineImage(), "set:S image:I");
}

// What a script read of a table stays readable after the table is destroyed, and the script's
// copies are freed by the collector.
TEST_F(TablesTreesTest, LineHeightAndSelectedColoursOutliveTheTable)
{
    // H and S have to be copies owned by Lua. Were they references into T2, the reads after its
    // destruction would touch freed memory.
    ASSERT_EQ(run("T2:SetLineHeight(0.25, 12) H = T2:GetLineHeight() S = T2:GetSelectedColor()"), "");
    wm().destroyWindow(m_Other);
    // destroyWindow may leave the window waiting in the dead pool, so the pool is emptied to make
    // sure that the table is gone before the copies are read.
    wm().cleanDeadPool();
    m_Other = nullptr;
    // Two collections are run because Lua calls the finalizer of a userdata in one cycle and
    // releases its memory in a later one. Reading 30 from T afterwards shows that the other table
    // was not affected.
    check({
        {"the copies", "return H.scale, H.offset, S.top_left:getGreen(), S.bottom_right:getAlpha()", "0.25,12,0,1",
         nullptr},
        {"collected", "H = nil S = nil collectgarbage() collectgarbage() return T:GetLineHeight().offset", "30",
         nullptr},
    });
}

// Equal texts, lines without an item and a second sort: the order is a valid one each time.
TEST_F(TablesTreesTest, SortByColumnWithEqualTexts)
{
    // The empty text stands for a line that gets no item, here the fourth of eight. The other
    // seven hold three a, three b and one c, so the comparison meets equal texts as well as a
    // missing item.
    ASSERT_EQ(run("for i, t in ipairs({'b', 'a', 'b', '', 'a', 'b', 'c', 'a'}) do "
                  "  local line = T:AddLine() line:SetID(i) "
                  "  if t ~= '' then T:SetItem(ZGUI.CreateTableTextItem(t), line, 0) end "
                  "end "
                  "T:SortByCol(0)"),
              "");
    const std::vector<std::string> once = Column0();
    ASSERT_EQ(once.size(), 8u);
    // The line without an item is expected in front, so the checks on order start at the second
    // entry.
    EXPECT_EQ(once.front(), "-");
    std::vector<std::string> sorted(once.begin() + 1, once.end());
    std::vector<std::string> ascending = sorted;
    std::sort(ascending.begin(), ascending.end());
    std::vector<std::string> descending(ascending.rbegin(), ascending.rend());
    // Either direction is accepted, so the test does not fix which one SortByCol uses; a mixed
    // order fails and prints the texts.
    EXPECT_TRUE(sorted == ascending || sorted == descending) << testing::PrintToString(once);
    // Sorting the same column again must not reverse it, and column 7 of a two-column table must
    // change nothing. Column0 compares texts alone, so lines with equal texts could trade places
    // unnoticed.
    ASSERT_EQ(run("T:SortByCol(0) T:SortByCol(7)"), "");
    EXPECT_EQ(Column0(), once);
}

// A table line or item that the table destroys stops answering scripts that still hold it, and an
// object later made at the freed address is seen as what it is, not as the freed kind.
TEST_F(TablesTreesTest, FreedTablePartsRaiseTheSelfError)
{
    // Two ways for parts to die: DeleteLineByIdx(0) takes DL together with its item DA, and
    // ClearAllItems takes the remaining line RL with RI. The script's globals still hold all four
    // userdata.
    ASSERT_EQ(run("DL = T:AddLine() DA = ZGUI.CreateTableTextItem('gone') T:SetItem(DA, DL, 0) "
                  "RL = T:AddLine() RI = ZGUI.CreateTableImageItem('img') T:SetItem(RI, RL, 1) "
                  "T:DeleteLineByIdx(0) T:ClearAllItems()"),
              "");
    // The message is the one a nil self gets, so a freed object behaves like no object. Calling
    // through ZGUI.STableItem shows that a base's function is guarded in the same way.
    check({
        {"the deleted line", "DL:GetID()", nullptr, "invalid 'self' in function 'GetID'"},
        {"its item", "DA:GetAnsiText()", nullptr, "invalid 'self' in function 'GetAnsiText'"},
        {"its item by a base's member", "ZGUI.STableItem.GetID(DA)", nullptr, "invalid 'self' in function 'GetID'"},
        {"a cleared line", "RL:SetCanBeHover(true)", nullptr, "invalid 'self' in function 'SetCanBeHover'"},
        {"a cleared image item", "RI:SetSize(1, 1)", nullptr, "invalid 'self' in function 'SetSize'"},
        {"new parts are their own", "N = ZGUI.CreateTableImageItem('n') NL = T:AddLine() T:SetItem(N, NL, 0) "
                                    "return tolua.type(N), tolua.type(NL:GetItem(0)), NL:GetItem(0):GetImage()",
         "ZGUI::STableImageItem,ZGUI::STableImageItem,n", nullptr},
    });

    // The same address again, made deterministic: a text item dies and an image item takes its place.
    alignas(std::max_align_t) unsigned char slot[sizeof(ZGUI::STableTextItem) + sizeof(ZGUI::STableImageItem)];
    // Placement new puts the item in the local buffer, so the next object is sure to get the same
    // address, which the heap would not promise.
    auto* text = new (slot) ZGUI::STableTextItem();
    Push(text, "OLD", "ZGUI::STableTextItem");
    // Just the destructor runs and no memory is freed. It has to be enough to cut OLD off from its
    // object.
    text->~STableTextItem();
    auto* image = new (slot) ZGUI::STableImageItem();
    // The cast comes first because Push takes void* and the address must be that of the named
    // base. The base name is used on purpose: a leftover entry for the text item at this address
    // would show up as the wrong type in the cases below.
    Push(static_cast<ZGUI::STableItem*>(image), "NEW", "ZGUI::STableItem");
    check({
        {"the freed kind is gone", "OLD:SetFontSize(3)", nullptr, "invalid 'self' in function 'SetFontSize'"},
        {"the base kind is seen", "NEW:SetID(7) return tolua.type(NEW), NEW:GetID(), rawequal(NEW, OLD)",
         "ZGUI::STableItem,7,false", nullptr},
    });
    // The object lives in a local buffer, so it is ended by its destructor and must not be
    // deleted.
    image->~STableImageItem();
    check({{"the second one too", "NEW:GetID()", nullptr, "invalid 'self' in function 'GetID'"}});
}

// The game tree's item kinds and the game tooltip (with its pages) die through the toolkit's own
// notes: scripts holding them by their game type get the self error too.
TEST_F(TablesTreesTest, FreedTreeItemsAndTooltipRaiseTheSelfError)
{
    // GI dies by being removed from the tree on its own, GM and GC when the whole list is reset.
    // Auto-deletion is on by default for such items, so the tree frees them in both cases.
    ASSERT_EQ(run("GI = ZGUI.CreateSTreeItem('a', 5) GM = ZGUI.CreateSMultiColumnItem('m', 6, nil, false) "
                  "GC = ZGUI.CreateCenterAlignedTreeItem('c', 7, nil, false) "
                  "TR:addItem(GI) TR:addItem(GM) TR:addItem(GC) TR:removeItem(GI) TR:resetList()"),
              "");
    // m_Tip is not used again after this. The dead pool is emptied so that the tooltip is gone
    // before the script calls it.
    wm().destroyWindow(m_Tip);
    wm().cleanDeadPool();
    // The last row makes a fresh item after the others died: it must carry its own type and answer
    // kind 1, whatever address it was given.
    check({
        {"a tree item", "GI:SetUserID(1)", nullptr, "invalid 'self' in function 'SetUserID'"},
        {"a multi-column item", "GM:AddColItem('x', 2)", nullptr, "invalid 'self' in function 'AddColItem'"},
        {"a centre-aligned item", "GC:GetType()", nullptr, "invalid 'self' in function 'GetType'"},
        {"the tooltip", "TIP:SetMainSubText('x')", nullptr, "invalid 'self' in function 'SetMainSubText'"},
        {"a new item is its own", "NI = ZGUI.CreateSMultiColumnItem('n', 1, nil, false) TR:addItem(NI) "
                                  "return tolua.type(NI), TR:FindTopItemWithID(1):GetType()",
         "ZGUI::SMultiColumnItem,1", nullptr},
    });
}

// The globals made here, such as I, M, CH, LY and CA, are used by later rows and by the C++ checks
// that follow, so the order of the blocks matters.
TEST_F(TablesTreesTest, TreeItemsAndTooltip)
{
    check({
        {"a string is no ZGUI.String", "TIP:setText('x')", nullptr, "error in function 'setText'."},
        {"a ZGUI.String sets", "TIP:setText(ZGUI.String('x')) return TIP:getAnsiText()", "x", nullptr},
        {"float flag", "TIP:SetFloat(2) return TIP:IsFloat()", "2", nullptr},
        {"sub text shown", "TIP:SetMainSubText('sub')", "", nullptr},
    });
    EXPECT_TRUE(m_SubPage->isVisible(true));
    EXPECT_EQ(m_SubPage->getText(), "sub");
    // An empty text hides the page again, so the script needs no separate call for that.
    check({{"sub text hidden", "TIP:SetMainSubText('')", "", nullptr}});
    EXPECT_FALSE(m_SubPage->isVisible(true));

    check({
        {"kinds", "I = ZGUI.CreateSTreeItem('a', 5) M = ZGUI.CreateSMultiColumnItem('t', 1, nil, true) "
                  "LY = ZGUI.CreateLayoutTreeItem('lay', 2) CA = ZGUI.CreateCenterAlignedTreeItem('c', 3, nil, true) "
                  "return I:GetType(), M:GetType(), LY:GetType(), CA:GetType(), ZGUI.ZNV_TreeItemType_Layout, "
                  "ZGUI.ZNV_TreeItemType_Num",
         "0,1,2,3,2,4", nullptr},
        {"flags", "return M:isDisabled(), CA:isDisabled(), I:isAutoDeleted(), tolua.type(M)",
         "false,true,true,ZGUI::SMultiColumnItem", nullptr},
        {"areas come back", "return I:SetBrushArea('{{0,1},{0,2},{1,-3},{1,-4}}'), I:SetFrameArea('junk')",
         "{{0,1},{0,2},{1,-3},{1,-4}},junk", nullptr},
        {"fields", "I:SetUserID(-7) local u = I:GetUserID() I:SetUserID(5) I:SetCanEdit(1) I:SetFontSize(300) "
                   "I:SetBtnOffset(1, 2) I:SetUnderline(1) I:SetTextOffset(3, 4) I:Open() "
                   "return u, I:GetCanEdit()",
         "-7,1", nullptr},
        {"columns", "M:AddColItem('x', 20) M:AddColItem(nil, 5) M:SetColColor(0, 0xFF00FF00) M:SetColColor(9, 0)",
         "", nullptr},
        {"top level only", "TR:addItem(I) CH = ZGUI.CreateSTreeItem('child', 8) I:addItem(CH) TR:addItem(M) "
                           "return TR:FindTopItemWithID(8), rawequal(TR:FindTopItemWithID(8, I), CH), "
                           "rawequal(TR:FindTopItemWithID(5), I)",
         "nil,true,true", nullptr},
        {"by text", "return rawequal(TR:FindFirstItemWithAnsiText('child'), CH), TR:FindFirstItemWithAnsiText(nil), "
                    "TR:FindNextItemWidthAnsiText('child', CH), TR:GetHoverItem()",
         "true,nil,nil,nil", nullptr},
        {"select by id", "c = count(TR, ZGUI.EventSelectionChanged) TR:SetItemSelectStateByID(8, true) "
                         "return CH:isSelected(), c[63] > 0",
         "true,true", nullptr},
        {"edit box", "TR:SetEditMaxLength(16) TR:SetSwitchEdit(true) TR:SetIsDrawHover(1) "
                     "return tolua.type(TR:getEditbox())",
         "ZGUI::SEditBox", nullptr},
        {"no self", "ZGUI.STreeItemBase.GetType(nil)", nullptr, "invalid 'self' in function 'GetType'"},
        {"the disabled flag is a boolean", "ZGUI.CreateSMultiColumnItem('t', 1, nil, 1)", nullptr,
         "error in function 'CreateSMultiColumnItem'."},
    });
    auto* item = Global<ZGUI::STreeItem>("I");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->getIsOpen());
    // The four pairs are scale and offset for left, top, right and bottom. The second pair {0,2}
    // gives the top offset 2, and the third {1,-3} gives the right offset -3.
    const ZGUI::URect& brush = item->GetBrushArea();
    EXPECT_FLOAT_EQ(brush.d_min.d_y.d_offset, 2.0f);
    EXPECT_FLOAT_EQ(brush.d_max.d_x.d_offset, -3.0f);
    const auto* multi = Global<ZGUI::SMultiColumnItem>("M");
    // One column, because AddColItem with a nil text added nothing and the colour for column 9 was
    // ignored. In 0xFF00FF00 the green byte is FF, which becomes 1.0, and red is 0.
    ASSERT_EQ(multi->GetColItems().size(), 1u);
    EXPECT_FLOAT_EQ(multi->GetColItems()[0].colours.d_top_left.getGreen(), 1.0f);
    EXPECT_FLOAT_EQ(multi->GetColItems()[0].colours.d_top_left.getRed(), 0.0f);

    // An edit kept or given up from the script.
    auto* child = Global<ZGUI::STreeItem>("CH");
    // Editing is allowed on the item before StartEdit, and the ASSERT stops the test if the edit
    // did not begin, since the checks after it would mean nothing.
    child->SetCanEdit(1);
    m_Tree->StartEdit(child);
    ASSERT_EQ(m_Tree->GetEditingItem(), child);
    m_Tree->getEditbox()->setText("Renamed");
    // Key 179 is SUIE_EditTreeItemFinished. Giving up fires no event, and the text typed into the
    // edit box never reaches the item.
    check({{"given up", "c = count(TR, ZGUI.SUIE_EditTreeItemFinished) TR:FinishEdit(false) return c[179]", "0",
            nullptr}});
    EXPECT_EQ(child->getText(), "child");
    m_Tree->StartEdit(child);
    m_Tree->getEditbox()->setText("Renamed");
    // The second FinishEdit finds no edit in progress and fires nothing, so the count is 1. It is
    // the same table c as before, whose handler is still subscribed.
    check({{"kept", "TR:FinishEdit(true) TR:FinishEdit(true) return c[179]", "1", nullptr}});
    EXPECT_EQ(child->getText(), "Renamed");

    // LY and CA were never added to the tree, so nobody else frees them. I, CH and M belong to the
    // tree and must not be deleted here.
    delete Global<ZGUI::SLayoutTreeItem>("LY");
    delete Global<ZGUI::SCenterAlignedTreeItem>("CA");
}

}  // namespace

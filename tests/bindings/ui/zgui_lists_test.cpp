// List and tree items, list boxes, combo boxes and trees as scripts see them, reached through the
// window casts of the toolkit package; items freed by their lists stop answering scripts.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <string>

#include "tests/bindings/ui/lua_binding_fixture.h"
#include "zgui/font.h"
#include "zgui/widgets.h"
#include "zgui/window_manager.h"
#include "zgui/window_renderer.h"

namespace {

// Rows are laid out over the whole window.
class ListsAreaRenderer : public ZGUI::ListboxWindowRenderer {
public:
    // This text links the class to the lists that use it: SetUp registers a factory for the class,
    // and makeList passes the same name to setWindowRenderer.
    static const char* const TypeName;
    explicit ListsAreaRenderer(const ZGUI::String& type) : ZGUI::ListboxWindowRenderer(type) {}
    // The scrollbars take nothing off this area, so a list box set to a height of 10 has a view of
    // exactly 10. The positions expected in ListboxScrolls rest on that.
    ZGUI::Rect getListRenderArea() const override { return ZGUI::Rect(ZGUI::Vector2(0, 0), d_window->getPixelSize()); }
};
const char* const ListsAreaRenderer::TypeName = "Test/BindingList";

// Tree rows 40 x 20, as the game's own items measure themselves.
class ListsTreeRow : public ZGUI::TreeItem {
public:
    ListsTreeRow(const char* text, unsigned id) : ZGUI::TreeItem(text, id) {}
    // A fixed size keeps the tree tests independent of the font: five closed top-level rows come
    // to 100 pixels against a view of 30, so the tree has something to scroll.
    ZGUI::Size getPixelSize() const override { return ZGUI::Size(40, 20); }
};

// One step of a scripted scenario. The rows of an array run from top to bottom in the same Lua
// state, so a row can rely on globals, selections and event counts left by the rows above it.
// Moving or dropping a row can change what the later ones must expect.
struct ListsCase {
    const char* chunk;  // run first; "" for none
    // Evaluated after the chunk has run. Several answers are usually joined into one text;
    // booleans and nil go through tostring first, because Lua raises an error when it concatenates
    // them.
    const char* expr;
    // The joined answers, mostly without separators: 1c1 in the Listbox test reads as one selected
    // item, its text c, and one event fired.
    const char* want;
};

// On a sheet: list boxes L (100 x 30, both bars) and L2, a combo box C with its edit box and drop
// list and a combo box N without them, and a tree T (100 x 30 of rows, both bars) whose items are
// made natively, as the game's creators make them. count(w, ids...) gives a table of how often
// each event fired; fails(chunk) gives the error text of a chunk, or "ok"; adopt(items...) hands
// free items to L2, which frees them.
class ZguiListsTest : public zgui_test::LuaBindingFixture {
protected:
    // The order matters: the base fixture comes first, then the font and the renderer factory,
    // then the windows that use them, and last the Lua globals, which need the finished windows.
    void SetUp() override
    {
        LuaBindingFixture::SetUp();
        zgui_test::useFixtureGroups();
        // As the default font it is also what a text item made without a font of its own reports,
        // which TreeScrollsAndSetsFonts uses to compare two items' fonts.
        d_font = &ZGUI::FontManager::getSingleton().create("DejaVu.font", "fonts");
        d_system->setDefaultFont(d_font);
        // Registered before the first makeList call, which asks for this renderer by its name.
        ZGUI::WindowRendererManager::addFactory<ListsAreaRenderer>();
        d_sheet = wm().createWindow("DefaultWindow", "Sheet");
        d_sheet->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(0, 800), ZGUI::UDim(0, 600));
        d_system->setGUISheet(d_sheet);

        d_list = makeList("L", d_sheet);
        makeList("L2", d_sheet);
        // The parts are named after the combo box plus a fixed suffix and exist before
        // initialiseComponents is called on it. The drop list is built like any list box, with its
        // own renderer and scrollbars.
        ZGUI::Window* combo = place("ZGUI/Combobox", "C", d_sheet);
        place("ZGUI/Editbox", "C__auto_editbox__", combo);
        makeList("C__auto_droplist__", combo, "ZGUI/ComboDropList");
        combo->initialiseComponents();
        // Left without children and without a call to initialiseComponents, so the Combobox test
        // can ask it for parts it does not have.
        place("ZGUI/Combobox", "N", d_sheet);

        d_tree = static_cast<ZGUI::Tree*>(place("ZGUI/Tree", "T", d_sheet));
        // The tree gets no renderer from the tests, so its row area is set by hand.
        // TreeScrollsAndSetsFonts derives its scroll range from the height of 30.
        d_tree->setItemRenderArea(ZGUI::Rect(0, 0, 100, 30));
        place("ZGUI/Scrollbar", "T__auto_vscrollbar__", d_tree);
        place("ZGUI/Scrollbar", "T__auto_hscrollbar__", d_tree);
        d_tree->initialise();

        // All five are pushed under the base window type; the script that follows replaces each
        // global with the result of its cast, after which the methods of the concrete widget can
        // be called.
        for (const char* name : {"L", "L2", "C", "N", "T"}) global(wm().getWindow(name), "ZGUI::Window", name);
        // An empty result from run means the script raised no error. In count, each entry is set
        // to 0 before the subscription, so an event that has not fired reads 0 and not nil. In
        // fails, a chunk that does not compile reaches pcall as nil, so the text returned is about
        // calling nil and not about the syntax. In texts, items are numbered from 0 while the Lua
        // table starts at 1.
        ASSERT_EQ(run("L = L:toListbox() L2 = L2:toListbox() C = C:toCombobox() N = N:toCombobox() T = T:toTree() "
                      "function count(w, ...) "
                      "  local c = {} "
                      "  for _, id in ipairs({...}) do "
                      "    c[id] = 0 "
                      "    w:subscribeEvent(id, function(e) c[id] = c[id] + 1 end) "
                      "  end "
                      "  return c "
                      "end "
                      "function fails(chunk) "
                      "  local ok, err = pcall(loadstring(chunk)) "
                      "  return ok and 'ok' or tostring(err) "
                      "end "
                      "function adopt(...) "
                      "  for _, i in ipairs({...}) do i:setAutoDeleted(true) L2:addItem(i) end "
                      "end "
                      "function texts(w) "
                      "  local t = {} "
                      "  for i = 0, w:getItemCount() - 1 do t[#t + 1] = w:getListboxItemFromIndex(i):getAnsiText() end "
                      "  return table.concat(t, ',') "
                      "end"),
                  "");
    }
    static ZGUI::WindowManager& wm() { return ZGUI::WindowManager::getSingleton(); }
    // Each UDim is a scale and an offset. With a scale of 0 the window is 100 x 30 pixels whatever
    // the size of its parent. Every window placed here starts at its parent's corner, so siblings
    // overlap.
    ZGUI::Window* place(const char* type, const char* name, ZGUI::Window* parent)
    {
        ZGUI::Window* w = wm().createWindow(type, name);
        w->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(0, 100), ZGUI::UDim(0, 30));
        parent->addChildWindow(w);
        return w;
    }
    // The cast is unchecked, so type must name a list box or a class derived from it; the drop
    // list of C comes through here as well.
    ZGUI::Listbox* makeList(const std::string& name, ZGUI::Window* parent, const char* type = "ZGUI/Listbox")
    {
        ZGUI::Listbox* list = static_cast<ZGUI::Listbox*>(place(type, name.c_str(), parent));
        list->setWindowRenderer(ListsAreaRenderer::TypeName);
        // The scrollbars carry the list's own name as a prefix, which keeps them distinct among
        // the lists, and they are in place before initialiseComponents runs. ListboxScrolls checks
        // that the list hands back the bar with this name.
        place("ZGUI/Scrollbar", (name + "__auto_vscrollbar__").c_str(), list);
        place("ZGUI/Scrollbar", (name + "__auto_hscrollbar__").c_str(), list);
        list->initialiseComponents();
        return list;
    }
    // The type name must fit the real object, since tolua takes it on trust from the caller. The
    // push gives Lua no ownership: collecting the global does not delete the object.
    void global(void* object, const char* type, const char* name)
    {
        tolua_pushusertype(L, object, type);
        lua_setglobal(L, name);
    }
    // The way back from global: the C++ pointer behind a Lua variable. No type is checked, so the
    // caller must cast to the right class. A global that is not set yields null.
    void* object(const char* name)
    {
        lua_getglobal(L, name);
        void* p = tolua_tousertype(L, -1, nullptr);
        lua_pop(L, 1);
        return p;
    }
    // Runs each row's chunk and then its expression. EXPECT rather than ASSERT lets the remaining
    // rows run after a failure, though these may then fail too because they build on the earlier
    // state.
    void expectAll(const ListsCase* cases, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(run(cases[i].chunk), "") << cases[i].chunk;
            // Both the chunk and the expression are printed, since many rows share an expression
            // or have an empty chunk.
            EXPECT_EQ(eval(cases[i].expr), cases[i].want) << cases[i].chunk << " / " << cases[i].expr;
        }
    }

    ZGUI::Font* d_font = nullptr;
    ZGUI::Window* d_sheet = nullptr;
    // The same list box that scripts know as L, kept so that Items can compare pointers from the
    // C++ side.
    ZGUI::Listbox* d_list = nullptr;
    ZGUI::Tree* d_tree = nullptr;
};

// Works on two free items: i takes the defaults, while j passes its id, user data, disabled and
// auto-delete arguments explicitly. Neither belongs to a list until the last line.
TEST_F(ZguiListsTest, Items)
{
    // Numbers given as ids are cut to fit an unsigned 32-bit value: -1 becomes 0, 3.9 becomes 3,
    // and 2^32 + 5 stops at 4294967295 instead of wrapping round to 5. A colour text that is not
    // hexadecimal, such as green, ends as opaque black, FF000000. Setting an owner window only
    // records it: the expected L20 is the name L2 followed by its item count of 0.
    const ListsCase cases[] = {
        {"i = ZGUI.createListboxTextItem('a')",
         "tolua.type(i) .. i:getAnsiText() .. i:getID() .. tostring(i:isDisabled()) .. tostring(i:isAutoDeleted()) .. "
         "tostring(i:isSelected()) .. tostring(i:getUserData()) .. tostring(i:getOwnerWindow())",
         "ZGUI::ListboxTextItema0falsetruefalsenilnil"},
        {"j = ZGUI.createListboxTextItem('b', 7, nil, true, false)",
         "j:getID() .. tostring(j:isDisabled()) .. tostring(j:isAutoDeleted())", "7truefalse"},
        {"i:setID(-1)", "i:getID()", "0"},
        {"i:setID(3.9)", "i:getID()", "3"},
        {"i:setID(2^32 + 5)", "i:getID()", "4294967295"},
        {"r = i:setTextColoursByString('FF00FF00') t = i:getTextColours()",
         "r .. string.format(' %X %X %X %X', t.top_left:getARGB(), t.top_right:getARGB(), "
         "t.bottom_left:getARGB(), t.bottom_right:getARGB())",
         "FF00FF00 FF00FF00 FF00FF00 FF00FF00 FF00FF00"},
        {"i:setTextColoursByString('green')", "string.format('%X', i:getTextColours().bottom_right:getARGB())",
         "FF000000"},
        {"i:setTextColours(ZGUI.colour(1, 0, 0, 1))", "string.format('%X', i:getTextColours().top_right:getARGB())",
         "FFFF0000"},
        {"i:setSelectionColours(ZGUI.colour(0, 0, 1, 1))",
         "string.format('%X', i:getSelectionColours().bottom_left:getARGB())", "FF0000FF"},
        // User data: a bound object's pointer, handed back as a light userdata; nil clears it.
        {"i:setUserData(L) j:setUserData(i:getUserData())",
         "type(i:getUserData()) .. tostring(i:getUserData() == j:getUserData())", "userdatatrue"},
        {"i:setUserData(nil)", "i:getUserData()", "nil"},
        {"i:setUserData(newproxy())", "type(i:getUserData())", "userdata"},
        {"i:setSelected(true) i:setDisabled(true) i:setAutoDeleted(false)",
         "tostring(i:isSelected()) .. tostring(i:isDisabled()) .. tostring(i:isAutoDeleted())", "truetruefalse"},
        {"i:setAnsiText('hello')", "i:getAnsiText() .. tostring(i:getPixelSize().height > 0)", "hellotrue"},
        {"i:setOwnerWindow(L2)", "i:getOwnerWindow():getName() .. L2:getItemCount()", "L20"},
        {"", "tostring(rawget(ZGUI.ListboxItem, 'new')) .. tostring(rawget(ZGUI.ListboxTextItem, 'delete'))",
         "nilnil"},
    };
    expectAll(cases, sizeof(cases) / sizeof(cases[0]));
    EXPECT_EQ(eval("tolua.type(i:getFont())"), "ZGUI::Font");
    EXPECT_EQ(run("j:setUserData(L)"), "");
    // Read natively, the user data must be the address of the list box itself and not of some Lua
    // wrapper around it.
    EXPECT_EQ(static_cast<ZGUI::ListboxItem*>(object("j"))->getUserData(), static_cast<ZGUI::Window*>(d_list));
    // Both items have auto-delete off by now, j from its creation and i from a row above. adopt
    // turns it on and gives them to L2, so they are freed with that list.
    EXPECT_EQ(run("adopt(i, j)"), "");
}

// Walks one list of five items through selection, search, insertion, sorting and removal. The item
// f sits in L2 throughout and serves as the foreign item that L must refuse.
TEST_F(ZguiListsTest, Listbox)
{
    // An item that is not in the list has the index 4294967295, the largest unsigned 32-bit value.
    // The counter c starts after item 0 is selected, so that first change is not in it; selecting
    // 2 makes it 1 and selecting e makes it 2. Later, switching multiple selection off with items
    // 1 and 3 selected keeps the first and clears the other. All items have id 0, so selecting by
    // that id picks the first, a. Removing g also frees it, and the list still answers false when
    // asked about it.
    const ListsCase cases[] = {
        {"for _, t in ipairs({'a', 'b', 'c', 'd', 'e'}) do L:addItem(ZGUI.createListboxTextItem(t)) end "
         "f = ZGUI.createListboxTextItem('f') L2:addItem(f)",
         "texts(L) .. ' ' .. L:getItemIndex(f) .. ' ' .. tostring(L:getListboxItemFromIndex(4294967295))",
         "a,b,c,d,e 4294967295 nil"},
        {"", "L:getListboxItemFromIndex(1):getOwnerWindow():getName() .. L:getItemIndex(L:getListboxItemFromIndex(3))",
         "L3"},
        // Single selection: selecting 2 clears 0 and fires once; a repeat fires nothing.
        {"L:setItemSelectState(0, true) c = count(L, ZGUI.EventSelectionChanged) L:setItemSelectState(2, true)",
         "L:getSelectedCount() .. L:getFirstSelectedItem():getAnsiText() .. c[63]", "1c1"},
        {"L:setItemSelectState(2, true)", "c[63]", "1"},
        {"L:setItemSelectState(L:getListboxItemFromIndex(4), true)", "L:getFirstSelectedItem():getAnsiText() .. c[63]",
         "e2"},
        {"L:setItemSelectState(f, true) L:setItemSelectState(99, true)", "c[63] .. tostring(f:isSelected())",
         "2false"},
        {"", "L:getNextSelected(f):getAnsiText() .. tostring(L:getNextSelected(L:getFirstSelectedItem()))", "enil"},
        // An item's own flag: the list is not told.
        {"L:getListboxItemFromIndex(0):setSelected(true)", "L:getSelectedCount() .. c[63]", "22"},
        {"L:setMultiselectEnabled(true) L:clearAllSelections() L:setItemSelectState(1, true) "
         "L:setItemSelectState(3, true) L:setMultiselectEnabled(false)",
         "tostring(L:isItemSelected(1)) .. tostring(L:isItemSelected(3)) .. L:getSelectedCount()", "truefalse1"},
        {"L:setItemSelectStateByID(0, true)", "L:getFirstSelectedItem():getAnsiText()", "a"},
        {"", "L:findItemWithText('b', nil):getAnsiText() .. L:findItemWithText('d', L:getListboxItemFromIndex(2)):getAnsiText()",
         "bd"},
        // A search text's bytes are code points: multi-byte text matches nothing.
        {"u = ZGUI.createListboxTextItem('\xc3\xa9') L:addItem(u)", "tostring(L:findItemWithText('\xc3\xa9', nil))",
         "nil"},
        // A position outside the list inserts nothing.
        {"L:removeItem(u) g = ZGUI.createListboxTextItem('g') L:insertItem(g, f)",
         "L:getItemCount() .. tostring(L:isListboxItemInList(g))", "5false"},
        {"L:insertItem(g, nil)", "texts(L):sub(1, 3)", "g,a"},
        {"L:setSortingEnabled(true)", "texts(L):sub(1, 9) .. tostring(L:isSortEnabled())", "a,b,c,d,etrue"},
        {"L:removeItem(g)", "L:getItemCount() .. tostring(L:isListboxItemInList(g))", "5false"},
    };
    expectAll(cases, sizeof(cases) / sizeof(cases[0]));
}

// The eight rows of 2 pixels are 16 high in a view of 10, so the furthest scroll position is 6.
TEST_F(ZguiListsTest, ListboxScrolls)
{
    // Passing nil scrolls to the end, and so does the last item, since its lower edge is the end
    // of the document at 16. Back at position 0, the point y = 3 lies in the second row, which
    // covers 2 to 4; the row texts count from 1, hence row2.
    const ListsCase cases[] = {
        // Text rows of the fixture's font are 2 pixels high: eight of them overflow a view of 10.
        {"L:setHeight(0, 10) for i = 1, 8 do L:addItem(ZGUI.createListboxTextItem('row' .. i)) end "
         "V = L:getVertScrollbar()",
         "tostring(V:getDocumentSize() > V:getPageSize()) .. V:getScrollPosition() .. L:getHorzScrollbar():getName()",
         "true0L__auto_hscrollbar__"},
        {"L:ensureItemIsVisible(nil)", "V:getScrollPosition() == V:getDocumentSize() - V:getPageSize()", "true"},
        {"L:ensureItemIsVisible(0)", "V:getScrollPosition()", "0"},
        {"L:ensureItemIsVisible(L:getListboxItemFromIndex(7))",
         "V:getScrollPosition() == V:getDocumentSize() - V:getPageSize()", "true"},
        {"", "L:getListRenderArea():getHeight() .. ' ' .. L:getTotalItemsHeight()", "10 16"},
        {"L:ensureItemIsVisible(0)", "L:getItemAtScreenPoint(ZGUI.Vector2(5, 3)):getAnsiText()", "row2"},
    };
    expectAll(cases, sizeof(cases) / sizeof(cases[0]));
}

// C has all its parts and N has none. The first rows follow the edit text and the
// accepted-selection event of C, the last ones check that N answers without raising script errors.
TEST_F(ZguiListsTest, Combobox)
{
    // The counter goes up on each call that names an item of the list, even if nothing changes:
    // selecting b gives 1, clearing the unselected a gives 2 and leaves the text b, clearing b
    // gives 3 and empties the text. Index 7 is past the two items, so the count stays at 3. N
    // keeps the single-click flag although it has no drop list to pass it to, hence the closing
    // true.
    const ListsCase cases[] = {
        // Adding through the combo box or through its drop list is the same.
        {"a = ZGUI.createListboxTextItem('a') b = ZGUI.createListboxTextItem('b') C:addItem(a) "
         "C:getDropList():addItem(b)",
         "C:getItemCount() .. b:getOwnerWindow():getName() .. tolua.type(C:getDropList()) .. C:getItemIndex(b)",
         "2C__auto_droplist__ZGUI::ComboDropList1"},
        {"c = count(C, ZGUI.EventListSelectionAccepted) C:setItemSelectState(1, true)",
         "C:getAnsiText() .. C:getSelectedItem():getAnsiText() .. c[44]", "bb1"},
        {"C:setItemSelectState(a, false)", "C:getAnsiText() .. c[44]", "b2"},
        {"C:setItemSelectState(b, false)", "'<' .. C:getAnsiText() .. '>' .. c[44]", "<>3"},
        {"C:setItemSelectState(7, true)", "c[44]", "3"},
        {"C:setReadOnly(true) C:setMaxTextLength(4)",
         "tostring(C:isReadOnly()) .. C:getMaxTextLength() .. tostring(C:findItemWithText('a', nil) == a)", "true4true"},
        {"C:setSingleClickEnabled(true)",
         "tostring(C:getSingleClickEnabled()) .. tostring(C:getDropList():isAutoArmEnabled())", "truetrue"},
        {"C:getDropList():setArmed(true)", "C:getDropList():isArmed()", "true"},
        // Without its children a combo box answers 0, nil, false or the empty text.
        {"N:addItem(a) N:setSelection(1, 2) N:setSingleClickEnabled(true)",
         "N:getItemCount() .. tostring(N:getDropList()) .. N:getItemIndex(a) .. tostring(N:getSelectedItem()) .. "
         "tostring(N:isDropDownListVisible()) .. tostring(N:isVertScrollbarAlwaysShown()) .. "
         "'<' .. N:getValidationString() .. '>' .. N:getSelectionEndIndex() .. tostring(N:getSingleClickEnabled())",
         "0nil0nilfalsefalse<>0true"},
        {"N:setItemSelectState(0, true) N:setItemSelectState(a, true) N:showDropList()", "a:isSelected()", "false"},
    };
    expectAll(cases, sizeof(cases) / sizeof(cases[0]));
    // One log line for each call in the last row above: selecting by index, selecting by item, and
    // showing the list.
    for (const char* line : {"Combobox::setItemSelectState(size_t item_index, bool state): droplist is null. ",
                             "Combobox::setItemSelectState(ListboxItem* item, bool state): droplist is null. ",
                             "Combobox::showDropList(void): droplist is null. "})
        EXPECT_TRUE(d_log->contains(line)) << line;
}

// A: children A1, A2; B; K, D, E further down, rows of 20 in a view of 30. A starts closed.
class ZguiTreeListsTest : public ZguiListsTest {
protected:
    void SetUp() override
    {
        ZguiListsTest::SetUp();
        // The texts double as names of Lua globals, so they must not be C, L, N or T, which
        // already hold the windows. The id is the character code of the letter, so D has the id 68
        // that the Tree test searches for.
        for (const char* text : {"A", "B", "K", "D", "E"}) {
            ZGUI::TreeItem* item = new ListsTreeRow(text, unsigned(text[0]));
            d_tree->addItem(item);
            // Scripts see the row under its base type; the size override still applies because the
            // call is virtual.
            global(item, "ZGUI::TreeItem", text);
        }
        for (const char* text : {"A1", "A2"}) {
            ZGUI::TreeItem* item = new ListsTreeRow(text, 0);
            // A is fetched back through its Lua global, so the loop that adds the top-level rows
            // has to run first.
            static_cast<ZGUI::TreeItem*>(object("A"))->addItem(item);
            global(item, "ZGUI::TreeItem", text);
        }
    }
};

// Checks how far each tree call reaches: some see the top-level items alone, some also go into
// open branches, and the searches by text reach into closed ones.
TEST_F(ZguiTreeListsTest, Tree)
{
    // A1 is selected while A is closed, so it is not found; once A is open it is returned as the
    // first selected item, yet the count stays 0. The events add up as B twice by item, 2, then K
    // twice by index, 3, and index 99 adds nothing. The colour 4278255360 is FF00FF00 in
    // hexadecimal, opaque green. A search that starts at A2 does not climb back out to B, while
    // one that starts at A finds it.
    const ListsCase cases[] = {
        {"", "T:getItemCount() .. A:getItemCount() .. tostring(ZGUI.createTreeItem('x', 1, nil, false, true))",
         "52nil"},
        // A selected child counts for no top-level item; it is found only while its branch is open.
        {"A1:setSelected(true)", "T:getSelectedCount() .. tostring(T:getFirstSelectedItem())", "0nil"},
        {"A:toggleIsOpen()", "T:getSelectedCount() .. T:getFirstSelectedItem():getText():c_str()", "0A1"},
        {"h = T:getTotalItemsHeight() A:toggleIsOpen()", "T:getTotalItemsHeight() < h", "true"},
        {"A1:setSelected(false) T:setItemSelectState(A1, true)", "tostring(A1:isSelected()) .. tostring(T:getLastSelectedItem())",
         "falsenil"},
        // The item form fires on every call; the index form only on a change.
        {"c = count(T, ZGUI.EventSelectionChanged) T:setItemSelectState(B, true) T:setItemSelectState(B, true)",
         "c[63] .. T:getLastSelectedItem():getText():c_str()", "2B"},
        {"T:setItemSelectState(2, true) T:setItemSelectState(2, true)", "c[63] .. T:getFirstSelectedItem():getText():c_str()",
         "3K"},
        {"T:setItemSelectState(99, true)", "c[63]", "3"},
        {"", "tostring(A:getTreeItemFromIndex(A:getItemCount())) .. tostring(rawequal(A:getTreeItemFromIndex(1), A2))",
         "niltrue"},
        {"", "T:findFirstItemWithText('A2'):getID() .. T:findFirstItemWithID(68):getText():c_str() .. "
             "tostring(T:findNextItemWithText('B', A2)) .. T:findNextItemWithText('B', A):getText():c_str()",
         "0DnilB"},
        {"", "tostring(T:isTreeItemInList(B)) .. tostring(T:isTreeItemInList(A1)) .. A1:getOwnerWindow():getName()",
         "truefalseT"},
        {"A:setTextColours(4278255360)", "string.format('%X', A:getTextColours().bottom_left:getARGB())", "FF00FF00"},
        {"r = A:getButtonLocation() r.left = 5", "tolua.type(r) .. A:getButtonLocation().left", "ZGUI::Rect5"},
        {"A:setAnsiTooltipText('tip') A:setCanSelect(false) T:setItemSelectState(0, true)",
         "A:getTooltipText():c_str() .. tostring(A:isSelected())", "tipfalse"},
        {"", "tolua.type(A:getText()) .. tostring(rawget(ZGUI.TreeItem, 'new'))", "const ZGUI::Stringnil"},
    };
    expectAll(cases, sizeof(cases) / sizeof(cases[0]));
    // Logged when the script tried to select A1 inside the closed branch.
    EXPECT_TRUE(d_log->contains("Tree::setItemSelectState - the specified TreeItem is not attached to this Tree or not "
                                "visible."));
    // The script changed the rectangle it had been handed, and the item itself must show the new
    // value: getButtonLocation gives scripts the item's own rectangle, not a copy.
    EXPECT_EQ(static_cast<ZGUI::TreeItem*>(object("A"))->getButtonLocation().d_left, 5.0f);
}

TEST_F(ZguiTreeListsTest, TreeScrollsAndSetsFonts)
{
    // Called directly so that the bar's document and page sizes are set before they are compared
    // below.
    d_tree->configureScrollbars();
    ZGUI::Scrollbar* bar = d_tree->getVertScrollbar();
    ASSERT_NE(bar, nullptr);
    ASSERT_GT(bar->getDocumentSize(), bar->getPageSize());
    EXPECT_EQ(run("T:ensureItemIsVisible(E)"), "");
    EXPECT_GT(bar->getScrollPosition(), 0.0f);
    // The five closed rows are 100 high in a view of 30, so the furthest scroll is 70. E covers 80
    // to 100, and the point y = 29 falls on 99, inside it.
    EXPECT_EQ(eval("T:getItemAtPoint(ZGUI.Vector2(5, 29)):getText():c_str()"), "E");

    const std::string name = d_font->getName().c_str();
    ASSERT_EQ(run("q = ZGUI.createListboxTextItem('q') adopt(q)"), "");
    // setFont returns the name it was given. The second half compares Lua objects, not names: q
    // uses the default font, which is the same font object, so both calls must yield the same
    // userdata.
    EXPECT_EQ(eval("A:setFont('" + name + "') .. tostring(rawequal(A:getFont(), q:getFont()))"),
              name + "true");
    // A C++ exception must reach the script as an ordinary Lua error that names the exception
    // class and the bound function, and pcall can then catch it.
    EXPECT_NE(eval("fails('A:setFont(\"nope\")')")
                  .find("Exception of type 'ZGUI::UnknownObjectException' was thrown by function 'setFont'\nMessage: "),
              std::string::npos);
    EXPECT_NE(eval("fails('A:setSelectionBrushImage(ZGUI.String(\"nope\"), ZGUI.String(\"x\"))')")
                  .find("Exception of type 'ZGUI::UnknownObjectException' was thrown by function "
                        "'setSelectionBrushImage'"),
              std::string::npos);
    // The item is adopted before the failing call, so L2 still frees it although the chunk stops
    // at the error.
    EXPECT_NE(eval("fails('fi = ZGUI.createListboxTextItem(\"i\") adopt(fi) fi:setFont(\"nope\")')")
                  .find("Exception of type 'ZGUI::UnknownObjectException' was thrown by function 'setFont'"),
              std::string::npos);
    // Two Lua strings match neither brush form.
    EXPECT_NE(eval("fails('A:setSelectionBrushImage(\"a\", \"b\")')").find("error in function 'setSelectionBrushImage'."),
              std::string::npos);
    // The client goes on.
    EXPECT_EQ(eval("tolua.type(A:getFont())"), "ZGUI::Font");
}

// Items that their list or tree destroys stop answering: a later call raises the self error, and
// so do the item's own text and rectangle objects.
TEST_F(ZguiTreeListsTest, FreedItemsRaiseTheSelfError)
{
    // The two items differ in the auto-delete flag alone. Removal leaves keep alive and free of
    // any list, while it destroys gone.
    ASSERT_EQ(run("keep = ZGUI.createListboxTextItem('keep', 0, nil, false, false) "
                  "gone = ZGUI.createListboxTextItem('gone') L:addItem(keep) L:addItem(gone) "
                  "L:removeItem(keep) L:removeItem(gone)"),
              "");
    EXPECT_NE(eval("fails('gone:getID()')").find("invalid 'self' in function 'getID'"), std::string::npos);
    // Adding keep a second time shows that the removed item is still a working object.
    EXPECT_EQ(run("L:addItem(keep)"), "");
    EXPECT_EQ(eval("keep:getOwnerWindow():getName()"), "L");

    // Three ways of freeing: resetting a list, removing a child from its parent item, and removing
    // a top-level item from the tree. The text, tooltip and rectangle of A2 are fetched beforehand
    // because they live inside the item and must go dead with it. cc stays in the combo box until
    // the windows are destroyed.
    ASSERT_EQ(run("a = ZGUI.createListboxTextItem('a') L2:addItem(a) L2:resetList() "
                  "cc = ZGUI.createListboxTextItem('c') C:addItem(cc) "
                  "text, tip, rect = A2:getText(), A2:getTooltipText(), A2:getButtonLocation() A:removeItem(A2) "
                  "T:removeItem(B)"),
              "");
    for (const char* chunk : {"a:getID()", "A2:getID()", "B:getText()"})
        EXPECT_NE(eval(std::string("fails('") + chunk + "')").find("invalid 'self' in function"), std::string::npos)
            << chunk;
    EXPECT_NE(eval("fails('return text:c_str()')").find("invalid 'self' in function 'c_str'"), std::string::npos);
    EXPECT_NE(eval("fails('return tip:length()')").find("invalid 'self' in function 'length'"), std::string::npos);
    EXPECT_NE(eval("fails('return rect:getWidth()')").find("invalid 'self' in function 'getWidth'"),
              std::string::npos);

    // Destroying the windows takes their auto-delete items along; a kept item forgets its list.
    wm().destroyWindow("L");
    wm().destroyWindow("C");
    wm().destroyWindow("T");
    // Destroyed windows first wait in the dead pool; emptying it completes their removal before
    // the scripts ask about their items.
    wm().cleanDeadPool();
    EXPECT_NE(eval("fails('cc:getID()')").find("invalid 'self' in function"), std::string::npos);
    EXPECT_EQ(eval("tostring(keep:getOwnerWindow()) .. keep:getAnsiText()"), "nilkeep");
    // keep has outlived its list with auto-delete off, so it needs a new owner. L2 is still there
    // to take it and free it.
    EXPECT_EQ(run("adopt(keep)"), "");
    // E stood at the top level and A1 under A, so this covers both the tree's own items and the
    // children nested in them.
    for (const char* chunk : {"A1:getID()", "E:getID()"})
        EXPECT_NE(eval(std::string("fails('") + chunk + "')").find("invalid 'self' in function"), std::string::npos)
            << chunk;
    // A new item at a freed address is a fresh object.
    EXPECT_EQ(run("n = ZGUI.createListboxTextItem('n') adopt(n)"), "");
    // If the new item were confused with a freed one at the same address, this call would raise
    // the self error instead of returning the default id.
    EXPECT_EQ(eval("n:getID()"), "0");
}

// Wrong calls must end as Lua errors with a readable text. Calling a method through its class
// table, as in ZGUI.Listbox.addItem, is what allows a nil self to be passed.
TEST_F(ZguiListsTest, BadInput)
{
    // In the match patterns a plain dot stands for the quote characters, which saves a further
    // level of escaping, and %. is a literal full stop. The first row compares the whole message,
    // including the chunk name and line that Lua puts in front. The last row shows that the state
    // is still usable after the errors.
    const ListsCase cases[] = {
        {"i = ZGUI.createListboxTextItem('i') adopt(i)", "fails('ZGUI.Listbox.addItem(nil, i)')",
         "[string \"ZGUI.Listbox.addItem(nil, i)\"]:1: invalid 'self' in function 'addItem'"},
        {"", "fails('L:setItemSelectState(\"a\", true)'):match('error in function .setItemSelectState.%.') ~= nil",
         "true"},
        {"", "fails('ZGUI.createListboxTextItem()'):match('error in function .createListboxTextItem.%.') ~= nil",
         "true"},
        {"", "fails('i:setUserData(\"x\")'):match('error in function .setUserData.%.') ~= nil", "true"},
        {"", "fails('L:addItem(L2)'):match('error in function .addItem.%.') ~= nil", "true"},
        {"", "fails('ZGUI.TreeItem.getID(nil)'):match('invalid .self. in function .getID.') ~= nil", "true"},
        {"", "N:getItemCount()", "0"},
    };
    expectAll(cases, sizeof(cases) / sizeof(cases[0]));
}

}  // namespace

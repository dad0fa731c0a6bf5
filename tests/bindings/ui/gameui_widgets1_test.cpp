// The rich-text element package SLayout and the first game widget package as scripts see them:
// the toolkit package, then GameUI and SLayout, on the program's module over a rendering System
// with the game's window types and renderers and a DejaVu default font.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "tests/support/lua_case_kit.h"
#include "tests/bindings/ui/lua_binding_fixture.h"
#include "bindings/ui/game_ui_packages.h"
#include "ui/gameui/richtext/lo_types.h"
#include "ui/gameui/widgets/center_aligned_text_item.h"
#include "ui/gameui/widgets/combo_box.h"
#include "ui/gameui/widgets/date.h"
#include "ui/gameui/widgets/edit_box.h"
#include "ui/gameui/widgets/fal_module.h"
#include "ui/gameui/widgets/game_object.h"
#include "ui/gameui/widgets/game_window.h"
#include "ui/gameui/widgets/lable.h"
#include "ui/gameui/widgets/multi_line_editor.h"
#include "ui/gameui/widgets/multi_progress_bar.h"
#include "ui/gameui/widgets/progress_bar.h"
#include "ui/gameui/widgets/push_button.h"
#include "zgui/font.h"
#include "zgui/glyph_page_cache.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"
#include "zgui/window_renderer.h"
#include "zgui/widgets.h"

namespace {

using znvtest::LuaCase;

// Builds one Lua state and one widget tree per test, then drives the widgets with short script
// chunks and compares the comma-joined results or error texts. The fixture registers factories,
// opens both packages, creates the windows and publishes them as script globals, in that order,
// since each step uses the one before. Cases run in sequence on the same state, so a global or a
// setting left by one case is often the input of the next. After a batch, the tests read the same
// objects through C++ pointers to check what scripts cannot see.
ZGUI::SGameObjectFactory g_W1Slot;
ZGUI::SProgressBarFactory g_W1Bar;
ZGUI::SMultiProgressBarFactory g_W1Multi;
ZGUI::SPushButtonFactory g_W1Push;
ZGUI::SLableFactory g_W1Lable;
ZGUI::SDateFactory g_W1Date;
ZGUI::SEditBoxFactory g_W1Edit;
ZGUI::SMultiLineEditorFactory g_W1Editor;
ZGUI::SComboBoxFactory g_W1Combo;
// Each row pairs a type name with the address of its factory, so the factories are namespace-scope
// objects that outlive every test. The null row ends the table, which is handed over without a
// count.
const ZGUI::SWindowFactoryRow kW1Rows[] = {
    {ZGUI::SGameObject::WidgetTypeName, &g_W1Slot},   {ZGUI::SProgressBar::WidgetTypeName, &g_W1Bar},
    {ZGUI::SMultiProgressBar::WidgetTypeName, &g_W1Multi}, {ZGUI::SPushButton::WidgetTypeName, &g_W1Push},
    {ZGUI::SLable::WidgetTypeName, &g_W1Lable},       {ZGUI::SDate::WidgetTypeName, &g_W1Date},
    {ZGUI::SEditBox::WidgetTypeName, &g_W1Edit},      {ZGUI::SMultiLineEditor::WidgetTypeName, &g_W1Editor},
    {ZGUI::SComboBox::WidgetTypeName, &g_W1Combo},    {nullptr, nullptr},
};

// The drop list's rows fill the list.
class W1ListArea : public ZGUI::ListboxWindowRenderer {
public:
    // The name under which the renderer is registered, and the one SetUp passes to
    // setWindowRenderer for the drop list.
    static const char* const TypeName;
    explicit W1ListArea(const ZGUI::String& type) : ZGUI::ListboxWindowRenderer(type) {}
    // Covers the whole window from (0,0) in pixels, with no frame or scrollbar margin taken off.
    ZGUI::Rect getListRenderArea() const override { return ZGUI::Rect(ZGUI::Vector2(0, 0), d_window->getPixelSize()); }
};
const char* const W1ListArea::TypeName = "Test/W1ListArea";

// Globals G (slot), P (bar), M (multi bar), B (push button), L (label), D (date), E (edit box with a
// layout), ML (multi-line editor) and C (combo box), each pushed as its own type; count(w, ids...)
// gives a table of how often each event fired.
class GameWidgets1Test : public zgui_test::LuaBindingFixture {
protected:
    // Runs before each test. An ASSERT that fails here returns from SetUp at once, and gtest then
    // skips the test body, so no case runs against a half-built tree.
    void SetUp() override
    {
        // Has to be set before the base SetUp, which prepares d_system; the lines after it already
        // use that System.
        d_rendererModule = &ZGUI::SFalModule::Instance();
        LuaBindingFixture::SetUp();
        SLOSetCodePage("UTF-8");
        zgui_test::useDejaVuDefaultFont(*d_system);
        // Window types and renderers are registered before the first createWindow below that names
        // one of the game's types.
        ZGUI::SRegisterWindowFactoryRows(kW1Rows);
        ZGUI::SFalModule::Instance().registerAllFactories();
        ASSERT_EQ(tolua_GameUI_open(L), 1);
        ASSERT_EQ(tolua_SLayout_open(L), 1);

        ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
        ZGUI::Window* sheet = wm.createWindow("DefaultWindow", "W");
        // Each UDim is a scale and a pixel offset. With scale 0 the sheet is exactly 800 x 600, so
        // pixel results do not depend on the display size.
        sheet->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(0, 800), ZGUI::UDim(0, 600));
        d_system->setGUISheet(sheet);
        // The columns are the window type, the name that serves both as window name and as Lua
        // global, and the tolua type. The third must match the class the first creates, because
        // scripts call members through it without a conversion check.
        const char* const windows[][3] = {
            {ZGUI::SGameObject::WidgetTypeName, "G", "ZGUI::SGameObject"},
            {ZGUI::SProgressBar::WidgetTypeName, "P", "ZGUI::SProgressBar"},
            {ZGUI::SMultiProgressBar::WidgetTypeName, "M", "ZGUI::SMultiProgressBar"},
            {ZGUI::SPushButton::WidgetTypeName, "B", "ZGUI::SPushButton"},
            {ZGUI::SLable::WidgetTypeName, "L", "ZGUI::SLable"},
            {ZGUI::SDate::WidgetTypeName, "D", "ZGUI::SDate"},
            {ZGUI::SEditBox::WidgetTypeName, "E", "ZGUI::SEditBox"},
            {ZGUI::SMultiLineEditor::WidgetTypeName, "ML", "ZGUI::SMultiLineEditor"},
            {ZGUI::SComboBox::WidgetTypeName, "C", "ZGUI::SComboBox"},
        };
        for (const auto& w : windows) {
            ZGUI::Window* window = wm.createWindow(w[0], w[1]);
            window->setArea(ZGUI::UDim(0, 10), ZGUI::UDim(0, 10), ZGUI::UDim(0, 300), ZGUI::UDim(0, 40));
            sheet->addChildWindow(window);
            // Pushes the bare pointer without giving Lua ownership: collecting the global does not
            // destroy the window, which stays with the window manager.
            tolua_pushusertype(L, window, w[2]);
            lua_setglobal(L, w[1]);
        }
        // Must come before setWindowRenderer below, which looks the renderer up by name.
        ZGUI::WindowRendererManager::addFactory<W1ListArea>();
        ZGUI::Window* combo = wm.getWindow("C");
        // The combo box finds its parts by its own name plus a fixed suffix, so window C needs a
        // child called C__auto_editbox__. Renaming the window means renaming its parts as well.
        combo->addChildWindow(wm.createWindow("ZGUI/Editbox", "C__auto_editbox__"));
        ZGUI::Window* list = wm.createWindow("ZGUI/ComboDropList", "C__auto_droplist__");
        combo->addChildWindow(list);
        list->setWindowRenderer(W1ListArea::TypeName);
        // The same naming rule one level deeper: the prefix is the drop list's full name,
        // C__auto_droplist__, followed by the scrollbar suffix.
        for (const char* bar : {"C__auto_droplist____auto_vscrollbar__", "C__auto_droplist____auto_hscrollbar__"})
            list->addChildWindow(wm.createWindow("ZGUI/Scrollbar", bar));
        // The list is completed before the combo box that contains it, and both only after their
        // children have been added.
        list->initialiseComponents();
        combo->initialiseComponents();
        m_Edit = static_cast<ZGUI::SEditBox*>(wm.getWindow("E"));
        // The edit box needs a renderer and its layout properties before any test writes to it;
        // the text cases below read back what the layout holds.
        m_Edit->setWindowRenderer("Theme/LayoutEditBox");
        m_Edit->setProperty("EditUseLayout", "True");
        m_Edit->setProperty("LayoutWidth", "{0,1000}");
        // A 4-pixel inset on each side. For the 300 x 40 window the text area runs from (4,4) to
        // (296,36).
        m_Edit->setProperty("EditTextArea", "{{0,4},{0,4},{1,-4},{1,-4}}");
        // Each id starts at 0, so an event that did not fire reads as 0 and not nil. The handlers
        // keep the table c alive and raise its entries later, so a script must read c after the
        // action it measures.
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
    // A case holds a name, a chunk, the expected values joined by commas, and the expected error
    // text. One of the last two is nullptr, depending on whether the chunk should succeed or fail.
    void check(const std::vector<LuaCase>& cases) { znvtest::LuaCheckCases(L, cases); }
    // Unwraps a script global into its C++ pointer. The cast goes through void* and checks
    // nothing, so the caller must name the class the object was pushed as. A global that is nil
    // gives nullptr. The pointer remains usable after the pop because the global still refers to
    // the object.
    template <class T>
    T* global(const char* name)
    {
        lua_getglobal(L, name);
        T* p = static_cast<T*>(tolua_tousertype(L, -1, nullptr));
        lua_pop(L, 1);
        return p;
    }
    // An element stores a colour per corner, and one colour set from script has to reach all of
    // them.
    static void expectColour(const SLOElemInfo& e, float r, float g, float b, float a)
    {
        for (const SLOColor& c : e.m_Colors.m_Corners) {
            EXPECT_FLOAT_EQ(c.r, r);
            EXPECT_FLOAT_EQ(c.g, g);
            EXPECT_FLOAT_EQ(c.b, b);
            EXPECT_FLOAT_EQ(c.a, a);
        }
    }

    ZGUI::SEditBox* m_Edit = nullptr;
};

// Almost all cases work on the one element S, made by new_local and owned by Lua, so reordering
// them changes what later ones read.
TEST_F(GameWidgets1Test, ElementTable)
{
    // Out-of-range input is handled per field. Element type 7 falls back to text (1), while -1 is
    // stored and read as unsigned 4294967295. Object type 40 becomes 0, but 36, the last kind, is
    // kept. Id slots run from 0 to 5: slot 6 ignores the write and reads 0. Font size keeps its
    // low byte, so 300 becomes 300 - 256 = 44 and -1 becomes 255.
    check({
        {"kinds", "return SLayout.SLOGOT_NOTHING, SLayout.SLOGOT_REPLAY, SLayout.SLOGOT_COM6CD, SLayout.SLOET_IMAGE, "
                  "SLayout.SLOET_TEXT",
         "0,18,36,0,1", nullptr},
        {"defaults", "S = SLayout.SLOElemInfo:new_local() return S:GetElemType(), S:GetGameObjType(), S:GetFontSize(), "
                     "S:Get16HexColor(), tolua.type(S)",
         "1,0,10,0,SLOElemInfo", nullptr},
        {"element type 7 is text", "S:SetElemType(7) return S:GetElemType()", "1", nullptr},
        {"element type 2 kept", "S:SetElemType(2) return S:GetElemType()", "2", nullptr},
        {"negative element type kept", "S:SetElemType(-1) return S:GetElemType()", "4294967295", nullptr},
        {"object type 40 is nothing", "S:SetGameObjType(40) return S:GetGameObjType()", "0", nullptr},
        {"object type 36 kept", "S:SetGameObjType(36) return S:GetGameObjType()", "36", nullptr},
        {"ids", "S:SetGameObjIdByIdx(5, 9) S:SetGameObjIdByIdx(0, 4) S:SetGameObjIdByIdx(6, 1) "
                "return S:GetGameObjIdByIdx(0), S:GetGameObjIdByIdx(5), S:GetGameObjIdByIdx(6)",
         "4,9,0", nullptr},
        {"font size low byte", "S:SetFontSize(300) local a = S:GetFontSize() S:SetFontSize(-1) return a, S:GetFontSize()",
         "44,255", nullptr},
        {"packed number", "S:SetColorNum(0x00FF0000) return S:Get16HexColor()", "16711680", nullptr},
        {"class call is owned", "T = SLayout.SLOElemInfo() return tolua.type(T), T:GetFontSize()", "SLOElemInfo,10",
         nullptr},
        {"new", "N = SLayout.SLOElemInfo:new() return tolua.type(N), SLayout.SLOElemInfo.delete", "SLOElemInfo,nil",
         nullptr},
        {"wrong argument", "S:SetGameObjType('x')", nullptr, "error in function 'SetGameObjType'."},
        {"no self", "SLayout.SLOElemInfo.SetGameObjType(nil, 1)", nullptr,
         "invalid 'self' in function 'SetGameObjType'"},
        {"extra argument", "S:GetFontSize(1)", nullptr, "error in function 'GetFontSize'."},
    });
    // The same object the scripts changed, seen from C++; it stays alive while the global S holds
    // it.
    SLOElemInfo* s = global<SLOElemInfo>("S");
    ASSERT_NE(s, nullptr);
    // SetColorNum received 0x00FF0000, whose top byte is 0. The packed value reads back unchanged,
    // yet the corners come out opaque red.
    expectColour(*s, 1.0f, 0.0f, 0.0f, 1.0f);
    // Writing slots 0 and 5 must leave the four between them at 0.
    for (uint32_t i = 1; i < 5; ++i) EXPECT_EQ(s->GetGameObjIdByIdx(i), 0u) << i;

    // Text colours are red, green, blue and an optional alpha, packed with alpha in the top byte.
    // '255,0,0' gives 0xFFFF0000 = 4294901760, with alpha defaulting to 255; an alpha of 128 gives
    // 0x80FF0000 = 2164195328.
    check({
        {"three numbers", "S:SetColor('255,0,0') return S:Get16HexColor()", "4294901760", nullptr},
        {"four numbers", "S:SetColor('255,0,0,128') return S:Get16HexColor()", "2164195328", nullptr},
        {"content", "S:SetContent('abc') S:SetDescription('d') S:SetShowDes(2) S:SetDrawUnderLine(1)", "", nullptr},
    });
    expectColour(*s, 1.0f, 0.0f, 0.0f, 128.0f / 255.0f);
    EXPECT_EQ(s->m_Content.Length(), 3u);
    EXPECT_EQ(s->m_Description.Length(), 1u);
    // Both flags are expected although SetShowDes was given 2: here a number other than 1 also
    // switches the flag on.
    EXPECT_EQ(s->m_Flags & (SLO_FLAG_SHOW_DESC | SLO_FLAG_UNDERLINE), SLO_FLAG_SHOW_DESC | SLO_FLAG_UNDERLINE);

    // A nil text empties the content, and a nil colour resets to opaque white, 0xFFFFFFFF =
    // 4294967295.
    check({
        {"nil texts", "S:SetContent(nil) S:SetColor(nil) S:SetShowDes(0) return S:Get16HexColor()", "4294967295",
         nullptr},
    });
    EXPECT_EQ(s->m_Content.Length(), 0u);
    EXPECT_EQ(s->m_Flags & SLO_FLAG_SHOW_DESC, 0u);
    expectColour(*s, 1.0f, 1.0f, 1.0f, 1.0f);
    // Lua does not own what new returns, and the class offers scripts no delete, so the test frees
    // N itself. No script may use N after this.
    delete global<SLOElemInfo>("N");
}

// Init and ReInit open both packages again on the same state.
TEST_F(GameWidgets1Test, SecondOpenKeepsEntries)
{
    // Leaves two things behind for the second open to disturb: a live element with font size 12
    // and a function added to the class table by a script.
    ASSERT_EQ(run("S = SLayout.SLOElemInfo() S:SetFontSize(12) function SLayout.SLOElemInfo.ZnvAdded() return 3 end"),
              "");
    ASSERT_EQ(tolua_GameUI_open(L), 1);
    // SLayout is reopened through its luaopen_ entry this time, whereas SetUp used
    // tolua_SLayout_open; both must cope with a package that is already there.
    ASSERT_EQ(luaopen_SLayout(L), 1);
    // ZnvAdded still answering 3 shows that the class table was extended in place and not replaced
    // by a new one, and S still finds its members through it.
    check({
        {"entries", "return type(SLayout.SLOElemInfo.SetColor), SLayout.SLOElemInfo.ZnvAdded(), S:GetFontSize()",
         "function,3,12", nullptr},
        {"widget members and shell constants",
         "return type(ZGUI.SGameObject.Clear), ZGUI.SGameObject.SOT_Material, type(ZGUI.SEditBox.Write)",
         "function,5,function", nullptr},
        {"a widget answers the window's members", "return G:getName(), ML:getName()", "G,ML", nullptr},
    });
}

TEST_F(GameWidgets1Test, SlotsAndBars)
{
    // Three bars have to exist before the scripts run, since the case that selects bar 99 depends
    // on this count.
    static_cast<ZGUI::SMultiProgressBar*>(ZGUI::WindowManager::getSingleton().getWindow("M"))->SetProgressBarNum(3);
    // Clear sets the genre to -1 and type and count to 0 but leaves the hand flag at 1.
    // EndCoolDown fires event 174 on the first call and stays silent on the second, when nothing
    // is cooling. StartBuffTimer then cools without touching the common flag, still 0 from that
    // ending. Object id 4000000000 lies above the signed 32-bit limit and must come back whole.
    check({
        {"clear", "G:SetHand(1) G:SetGenre(5) G:SetObjType(2) G:SetCount(4) G:Clear() "
                  "return G:GetGenre(), G:GetObjType(), G:IsHand(), G:GetObjImage(), G:GetCount()",
         "-1,0,1,,0", nullptr},
        {"images come back", "return G:SetObjImage(''), G:SetColorImage(''), G:GetColorImage()", ",,", nullptr},
        {"cool-down with its total", "G:StartCoolDown(5) return G:IsCommonCD(), G:IsCoolingDown(), G:GetTotalTime()",
         "1,1,5", nullptr},
        {"ending fires once", "c = count(G, ZGUI.SUIE_CoolDownFinished) G:EndCoolDown() G:EndCoolDown() "
                              "return c[174], G:IsCoolingDown(), G:IsCommonCD()",
         "1,0,0", nullptr},
        {"buff timer keeps the common flag", "G:StartBuffTimer(3) return G:IsCommonCD(), G:IsCoolingDown()", "0,1",
         nullptr},
        {"no-op tooltip texts", "G:SetMainSubTooltipText('x') G:SetExtSubTooltipText(nil) return G:getTooltipText()",
         "", nullptr},
        {"fields", "G:SetCanDrag(0) G:Lock() G:SetCountHFormat(2) G:SetState(3) G:SetObjID(4000000000) "
                   "return G:CanDrag(), G:IsLock(), G:GetCountHFormat(), G:GetState(), G:GetObjID()",
         "0,1,2,3,4000000000", nullptr},
        {"the total is required", "G:StartCoolDown()", nullptr, "error in function 'StartCoolDown'."},
        {"no self", "ZGUI.SGameObject.Clear(nil)", nullptr, "invalid 'self' in function 'Clear'"},
        {"bar count and last bar", "M:SetCurBarNum(99) return M:GetProgressBarNum()", "3", nullptr},
        {"one shared position",
         "local a = P:GetProgressPosition(0.5) local b = P:GetProgressPosition() return rawequal(a, b), tolua.type(a)",
         "true,const ZGUI::Vector2", nullptr},
        {"one-number form", "P:StartAutoProgress(2) P:DelayAutoProgress(10) return P:GetCurProgress()", "0", nullptr},
        {"three-number form", "P:StartAutoProgress(0, 1, 4) P:StopAutoProgress() P:CancelAutoProgress() "
                              "return P:getProgress() >= 0",
         "true", nullptr},
        {"flash", "B:SetFlashRate(0.5) B:StartFlash() return B:GetFlashRate()", "0.5", nullptr},
    });
    // Asking for bar 99 of 3 selects the last one, counted from 1.
    EXPECT_EQ(static_cast<ZGUI::SMultiProgressBar*>(ZGUI::WindowManager::getSingleton().getWindow("M"))->GetCurBarNum(),
              3u);
    // Relies on the closing flash case, which starts the flashing and does not stop it.
    EXPECT_TRUE(global<ZGUI::SPushButton>("B")->IsFlashing());
}

TEST_F(GameWidgets1Test, EditDateAndLabel)
{
    const char* tz = std::getenv("TZ");
    // A copy is needed because setenv may invalidate the string getenv returned. After this, tz
    // serves only as a sign of whether the variable was set.
    const std::string oldTz = tz ? tz : "";
    // Fixes the time zone so the month does not depend on the machine. The timestamp 1773576000 is
    // 20527.5 days, which is noon in UTC.
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the changed TZ.
    tzset();
    m_Edit->SetInputNumberOnly(true);
    // E builds up text across cases: Write(5) gives '5', nil adds nothing, and an element holding
    // '7' makes '57'. Overwrite then replaces everything, and 'ab' gets in although the box
    // accepts numbers only. GetNewElemInfo hands out one object and resets it on each call, so the
    // size 20 set through a reads 0 after the second call. SetCurMonth counts from 0 and
    // GetCurMonth from 1, so 3 reads as 4.
    check({
        {"March", "D:SetCurTime(1773576000) return D:GetCurMonth()", "3", nullptr},
        {"month counted from 0", "D:SetCurMonth(3) return D:GetCurMonth()", "4", nullptr},
        {"marks", "D:SetMarked(1773576000) D:ClearAllMark()", "", nullptr},
        {"numbers only, masked", "E:setTextMasked(true) local m = E:GetEditMask() E:setTextMasked(false) return m", "6",
         nullptr},
        {"a number is written as text", "E:Write(5) return E:GetUtf8Text(), E:GetTextLength()", "5,1", nullptr},
        {"a table fits no form", "E:Write({})", nullptr, "error in function 'Write'."},
        {"nil writes nothing", "E:Write(nil) return E:GetUtf8Text()", "5", nullptr},
        {"element form", "local e = SLayout.SLOElemInfo() e:SetContent('7') E:Write(e) return E:GetUtf8Text()", "57",
         nullptr},
        {"past the count", "local n = E:GetElemInfosCount() return n > 0, E:GetElemInfoByIdx(n), "
                           "tolua.type(E:GetElemInfoByIdx(n - 1))",
         "true,nil,SLOElemInfo", nullptr},
        {"one shared new element", "local a = ZGUI.SEditBox:GetNewElemInfo() a:SetFontSize(20) "
                                   "local b = ZGUI.SEditBox:GetNewElemInfo() return rawequal(a, b), a:GetFontSize()",
         "true,0", nullptr},
        {"element text colour",
         "Q = SLayout.SLOElemInfo() return ZGUI.SEditBox:SetElemInfoTextColor(Q, 'FF00FF00'), "
         "ZGUI.SEditBox:SetElemInfoTextColor(nil, 'FF00FF00'), Q:Get16HexColor()",
         "FF00FF00,FF00FF00,0", nullptr},
        {"overwrite", "E:Overwrite('ab') local a = E:GetUtf8Text() E:Overwrite(nil) return a, E:GetUtf8Text()", "ab,",
         nullptr},
        {"editor key", "ML:SetKeyFuncEnable(13, 0) ML:SetKeyFuncEnable(-5, 1) return ML:GetEditMask()", "0", nullptr},
        {"colour copy", "local c = L:GetNormalTextColor() c:setRed(0) return L:GetNormalTextColor():getRed()", "1",
         nullptr},
        {"nil colour", "L:SetNormalTextColor(nil) return L:GetNormalTextColor():getGreen()", "1", nullptr},
        {"label fields", "L:SetAutoResize(1) return L:SetResizeMode('Width'), L:IsRollingText(), L:IsUsingLayout()",
         "Width,0,0", nullptr},
    });
    // 'FF00FF00' is alpha, red, green, blue, hence opaque green in the corners. The packed number
    // of Q stays 0, as its case shows, so this colour can be checked only here.
    expectColour(*global<SLOElemInfo>("Q"), 0.0f, 1.0f, 0.0f, 1.0f);
    // Restores the environment for later tests and tells an unset TZ from an empty one. A fatal
    // assertion added above would return early and leave the whole process on UTC.
    if (tz) setenv("TZ", oldTz.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST_F(GameWidgets1Test, ItemsAndComboBox)
{
    check({
        {"combo item defaults", "I = ZGUI.CreateComboBoxItem('a', 7, nil) "
                                "return tolua.type(I), I:isDisabled(), I:isAutoDeleted(), I:GetIDAsInt()",
         "ZGUI::SComboBoxItem,false,true,7", nullptr},
        {"select by id", "C:addItem(I) C:addItem(ZGUI.CreateComboBoxItem('b', 8, nil, true, true)) "
                         "C:SetItemSelectStateByID(8, true) C:SetItemSelectStateByID(99, true) "
                         "return C:isItemSelected(1), C:isItemSelected(0), C:getItemCount()",
         "true,false,2", nullptr},
        {"colours come back", "I:SetHovering(1) return C:SetNormalColor('FFFFFFFF'), C:SetTextColor('FF00FF00')",
         "FFFFFFFF,FF00FF00", nullptr},
        {"clear", "C:ClearText() C:ClearAllItems() return C:getItemCount()", "0", nullptr},
        {"only 1 is true", "A = ZGUI.SCreateCenterAlignedTextItem('x', 1, nil, 0, 2) "
                           "A1 = ZGUI.SCreateCenterAlignedTextItem('y', 2, nil, 1, 1) "
                           "return tolua.type(A), A:isAutoDeleted(), A1:isAutoDeleted(), A1:isDisabled(), "
                           "A:SetTextColours('FF00FF00')",
         "ZGUI::SCenterAlignedTextItem,false,true,true,FF00FF00", nullptr},
        {"wrong factory argument", "ZGUI.CreateComboBoxItem({})", nullptr, "error in function 'CreateComboBoxItem'."},
    });
    // Neither item was added to a list, so no list will delete them, not even A1 with its
    // auto-delete flag; the test has to.
    delete global<ZGUI::SCenterAlignedTextItem>("A");
    delete global<ZGUI::SCenterAlignedTextItem>("A1");
}

}  // namespace

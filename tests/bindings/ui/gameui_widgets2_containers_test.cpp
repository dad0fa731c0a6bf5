// The game's paged containers, scrolling strip, path window, video window and tab and switch
// buttons as scripts see them, over a rendering System with the game's window types and renderers.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <string>
#include <vector>

#include "base/output.h"
#include "tests/support/lua_case_kit.h"
#include "tests/support/zgui_look_kit.h"
#include "tests/support/zgui_test_kit.h"
#include "bindings/ui/game_ui_packages.h"
#include "bindings/ui/lua_script_module.h"
#include "ui/gameui/services/ui_logger.h"
#include "ui/gameui/widgets/container_window.h"
#include "ui/gameui/widgets/fal_module.h"
#include "ui/gameui/widgets/game_window.h"
#include "ui/gameui/widgets/loop_scroll_window.h"
#include "ui/gameui/widgets/path_window.h"
#include "ui/gameui/widgets/switch_button.h"
#include "ui/gameui/widgets/video.h"
#include "zgui/imageset.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace {

using znvtest::LuaCase;

// Sets up a System, a Lua state and a script module by hand, opens the game package on them and
// exposes one window of each kind as a global. Batches of script cases then call the bound
// members, and C++ checks on the same windows confirm the lasting effect. The later tests turn to
// the binding layer itself: how a member is found through the chain of class tables when scripts
// change it, and whether the wrapped library functions still behave like Lua's own. Teardown runs
// in the reverse order of setup, because windows, script module and state depend on each other.
ZGUI::SContainerPageFactory g_CwPage;
ZGUI::SContainerWindowFactory g_CwContainer;
ZGUI::SContainerWindowExFactory g_CwContainerEx;
ZGUI::SLoopScrollWindowFactory g_CwStrip;
ZGUI::SPathWindowFactory g_CwPath;
ZGUI::SVideoFactory g_CwVideo;
// The rows point at the namespace-scope factories above, which therefore outlive each test, and
// the null row ends the table. The tab and switch buttons are absent because SetUp registers them
// through the template call.
const ZGUI::SWindowFactoryRow kCwRows[] = {
    {ZGUI::SContainerPage::WidgetTypeName, &g_CwPage},
    {ZGUI::SContainerWindow::WidgetTypeName, &g_CwContainer},
    {ZGUI::SContainerWindowEx::WidgetTypeName, &g_CwContainerEx},
    {ZGUI::SLoopScrollWindow::WidgetTypeName, &g_CwStrip},
    {ZGUI::SPathWindow::WidgetTypeName, &g_CwPath},
    {ZGUI::SVideo::WidgetTypeName, &g_CwVideo},
    {nullptr, nullptr},
};

// Globals C (container), X (extended container with its auto page), S (strip), PW (path window),
// V (video), T (tab button), SW (switch with a 40-pixel thumb) and W1, W2 (plain windows), each
// 200 x 100 and pushed as its own type; count(w, ids...) gives a table of how often each fired.
class ContainerBindingsTest : public ::testing::Test {
protected:
    // The order matters: System first, then the Lua state and script module, then factories,
    // package and windows. A fatal assertion returns from here and gtest skips the test body, but
    // TearDown still runs.
    void SetUp() override
    {
        // The game's widgets log through the UI log, which is the toolkit's log sink here as in the
        // program.
        GetUiLogger()->SetOutput(&m_UiLog);
        d_system = &ZGUI::System::create(m_Renderer, nullptr, nullptr, nullptr, nullptr, "", "",
                                         &ZGUI::SFalModule::Instance(), &m_Sound, nullptr);
        d_system->setLogSink(GetUiLogger());
        L = luaL_newstate();
        luaL_openlibs(L);
        m_Module = ZGUI::LuaScriptModule::create(L);
        // The System needs the script module before the count helper subscribes Lua functions to
        // window events.
        d_system->setScriptingModule(m_Module);
        ZGUI::SRegisterWindowFactoryRows(kCwRows);
        // These two types need no factory object of their own here. Like the table rows, they must
        // be registered before createWindow uses their names.
        ZGUI::SRegisterTplWindowFactory<ZGUI::STabButton>();
        ZGUI::SRegisterTplWindowFactory<ZGUI::SSwitchButton>();
        ZGUI::SFalModule::Instance().registerAllFactories();
        ASSERT_EQ(tolua_GameUI_open(L), 1);
        // Defines a 40 x 10 image that the switch takes as its thumb and the path window as its
        // point image; both refer to it as 'set:Look image:Thumb'.
        zgui_test::lookImageset().defineImage("Thumb", ZGUI::Rect(0, 0, 40, 10), ZGUI::Point(0, 0));

        ZGUI::Window* sheet = wm().createWindow("DefaultWindow", "Sheet");
        sheet->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(0, 800), ZGUI::UDim(0, 600));
        d_system->setGUISheet(sheet);
        // The columns are window type, shared window and global name, and tolua type. A wrong
        // third column would let scripts call members of a class the window is not.
        const char* const windows[][3] = {
            {ZGUI::SContainerWindow::WidgetTypeName, "C", "ZGUI::SContainerWindow"},
            {ZGUI::SContainerWindowEx::WidgetTypeName, "X", "ZGUI::SContainerWindowEx"},
            {ZGUI::SLoopScrollWindow::WidgetTypeName, "S", "ZGUI::SLoopScrollWindow"},
            {ZGUI::SPathWindow::WidgetTypeName, "PW", "ZGUI::SPathWindow"},
            {ZGUI::SVideo::WidgetTypeName, "V", "ZGUI::SVideo"},
            {ZGUI::STabButton::WidgetTypeName, "T", "ZGUI::STabButton"},
            {ZGUI::SSwitchButton::WidgetTypeName, "SW", "ZGUI::SSwitchButton"},
            {"DefaultWindow", "W1", "ZGUI::Window"},
            {"DefaultWindow", "W2", "ZGUI::Window"},
        };
        for (const auto& w : windows) {
            ZGUI::Window* window = wm().createWindow(w[0], w[1]);
            // The fixed 200 x 100 pixel size is the base of the expected numbers below, such as
            // 0.25 of the strip's width being 50.
            window->setArea(ZGUI::UDim(0, 10), ZGUI::UDim(0, 10), ZGUI::UDim(0, 200), ZGUI::UDim(0, 100));
            sheet->addChildWindow(window);
            // Lua receives a plain pointer and no ownership, so the window manager still decides
            // when the window dies.
            tolua_pushusertype(L, window, w[2]);
            lua_setglobal(L, w[1]);
        }
        ZGUI::Window* ex = wm().getWindow("X");
        // The extended container looks for a child named after itself plus
        // __auto_container_page__, so the page must be added before initialiseComponents runs.
        ex->addChildWindow(wm().createWindow("DefaultWindow", "X__auto_container_page__"));
        ex->initialiseComponents();
        // Makes a page as large as its container window. The extended container goes through the
        // same base-class call.
        for (const char* name : {"C", "X"}) container(name)->SetPageSize(200, 100);
        wm().getWindow("SW")->setProperty("CursorImage", "set:Look image:Thumb");
        // Returns a table of counters keyed by event id, each starting at 0. The handlers go on
        // raising them after count has returned, so scripts read the table after the action.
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
    void TearDown() override
    {
        // The renderer is a fixture member, so its buffers outlive the System destroyed on the
        // next line. Clearing the hooks first keeps any from lasting beyond what it was made for.
        for (const auto& b : m_Renderer.buffers()) b->d_hook.clear();
        // Windows may still hold Lua handlers, so the System goes while the script module and
        // state exist. The module goes next, and the state it was created on is closed last.
        ZGUI::System::destroy();
        ZGUI::LuaScriptModule::destroy(m_Module);
        lua_close(L);
        // The UI logger is global and m_UiLog dies with the fixture, so the pointer must be
        // dropped. Doing it last lets the destruction above still log.
        GetUiLogger()->SetOutput(nullptr);
    }
    // Gives an empty string on success, discarding any values the chunk returned, and the error
    // text on failure. Comparing with "" therefore shows the Lua error in the test output.
    std::string run(const char* chunk)
    {
        std::string out;
        return znvtest::LuaRun(L, chunk, &out) ? std::string() : out;
    }
    static ZGUI::WindowManager& wm() { return ZGUI::WindowManager::getSingleton(); }
    // An unchecked cast, valid for C and for X, whose class derives from the container. Other
    // window names must not be passed.
    static ZGUI::SContainerWindow* container(const char* name)
    {
        return static_cast<ZGUI::SContainerWindow*>(wm().getWindow(name));
    }
    // The cases of one call share the Lua state and the windows, so each starts from what the
    // previous ones left.
    void check(const std::vector<LuaCase>& cases) { znvtest::LuaCheckCases(L, cases); }

    SStrOutput m_UiLog;
    // Renderer, sound player and log are members so that they live until TearDown has destroyed
    // the System using them.
    zgui_test::RecordingRenderer m_Renderer;
    zgui_test::RecordingSoundPlayer m_Sound;
    ZGUI::System* d_system = nullptr;
    ZGUI::LuaScriptModule* m_Module = nullptr;
    lua_State* L = nullptr;
};

TEST_F(ContainerBindingsTest, PagesAndSlots)
{
    // SetPageNum answers 1 when the count changes and 0 when it is already 2. Pages count from 0,
    // so page 2 refuses W2. Placing W1 at slot 2 of page 1 also makes the slots below it
    // removable. Emptying slot 0 does not shift the rest, since W1 is still found at slot 2
    // afterwards. Page 5 and slot 9 do not exist and give 0.
    check({
        {"spacing defaults to 0", "C:SetWndSpace(5) local a = C:GetWndSpace() C:SetWndSpace() "
                                  "return a, C:GetWndSpace()",
         "5,0", nullptr},
        {"pages", "return C:SetPageNum(2), C:SetPageNum(2), C:GetSelPageIdx(), C:GetMovingState(), C:IsDraging()",
         "1,0,0,0,0", nullptr},
        {"slots", "return C:AddChild(1, 2, W1), C:AddChild(2, 0, W2), C:RemoveChild(1, 0), C:RemoveChild(1, 2), "
                  "C:RemoveChild(5, 0), C:RemoveChild(1, 9)",
         "1,0,1,1,0,0", nullptr},
        {"no page", "return C:AddPage(nil)", "0", nullptr},
        {"moving states", "local s = GameUI.SContainerWindow return s.SMovingState_None, s.SMovingState_Moving, "
                          "s.SMovingState_TopOrLeft, s.SMovingState_BottomOrRight",
         "0,1,2,3", nullptr},
        {"navigation", "C:SetLoop(true) C:SetAutoDocking(1) C:SetAutoSort(0, 1) C:SetAutoSort(7, 1) "
                       "C:DirectMovePage(1, 0) local p = C:GetSelPageIdx() C:NextPage() C:LastPage() C:StopSlide() "
                       "C:SelectWindow(0, 0) C:ArangeChildWindow() C:SetPageSize(100, 50) return p",
         "1", nullptr},
        {"a number is wanted", "C:SetPageNum('a')", nullptr, "error in function 'SetPageNum'."},
        {"one argument too many", "C:GetMovingState(1)", nullptr, "error in function 'GetMovingState'."},
        {"no self", "ZGUI.SContainerWindow.GetWndSpace(nil)", nullptr, "invalid 'self' in function 'GetWndSpace'"},
    });
    // The navigation case returns just the page index, so the settings it made are read here
    // through C++.
    ZGUI::SContainerWindow* c = container("C");
    EXPECT_TRUE(c->GetLoop());
    EXPECT_TRUE(c->GetAutoDocking());
    // The 200 x 100 set by the fixture has been replaced by the last call of the navigation case.
    EXPECT_EQ(c->GetPageSize(), ZGUI::Vector2(100, 50));
    // Taken out of its slot, not destroyed.
    ASSERT_TRUE(wm().isWindowPresent("W1"));
    EXPECT_EQ(wm().getWindow("W1")->getParent(), nullptr);

    // W1 is free again after the removal above, so it can go into page 0. Hiding affects the child
    // window itself, and RemoveChildren detaches it from C. Switching to single-page mode makes
    // the later request for 3 pages return 0.
    check({
        {"children", "C:AddChild(0, 0, W1) C:HideChildren() local shown = W1:isVisible() C:RemoveChildren() "
                     "return shown, W1:getParent() == C",
         "false,false", nullptr},
        {"a single page keeps one page", "C:SetSinglePage(1) return C:SetPageNum(3)", "0", nullptr},
    });
    // The container had two pages before this batch, so single-page mode also reduced the existing
    // count.
    EXPECT_EQ(c->GetPageNum(), 1u);
    EXPECT_TRUE(c->IsSinglePage());
}

TEST_F(ContainerBindingsTest, ExtendedContainerThroughTheSameMembers)
{
    // The calls use members bound for the base class, yet must end in the extended container's own
    // code. W1 sits in slot 1, so removing slot 0 succeeds without taking it out, and
    // RemovePageChildren(0) can still hide it. Page 4 answers 0 and page 9 is ignored. SetWndSpace
    // without an argument falls back to 0.
    check({
        {"inherited members reach the extended container's own operations",
         "return X:SetPageNum(2), X:AddChild(0, 1, W1), X:RemoveChild(0, 0), X:RemoveChild(4, 0)", "1,1,1,0",
         nullptr},
        {"spacing", "X:SetWndSpace(3) X:SetWndSpace() return X:GetWndSpace()", "0", nullptr},
        {"auto page", "local a = X:GetAutoPage() return tolua.type(a), a:getName()",
         "ZGUI::Window,X__auto_container_page__", nullptr},
        {"hide a page's children", "X:RemovePageChildren(0) X:RemovePageChildren(9) return W1:isVisible()", "false",
         nullptr},
        {"a single page keeps one page", "X:SetSinglePage(1) return X:SetPageNum(3)", "0", nullptr},
    });
    // The helper returns the base type; the further cast holds because X was created as the
    // extended class.
    auto* x = static_cast<ZGUI::SContainerWindowEx*>(container("X"));
    EXPECT_EQ(x->GetPageNum(), 1u);
}

TEST_F(ContainerBindingsTest, StripPathVideoAndButtons)
{
    // For the 200 x 100 path window, the point (0.5, 2) by (0, 3) becomes 0.5 * 200 + 2 = 102 and
    // 0 * 100 + 3 = 3. A nil point is not added, so the count stays 1. Widths of 1.5 and -1 are
    // refused, which keeps the strip at 0.25 * 200 = 50. For the switch, repeating true fires
    // nothing more, and the inherited setSelected(false) raises the same event 112, making 2.
    check({
        {"an unset text width is the strip's width", "return S:GetTextWidth(), S:GetTextLeft()", "200,0", nullptr},
        {"single width as a fraction", "S:SetSingleWidth(0.25) S:SetSingleWidth(1.5) S:SetSingleWidth(-1) "
                                       "return S:GetSingleWidth()",
         "50", nullptr},
        {"text fields", "S:SetTextWidth(30) S:SetTextLeft(4) return S:GetTextWidth(), S:GetTextLeft()", "30,4",
         nullptr},
        {"count and front", "S:SetCount(5) S:SetSelFirst() return S:GetCurNum()", "1", nullptr},
        {"a point in pixels, a copy the script owns",
         "PW:AddPoint(ZGUI.UVector2(ZGUI.UDim(0.5, 2), ZGUI.UDim(0, 3))) PW:AddPoint(nil) "
         "local p = PW:GetPoint(0) p.x = 99 "
         "return tolua.type(p), PW:GetPoint(0).x, PW:GetPoint(0).y, PW:GetPointCount(), rawequal(p, PW:GetPoint(0))",
         "ZGUI::Vector2,102,3,1,false", nullptr},
        {"past the last point", "return PW:GetPoint(1), PW:GetPoint(5)", "nil,nil", nullptr},
        {"points removed", "PW:SetPointImg('set:Look image:Thumb') PW:RemoveAllPoint() return PW:GetPointCount()", "0",
         nullptr},
        {"video name comes back", "local n = V:PlayVideo('intro') V:StopVideo() return n", "intro", nullptr},
        {"tab group", "T:SetGroupID(4) T:SetCanSelect(0) return T:GetGroupID(), T:CanSelect()", "4,0", nullptr},
        {"switch fires once per change", "c = count(SW, ZGUI.EventSelectStateChanged) SW:SetSelected(true) "
                                         "SW:SetSelected(true) local once = c[112] SW:setSelected(false) "
                                         "return once, c[112], SW:isSelected()",
         "1,2,false", nullptr},
        {"a flag is wanted", "SW:SetSelected({})", nullptr, "error in function 'SetSelected'."},
    });
    // Forces Lua to free the point copies it owns now, while the path window still exists. If
    // those were the window's own points, they would be freed by the wrong side here.
    ASSERT_EQ(run("collectgarbage()"), "");
    auto* path = static_cast<ZGUI::SPathWindow*>(wm().getWindow("PW"));
    EXPECT_EQ(path->GetPointCount(), 0u);
    // Removing all points leaves the point image in place.
    EXPECT_EQ(path->GetPointImg(), "set:Look image:Thumb");
    // StopVideo ends playback but keeps the name.
    EXPECT_EQ(static_cast<ZGUI::SVideo*>(wm().getWindow("V"))->GetVideoName(), "intro");
}

// A window member reached from a class two levels down is remembered there, and follows the
// class tables as scripts change them.
TEST_F(ContainerBindingsTest, BaseMembersFollowTheClassTables)
{
    // X finds getName in the window class far up its chain, and a remembered result must be
    // dropped as soon as any table on the way changes. Each case puts the tables back, because the
    // next expects 'X' again. In the inserted-table case, mid.getName is overwritten while the key
    // already exists, so Lua calls no __newindex for it, yet the next lookup must see the new
    // function. A nil assignment uncovers the base member again, and a removed base member must
    // read as nil, not as the remembered one.
    check({
        {"found, replaced in the base, hidden nearer, uncovered",
         "local a = X:getName() "
         "local old = ZGUI.Window.getName "
         "ZGUI.Window.getName = function() return 'patched' end "
         "local b = X:getName() "
         "rawset(ZGUI.SContainerWindow, 'getName', function() return 'nearer' end) "
         "local c = X:getName() "
         "rawset(ZGUI.SContainerWindow, 'getName', nil) "
         "local d = X:getName() "
         "ZGUI.Window.getName = old "
         "return a, b, c, d, X:getName(), C:getName()",
         "X,patched,nearer,patched,X,C", nullptr},
        {"a peer comes first", "tolua.setpeer(X, {getName = function() return 'peer' end}) local p = X:getName() "
                               "tolua.setpeer(X, nil) return p, X:getName()",
         "peer,X", nullptr},
        {"a missing member", "return X.NoSuchMember", "nil", nullptr},
        {"taken nearer by assignment, then given back",
         "local a = X:getName() "
         "ZGUI.SContainerWindow.getName = function() return 'assigned' end "
         "local b = X:getName() "
         "ZGUI.SContainerWindow.getName = nil "
         "return a, b, X:getName(), W1:getName()",
         "X,assigned,X,W1", nullptr},
        {"the object's own class takes, replaces and gives back a member",
         "local a = X:getName() "
         "ZGUI.SContainerWindowEx.getName = function() return 'own' end "
         "local b = X:getName() "
         "ZGUI.SContainerWindowEx.getName = function() return 'own again' end "
         "local c = X:getName() "
         "ZGUI.SContainerWindowEx.getName = nil "
         "return a, b, c, X:getName(), C:getName()",
         "X,own,own again,X,C", nullptr},
        {"a table put in the chain and taken out, by setmetatable and by debug.setmetatable",
         "local base = getmetatable(ZGUI.SContainerWindow) "
         "local mid = setmetatable({getName = function() return 'between' end}, base) "
         "local a = X:getName() "
         "setmetatable(ZGUI.SContainerWindow, mid) "
         "local b = X:getName() "
         "setmetatable(ZGUI.SContainerWindow, base) "
         "local c = X:getName() "
         "debug.setmetatable(ZGUI.SContainerWindow, mid) "
         "local d = X:getName() "
         "mid.getName = function() return 'changed between' end "
         "local e = X:getName() "
         "debug.setmetatable(ZGUI.SContainerWindow, base) "
         "return a, b, c, d, e, X:getName()",
         "X,between,X,between,changed between,X", nullptr},
        {"a member the base loses is looked up again", "local old = ZGUI.Window.getName X:getName() "
                                                       "ZGUI.Window.getName = nil "
                                                       "local gone = X.getName "
                                                       "ZGUI.Window.getName = old "
                                                       "return gone, X:getName()",
         "nil,X", nullptr},
    });
}

// rawset, setmetatable and debug.setmetatable, which the packages wrap to count writes to class
// tables, answer and fail as the library's own do on a state without the packages.
TEST_F(ContainerBindingsTest, WrappedLibraryWritersAnswerAsTheLibrary)
{
    // A second state with just the standard libraries serves as the reference, so no message text
    // is written into the test.
    lua_State* bare = luaL_newstate();
    luaL_openlibs(bare);
    // The first three chunks succeed and compare return values, with select('#') counting them so
    // that an extra or missing result shows. The others provoke argument errors or the
    // protected-metatable error. The last two hand the function straight to pcall, so its caller
    // is C code and the message is built without a script line.
    const char* const chunks[] = {
        "local t = {} return rawset(t, 'k', 1) == t, t.k, select('#', rawset(t, 1, 2))",
        "local t = {} return setmetatable(t, {}) == t, setmetatable(t, nil) == t, getmetatable(t)",
        "return debug.setmetatable({}, nil), debug.setmetatable(5, nil), select('#', debug.setmetatable({}))",
        "rawset(1, 2, 3)",
        "rawset({}, 1)",
        "rawset({})",
        "rawset({}, nil, 1)",
        "setmetatable(1, {})",
        "setmetatable({}, 1)",
        "setmetatable({})",
        "setmetatable(setmetatable({}, {__metatable = 1}), {})",
        "debug.setmetatable({}, 1)",
        "local ok, e = pcall(rawset) return ok, e",
        "local ok, e = pcall(setmetatable, {}, 'x') return ok, e",
    };
    for (const char* chunk : chunks) {
        // Declared inside the loop so that each chunk starts with empty results on both sides.
        std::string wrapped, library;
        const bool wrappedOk = znvtest::LuaRun(L, chunk, &wrapped);
        const bool libraryOk = znvtest::LuaRun(bare, chunk, &library);
        // Success must agree as well as the text; otherwise a returned string could pass for an
        // equal error message.
        EXPECT_EQ(wrappedOk, libraryOk) << chunk;
        EXPECT_EQ(wrapped, library) << chunk;
    }
    // The fixture closes just its own state. The loop uses EXPECT, which does not return on
    // failure, so this line is reached even after a mismatch.
    lua_close(bare);
}

}  // namespace

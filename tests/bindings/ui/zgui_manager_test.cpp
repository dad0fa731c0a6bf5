// The window manager, the layout-data manager and its points as scripts see them, and a script
// file that loads a layout, finds its windows, subscribes handlers and has a touch drive them.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <string>

#include "tests/support/temp_dir.h"
#include "tests/bindings/ui/lua_binding_fixture.h"
#include "zgui/script_module.h"
#include "zgui/system.h"
#include "zgui/window.h"
#include "zgui/window_data_manager.h"
#include "zgui/window_manager.h"

namespace {

// One expression and the text its result must have. Expressions may create windows or change the
// lock, so the rows of an array depend on their order.
struct ManagerCase {
    const char* expr;
    const char* want;
};

// The layout A (400 x 200 pixels) holding B (50 x 40 at the corner) and C.
const char kTestLayout[] =
    "<GUILayout><Window Type='DefaultWindow' Name='A'>"
    "<Property Name='UnifiedAreaRect' Value='{{0,0},{0,0},{0,400},{0,200}}'/>"
    "<Window Type='DefaultWindow' Name='B'><Property Name='UnifiedAreaRect' Value='{{0,0},{0,0},{0,50},{0,40}}'/>"
    "</Window>"
    "<Window Type='DefaultWindow' Name='C'><Property Name='UnifiedAreaRect' Value='{{0,100},{0,0},{0,150},{0,40}}'/>"
    "</Window>"
    "</Window></GUILayout>";

// Layouts and scripts in a temporary folder, which is also the working directory; the manager in
// the global `wm`.
class ZguiManagerTest : public zgui_test::LuaBindingFixture {
protected:
    // Both resource groups point at the temporary folder, so a test writes a file there and the
    // scripts then load it by its bare name.
    void SetUp() override
    {
        LuaBindingFixture::SetUp();
        for (const char* group : {"layouts", "lua_scripts"})
            zgui_test::defaultProvider().setResourceGroupDirectory(group, d_dir.path().c_str());
        ZGUI::WindowManager::setDefaultResourceGroup("layouts");
        ZGUI::ScriptModule::setDefaultResourceGroup("lua_scripts");
        znvtest::WriteFile(d_dir / "test.layout", kTestLayout);
        ASSERT_EQ(run("wm = ZGUI.WindowManager:getSingleton()"), "");
    }
    void TearDown() override
    {
        // The default groups are set through static calls and would otherwise outlast this fixture
        // and reach later tests.
        ZGUI::WindowManager::setDefaultResourceGroup("");
        ZGUI::ScriptModule::setDefaultResourceGroup("");
        LuaBindingFixture::TearDown();
    }
    void expectAll(const ManagerCase* cases, size_t n)
    {
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(eval(cases[i].expr), cases[i].want) << cases[i].expr;
    }

    znvtest::TempDir d_dir;
    // Must stay declared after d_dir: it is initialised from that folder's path, and since members
    // are destroyed in reverse order it goes away before the folder does.
    znvtest::ScopedCwd d_cwd{d_dir.path()};
};

// Follows one registry through creation, lookup and locking, and finally lists it to see that the
// refused calls left nothing behind.
TEST_F(ZguiManagerTest, CreateFindAndLock)
{
    // Generated names take the next number of a counter, and names given by the caller do not use
    // one up, so the third unnamed window is number 2. Where createWindow answers nil for the
    // taken name N, createWindowUnique still returns a window, followed by the type and name. The
    // lock counts: two locks and one unlock leave it locked, and window creation gives nil. The
    // surplus unlocks do not push the count below zero, as the next creation succeeds.
    const ManagerCase cases[] = {
        {"wm:createWindow('DefaultWindow'):getName()", "__zwin_uid_0"},
        {"wm:createWindow('DefaultWindow'):getName()", "__zwin_uid_1"},
        {"wm:createWindow('DefaultWindow', 'N'):getName()", "N"},
        {"wm:createWindow('DefaultWindow', 'N')", "nil"},
        {"wm:createWindow('NoSuchType', 'M')", "nil"},
        {"(function() local w, t, n = wm:createWindowUnique('GUISheet', 'N') return w:getType() .. t .. n end)()",
         "DefaultWindowGUISheetN"},
        {"(function() local w, t = wm:createWindowUnique('DefaultWindow') return w:getName() .. t end)()",
         "__zwin_uid_2DefaultWindow"},
        {"wm:getWindow('Nope')", "nil"},
        {"wm:isWindowPresent('Nope')", "false"},
        {"wm:isWindowPresent('N')", "true"},
        {"wm:windowLayoutLoaded('test.layout')", "false"},
        {"(function() wm:lock() wm:lock() wm:unlock() return wm:isLocked() end)()", "true"},
        {"wm:createWindow('DefaultWindow', 'L')", "nil"},
        {"(function() wm:unlock() wm:unlock() wm:unlock() return wm:isLocked() end)()", "false"},
        {"wm:createWindow('DefaultWindow', 'L'):getName()", "L"},
        {"ZGUI.WindowManager:getDefaultResourceGroup()", "layouts"},
    };
    expectAll(cases, sizeof(cases) / sizeof(cases[0]));
    EXPECT_TRUE(d_log->contains("WindowManager::getWindow - A Window object with the name 'Nope' does not exist"));

    // The registry walk sees every window once.
    ASSERT_EQ(run("names = {} for name, w in wm:getIterator():iterator() do names[#names + 1] = name .. "
                  "(w:getName() == name and '' or '!') end table.sort(names) names = table.concat(names, ',')"),
              "");
    // The names are sorted, so the order of the walk does not matter. An exclamation mark would
    // show an entry whose key differs from its window's name. M is absent because its type was
    // refused.
    EXPECT_EQ(eval("names"), "L,N,__zwin_uid_0,__zwin_uid_1,__zwin_uid_2");
}

// Loads the same layout under several prefixes, which keep the window names apart, then copies and
// destroys the results. Later steps need the windows from the earlier ones.
TEST_F(ZguiManagerTest, LayoutsPrefixesCopiesAndTheDeadPool)
{
    // The prefix goes in front of each name in the layout, so A becomes pA and B becomes pB.
    // Loading with p again gives nil because those names exist, and the first set survives: pB
    // still has pA as its parent.
    const ManagerCase cases[] = {
        {"wm:loadWindowLayout('test.layout', 'p'):getName()", "pA"},
        {"wm:loadWindowLayout('test.layout', 'p')", "nil"},
        {"wm:loadWindowLayoutUnique('test.layout', 'q'):getChildCount()", "2"},
        {"wm:getWindow('qB'):getParent():getName()", "qA"},
        {"wm:getWindow('pB'):getParent():getName()", "pA"},
        {"wm:loadWindowLayout('missing.layout')", "nil"},
        {"wm:loadWindowLayout('')", "nil"},
    };
    expectAll(cases, sizeof(cases) / sizeof(cases[0]));
    EXPECT_TRUE(
        d_log->contains("WindowManager::loadWindowLayout - Filename supplied for gui-layout loading must be valid."));

    // A copy with children, and a copy by name onto a window that exists.
    ASSERT_EQ(run("A = wm:loadWindowLayout('test.layout') A:setAlpha(0.5) "
                  "copy, prefix = wm:copyWindowWithChild(A, 'c')"),
              "");
    EXPECT_EQ(eval("copy:getName() .. prefix .. copy:getChildCount()"), "cAc2");
    EXPECT_EQ(eval("copy:getChildAtIdx(0):getName() .. copy:getChildAtIdx(1):getName()"), "cBcC");
    EXPECT_EQ(eval("copy:getAlpha()"), "0.5");
    // cB already exists as a child of the first copy. The call still returns a window of that
    // name, and its alpha of 0.5 comes from A.
    EXPECT_EQ(eval("(function() local w, n = wm:copyWindow(A, 'cB') return w:getName() .. n .. w:getAlpha() end)()"),
              "cBcB0.5");
    // Without a source there is no window, but the requested name is still returned as the second
    // value.
    EXPECT_EQ(eval("(function() local w, n = wm:copyWindow(nil, 'z') return tostring(w) .. n end)()"), "nilz");
    ASSERT_EQ(run("wm:copyWindowProperties(nil, A) wm:copyWindowProperties(A, wm:getWindow('pB'))"), "");

    // Destroyed windows wait in the dead pool.
    EXPECT_EQ(eval("wm:isDeadPoolEmpty()"), "true");
    // Destroying nil must pass without a script error. Destroying qA takes its children out of the
    // registry too, which the next check on qB shows.
    ASSERT_EQ(run("wm:destroyWindow(wm:getWindow('qA')) wm:destroyWindow(nil)"), "");
    EXPECT_EQ(eval("wm:isWindowPresent('qB')"), "false");
    EXPECT_EQ(eval("wm:isDeadPoolEmpty()"), "false");
    ASSERT_EQ(run("wm:cleanDeadPool()"), "");
    EXPECT_EQ(eval("wm:isDeadPoolEmpty()"), "true");

    // The dump of a tree goes to the working directory.
    ASSERT_EQ(run("A:GetWindowTree(0)"), "");
    // With a start position of 0, rfind can match at the beginning alone, so this is a prefix
    // test. The file lands in d_dir because d_cwd made that folder the working directory.
    EXPECT_EQ(znvtest::ReadFile(d_dir / "WindowTree.xml").rfind("<Window Name=\"A\" Type=\"DefaultWindow\"", 0), 0u);
}

// Reads a layout as plain data points instead of building windows, including the pixel positions
// and effects stored in it.
TEST_F(ZguiManagerTest, LayoutDataPoints)
{
    znvtest::WriteFile(d_dir / "points.layout",
                       "<GUILayout><Window Type='DefaultWindow' Name='P'>"
                       "<Property Name='UnifiedXPosition' Value='{0.5,10}'/>"
                       "<Property Name='UnifiedYPosition' Value='{0.25,4}'/>"
                       "<Property Name='UIEffectNumber' Value='1'><Property Name='UIEffect1' Value='spark'/>"
                       "<Property Name='UIEffectScale1' Value='2'/></Property>"
                       "<Window Type='DefaultWindow' Name='Q'/></Window></GUILayout>");
    ASSERT_EQ(run("dm = ZGUI.WindowDataManager:getSingleton()"), "");
    // The first row must come before any load, since it expects no data for the file. A position
    // is scale times parent size plus offset: 0.5 * 200 + 10 = 110 across and 0.25 * 100 + 4 = 29
    // down. Effects are numbered from 1 in the file and from 0 in the calls, so UIEffect1 is
    // getEffect(0). Past the last effect the name is an empty text and the scale is 1. Loading the
    // file again returns the same object that getWindowData gives.
    const ManagerCase cases[] = {
        {"(function() local p, f = dm:getWindowData('points.layout') return tostring(p) .. f end)()",
         "nilpoints.layout"},
        {"(function() local p, f = dm:loadWindowLayout('points.layout') return p:getChildCount() .. f end)()",
         "1points.layout"},
        {"rawequal(dm:loadWindowLayout('points.layout'), dm:getWindowData('points.layout'))", "true"},
        {"dm:getWindowData('points.layout'):getAbsXPosition(200)", "110"},
        {"dm:getWindowData('points.layout'):getAbsYPosition(100)", "29"},
        {"dm:getWindowData('points.layout'):getXPosition().offset", "10"},
        {"dm:getWindowData('points.layout'):getPosition().y.scale", "0.25"},
        {"dm:getWindowData('points.layout'):getEffect(0)", "spark"},
        {"dm:getWindowData('points.layout'):getEffect(1)", ""},
        {"dm:getWindowData('points.layout'):getEffectScale(0)", "2"},
        {"dm:getWindowData('points.layout'):getEffectScale(1)", "1"},
        {"(function() local c, n = dm:getWindowData('points.layout'):getChild('Q') return tolua.type(c) .. n end)()",
         "ZGUI::PointInfoQ"},
        {"dm:getWindowData('points.layout'):getChild('R')", "nil"},
        {"dm:loadWindowLayout('missing.layout')", "nil"},
    };
    expectAll(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(ZguiManagerTest, BadCallsRaiseScriptErrors)
{
    struct Bad {
        const char* chunk;
        const char* text;
    };
    // Two kinds of message are expected: a nil object is reported as an invalid self, and a wrong
    // argument as an error in the function. The iterator case reports the name of the bound C++
    // function, not the name the script used.
    const Bad bads[] = {
        {"ZGUI.WindowManager.getWindow(nil, 'A')", "invalid 'self' in function 'getWindow'"},
        {"ZGUI.WindowManager.getIterator(nil)", "invalid 'self' in function 'getIterator'"},
        {"ZGUI.WindowManager.getEventIterator(nil)", "invalid 'self' in function 'zguiLua_getEventIterator'"},
        {"wm:createWindow({})", "error in function 'createWindow'."},
        {"wm:writeWindowLayoutToStream('A', nil)", "error in function 'writeWindowLayoutToStream'."},
        {"ZGUI.PointInfo.getEffect(nil, 0)", "invalid 'self' in function 'getEffect'"},
    };
    for (const Bad& b : bads) {
        const std::string error = run(b.chunk);
        // The text is searched for inside the message, since Lua puts the chunk name and line in
        // front of it.
        EXPECT_NE(error.find(b.text), std::string::npos) << b.chunk << ": " << error;
    }
}

// A script file, run through the System, loads the layout under a prefix, subscribes a global
// function by name to the touch click and a closure with a self value to the click; the global
// handler clicks the window it was given, so one injected touch runs both.
TEST_F(ZguiManagerTest, AScriptFileLoadsALayoutAndATouchDrivesItsHandlers)
{
    // OnClick is subscribed by its name, so it has to be a global function, while the second
    // handler is a closure that receives owner as its self. Because OnClick fires the click from
    // inside its own run, the closure finishes before the touch handler returns.
    znvtest::WriteFile(d_dir / "e2e.lua",
                       "local wm = ZGUI.WindowManager:getSingleton()\n"
                       "local root = wm:loadWindowLayout('test.layout', 'p_')\n"
                       "ZGUI.System:getSingleton():setGUISheet(root)\n"
                       "local b = wm:getWindow('p_B')\n"
                       "touched = ''\n"
                       "function OnClick(args)\n"
                       "  local w = ZGUI.toWindowEventArgs(args).window\n"
                       "  touched = touched .. w:getName()\n"
                       "  w:fireEvent(ZGUI.EventClicked, ZGUI.WindowEventArgs(w))\n"
                       "end\n"
                       "b:subscribeEvent(162, 'OnClick')\n"
                       "owner = { clicks = 0 }\n"
                       "b:subscribeEvent(72, function(self, args)\n"
                       "  self.clicks = self.clicks + 1\n"
                       "  self.name = ZGUI.toWindowEventArgs(args).window:getName()\n"
                       "end, owner)\n");
    ASSERT_EQ(run("ZGUI.System:getSingleton():executeScriptFile('e2e.lua')"), "");
    // An ASSERT, because the next line dereferences the sheet.
    ASSERT_NE(d_system->getGUISheet(), nullptr);
    EXPECT_EQ(std::string(d_system->getGUISheet()->getName().c_str()), "p_A");

    // The press and the release both fall inside p_B, which covers 0 to 50 across and 0 to 40
    // down.
    d_system->injectTouchDown(0, 10, 10);
    d_system->injectTouchUp(0, 10, 10);
    // The handler appends to touched, so a second run would show as p_Bp_B.
    EXPECT_EQ(eval("touched"), "p_B");
    EXPECT_EQ(eval("owner.clicks .. owner.name"), "1p_B");
    // A touch on the other child runs neither.
    d_system->injectTouchDown(0, 120, 10);
    // x = 120 lies in p_C, which spans 100 to 250, so the text and the click count must stay as
    // they were.
    d_system->injectTouchUp(0, 120, 10);
    EXPECT_EQ(eval("touched .. owner.clicks"), "p_B1");
    EXPECT_FALSE(d_log->contains("Unable to"));
}

}  // namespace

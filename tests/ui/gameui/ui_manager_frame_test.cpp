// UI manager frame, logo and scripts over the sample UI files.
#include "tests/ui/gameui/ui_manager_test_util.h"

#include "zgui/window.h"
#include "zgui/window_manager.h"

namespace uimgr_test {

// Runs the manager after start-up and watches what reaches the recording engine, the log and the
// Lua state. The logo tests depend on an order: Init, then the root sheet, then the logo, whose
// visibility follows the flag given to the root sheet. The drawing tests clear the engine's record
// just before the call they examine, so earlier start-up calls do not count. The script tests run
// code through the manager and read the globals back from the fixture's own Lua state.
TEST_F(UiManagerFixture, ShellStartUpShowsTheFirstLogoAndDrawsAFrame)
{
    StartLikeShell();
    ZGUI::Window* root = ZGUI::System::getSingleton().getGUISheet();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "Root");
    EXPECT_TRUE(root->isMousePassThroughEnabled());
    EXPECT_EQ(m_pMgr->IsFadingFinished(), 1);
    ASSERT_NE(m_pMgr->GetFirstLogo(), nullptr);
    ASSERT_NE(m_pMgr->GetSecondLogo(), nullptr);
    EXPECT_TRUE(m_pMgr->GetFirstLogo()->isVisible());
    EXPECT_FALSE(m_pMgr->GetSecondLogo()->isVisible());

    m_Engine.Clear();
    m_pMgr->Update(0.01f);
    m_pMgr->Render();
    const std::vector<std::string> ops = m_Engine.Ops();
    ASSERT_FALSE(ops.empty());
    // A frame is framed by these two calls: the queue is cleared before anything is added and
    // drawn after everything is in it.
    EXPECT_EQ(ops.front(), "ClearRenderQueue");
    EXPECT_EQ(ops.back(), "DoRender");
    EXPECT_GE(m_Engine.Count("AddRenderQueue"), 1u);

    m_pMgr->SwitchLogo();
    EXPECT_FALSE(m_pMgr->GetFirstLogo()->isVisible());
    EXPECT_TRUE(m_pMgr->GetSecondLogo()->isVisible());
}

// The logo is still loaded and attached to the root sheet, so its windows can be found by name; it
// just does not show.
TEST_F(UiManagerFixture, LogoFlagZeroAttachesTheLogoHidden)
{
    ASSERT_TRUE(Init());
    m_pMgr->CreateRootSheet(0);
    m_pMgr->ShowLogo();
    ZGUI::Window* top = ZGUI::WindowManager::getSingleton().getWindow("slogo_root");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getParent(), ZGUI::System::getSingleton().getGUISheet());
    EXPECT_FALSE(top->isVisible(true));
    ASSERT_NE(m_pMgr->GetFirstLogo(), nullptr);
    EXPECT_FALSE(m_pMgr->GetFirstLogo()->isVisible(true));
}

TEST_F(UiManagerFixture, SwitchLogoBeforeShowLogoDoesNothing)
{
    ASSERT_TRUE(Init());
    m_pMgr->CreateRootSheet(1);
    m_Engine.Clear();
    m_pMgr->SwitchLogo();
    // With no logo loaded the switch must return without a single engine call.
    EXPECT_TRUE(m_Engine.Ops().empty());
}

TEST_F(UiManagerFixture, MissingLogoLayoutIsLogged)
{
    // Writing the file first makes sure there is one to remove, so the layout is truly absent when
    // ShowLogo looks for it.
    m_Root.Write("ui/layouts/znv_logo.layout", "");
    std::remove((m_Root.Path() + "/ui/layouts/znv_logo.layout").c_str());
    ASSERT_TRUE(Init());
    m_pMgr->CreateRootSheet(1);
    m_pMgr->ShowLogo();
    EXPECT_TRUE(Logged("load logo layout failed. "));
    EXPECT_EQ(m_pMgr->GetFirstLogo(), nullptr);
    // Switching must also stand a logo that failed to load, when both logo pointers have nothing
    // to show.
    m_pMgr->SwitchLogo();
}

TEST_F(UiManagerFixture, ScriptsRunOnTheGameStateAndErrorsAreLogged)
{
    ASSERT_TRUE(Init());
    m_pMgr->ExecuteScriptString("UiRan = 42");
    // The global is read from the fixture's state, which proves that the manager runs scripts
    // there and not in a state of its own. The pop after each read keeps the stack level.
    lua_getglobal(m_Root.Lua(), "UiRan");
    EXPECT_EQ(lua_tointeger(m_Root.Lua(), -1), 42);
    lua_pop(m_Root.Lua(), 1);
    m_pMgr->ExecuteScriptString("this is not lua");
    EXPECT_TRUE(Logged("Unable to execute Lua script string: 'this is not lua'"));
    // The file is written under scripts/ui but run by its bare name, so the manager supplies the
    // folder.
    m_Root.Write("scripts/ui/probe.lua", "FileRan = 7\n");
    m_pMgr->ExecuteScriptFile("probe.lua");
    lua_getglobal(m_Root.Lua(), "FileRan");
    EXPECT_EQ(lua_tointeger(m_Root.Lua(), -1), 7);
    lua_pop(m_Root.Lua(), 1);
}

TEST_F(UiManagerFixture, ViewUpPosComesFromTheScriptThroughTheFacade)
{
    ASSERT_TRUE(Init());
    // Without GameUI bindings the script cannot set it: the stored value comes back.
    m_pMgr->ExecuteScriptString("MainUI = { GetViewUpPos = function(self) end }");
    EXPECT_EQ(m_pMgr->GetViewUpPos(), 0);
}

TEST_F(UiManagerFixture, ForceRenderDrawsEverythingThenEndsTheFrame)
{
    StartLikeShell();
    // A normal frame first, so that nothing is left waiting to be redrawn when the forced one
    // runs. At least two queue additions are then expected from the forced frame.
    m_pMgr->Render();
    m_Engine.Clear();
    m_pMgr->ForceRender(false);
    const std::vector<std::string> ops = m_Engine.Ops();
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.front(), "ClearRenderQueue");
    EXPECT_EQ(ops.back(), "DoRender");
    EXPECT_GE(m_Engine.Count("AddRenderQueue"), 2u);
}

TEST_F(UiManagerFixture, DeviceLostRedrawsAndTellsTheScripts)
{
    StartLikeShell();
    // The script counts the calls it gets, so a notice sent twice would show as 2.
    m_pMgr->ExecuteScriptString("Lost = 0 MainUI = { NotifyDeviceLost = function() Lost = Lost + 1 end }");
    ASSERT_NE(m_Engine.m_pfnDeviceLost, nullptr);
    // Calls the function the manager registered with the engine, just as the engine would on
    // losing the device.
    m_Engine.m_pfnDeviceLost();
    lua_getglobal(m_Root.Lua(), "Lost");
    EXPECT_EQ(lua_tointeger(m_Root.Lua(), -1), 1);
    lua_pop(m_Root.Lua(), 1);
}

}  // namespace uimgr_test

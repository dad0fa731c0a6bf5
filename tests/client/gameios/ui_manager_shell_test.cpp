// The shell over the program's own UI manager: start-up on the sample UI files and a touch on the
// game view reaching the game's Ctrl functions.
#include "tests/client/gameios/app_test_util.h"
#include "tests/support/ui_manager_kit.h"
#include "ui/gameui/ui_manager.h"
#include "zgui/ZGUISystem.h"
#include "zgui/ZGUIWindow.h"

namespace apptest {

// Runs the app shell with the program's own UI manager over a small Lua stub script. SetUp writes
// the stub under the fixture's root and sets the factory for the manager before ShowGame, because
// the start-up needs both. The stub's Ctrl functions append a line to the global CtrlLog, and
// CtrlLogText reads that table back as one string. A touch put into the view can so be followed
// through the shell to the script.
class ShellUiManager : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        znvtest::InstallUiScriptLinks();
        znvtest::WriteFile(m_Root / "scripts/ui/znv_main.lua",
                           "LoginMgr = { ShowStartBackScence = function(self) end }\n"
                           "MainUI = { HideLogo = function() g_Hidden = 1 end }\n"
                           "CtrlLog = {}\n"
                           "Ctrl = { TouchDown = function(x, y, id) CtrlLog[#CtrlLog + 1] = 'down ' .. x .. ' ' .. y end,\n"
                           "         TouchClick = function(x, y, id, h) CtrlLog[#CtrlLog + 1] = 'click ' .. h end,\n"
                           "         TouchMove = function(dx, dy, id) end }\n");
        m_pApp->m_CreateUiManager = []() { return SCreateUIManager(); };
        ShowGame();
        StepFrames(2);
        ASSERT_EQ(m_pApp->m_nGameReady.load(), 1u);
    }
    std::string CtrlLogText()
    {
        lua_State* L = m_pClient->m_pLua;
        lua_getglobal(L, "CtrlLog");
        std::string out;
        // Lua arrays count from 1 and the first nil ends the list; each turn pops its value, so
        // the table is on top again for the next one.
        for (int i = 1; lua_istable(L, -1); ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            out += std::string(lua_tostring(L, -1)) + ";";
            lua_pop(L, 1);
        }
        // Takes off the global itself, which leaves the Lua stack as it was found.
        lua_pop(L, 1);
        return out;
    }
};

TEST_F(ShellUiManager, StartsTheToolkitShowsTheLogoAndHandsFreeTouchesToTheGame)
{
    ASSERT_NE(ZGUI::System::getSingletonPtr(), nullptr);
    ZGUI::Window* root = ZGUI::System::getSingleton().getGUISheet();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "Root");
    auto* ui = dynamic_cast<SUIManager*>(m_pApp->m_pUiMgr);
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(ui->GetSecondLogo(), nullptr);
    EXPECT_TRUE(ui->GetSecondLogo()->isVisible());  // switched after the first start phase
    EXPECT_EQ(LuaNumber("g_Hidden"), 1);
    EXPECT_EQ(CountOf(ClientLog(), "UI script error:") + CountOf(ClientLog(), "Unable to "), 0) << ClientLog();

    plat::GameView* view = m_RootCtrl.renderView();
    ASSERT_NE(view, nullptr);
    view->InjectTouch(plat::TouchPhase::Began, 0x100000007ull, 20.0f, 30.0f);
    view->InjectTouch(plat::TouchPhase::Ended, 0x100000007ull, 20.0f, 30.0f);
    // The view's point 20, 30 reaches the script doubled, as 40, 60, and the release at the same
    // spot counts as a click.
    EXPECT_EQ(CtrlLogText(), "down 40 60;click 0;");
}

}  // namespace apptest

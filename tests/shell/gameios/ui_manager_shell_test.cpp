// The shell over the program's own UI manager: start-up on the sample UI files and a touch on the
// game view reaching the game's Ctrl functions.
#include "tests/shell/gameios/app_test_util.h"
#include "tests/support/ui_manager_kit.h"
#include "ui/gameui/ui_manager.h"
#include "ui/gameui/widgets/switch_button.h"
#include "zgui/event_ids.h"
#include "zgui/image.h"
#include "zgui/system.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

namespace apptest {

class ShellUiManager : public AppFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AppFixture::SetUp());
        znvtest::WriteFile(m_Root / "scripts/ui/znv_main.lua",
                           "LoginMgr = { ShowStartBackScence = function(self) end }\n"
                           "MainUI = { HideLogo = function() g_Hidden = 1 end }\n"
                           "CtrlLog = {}\n"
                           "Ctrl = { TouchDown = function(x, y, id) CtrlLog[#CtrlLog + 1] = 'down ' .. x .. ' ' .. y end,\n"
                           "         TouchClick = function(x, y, id, h) CtrlLog[#CtrlLog + 1] = 'click ' .. h end,\n"
                           "         TouchMove = function(dx, dy, id) end }\n");
        ShowGame();
        StepFrames(2);
        ASSERT_EQ(m_pApp->m_nGameReady.load(), 1u);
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
    EXPECT_EQ(TakeCtrlLog(), "down 40 60; click 0");
}

TEST_F(ShellUiManager, AFingerOnTheGameViewDragsTheLoginSwitchOn)
{
    ZGUI::Window* login = ZGUI::WindowManager::getSingleton().loadWindowLayout("login.layout");
    ASSERT_NE(login, nullptr) << ClientLog();
    ZGUI::System::getSingleton().getGUISheet()->addChildWindow(login);
    auto* sw = dynamic_cast<ZGUI::SSwitchButton*>(ZGUI::WindowManager::getSingleton().getWindow("login_switch"));
    ASSERT_NE(sw, nullptr);
    const float travel = sw->GetTravel();
    ASSERT_GT(travel, 20.0f);
    int changes = 0;
    sw->subscribeEvent(ZGUI::EventSelectStateChanged, ZGUI::SubscriberSlot::fromFunctor([&changes](const ZGUI::EventArgs&) {
                           ++changes;
                           return false;
                       }));

    // The view works in points, the UI in pixels (scale 2): the finger goes down on the thumb and
    // moves three quarters of the travel to the right in four steps.
    const ZGUI::Rect r = sw->getUnclippedOuterRect();
    const float x0 = (r.d_left + 2) / 2, y = (r.d_top + r.d_bottom) / 4;
    plat::GameView* view = m_RootCtrl.renderView();
    ASSERT_NE(view, nullptr);
    view->InjectTouch(plat::TouchPhase::Began, 5, x0, y);
    for (int i = 1; i <= 4; ++i) view->InjectTouch(plat::TouchPhase::Moved, 5, x0 + travel * 0.75f * i / 8, y);
    EXPECT_TRUE(sw->isSelected());
    view->InjectTouch(plat::TouchPhase::Ended, 5, x0 + travel * 0.375f, y);
    EXPECT_TRUE(sw->isSelected());
    EXPECT_EQ(sw->getCursorPos().d_x, travel);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(TakeCtrlLog(), "click 1");  // the UI took every touch and reports the release as handled
}

}  // namespace apptest

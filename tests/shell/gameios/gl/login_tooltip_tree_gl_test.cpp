// The shell on Mesa: the sample login screen with a game tooltip as the system's default tooltip.
// A finger taps the tree's second realm, then rests on the tooltip slot past the hover time: the
// frame read back (kept as a PNG in the test's working folder) shows the tooltip's frame colour
// where the tooltip stands and the selection colour on the second row only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "engine/gles2/opengles2_adapter.h"
#include "engine/gles2/ui_renderer.h"
#include "engine/graphic/graphic.h"
#include "tests/shell/gameios/app_test_util.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/png_writer.h"
#include "tests/support/recording_audio.h"
#include "tests/support/ui_manager_kit.h"
#include "ui/gameui/ui_manager.h"
#include "ui/gameui/widgets/tooltip.h"
#include "ui/gameui/widgets/tree.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace apptest {

bool TipNearRgb(uint32_t rgba, uint32_t rgb)
{
    const int r = int((rgba >> 24) & 0xFF), g = int((rgba >> 16) & 0xFF), b = int((rgba >> 8) & 0xFF);
    const int er = int((rgb >> 16) & 0xFF), eg = int((rgb >> 8) & 0xFF), eb = int(rgb & 0xFF);
    return std::abs(r - er) <= 8 && std::abs(g - eg) <= 8 && std::abs(b - eb) <= 8;
}

class ShellLoginTooltipGl : public AppFixture {
protected:
    void SetUp() override
    {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_OutputDir = cwd;
        AppFixture::SetUp();
        znvtest::WriteFile(m_Root / "scripts/ui/znv_main.lua",
                           "LoginMgr = { ShowStartBackScence = function(self) end }\n"
                           "MainUI = { HideLogo = function() end }\n"
                           "Ctrl = { TouchDown = function() end, TouchClick = function() end, TouchMove = function() end }\n");
        m_Delegate.m_Wiring.graphic =
            znvtest::EngineGraphicParts(&SCreateOpenGLES2Adapter, &znvtest::RecordingAudio::Create);
        m_pApp->m_CreateGraphic = [](SOutput* log) { return SCreateGraphic(log); };
        m_pApp->m_CreateUiManager = []() { return SCreateUIManager(znvtest::UiScriptLinks()); };
        ShowGame();
        for (int i = 0; i < 50 && m_pApp->m_nGameReady.load() != 1u; ++i) Frames(1);
        ASSERT_EQ(m_pApp->m_nGameReady.load(), 1u) << ClientLog();
    }
    // Main-loop steps 40 ms apart: each runs a UI tick and an engine frame.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            SetNow(m_nNow + 40);
            StepFrames(1);
        }
    }

    std::string m_OutputDir;
};

TEST_F(ShellLoginTooltipGl, AHeldTouchShowsTheSlotTipAndTheSelectedRealmIsBrushed)
{
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    ZGUI::Window* login = wm.loadWindowLayout("login.layout");
    ASSERT_NE(login, nullptr) << ClientLog();
    ZGUI::System::getSingleton().getGUISheet()->addChildWindow(login);
    auto* tip = dynamic_cast<ZGUI::STooltip*>(wm.createWindow("Znv/GameTooltip", "login_game_tip"));
    ASSERT_NE(tip, nullptr);
    tip->setHoverTime(0.3f);
    tip->setFadeTime(0.1f);
    ZGUI::System::getSingleton().setDefaultTooltip(tip);
    auto* tree = dynamic_cast<ZGUI::STree*>(wm.getWindow("login_tree"));
    ZGUI::Window* slot = wm.getWindow("login_tipslot");
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(tree->getItemCount(), 3u);
    Frames(2);

    // A tap on the second row, in view points (the screen has two pixels to a point).
    plat::GameView* view = m_RootCtrl.renderView();
    ASSERT_NE(view, nullptr);
    const ZGUI::Rect tr = tree->getUnclippedOuterRect();
    const float rowH = tree->FindTopItemWithID(1)->getPixelSize().d_height;
    ASSERT_GT(rowH, 4.0f);
    const float tx = (tr.d_left + 10) / 2, ty = (tr.d_top + rowH * 1.5f) / 2;
    view->InjectTouch(plat::TouchPhase::Began, 3, tx, ty);
    view->InjectTouch(plat::TouchPhase::Ended, 3, tx, ty);
    ASSERT_EQ(tree->getLastSelectedItem(), tree->FindTopItemWithID(2));

    // A finger resting on the slot: nothing before the hover time, the tip after it.
    const ZGUI::Rect sr = slot->getUnclippedOuterRect();
    const float sx = (sr.d_left + sr.d_right) / 4, sy = (sr.d_top + sr.d_bottom) / 4;
    view->InjectTouch(plat::TouchPhase::Began, 4, sx, sy);
    Frames(4);
    EXPECT_EQ(tip->getState(), ZGUI::Tooltip::Inactive);
    Frames(10);
    ASSERT_EQ(tip->getState(), ZGUI::Tooltip::Active) << ClientLog();
    EXPECT_EQ(tip->getTargetWindow(), slot);
    EXPECT_EQ(tip->getText(), "Sword of dawn");
    Frames(2);

    const plat::Frame frame = view->Layer().LatestFrame();
    const std::string png = m_OutputDir + "/ui_login_tooltip_tree.png";
    EXPECT_TRUE(znvtest::WritePng(png, frame.width, frame.height, frame.rgba)) << png;
    std::cout << "frame written to " << png << "\n";
    ASSERT_GT(frame.width, 0);
    const ZGUI::Rect kr = tip->getUnclippedOuterRect();
    ASSERT_GT(kr.getWidth(), 2 * ZGUI::STooltip::Margin);
    const uint32_t frameColour = frame.PixelRGBA(int(kr.d_left + 2), int(kr.d_top + 2));
    EXPECT_TRUE(TipNearRgb(frameColour, SSampleUiSecondLogoColour())) << std::hex << frameColour << "\n" << ClientLog();
    const int probeX = int(tr.d_right - 4);
    const uint32_t first = frame.PixelRGBA(probeX, int(tr.d_top + rowH * 0.5f));
    const uint32_t second = frame.PixelRGBA(probeX, int(tr.d_top + rowH * 1.5f));
    EXPECT_TRUE(TipNearRgb(second, SSampleUiFirstLogoColour())) << std::hex << second;
    EXPECT_FALSE(TipNearRgb(first, SSampleUiFirstLogoColour())) << std::hex << first;

    view->InjectTouch(plat::TouchPhase::Ended, 4, sx, sy);
    Frames(1);
    EXPECT_EQ(tip->getState(), ZGUI::Tooltip::Inactive);
}

}  // namespace apptest

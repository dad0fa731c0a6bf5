// The shell on Mesa: the program's UI manager over the engine's UI renderer shows the sample login
// screen; a finger on the game view drags the login switch on; the frame read back (kept as a PNG
// in the test's working folder) shows the thumb image at the right end and the track at the left.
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
#include "ui/gameui/widgets/switch_button.h"
#include "zgui/image.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace apptest {

bool NearRgb(uint32_t rgba, uint32_t rgb)
{
    const int r = int((rgba >> 24) & 0xFF), g = int((rgba >> 16) & 0xFF), b = int((rgba >> 8) & 0xFF);
    const int er = int((rgb >> 16) & 0xFF), eg = int((rgb >> 8) & 0xFF), eb = int(rgb & 0xFF);
    return std::abs(r - er) <= 8 && std::abs(g - eg) <= 8 && std::abs(b - eb) <= 8;
}

class ShellLoginSwitchGl : public AppFixture {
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
        // The facade the shell starts takes its parts from the delegate's table.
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

TEST_F(ShellLoginSwitchGl, TheDraggedSwitchShowsItsThumbAtTheRightEnd)
{
    ZGUI::Window* login = ZGUI::WindowManager::getSingleton().loadWindowLayout("login.layout");
    ASSERT_NE(login, nullptr) << ClientLog();
    ZGUI::System::getSingleton().getGUISheet()->addChildWindow(login);
    auto* sw = dynamic_cast<ZGUI::SSwitchButton*>(ZGUI::WindowManager::getSingleton().getWindow("login_switch"));
    ASSERT_NE(sw, nullptr);
    const float travel = sw->GetTravel();
    ASSERT_GT(travel, 20.0f);
    const ZGUI::Image* thumb = ZGUI::PropertyHelper::imageHashIdToImage(sw->getCursorImage());
    ASSERT_NE(thumb, nullptr);

    const ZGUI::Rect r = sw->getUnclippedOuterRect();
    const float x0 = (r.d_left + 2) / 2, y = (r.d_top + r.d_bottom) / 4;
    plat::GameView* view = m_RootCtrl.renderView();
    ASSERT_NE(view, nullptr);
    view->InjectTouch(plat::TouchPhase::Began, 5, x0, y);
    for (int i = 1; i <= 4; ++i) view->InjectTouch(plat::TouchPhase::Moved, 5, x0 + travel * 0.75f * i / 8, y);
    view->InjectTouch(plat::TouchPhase::Ended, 5, x0 + travel * 0.375f, y);
    ASSERT_TRUE(sw->isSelected());
    ASSERT_EQ(sw->getCursorPos().d_x, travel);
    Frames(4);

    const plat::Frame frame = view->Layer().LatestFrame();
    const std::string png = m_OutputDir + "/ui_login_switch.png";
    EXPECT_TRUE(znvtest::WritePng(png, frame.width, frame.height, frame.rgba)) << png;
    std::cout << "frame written to " << png << "\n";
    ASSERT_GT(frame.width, 0);
    // The frame is in pixels of the screen, as the UI is.
    const int midY = int((r.d_top + r.d_bottom) / 2);
    const int thumbX = int(r.d_left + travel + thumb->getWidth() / 2);
    const int trackX = int(r.d_left + 3);
    EXPECT_TRUE(NearRgb(frame.PixelRGBA(thumbX, midY), SSampleUiSecondLogoColour()))
        << std::hex << frame.PixelRGBA(thumbX, midY) << "\n" << ClientLog();
    EXPECT_TRUE(NearRgb(frame.PixelRGBA(trackX, midY), SSampleUiFirstLogoColour()))
        << std::hex << frame.PixelRGBA(trackX, midY);
}

}  // namespace apptest

// The shell on Mesa: the sample login screen's blend window draws its one image over the left half
// of its area; the frame read back (kept as a PNG in the test's working folder) shows the image's
// colour at the image's centre and the scene behind it in the window's right half.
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
#include "ui/gameui/widgets/blend_window.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace apptest {

namespace {

bool BlendNearRgb(uint32_t rgba, uint32_t rgb)
{
    const int r = int((rgba >> 24) & 0xFF), g = int((rgba >> 16) & 0xFF), b = int((rgba >> 8) & 0xFF);
    const int er = int((rgb >> 16) & 0xFF), eg = int((rgb >> 8) & 0xFF), eb = int(rgb & 0xFF);
    return std::abs(r - er) <= 8 && std::abs(g - eg) <= 8 && std::abs(b - eb) <= 8;
}

}  // namespace

class ShellLoginBlendGl : public AppFixture {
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
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            SetNow(m_nNow + 40);
            StepFrames(1);
        }
    }

    std::string m_OutputDir;
};

TEST_F(ShellLoginBlendGl, TheBlendWindowDrawsItsImageOverItsAreaOnly)
{
    // The frame before the layout: what the scene shows where the blend window will be.
    Frames(2);
    plat::GameView* view = m_RootCtrl.renderView();
    ASSERT_NE(view, nullptr);
    const plat::Frame before = view->Layer().LatestFrame();

    ZGUI::Window* login = ZGUI::WindowManager::getSingleton().loadWindowLayout("login.layout");
    ASSERT_NE(login, nullptr) << ClientLog();
    ZGUI::System::getSingleton().getGUISheet()->addChildWindow(login);
    auto* blend = dynamic_cast<ZGUI::SBlendWindow*>(ZGUI::WindowManager::getSingleton().getWindow("login_blend"));
    ASSERT_NE(blend, nullptr);
    ASSERT_EQ(blend->getWindowRendererName(), "Theme/BlendWindow");
    Frames(4);

    const plat::Frame frame = view->Layer().LatestFrame();
    const std::string png = m_OutputDir + "/ui_login_blend.png";
    EXPECT_TRUE(znvtest::WritePng(png, frame.width, frame.height, frame.rgba)) << png;
    std::cout << "frame written to " << png << "\n";
    ASSERT_GT(frame.width, 0);
    ASSERT_EQ(frame.width, before.width);
    const ZGUI::Rect r = blend->getUnclippedOuterRect();
    const int midY = int((r.d_top + r.d_bottom) / 2);
    const int imageX = int(r.d_left + r.getWidth() / 4);
    const int outsideX = int(r.d_left + r.getWidth() * 3 / 4);
    EXPECT_TRUE(BlendNearRgb(frame.PixelRGBA(imageX, midY), SSampleUiSecondLogoColour()))
        << std::hex << frame.PixelRGBA(imageX, midY) << "\n" << ClientLog();
    EXPECT_EQ(frame.PixelRGBA(outsideX, midY), before.PixelRGBA(outsideX, midY)) << std::hex;
    EXPECT_FALSE(BlendNearRgb(frame.PixelRGBA(outsideX, midY), SSampleUiSecondLogoColour()));
}

}  // namespace apptest

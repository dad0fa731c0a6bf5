// The shell on Mesa: the sample login screen's blend window draws its one image over the left half
// of its area; the frame read back (kept as a PNG in the test's working folder) shows the image's
// colour at the image's centre and the scene behind it in the window's right half.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "engine/gles2/ui_renderer.h"
#include "tests/shell/gameios/gl/login_gl_fixture.h"
#include "tests/support/png_writer.h"
#include "ui/gameui/widgets/blend_window.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace apptest {

class ShellLoginBlendGl : public LoginScreenGl {};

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
    EXPECT_TRUE(NearRgb(frame.PixelRGBA(imageX, midY), SSampleUiSecondLogoColour()))
        << std::hex << frame.PixelRGBA(imageX, midY) << "\n" << ClientLog();
    EXPECT_EQ(frame.PixelRGBA(outsideX, midY), before.PixelRGBA(outsideX, midY)) << std::hex;
    EXPECT_FALSE(NearRgb(frame.PixelRGBA(outsideX, midY), SSampleUiSecondLogoColour()));
}

}  // namespace apptest

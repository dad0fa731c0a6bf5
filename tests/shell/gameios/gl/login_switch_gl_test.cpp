// The shell on Mesa: the program's UI manager over the engine's UI renderer shows the sample login
// screen; a finger on the game view drags the login switch on; the frame read back (kept as a PNG
// in the test's working folder) shows the thumb image at the right end and the track at the left.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "engine/gles2/ui_renderer.h"
#include "tests/shell/gameios/gl/login_gl_fixture.h"
#include "tests/support/png_writer.h"
#include "ui/gameui/widgets/switch_button.h"
#include "zgui/image.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace apptest {

class ShellLoginSwitchGl : public LoginScreenGl {};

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

// The shell on Mesa: the sample login screen's row of three pages, set up as the login script
// sets it up (page size, page count, slots), follows a fast left swipe on the game view to the
// next page and docks it; the frame read back (kept as a PNG in the test's working folder) shows
// the middle page's slot colour where the first slot sits.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "engine/gles2/ui_renderer.h"
#include "tests/shell/gameios/gl/login_gl_fixture.h"
#include "tests/support/png_writer.h"
#include "ui/gameui/widgets/container_window.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace apptest {

class ShellLoginPagesGl : public LoginScreenGl {};

TEST_F(ShellLoginPagesGl, AFastLeftSwipeDocksTheMiddlePage)
{
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    ZGUI::Window* login = wm.loadWindowLayout("login.layout");
    ASSERT_NE(login, nullptr) << ClientLog();
    ZGUI::System::getSingleton().getGUISheet()->addChildWindow(login);
    auto* pages = dynamic_cast<ZGUI::SContainerWindowEx*>(wm.getWindow("login_pages"));
    ASSERT_NE(pages, nullptr);
    ZGUI::Window* row = pages->GetAutoPage();
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(pages->GetAutoDocking());

    // What the login script does once the screen is loaded.
    const ZGUI::Size size = pages->getPixelSize();
    pages->SetPageSize(size.d_width, size.d_height);
    ASSERT_TRUE(pages->SetPageNum(3));
    for (uint p = 0; p < 3; ++p)
        for (uint s = 0; s < 2; ++s) {
            const std::string name =
                "login_pages_page" + std::to_string(p + 1) + "_slot" + std::to_string(s + 1);
            ASSERT_TRUE(pages->AddChild(p, s, wm.getWindow(name.c_str()))) << name;
        }
    Frames(2);
    ASSERT_EQ(row->getXPosition().d_offset, 0.0f);
    // Touches are in points, half the UI's pixels.
    const ZGUI::Rect r = pages->getUnclippedOuterRect();
    const float x0 = (r.d_left + r.d_right) / 4 + 20, y = (r.d_top + r.d_bottom) / 4;
    plat::GameView* view = m_RootCtrl.renderView();
    ASSERT_NE(view, nullptr);
    const ZGUI::Rect first = wm.getWindow("login_pages_page1_slot1")->getUnclippedOuterRect();
    const int sx = int((first.d_left + first.d_right) / 2), sy = int((first.d_top + first.d_bottom) / 2);
    const plat::Frame before = view->Layer().LatestFrame();
    ASSERT_GT(before.width, sx);
    EXPECT_TRUE(NearRgb(before.PixelRGBA(sx, sy), SSampleUiFirstLogoColour())) << std::hex << before.PixelRGBA(sx, sy);
    view->InjectTouch(plat::TouchPhase::Began, 7, x0, y);
    for (int i = 1; i <= 2; ++i) {
        Frames(1);
        view->InjectTouch(plat::TouchPhase::Moved, 7, x0 - 20.0f * i, y);
    }
    Frames(1);
    view->InjectTouch(plat::TouchPhase::Ended, 7, x0 - 40, y);
    EXPECT_EQ(pages->GetSelPageIdx(), 1u);
    Frames(25);
    EXPECT_EQ(row->getXPosition().d_offset, -size.d_width);
    EXPECT_EQ(pages->IsDraging(), 0u);

    const plat::Frame frame = view->Layer().LatestFrame();
    const std::string png = m_OutputDir + "/ui_login_pages.png";
    EXPECT_TRUE(znvtest::WritePng(png, frame.width, frame.height, frame.rgba)) << png;
    std::cout << "frame written to " << png << "\n";
    ASSERT_GT(frame.width, 0);
    const ZGUI::Rect slot = wm.getWindow("login_pages_page2_slot1")->getUnclippedOuterRect();
    EXPECT_NEAR(slot.d_left - r.d_left, wm.getWindow("login_pages_page1_slot1")->getXPosition().d_offset, 0.01f);
    EXPECT_TRUE(NearRgb(frame.PixelRGBA(sx, sy), SSampleUiSecondLogoColour()))
        << std::hex << frame.PixelRGBA(sx, sy) << "\n" << ClientLog();
}

}  // namespace apptest

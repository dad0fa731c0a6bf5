// The shell on Mesa: the sample login screen with a game tooltip as the system's default tooltip.
// A finger taps the tree's second realm, then rests on the tooltip slot past the hover time: the
// frame read back (kept as a PNG in the test's working folder) shows the tooltip's frame colour
// where the tooltip stands and the selection colour on the second row only.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "engine/gles2/ui_renderer.h"
#include "tests/shell/gameios/gl/login_gl_fixture.h"
#include "tests/support/png_writer.h"
#include "ui/gameui/widgets/tooltip.h"
#include "ui/gameui/widgets/tree.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace apptest {

class ShellLoginTooltipGl : public LoginScreenGl {};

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
    EXPECT_TRUE(NearRgb(frameColour, SSampleUiSecondLogoColour())) << std::hex << frameColour << "\n" << ClientLog();
    const int probeX = int(tr.d_right - 4);
    const uint32_t first = frame.PixelRGBA(probeX, int(tr.d_top + rowH * 0.5f));
    const uint32_t second = frame.PixelRGBA(probeX, int(tr.d_top + rowH * 1.5f));
    EXPECT_TRUE(NearRgb(second, SSampleUiFirstLogoColour())) << std::hex << second;
    EXPECT_FALSE(NearRgb(first, SSampleUiFirstLogoColour())) << std::hex << first;

    view->InjectTouch(plat::TouchPhase::Ended, 4, sx, sy);
    Frames(1);
    EXPECT_EQ(tip->getState(), ZGUI::Tooltip::Inactive);
}

}  // namespace apptest

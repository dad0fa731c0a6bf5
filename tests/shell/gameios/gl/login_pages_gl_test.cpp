// The shell on Mesa: the sample login screen's row of three pages, set up as the login script
// sets it up (page size, page count, slots), follows a fast left swipe on the game view to the
// next page and docks it; the frame read back (kept as a PNG in the test's working folder) shows
// the middle page's slot colour where the first slot sits.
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
#include "ui/gameui/widgets/container_window.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace apptest {

bool PagesNearRgb(uint32_t rgba, uint32_t rgb)
{
    const int r = int((rgba >> 24) & 0xFF), g = int((rgba >> 16) & 0xFF), b = int((rgba >> 8) & 0xFF);
    const int er = int((rgb >> 16) & 0xFF), eg = int((rgb >> 8) & 0xFF), eb = int(rgb & 0xFF);
    return std::abs(r - er) <= 8 && std::abs(g - eg) <= 8 && std::abs(b - eb) <= 8;
}

class ShellLoginPagesGl : public AppFixture {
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
    EXPECT_TRUE(PagesNearRgb(before.PixelRGBA(sx, sy), SSampleUiFirstLogoColour())) << std::hex << before.PixelRGBA(sx, sy);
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
    EXPECT_TRUE(PagesNearRgb(frame.PixelRGBA(sx, sy), SSampleUiSecondLogoColour()))
        << std::hex << frame.PixelRGBA(sx, sy) << "\n" << ClientLog();
}

}  // namespace apptest

// Desktop window smoke test on SDL's dummy video driver (no display needed).
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/alert.h"
#include "tests/support/provided.h"

namespace {

TEST(DesktopWindow, OffUnlessAskedFor) {
    plat::Settings s;
    EXPECT_FALSE(plat::DesktopWindow::Wanted(s));
    s.Set("ZNV_WINDOW", "1");
    EXPECT_TRUE(plat::DesktopWindow::Wanted(s));
}

TEST(DesktopWindow, OpensOnTheDummyDriverAndShowsFrames) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    plat::RunLoop loop;
    plat::GameView view(2.0f);
    view.InitWithFrame({0, 0, 568, 320});
    auto window = plat::DesktopWindow::Open(view, loop, plat::Settings());
    ZNV_REQUIRE_PROVIDED(window != nullptr, "SDL's dummy video driver");
    plat::Frame f;
    f.width = 4;
    f.height = 2;
    f.rgba.assign(4 * 2 * 4, 255);
    view.Layer().Deliver(f);
    EXPECT_EQ(loop.RunOnce(), 0);  // the window's poll source shows the frame; sources are not counted
    window.reset();
    // Closing the window hands alerts back to the policy.
    plat::Alerts::Shared().Reset();
    EXPECT_EQ(plat::ModalAlert({"T", "", {"OK"}}, loop), 0);
}

}  // namespace

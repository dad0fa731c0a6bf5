// The sample login layout's volume slider and the default tooltip drawn by the UI manager through
// the engine's UI renderer on Mesa: the thumb stands at the slider's value over its track, and the
// tooltip's text shows as ink next to the pointer. The frame is kept as a PNG file.
#include "tests/ui/gameui/gl/ui_gl_fixture.h"
#include "zgui/elements/slider.h"
#include "zgui/elements/tooltip.h"

namespace {

using LoginSliderTooltipGlTest = uigltest::UiGlFixture;

TEST_F(LoginSliderTooltipGlTest, ThumbOverTheTrackAndTooltipText)
{
    ASSERT_NO_FATAL_FAILURE(StartLogin());
    auto* volume = Find<ZGUI::Slider>("login_volume");
    ASSERT_NE(volume, nullptr);
    ZGUI::System& sys = ZGUI::System::getSingleton();
    sys.setDefaultTooltip(ZGUI::String("Znv/Tooltip"));
    ZGUI::Tooltip* tip = sys.getDefaultTooltip();
    ASSERT_NE(tip, nullptr) << m_UiLog.GetString();
    // Below the tabs, clear of the other windows.
    sys.injectMousePosition(100, 440);
    tip->setTargetWindow(volume);
    for (int i = 0; i < 10; ++i) m_pMgr->Update(0.05f);
    ASSERT_TRUE(tip->isVisible());
    const ZGUI::Rect t = tip->getUnclippedOuterRect();
    ASSERT_GT(t.getWidth(), 10);

    const plat::Frame frame = DrawFrame("ui_login_slider_tooltip.png");
    ASSERT_EQ(frame.width, 960);
    // The thumb stands half way along the slider (the layout's pixel sizes follow the UI scale).
    const ZGUI::Rect track = volume->getUnclippedOuterRect();
    const ZGUI::Rect thumb = Find<ZGUI::Window>("login_volume__auto_thumb__")->getUnclippedOuterRect();
    EXPECT_FLOAT_EQ(thumb.d_left, track.d_left + (track.getWidth() - thumb.getWidth()) / 2);
    const int midY = int((track.d_top + track.d_bottom) / 2);
    const uint32_t onThumb = frame.PixelRGBA(int((thumb.d_left + thumb.d_right) / 2), midY);
    const uint32_t onTrack = frame.PixelRGBA(int(track.d_left) + 6, midY);
    EXPECT_TRUE(uigltest::NearColour(onThumb, SSampleUiFirstLogoColour())) << std::hex << onThumb;
    EXPECT_TRUE(uigltest::NearColour(onTrack, SSampleUiSecondLogoColour())) << std::hex << onTrack;
    const uint32_t background = frame.PixelRGBA(10, 10);
    EXPECT_GT(uigltest::InkIn(frame, int(t.d_left), int(t.d_top), int(t.d_right), int(t.d_bottom), background), 20);
}

}  // namespace

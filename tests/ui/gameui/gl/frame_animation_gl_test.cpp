// A frame animation window playing the sample imageset's animation "Swap" through the engine's
// UI renderer on Mesa: the first frame's colour, the second's once its interval has passed, the
// first again as the animation loops; an animation the imageset does not hold draws nothing.
// The frames are kept as PNG files in the test's working folder.
#include "tests/ui/gameui/gl/ui_gl_fixture.h"
#include "ui/gameui/widgets/animate.h"

namespace {

using uigltest::NearColour;

class FrameAnimationGlTest : public uigltest::UiGlFixture {
protected:
    // A 64 x 64 animation window at (100, 100) on the root sheet.
    ZGUI::SAnimate* Place(const char* animation)
    {
        ZGUI::Window* sheet = ZGUI::System::getSingleton().getGUISheet();
        auto* w = dynamic_cast<ZGUI::SAnimate*>(
            ZGUI::WindowManager::getSingleton().createWindow(ZGUI::SAnimate::WidgetTypeName, "frame_anim_probe"));
        if (!sheet || !w)
            return nullptr;
        w->setWindowRenderer("Theme/Animate");
        w->setArea(ZGUI::UDim(0, 100), ZGUI::UDim(0, 100), ZGUI::UDim(0, 64), ZGUI::UDim(0, 64));
        sheet->addChildWindow(w);
        w->setProperty("PlayAnimate", animation);
        w->Play();
        return w;
    }
};

TEST_F(FrameAnimationGlTest, FramesOfTheImagesetsAnimationFollowTheirIntervals)
{
    ASSERT_NO_FATAL_FAILURE(StartUi());
    ZGUI::SAnimate* anim = Place("set:ZnvLogo animate:Swap");
    ASSERT_NE(anim, nullptr) << m_UiLog.GetString();
    ASSERT_EQ(anim->GetFrameCount(), 2u) << m_UiLog.GetString();

    struct Step {
        const char* png;
        uint32_t frame;
    };
    // 60 ms per UI update: a frame changes on the update after its 100 ms have gathered.
    const Step steps[] = {
        {"ui_anim_0.png", 0}, {"ui_anim_1.png", 0}, {"ui_anim_2.png", 1}, {"ui_anim_3.png", 1}, {"ui_anim_4.png", 0}};
    for (const Step& s : steps) {
        const plat::Frame f = DrawFrame(s.png, 0.06f);
        ASSERT_EQ(f.width, uigltest::kWidth);
        EXPECT_EQ(anim->GetCurFrameIdx(), s.frame) << s.png;
        const uint32_t want = s.frame == 0 ? SSampleUiFirstLogoColour() : SSampleUiSecondLogoColour();
        EXPECT_TRUE(NearColour(f.PixelRGBA(132, 132), want)) << s.png << " " << std::hex << f.PixelRGBA(132, 132)
                                                             << "\n" << m_UiLog.GetString() << m_Log.GetString();
        EXPECT_FALSE(NearColour(f.PixelRGBA(40, 40), want)) << s.png;
    }
}

TEST_F(FrameAnimationGlTest, AnAnimationTheImagesetDoesNotHoldDrawsNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartUi());
    ZGUI::SAnimate* anim = Place("set:ZnvLogo animate:Spin");
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->GetAnimate(), nullptr);
    EXPECT_NE(m_UiLog.GetString().find("names no animation"), std::string::npos) << m_UiLog.GetString();
    const plat::Frame f = DrawFrame("ui_anim_none.png");
    EXPECT_EQ(f.PixelRGBA(132, 132), f.PixelRGBA(40, 40)) << std::hex << f.PixelRGBA(132, 132);
}

}  // namespace

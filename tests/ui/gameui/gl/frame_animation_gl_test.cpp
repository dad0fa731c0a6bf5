// A frame animation window playing the sample imageset's animation "Swap" through the engine's
// UI renderer on Mesa: the first frame's colour, the second's once its interval has passed, the
// first again as the animation loops; an animation the imageset does not hold draws nothing.
// The imageset destroyed under the playing window empties it, and the imageset read again (or
// read with replace) plays on in it. The frames are kept as PNG files in the test's working folder.
#include "tests/ui/gameui/gl/ui_gl_fixture.h"
#include "ui/gameui/widgets/animate.h"
#include "zgui/imageset_manager.h"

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

// The window shows nothing while its imageset is gone and plays the animation of the same name
// once the imageset is read again; a script reads what it plays at each step.
TEST_F(FrameAnimationGlTest, AnImagesetDestroyedAndReadAgainUnderAPlayingWindow)
{
    ASSERT_NO_FATAL_FAILURE(StartUi());
    ZGUI::SAnimate* anim = Place("set:ZnvLogo animate:Swap");
    ASSERT_NE(anim, nullptr) << m_UiLog.GetString();
    DrawFrame("ui_anim_reload_0.png", 0.06f);

    m_pMgr->ExecuteScriptString("ZGUI.ImagesetManager:getSingleton():destroy('ZnvLogo')");
    ASSERT_FALSE(ZGUI::ImagesetManager::getSingleton().isDefined("ZnvLogo")) << m_UiLog.GetString();
    for (const char* png : {"ui_anim_gone_0.png", "ui_anim_gone_1.png", "ui_anim_gone_2.png"}) {
        const plat::Frame f = DrawFrame(png, 0.06f);
        EXPECT_EQ(anim->GetAnimate(), nullptr);
        EXPECT_EQ(anim->GetFrameCount(), 0u);
        EXPECT_TRUE(anim->IsPlaying());
        EXPECT_EQ(f.PixelRGBA(132, 132), f.PixelRGBA(40, 40)) << png << " " << std::hex << f.PixelRGBA(132, 132);
    }
    m_pMgr->ExecuteScriptString(
        "local w = ZGUI.WindowManager:getSingleton():getWindow('frame_anim_probe')\n"
        "ZnvAnimProbe = w:getProperty('PlayAnimate')");
    m_pMgr->ExecuteScriptString("ZGUI.ImagesetManager:getSingleton():create('znv_logo.imageset', 'imagesets')");
    ASSERT_NE(anim->GetAnimate(), nullptr) << m_UiLog.GetString();
    EXPECT_EQ(anim->GetFrameCount(), 2u);
    EXPECT_EQ(anim->getProperty("PlayAnimate"), ZGUI::String("set:ZnvLogo animate:Swap"));

    bool sawFirst = false, sawSecond = false;
    for (const char* png : {"ui_anim_back_0.png", "ui_anim_back_1.png", "ui_anim_back_2.png", "ui_anim_back_3.png"}) {
        const plat::Frame f = DrawFrame(png, 0.06f);
        const uint32_t at = f.PixelRGBA(132, 132);
        sawFirst = sawFirst || NearColour(at, SSampleUiFirstLogoColour());
        sawSecond = sawSecond || NearColour(at, SSampleUiSecondLogoColour());
    }
    EXPECT_TRUE(sawFirst && sawSecond) << m_UiLog.GetString() << m_Log.GetString();
}

// Read again with replace while playing: the window moves to the new imageset's animation at
// once, and a script that kept the old animation hands back none instead of freed memory.
TEST_F(FrameAnimationGlTest, AnImagesetReadWithReplaceUnderAPlayingWindow)
{
    ASSERT_NO_FATAL_FAILURE(StartUi());
    ZGUI::SAnimate* anim = Place("set:ZnvLogo animate:Swap");
    ASSERT_NE(anim, nullptr) << m_UiLog.GetString();
    m_pMgr->ExecuteScriptString(
        "ZnvAnimWindow = tolua.cast(ZGUI.WindowManager:getSingleton():getWindow('frame_anim_probe'), "
        "'ZGUI::SAnimate')\n"
        "ZnvHeldAnim = ZnvAnimWindow:GetAnimate()");
    bool sawFirst = false, sawSecond = false;
    for (int i = 0; i < 4; ++i) {
        const ZGUI::Imageset* before = &ZGUI::ImagesetManager::getSingleton().get("ZnvLogo");
        m_pMgr->ExecuteScriptString(
            "ZGUI.ImagesetManager:getSingleton():create('znv_logo.imageset', 'imagesets', 1)");
        const ZGUI::Imageset* after = &ZGUI::ImagesetManager::getSingleton().get("ZnvLogo");
        EXPECT_NE(ZGUI::Imageset::findLive(after->getSerial()), nullptr);
        EXPECT_NE(before->getSerial(), after->getSerial()) << m_UiLog.GetString();
        const ZGUI::ImageAnimation* now = anim->GetAnimate();
        ASSERT_NE(now, nullptr) << m_UiLog.GetString();
        EXPECT_EQ(now->getImageset(), after);
        EXPECT_EQ(anim->GetFrameCount(), 2u);
        EXPECT_EQ(anim->getProperty("PlayAnimate"), ZGUI::String("set:ZnvLogo animate:Swap"));
        const plat::Frame f = DrawFrame("ui_anim_replace.png", 0.06f);
        const uint32_t at = f.PixelRGBA(132, 132);
        sawFirst = sawFirst || NearColour(at, SSampleUiFirstLogoColour());
        sawSecond = sawSecond || NearColour(at, SSampleUiSecondLogoColour());
    }
    EXPECT_TRUE(sawFirst && sawSecond) << m_UiLog.GetString() << m_Log.GetString();
    m_pMgr->ExecuteScriptString("ZnvAnimWindow:SetAnimate(ZnvHeldAnim)");
    EXPECT_EQ(anim->GetAnimate(), nullptr);
    DrawFrame("ui_anim_replace_none.png", 0.06f);
}

}  // namespace

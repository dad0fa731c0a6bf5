// The frame animation window: stepping and looping, seeking, and the "PlayAnimate" text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/ui/gameui/widgets/touch_widget_kit.h"
#include "ui/gameui/widgets/animate.h"
#include "zgui/image.h"

namespace {

class AnimateTest : public touchkit::Fixture {
protected:
    void SetUp() override
    {
        touchkit::Fixture::SetUp();
        // The factory and its rows are static, so they stay alive after SetUp returns and serve
        // each test in turn. The table is passed without a length; the null row ends it.
        static ZGUI::SAnimateFactory s_Animate;
        static const ZGUI::SWindowFactoryRow s_Rows[] = {{ZGUI::SAnimate::WidgetTypeName, &s_Animate},
                                                         {nullptr, nullptr}};
        ZGUI::SRegisterWindowFactoryRows(s_Rows);
        m_Anim = dynamic_cast<ZGUI::SAnimate*>(place("ZGUI/Animate", "Anim", m_Sheet, 10, 20, 64, 32));
        ASSERT_NE(m_Anim, nullptr);
        m_Anim->setWindowRenderer("Theme/Animate");
        d_system->renderGUI();
        // Ten frames of one image, built here: the look imageset holds no animation.
        m_Frames.reset(new ZGUI::ImageAnimation(&zgui_test::lookImageset(), "Run"));
        // All ten frames show the same image, so the tests tell them apart by index, 0 to 9.
        const ZGUI::Image* mark = zgui_test::lookImageset().getImage("Mark");
        for (unsigned i = 0; i < 10; ++i) m_Frames->defineFrame(i, *mark);
    }
    // Each update of 0.033 seconds advances a playing animation by one frame.
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i) m_Anim->update(0.033f);
    }
    ZGUI::SAnimate* m_Anim = nullptr;
    std::unique_ptr<ZGUI::ImageAnimation> m_Frames;
};

TEST_F(AnimateTest, LoopCountsStepAndStop)
{
    struct Case {
        const char* loops;
        int steps;
        bool playing;
        uint32_t frame;
    };
    // A count of N stops on step 10 * N + 1: step 1 for 0, step 11 for 1, step 21 for 2. On step
    // 10 the frame is back at 0 but the window still plays. With -1 it never stops, and 25 steps
    // end on frame 5.
    const Case cases[] = {
        {"-1", 25, true, 5},  {"-1", 1000, true, 0}, {"1", 9, true, 9},  {"1", 10, true, 0},
        {"1", 11, false, 0},  {"1", 40, false, 0},   {"0", 1, false, 0}, {"2", 21, false, 0},
    };
    m_Anim->SetAnimate(m_Frames.get());
    for (const Case& c : cases) {
        m_Anim->setProperty("LoopCount", c.loops);
        m_Anim->Play();
        Steps(c.steps);
        EXPECT_EQ(m_Anim->IsPlaying(), c.playing) << c.loops << " x" << c.steps;
        EXPECT_EQ(m_Anim->GetCurFrameIdx(), c.frame) << c.loops << " x" << c.steps;
    }
    // Playback counts its loops elsewhere, so the property still reads as it was set.
    EXPECT_EQ(m_Anim->getProperty("LoopCount"), "2");
}

TEST_F(AnimateTest, SeekingAndRestartingDuringPlayback)
{
    m_Anim->SetCurFrameIdx(4);
    EXPECT_EQ(m_Anim->GetCurFrameIdx(), 0u);  // ignored without an animation
    m_Anim->SetAnimate(m_Frames.get());
    EXPECT_EQ(m_Anim->GetFrameCount(), 10u);
    // A seek past the end stops at the last frame, 9.
    m_Anim->SetCurFrameIdx(100);
    EXPECT_EQ(m_Anim->GetCurFrameIdx(), 9u);
    m_Anim->Play();
    // Play starts from frame 0 despite the seek to 9. Thirteen steps then pass the end once; from
    // frame 9 they would have passed it twice.
    Steps(13);
    EXPECT_EQ(m_Anim->GetLoopsDone(), 1);
    m_Anim->Play();
    EXPECT_EQ(m_Anim->GetCurFrameIdx(), 0u);
    EXPECT_EQ(m_Anim->GetLoopsDone(), 0);
    m_Anim->Stop();
    Steps(3);
    EXPECT_EQ(m_Anim->GetCurFrameIdx(), 0u);
}

TEST_F(AnimateTest, DrawsTheCurrentFrameOverTheWindowAndNothingWithoutAnAnimation)
{
    m_Anim->SetAnimate(m_Frames.get());
    m_Anim->setAlpha(0.5f);
    zgui_test::clearLookQuads(*m_Anim);
    m_Anim->getWindowRenderer()->render();
    auto quads = zgui_test::lookQuads(*m_Anim);
    ASSERT_EQ(quads.size(), 1u);
    // The quad is in the window's own coordinates: it starts at 0, 0 although the window stands at
    // 10, 20.
    EXPECT_EQ(quads[0].rect, ZGUI::Rect(0, 0, 64, 32));
    EXPECT_EQ(quads[0].topLeft, ZGUI::colour(1, 1, 1, 0.5f));

    m_Anim->setProperty("PlayAnimate", "");
    EXPECT_EQ(m_Anim->GetAnimate(), nullptr);
    EXPECT_EQ(m_Anim->getProperty("PlayAnimate"), "");
    // Without this the quad of the first render would still be there and hide whether the second
    // one drew.
    zgui_test::clearLookQuads(*m_Anim);
    m_Anim->getWindowRenderer()->render();
    EXPECT_TRUE(zgui_test::lookQuads(*m_Anim).empty());
}

TEST_F(AnimateTest, AnimationTextsThatNameNothingGiveNoneAndAreLogged)
{
    m_Anim->SetAnimate(m_Frames.get());
    EXPECT_EQ(m_Anim->getProperty("PlayAnimate"), "set:Look animate:Run");
    // In turn: no animation name, no set name, an unknown set, and a known set without that
    // animation. The last is the text read back above, because the frames were built by the test
    // and are not in the imageset.
    const char* texts[] = {"set:Look", "animate:Run", "set:Nowhere animate:Run", "set:Look animate:Run"};
    for (const char* text : texts) {
        // Starts each text with an animation in place, so the null below shows that the text
        // removed it.
        m_Anim->SetAnimate(m_Frames.get());
        m_UiLog.Clear();
        m_Anim->setProperty("PlayAnimate", text);
        EXPECT_EQ(m_Anim->GetAnimate(), nullptr) << text;
        EXPECT_TRUE(UiLogged("SAnimate PlayAnimate")) << text;
    }
    const std::string longName = "set:" + std::string(300, 'x') + " animate:Run";
    EXPECT_EQ(ZGUI::PropertyHelper::stringToAnimation(longName.c_str()), nullptr);
    EXPECT_EQ(ZGUI::PropertyHelper::animationToString(nullptr), "");
}

}  // namespace

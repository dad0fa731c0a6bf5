// The sample hero's actions on Mesa, on the meadow as the game shows it: what his configuration's
// triggers do to the view.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/frustum.h"
#include "tests/support/client_scene_gl_fixture.h"
#include "tools/content/content_writer.h"

using znvcontent::SampleWorld;

namespace {

class SampleCharacterGlTest : public znvtest::ClientSceneGlTest {
protected:
    size_t Count(const std::string& text) const
    {
        const std::string log = m_Log.GetString();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
};

}  // namespace

TEST_F(SampleCharacterGlTest, TheBlowShakesTheViewAsTheArmSwingsOut)
{
    PlaceTheHero();
    std::string failure;
    ASSERT_EQ(FramesUntilLoaded(60000, &failure), SSceneLoadWait::DONE) << failure;
    FramesUntilSettled();
    // The camera the scene is drawn from this frame.
    SCamera* camera = m_pGraphic->GetPassCamera();
    ASSERT_FALSE(camera->IsShaking());
    const std::string line = "Camera Shake: " + std::to_string(int(SampleWorld::kBlowShakeSeconds * 1000.0f)) + " ms\n";
    ASSERT_EQ(Count(line), 0u);
    // The blow's triggers wake as the representation wakes every character's.
    m_Hero.EnableAllTriggers(true);
    m_Hero.PlayAction("attack", 0, 1, 1.0f, 2, 0, 0, 0, 0);
    // The attack's 24 frames run at 30 a second.
    for (int i = 0; i < 60 && Count(line) == 0; ++i) Frames(1);
    ASSERT_EQ(Count(line), 1u) << m_Log.GetString();
    EXPECT_EQ(camera->ActiveShakeCount(), 1);
    // The next frame's view moves with the shake.
    Frames(1);
    EXPECT_TRUE(camera->IsShaking());
    // A fifth of a second later the view is still again, before the blow lands.
    Frames(6);
    EXPECT_FALSE(camera->IsShaking());
}

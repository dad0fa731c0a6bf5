// The sample cut-scene's title card on Mesa: the logo as an image unit, made and placed through the
// client's handle the way the cut-scene's image role does, drawn over the meadow by the facade.
#include <gtest/gtest.h>

#include <string>

#include "client/core/image_unit.h"
#include "tests/support/client_scene_gl_fixture.h"
#include "tools/content/content_writer.h"

using znvcontent::SampleWorld;
using znvtest::PixelNear;

namespace {

// The logo's gold bars (the sample world's painted logo).
constexpr uint32_t kLogoGold = 0xF0C040;

class SampleImageUnitGlTest : public znvtest::ClientSceneGlTest {
protected:
    // Pixels of the last frame near the logo's gold in the rectangle (percent of the frame).
    int Gold(int x0, int y0, int x1, int y1)
    {
        const plat::Frame f = m_View.Layer().LatestFrame();
        int n = 0;
        for (int y = y0 * f.height / 100; y < y1 * f.height / 100; ++y)
            for (int x = x0 * f.width / 100; x < x1 * f.width / 100; ++x)
                n += PixelNear(f.PixelRGBA(x, y), kLogoGold, 48) ? 1 : 0;
        return n;
    }
    // Frames until the top right corner shows at least `least` gold pixels (at most `most`).
    bool FramesUntilGold(int least, int most = 1 << 30)
    {
        for (int i = 0; i < 100; ++i) {
            Frames(1);
            const int n = Gold(75, 0, 100, 40);
            if (n >= least && n <= most) return true;
            SSleepMs(2);
        }
        return false;
    }
};

}  // namespace

// The card of movie 3 (key frame at (1450, 150), full alpha and scale) shows in the top right
// corner and nowhere else; at alpha 0 it is not seen; destroyed, it is gone.
TEST_F(SampleImageUnitGlTest, TheTitleCardShowsTheLogoInTheTopRightCorner)
{
    PlaceTheHero();
    std::string failure;
    ASSERT_EQ(FramesUntilLoaded(60000, &failure), SSceneLoadWait::DONE) << failure;
    Frames(2);
    const int before = Gold(75, 0, 100, 40), below = Gold(0, 50, 100, 100);
    // The cut-scenes' frame of image positions, as the movie system sets it.
    m_pGraphic->SetImageUnitBaseCoordinate(1600, 900);
    SClientImageUnit card;
    ASSERT_TRUE(card.Create(SampleWorld::kLogo)) << m_Log.GetString();
    card.SetPos(1450, 150, 0);
    card.SetRot(0);
    card.SetAlpha(1.0f);
    card.SetScale(1.0f, 1.0f);
    card.SetType(0);
    ASSERT_TRUE(FramesUntilGold(before + 60)) << Gold(75, 0, 100, 40) << " gold pixels; " << m_Log.GetString();
    // The meadow below sways a little from frame to frame; the card would add hundreds.
    EXPECT_NEAR(Gold(0, 50, 100, 100), below, 30) << "nothing of it below the middle";

    // Faded out (the end of the card's fade), the card is gone from the screen; back to full, it shows.
    card.SetAlpha(0.0f);
    // The sky drifts over the corner; the card adds far more than it.
    EXPECT_TRUE(FramesUntilGold(0, before + 30)) << Gold(75, 0, 100, 40) << " gold pixels at alpha 0";
    card.SetAlpha(1.0f);
    EXPECT_TRUE(FramesUntilGold(before + 60)) << "at full alpha again";

    card.Destroy();
    EXPECT_EQ(card.GetID(), -1);
    EXPECT_TRUE(FramesUntilGold(0, before + 30)) << "destroyed";
}

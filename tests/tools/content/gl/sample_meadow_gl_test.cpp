// The meadow's ground, water and stones on Mesa as the game shows them: its pond's surface flows,
// the stone right of the path pulses in its tint.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/frustum.h"
#include "engine/world/fluid.h"
#include "tests/support/client_scene_gl_fixture.h"
#include "tools/content/content_writer.h"

namespace {

class SampleMeadowGlTest : public znvtest::ClientSceneGlTest {
protected:
    // One row of pixels across the middle of the pond.
    std::vector<uint32_t> PondRow(SFluid* pond)
    {
        const SVector3 s = SViewport::WorldToScreen(m_pGraphic->GetMainViewport(), pond->GetBox().GetCenter());
        const plat::Frame f = m_View.Layer().LatestFrame();
        std::vector<uint32_t> row;
        for (int x = int(s.x) - 40; x < int(s.x) + 40; ++x) row.push_back(f.PixelRGBA(x, int(s.y)));
        return row;
    }
    uint32_t PixelAt(const SVector3& world)
    {
        const SVector3 s = SViewport::WorldToScreen(m_pGraphic->GetMainViewport(), world);
        return m_View.Layer().LatestFrame().PixelRGBA(int(s.x), int(s.y));
    }
};

}  // namespace

TEST_F(SampleMeadowGlTest, ThePondsWaterFlows)
{
    PlaceTheHero();
    std::string failure;
    ASSERT_EQ(FramesUntilLoaded(60000, &failure), SSceneLoadWait::DONE) << failure;
    FramesUntilSettled();
    SFluid* pond = MapNode<SFluid>("meadow_pond");
    ASSERT_NE(pond, nullptr);
    // Drawn in its water's blue once its texture, below the filter, is in.
    auto blue = [&]() {
        int n = 0;
        for (uint32_t p : PondRow(pond)) n += znvtest::PixelNear(p, 0x285CA0, 48) ? 1 : 0;
        return n;
    };
    for (int i = 0; i < 2000 && blue() <= 60; ++i) {
        Frames(1);
        SSleepMs(1);
    }
    ASSERT_GT(blue(), 60) << m_Log.GetString();
    // The grain moves on from frame to frame.
    const std::vector<uint32_t> before = PondRow(pond);
    int changed = 0;
    std::vector<uint32_t> last = before;
    for (int i = 0; i < 5; ++i) {
        Frames(5);
        const std::vector<uint32_t> row = PondRow(pond);
        changed += row != last ? 1 : 0;
        last = row;
    }
    EXPECT_EQ(changed, 5);
}

TEST_F(SampleMeadowGlTest, TheStoneRightOfThePathPulsesInItsTint)
{
    using znvcontent::SampleWorld;
    PlaceTheHero();
    std::string failure;
    ASSERT_EQ(FramesUntilLoaded(60000, &failure), SSceneLoadWait::DONE) << failure;
    FramesUntilSettled();
    // A little inside the stone's face toward the camera.
    const float c = SampleWorld::kSize * 0.5f, half = 60.0f;
    const SVector3 face(c + SampleWorld::kStoneRight[0], -10.0f + half, c + SampleWorld::kStoneRight[1] - half + 1.0f);
    // Over one period, every frame shows the stone's grey mixed with the tint (green and blue well
    // above red), the tint's share rising and falling.
    int least = 1000, most = -1000;
    for (int i = 0; i < int(SampleWorld::kStoneTintPeriod / 0.04f); ++i) {
        Frames(1);
        const uint32_t p = PixelAt(face);
        const int r = int(p >> 24), g = int((p >> 16) & 0xFF), b = int((p >> 8) & 0xFF);
        ASSERT_GT(std::min(g, b), r + 30) << std::hex << p << " frame " << std::dec << i << m_Log.GetString();
        const int share = (g + b) / 2 - r;
        least = std::min(least, share);
        most = std::max(most, share);
    }
    EXPECT_GT(most - least, 20) << least << ".." << most;
}

// The meadow's ground and water on Mesa as the game shows them: its pond's surface flows.
#include <gtest/gtest.h>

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

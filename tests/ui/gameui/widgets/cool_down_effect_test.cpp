// The cooldown and elapse sweeps on a square: which of the eight sector triangles each covers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/zgui_recording_renderer.h"
#include "ui/gameui/widgets/cool_down_effect.h"

namespace {

// Signed areas of the eight triangles of the one batch appended, or empty without a batch.
std::vector<float> SweepAreas(const ZGUI::SSweepEffect& effect, float ratio)
{
    zgui_test::RecordingGeometryBuffer buffer;
    effect.Render(buffer, ZGUI::Rect(10, 20, 30, 40), ZGUI::colour(0xB3000000u), ratio);
    std::vector<float> out;
    if (buffer.d_batches.empty()) return out;
    EXPECT_EQ(buffer.d_batches.size(), 1u);
    const auto& batch = buffer.d_batches[0];
    EXPECT_EQ(batch.vertices.size(), 24u);
    EXPECT_EQ(batch.texture, nullptr);
    for (size_t k = 0; k + 2 < batch.vertices.size(); k += 3) {
        const ZGUI::Vector3& c = batch.vertices[k].position;
        const ZGUI::Vector3& a = batch.vertices[k + 1].position;
        const ZGUI::Vector3& b = batch.vertices[k + 2].position;
        EXPECT_FLOAT_EQ(c.d_x, 20);
        EXPECT_FLOAT_EQ(c.d_y, 30);
        for (size_t i = k; i < k + 3; ++i) EXPECT_EQ(batch.vertices[i].colour_val.getARGB(), 0xB3000000u);
        out.push_back(((a.d_x - c.d_x) * (b.d_y - c.d_y) - (a.d_y - c.d_y) * (b.d_x - c.d_x)) / 2);
    }
    return out;
}

TEST(SweepEffectTest, SectorsCoveredOnASquare)
{
    const ZGUI::SCoolDownEffect cool;
    const ZGUI::SElapseEffect elapse;
    const float full = 20.0f * 20.0f / 8;
    // The wedge right of twelve at ratio 0.1: from the top midpoint to h * tan(0.2 pi).
    const float wedge = 10.0f * 10.0f * std::tan(0.2f * 3.14159265f) / 2;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float ratio;
        std::vector<float> cool, elapse;  // expected area per sector; empty: nothing appended
    };
    const Case cases[] = {
        {0.0f, {full, full, full, full, full, full, full, full}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0.5f, {0, 0, 0, 0, full, full, full, full}, {full, full, full, full, 0, 0, 0, 0}},
        {0.1f, {full - wedge, full, full, full, full, full, full, full}, {wedge, 0, 0, 0, 0, 0, 0, 0}},
        {1.0f, {}, {}},
        {1.5f, {}, {}},
        {nan, {}, {}},
        {inf, {}, {}},
        {-inf, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratio);
        const std::vector<float> a = SweepAreas(cool, c.ratio);
        const std::vector<float> b = SweepAreas(elapse, c.ratio);
        ASSERT_EQ(a.size(), c.cool.size());
        ASSERT_EQ(b.size(), c.elapse.size());
        for (size_t k = 0; k < a.size(); ++k) {
            // Every triangle runs clockwise on screen: centre, earlier angle, later angle.
            EXPECT_NEAR(a[k], c.cool[k], 1e-3f) << "cooldown sector " << k;
            EXPECT_NEAR(b[k], c.elapse[k], 1e-3f) << "elapse sector " << k;
        }
    }
}

TEST(SweepEffectTest, CooldownAndElapseTogetherCoverTheRectangleAtAnyRatio)
{
    const ZGUI::SCoolDownEffect cool;
    const ZGUI::SElapseEffect elapse;
    for (float ratio = 0.0f; ratio < 1.0f; ratio += 0.0625f) {
        float total = 0;
        for (float a : SweepAreas(cool, ratio)) total += a;
        for (float a : SweepAreas(elapse, ratio)) total += a;
        EXPECT_NEAR(total, 400.0f, 1e-2f) << ratio;
    }
}

}  // namespace

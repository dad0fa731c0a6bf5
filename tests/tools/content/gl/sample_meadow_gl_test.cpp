// The meadow's ground, water and stones on Mesa as the game shows them: its pond's surface flows
// and sways, the stone right of the path pulses in its tint over its turning grain, the polished
// and the rough stones show their grain through their sheens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/frustum.h"
#include "engine/gles2/material_state.h"
#include "engine/graphic/color_material.h"
#include "engine/graphic/tex_coord_filter.h"
#include "engine/world/fluid.h"
#include "engine/world/static_mesh.h"
#include "engine/world/static_mesh_instance.h"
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
    // The texture transform the renderer gathers from the filters above the image of `material`.
    static SMatrix4 Transform(SMaterial* material)
    {
        SFilterInfo info;
        EXPECT_NE(SGetMaterial<SBitmapMaterial>(material, &info), nullptr);
        EXPECT_EQ(info.nHasTransform, 1);
        return info.Transform;
    }
};

}  // namespace

TEST_F(SampleMeadowGlTest, ThePondsWaterFlows)
{
    using znvcontent::SampleWorld;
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
    // Below the flow along U the water sways along V, to and fro.
    float least = 1.0f, most = -1.0f;
    for (int i = 0; i < int(1.0f / SampleWorld::kPondSwayFrequency / 0.04f); ++i) {
        Frames(1);
        const float v = Transform(pond->m_SurfaceMaterial)(2, 1);
        least = std::min(least, v);
        most = std::max(most, v);
    }
    EXPECT_GT(most - least, SampleWorld::kPondSwayAmplitude) << least << ".." << most;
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
    // Its grain turns under the tint: the transform of the mix's first input rotates.
    SStaticMeshInstance* stone = nullptr;
    for (SSceneNode* node : SGetCurrentMap()->m_Nodes)
        if (node->IsKindOf(SStaticMeshInstance::StaticClass()) &&
            std::string(static_cast<SStaticMeshInstance*>(node)->GetMesh()->GetName()) == "meadow_stone_tinted")
            stone = static_cast<SStaticMeshInstance*>(node);
    ASSERT_NE(stone, nullptr);
    SFinalMaterial* surface = SGetMaterial<SFinalMaterial>(stone->GetMesh()->GetMaterial(0), nullptr);
    ASSERT_NE(surface, nullptr);
    SBlendOperator* mix = SGetMaterial<SBlendOperator>(surface->GetSlot(0), nullptr);
    ASSERT_NE(mix, nullptr);
    const SMatrix4 before = Transform(mix->GetOperatorInput(SBlendOperator::INPUT_A));
    Frames(10);
    const SMatrix4 after = Transform(mix->GetOperatorInput(SBlendOperator::INPUT_A));
    const float turned = std::atan2(after(0, 1), after(0, 0)) - std::atan2(before(0, 1), before(0, 0));
    EXPECT_NEAR(std::fabs(turned), SampleWorld::kStoneGrainSpin * 0.4f * 3.14159265f / 180.0f, 0.02f);
}

TEST_F(SampleMeadowGlTest, TheStonesInTheirOwnSurfacesShowTheirGrain)
{
    using znvcontent::SampleWorld;
    const float c = SampleWorld::kSize * 0.5f;
    // The middle of each block's face toward a camera behind a hero standing before it and left of
    // it: the stone's grain (lit), not the grass behind it, as it is where its surface compiles.
    const struct {
        const char* name;
        float x, z;    // the face's middle, engine x and z from the map's centre
        float height;  // of the face's middle
        bool warm;     // the grain warmed by a colour filter: red above blue
    } stones[] = {
        {SampleWorld::kStonePolished, -900.0f, -360.0f, 50.0f, false},
        {SampleWorld::kStoneRough, 850.0f, -510.0f, 50.0f, false},
        {SampleWorld::kGate, float(SampleWorld::kGateX) - c, c - float(SampleWorld::kGateY) - 40.0f, 30.0f, true},
    };
    PlaceTheHero();
    std::string failure;
    ASSERT_EQ(FramesUntilLoaded(60000, &failure), SSceneLoadWait::DONE) << failure;
    for (const auto& s : stones) {
        SCOPED_TRACE(s.name);
        m_Hero.SetPos(int32_t(c + s.x - 200.0f), int32_t(SampleWorld::kSize - (c + s.z - 340.0f)), SampleWorld::kStartHeight);
        FramesUntilSettled();
        SStaticMeshInstance* stone = MapNode<SStaticMeshInstance>(s.name);
        ASSERT_NE(stone, nullptr);
        ASSERT_STREQ(stone->GetMesh()->GetName(), s.name);
        const uint32_t p = PixelAt(SVector3(c + s.x, s.height, c + s.z + 1.0f));
        const int r = int(p >> 24), g = int((p >> 16) & 0xFF), b = int((p >> 8) & 0xFF);
        EXPECT_LT(std::max({r, g, b}) - std::min({r, g, b}), 48) << std::hex << p << m_Log.GetString();
        EXPECT_GT(r, 0x30) << std::hex << p;
        if (s.warm)
            EXPECT_GT(r, b + 8) << std::hex << p;
        else
            EXPECT_LT(std::abs(r - b), 24) << std::hex << p;
    }
}

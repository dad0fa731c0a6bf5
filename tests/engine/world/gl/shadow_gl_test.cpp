// The dynamic shadow on Mesa: a character hovering over a terrain darkens the ground under it once
// the quality level switches shadows on (by hand or through the card file the facade reads at its
// start), and nothing else in the frame gets brighter.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/octree_scene_manager.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/texture.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "engine/world/engine_capability_table.h"
#include "engine/graphic/iadapter.h"
#include "engine/world/map.h"
#include "engine/world/shadow_project.h"
#include "engine/world/terrain.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/skeletal_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terrain_fixture.h"
#include "tests/support/world_fixture.h"
#include "tests/support/world_gl_fixture.h"

using namespace znvtest;

namespace {

constexpr float kBoxHalf = 120.0f;

class ShadowGlTest : public WorldGlTest {
protected:
    void TearDown() override
    {
        WorldGlTest::TearDown();
        if (m_Mesh) m_Mesh->Release();
    }
    void ShadowsOn(uint32_t on)
    {
        for (SEngineCapability& level : SGetEngineCapabilityTable().m_Levels) level.m_UseDynamicShadow = on;
    }
    // Brightness of a pixel (R + G + B).
    static int Sum(uint32_t rgba) { return int(rgba >> 24) + int((rgba >> 16) & 0xFF) + int((rgba >> 8) & 0xFF); }

    // A terrain with a box-shaped character hovering over it, in the facade's current map.
    void PlaceCasterOverTerrain()
    {
        ASSERT_NE(SGetShadowProject(), nullptr);
        ASSERT_GT(SGetShadowProject()->m_Target.m_nWidth, 0u) << "the device sizes the shadow target";
        // Two layers: the projected textures are drawn by the terrain's layered path.
        STerrain* t = MakeTerrain(33, 9, 200.0f);
        FinishTerrain(t);
        const float half = 0.5f * t->m_CellSizeX * float(t->m_GridSize - 1);
        const SVector3 ground = Ahead(1800.0f) - SVector3(0, 500, 0);
        t->SetPosition(ground - SVector3(half, 0, -half));
        STexture* sand = MakeSolidTexture("sand", 0xD0, 0xB0, 0x60);
        AddDetailLayer(t, sand);
        AddDetailLayer(t, sand, std::vector<uint8_t>(32 * 32, 0));
        PaintTiles(t, {0, 1});
        ASSERT_TRUE(SaveResource(sand));
        SMap* written = new SMap;
        written->SetName("field");
        written->m_Nodes.push_back(t);
        ASSERT_TRUE(SaveResource(written));
        written->Release();
        sand->Release();
        ASSERT_NE(OpenAndShow("field"), nullptr) << m_Log.GetString();

        SOctreeSceneManager* scene = m_pGraphic->GetCurrentMapSlot().pScene;
        ASSERT_NE(scene, nullptr);
        SSceneNode* made = scene->CreateSceneNode("SSkeletalInstance");
        ASSERT_NE(made, nullptr);
        SSkeletalInstance* box = static_cast<SSkeletalInstance*>(made);
        m_Mesh = MakeSkeletalBoxMesh("shadow_box", kBoxHalf, MakeSolidTexture("shadow_box_skin", 0x40, 0x40, 0xF0));
        box->SetMesh(m_Mesh);
        box->m_FrameData[0].m_BoneMatrices.assign(1, SMatrix4());
        box->SetLocalBox(m_Mesh->m_BoundingBox);
        box->m_bCastShadow = 1;
        box->SetPosition(ground + SVector3(0, 400, 0));
        box->NotifyTransformChanged();
        scene->UpdateSceneNode(box);
    }
    // Frames until the facade says nothing of the scene loads and two frames in a row are alike:
    // frames compared must differ by the shadow alone, and on a busy machine two frames can be
    // alike while the loader thread has not yet brought in the terrain's textures.
    void Settle()
    {
        SSceneLoadWait wait(60000);
        while (wait.Poll(*m_pGraphic) == SSceneLoadWait::LOADING) {
            Frames(1);
            SSleepMs(2);
        }
        ASSERT_EQ(wait.Poll(*m_pGraphic), SSceneLoadWait::DONE) << wait.Failure();
        plat::Frame last;
        bool settled = false;
        ASSERT_TRUE(FramesUntil([&] {
            plat::Frame now = m_View.Layer().LatestFrame();
            if (settled || now.serial == last.serial) return settled;
            settled = !now.rgba.empty() && now.rgba == last.rgba;
            last = std::move(now);
            return settled;
        })) << "the picture never settles";
    }
    // The ground below the horizon: pixels darker and brighter than before by more than 30.
    static void CompareGround(const plat::Frame& before, const plat::Frame& after, int* darker, int* brighter)
    {
        *darker = *brighter = 0;
        for (int y = after.height / 2; y < after.height; ++y)
            for (int x = 0; x < after.width; ++x) {
                const int d = Sum(after.PixelRGBA(x, y)) - Sum(before.PixelRGBA(x, y));
                if (d < -30) ++*darker;
                if (d > 30) ++*brighter;
            }
    }

    SSkeletalMesh* m_Mesh = nullptr;
};

}  // namespace

TEST_F(ShadowGlTest, ACharacterDarkensTheGroundUnderItOnceShadowsAreOn)
{
    ASSERT_NO_FATAL_FAILURE(PlaceCasterOverTerrain());
    ASSERT_NO_FATAL_FAILURE(Settle());
    const plat::Frame without = m_View.Layer().LatestFrame();
    ShadowsOn(1);
    Frames(3);
    const plat::Frame with = m_View.Layer().LatestFrame();
    ASSERT_EQ(without.width, with.width);
    int darker = 0, brighter = 0;
    CompareGround(without, with, &darker, &brighter);
    EXPECT_GT(darker, 100) << m_Log.GetString();
    EXPECT_EQ(brighter, 0);
    EXPECT_EQ(SGetShadowProject()->GetCasterCount(), 0u) << "the casters are forgotten after each frame";
}

TEST_F(ShadowGlTest, ACardThatSwitchesShadowsOnShowsThemAtTheBestLevel)
{
    // The card file's section is the device's own; the facade reads it at its start.
    char renderer[256] = {0}, vendor[256] = {0};
    m_pGraphic->GetAdapter()->GetDeviceName(renderer, vendor);
    char section[256] = {0};
    SGPUCardSection(renderer, section, sizeof(section));
    WriteFile(m_Root / "settings/graphic/gpucardinfo.cfg", std::string("[") + section + "]\r\nUseDynamicShadow=1\r\n");
    m_pGraphic->Release();
    m_pGraphic = static_cast<SGraphic*>(SCreateGraphic(&m_Log, m_Parts));
    SGraphicInitParam p;
    p.pRenderView = &m_View;
    p.nWidth = 960;
    p.nHeight = 640;
    ASSERT_TRUE(m_pGraphic->Init(p)) << m_Log.GetString();
    EXPECT_NE(m_Log.GetString().find("Render Quality Level: 1"), std::string::npos) << m_Log.GetString();
    ASSERT_NO_FATAL_FAILURE(PlaceCasterOverTerrain());

    m_pGraphic->SetRenderQuality(4);
    EXPECT_EQ(m_pGraphic->GetRenderLevel(), 4);
    Frames(3);
    const plat::Frame cheapest = m_View.Layer().LatestFrame();
    m_pGraphic->SetRenderQuality(0);
    EXPECT_EQ(m_pGraphic->GetRenderLevel(), 0);
    Frames(3);
    const plat::Frame best = m_View.Layer().LatestFrame();
    ASSERT_EQ(cheapest.width, best.width);
    int darker = 0, brighter = 0;
    CompareGround(cheapest, best, &darker, &brighter);
    EXPECT_GT(darker, 100) << m_Log.GetString();
}

TEST_F(ShadowGlTest, TheBlurQuadsSoftenTheShadowsEdge)
{
    ASSERT_NO_FATAL_FAILURE(PlaceCasterOverTerrain());
    ASSERT_NO_FATAL_FAILURE(Settle());
    const plat::Frame without = m_View.Layer().LatestFrame();
    ShadowsOn(1);
    SDynamicShadowVertexStream& quads = SGetShadowProject()->m_BlurStream;
    // Ground pixels the shadow darkens, and those it darkens only part of the way (its edge).
    auto shade = [&](uint32_t grid, int* darkened, int* edge) {
        quads.m_GridSize = grid;
        Frames(3);
        const plat::Frame with = m_View.Layer().LatestFrame();
        ASSERT_EQ(without.width, with.width);
        std::vector<int> drops;
        int deepest = 0;
        for (int y = with.height / 2; y < with.height; ++y)
            for (int x = 0; x < with.width; ++x) {
                const int d = Sum(without.PixelRGBA(x, y)) - Sum(with.PixelRGBA(x, y));
                drops.push_back(d);
                deepest = std::max(deepest, d);
            }
        *darkened = *edge = 0;
        for (int d : drops) {
            *darkened += d > 15 ? 1 : 0;
            *edge += d > 15 && d < deepest * 3 / 4 ? 1 : 0;
        }
    };
    int sharpDark = 0, sharpEdge = 0, softDark = 0, softEdge = 0;
    ASSERT_NO_FATAL_FAILURE(shade(0, &sharpDark, &sharpEdge));
    ASSERT_NO_FATAL_FAILURE(shade(3, &softDark, &softEdge));
    EXPECT_GT(sharpDark, 100) << m_Log.GetString();
    EXPECT_GT(softDark, 100) << m_Log.GetString();
    // Spread over a few texels, the edge widens on both sides: more ground is touched, more of it
    // only partly.
    EXPECT_GT(softEdge, sharpEdge + sharpEdge / 8) << "sharp " << sharpEdge << " of " << sharpDark << ", soft "
                                                   << softEdge << " of " << softDark;
    EXPECT_GT(softDark, sharpDark + sharpDark / 16);
}

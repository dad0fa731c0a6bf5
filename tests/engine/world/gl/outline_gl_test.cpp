// The outline on Mesa: a character whose colour pulse the facade switches on is drawn with a halo
// in the pulse colour around its silhouette; a character beside it without the pulse has none.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/octree_scene_manager.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/mesh_edge_material.h"
#include "engine/graphic/texture.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "engine/world/map.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/skeletal_fixture.h"
#include "tests/support/world_fixture.h"
#include "tests/support/world_gl_fixture.h"

using namespace znvtest;

namespace {

constexpr float kOutlineBoxHalf = 60.0f;

class OutlineGlTest : public WorldGlTest {
protected:
    void TearDown() override
    {
        WorldGlTest::TearDown();
        if (m_Mesh) m_Mesh->Release();
    }
    // A character made and shown through the facade at a world point.
    int32_t PlaceCharacter(const SVector3& at)
    {
        const int32_t id = m_pGraphic->CreateAnimation(0);
        SSkeletalInstance* c = static_cast<SSkeletalInstance*>(m_pGraphic->FindRegisteredNode(id));
        if (!c) return -1;
        // A solid blue skin.
        if (!m_Mesh)
            m_Mesh = MakeSkeletalBoxMesh("outline_box", kOutlineBoxHalf,
                                         MakeSolidTexture("outline_box_skin", 0x20, 0x20, 0xF0));
        c->SetMesh(m_Mesh);
        c->m_FrameData[0].m_BoneMatrices.assign(1, SMatrix4());
        c->SetLocalBox(m_Mesh->m_BoundingBox);
        // A logic node stands where its logic position says.
        SVector3 logic;
        if (!m_pGraphic->EngineToLogicPos(at, &logic)) return -1;
        const SLogicVectorBase place{int32_t(logic.x), int32_t(logic.y), int32_t(logic.z)};
        m_pGraphic->SetSceneNodePos(id, place);
        m_pGraphic->SetSceneNodeVisible(id, 1, 0);
        return id;
    }
    // Pixels of a screen rectangle around a world point that were background (black) in the
    // picture before and are red now: the halo beyond the silhouette.
    int HaloPixels(const plat::Frame& before, const SVector3& world, int half)
    {
        const SVector3 s = SViewport::WorldToScreen(m_pGraphic->GetMainViewport(), world);
        const plat::Frame now = m_View.Layer().LatestFrame();
        int red = 0;
        for (int y = int(s.y) - half; y <= int(s.y) + half; ++y)
            for (int x = int(s.x) - half; x <= int(s.x) + half; ++x) {
                if (x < 0 || y < 0 || x >= 960 || y >= 640) continue;
                if ((before.PixelRGBA(x, y) >> 8) != 0) continue;
                const uint32_t p = now.PixelRGBA(x, y);
                const int r = int(p >> 24), g = int((p >> 16) & 0xFF), b = int((p >> 8) & 0xFF);
                red += r > 40 && r > g && r > b;
            }
        return red;
    }
    // Pixels of the same rectangle that are not background.
    int DrawnPixels(const SVector3& world, int half)
    {
        const SVector3 s = SViewport::WorldToScreen(m_pGraphic->GetMainViewport(), world);
        const plat::Frame now = m_View.Layer().LatestFrame();
        int drawn = 0;
        for (int y = int(s.y) - half; y <= int(s.y) + half; ++y)
            for (int x = int(s.x) - half; x <= int(s.x) + half; ++x)
                if (x >= 0 && y >= 0 && x < 960 && y < 640) drawn += (now.PixelRGBA(x, y) >> 8) != 0;
        return drawn;
    }

    SSkeletalMesh* m_Mesh = nullptr;
};

}  // namespace

TEST_F(OutlineGlTest, APulsedCharacterShowsAHaloAndAnUnmarkedOneNone)
{
    SMap* written = new SMap;
    written->SetName("plain");
    ASSERT_TRUE(SaveResource(written));
    written->Release();
    ASSERT_NE(OpenAndShow("plain"), nullptr) << m_Log.GetString();
    ASSERT_NE(m_pGraphic->GetOutline(), nullptr);

    SCamera* camera = m_pGraphic->GetMainCamera();
    const SVector3 right = camera->GetRight(0);
    const SVector3 marked = Ahead(1500.0f) - right * 300.0f;
    const SVector3 plain = Ahead(1500.0f) + right * 300.0f;
    const int32_t markedID = PlaceCharacter(marked);
    const int32_t plainID = PlaceCharacter(plain);
    ASSERT_GE(markedID, 0);
    ASSERT_GE(plainID, 0);
    Frames(4);
    const plat::Frame before = m_View.Layer().LatestFrame();
    ASSERT_GT(DrawnPixels(marked, 80), 100) << "the character is drawn";
    ASSERT_GT(DrawnPixels(plain, 80), 100);
    const int silhouette = DrawnPixels(marked, 80);

    // The facade's colour pulse, red, on the left character only; the pulse rises over 0.3 s.
    const int32_t pulse[2] = {1, int32_t(0xFFFF0000u)};
    m_pGraphic->SetSceneNodeProperty(markedID, 5, pulse);
    Frames(20);
    EXPECT_GT(HaloPixels(before, marked, 80), 50) << m_Log.GetString();
    EXPECT_GT(DrawnPixels(marked, 80), silhouette + 50) << "the halo reaches beyond the silhouette";
    EXPECT_EQ(HaloPixels(before, plain, 80), 0);

    // Switched off, the halo fades away.
    const int32_t off[2] = {0, int32_t(0xFFFF0000u)};
    m_pGraphic->SetSceneNodeProperty(markedID, 5, off);
    Frames(20);
    EXPECT_EQ(HaloPixels(before, marked, 80), 0);
}

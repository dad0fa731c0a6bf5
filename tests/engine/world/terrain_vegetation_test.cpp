// Terrain vegetation: preparation of a layer's instances, queueing of the visible tiles into the two
// terrain rose batches with their limits, the vertices generated, the bend spring and when a
// terrain moves by itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/output.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/graphic/texture.h"
#include "engine/world/terrain.h"
#include "engine/world/terrain_rose.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/engine_test_util.h"
#include "tests/support/terrain_fixture.h"
#include "tests/support/world_fixture.h"

using namespace znvtest;

namespace {

// Exercises vegetation at two depths: whole terrains rendered through the fixture's camera, and
// batches or single records driven directly. The fixture creates the two shared batches before a
// test and destroys them after it; rendering fills those, while the limit and vertex tests build
// their own. A batch is used in a fixed order: AddLayer picks the entry, AddRoseData adds to it,
// then SetView and SetChunk set up what GetData writes. At density 9 an instance is three quads,
// or 18 vertices of 76 bytes, and most expected totals are built from those two numbers.
float TvegFloat(const std::vector<uint8_t>& bytes, size_t offset)
{
    float f = 0;
    // Copying the four bytes avoids reading a float through a byte pointer, which C++ aliasing
    // rules forbid.
    std::memcpy(&f, bytes.data() + offset, 4);
    return f;
}

class TerrainVegetationTest : public ::testing::Test {
protected:
    void SetUp() override { SCreateTerrainRoseBatches(m_Batches); }
    void TearDown() override
    {
        // The batches go before the terrains and materials queued in them are released. Both steps
        // run while the fixture's members, the cache and log among them, still exist.
        SDestroyTerrainRoseBatches(m_Batches);
        for (SGraphicObject* o : m_Owned) o->Release();
    }
    // Takes over the caller's reference and returns the pointer, so a creation can be wrapped in
    // place; TearDown gives the reference back.
    template <class T>
    T* Own(T* o)
    {
        m_Owned.push_back(o);
        return o;
    }
    STexture* Material(const char* name, bool loaded = true, uint32_t blend = 0)
    {
        STexture* t = Own(MakeSolidTexture(name, 0x20, 0x40, 0x60));
        t->SetLoaded(loaded);
        t->m_nBlendMode = blend;
        return t;
    }
    // A 17 x 17 terrain of four tiles, looked at from above.
    STerrain* Ground()
    {
        // Neighbouring tiles share their border vertices, so 17 vertices a side at 9 per tile give
        // (17 - 1) / (9 - 1) = 2 tiles a side.
        STerrain* t = Own(MakeTerrain(17, 9));
        FinishTerrain(t);
        const SVector3 centre(800, 0, -800);
        m_Viewport.m_Camera.SetPosition(centre + SVector3(0, 5000, 0));
        // The camera looks straight down, parallel to y, so z has to serve as the up direction.
        m_Viewport.m_Camera.LookAt(centre, SVector3(0, 0, 1));
        return t;
    }

    znvtest::LogCapture m_Log;
    SSceneBatches m_Batches;
    ScopedCache m_Cache;
    std::vector<SGraphicObject*> m_Owned;
    SViewport m_Viewport;
    WorldRecordingRender m_Render;
};

}  // namespace

TEST_F(TerrainVegetationTest, RecordsReadFromAFileGetFreshSwayWhenTheirLayerIsPrepared)
{
    STerrain* t = Ground();
    AddVegetation(t, Material("tuft"), 2);
    SRosebushLayer* layer = t->m_RosebushLayers[0];
    // Equal ends leave a random draw one possible result, so the fresh sway can be compared
    // exactly.
    layer->m_SwayAngleMin = layer->m_SwayAngleMax = 10.0f;
    layer->m_SwaySpeedMin = layer->m_SwaySpeedMax = 2.0f;
    for (STileRosebush& tile : t->m_RosebushData[0].m_Tiles)
        for (SRosebush& r : tile.m_Records) {
            // Differs from the layer's 10 degrees (about 0.175 radians), so a value merely carried
            // through the file would fail the check below.
            r.m_SwayAngle = 0.5f;
            r.m_Colour = 0x00204060u;
            r.m_Scale = SVector3(1, 3, 2);
        }
    STerrain* back = Own(new STerrain);
    ASSERT_TRUE(ReadBodyBytes(back, BodyBytes(t), 333)) << m_Log.Text();
    back->SetPosition(SVector3(1000, 0, 0));
    back->NotifyTransformChanged();
    // The material read back is the cache's; make it a loaded 4 x 4 texture.
    STexture* material = back->m_RosebushLayers[0]->m_Material;
    ASSERT_NE(material, nullptr);
    material->m_nWidth = material->m_nHeight = 4;
    material->SetLoaded(true);
    back->UpdateRosebushLayer(0);
    EXPECT_EQ(back->m_RosebushLayers[0]->m_Prepared, 1u);
    const SRosebush& r = back->m_RosebushData[0].m_Tiles[1].m_Records[1];
    EXPECT_NEAR(r.m_SwayAngle, 10.0f * 3.14159265f / 180.0f, 1e-6f);
    EXPECT_EQ(r.m_SwaySpeed, 2.0f);
    EXPECT_EQ(r.m_Reseed, 0u);
    EXPECT_GE(r.m_SwayPhase, -3.1416f);
    EXPECT_LE(r.m_SwayPhase, 3.1416f);
    // The stored colour had alpha 0; the prepared one is opaque with its other bytes unchanged.
    EXPECT_EQ(r.m_PackedColour, 0xFF204060u);
    EXPECT_EQ(r.m_PixelWidth, 12.0f);
    // Both sizes are 12, the y scale of 3 times 4 texels; x would give 4 and z 8.
    EXPECT_EQ(r.m_PixelHeight, 12.0f);
    EXPECT_EQ(r.m_Layer, back->m_RosebushLayers[0]);
    EXPECT_NEAR(r.m_WorldPosition.x, 1000.0f + 800.0f + 10.0f, 1e-3f);
    // Prepared once: a second call leaves the sway alone.
    back->m_RosebushLayers[0]->m_SwayAngleMax = 40.0f;
    // The range is now 10 to 40 degrees, so drawing the sway again would almost surely miss the 10
    // expected next.
    back->UpdateRosebushLayer(0);
    EXPECT_NEAR(back->m_RosebushData[0].m_Tiles[1].m_Records[1].m_SwayAngle, 10.0f * 3.14159265f / 180.0f, 1e-6f);
}

TEST_F(TerrainVegetationTest, OnlyTilesOfTheTwoFinestLevelsQueueTheirInstancesOncePerFrame)
{
    STerrain* t = Ground();
    AddDetailLayer(t, Material("ground"));
    AddVegetation(t, Material("tuft"), 3);
    AddVegetation(t, Material("flower", true, 2), 1);
    // One tile at each level from 0 to 3, so the queued count shows where the cut-off lies.
    for (uint32_t i = 0; i < 4; ++i) t->m_Tiles[i]->m_Lod = i;
    t->PostLoad();
    t->Render(&m_Render, &m_Viewport);
    SHWTerrainRoseBatch* a = SGetTerrainRoseBatch(0);
    SHWTerrainRoseBatch* b = SGetTerrainRoseBatch(1);
    ASSERT_EQ(a->GetEntries().size(), 1u);
    EXPECT_EQ(a->GetEntries()[0].m_Queued, 2u);  // the tiles of levels 0 and 1
    // Two tiles of three instances: 2 x 3 x 18 = 108 vertices, or 8208 bytes at 76 each.
    EXPECT_EQ(a->GetVertexTotal(), 2u * 3u * 18u);
    EXPECT_EQ(a->GetByteTotal(), 76u * 2u * 3u * 18u);
    ASSERT_EQ(b->GetEntries().size(), 1u);  // the blended material
    EXPECT_EQ(b->GetVertexTotal(), 2u * 18u);
    // The same frame again queues nothing more.
    t->Render(&m_Render, &m_Viewport);
    EXPECT_EQ(a->GetVertexTotal(), 2u * 3u * 18u);
}

TEST_F(TerrainVegetationTest, ALayerWaitsForItsMaterial)
{
    STerrain* t = Ground();
    AddVegetation(t, Material("tuft", false), 3);
    t->PostLoad();
    t->Render(&m_Render, &m_Viewport);
    EXPECT_EQ(SGetTerrainRoseBatch(0)->GetVertexTotal(), 0u);
    // The layer must stay unprepared here: preparation runs once, and the pixel sizes it stores
    // depend on the texture's dimensions.
    EXPECT_EQ(t->m_RosebushLayers[0]->m_Prepared, 0u);
}

TEST_F(TerrainVegetationTest, LayersShareAnEntryByMaterialAndKey)
{
    SHWTerrainRoseBatch batch;
    STexture* m = Material("tuft");
    SRosebushLayer l1, l2, l3;
    l1.m_Material = l2.m_Material = l3.m_Material = m;
    l3.m_BatchKey = 7;
    STileRosebush list;
    list.m_Records.resize(2);
    for (SRosebushLayer* l : {&l1, &l2, &l3}) {
        ASSERT_TRUE(batch.AddLayer(l));
        batch.AddRoseData(&list, 2, 9);
    }
    ASSERT_EQ(batch.GetEntries().size(), 2u);
    // The first two layers agree in material and key and pool 2 x 2 x 18 = 72 vertices; the third
    // differs only by its key and gets 36 of its own.
    EXPECT_EQ(batch.GetEntries()[0].m_Count, 2u * 2u * 18u);
    EXPECT_EQ(batch.GetEntries()[1].m_Count, 2u * 18u);
    // Past 64 entries a layer is refused and its instances go nowhere.
    std::vector<SRosebushLayer> many(70);
    for (size_t i = 0; i < many.size(); ++i) {
        many[i].m_Material = m;
        many[i].m_BatchKey = uint32_t(100 + i);
        batch.AddLayer(&many[i]);
        batch.AddRoseData(&list, 2, 9);
    }
    EXPECT_EQ(batch.GetEntries().size(), 64u);
    // Two entries exist already, so 62 of the 70 layers fit. The extra 36 vertices are the second
    // layer's share of the first entry. A refused AddLayer must leave no entry selected, or the
    // AddRoseData after it would swell the last accepted one.
    EXPECT_EQ(batch.GetVertexTotal(), 64u * 2u * 18u + 2u * 18u);
    // The layers were given the pointer without a reference being added, so it is cleared before
    // they are destroyed.
    for (SRosebushLayer* l : {&l1, &l2, &l3}) l->m_Material = nullptr;
    for (SRosebushLayer& l : many) l.m_Material = nullptr;
}

TEST_F(TerrainVegetationTest, AFrameTakesAtMostThreeMegabytes)
{
    SHWTerrainRoseBatch batch;
    SRosebushLayer layer;
    layer.m_Material = Material("tuft");
    ASSERT_TRUE(batch.AddLayer(&layer));
    STileRosebush big, one;
    big.m_Records.resize(2299);  // 2299 x 18 x 76 bytes: just below 3 MB
    one.m_Records.resize(1);
    batch.AddRoseData(&big, 2299, 9);
    EXPECT_EQ(batch.GetVertexTotal(), 2299u * 18u);
    // The 2299 instances take 3,145,032 of 3,145,728 bytes. The 696 left cannot hold another 1368,
    // so the total must not move.
    batch.AddRoseData(&one, 1, 9);
    EXPECT_EQ(batch.GetVertexTotal(), 2299u * 18u);
    EXPECT_LT(batch.GetByteTotal(), SHWTerrainRoseBatch::MAX_BYTES);
    // Lower density levels draw fewer instances of one quad each.
    SHWTerrainRoseBatch thin;
    ASSERT_TRUE(thin.AddLayer(&layer));
    STileRosebush twelve;
    twelve.m_Records.resize(12);
    thin.AddRoseData(&twelve, 12, 1);  // 1 x 2 + min(2, 2)
    // Four of the twelve instances at 6 vertices make 24, against 12 x 18 = 216 at density 9.
    EXPECT_EQ(thin.GetVertexTotal(), 4u * 6u);
    layer.m_Material = nullptr;
}

TEST_F(TerrainVegetationTest, VerticesCarryTheStarTheSwappedColourAndTheBend)
{
    SHWTerrainRoseBatch batch;
    SRosebushLayer layer;
    layer.m_Material = Material("tuft");
    STileRosebush list;
    list.m_Records.resize(1);
    SRosebush& r = list.m_Records[0];
    r.Init();
    r.m_WorldPosition = SVector3(5, 6, 7);
    r.m_PackedColour = 0xFF112233u;
    r.m_SwaySpeed = 2, r.m_SwayAngle = 0.1f, r.m_SwayPhase = 0.3f;
    r.m_PixelWidth = 8, r.m_PixelHeight = 9, r.m_ShaderValue = 0.5f;
    ASSERT_TRUE(batch.AddLayer(&layer));
    batch.AddRoseData(&list, 1, 9);
    std::vector<SVertexComponent> components(8);
    EXPECT_EQ(batch.GetComponents(components.data()), 7);
    EXPECT_EQ(components[6].m_nType, uint32_t(VCT_FLOAT4));
    batch.SetView(SVector3(0, 0, 0), 1.0f);
    // The chunk is a range of vertices and decides what GetDataSize reports, so it is set before
    // the buffer is sized.
    batch.SetChunk(0, batch.GetVertexTotal());
    std::vector<uint8_t> bytes(batch.GetDataSize());
    ASSERT_TRUE(batch.GetData(bytes.data()));
    ASSERT_EQ(bytes.size(), 18u * 76u);
    // First vertex: the first quad's top-left corner.
    EXPECT_EQ(TvegFloat(bytes, 0), -1.0f);
    EXPECT_EQ(TvegFloat(bytes, 4), 1.0f);
    EXPECT_EQ(TvegFloat(bytes, 12), 5.0f);
    EXPECT_EQ(TvegFloat(bytes, 28), 0.1f);
    const uint8_t colour[4] = {0x11, 0x22, 0x33, 0xFF};  // red, green, blue, alpha in memory
    // On a little-endian machine 0xFF112233 lies in memory as 33 22 11 FF, so red and blue have to
    // change places.
    EXPECT_EQ(std::memcmp(bytes.data() + 36, colour, 4), 0);
    EXPECT_EQ(TvegFloat(bytes, 48), 8.0f);
    EXPECT_EQ(TvegFloat(bytes, 56), 0.5f);
    // Unbent: axis (1, 0, 0), angle 0.
    EXPECT_EQ(TvegFloat(bytes, 60), 1.0f);
    EXPECT_EQ(TvegFloat(bytes, 72), 0.0f);
    // Generating vertices also writes to the record: the time given to SetView is kept there.
    EXPECT_EQ(r.m_LastUpdate, 1.0f);
    layer.m_Material = nullptr;
}

TEST_F(TerrainVegetationTest, ABentInstanceSpringsBackAndStops)
{
    SRosebush r;
    r.Init();
    r.m_BendAngle = 0.8f;
    r.m_BendAxis = SVector3(0, 0, 1);
    SVector3 axis;
    float angle = 0;
    int steps = 0;
    // The step cap turns a spring that never settles into a failed check instead of an endless
    // loop.
    while ((r.m_BendAngle != 0.0f || r.m_BendVelocity != 0.0f) && steps < 10000) {
        // The call changes the record in place, so the angle and velocity from before the step are
        // saved for the formula below.
        const float a = r.m_BendAngle, w = r.m_BendVelocity;
        SBendRosebush(r, 0.05f, false, SVector3(), &axis, &angle);
        EXPECT_EQ(axis, SVector3(0, 0, 1));
        EXPECT_LE(std::fabs(r.m_BendAngle), 1.5708f);
        ++steps;
        if (r.m_BendAngle == 0.0f && r.m_BendVelocity == 0.0f) {
            // It stops where the step's own result became small, and draws that result.
            const float a2 = a + w * 0.05f - 10.0f * a * 0.05f * 0.05f;
            // The record is already zeroed on this step, yet the angle handed out is still the
            // computed one; only the next call returns the resting pose.
            EXPECT_NEAR(angle, a2, 1e-6f);
        }
    }
    EXPECT_LT(steps, 10000);
    EXPECT_EQ(r.m_PushStrength, 0.0f);
    // At rest the vertex gets the resting axis.
    SBendRosebush(r, 0.05f, false, SVector3(), &axis, &angle);
    EXPECT_EQ(axis, SVector3(1, 0, 0));
    EXPECT_EQ(angle, 0.0f);
}

TEST_F(TerrainVegetationTest, PushersBendTheInstanceAwayAndCancelWhenOpposite)
{
    SRosebush r;
    r.Init();
    SVector3 axis;
    float angle = 0;
    // Pushed along +x: the axis turns toward up x (+x) = (0, 0, -1) and the angle grows.
    for (int i = 0; i < 20; ++i) SBendRosebush(r, 0.05f, true, SVector3(2, 0, 0), &axis, &angle);
    EXPECT_EQ(r.m_PushStrength, 1.0f);
    EXPECT_GT(angle, 0.3f);
    EXPECT_NEAR(axis.z, -1.0f, 0.05f);
    // Two equal pushers on opposite sides: still pushed, toward angle 0 and a zero axis.
    for (int i = 0; i < 200; ++i) SBendRosebush(r, 0.05f, true, SVector3(0, 0, 0), &axis, &angle);
    EXPECT_EQ(r.m_PushStrength, 0.0f);
    EXPECT_LT(axis.Length(), 0.01f);
    EXPECT_LT(std::fabs(r.m_BendAngle), 0.1f);
}

TEST_F(TerrainVegetationTest, OnlySwayingVegetationOrAFadeMovesALoadedTerrain)
{
    STerrain* bare = Ground();
    bare->PostLoad();
    bare->Render(&m_Render, &m_Viewport);
    EXPECT_FALSE(bare->IsAnimating());
    bare->StartFade(false, 1.0f);
    EXPECT_TRUE(bare->IsAnimating());

    STerrain* grass = Ground();
    AddVegetation(grass, Material("tuft"), 3);
    grass->PostLoad();
    EXPECT_TRUE(grass->IsAnimating());
    grass->m_RosebushLayers[0]->m_Enabled = 0;
    // A disabled layer does not count, even though its instances are still there.
    EXPECT_FALSE(grass->IsAnimating());

    // In a scene the still terrain leaves the frame still.
    STerrain* ground = Ground();
    ground->PostLoad();
    SOctreeSceneManager scene;
    ASSERT_TRUE(scene.AddSceneNode(ground));
    ground->SetNodeFlags(ground->GetNodeFlags() | SSceneNode::NODE_FLAG_ANY_DISTANCE);
    scene.Update(0.04f, m_Viewport.m_Camera);
    scene.Update(0.04f, m_Viewport.m_Camera);
    EXPECT_FALSE(scene.IsAnimating());
    // The scene is a local and ends before TearDown releases the terrain, so the node is taken out
    // first.
    scene.RemoveSceneNode(ground);
}

// Rose sets and the two static-mesh rose batches, and the tree leaf billboard batch: preparation,
// grouping by material and its limits, the vertices they generate, sway, and frames larger than
// one upload of the renderer's dynamic buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/output.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/graphic/texture.h"
#include "engine/world/static_mesh.h"
#include "engine/world/static_mesh_instance.h"
#include "engine/world/static_mesh_rose.h"
#include "engine/world/static_mesh_tree.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/engine_test_util.h"
#include "tests/support/world_fixture.h"

using namespace znvtest;

namespace {

// A loaded 4 x 4 texture to draw bills with.
STexture* VegMaterial(const std::string& name, bool loaded = true)
{
    STexture* t = MakeSolidTexture(name.c_str(), 0x20, 0x40, 0x60);
    t->SetLoaded(loaded);
    return t;
}

// A texture whose load failed.
class VegFailedTexture : public STexture {
public:
    VegFailedTexture() { m_nLoadFailed = 1; }
};

// A set of `bills` bills under material (one reference taken).
SRoseSet VegSet(SMaterial* material, uint32_t bills)
{
    SRoseSet s;
    s.m_Bills.resize(bills);
    s.m_Material = material;
    if (material) material->AddRef();
    return s;
}

float VegFloat(const std::vector<uint8_t>& bytes, size_t offset)
{
    float f = 0;
    std::memcpy(&f, bytes.data() + offset, 4);
    return f;
}

uint32_t VegWord(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t w = 0;
    std::memcpy(&w, bytes.data() + offset, 4);
    return w;
}

class VegetationTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (SRoseSet& s : m_Sets)
            if (s.m_Material) s.m_Material->Release();
        for (SStaticMeshInstance* i : m_Instances) i->Release();
        for (SGraphicObject* o : m_Owned) o->Release();
    }
    template <class T>
    T* Own(T* o)
    {
        m_Owned.push_back(o);
        return o;
    }
    // An instance of a loaded box mesh whose bill material is billMaterial, with `bills` leaf bills
    // of 10 x 20 at (100 * i, 0, 0).
    SStaticMeshInstance* Tree(SMaterial* billMaterial, uint32_t bills)
    {
        SStaticMesh* mesh = Own(MakeBoxMesh(nullptr));
        if (billMaterial) billMaterial->AddRef();
        mesh->m_BillMaterial = billMaterial;
        SStaticMeshInstance* inst = new SStaticMeshInstance;
        inst->SetMesh(mesh);
        for (uint32_t i = 0; i < bills; ++i) {
            SMeshInsBill b;
            b.x = 100.0f * float(i);
            b.width = 10;
            b.height = 20;
            inst->m_InsBills.push_back(b);
        }
        m_Instances.push_back(inst);
        return inst;
    }
    // Draws a batch as the scene does.
    template <class Batch>
    void Draw(Batch& batch)
    {
        batch.PreRender(&m_Render, &m_Viewport, 3);
        batch.Render(&m_Render, &m_Viewport, 3);
    }
    // The tree's vertices for the whole frame, facing down +z with y up.
    std::vector<uint8_t> TreeVertices(SStaticMeshTree& tree, float time)
    {
        tree.SetView(SVector3(0, 0, 1), SVector3(1, 0, 0), SVector3(0, 1, 0), time);
        tree.SetChunk(0, tree.GetVertexTotal());
        std::vector<uint8_t> bytes(tree.GetDataSize());
        tree.GetData(bytes.data());
        return bytes;
    }

    znvtest::LogCapture m_Log;
    std::vector<SRoseSet> m_Sets;
    std::vector<SStaticMeshInstance*> m_Instances;
    std::vector<SGraphicObject*> m_Owned;
    SViewport m_Viewport;
    WorldRecordingRender m_Render;
};

}  // namespace

TEST_F(VegetationTest, TheThirtyThirdRoseMaterialIsNotDrawn)
{
    SHWStaticMeshRoseVertexStreamBatch batch(1);
    m_Sets.reserve(33);
    for (int i = 0; i < 33; ++i) m_Sets.push_back(VegSet(Own(VegMaterial("rose" + std::to_string(i))), 1));
    for (SRoseSet& s : m_Sets) batch.AddRoseSet(&s);
    EXPECT_EQ(batch.GetEntries().size(), 32u);
    EXPECT_EQ(batch.GetVertexTotal(), 32u * 18u);
    Draw(batch);
    ASSERT_EQ(m_Render.draws.size(), 32u);
    for (const WorldRecordingRender::Draw& d : m_Render.draws) {
        EXPECT_NE(d.material, m_Sets[32].m_Material);
        EXPECT_EQ(d.count, 6);
        EXPECT_EQ(d.vertexKind, 15);
    }
    // The batch is empty again for the next frame.
    EXPECT_TRUE(batch.GetEntries().empty());
    EXPECT_EQ(batch.GetByteTotal(), 0u);
}

TEST_F(VegetationTest, RoseSetsOfOneMaterialShareOneDraw)
{
    SHWStaticMeshRoseVertexStreamBatch batch(2);
    STexture* grass = Own(VegMaterial("grass"));
    m_Sets.push_back(VegSet(grass, 2));
    m_Sets.push_back(VegSet(grass, 3));
    m_Sets.push_back(VegSet(grass, 0));  // no bills: ignored
    for (SRoseSet& s : m_Sets) batch.AddRoseSet(&s);
    batch.AddRoseSet(nullptr);
    ASSERT_EQ(batch.GetEntries().size(), 1u);
    EXPECT_EQ(batch.GetEntries()[0].m_Count, 5u * 18u);
    EXPECT_EQ(batch.GetByteTotal(), 5u * 18u * 76u);
    Draw(batch);
    ASSERT_EQ(m_Render.draws.size(), 1u);
    EXPECT_EQ(m_Render.draws[0].count, 5 * 6);
    EXPECT_EQ(m_Render.draws[0].firstVertex, 0);
    EXPECT_EQ(m_Render.vertexUploads, 1);
}

TEST_F(VegetationTest, RoseFramesBeyondOneUploadAreDrawnInChunks)
{
    SHWStaticMeshRoseVertexStreamBatch batch(1);
    const uint32_t perChunk = SHWStaticMeshRoseVertexStreamBatch::CHUNK_VERTICES;
    ASSERT_LE(perChunk * 76u, 524288u);
    // A material whose bills pass the end of the first chunk, then a small one.
    m_Sets.push_back(VegSet(Own(VegMaterial("a")), perChunk / 18 + 10));
    m_Sets.push_back(VegSet(Own(VegMaterial("b")), 4));
    for (SRoseSet& s : m_Sets) batch.AddRoseSet(&s);
    Draw(batch);
    EXPECT_EQ(m_Render.vertexUploads, 2);
    ASSERT_EQ(m_Render.draws.size(), 3u);
    EXPECT_EQ(m_Render.draws[0].count, int32_t(perChunk / 3));
    EXPECT_EQ(m_Render.draws[1].count, 10 * 6);
    EXPECT_EQ(m_Render.draws[1].firstVertex, 0);
    EXPECT_EQ(m_Render.draws[2].firstVertex, 10 * 18);
    EXPECT_EQ(m_Render.draws[2].count, 4 * 6);
    // The last upload holds exactly the second chunk.
    EXPECT_EQ(m_Render.vertexBytes.size(), size_t(14 * 18 * 76));
}

TEST_F(VegetationTest, RoseVerticesCarryTheStarAndTheColourInMemoryOrder)
{
    SHWStaticMeshRoseVertexStreamBatch batch(1);
    m_Sets.push_back(VegSet(Own(VegMaterial("star")), 1));
    SRoseBill& b = m_Sets[0].m_Bills[0];
    b.m_WorldPosition = SVector3(5, 6, 7);
    b.m_PackedColour = 0x80112233u;  // alpha 0x80, red 0x11, green 0x22, blue 0x33
    b.m_SwaySpeed = 2, b.m_SwayAngle = 0.5f, b.m_SwayPhase = -1;
    b.m_PixelWidth = 40, b.m_PixelHeight = 50, b.m_ShaderValue = 3;
    batch.AddRoseSet(&m_Sets[0]);
    Draw(batch);
    const std::vector<uint8_t>& v = m_Render.vertexBytes;
    ASSERT_EQ(v.size(), 18u * 76u);
    // Quad A's first triangle: top-left, top-right, bottom-left.
    const float corners[3][3] = {{-1, 1, 0}, {1, 1, 0}, {-1, 0, 0}};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(VegFloat(v, k * 76 + c * 4), corners[k][c]);
    // Quad B starts at vertex 6, quad C at vertex 12.
    EXPECT_FLOAT_EQ(VegFloat(v, 6 * 76 + 8), 0.8660254f);
    EXPECT_FLOAT_EQ(VegFloat(v, 12 * 76), 0.5f);
    EXPECT_FLOAT_EQ(VegFloat(v, 12), 5.0f);
    EXPECT_FLOAT_EQ(VegFloat(v, 20), 7.0f);
    EXPECT_FLOAT_EQ(VegFloat(v, 24), 2.0f);
    EXPECT_FLOAT_EQ(VegFloat(v, 28), 0.5f);
    EXPECT_EQ(v[36], 0x11);
    EXPECT_EQ(v[37], 0x22);
    EXPECT_EQ(v[38], 0x33);
    EXPECT_EQ(v[39], 0x80);
    EXPECT_FLOAT_EQ(VegFloat(v, 5 * 76 + 40), 1.0f);  // bottom-right of quad A
    EXPECT_FLOAT_EQ(VegFloat(v, 5 * 76 + 44), 1.0f);
    EXPECT_FLOAT_EQ(VegFloat(v, 48), 40.0f);
    EXPECT_FLOAT_EQ(VegFloat(v, 56), 3.0f);
}

TEST_F(VegetationTest, ARoseSetIsPreparedOnceItsMaterialIsLoaded)
{
    SStaticMeshInstance* inst = Tree(nullptr, 0);
    inst->SetPosition(SVector3(1000, 0, 0));
    STexture* late = Own(VegMaterial("late", false));
    // As read from a file: every bill asks for fresh sway.
    SRoseSet read = VegSet(late, 2);
    read.m_AngleMin = read.m_AngleMax = 10.0f;
    read.m_SpeedMin = read.m_SpeedMax = 2.0f;
    SStaticMeshInstance carrier;
    carrier.m_RoseSets.push_back(read);
    SStaticMeshInstance back;
    ASSERT_TRUE(ReadBodyBytes(&back, BodyBytes(&carrier), 333));
    carrier.m_RoseSets.clear();  // the reference stays with `read`
    m_Sets.push_back(read);
    SRoseSet& set = m_Sets[0];
    set.m_Bills = back.m_RoseSets[0].m_Bills;
    ASSERT_EQ(set.m_Bills[0].m_Reseed, 1u);
    set.m_Bills[0].m_LocalPosition = SVector3(1, 2, 3);
    set.m_Bills[0].m_Colour[3] = 0.5f;
    set.m_Bills[1].m_Scale = SVector3(0, 0, 0);

    SPrepareRoseSet(inst, &set);
    EXPECT_EQ(set.m_Prepared, 0u);
    late->SetLoaded(true);
    SPrepareRoseSet(inst, &set);
    EXPECT_EQ(set.m_Prepared, 1u);
    const SRoseBill& b = set.m_Bills[0];
    EXPECT_EQ(b.m_OwnerSet, 0xFFFFFFFFu);  // a set of no instance
    EXPECT_EQ(b.m_Reseed, 0u);
    EXPECT_FLOAT_EQ(b.m_SwayAngle, 10.0f * 3.14159265f / 180.0f);
    EXPECT_FLOAT_EQ(b.m_SwaySpeed, 2.0f);
    EXPECT_GE(b.m_SwayPhase, -3.1416f);
    EXPECT_LE(b.m_SwayPhase, 3.1416f);
    EXPECT_FLOAT_EQ(b.m_WorldPosition.x, 1001.0f);
    EXPECT_FLOAT_EQ(b.m_PixelWidth, 4.0f);  // scale 1 times the 4-texel texture
    EXPECT_EQ(b.m_PackedColour >> 24, 0xFFu);  // reseeding shows the bill fully
    EXPECT_FLOAT_EQ(set.m_Bills[1].m_PixelWidth, 0.0f);
    EXPECT_FLOAT_EQ(set.m_Bills[1].m_PixelHeight, 0.0f);
    // Prepared once: a later move of the instance leaves the bills where they were.
    inst->SetPosition(SVector3());
    SPrepareRoseSet(inst, &set);
    EXPECT_FLOAT_EQ(set.m_Bills[0].m_WorldPosition.x, 1001.0f);
}

TEST_F(VegetationTest, AnInstanceHandsItsBillsToTheFacadesBatches)
{
    SSceneBatches batches;
    SCreateStaticMeshTree(batches);
    SCreateStaticMeshRoseBatches(batches);
    EXPECT_EQ(batches.pSlots[SCENE_BATCH_TREE], SGetStaticMeshTree());
    STexture* leaves = Own(VegMaterial("leaves"));
    STexture* blended = Own(VegMaterial("blended"));
    blended->m_nBlendMode = 2;
    STexture* late = Own(new VegFailedTexture);
    SStaticMeshInstance* inst = Tree(leaves, 2);
    inst->m_RoseSets.push_back(VegSet(Own(VegMaterial("opaque")), 1));
    inst->m_RoseSets.push_back(VegSet(blended, 2));
    inst->m_RoseSets.push_back(VegSet(late, 3));  // a failed material is never drawn
    inst->AddBillsToBatches();
    EXPECT_EQ(SGetStaticMeshTree()->GetVertexTotal(), 12u);
    EXPECT_EQ(SGetStaticMeshRoseBatch(1)->GetVertexTotal(), 18u);
    EXPECT_EQ(SGetStaticMeshRoseBatch(2)->GetVertexTotal(), 36u);
    EXPECT_EQ(inst->m_RoseSets[2].m_Prepared, 0u);
    EXPECT_EQ(inst->m_RoseSets[1].m_Bills[1].m_OwnerSet, 1u);
    // Outside a scene the leaves take a dim colour.
    EXPECT_EQ(inst->m_Color.r, 51);
    SDestroyStaticMeshRoseBatches(batches);
    SDestroyStaticMeshTree(batches);
    EXPECT_EQ(SGetStaticMeshTree(), nullptr);
    EXPECT_EQ(batches.pSlots[SCENE_BATCH_TREE], nullptr);
    EXPECT_EQ(SGetStaticMeshRoseBatch(1), nullptr);
    // Without the batches nothing is handed over, and nothing breaks.
    inst->AddBillsToBatches();
}

TEST_F(VegetationTest, TheSixtyFifthBillMaterialIsNotDrawn)
{
    SStaticMeshTree tree;
    std::vector<SStaticMeshInstance*> trees;
    for (int i = 0; i < 65; ++i) trees.push_back(Tree(Own(VegMaterial("leaf" + std::to_string(i))), 1));
    for (SStaticMeshInstance* t : trees) tree.AddInstance(t, nullptr);
    EXPECT_EQ(tree.GetBucketCount(), 64u);
    Draw(tree);
    ASSERT_EQ(m_Render.draws.size(), 64u);
    for (const WorldRecordingRender::Draw& d : m_Render.draws) {
        EXPECT_NE(d.material, trees[64]->GetMesh()->m_BillMaterial);
        EXPECT_EQ(d.vertexKind, 17);
    }
    EXPECT_EQ(tree.GetBucketCount(), 0u);
}

TEST_F(VegetationTest, MeshesSharingABillMaterialMakeOneDraw)
{
    SStaticMeshTree tree;
    STexture* leaves = Own(VegMaterial("leaves"));
    tree.AddInstance(Tree(leaves, 2), nullptr);
    tree.AddInstance(Tree(leaves, 3), nullptr);
    // Not added: no bills, no bill material, no instance.
    tree.AddInstance(Tree(leaves, 0), nullptr);
    tree.AddInstance(Tree(nullptr, 4), nullptr);
    tree.AddInstance(nullptr, leaves);
    ASSERT_EQ(tree.GetBucketCount(), 1u);
    EXPECT_EQ(tree.GetBucket(0).m_Instances.size(), 2u);
    EXPECT_EQ(tree.GetVertexTotal(), 30u);
    EXPECT_EQ(tree.GetByteTotal(), 5u * 144u);
    Draw(tree);
    ASSERT_EQ(m_Render.draws.size(), 1u);
    EXPECT_EQ(m_Render.draws[0].count, 10);
    EXPECT_EQ(m_Render.vertexBytes.size(), 30u * 24u);
}

TEST_F(VegetationTest, AnAmplitudeRangeOfZeroNeverSways)
{
    SStaticMeshTree tree;
    SStaticMeshInstance* inst = Tree(Own(VegMaterial("still")), 2);
    inst->m_BillSwayFreqMin = 1, inst->m_BillSwayFreqMax = 2;
    inst->m_BillSwayAmpMin = inst->m_BillSwayAmpMax = 0;
    inst->m_BillUseShading = 0;
    inst->m_BillPivot = 0.25f;
    inst->m_Color = SColorI(0, 0, 0, 0);
    inst->m_InsBills[0].r = 0.5f, inst->m_InsBills[0].g = 0.25f, inst->m_InsBills[0].b = 0;
    for (float time : {0.3f, 1.7f, 42.0f}) {
        tree.AddInstance(inst, nullptr);
        const std::vector<uint8_t> v = TreeVertices(tree, time);
        ASSERT_EQ(v.size(), 12u * 24u);
        for (const SMeshInsBill& b : inst->m_InsBills) {
            EXPECT_EQ(b.angle, 0.0f);
            EXPECT_EQ(b.amplitude, 0.0f);
            EXPECT_GE(b.frequency, 1.0f);  // reseeded every frame
        }
        // Upright and still: the top-left corner stands (1 - pivot) x height above the bill,
        // half its width to the left.
        EXPECT_FLOAT_EQ(VegFloat(v, 0), -5.0f);
        EXPECT_FLOAT_EQ(VegFloat(v, 4), 15.0f);
        EXPECT_FLOAT_EQ(VegFloat(v, 2 * 24 + 4), -5.0f);  // bottom-right
        EXPECT_FLOAT_EQ(VegFloat(v, 2 * 24), 5.0f);
        EXPECT_FLOAT_EQ(VegFloat(v, 6 * 24), 95.0f);  // the second bill
        // No shading: base colour plus the bill colour, packed opaque.
        EXPECT_EQ(VegWord(v, 12), 0xFF7F3F00u);
        tree.ResetFrames();
    }
}

TEST_F(VegetationTest, ASwayingBillTurnsAboutTheViewAxisAndAFlatCrownTakesTheMidShade)
{
    SStaticMeshTree tree;
    SStaticMeshInstance* inst = Tree(Own(VegMaterial("windy")), 1);
    inst->m_BillSwayFreqMin = inst->m_BillSwayFreqMax = 1.0f;
    inst->m_BillSwayAmpMin = inst->m_BillSwayAmpMax = 0.5f;
    inst->m_BillCrownRadius = 0;
    inst->m_BillShadeMid = 0.5f;
    inst->m_Color = SColorI(0, 0, 0, 0);
    tree.AddInstance(inst, nullptr);
    const std::vector<uint8_t> v = TreeVertices(tree, 1.0f);
    const SMeshInsBill& b = inst->m_InsBills[0];
    EXPECT_NEAR(b.angle, 0.5f * std::sin(1.0f), 1e-3f);
    // The quad keeps its size and stays in the view plane.
    const SVector3 tl(VegFloat(v, 0), VegFloat(v, 4), VegFloat(v, 8));
    const SVector3 tr(VegFloat(v, 24), VegFloat(v, 28), VegFloat(v, 32));
    EXPECT_NEAR((tr - tl).Length(), 10.0f, 1e-3f);
    EXPECT_NEAR(tl.z, 0.0f, 1e-4f);
    EXPECT_GT(std::fabs(tr.y - tl.y), 1.0f);
    // White bills at half shade.
    EXPECT_EQ(VegWord(v, 12), 0xFF7F7F7Fu);
}

TEST_F(VegetationTest, TreeFramesBeyondOneUploadAreDrawnInChunks)
{
    SStaticMeshTree tree;
    const uint32_t perChunk = SStaticMeshTree::CHUNK_VERTICES;
    ASSERT_LE(perChunk * 24u, 524288u);
    SStaticMeshInstance* big = Tree(Own(VegMaterial("big")), perChunk / 6 + 1);
    tree.AddInstance(big, nullptr);
    Draw(tree);
    EXPECT_EQ(m_Render.vertexUploads, 2);
    ASSERT_EQ(m_Render.draws.size(), 2u);
    EXPECT_EQ(m_Render.draws[0].count, int32_t(perChunk / 3));
    EXPECT_EQ(m_Render.draws[1].count, 2);
    EXPECT_EQ(m_Render.vertexBytes.size(), 6u * 24u);
    // The last bill is the one that came after the first chunk.
    EXPECT_FLOAT_EQ(VegFloat(m_Render.vertexBytes, 0), 100.0f * float(perChunk / 6) - 5.0f);
}

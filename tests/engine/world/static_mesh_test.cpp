// Static meshes and their instances: bodies that round-trip, damaged counts, and the map's batches
// (joining, limits, late materials, mirrored winding, draw counts) through a recording renderer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/output.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/effect/effect.h"
#include "engine/graphic/irender_interface.h"
#include "engine/graphic/texture.h"
#include "engine/world/map.h"
#include "engine/world/static_mesh.h"
#include "engine/world/static_mesh_batch.h"
#include "engine/world/static_mesh_instance.h"
#include "engine/world/static_mesh_tree.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/engine_test_util.h"
#include "tests/support/world_fixture.h"

using namespace znvtest;

namespace {

using SMRecordingRender = WorldRecordingRender;

// With the default of 0 vertices, MakeBoxMesh gives the plain box the counts below rely on: 8
// vertices and 36 indices, or 12 triangles. A larger number makes a mesh big enough to reach the
// batch limits.
SStaticMesh* SMMakeMesh(SMaterial* material, uint32_t vertices = 0) { return MakeBoxMesh(material, vertices); }

// Pass false for loaded to hold a material back: an instance whose material has not loaded is not
// registered with the batches until it is tried again.
STexture* SMMakeMaterial(const char* name, bool loaded = true)
{
    STexture* t = MakeCheckerTexture(name);
    t->SetLoaded(loaded);
    return t;
}

// Fixture with two kinds of ownership: meshes and materials go through Own and are released in
// TearDown, while instances made by Place are held by the map's node list and must not be released
// by a test.
class StaticMeshBatchTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The map goes first, so its instances are let go while the fixture still holds its
        // references to their meshes and materials.
        m_Map->Release();
        for (SGraphicObject* o : m_Owned) o->Release();
    }
    // Makes an instance that meets the batch rules, light map index 0 included, since 0xFFFFFFFF
    // would keep it out. Nothing is batched yet: a test may still change the returned instance
    // before it calls RebuildBatches.
    SStaticMeshInstance* Place(SStaticMesh* mesh, const SVector3& at)
    {
        SStaticMeshInstance* inst = new SStaticMeshInstance;
        inst->SetMesh(mesh);
        inst->SetLightMapIndex(0);
        inst->SetPosition(at);
        inst->NotifyTransformChanged();
        m_Map->m_Nodes.push_back(inst);
        return inst;
    }
    // Takes over the caller's reference and hands the same pointer back, so calls can be nested,
    // as in Place(Own(...), ...).
    template <class T>
    T* Own(T* o)
    {
        m_Owned.push_back(o);
        return o;
    }
    // Every batched instance seen, then the batches drawn.
    void DrawAll()
    {
        // The cast holds because Place is what fills m_Nodes here, and it adds nothing but static
        // mesh instances.
        for (SSceneNode* n : m_Map->m_Nodes) {
            SStaticMeshInstance* inst = static_cast<SStaticMeshInstance*>(n);
            if (!inst->m_BatchRefs.empty()) m_Map->AddVisibleInstance(inst, &m_Viewport);
        }
        m_Map->RenderBatches(&m_Render, &m_Viewport, 2);
    }

    znvtest::LogCapture m_Log;
    // A raw pointer because one test swaps in a second map midway; TearDown releases whichever map
    // is current.
    SMap* m_Map = new SMap;
    std::vector<SGraphicObject*> m_Owned;
    SViewport m_Viewport;
    SMRecordingRender m_Render;
};

}  // namespace

TEST(StaticMeshBody, RoundTripsByteForByte)
{
    SStaticMesh* mesh = SMMakeMesh(nullptr);
    mesh->m_Materials[0] = nullptr;
    // The fourth float, 0.4, is the alpha. The body stores it ahead of the other three, so a
    // reader that followed the order used here would put the wrong float in it.
    mesh->m_LeafBills.push_back(SMeshLeafBill{1, 2, 3, 0.1f, 0.2f, 0.3f, 0.4f, 50, 60});
    // No expectation below names these fields; the byte comparison at the end is what would show a
    // value lost in reading.
    mesh->m_ExportParams[3] = 77;
    mesh->m_Reserved = 9;
    mesh->m_AttachedEffects.push_back(SMeshEffectDesc());
    const std::string bytes = BodyBytes(mesh);
    SStaticMesh* back = new SStaticMesh;
    ASSERT_TRUE(ReadBodyBytes(back, bytes, 333));
    EXPECT_EQ(back->GetVertexCount(), 8u);
    EXPECT_EQ(back->m_IndexStream.GetCount(), 36u);
    ASSERT_EQ(back->m_LeafBills.size(), 1u);
    EXPECT_FLOAT_EQ(back->m_LeafBills[0].a, 0.4f);  // stored alpha first
    EXPECT_EQ(BodyBytes(back), bytes);
    mesh->Release();
    back->Release();
}

TEST(StaticMeshBody, DamagedCountsAreRefused)
{
    SStaticMesh* mesh = new SStaticMesh;
    // Five channels: only four streams exist.
    EXPECT_FALSE(ReadBodyBytes(mesh, Le32(0) + Le32(5) + std::string(64, '\0'), 333));
    // The refused 5 must not stay in the mesh, where later loops over the channels would run past
    // the four streams.
    EXPECT_EQ(mesh->m_UVChannelCount, 0u);
    // Every string stops right after its huge count, so no data backs it. A count such as
    // 0x20000000 also tests the arithmetic: times 8 it is 2^32, which wraps to 0 in 32 bits and
    // would look like a size that fits. The same mesh takes all the reads, so a refusal must leave
    // it usable.
    for (const std::string& bytes : {Le32(0xFFFFFFFFu), Le32(0) + Le32(1) + Le32(0x7FFFFFFFu),
                                     Le32(0) + Le32(0) + Le32(0) + Le32(0x20000000u)})
        EXPECT_FALSE(ReadBodyBytes(mesh, bytes, 333));
    mesh->Release();
}

// Its instances hang the mesh's effects on themselves at their next update: a mesh that arrives
// asks for the files of those not yet loaded, loading or failed; one that failed asks for none.
TEST(StaticMeshLoad, ALoadedMeshAsksForItsAttachedEffects)
{
    // A result of 1 alone counts as arrived. 0xFFFFFFFF is a failure although it is not zero, so a
    // plain non-zero check would wrongly ask for the files.
    const struct {
        uint32_t result;
        std::vector<std::string> asked;
    } cases[] = {{1, {"Effect/flame.SEffect"}}, {0, {}}, {0xFFFFFFFFu, {}}};
    for (const auto& c : cases) {
        znvtest::RequestRecorder recorder;
        SSetResourceLoader(&recorder);
        SStaticMesh* mesh = new SStaticMesh;
        const char* names[] = {"flame", "glow", "smoke", "ember"};
        for (const char* name : names) {
            SEffect* effect = new SEffect;
            effect->SetName(name);
            SMeshEffectDesc desc;
            desc.m_Effect = effect;
            mesh->m_AttachedEffects.push_back(desc);
        }
        mesh->m_AttachedEffects[1].m_Effect->SetLoaded(true);
        mesh->m_AttachedEffects[2].m_Effect->FileOverlapAsynComplete(nullptr, 0);  // failed
        mesh->m_AttachedEffects[3].m_Effect->RequestAsyncLoad();                    // loading
        // The request just made for "ember" was recorded too and would otherwise be counted among
        // those the mesh makes.
        recorder.paths.clear();
        mesh->m_AttachedEffects.push_back(SMeshEffectDesc());  // none
        mesh->FileOverlapAsynComplete(nullptr, c.result);
        EXPECT_EQ(recorder.paths, c.asked) << c.result;
        EXPECT_EQ(mesh->m_AttachedEffects[0].m_Effect->IsLoadPending(), !c.asked.empty()) << c.result;
        // The loader is global and the recorder lives for one pass of the loop, so it is taken out
        // before it goes out of scope.
        SSetResourceLoader(nullptr);
        mesh->Release();
    }
}

TEST(StaticMeshInstanceBody, RoundTripsAndDropsAStoredSway)
{
    SStaticMeshInstance inst;
    inst.m_UseLocalMatrix = 1;
    inst.m_InsBills.push_back(SMeshInsBill());
    inst.m_RoseSets.resize(1);
    inst.m_RoseSets[0].m_Bills.resize(2);
    inst.m_RoseSets[0].m_Bills[0].m_SwayAngle = 0.5f;
    inst.m_Transparent = 1;
    const std::string bytes = BodyBytes(&inst);
    SStaticMeshInstance back;
    ASSERT_TRUE(ReadBodyBytes(&back, bytes, 333));
    ASSERT_EQ(back.m_RoseSets.size(), 1u);
    // The 0.5 set above does not come back: the bill returns with a zero angle and marked for
    // reseeding. That is why this test, unlike the mesh's, compares no second body.
    EXPECT_EQ(back.m_RoseSets[0].m_Bills[0].m_Reseed, 1u);
    EXPECT_EQ(back.m_RoseSets[0].m_Bills[0].m_SwayAngle, 0.0f);
    EXPECT_EQ(back.m_Transparent, 1u);
    EXPECT_EQ(back.GetRenderGroup(), 5);
}

TEST_F(StaticMeshBatchTest, TenBoxesMakeOneBatchAndOneDraw)
{
    STexture* mat = Own(SMMakeMaterial("mat"));
    SStaticMesh* box = Own(SMMakeMesh(mat));
    for (int i = 0; i < 10; ++i) Place(box, SVector3(float(i) * 20, 0, 100));
    m_Map->RebuildBatches();
    ASSERT_EQ(m_Map->m_Batches.size(), 1u);
    EXPECT_EQ(m_Map->m_Batches[0]->m_Elements.size(), 10u);
    // Ten boxes of 8 vertices each, copied into one stream.
    EXPECT_EQ(m_Map->m_Batches[0]->m_VertexStream.GetCount(), 80u);
    DrawAll();
    ASSERT_EQ(m_Render.draws.size(), 1u);
    // Draw counts are in triangles: 10 boxes of 36 indices are 360 indices, or 120 triangles.
    EXPECT_EQ(m_Render.draws[0].count, 120);
    EXPECT_TRUE(m_Render.draws[0].dynamic);
    EXPECT_EQ(m_Render.appended, 1);
    // A second rebuild starts again: still one batch of ten, and one draw.
    m_Map->RebuildBatches();
    ASSERT_EQ(m_Map->m_Batches.size(), 1u);
    EXPECT_EQ(m_Map->m_Batches[0]->m_Elements.size(), 10u);
    // The recorder keeps adding to its list, so the first frame's draw has to go before counting
    // again.
    m_Render.draws.clear();
    DrawAll();
    ASSERT_EQ(m_Render.draws.size(), 1u);
    EXPECT_EQ(m_Render.draws[0].count, 120);
}

TEST_F(StaticMeshBatchTest, OneVisibleElementDrawsFromTheFullIndexBuffer)
{
    STexture* mat = Own(SMMakeMaterial("mat"));
    SStaticMesh* box = Own(SMMakeMesh(mat));
    Place(box, SVector3(0, 0, 100));
    Place(box, SVector3(50, 0, 100));
    m_Map->RebuildBatches();
    // Just the second box is reported visible, so DrawAll, which reports both, is not used here.
    m_Map->AddVisibleInstance(static_cast<SStaticMeshInstance*>(m_Map->m_Nodes[1]), &m_Viewport);
    m_Map->RenderBatches(&m_Render, &m_Viewport, 2);
    ASSERT_EQ(m_Render.draws.size(), 1u);
    EXPECT_FALSE(m_Render.draws[0].dynamic);
    // The second box's indices start after the first box's 36. One element is one unbroken range
    // of the batch's own index buffer, so nothing is appended to the dynamic one.
    EXPECT_EQ(m_Render.draws[0].firstIndex, 36);
    EXPECT_EQ(m_Render.appended, 0);
}

TEST_F(StaticMeshBatchTest, ALateMaterialJoinsLater)
{
    STexture* ready = Own(SMMakeMaterial("ready"));
    STexture* late = Own(SMMakeMaterial("late", false));
    SStaticMeshInstance* a = Place(Own(SMMakeMesh(ready)), SVector3());
    SStaticMeshInstance* b = Place(Own(SMMakeMesh(late)), SVector3());
    m_Map->RebuildBatches();
    EXPECT_EQ(a->m_BatchRegistered, 1u);
    EXPECT_EQ(b->m_BatchRegistered, 0u);  // tried again from its render
    EXPECT_EQ(m_Map->m_Batches.size(), 1u);
    late->SetLoaded(true);
    // Loading the material joins nothing by itself; the instance has to be offered again. Its
    // material differs from the first batch's, so it opens batch 1 and leaves batch 0 as it was.
    EXPECT_EQ(m_Map->AddInstanceToBatches(b), 1);
    EXPECT_EQ(m_Map->m_Batches.size(), 2u);
    EXPECT_EQ(b->m_BatchRefs.size(), 1u);
    EXPECT_EQ(b->m_BatchRefs[0].m_Batch, 1u);
}

TEST_F(StaticMeshBatchTest, ABatchClosesAtOneMebibyteOrSixteenBitIndices)
{
    STexture* mat = Own(SMMakeMaterial("mat"));
    // 14000 vertices are 560000 bytes: the third instance opens a second batch.
    SStaticMesh* big = Own(SMMakeMesh(mat, 14000));
    for (int i = 0; i < 3; ++i) Place(big, SVector3());
    m_Map->RebuildBatches();
    ASSERT_EQ(m_Map->m_Batches.size(), 2u);
    EXPECT_EQ(m_Map->m_Batches[0]->m_Elements.size(), 2u);
    // The limit is tested before an instance joins, so a batch may end above 1 MiB (1048576
    // bytes): at 560000 bytes it still takes the second instance, and at 1120000 it is closed to
    // the third.
    EXPECT_EQ(m_Map->m_Batches[0]->m_VertexStream.GetDataSize(), 1120000u);

    // Below 1 MiB, but a further 40000 vertices would not fit 16-bit indices.
    SMap* other = m_Map;
    m_Map = new SMap;
    other->Release();
    // At 40 bytes a vertex this is 1048560 bytes, 16 short of the size limit, so size alone would
    // let the next instance in. Together they would have 66214 vertices, more than the 65536 a
    // 16-bit index can address.
    Place(Own(SMMakeMesh(mat, 26214)), SVector3());
    Place(Own(SMMakeMesh(mat, 40000)), SVector3());
    m_Map->RebuildBatches();
    EXPECT_EQ(m_Map->m_Batches.size(), 2u);
}

TEST_F(StaticMeshBatchTest, AMirroredInstanceReversesItsWinding)
{
    STexture* mat = Own(SMMakeMaterial("mat"));
    SStaticMesh* box = Own(SMMakeMesh(mat));
    Place(box, SVector3());
    SStaticMeshInstance* mirrored = Place(box, SVector3());
    mirrored->m_UseLocalMatrix = 1;
    // A negative scale on one axis turns triangles inside out, so their index order must be
    // reversed for them to face outwards again.
    mirrored->m_LocalMatrix.MakeScale(SVector3(-1, 1, 1));
    m_Map->RebuildBatches();
    ASSERT_EQ(m_Map->m_Batches.size(), 1u);
    SStaticMeshBatch* batch = m_Map->m_Batches[0];
    // Nothing is drawn in this test, so the index buffer is built by hand before it is read.
    batch->m_IndexBuffer.Build(batch);
    const SRawIndexStream& ib = batch->m_IndexBuffer;
    ASSERT_EQ(ib.GetCount(), 72u);
    // The first triangle (0, 3, 1), then as (1, 3, 0) rebased by the first box's 8 vertices.
    EXPECT_EQ(ib.GetIndex(0), 0);
    EXPECT_EQ(ib.GetIndex(2), 1);
    EXPECT_EQ(ib.GetIndex(36), 8 + 1);
    EXPECT_EQ(ib.GetIndex(37), 8 + 3);
    EXPECT_EQ(ib.GetIndex(38), 8 + 0);
}

TEST_F(StaticMeshBatchTest, InstancesOutsideTheBatchRulesStayAlone)
{
    STexture* mat = Own(SMMakeMaterial("mat"));
    SStaticMesh* box = Own(SMMakeMesh(mat));
    Place(box, SVector3())->m_NoBatch = 1;
    Place(box, SVector3())->SetLightMapIndex(0xFFFFFFFFu);
    Place(box, SVector3())->m_Transparent = 1;
    SStaticMesh* loose = Own(SMMakeMesh(mat));
    loose->m_Batchable = 0;
    Place(loose, SVector3());
    m_Map->RebuildBatches();
    EXPECT_TRUE(m_Map->m_Batches.empty());
    // Registered here means decided, not batched: these instances are settled as standing alone.
    // One waiting for its material keeps 0 instead, so that it is tried again.
    for (SSceneNode* n : m_Map->m_Nodes) EXPECT_EQ(static_cast<SStaticMeshInstance*>(n)->m_BatchRegistered, 1u);
}

TEST_F(StaticMeshBatchTest, BatchedInstancesNearTheCameraShowTheirLeaves)
{
    SSceneBatches batches;
    SCreateStaticMeshTree(batches);
    STexture* mat = Own(SMMakeMaterial("mat"));
    STexture* leaves = Own(SMMakeMaterial("leaves"));
    SStaticMesh* box = Own(SMMakeMesh(mat));
    // The mesh's pointer gets a reference of its own, beside the one the fixture drops in
    // TearDown.
    leaves->AddRef();
    box->m_BillMaterial = leaves;
    // One bill near and two far make the outcomes distinct: at 6 vertices a bill, the near box
    // gives 6, the far one would give 12 and both 18.
    Place(box, SVector3(0, 0, 100))->m_InsBills.resize(1);
    Place(box, SVector3(20000, 0, 0))->m_InsBills.resize(2);  // beyond 18000 units
    m_Map->RebuildBatches();
    ASSERT_EQ(m_Map->m_Batches.size(), 1u);
    DrawAll();
    EXPECT_EQ(SGetStaticMeshTree()->GetVertexTotal(), 6u);
    EXPECT_EQ(m_Map->m_VisibleCount, 0u);
    // Without this the 6 vertices of the first pass would remain, and the zero expected below
    // would prove nothing about the flag.
    SGetStaticMeshTree()->ResetFrames();
    // A pass without vegetation shows none.
    m_Viewport.m_nRenderFlags &= ~0x10u;
    DrawAll();
    EXPECT_EQ(SGetStaticMeshTree()->GetVertexTotal(), 0u);
    SDestroyStaticMeshTree(batches);
}

// Emitter batches: which emitters share a batch, the index limit and the batch limit, the merged
// vertex and index data, the draw of each primitive kind, and the two lists in the scene render.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/frustum.h"
#include "engine/core/scene_batch.h"
#include "engine/graphic/special_material.h"
#include "engine/world/emitter_batch.h"
#include "tests/support/engine_test_util.h"
#include "tests/support/world_fixture.h"

using namespace znvtest;

namespace {

// An emitter of `vertices` vertices of `stride` bytes, each byte its tag, and `indices` indices
// 0, 1, 2, ... counted from the base vertex the batch gives it.
class EbEmitter : public SGraphicObject, public IBatchEmitter {
public:
    EbEmitter(SParticleMaterial* material, uint32_t vertices, uint32_t indices, uint8_t tag)
        : m_Material(material), m_Vertices(vertices), m_Indices(indices), m_Tag(tag)
    {
    }
    const SCRuntime* GetClass() const override { return m_Class; }
    void Serialize(SArchive&) override {}

    int GetVertexComponents(SVertexComponent* out) override
    {
        out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
        return 1;
    }
    int GetVertexCount() override { return int(m_Vertices); }
    int GetVertexStride() override { return int(m_Stride); }
    int FillVertices(void* dst) override
    {
        // Each byte is the tag, so a merged vertex upload shows which emitter's data lies where.
        std::memset(dst, m_Tag, m_Vertices * m_Stride);
        return int(m_Vertices * m_Stride);
    }
    int GetVertexDataSize() override { return int(m_Vertices * m_Stride); }
    int GetIndexDataSize() override { return int(m_Indices * 2); }
    int GetIndexCount() override { return int(m_Indices); }
    int FillIndices(void* dst) override
    {
        uint16_t* out = static_cast<uint16_t*>(dst);
        // The modulo keeps each index within this emitter's own vertices. With base 0, 4 vertices
        // and 6 indices it writes 0, 1, 2, 3, 0, 1; with base 4 and 3 vertices, 3 indices become
        // 4, 5, 6. The base must therefore be set through SetIndexOffset before this runs.
        for (uint32_t i = 0; i < m_Indices; ++i) out[i] = uint16_t(m_Base + i % m_Vertices);
        return int(m_Indices * 2);
    }
    void SetIndexOffset(int offset) override { m_Base = uint32_t(offset); }
    SParticleMaterial* GetBatchMaterial() override { return m_Material; }
    bool IsNoBatch() override { return m_NoBatch; }
    SSceneNode* GetBatchOwner() override { return nullptr; }
    // Returns the emitter itself, whose GetClass reports m_Class, so a test can pass this one type
    // off as any emitter class.
    SObject* GetBatchObject() override { return this; }
    void GetNoiseOffset(float out[2]) override
    {
        // These two values are exact in binary, and the noise test looks for them in the material
        // afterwards.
        out[0] = 0.25f;
        out[1] = 0.5f;
    }
    // Fills the outputs in either case but succeeds only while the emitter poses as an
    // SSpriteEmitter. That result lets the primitive test cover a point batch that draws nothing.
    bool GetPointSpriteParams(uint32_t* flag, float out[6]) override
    {
        *flag = 1;
        for (int i = 0; i < 6; ++i) out[i] = float(i);
        return m_Class == &ZNV_RUNTIME_CLASS(SSpriteEmitter);
    }

    // Tests overwrite this before AddEmitter to change the class the emitter reports.
    const SCRuntime* m_Class = &ZNV_RUNTIME_CLASS(SSimpleEmitter);
    SParticleMaterial* m_Material;
    uint32_t m_Vertices, m_Indices;
    uint32_t m_Stride = 8;
    uint8_t m_Tag;
    uint32_t m_Base = 0;
    bool m_NoBatch = false;
};

// Keeps every uploaded stream's bytes.
class EbRender : public WorldRecordingRender {
public:
    std::vector<std::vector<uint8_t>> vertexUploadsBytes, indexUploadsBytes;
    // Classes of the materials set, in order (a transient material is gone after its draw).
    std::vector<const SCRuntime*> materialClasses;
    // Copies the bytes during the call, so the checks do not depend on the stream keeping its
    // contents afterwards. The true result tells the caller that the upload worked.
    bool AddDynamicVertexStream(SVertexStream* s, int32_t) override
    {
        std::vector<uint8_t> bytes(s->GetDataSize());
        // An empty vector may give a null data pointer, so a stream without bytes is recorded as
        // an empty upload and never read.
        if (!bytes.empty()) s->GetData(bytes.data());
        vertexUploadsBytes.push_back(bytes);
        return true;
    }
    bool SetMaterial(SMaterial* m) override
    {
        // The class descriptor is kept because it can still be compared once the material itself
        // is gone. A null material is recorded as a null class.
        materialClasses.push_back(m ? m->GetClass() : nullptr);
        return WorldRecordingRender::SetMaterial(m);
    }
    bool AddDynamicIndexStream(SIndexStream* s, int32_t) override
    {
        std::vector<uint8_t> bytes(s->GetDataSize());
        if (!bytes.empty()) s->GetData(bytes.data());
        indexUploadsBytes.push_back(bytes);
        return true;
    }
};

// Builds materials and emitters that live until the end of the test. The helpers return raw
// pointers, while m_Emitters and m_Owned hold the creating references, so a test must not release
// what a helper gave it.
class EmitterBatchTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Emitters go before materials because an EbEmitter keeps a plain pointer to its material
        // without a reference of its own.
        for (EbEmitter* e : m_Emitters) e->Release();
        for (SGraphicObject* o : m_Owned) o->Release();
    }
    // A particle material over a texture of that colour, with that bump texture.
    SParticleMaterial* Material(uint8_t red, STexture* bump = nullptr, bool noise = false)
    {
        SParticleMaterial* m = noise ? new SNoiseParticelMaterial : new SParticleMaterial;
        m_Owned.push_back(m);
        STexture* t = MakeSolidTexture("eb", red, 0, 0);
        m->SetTexture(t);
        // Gives up the creating reference, which leaves the material to keep the texture alive.
        t->Release();
        if (bump) m->SetBumpTexture(bump);
        return m;
    }
    // The defaults describe one quad: 4 vertices and 6 indices, which make two triangles. The
    // material may be null, for the case of an emitter that has none.
    EbEmitter* Emitter(SParticleMaterial* m, uint32_t vertices = 4, uint32_t indices = 6, uint8_t tag = 1)
    {
        m_Emitters.push_back(new EbEmitter(m, vertices, indices, tag));
        return m_Emitters.back();
    }
    // Two materials on one texture object.
    std::pair<SParticleMaterial*, SParticleMaterial*> Twins(bool noise)
    {
        // Calling Material(10) twice would give two texture objects of the same colour. The second
        // material is therefore built by hand and pointed at the texture of the first.
        SParticleMaterial* a = Material(10, nullptr, noise);
        SParticleMaterial* b = noise ? new SNoiseParticelMaterial : new SParticleMaterial;
        m_Owned.push_back(b);
        b->SetTexture(a->GetTexture());
        return {a, b};
    }

    SEmitterBatch m_List;
    SViewport m_Viewport;
    EbRender m_Render;
    std::vector<EbEmitter*> m_Emitters;
    std::vector<SGraphicObject*> m_Owned;
};

TEST_F(EmitterBatchTest, CompatibleMaterialsShareABatchNoiseNeverMerges)
{
    const auto plain = Twins(false);
    // Both emitters use kind 3 and materials on the same texture object, so the second joins the
    // first: 4 + 4 vertices and 6 + 6 indices.
    m_List.AddEmitter(3, Emitter(plain.first), &m_Viewport);
    m_List.AddEmitter(3, Emitter(plain.second), &m_Viewport);
    EXPECT_EQ(m_List.m_Order.size(), 1u);
    EXPECT_EQ(m_List.m_Order[0]->m_VertexCount, 8u);
    EXPECT_EQ(m_List.m_Order[0]->m_IndexCount, 12u);

    // Same texture but another kind, another bump texture, another texture, or no batching.
    m_List.AddEmitter(4, Emitter(plain.first), &m_Viewport);
    STexture* bump = MakeSolidTexture("bump", 1, 2, 3);
    m_Owned.push_back(bump);
    SParticleMaterial* bumped = Material(10, bump);
    // Replaces the texture Material() made with the shared one, so that the bump texture is the
    // only thing that can keep this emitter out of the first batch.
    bumped->SetTexture(plain.first->GetTexture());
    m_List.AddEmitter(3, Emitter(bumped), &m_Viewport);
    m_List.AddEmitter(3, Emitter(Material(20)), &m_Viewport);
    EbEmitter* alone = Emitter(plain.first);
    // Kind and material match the first batch exactly, so only this flag explains the separate
    // batch.
    alone->m_NoBatch = true;
    m_List.AddEmitter(3, alone, &m_Viewport);
    // One merged batch, plus one each for the other kind, the bump texture, the other texture and
    // the emitter that refuses batching.
    EXPECT_EQ(m_List.m_Order.size(), 5u);

    const auto noise = Twins(true);
    // A second list starts its count at zero, apart from the five batches above.
    SEmitterBatch noiseList;
    noiseList.AddEmitter(3, Emitter(noise.first), &m_Viewport);
    noiseList.AddEmitter(3, Emitter(noise.second), &m_Viewport);
    // This repeats the very material of the first noise emitter, and still a third batch opens.
    noiseList.AddEmitter(3, Emitter(noise.first), &m_Viewport);
    EXPECT_EQ(noiseList.m_Order.size(), 3u);
    // A plain material does not join a noise batch either.
    SParticleMaterial* plainOnNoise = Material(10);
    plainOnNoise->SetTexture(noise.first->GetTexture());
    noiseList.AddEmitter(3, Emitter(plainOnNoise), &m_Viewport);
    EXPECT_EQ(noiseList.m_Order.size(), 4u);

    // Null emitters and emitters without material change nothing.
    m_List.AddEmitter(3, nullptr, &m_Viewport);
    m_List.AddEmitter(3, Emitter(nullptr), &m_Viewport);
    EXPECT_EQ(m_List.m_Order.size(), 5u);
}

TEST_F(EmitterBatchTest, PastTheIndexLimitANewBatchOpens)
{
    SParticleMaterial* m = Material(30);
    m_List.AddEmitter(3, Emitter(m, 60000, 65000), &m_Viewport);
    // 65000 + 534 indices still fit into one batch, which shows that a total of 65534 is accepted.
    m_List.AddEmitter(3, Emitter(m, 100, 534), &m_Viewport);  // exactly 65534
    ASSERT_EQ(m_List.m_Order.size(), 1u);
    EXPECT_EQ(m_List.m_Order[0]->m_IndexCount, 65534u);
    // Three more would make 65537, so this emitter opens a second batch whose count starts again
    // from its own 3 indices.
    m_List.AddEmitter(3, Emitter(m, 1, 3), &m_Viewport);
    ASSERT_EQ(m_List.m_Order.size(), 2u);
    EXPECT_EQ(m_List.m_Order[1]->m_IndexCount, 3u);
}

TEST_F(EmitterBatchTest, The129thBatchIsLoggedAndDroppedMergingStillWorks)
{
    LogCapture log;
    std::vector<SParticleMaterial*> materials;
    // Each call makes a new texture object, so no two of these materials can share a batch and
    // every emitter needs one of its own.
    for (int i = 0; i < 129; ++i) materials.push_back(Material(uint8_t(i)));
    for (int i = 0; i < 128; ++i) m_List.AddEmitter(3, Emitter(materials[size_t(i)]), &m_Viewport);
    // The 128th batch is still accepted silently; the warning belongs to the next one.
    EXPECT_FALSE(log.Has("Effect Batch Max"));
    m_List.AddEmitter(3, Emitter(materials[128]), &m_Viewport);
    EXPECT_TRUE(log.Has("Zenvor Graphic Warning: Effect Batch Max!"));
    EXPECT_EQ(m_List.m_Order.size(), 128u);
    // Joining an existing batch takes no new slot, so it works on a full list. Batches stand in
    // the order they were opened, which is why material 7 is found at position 7.
    m_List.AddEmitter(3, Emitter(materials[7]), &m_Viewport);
    EXPECT_EQ(m_List.m_Order[7]->m_Nodes.size(), 2u);
    // A vector that outgrows its capacity moves its elements and breaks pointers to them. The
    // capacity still being MAX_ELEMS shows that this did not happen.
    EXPECT_EQ(m_List.m_Elems.capacity(), size_t(SEmitterBatch::MAX_ELEMS));

    m_List.PreRender(&m_Render, &m_Viewport, 0, 0);
    m_List.Render(&m_Render, &m_Viewport, 0, 0);
    EXPECT_EQ(m_Render.draws.size(), 128u);
    // Two emitters of 6 indices give 12, and 12 / 3 is 4 triangles.
    EXPECT_EQ(m_Render.draws[7].count, 4);  // two emitters of two triangles
}

TEST_F(EmitterBatchTest, MergedStreamsRebaseIndicesAndDrawOnce)
{
    SParticleMaterial* m = Material(40);
    m_List.AddEmitter(3, Emitter(m, 4, 6, 0xA1), &m_Viewport);
    m_List.AddEmitter(3, Emitter(m, 3, 3, 0xB2), &m_Viewport);
    // Switched on by hand so that the end of the test can tell whether drawing changes it.
    m_List.SetCollecting(1);
    m_List.PreRender(&m_Render, &m_Viewport, 5, 5);
    ASSERT_EQ(m_Render.vertexUploadsBytes.size(), 1u);
    ASSERT_EQ(m_Render.indexUploadsBytes.size(), 1u);
    const std::vector<uint8_t>& v = m_Render.vertexUploadsBytes[0];
    ASSERT_EQ(v.size(), 7u * 8u);
    EXPECT_EQ(v[0], 0xA1);
    // Byte 31 is the last of the first emitter's 4 * 8 bytes, and byte 32 already belongs to the
    // second, with no gap between them.
    EXPECT_EQ(v[4 * 8 - 1], 0xA1);
    EXPECT_EQ(v[4 * 8], 0xB2);
    const std::vector<uint8_t>& ib = m_Render.indexUploadsBytes[0];
    // 6 + 3 indices of two bytes each.
    ASSERT_EQ(ib.size(), 18u);
    std::vector<uint16_t> idx(9);
    std::memcpy(idx.data(), ib.data(), 18);
    // The second emitter's indices start at 4, the number of vertices placed before its own.
    EXPECT_EQ(idx, (std::vector<uint16_t>{0, 1, 2, 3, 0, 1, 4, 5, 6}));

    m_List.Render(&m_Render, &m_Viewport, 5, 5);
    ASSERT_EQ(m_Render.draws.size(), 1u);
    EXPECT_EQ(m_Render.draws[0].type, 3);
    EXPECT_EQ(m_Render.draws[0].count, 3);
    EXPECT_TRUE(m_Render.draws[0].dynamic);
    EXPECT_EQ(m_Render.draws[0].vertexKind, 10);
    EXPECT_EQ(m_Render.draws[0].material, m);
    // Emptied, and still collecting as before the draw.
    EXPECT_TRUE(m_List.m_Order.empty());
    EXPECT_TRUE(m_List.m_Elems.empty());
    EXPECT_TRUE(m_List.IsCollecting());
}

TEST_F(EmitterBatchTest, EachKindDrawsItsPrimitive)
{
    struct Case {
        uint32_t kind;
        const SCRuntime* emitterClass;
        // Also decides how count is derived from the default emitter: points count its 4 vertices,
        // primitive 1 takes two vertices each and so gives 2, and primitive 3 takes three of the 6
        // indices each and also gives 2.
        int drawn;      // primitive kind, -1 when nothing is drawn
        int count;
        int32_t format;
    };
    const Case cases[] = {
        {0, &ZNV_RUNTIME_CLASS(SSpriteEmitter), 0, 4, 9},
        {0, &ZNV_RUNTIME_CLASS(SSimpleEmitter), -1, 0, 9},  // points need a sprite emitter
        {1, &ZNV_RUNTIME_CLASS(SSparkEmitter), 1, 2, 1},
        {2, &ZNV_RUNTIME_CLASS(SMeshEmitter), 3, 2, 8},
        {2, &ZNV_RUNTIME_CLASS(SSimpleEmitter), -1, 0, 8},
        {4, &ZNV_RUNTIME_CLASS(SRingEmitter), 3, 2, 1},
        {7, &ZNV_RUNTIME_CLASS(SRingEmitter), 3, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A new recorder and list for each case keep the uploads and draws of one case out of the
        // next.
        EbRender render;
        SEmitterBatch list;
        EbEmitter* e = Emitter(Material(50));
        e->m_Class = c.emitterClass;
        list.AddEmitter(c.kind, e, &m_Viewport);
        ASSERT_EQ(list.m_Order.size(), 1u);
        EXPECT_EQ(int32_t(list.m_Order[0]->m_VertexFormat), c.format);
        list.PreRender(&render, &m_Viewport, 0, 0);
        // Kinds 0 and 1 upload no index stream. The kind 2 case with an SSimpleEmitter uploads one
        // even though it draws nothing afterwards.
        EXPECT_EQ(render.indexUploadsBytes.size(), c.kind >= 2 ? 1u : 0u);
        list.Render(&render, &m_Viewport, 0, 0);
        if (c.drawn < 0) {
            EXPECT_TRUE(render.draws.empty());
            continue;
        }
        ASSERT_EQ(render.draws.size(), 1u);
        EXPECT_EQ(render.draws[0].type, c.drawn);
        EXPECT_EQ(render.draws[0].count, c.count);
        if (c.kind == 0) {
            ASSERT_EQ(render.materialClasses.size(), 1u);
            // The points are drawn with a point sprite material in place of the emitter's own, and
            // it is the only material set.
            EXPECT_EQ(render.materialClasses[0], &ZNV_RUNTIME_CLASS(SPointSpriteMaterial));
        }
    }
}

TEST_F(EmitterBatchTest, NoiseMaterialTakesTheFirstEmittersOffset)
{
    SParticleMaterial* m = Material(60, nullptr, true);
    m_List.AddEmitter(3, Emitter(m), &m_Viewport);
    m_List.PreRender(&m_Render, &m_Viewport, 0, 0);
    m_List.Render(&m_Render, &m_Viewport, 0, 0);
    // The cast holds because Material() creates an SNoiseParticelMaterial when its last argument
    // is true.
    const SNoiseParticelMaterial* noise = static_cast<SNoiseParticelMaterial*>(m);
    EXPECT_FLOAT_EQ(noise->m_afCurrentTime[0], 0.25f);
    EXPECT_FLOAT_EQ(noise->m_afCurrentTime[1], 0.5f);
}

TEST_F(EmitterBatchTest, SceneFrameCollectsThenDrawsAndCloses)
{
    SSceneBatches batches;
    SCreateEmitterBatches(batches);
    SEmitterBatch* map = SGetEmitterBatch(EMITTER_BATCH_MAP);
    SEmitterBatch* other = SGetEmitterBatch(EMITTER_BATCH_OTHER);
    ASSERT_TRUE(map && other);
    EXPECT_NE(batches.pSlots[SCENE_BATCH_EMITTERS], nullptr);
    SBeginSceneBatches(batches);
    EXPECT_TRUE(map->IsCollecting());
    EXPECT_TRUE(other->IsCollecting());
    SParticleMaterial* m = Material(70);
    // The same material and kind go into both lists, so two draws prove that emitters never merge
    // across lists.
    other->AddEmitter(3, Emitter(m), &m_Viewport);
    map->AddEmitter(3, Emitter(m), &m_Viewport);
    SRenderSceneBatches(batches, &m_Render, &m_Viewport);
    ASSERT_EQ(m_Render.draws.size(), 2u);
    // Unlike a direct Render, which leaves collecting as it was, the scene render also closes both
    // lists.
    EXPECT_FALSE(map->IsCollecting());
    EXPECT_FALSE(other->IsCollecting());
    EXPECT_TRUE(map->m_Order.empty() && other->m_Order.empty());
    // The lists are reached through a lookup outside this object, so they must be destroyed here
    // or later tests could still find them. The map and other pointers must not be used after
    // this.
    SDestroyEmitterBatches(batches);
    EXPECT_EQ(SGetEmitterBatch(EMITTER_BATCH_MAP), nullptr);
    EXPECT_EQ(batches.pSlots[SCENE_BATCH_EMITTERS], nullptr);
}

}  // namespace

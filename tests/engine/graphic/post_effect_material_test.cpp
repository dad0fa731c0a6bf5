// Post-effect materials without a GPU: creation by class name, the bloom set-up, the screen-blur
// geometry, the distortion batch, and the outline object's id list.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/graphic/mesh_edge_material.h"
#include "engine/graphic/post_effect_material.h"

namespace {

// Creation goes by the registered text, so each string has to match its class name letter for
// letter, including the spelling of the last one.
TEST(PostEffectMaterialTest, EveryClassIsCreatedByName)
{
    for (const char* name : {"SMotionBlurMaterial", "SDistortMaterial", "SBloomPreMaterial", "SGaussBlurMaterial",
                             "SBloomPostRenderMaterial", "SFadeMaterial", "SDepthOfFieldMaterial", "SBloomMaterial",
                             "SFuzzyTargetTexture", "SExchangeFilter", "SMeshEdgeMateiral"}) {
        // The object is created without a compile-time type. The cast below relies on each listed
        // class deriving from SGraphicObject, and Release gives back the reference that came with
        // creation.
        SObject* object = SCRuntime::CreateObjectByName(name);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_STREQ(object->GetClass()->m_pszClassName, name);
        static_cast<SGraphicObject*>(object)->Release();
    }
    // The first and the last checked rows of the tap table pin both its ends, and the third
    // component of row 11 is zero.
    SDepthOfFieldMaterial dof;
    EXPECT_FLOAT_EQ(dof.m_afTaps[0][0], -0.326212f);
    EXPECT_FLOAT_EQ(dof.m_afTaps[11][1], -0.59771f);
    EXPECT_FLOAT_EQ(dof.m_afTaps[11][2], 0.0f);
    // Alone a screen-copy bitmap renders nothing; its image is the read target.
    SExchangeFilter exchange;
    EXPECT_EQ(exchange.GetRenderInterface(), &exchange.GetTarget(1));
}

// Halving is an integer division, so odd sizes round down: 1137 x 641 gives 568 x 320, the same as
// 1136 x 640. A 1 x 1 screen gives 0 x 0 targets, which Setup has to accept.
TEST(PostEffectMaterialTest, BloomTargetsAreHalfTheScreen)
{
    struct Case {
        uint32_t w, h, halfW, halfH;
    } cases[] = {{1136, 640, 568, 320}, {1137, 641, 568, 320}, {1, 1, 0, 0}};
    for (const Case& c : cases) {
        SBloomMaterial bloom;
        bloom.Setup(c.w, c.h);
        // Both targets get the same size and depth function, since each of them can be the one
        // written or the one read.
        for (int t = 0; t < 2; ++t) {
            EXPECT_EQ(bloom.GetTarget(t).m_nWidth, c.halfW);
            EXPECT_EQ(bloom.GetTarget(t).m_nHeight, c.halfH);
            EXPECT_EQ(bloom.GetTarget(t).m_nDepthFunc, uint32_t(DEPTH_ALWAYS));
        }
        EXPECT_EQ(bloom.m_nBlendMode, 3u);
        EXPECT_EQ(bloom.m_nDepthWrite, 0u);
        // After Setup the write index is 1 and the read index 0. The render interface is the read
        // target, so it must be target 0 here.
        EXPECT_EQ(bloom.GetWriteIndex(), 1u);
        EXPECT_EQ(bloom.GetReadIndex(), 0u);
        EXPECT_EQ(bloom.GetRenderInterface(), &bloom.GetTarget(0));
    }
}

// Reads a whole stream into a vector sized by GetCount. GetData is skipped for an empty stream,
// because data() of an empty vector may be null. The size check ties GetDataSize to 24 bytes a
// vertex, so a changed vertex layout fails in each test that uses this helper.
std::vector<SMotionBlurVertexStream::Vertex> Vertices(const SMotionBlurVertexStream& s)
{
    std::vector<SMotionBlurVertexStream::Vertex> v(s.GetCount());
    if (!v.empty()) {
        EXPECT_TRUE(s.GetData(v.data()));
    }
    EXPECT_EQ(s.GetDataSize(), v.size() * 24);
    return v;
}

// Each copy is a quad of six vertices, so 5 copies give 30. The grey is 255 divided by the number
// of copies and cut to a whole number: 255 / 5 = 51 and 255 / 4 = 63. Cutting keeps the sum of the
// copies within 255, for instance 4 x 63 = 252.
TEST(PostEffectMaterialTest, ZoomCopiesAverageWithOneGreyEach)
{
    struct Case {
        uint32_t copies;
        size_t vertices;
        uint8_t grey;
    } cases[] = {{5, 30, 51}, {4, 24, 63}, {1, 6, 255}, {0, 0, 255}};
    for (const Case& c : cases) {
        SMotionBlurVertexStream s;
        s.m_fWidth = 200;
        s.m_fHeight = 100;
        s.m_nMode = SMotionBlurVertexStream::MODE_ZOOM;
        s.m_nCopies = c.copies;
        const auto v = Vertices(s);
        // The count must match before the loops index into the vector, so this one stops the test.
        // With 0 copies the vector is empty and the grey in that row is never compared.
        ASSERT_EQ(v.size(), c.vertices) << c.copies;
        for (const auto& x : v) {
            EXPECT_EQ(x.color[0], c.grey);
            EXPECT_EQ(x.color[1], c.grey);
            EXPECT_EQ(x.color[2], c.grey);
            EXPECT_EQ(x.color[3], 255);
            EXPECT_FLOAT_EQ(x.z, 1.0f);
        }
        // Copy 2 takes vertices 6 to 11, so these checks need at least two copies. With 200 x 100
        // the horizontal inset is 0.01 x 2 x 200 / 100 = 0.04 and the vertical one 0.02, which
        // leaves 0.96 and 0.98 at the far corner.
        if (c.copies >= 2) {
            // Copy 2 is magnified by 2 per cent: (0.01 x 2 x w/h, 0.02) to the opposite corner.
            const auto& first = v[6];
            EXPECT_FLOAT_EQ(first.u, 0.04f);
            EXPECT_FLOAT_EQ(first.v, 0.02f);
            const auto& last = v[11];
            EXPECT_FLOAT_EQ(last.x, 200.0f);
            EXPECT_FLOAT_EQ(last.y, 100.0f);
            EXPECT_FLOAT_EQ(last.u, 0.96f);
            EXPECT_FLOAT_EQ(last.v, 0.98f);
        }
    }
}

TEST(PostEffectMaterialTest, BoxModeShiftsEightCopies)
{
    SMotionBlurVertexStream s;
    s.m_fWidth = 160;
    s.m_fHeight = 80;
    // Taken before the vertices are read, so the last check also shows that reading them leaves
    // the revision alone and only IncRevision moves it.
    const uint64_t revision = s.GetCacheRevision();
    const auto v = Vertices(s);
    ASSERT_EQ(v.size(), 48u);
    EXPECT_EQ(v[0].color[0], 28);
    EXPECT_FLOAT_EQ(v[0].u, -0.01f);  // first copy shifted by -1.6 / w
    EXPECT_FLOAT_EQ(v[0].v, 0.0f);
    EXPECT_FLOAT_EQ(v[47].u, 1.01f);  // last copy shifted by (+du, +dv)
    EXPECT_FLOAT_EQ(v[47].v, 1.02f);
    s.IncRevision();
    EXPECT_EQ(s.GetCacheRevision(), revision + 1);
}

class Emitter : public IDistortEmitter {
public:
    Emitter(uint32_t vertices, uint32_t indices, bool material = true)
        : m_nVertices(vertices), m_nIndices(indices), m_bMaterial(material)
    {
    }
    bool HasDistortMaterial() const override { return m_bMaterial; }
    uint32_t GetDistortVertexCount() override { return m_nVertices; }
    uint32_t GetDistortIndexCount() override { return m_nIndices; }
    // The constant fill makes the last byte of the shared buffer a witness: it is 0x11 only if the
    // last emitter's vertices reach the end of the buffer.
    uint32_t WriteDistortVertices(void* dst) override
    {
        std::memset(dst, 0x11, 24 * m_nVertices);
        return 24 * m_nVertices;
    }
    void SetDistortBaseVertex(uint32_t base) override { m_nBase = base; }
    // The indices count from the base vertex, so SetDistortBaseVertex has to come first. With 4
    // vertices, 6 indices and base 4 the result is 4, 5, 6, 7, 4, 5. The modulo needs a non-zero
    // vertex count whenever there are indices.
    uint32_t WriteDistortIndices(void* dst) override
    {
        uint16_t* out = static_cast<uint16_t*>(dst);
        for (uint32_t i = 0; i < m_nIndices; ++i) out[i] = static_cast<uint16_t>(m_nBase + i % m_nVertices);
        return 2 * m_nIndices;
    }
    // The batch reads only the counts and the geometry.
    SParticleMaterial* GetDistortMaterial() override { return nullptr; }
    uint32_t m_nBase = 0;

private:
    uint32_t m_nVertices, m_nIndices;
    bool m_bMaterial;
};

// AddEmitter refuses for each of four reasons in turn (chain off, quality off, no distortion
// material, null emitter), then for a full batch.
TEST(PostEffectMaterialTest, DistortionBatchTakesSixtyFourEmittersAndRebasesTheirIndices)
{
    SPostEffectDistortBatch batch;
    Emitter e(4, 6);
    EXPECT_FALSE(SPostEffectDistortVertexStream::AddEmitter(&batch, &e, true));  // chain off
    batch.nEnabled = 1;
    EXPECT_FALSE(SPostEffectDistortVertexStream::AddEmitter(&batch, &e, false));  // quality off
    Emitter bare(4, 6, false);
    EXPECT_FALSE(SPostEffectDistortVertexStream::AddEmitter(&batch, &bare, true));
    EXPECT_FALSE(SPostEffectDistortVertexStream::AddEmitter(&batch, nullptr, true));

    // The vector gets its full size at once, so the addresses handed to the batch stay valid while
    // the streams are read. The 65th emitter exists only to be refused.
    std::vector<Emitter> emitters(65, Emitter(4, 6));
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(SPostEffectDistortVertexStream::AddEmitter(&batch, &emitters[i], true));
    EXPECT_FALSE(SPostEffectDistortVertexStream::AddEmitter(&batch, &emitters[64], true));
    // The refused calls leave no trace in the totals: 64 x 4 = 256 vertices and 64 x 6 = 384
    // indices.
    EXPECT_EQ(batch.nCount, 64);
    EXPECT_EQ(batch.nVertices, 256u);
    EXPECT_EQ(batch.nVertexBytes, 256u * 24);
    EXPECT_EQ(batch.nIndices, 384u);

    SPostEffectDistortVertexStream vertices;
    SPostEffectDistortIndexStream indices;
    // The streams learn their sizes from the batch here, so this comes before the buffers are
    // allocated. The index stream holds 384 x 2 = 768 bytes.
    vertices.TakeTotals(&batch);
    indices.TakeTotals(&batch);
    EXPECT_EQ(vertices.GetDataSize(), 256u * 24);
    EXPECT_EQ(indices.GetDataSize(), 768u);
    std::vector<uint8_t> vb(vertices.GetDataSize());
    ASSERT_TRUE(vertices.GetData(vb.data()));
    EXPECT_EQ(vb.back(), 0x11);
    std::vector<uint16_t> ib(indices.GetCount());
    ASSERT_TRUE(indices.GetData(ib.data()));
    // Entry 1 starts where entry 0 ends: after 6 indices and 4 vertices, with 6 / 3 = 2 triangles.
    // Entry 63 follows 63 emitters of 4 vertices, so its base is 252.
    EXPECT_EQ(batch.Entries[1].nFirstIndex, 6u);
    EXPECT_EQ(batch.Entries[1].nBaseVertex, 4u);
    EXPECT_EQ(batch.Entries[1].nTriangles, 2u);
    EXPECT_EQ(batch.Entries[63].nBaseVertex, 252u);
    EXPECT_EQ(ib[6], 4);
    EXPECT_EQ(ib.back(), 253);  // 252 + 5 % 4
    // Clear empties the batch but leaves it enabled: the add that follows succeeds without setting
    // nEnabled again.
    batch.Clear();
    EXPECT_EQ(batch.nCount, 0);
    EXPECT_TRUE(SPostEffectDistortVertexStream::AddEmitter(&batch, &e, true));
}

// The first Resize to a new size raises the revision by one, and repeating the same size leaves
// it, so a steady screen size does not make the quad look changed.
TEST(PostEffectMaterialTest, PostRenderQuadTakesANewRevisionOnlyWhenItsSizeChanges)
{
    SPostRenderVertexStream quad;
    const uint32_t first = quad.GetCacheRevision();
    quad.Resize(64, 32);
    EXPECT_EQ(quad.GetCacheRevision(), first + 1);
    quad.Resize(64, 32);
    EXPECT_EQ(quad.GetCacheRevision(), first + 1);
    // The quad is two triangles, so the array needs room for all six vertices. The first and the
    // last are opposite corners.
    SPostRenderVertexStream::Vertex v[6];
    ASSERT_TRUE(quad.GetData(v));
    EXPECT_FLOAT_EQ(v[0].v, 1.0f);  // pixel row 0 samples the top of the image
    EXPECT_FLOAT_EQ(v[5].x, 64.0f);
    EXPECT_FLOAT_EQ(v[5].y, 32.0f);
    EXPECT_FLOAT_EQ(v[5].u, 1.0f);
    EXPECT_FLOAT_EQ(v[5].v, 0.0f);
}

}  // namespace

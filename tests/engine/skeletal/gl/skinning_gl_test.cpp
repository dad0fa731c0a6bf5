// The animated node drawn on Mesa: four quads, each weighted to one entry of a stream's bone
// palette, land where their palette bone puts them with the colour of their texel; the
// normal-mapped streams draw through their own vertex format.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/frustum.h"
#include "engine/graphic/texture.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "engine/skeletal/triggers/node_triggers.h"
#include "tests/engine/gles2/gles2_fixture.h"
#include "tests/engine/skeletal/skel_test_util.h"

namespace {

using gles2test::AdapterFixture;
using gles2test::Near;

constexpr int kBones = 4;
constexpr float kHalf = 0.1f;  // quad half size in clip units: 48 x 32 pixels on 960 x 640
// Texel colours, bytes R, G, B, A.
constexpr uint32_t kTexels[kBones] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFF00FFu};

// Where bone b puts a quad's centre, in clip units.
SVector3 BonePlace(int b) { return SVector3(-0.6f + 0.4f * float(b), b % 2 ? 0.3f : -0.3f, 0.0f); }

STexture* PaletteTexture()
{
    STexture* t = new STexture;
    t->m_nWidth = kBones;
    t->m_nHeight = 1;
    t->m_nPixelFormat = 1;
    STextureData level;
    level.width = kBones;
    level.height = 1;
    for (uint32_t c : kTexels)
        for (int s = 24; s >= 0; s -= 8)
            level.bytes.push_back(static_cast<uint8_t>(c >> s));
    t->m_Mips.push_back(level);
    t->SetLoaded(true);
    return t;
}

// Quad q: four vertices around the origin weighted wholly to palette entry q, sampling texel q.
template <class Stream, class Vertex>
Stream* QuadStream(const std::vector<uint32_t>& palette)
{
    Stream* s = new Stream;
    s->m_BonePalette = palette;
    std::vector<uint16_t> indices;
    for (int q = 0; q < kBones; ++q) {
        const float corners[4][2] = {{-kHalf, -kHalf}, {kHalf, -kHalf}, {kHalf, kHalf}, {-kHalf, kHalf}};
        const uint16_t base = static_cast<uint16_t>(s->GetArray().size());
        for (const auto& c : corners) {
            Vertex v{};
            v.m_Position = SVector3(c[0], c[1], 0.5f);
            v.m_Normal = SVector3(0, 0, -1);
            v.m_TexCoord[0] = (float(q) + 0.5f) / float(kBones);
            v.m_TexCoord[1] = 0.5f;
            v.m_Indices[0] = static_cast<uint8_t>(q);
            v.m_Weights[0] = 1.0f;
            s->GetArray().push_back(v);
        }
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<uint16_t>(base + i));
    }
    s->m_IndexStream.SetIndices(indices.data(), static_cast<uint32_t>(indices.size()));
    return s;
}

class SkinningGlTest : public AdapterFixture {
protected:
    void SetUp() override
    {
        AdapterFixture::SetUp();
        m_pMesh = new SSkeletalMesh;
        m_pMesh->SetName("palette");
        for (int b = 0; b < kBones; ++b) {
            SMeshBoneInfo bone;
            bone.m_Name[0] = static_cast<char>('a' + b);
            m_pMesh->m_Bones.push_back(bone);
            m_pMesh->m_InvBindMatrices.push_back(SMatrix4());
        }
        SSkelMeshMaterial slot;
        slot.m_Material = PaletteTexture();
        m_pMesh->m_Materials.push_back(slot);
        // Palette entry q names mesh bone 3 - q.
        SSkeletalMeshLODModel* lod = new SSkeletalMeshLODModel;
        lod->m_HWSections.resize(1);
        lod->m_HWSections[0].m_Streams.push_back(
            QuadStream<SHWSkinningVertexStream, SHWSkeletalVertex>({3, 2, 1, 0}));
        lod->m_HWNormalMapSections.resize(1);
        lod->m_HWNormalMapSections[0].m_Streams.push_back(
            QuadStream<SHWNormalMapSkinningVertexStream, SHWNormalMapSkeletalVertex>({3, 2, 1, 0}));
        m_pMesh->m_LODModels.push_back(lod);
        m_pMesh->m_Config = new SSkeletalMeshCFG;
        m_pMesh->m_Config->SetLoaded(true);
        m_pMesh->SetLoaded(true);
        m_pNode = new SSkeletalInstance;
        m_pNode->SetMesh(m_pMesh);
        for (int b = 0; b < kBones; ++b) {
            SMatrix4 m;
            m.MakeTranslation(BonePlace(b));
            m_pNode->m_FrameData[0].m_BoneMatrices.push_back(m);
        }
    }
    void TearDown() override
    {
        m_pNode->Release();
        m_pMesh->Release();
        AdapterFixture::TearDown();
    }
    // Draws with view and projection identity (positions are clip coordinates) and presents.
    plat::Frame Draw(uint32_t clear, void (*draw)(SSkeletalInstance*, IRenderInterface*, SViewport*))
    {
        IRenderInterface* ri = m_pAdapter->BeginRender(SRenderTargetDesc{0, 0, 0, 960, 640, 0, 1});
        EXPECT_NE(ri, nullptr);
        ri->Clear(true, clear, true, 1.0f, false, 0);
        ri->SetCullMode(0);
        ri->SetTransform(1, SMatrix4());
        ri->SetTransform(2, SMatrix4());
        draw(m_pNode, ri, &m_Viewport);
        m_pAdapter->EndRender(ri);
        m_pAdapter->Present(SRenderTargetDesc{});
        return m_View.Layer().LatestFrame();
    }
    // The bones at their places moved by offset; the skin follows at the next draw.
    void PlaceBones(const SVector3& offset)
    {
        for (int b = 0; b < kBones; ++b)
            m_pNode->m_FrameData[0].m_BoneMatrices[size_t(b)].MakeTranslation(BonePlace(b) + offset);
        m_pNode->SetFlag(SSkeletalInstance::FLAG_SKIN_MATRICES_VALID, false);
    }
    // A copy of one second's life left where the character stands; a fade limit of 0 keeps the
    // lifetime's own fade.
    void StartAfterimage(float fadeLimit)
    {
        SPhontom key;
        key.m_ParamA = 1.0f;
        key.m_ParamC = fadeLimit;
        m_pNode->StartAfterimage(nullptr, &key);
    }
    static void DrawWithAfterimages(SSkeletalInstance* node, IRenderInterface* ri, SViewport* vp)
    {
        SSkelRenderOptions options;
        node->DrawMesh(ri, vp, 0, &options);
        node->DrawAfterimages(ri);
    }
    // Pixel column and row (from the top) of a clip position.
    static int PixelX(float x) { return static_cast<int>((x + 1.0f) * 0.5f * 960.0f); }
    static int PixelY(float y) { return static_cast<int>((1.0f - y) * 0.5f * 640.0f); }

    SSkeletalMesh* m_pMesh = nullptr;
    SSkeletalInstance* m_pNode = nullptr;
    SViewport m_Viewport;
};

}  // namespace

TEST_F(SkinningGlTest, PaletteColoursReadBackAtTheirPredictedPixels)
{
    const plat::Frame frame = Draw(0xFF000000u, [](SSkeletalInstance* node, IRenderInterface* ri, SViewport* vp) {
        SSkelRenderOptions options;
        node->DrawMesh(ri, vp, 0, &options);
    });
    ASSERT_GT(frame.width, 0) << m_Log.GetString();
    for (int q = 0; q < kBones; ++q) {
        const SVector3 c = BonePlace(3 - q);
        const uint32_t want = kTexels[q];
        const int x0 = PixelX(c.x - kHalf), x1 = PixelX(c.x + kHalf);
        const int y0 = PixelY(c.y + kHalf), y1 = PixelY(c.y - kHalf);
        const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        auto colour = [&](int x, int y) {
            return Near(frame.PixelRGBA(x, y), want >> 24, (want >> 16) & 0xFF, (want >> 8) & 0xFF);
        };
        auto black = [&](int x, int y) { return Near(frame.PixelRGBA(x, y), 0, 0, 0); };
        EXPECT_TRUE(colour(cx, cy)) << std::hex << frame.PixelRGBA(cx, cy) << " quad " << q << "\n" << m_Log.GetString();
        // Each edge lies within a pixel of where the palette bone puts it.
        EXPECT_TRUE(colour(x0 + 1, cy) && colour(x1 - 2, cy) && colour(cx, y0 + 1) && colour(cx, y1 - 2)) << q;
        EXPECT_TRUE(black(x0 - 2, cy) && black(x1 + 1, cy) && black(cx, y0 - 2) && black(cx, y1 + 1)) << q;
    }
}

TEST_F(SkinningGlTest, NormalMappedStreamsDrawTheirOutlineMaskThroughTheirOwnFormat)
{
    m_pMesh->m_UseNormalMap = 1;
    const plat::Frame frame = Draw(0xFF000000u, [](SSkeletalInstance* node, IRenderInterface* ri, SViewport* vp) {
        node->DrawOutlineMask(ri, vp, SColorI(255, 255, 255, 255));
    });
    ASSERT_GT(frame.width, 0);
    for (int q = 0; q < kBones; ++q) {
        const SVector3 c = BonePlace(3 - q);
        const int cx = PixelX(c.x), cy = PixelY(c.y);
        EXPECT_TRUE(Near(frame.PixelRGBA(cx, cy), 255, 255, 255)) << std::hex << frame.PixelRGBA(cx, cy) << " quad "
                                                                  << q << "\n" << m_Log.GetString();
        EXPECT_TRUE(Near(frame.PixelRGBA(PixelX(c.x + 2 * kHalf), cy), 0, 0, 0)) << q;
    }
}

TEST_F(SkinningGlTest, NormalMappedCharacterDrawsItsColoursNotBlack)
{
    m_pMesh->m_UseNormalMap = 1;
    // Unlit, the texels themselves; lit by an ambient of white, the same texels.
    for (uint32_t lighting : {0u, 1u}) {
        m_pNode->m_nLightCount = 0;
        m_pNode->m_AmbientColor = 0xFFFFFFFFu;
        const plat::Frame frame = Draw(0xFF000000u, lighting ? [](SSkeletalInstance* node, IRenderInterface* ri, SViewport* vp) {
            SSkelRenderOptions options;
            node->DrawMesh(ri, vp, 1, &options);
        } : [](SSkeletalInstance* node, IRenderInterface* ri, SViewport* vp) {
            SSkelRenderOptions options;
            node->DrawMesh(ri, vp, 0, &options);
        });
        ASSERT_GT(frame.width, 0);
        for (int q = 0; q < kBones; ++q) {
            const SVector3 c = BonePlace(3 - q);
            const uint32_t want = kTexels[q];
            const int cx = PixelX(c.x), cy = PixelY(c.y);
            EXPECT_TRUE(Near(frame.PixelRGBA(cx, cy), want >> 24, (want >> 16) & 0xFF, (want >> 8) & 0xFF))
                << std::hex << frame.PixelRGBA(cx, cy) << " quad " << q << " lighting " << lighting << "\n"
                << m_Log.GetString();
        }
    }
}

TEST_F(SkinningGlTest, AnAfterimageLeavesAFadingCopyWhereTheCharacterWas)
{
    StartAfterimage(0.0f);
    ASSERT_EQ(m_pNode->m_Afterimages.size(), 1u);
    // The character moves on by half a quad spacing.
    const SVector3 step(0.2f, 0.0f, 0.0f);
    PlaceBones(step);
    auto draw = &DrawWithAfterimages;
    // Red of quad 0's copy and of the character itself, at two ages of the copy.
    const SVector3 c = BonePlace(3);
    int copyRed[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        m_pNode->UpdateAttachments(0.0f, i == 0 ? 0.25f : 0.5f);
        const plat::Frame frame = Draw(0xFF000000u, draw);
        ASSERT_GT(frame.width, 0);
        copyRed[i] = int(frame.PixelRGBA(PixelX(c.x), PixelY(c.y)) >> 24);
        EXPECT_TRUE(Near(frame.PixelRGBA(PixelX(c.x + step.x), PixelY(c.y)), 255, 0, 0))
            << std::hex << frame.PixelRGBA(PixelX(c.x + step.x), PixelY(c.y));
    }
    EXPECT_NEAR(copyRed[0], 191, 8);  // three quarters of its life left
    EXPECT_NEAR(copyRed[1], 63, 8);   // one quarter
    // Past its lifetime the copy is gone.
    m_pNode->UpdateAttachments(0.0f, 0.5f);
    EXPECT_TRUE(m_pNode->m_Afterimages.empty());
    const plat::Frame frame = Draw(0xFF000000u, draw);
    EXPECT_TRUE(Near(frame.PixelRGBA(PixelX(c.x), PixelY(c.y)), 0, 0, 0));
}

TEST_F(SkinningGlTest, ACharacterShownInAUiViewIsLeftToTheView)
{
    m_Viewport.m_nRenderFlags |= 0x100;  // the pass draws characters
    auto world = [](SSkeletalInstance* node, IRenderInterface* ri, SViewport* vp) { node->Render(ri, vp); };
    auto view = [](SSkeletalInstance* node, IRenderInterface* ri, SViewport* vp) { node->RenderInView(ri, vp); };
    const SVector3 c = BonePlace(3);
    auto lit = [&](const plat::Frame& frame) { return !Near(frame.PixelRGBA(PixelX(c.x), PixelY(c.y)), 0, 0, 0); };
    m_pNode->SetUseLod(true);
    plat::Frame frame = Draw(0xFF000000u, world);
    ASSERT_GT(frame.width, 0);
    EXPECT_TRUE(lit(frame)) << "the world draws a character no view shows\n" << m_Log.GetString();

    m_pNode->MarkShownInView();
    EXPECT_TRUE(m_pNode->GetFlags() & SSkeletalInstance::FLAG_ALWAYS_ANIMATE);
    EXPECT_FALSE(m_pNode->GetFlags() & SSkeletalInstance::FLAG_USE_LOD);
    frame = Draw(0xFF000000u, world);
    EXPECT_FALSE(lit(frame)) << "the world leaves it to the view";
    frame = Draw(0xFF000000u, view);
    EXPECT_TRUE(lit(frame)) << "the view draws it\n" << m_Log.GetString();
}

TEST_F(SkinningGlTest, AnAfterimagesFadeLimitFadesItSoonerThanItsLifetime)
{
    // Lifetime 1 s; a fade limit of 0.5 s (0 keeps the lifetime's fade) empties the copy by then.
    struct Case {
        float fadeLimit;
        int redAtQuarter;
        int redAtHalf;
    } cases[] = {{0.0f, 191, 127}, {0.5f, 127, 0}, {2.0f, 191, 127}};
    for (const Case& k : cases) {
        m_pNode->m_Afterimages.clear();
        StartAfterimage(k.fadeLimit);
        ASSERT_EQ(m_pNode->m_Afterimages.size(), 1u);
        PlaceBones(SVector3(0.2f, 0.0f, 0.0f));
        auto draw = &DrawWithAfterimages;
        const SVector3 c = BonePlace(3);
        int red[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            m_pNode->UpdateAttachments(0.0f, 0.25f);
            const plat::Frame frame = Draw(0xFF000000u, draw);
            ASSERT_GT(frame.width, 0);
            red[i] = int(frame.PixelRGBA(PixelX(c.x), PixelY(c.y)) >> 24);
        }
        EXPECT_NEAR(red[0], k.redAtQuarter, 8) << "fade limit " << k.fadeLimit;
        EXPECT_NEAR(red[1], k.redAtHalf, 8) << "fade limit " << k.fadeLimit;
        // Back where the copies started for the next case.
        PlaceBones(SVector3(0.0f, 0.0f, 0.0f));
    }
}

// A runner lays a copy at every step while the ones before still fade: the log names the trail
// once where it starts, and again only once every copy went.
TEST_F(SkinningGlTest, AnAfterimageTrailIsLoggedOnceWhereItStarts)
{
    auto lines = [&] {
        const std::string log = m_Log.GetString();
        size_t n = 0;
        for (size_t at = log.find("Afterimage Of Node"); at != std::string::npos;
             at = log.find("Afterimage Of Node", at + 1))
            ++n;
        return n;
    };
    for (int step = 0; step < 4; ++step) {
        StartAfterimage(0.0f);
        m_pNode->UpdateAttachments(0.0f, 0.3f);
    }
    EXPECT_EQ(m_pNode->m_Afterimages.size(), 3u);
    EXPECT_EQ(lines(), 1u) << m_Log.GetString();
    m_pNode->UpdateAttachments(0.0f, 1.0f);
    ASSERT_TRUE(m_pNode->m_Afterimages.empty());
    StartAfterimage(0.0f);
    EXPECT_EQ(lines(), 2u) << m_Log.GetString();
}

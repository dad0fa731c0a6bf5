// The sky and its parts without a device: dome and strip geometry, fog ranges, bodies by version,
// turning, ambience quarters, the cold corona quad, sky effects and when a sky holds its scene still.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/frustum.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/volume.h"
#include "engine/core/scene_node.h"
#include "engine/graphic/special_material.h"
#include "engine/world/sky.h"
#include "engine/graphic/graphic.h"
#include "file/archive.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/engine_test_util.h"
#include "tests/support/recording_render_interface.h"
#include "tests/support/world_fixture.h"

using namespace znvtest;

namespace {

// Tests the sky and its parts by reading back the vertex and index streams they build, by writing
// bodies and reading them again, and by recording draw calls. The shape fields of a sky take
// effect in PostLoad, so the helpers and tests set them first and read the streams afterwards.
// SkyFloats and SkyIndices copy a stream into a vector, and the tests then pick out values by
// vertex and component. FillSky dresses a sky for the body tests, which cut or patch the stored
// bytes to imitate older and damaged files. SkyScene puts a sky into a real scene to see whether
// it keeps the frames moving.
constexpr float SKY_TEST_PI = 3.14159265f;

std::vector<float> SkyFloats(const SVertexStream& s)
{
    // The buffer is sized in advance because GetData fills the whole stream through a bare
    // pointer. The data is taken as packed 4-byte floats.
    std::vector<float> v(s.GetDataSize() / 4);
    EXPECT_TRUE(s.GetData(v.data()));
    return v;
}

std::vector<uint16_t> SkyIndices(const SIndexStream& s)
{
    std::vector<uint16_t> v(s.GetCount());
    EXPECT_TRUE(s.GetData(v.data()));
    return v;
}

// A sky with n dome sectors (null materials) after its load.
void SkyWithSectors(SSky& sky, uint32_t n)
{
    // A null material still counts as a sector: the dome takes its number of sectors from the
    // length of this list. Azimuth and bands must be set before this call, because PostLoad builds
    // the geometry from them.
    sky.m_DomeMaterials.assign(n, nullptr);
    sky.PostLoad();
}

class SkyTest : public ::testing::Test {
protected:
    // The archive's failure state is global. It is cleared on both sides of a test, so that a
    // refused read neither starts with an old failure nor leaves one behind.
    void SetUp() override { SArClearFailure(); }
    void TearDown() override { SArClearFailure(); }
};

TEST_F(SkyTest, SectorsGive45VerticesAnd192IndicesEach)
{
    for (uint32_t n : {1u, 3u, 8u}) {
        SCOPED_TRACE(n);
        SSky sky;
        SkyWithSectors(sky, n);
        // A sector is a grid of 9 rings by 5 columns, which makes 45 vertices, and its 8 * 4 quads
        // of two triangles make 192 indices.
        EXPECT_EQ(sky.m_DomeVertices.GetCount(), 45 * n);
        EXPECT_EQ(sky.m_DomeVertices.GetDataSize(), 32 * 45 * n);
        EXPECT_EQ(sky.m_DomeIndices.GetCount(), 192 * n);
        const std::vector<uint16_t> idx = SkyIndices(sky.m_DomeIndices);
        // The first quad joins vertices 0 and 1 of the top ring to 5 and 6 of the ring below,
        // since a ring has 5 vertices.
        EXPECT_EQ(std::vector<uint16_t>(idx.begin(), idx.begin() + 6), (std::vector<uint16_t>{0, 5, 6, 0, 6, 1}));
        // Indices run on through one shared vertex stream: with 8 sectors the last one starts at
        // vertex 315, and the highest index is 359.
        EXPECT_EQ(idx[192 * (n - 1)], 45 * (n - 1));
        EXPECT_EQ(*std::max_element(idx.begin(), idx.end()), 45 * n - 1);
    }
    // No sectors, no dome.
    SSky empty;
    empty.PostLoad();
    EXPECT_EQ(empty.m_DomeIndices.GetCount(), 0u);
}

TEST_F(SkyTest, EachSectorCoversItsShareOfTheAzimuth)
{
    SSky sky;
    sky.m_DomeAzimuth = 30.0f;
    SkyWithSectors(sky, 4);
    const std::vector<float> v = SkyFloats(sky.m_DomeVertices);
    // Sector i, ring 4 (the horizon), column 0: azimuth 30 + 90 i degrees.
    for (int i = 0; i < 4; ++i) {
        // A vertex has 8 floats: position at 0, normal at 3, texture coordinates at 6. Vertex 45 *
        // i + 20 is the first one of ring 4 in sector i.
        const float* p = &v[size_t((45 * i + 5 * 4) * 8)];
        const float phi = (30.0f + 90.0f * float(i)) * SKY_TEST_PI / 180.0f;
        EXPECT_NEAR(p[0], std::cos(phi), 1e-5f) << i;
        EXPECT_NEAR(p[1], 0.0f, 1e-5f) << i;
        EXPECT_NEAR(p[2], std::sin(phi), 1e-5f) << i;
        // The normal points inwards.
        EXPECT_NEAR(p[3], -p[0], 1e-5f);
        EXPECT_NEAR(p[5], -p[2], 1e-5f);
    }
    // The top of every sector is the zenith, u by column, v through the bands.
    EXPECT_FLOAT_EQ(v[1], 1.0f);
    // Column 3 of the columns 0 to 4, so u = 3 / 4.
    EXPECT_FLOAT_EQ(v[3 * 8 + 6], 0.75f);
    EXPECT_NEAR(v[(5 * 4) * 8 + 7], 0.5f, 1e-5f);   // the horizon halfway between the bands
    EXPECT_NEAR(v[(5 * 8) * 8 + 7], 1.0f, 1e-5f);   // the nadir
}

TEST_F(SkyTest, BandValuesShapeTheVerticalTextureCoordinate)
{
    struct Case {
        float bands[4];
        int ring;
        float v;
    };
    // The ring divided by 8 is the way down from the zenith. With the first set, ring 1 is at
    // 0.125, half of the 0.25 high top band, and gets half of its 0.2. Ring 4 lies midway between
    // 0.2 and 1 - 0.1 = 0.9, which is 0.55. Ring 7 is halfway down the bottom band, from 0.9 to 1.
    // Zero heights must not lead to a division by zero, and where the bands meet, the top band's
    // end value counts.
    const Case cases[] = {
        {{0.25f, 0.25f, 0.2f, 0.1f}, 1, 0.1f},   // inside the top band: e * theta / h
        {{0.25f, 0.25f, 0.2f, 0.1f}, 2, 0.2f},   // the top band's end
        {{0.25f, 0.25f, 0.2f, 0.1f}, 4, 0.55f},  // the middle: halfway from e to g
        {{0.25f, 0.25f, 0.2f, 0.1f}, 7, 0.95f},  // inside the bottom band
        {{0.0f, 0.0f, 0.0f, 0.0f}, 2, 0.25f},    // no bands: straight through
        {{0.0f, 0.0f, 0.0f, 0.0f}, 8, 1.0f},
        {{0.5f, 0.5f, 0.3f, 0.0f}, 4, 0.3f},     // bands that meet
    };
    for (const Case& c : cases) {
        SSky sky;
        // Copied before the load, because the dome's texture coordinates are worked out there.
        std::memcpy(sky.m_DomeBands, c.bands, sizeof(c.bands));
        SkyWithSectors(sky, 1);
        const std::vector<float> v = SkyFloats(sky.m_DomeVertices);
        EXPECT_NEAR(v[size_t(5 * c.ring * 8 + 7)], c.v, 1e-5f) << c.bands[0] << " ring " << c.ring;
    }
}

TEST_F(SkyTest, A16SegmentStripOf15DegreesHas34VerticesAnd96Indices)
{
    SSkyMeshOBject strip;
    // 16 segments have 17 edges of two vertices each, hence 34, and 6 indices per segment make 96.
    EXPECT_EQ(strip.m_Vertices.GetCount(), 34u);
    EXPECT_EQ(strip.m_Indices.GetCount(), 96u);
    const std::vector<float> v = SkyFloats(strip.m_Vertices);
    // The arc is centred on its middle, so the first edge lies half of the 15 degrees to one side.
    const float half = 7.5f * SKY_TEST_PI / 180.0f;
    EXPECT_NEAR(v[0], -std::sin(half), 1e-6f);
    EXPECT_FLOAT_EQ(v[1], 0.25f);
    EXPECT_FLOAT_EQ(v[8 + 1], -0.25f);
    EXPECT_FLOAT_EQ(v[8 + 7], 1.0f);
    EXPECT_FLOAT_EQ(v[33 * 8 + 6], 1.0f);
    const std::vector<uint16_t> idx = SkyIndices(strip.m_Indices);
    EXPECT_EQ(std::vector<uint16_t>(idx.begin(), idx.begin() + 6), (std::vector<uint16_t>{0, 2, 1, 2, 3, 1}));
    // The last segment starts at vertex 30 and repeats the pattern 0, 2, 1, 2, 3, 1, so it ends on
    // 31.
    EXPECT_EQ(idx[95], 31);
    // A stored shape reaches the streams.
    strip.m_Segments = 4;
    strip.m_ArcDegrees = 90.0f;
    // Changing the fields alone does not touch the streams; CopyShape rebuilds them. Four segments
    // give 5 * 2 vertices and 4 * 6 indices.
    strip.CopyShape();
    EXPECT_EQ(strip.m_Vertices.GetCount(), 10u);
    EXPECT_EQ(strip.m_Indices.GetCount(), 24u);
}

TEST_F(SkyTest, FogFactorOneOrMoreStartsAndEndsAtOneDistance)
{
    struct Case {
        float factor, start, end;
    };
    // The start is 40000 - 1000 * factor. Below a factor of 1 the end lies 1000 further out, so
    // 0.5 gives 39500 to 40500; from 1 on it falls together with the start, so 2.5 gives 37500 for
    // both.
    for (const Case& c : {Case{1.0f, 39000.0f, 39000.0f}, Case{2.5f, 37500.0f, 37500.0f},
                          Case{0.5f, 39500.0f, 40500.0f}, Case{0.25f, 39750.0f, 40750.0f}}) {
        float start = 0, end = 0;
        SSky::FogRange(c.factor, &start, &end);
        EXPECT_FLOAT_EQ(start, c.start) << c.factor;
        EXPECT_FLOAT_EQ(end, c.end) << c.factor;
    }
}

TEST_F(SkyTest, TurningWrapsIntoOneTurn)
{
    SSkyMeshOBject strip;
    strip.Breath(10.0f);
    EXPECT_EQ(strip.m_Angle, 0.0f);  // not turning
    strip.m_Rotate = 1;
    strip.m_RotateSpeed = 1.0f;
    strip.Breath(7.0f);
    // The angle is in radians: 7 passes one full turn and leaves about 0.717. The step back by 1
    // below goes under zero and must come round to about 6.0, not stay negative.
    EXPECT_NEAR(strip.m_Angle, 7.0f - 2.0f * SKY_TEST_PI, 1e-5f);
    strip.m_RotateSpeed = -1.0f;
    strip.Breath(1.0f);
    EXPECT_NEAR(strip.m_Angle, 7.0f - 2.0f * SKY_TEST_PI - 1.0f + 2.0f * SKY_TEST_PI, 1e-5f);
}

// A sky carrying every part, so that the body is walked in full.
void FillSky(SSky& sky)
{
    // The values differ from the defaults wherever a test looks for them later, so a field that is
    // skipped in the body cannot pass by chance.
    sky.m_Radius = 123.0f;
    sky.m_DomeParam = 7;
    sky.m_SkyReserved6 = 0x01020304u;
    sky.m_CloudTilt = -45.0f;
    sky.m_CloudRotateSpeed = 0.5f;
    sky.m_SunColdCorona = 1;
    SSkyMeshOBject* strip = new SSkyMeshOBject;
    strip->SetName("strip");
    strip->m_Segments = 8;
    strip->m_RotateSpeed = 2.0f;
    sky.m_MeshObjects.push_back(strip);
    SSkyEffect* effect = new SSkyEffect;
    effect->SetName("fx");
    effect->m_EffectName = "Stars";
    effect->m_Scale = 3.0f;
    sky.m_Effects.push_back(effect);
    sky.m_DomeMaterials.assign(2, nullptr);
    sky.m_SunMaterial = new SParticleMaterial;
    sky.m_SunMaterial->SetName("sun");
    sky.m_Ambience = new SAmbience;
    sky.m_Ambience->SetName("amb");
    sky.m_Ambience->m_PostSize = 2.0f;
}

TEST_F(SkyTest, BodyRoundTripsEveryPart)
{
    SSky sky;
    FillSky(sky);
    const std::string bytes = BodyBytes(&sky);
    SSky back;
    ASSERT_TRUE(ReadBodyBytes(&back, bytes, 333));
    EXPECT_FLOAT_EQ(back.m_Radius, 123.0f);
    EXPECT_EQ(back.m_SkyReserved6, 0x01020304u);
    EXPECT_FLOAT_EQ(back.m_CloudTilt, -45.0f);
    EXPECT_FLOAT_EQ(back.m_CloudRotateSpeed, 0.5f);
    EXPECT_EQ(back.m_DomeRotateSpeed, 0.0f);  // not stored
    ASSERT_EQ(back.m_MeshObjects.size(), 1u);
    ASSERT_NE(back.m_MeshObjects[0], nullptr);
    EXPECT_EQ(back.m_MeshObjects[0]->m_Segments, 8u);
    ASSERT_EQ(back.m_Effects.size(), 1u);
    EXPECT_EQ(back.m_Effects[0]->m_EffectName, "Stars");
    EXPECT_FLOAT_EQ(back.m_Effects[0]->m_Scale, 3.0f);
    EXPECT_EQ(back.m_DomeMaterials.size(), 2u);
    ASSERT_NE(back.m_SunMaterial, nullptr);
    EXPECT_STREQ(back.m_SunMaterial->GetName(), "sun");
    ASSERT_NE(back.m_Ambience, nullptr);
    EXPECT_FLOAT_EQ(back.m_Ambience->m_PostSize, 2.0f);
    // Writing the copy again must give the same bytes, which also covers stored fields that have
    // no check of their own. It comes before PostLoad, so that only what was read is compared.
    EXPECT_EQ(BodyBytes(&back), bytes);
    back.PostLoad();
    EXPECT_TRUE(back.m_SunMaterial->IsLoaded());
    EXPECT_EQ(back.m_DomeVertices.m_Param, 7u);
    // The stored 8 segments reach the strip's stream on load: 9 edges of two vertices.
    EXPECT_EQ(back.m_MeshObjects[0]->m_Vertices.GetCount(), 18u);
}

TEST_F(SkyTest, OlderFilesLackAmbienceAndSkyEffectScale)
{
    SSky sky;
    FillSky(sky);
    SAmbience* ambience = sky.m_Ambience;
    // Taken off only while writing, so that the ambience leaves nothing but its 4-byte flag at the
    // end. Cutting those bytes gives a body as version 324 has it, and a reader that still asked
    // for the flag would run out of data.
    sky.m_Ambience = nullptr;
    const std::string withoutAmbience = BodyBytes(&sky);  // ends with the empty ambience flag
    sky.m_Ambience = ambience;
    SSky back;
    ASSERT_TRUE(ReadBodyBytes(&back, withoutAmbience.substr(0, withoutAmbience.size() - 4), 324));
    EXPECT_EQ(back.m_Ambience, nullptr);
    ASSERT_EQ(back.m_Effects.size(), 1u);
    EXPECT_FLOAT_EQ(back.m_Effects[0]->m_Scale, 3.0f);

    SSkyEffect effect;
    effect.m_EffectName = "Moon";
    effect.m_Scale = 5.0f;
    const std::string bytes = BodyBytes(&effect);
    SSkyEffect old;
    // The scale is the last 4 bytes of the effect. At version 323 it is not read and stays 1,
    // while the sky read at 324 above still gets its 3.
    ASSERT_TRUE(ReadBodyBytes(&old, bytes.substr(0, bytes.size() - 4), 323));
    EXPECT_EQ(old.m_EffectName, "Moon");
    EXPECT_FLOAT_EQ(old.m_Scale, 1.0f);
}

TEST_F(SkyTest, ASunNameOf256CharactersIsRefused)
{
    SSky sky;
    sky.m_SunMaterial = new SParticleMaterial;
    sky.m_SunMaterial->SetName("sun");
    std::string bytes = BodyBytes(&sky);
    const std::string name = Text("sun");
    // The last match is taken, since the same text could occur earlier in the body.
    const size_t at = bytes.rfind(name);
    ASSERT_NE(at, std::string::npos);
    // The length word in front is replaced along with the characters, so the body stays consistent
    // and only the name's length can be the reason for the refusal.
    bytes.replace(at, name.size(), Text(std::string(256, 's')));
    SSky back;
    EXPECT_FALSE(ReadBodyBytes(&back, bytes, 333));
    EXPECT_EQ(back.m_SunMaterial, nullptr);
    // 255 characters still read.
    bytes.replace(at, 4 + 256, Text(std::string(255, 's')));
    // The refused read must not count against the next one, so the failure state is cleared
    // between them.
    SArClearFailure();
    SSky fits;
    EXPECT_TRUE(ReadBodyBytes(&fits, bytes, 333));
    ASSERT_NE(fits.m_SunMaterial, nullptr);
}

TEST_F(SkyTest, AHugeListCountIsRefused)
{
    SSky sky;
    std::string bytes = BodyBytes(&sky);
    // The mesh object count follows the radius, after the resource part.
    const size_t at = bytes.find(LeF32(SKY_RADIUS) + Le32(0));
    ASSERT_NE(at, std::string::npos);
    // Skips the 4 bytes of the radius and overwrites the count behind it. The value is the largest
    // positive signed 32-bit number, so a test for negative counts alone would not catch it. The
    // list must stay empty and not be sized by the count first.
    bytes.replace(at + 4, 4, Le32(0x7FFFFFFFu));
    SSky back;
    EXPECT_FALSE(ReadBodyBytes(&back, bytes, 333));
    EXPECT_TRUE(back.m_MeshObjects.empty());
}

TEST_F(SkyTest, AmbienceQuartersAndTheirPasses)
{
    SAmbience ambience;
    const std::vector<float> v = SkyFloats(ambience.m_Quads);
    // Four quarters of 6 vertices, each with 5 floats: position, then texture coordinates. Quarter
    // 3 therefore starts at vertex 18, in the middle of the screen.
    ASSERT_EQ(v.size(), 24u * 5u);
    // Quarter 0 top-left from (-1, 1); quarter 3 bottom-right ends at (1, -1).
    EXPECT_EQ(std::vector<float>(v.begin(), v.begin() + 5), (std::vector<float>{-1, 1, 1, 0, 0}));
    EXPECT_EQ(std::vector<float>(v.begin() + 5 * 22, v.begin() + 5 * 23), (std::vector<float>{1, -1, 1, 1, 1}));
    EXPECT_EQ(std::vector<float>(v.begin() + 5 * 18, v.begin() + 5 * 19), (std::vector<float>{0, 0, 1, 0, 0}));

    // A loaded post material draws its quarter with the depth test forced; a missing one is empty.
    STexture* t = MakeSolidTexture("overlay", 9, 9, 9);
    t->SetLoaded(true);
    ambience.m_PostMaterials[2] = t;
    SViewport viewport;
    viewport.m_nWidth = 960;
    viewport.m_nHeight = 640;
    RecordingRenderInterface ri;
    ambience.RenderAmbiencePost(&ri, &viewport);
    EXPECT_EQ(ri.Count("DrawPrimitive 3 2"), 1u);
    const size_t z = ri.Find("SetZFunction 1 7");
    ASSERT_LT(z, ri.log.size());
    EXPECT_LT(z, ri.Find("DrawPrimitive"));
    // The forced depth test has to be taken back after the draw, or it would act on later passes.
    EXPECT_LT(ri.Find("DrawPrimitive"), ri.Find("SetZFunction 0 3"));
    ri.Clear();
    // The material set above belongs to the later pass only, so the earlier pass has nothing to
    // draw.
    ambience.RenderAmbiencePre(&ri, &viewport);
    EXPECT_EQ(ri.Count("DrawPrimitive"), 0u);
}

TEST_F(SkyTest, ColdCoronaFacesTheCamera)
{
    SViewport viewport;
    SSceneNode node;
    node.SetPosition(SVector3(0, 0, 1000));
    SColdCoronaVertexStream quad;
    quad.m_Viewport = &viewport;
    quad.m_Node = &node;
    quad.m_Size = 100.0f;
    // Two triangles of 3 vertices, each with 5 floats of 4 bytes, make 120 bytes.
    EXPECT_EQ(quad.GetDataSize(), 120u);
    EXPECT_FALSE(quad.IsDynamic());
    const std::vector<float> v = SkyFloats(quad);
    const SVector3 right = viewport.m_Camera.GetRight(0), up = viewport.m_Camera.GetUp(0);
    // The size is measured from the centre to an edge, so the quad is 200 units wide. Its corners
    // follow the camera's right and up vectors, which turns it towards the viewer.
    const SVector3 first = SVector3(0, 0, 1000) - right * 100.0f + up * 100.0f;
    EXPECT_NEAR(v[0], first.x, 1e-3f);
    EXPECT_NEAR(v[1], first.y, 1e-3f);
    EXPECT_NEAR(v[2], first.z, 1e-3f);
    EXPECT_EQ(v[5 * 5 + 3], 1.0f);
    EXPECT_EQ(v[5 * 5 + 4], 1.0f);
}

TEST_F(SkyTest, ASkyEffectWhoseNameIsClearedReleasesItsNode)
{
    // The sky reaches the effect part through the facade that started with it (not the process's
    // facade, so there is no camera).
    SGraphicParts parts = znvtest::EngineGraphicParts(&CreateFakeAdapter);
    // The fake adapter is shared, so what earlier tests left in it is dropped before Init.
    TheFakeAdapter().Reset();
    SGraphic graphic(parts);
    SGraphicInitParam p;
    p.nWidth = 320;
    p.nHeight = 240;
    ASSERT_TRUE(graphic.Init(p));
    SSkyEffect effect;
    SSceneNode* node = new SSceneNode;
    // The effect takes over one reference and the test keeps this second one. The node can then
    // still be examined after the effect lets go, when the count must be back at 1.
    node->AddRef();
    effect.m_EffectNode = node;
    effect.m_EffectName = "Stars";
    effect.m_Elevation = 90.0f;
    effect.m_Distance = 500.0f;
    effect.m_Scale = 2.0f;
    effect.UpdateSkyEffect(0.1f);
    // An effect that already has a node must keep using it and not make another for the same name.
    ASSERT_EQ(effect.m_EffectNode, node);
    // Straight up from the origin (no camera), at its scale.
    EXPECT_NEAR(node->GetPosition().y, 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(node->GetScale().x, 2.0f);
    effect.m_EffectName.clear();
    effect.UpdateSkyEffect(0.1f);
    EXPECT_EQ(effect.m_EffectNode, nullptr);
    EXPECT_EQ(node->GetRef(), 1);
    node->Release();
}

// A scene made with the world's sky part, holding one volume around the camera with this sky.
struct SkyScene {
    explicit SkyScene(SSky* sky) : scene(SkySceneParts())
    {
        volume = new SVolume;
        volume->SetLocalBox(SBox(SVector3(-5000, -5000, -5000), SVector3(5000, 5000, 5000)));
        volume->NotifyTransformChanged();
        volume->SetSky(sky);
        // A non-fatal check, because googletest's ASSERT macros cannot be used in a constructor.
        EXPECT_TRUE(scene.AddSceneNode(volume));
        // The scene holds its own reference from here on, so the pointer stays usable for as long
        // as the scene lives.
        volume->Release();
    }
    static SSceneParts SkySceneParts()
    {
        SSceneParts parts;
        parts.pSky = SWorldSkyHooks();
        return parts;
    }
    // Two frames: the first chooses the sky volume, the second judges a frame with it chosen.
    bool Animating()
    {
        SCamera camera;
        for (int i = 0; i < 2; ++i) {
            scene.Collect(camera);
            scene.Update(0.04f, camera);
        }
        // Makes sure that a still result comes from this sky and not from a scene that chose no
        // sky volume.
        EXPECT_EQ(scene.GetSkyVolume(), volume);
        return scene.IsAnimating();
    }
    SOctreeSceneManager scene;
    SVolume* volume = nullptr;
};

TEST_F(SkyTest, OnlyATurningLayerOrStripOrAPlayingEffectKeepsTheSceneMoving)
{
    struct Case {
        const char* name;
        void (*dress)(SSky&);
        bool moving;
    };
    // The sky shared by the cases has a dome, enabled clouds and a strip, all at rest, so each row
    // shows the effect of its own change. A layer needs both its switch and a speed to count as
    // turning, and clouds must also be enabled. An effect counts as soon as it has a name, even
    // before its node exists.
    const Case cases[] = {
        {"a still dome, clouds and strip", [](SSky&) {}, false},
        {"a dome set to turn at no speed", [](SSky& s) { s.m_DomeRotate = 1; }, false},
        {"a turning dome", [](SSky& s) { s.m_DomeRotate = 1; s.m_DomeRotateSpeed = 0.1f; }, true},
        {"turning clouds", [](SSky& s) { s.m_CloudRotate = 1; s.m_CloudRotateSpeed = 0.1f; }, true},
        {"turning clouds that are off", [](SSky& s) { s.m_CloudEnable = 0; s.m_CloudRotate = 1; s.m_CloudRotateSpeed = 0.1f; }, false},
        {"a turning strip", [](SSky& s) { s.m_MeshObjects[0]->m_Rotate = 1; s.m_MeshObjects[0]->m_RotateSpeed = 0.2f; }, true},
        {"an effect with no name", [](SSky& s) { s.m_Effects.push_back(new SSkyEffect); }, false},
        {"an effect still to be made", [](SSky& s) {
             s.m_Effects.push_back(new SSkyEffect);
             s.m_Effects.back()->m_EffectName = "Stars";
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SSky* sky = new SSky;
        sky->m_DomeMaterials.assign(2, nullptr);
        sky->m_CloudEnable = 1;
        sky->m_CloudMaterials.assign(1, nullptr);
        sky->m_MeshObjects.push_back(new SSkyMeshOBject);
        c.dress(*sky);
        sky->PostLoad();
        // Asked twice on purpose: here of the sky itself, below through the scene, which reaches
        // it by way of the hooks.
        EXPECT_EQ(sky->IsMoving(), c.moving);
        SkyScene scene(sky);
        EXPECT_EQ(scene.Animating(), c.moving);
    }
    // A volume without a sky holds the scene still.
    SkyScene bare(nullptr);
    SCamera camera;
    // Driven by hand and not through Animating, which also expects the volume to have been chosen
    // for its sky.
    bare.scene.Collect(camera);
    bare.scene.Update(0.04f, camera);
    bare.scene.Update(0.04f, camera);
    EXPECT_FALSE(bare.scene.IsAnimating());
}

}  // namespace

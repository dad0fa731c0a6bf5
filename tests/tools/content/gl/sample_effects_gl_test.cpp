// The sample world's effects one at a time on Mesa: each written by the content tool, placed on a
// small map ahead of the camera, opened through the facade, and looked for in the frame where its
// particles should show.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/frustum.h"
#include "engine/core/light.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/volume.h"
#include "engine/effect/effect.h"
#include "engine/effect/emitters/effect_emitter.h"
#include "engine/effect/emitters/fog_emitter.h"
#include "engine/effect/emitters/light_emitter.h"
#include "engine/effect/emitters/mesh_emitter.h"
#include "engine/effect/emitters/project_emitter.h"
#include "engine/effect/emitters/ring_emitter.h"
#include "engine/effect/emitters/simple_emitter.h"
#include "engine/effect/emitters/skeletalmesh_emitter.h"
#include "engine/effect/emitters/spark_emitter.h"
#include "engine/effect/emitters/trace_ribbon_emitter.h"
#include "engine/graphic/texture.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/map.h"
#include "engine/world/sky.h"
#include "engine/world/terrain.h"
#include "tests/support/client_scene_gl_fixture.h"
#include "tests/support/world_gl_fixture.h"
#include "tools/content/content_writer.h"

using znvcontent::SampleWorld;
using znvtest::PixelNear;

namespace {

class SampleEffectsGlTest : public znvtest::WorldGlTest {
protected:
    // A map of one effect node named `effect` at `at` (and the ground, when given), opened and
    // shown; the node, or null.
    // The torch's fire written and shown at `at`, until its flame's ribbon has a turn's worth of
    // points.
    void ShowTorchFire(const SVector3& at, SEffect** shown)
    {
        std::string error;
        ASSERT_TRUE(znvcontent::WriteTorchFire(&error)) << error;
        SEffect* fire = ShowEffect(SampleWorld::kTorchFire, at);
        ASSERT_NE(fire, nullptr);
        ASSERT_TRUE(FramesUntil([&] {
            STraceRibbonEmitter* flame = Emitter<STraceRibbonEmitter>(fire);
            return flame && flame->m_TracePoints.size() >= 10;
        })) << m_Log.GetString();
        if (shown) *shown = fire;
    }
    SEffect* ShowEffect(const char* effect, const SVector3& at, STerrain* ground = nullptr)
    {
        SMap* map = new SMap;
        map->SetName("effects");
        if (ground) map->m_Nodes.push_back(ground);
        SEffect* node = new SEffect;
        node->SetName(effect);
        node->m_bLoop = 1;
        node->SetPosition(at);
        map->m_Nodes.push_back(node);
        const bool saved = znvcontent::SaveResource(map);
        map->Release();
        EXPECT_TRUE(saved);
        SMap* shown = saved ? OpenAndShow("effects") : nullptr;
        EXPECT_NE(shown, nullptr) << m_Log.GetString();
        SSceneNode* found = shown ? shown->FindNode(effect) : nullptr;
        return found && found->IsKindOf(SEffect::StaticClass()) ? static_cast<SEffect*>(found) : nullptr;
    }
    // The node's first emitter of kind T, once its resource loaded; null before.
    template <class T>
    static T* Emitter(SEffect* node)
    {
        for (int i = 0; i < node->GetEmitterCount(); ++i)
            if (node->GetEmitter(i)->IsKindOf(T::StaticClass())) return static_cast<T*>(node->GetEmitter(i));
        return nullptr;
    }
    // A flat grey ground, 1600 units a side, its centre at `centre`.
    static STerrain* Ground(const SVector3& centre)
    {
        STerrain* t = znvcontent::MakeTerrain(17, 17, 100.0f);
        znvcontent::FinishTerrain(t);
        t->SetPosition(centre - SVector3(800.0f, 0, -800.0f));
        STexture* grey = znvcontent::MakeSolidTexture("ground_grey", 0x80, 0x80, 0x80);
        EXPECT_TRUE(znvcontent::SaveResource(grey));
        // Two layers, as the meadow's: the layered path is the one that draws projected textures.
        znvcontent::AddDetailLayer(t, grey);
        znvcontent::AddDetailLayer(t, grey, std::vector<uint8_t>(16 * 16, 0));
        grey->Release();
        znvcontent::PaintTiles(t, {0, 1});
        return t;
    }
    static int Live(const SParticleEmitter* e)
    {
        int n = 0;
        for (int i = 0; i < e->m_nHighWater && i < int(e->m_Particles.size()); ++i)
            n += (e->m_Particles[size_t(i)].m_Flags & SParticle::FLAG_ALIVE) ? 1 : 0;
        return n;
    }
    // Pixels near the colour (RGB) in the screen box around the world points a and b, widened by
    // `margin` pixels each way; with `unlike`, those not near it.
    int NearCount(const SVector3& a, const SVector3& b, int margin, uint32_t rgb, int tol, bool unlike = false)
    {
        const SVector3 sa = SViewport::WorldToScreen(m_pGraphic->GetMainViewport(), a);
        const SVector3 sb = SViewport::WorldToScreen(m_pGraphic->GetMainViewport(), b);
        const plat::Frame f = m_View.Layer().LatestFrame();
        const int x0 = std::max(0, int(std::min(sa.x, sb.x)) - margin), x1 = std::min(f.width, int(std::max(sa.x, sb.x)) + margin);
        const int y0 = std::max(0, int(std::min(sa.y, sb.y)) - margin), y1 = std::min(f.height, int(std::max(sa.y, sb.y)) + margin);
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += PixelNear(f.PixelRGBA(x, y), rgb, tol) != unlike ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST_F(SampleEffectsGlTest, TheTorchFireSwirlsAFlameBandOverItsPostAndThrowsSparks)
{
    const SVector3 at = Ahead(500.0f);
    SEffect* fire = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowTorchFire(at, &fire));
    ASSERT_TRUE(FramesUntil([&] {
        SSparkEmitter* sparks = Emitter<SSparkEmitter>(fire);
        return sparks && Live(sparks) >= 8;
    })) << m_Log.GetString();
    Frames(1);
    const uint32_t flame = SampleWorld::kTorchFlameColour, spark = SampleWorld::kTorchSparkColour;
    // The band stands on the flame's circle round the node and rises from it.
    EXPECT_GT(NearCount(at + SVector3(-24, 0, 0), at + SVector3(24, 50, 0), 0, flame, 40), 2000) << m_Log.GetString();
    // Nothing of it below the circle, nor high above the band.
    EXPECT_EQ(NearCount(at + SVector3(-40, -60, 0), at + SVector3(40, -10, 0), 0, flame, 40), 0);
    EXPECT_EQ(NearCount(at + SVector3(-40, 80, 0), at + SVector3(40, 140, 0), 0, flame, 40), 0);
    // The sparks' streaks fly round and over it.
    EXPECT_GT(NearCount(at + SVector3(-150, -50, 0), at + SVector3(150, 250, 0), 0, spark, 40), 40);
}

// The flame and the sparks burn for ever, so the torch never starts a second round: the heat haze
// puffs on all the same, long after its first puffs died.
TEST_F(SampleEffectsGlTest, TheTorchsHeatHazePuffsOnPastItsFirstRound)
{
    SEffect* fire = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowTorchFire(Ahead(500.0f), &fire));
    SSimpleEmitter* haze = nullptr;
    for (int i = 0; i < fire->GetEmitterCount() && !haze; ++i)
        if (fire->GetEmitter(i)->IsKindOf(SSimpleEmitter::StaticClass()) && fire->GetEmitter(i)->m_Distortion)
            haze = static_cast<SSimpleEmitter*>(fire->GetEmitter(i));
    ASSERT_NE(haze, nullptr);
    // Its puffs live 1.5 s: 4 s of 40 ms frames, then every frame of the next two seconds has some.
    Frames(100);
    for (int frame = 0; frame < 50; ++frame) {
        Frames(1);
        EXPECT_GT(Live(haze), 0) << "frame " << frame;
    }
}

// The band is two fifths of its circle: from the camera it never stands as a thin strip, whatever
// the moment of its turn.
TEST_F(SampleEffectsGlTest, TheTorchFlameBandShowsBroadlyThroughAWholeTurn)
{
    const SVector3 at = Ahead(500.0f);
    ASSERT_NO_FATAL_FAILURE(ShowTorchFire(at, nullptr));
    // Past the first 0.6 s, when the band has its whole length.
    Frames(15);
    std::vector<int> shown;
    for (int frame = 0; frame < 30; ++frame) {
        Frames(1);
        shown.push_back(NearCount(at + SVector3(-24, 0, 0), at + SVector3(24, 56, 0), 4, SampleWorld::kTorchFlameColour, 40));
    }
    const int most = *std::max_element(shown.begin(), shown.end());
    for (size_t frame = 0; frame < shown.size(); ++frame)
        EXPECT_GT(shown[frame] * 2, most) << "frame " << frame << ": " << shown[frame] << " of " << most;
}

// The haze bends the frame under it into the grain of its bump texture: over the flame's band it
// would scatter the flame. Its puffs are born above the band's top and never sink.
TEST_F(SampleEffectsGlTest, TheTorchsHeatHazeRisesClearOfTheFlameBand)
{
    SEffect* fire = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowTorchFire(Ahead(500.0f), &fire));
    STraceRibbonEmitter* flame = Emitter<STraceRibbonEmitter>(fire);
    SSimpleEmitter* haze = nullptr;
    for (int i = 0; i < fire->GetEmitterCount() && !haze; ++i)
        if (fire->GetEmitter(i)->IsKindOf(SSimpleEmitter::StaticClass()) && fire->GetEmitter(i)->m_Distortion)
            haze = static_cast<SSimpleEmitter*>(fire->GetEmitter(i));
    ASSERT_NE(flame, nullptr);
    ASSERT_NE(haze, nullptr);
    const float bandTop = flame->m_Width * (1.0f - flame->m_Pivot);
    const float halfSize = 0.5f * std::max(haze->m_SizeRange.x.first, haze->m_SizeRange.x.second);
    EXPECT_GE(std::min(haze->m_BoxRange.y.first, haze->m_BoxRange.y.second) - halfSize, bandTop);
    EXPECT_GE(std::min(haze->m_VelocityRange.y.first, haze->m_VelocityRange.y.second), 0.0f);
    EXPECT_GE(haze->m_Acceleration.y, 0.0f);
}

TEST_F(SampleEffectsGlTest, TheTorchFlameFlickersThroughTheShadesOfItsFlipBook)
{
    const SVector3 at = Ahead(500.0f);
    ASSERT_NO_FATAL_FAILURE(ShowTorchFire(at, nullptr));
    // The band is drawn in one shade at a time (to the precision of a 16-bit texel), and every shade
    // comes round within a few of the flip-book's turns.
    const size_t shades = sizeof(SampleWorld::kTorchFlameShades) / sizeof(SampleWorld::kTorchFlameShades[0]);
    std::vector<int> framesIn(shades, 0);
    const int frames = int(3.0f * float(shades) / SampleWorld::kTorchFlameRate / 0.04f);
    for (int i = 0; i < frames; ++i) {
        Frames(1);
        int shown = 0;
        for (size_t k = 0; k < shades; ++k) {
            const int n = NearCount(at + SVector3(-24, 0, 0), at + SVector3(24, 50, 0), 0, SampleWorld::kTorchFlameShades[k], 8);
            if (n > 500) ++framesIn[k], ++shown;
        }
        ASSERT_LE(shown, 1) << "frame " << i;
    }
    for (size_t k = 0; k < shades; ++k) EXPECT_GT(framesIn[k], 0) << std::hex << SampleWorld::kTorchFlameShades[k] << m_Log.GetString();
}

TEST_F(SampleEffectsGlTest, TheGuidesCircleRingsItsSpotAndProjectsTheRuneOntoTheGround)
{
    // The ground projectors draw on, as the meadow's quality level does for this machine.
    for (SEngineCapability& level : SGetEngineCapabilityTable().m_Levels) level.m_UseDynamicShadow = 1;
    std::string error;
    ASSERT_TRUE(znvcontent::WriteGuideCircle(&error)) << error;
    const SVector3 at = Ahead(700.0f) - SVector3(0, 300.0f, 0);
    SEffect* circle = ShowEffect(SampleWorld::kGuideCircle, at, Ground(at));
    ASSERT_NE(circle, nullptr);
    m_pGraphic->GetMainCamera()->LookAt(at, SVector3(0, 1, 0));
    ASSERT_TRUE(FramesUntil([&] {
        SRingEmitter* ring = Emitter<SRingEmitter>(circle);
        SProjectEmitter* rune = Emitter<SProjectEmitter>(circle);
        return ring && rune && Live(ring) == 1 && Live(rune) == 1 && !m_pGraphic->GetActiveProjects().empty() &&
               rune->m_Texture && rune->m_Texture->IsLoaded();
    })) << m_Log.GetString();
    Frames(2);
    const float r = SampleWorld::kGuideRingRadius;
    const uint32_t ring = SampleWorld::kGuideRingColour, rune = SampleWorld::kGuideRuneColour;
    // The ring round the spot: on its left, right, near and far sides.
    for (const SVector3& side : {SVector3(-r, 6, 0), SVector3(r, 6, 0), SVector3(0, 6, -r), SVector3(0, 6, r)})
        EXPECT_GT(NearCount(at + side, at + side, 4, ring, 40), 0) << side.x << " " << side.z << "\n" << m_Log.GetString();
    // The rune inside it, on the ground; beyond the ring the ground keeps its grey (the pass that
    // lays the rune covers whole ground tiles).
    EXPECT_GT(NearCount(at + SVector3(-r * 0.8f, 0, -r * 0.8f), at + SVector3(r * 0.8f, 0, r * 0.8f), 0, rune, 48), 200);
    EXPECT_EQ(NearCount(at + SVector3(-3 * r, 0, 2 * r), at + SVector3(3 * r, 0, 4 * r), 0, 0x808080, 24, true), 0);
    EXPECT_EQ(NearCount(at + SVector3(2 * r, 0, -r), at + SVector3(4 * r, 0, r), 0, 0x808080, 24, true), 0);
    EXPECT_EQ(NearCount(at + SVector3(-3 * r, 0, -4 * r), at + SVector3(3 * r, 0, -2 * r), 0, 0x808080, 24, true), 0);
}

TEST_F(SampleEffectsGlTest, TheFlockCarriesWispEffectsBirdsAndFallingLeaves)
{
    std::string error;
    ASSERT_TRUE(znvcontent::WriteFlock(&error)) << error;
    const SVector3 at = Ahead(900.0f) - SVector3(0, 250.0f, 0);
    SEffect* flock = ShowEffect(SampleWorld::kFlock, at);
    ASSERT_NE(flock, nullptr);
    // Wisps each with their own effect's dots, birds aloft, a few leaves falling.
    ASSERT_TRUE(FramesUntil([&] {
        SEffectEmitter* wisps = Emitter<SEffectEmitter>(flock);
        SSkeletalmeshEmitter* birds = Emitter<SSkeletalmeshEmitter>(flock);
        SMeshEmitter* leaves = Emitter<SMeshEmitter>(flock);
        if (!wisps || !birds || !leaves || Live(wisps) < 3 || Live(birds) < 2 || Live(leaves) < 8) return false;
        for (SEffect* child : wisps->m_Effects)
            if (child && child->GetEmitterCount() > 0 && Live(child->GetEmitter(0)) >= 4) return true;
        return false;
    })) << m_Log.GetString();
    Frames(1);
    // The wisps' dots in the low box the wisps wander in; the leaves in the tall box they fall
    // through; the birds' wings up where they fly away; nothing of them below the ground.
    EXPECT_GT(NearCount(at + SVector3(-240, 60, 0), at + SVector3(240, 220, 0), 10, SampleWorld::kWispColour, 48), 60)
        << m_Log.GetString();
    EXPECT_GT(NearCount(at + SVector3(-260, -60, 0), at + SVector3(260, 360, 0), 10, SampleWorld::kLeafColour, 40), 30);
    EXPECT_GT(NearCount(at + SVector3(-250, 500, -350), at + SVector3(250, 700, 500), 20, SampleWorld::kBirdColour, 24), 20);
    for (uint32_t colour : {SampleWorld::kWispColour, SampleWorld::kLeafColour})
        EXPECT_EQ(NearCount(at + SVector3(-600, -400, 0), at + SVector3(600, -120, 0), 0, colour, 40), 0);
}

// Each bird sets out with its wide beat once, then its control point keeps it in the light beats:
// it goes back to their first frame every time it reaches the last, never to the setting out.
TEST_F(SampleEffectsGlTest, TheFlocksBirdsSetOutWithAWideBeatThenKeepToTheLightOnes)
{
    std::string error;
    ASSERT_TRUE(znvcontent::WriteFlock(&error)) << error;
    SEffect* flock = ShowEffect(SampleWorld::kFlock, Ahead(900.0f) - SVector3(0, 250.0f, 0));
    ASSERT_NE(flock, nullptr);
    const float glide = SampleWorld::kBirdGlideFrame / float(SampleWorld::kBirdFlyFrames);
    // Per slot: the wide beat seen, the loops seen back to the light beats' start, the time last read.
    struct Bird {
        bool wide = false;
        int loops = 0;
        float last = 0.0f;
    };
    std::vector<Bird> birds;
    bool strayed = false;
    ASSERT_TRUE(FramesUntil([&] {
        SSkeletalmeshEmitter* e = Emitter<SSkeletalmeshEmitter>(flock);
        if (!e) return false;
        birds.resize(e->m_Instances.size());
        for (size_t i = 0; i < e->m_Instances.size(); ++i) {
            SSkeletalInstance* n = e->m_Instances[i];
            if (!n || !(e->m_Particles[i].m_Flags & SParticle::FLAG_ALIVE) || !n->GetChannel(0).m_bActive) continue;
            Bird& b = birds[i];
            const float t = n->GetChannel(0).m_fTime;
            if (n->m_bActionLooping) {
                strayed = strayed || t < glide - 0.01f;
                if (b.wide && t < b.last) ++b.loops;
            } else if (t < glide) {
                b.wide = true;
            }
            b.last = t;
        }
        return std::any_of(birds.begin(), birds.end(), [](const Bird& b) { return b.loops >= 2; });
    })) << m_Log.GetString();
    EXPECT_FALSE(strayed);
}

TEST_F(SampleEffectsGlTest, TheMeadowSkyShowsItsCloudBandSunAndGlints)
{
    STexture* blue = znvcontent::MakeSolidTexture("test_sky_blue", 0x78, 0xB4, 0xE8);
    ASSERT_TRUE(znvcontent::SaveResource(blue));
    SSky* sky = new SSky;
    sky->SetName("test_sky");
    sky->m_DomeMaterials.push_back(blue);  // the sky's reference
    ASSERT_TRUE(znvcontent::DressMeadowSky(sky));
    SVolume* air = new SVolume;
    air->SetName("test_air");
    air->SetPosition(m_pGraphic->GetMainCamera()->GetPosition(0));
    air->SetSky(sky);  // the volume's
    air->m_fSettingF2 = 10.0f;  // the camera looks a little down, as over the meadow
    SMap* map = new SMap;
    map->SetName("sky");
    map->m_Nodes.push_back(air);
    // The torch's fire under it: its sparks' lines share the frame's emitter batches with the
    // glints.
    std::string error;
    ASSERT_TRUE(znvcontent::WriteTorchFire(&error)) << error;
    SEffect* fireNode = new SEffect;
    fireNode->SetName(SampleWorld::kTorchFire);
    fireNode->m_bLoop = 1;
    const SVector3 fireAt = m_pGraphic->GetMainCamera()->GetPosition(0) + SVector3(0, -150, 600);
    fireNode->SetPosition(fireAt);
    map->m_Nodes.push_back(fireNode);
    ASSERT_TRUE(znvcontent::SaveResource(map));
    map->Release();
    ASSERT_NE(OpenAndShow("sky"), nullptr) << m_Log.GetString();
    // The glints twinkle and the sun's texture is in.
    SEffect* glints = nullptr;
    ASSERT_TRUE(FramesUntil([&] {
        SSceneNode* node = sky->m_Effects.empty() ? nullptr : sky->m_Effects[0]->m_EffectNode;
        glints = node && node->IsKindOf(SEffect::StaticClass()) ? static_cast<SEffect*>(node) : nullptr;
        return glints && glints->GetEmitterCount() > 0 && Live(glints->GetEmitter(0)) >= 3 &&
               sky->m_SunMaterial->IsLoaded() && sky->m_SunNode;
    })) << m_Log.GetString();
    Frames(1);
    const SVector3 sun = sky->m_SunNode->GetPosition(), glint = glints->GetPosition();
    // The sun over the dome where its direction points; the glints where the sky effect stands.
    EXPECT_GT(NearCount(sun, sun, 8, SampleWorld::kSunColour, 40), 40) << m_Log.GetString();
    EXPECT_GT(NearCount(glint, glint, 30, SampleWorld::kGlintColour, 60), 4);
    // The cloud band left of the view's middle, high up; none of it below.
    const plat::Frame f = m_View.Layer().LatestFrame();
    int upperLeft = 0, lower = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (PixelNear(f.PixelRGBA(x, y), SampleWorld::kCloudColour, 12)) ++(y < f.height / 4 && x < f.width / 2 ? upperLeft : lower);
    EXPECT_GT(upperLeft, 2000);
    EXPECT_EQ(lower, 0);
    EXPECT_GT(NearCount(fireAt + SVector3(-150, -50, 0), fireAt + SVector3(150, 250, 0), 0, SampleWorld::kTorchSparkColour, 40), 20);
}

TEST_F(SampleEffectsGlTest, TheLanternPutsItsLightIntoTheSceneWithItsHaze)
{
    std::string error;
    ASSERT_TRUE(znvcontent::WriteLantern(&error)) << error;
    SEffect* lantern = ShowEffect(SampleWorld::kLantern, Ahead(600.0f));
    ASSERT_NE(lantern, nullptr);
    SOctreeSceneManager* scene = m_pGraphic->GetCurrentMapSlot().pScene;
    ASSERT_NE(scene, nullptr);
    // The light is among the frame's lights of the scene, and the haze's one particle lives.
    auto sceneLight = [&]() -> SLight* {
        SLightEmitter* light = Emitter<SLightEmitter>(lantern);
        SLight* lights[16] = {};
        const int n = scene->GetLights(lights, 0, 16);
        for (int i = 0; light && i < n; ++i)
            if (lights[i] == light->m_Light) return lights[i];
        return nullptr;
    };
    ASSERT_TRUE(FramesUntil([&] {
        SFogEmitter* haze = Emitter<SFogEmitter>(lantern);
        return sceneLight() && haze && Live(haze) == 1;
    })) << m_Log.GetString();
    const SLight* lamp = sceneLight();
    EXPECT_TRUE(lamp->m_Enabled);
    EXPECT_FLOAT_EQ(lamp->m_Range, SampleWorld::kLanternRange);
    const uint32_t c = SampleWorld::kLanternLight;
    EXPECT_NEAR(lamp->m_Colour.r, int(c >> 16), 1);
    EXPECT_NEAR(lamp->m_Colour.g, int(c >> 8 & 0xFF), 1);
    EXPECT_NEAR(lamp->m_Colour.b, int(c & 0xFF), 1);
    // It stands where the lantern is.
    EXPECT_LT((lamp->GetPosition() - lantern->GetPosition()).Length(), 1.0f);
    // Its switching on is logged once, as the run checks it.
    const std::string on = std::string("Effect ") + SampleWorld::kLantern + " Light On " + std::to_string(c >> 16) + "," +
                           std::to_string(c >> 8 & 0xFF) + "," + std::to_string(c & 0xFF) + " Range " +
                           std::to_string(int(SampleWorld::kLanternRange));
    Frames(5);
    const std::string log = m_Log.GetString();
    const size_t first = log.find(on);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(on, first + 1), std::string::npos);
}

// A heat-haze puff over a flat bright backdrop, drawn by the post-render chain over the scene with
// its particles: it bends what lies behind it by a small share of the screen (0.02, a pixel or
// twenty here), so well inside the backdrop's edges the backdrop's colour stays; only its rim
// wavers. A coarser bend, or a copy without the particles, leaves dark pixels in the middle.
TEST_F(SampleEffectsGlTest, AHeatHazePuffBendsAFlatBackdropOnlySlightly)
{
    SEngineCapabilityTable& table = SGetEngineCapabilityTable();
    SEngineCapability& level = table.m_Levels[table.m_CurLevel < SEngineCapabilityTable::LEVEL_COUNT ? table.m_CurLevel : 1];
    level.m_UsePostRender = 1;
    level.m_UsePostBloom = 0;
    level.m_UseDOF = 0;
    level.m_UsePostMotionBlur = 0;
    level.m_UsePostNoiseEffect = 1;
    m_pGraphic->UpdateClientViewport(960, 640);
    const uint32_t bright = 0xE0C040;
    bool saved = true;
    SEffect* effect = new SEffect;
    effect->SetName("haze_over_backdrop");
    effect->m_bLoop = 1;
    // One still particle at the node; the puff is twice the backdrop's size and covers it.
    auto still = [](SSimpleEmitter* e, const char* name, float size) {
        e->SetName(name);
        e->m_MaxParticles = 1;
        e->m_Rate = 100.0f;
        e->m_Life = SValuePair(1000.0f, 1000.0f);
        e->m_BoxRange = SRangeVector(SValuePair(0, 0), SValuePair(0, 0), SValuePair(0, 0));
        e->m_VelocityRange = SRangeVector(SValuePair(0, 0), SValuePair(0, 0), SValuePair(0, 0));
        e->m_SizeRange = SRangeVector(size);
        e->m_Respawn = 1;
    };
    SSimpleEmitter* backdrop = new SSimpleEmitter;
    still(backdrop, "backdrop", 60.0f);
    STexture* solid = znvcontent::MakeSolidTexture("haze_backdrop", 0xE0, 0xC0, 0x40);
    saved = znvcontent::SaveResource(solid) && saved;
    SParticleMaterial* material = new SParticleMaterial;
    material->SetName("haze_backdrop_mat");
    material->SetTexture(solid);
    material->m_nBlendMode = 2;
    solid->Release();
    backdrop->SetMaterial(material);
    material->Release();
    effect->AddEmitter(backdrop);
    backdrop->Release();
    SSimpleEmitter* haze = new SSimpleEmitter;
    still(haze, "haze", 120.0f);
    haze->m_Distortion = 1;
    uint32_t seed = 7;
    STexture* grain = znvcontent::MakePaintedTexture("haze_grain", 64, [&](uint32_t, uint32_t) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t d = 0x80 + (seed >> 24) % 181 - 90;
        return d << 24 | d << 16 | 0xFFu << 8 | 0xFFu;
    });
    saved = znvcontent::SaveResource(grain) && saved;
    material = new SParticleMaterial;
    material->SetName("haze_grain_mat");
    material->SetBumpTexture(grain);
    material->m_Bump.m_nAnimated = 1;
    material->m_Bump.m_fAmount = 0.02f;
    grain->Release();
    haze->SetMaterial(material);
    material->Release();
    effect->AddEmitter(haze);
    haze->Release();
    saved = znvcontent::SaveResource(effect) && saved;
    effect->Release();
    ASSERT_TRUE(saved);
    const SVector3 at = Ahead(500.0f);
    SEffect* shown = ShowEffect("haze_over_backdrop", at);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(FramesUntil([&] {
        SSimpleEmitter* puff = nullptr;
        for (int i = 0; i < shown->GetEmitterCount(); ++i)
            if (shown->GetEmitter(i)->m_Distortion) puff = static_cast<SSimpleEmitter*>(shown->GetEmitter(i));
        return puff && Live(puff) == 1 && m_Log.GetString().find("PostRender Distortion Drawn") != std::string::npos;
    })) << m_Log.GetString();
    for (int frame = 0; frame < 5; ++frame) {
        Frames(1);
        // The backdrop's middle, 80 units a side, some 30 pixels inside its edges: all of it backdrop.
        const SVector3 a = at + SVector3(-40, -40, 0), b = at + SVector3(40, 40, 0);
        const int unlike = NearCount(a, b, 0, bright, 24, true);
        EXPECT_GT(NearCount(a, b, 0, bright, 24), 1000) << "frame " << frame;
        EXPECT_EQ(unlike, 0) << "frame " << frame;
    }
}

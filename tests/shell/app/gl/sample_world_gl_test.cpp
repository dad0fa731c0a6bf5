// The sample world on Mesa: the files the sample data maker writes, opened through the client's
// scene (map slot), its character unit and its follow camera, as the game does after entering the
// game; the frame read back is probed like scripts/run-local does. Bad content beside it: one clear
// error, the rest drawn, no crash.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audio/audio_node.h"
#include "audio/audio_system.h"
#include "base/output.h"
#include "client/core/client_graphic.h"
#include "client/core/client_scene.h"
#include "client/core/engine_wrappers.h"
#include "client/core/mesh_unit.h"
#include "client/core/represent_unit.h"
#include "engine/core/camera_action.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/inavigation.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/resource_cache.h"
#include "engine/core/volume.h"
#include "engine/effect/corona.h"
#include "engine/effect/effect.h"
#include "engine/effect/emitters/beam_emitter.h"
#include "engine/effect/emitters/ribbon_emitter.h"
#include "engine/effect/emitters/simple_emitter.h"
#include "engine/effect/emitters/sprite_emitter.h"
#include "engine/effect/emitters/trail_emitter.h"
#include "engine/gles2/opengles2_adapter.h"
#include "engine/gles2/ui_renderer.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_hooks.h"
#include "engine/graphic/iui_renderer.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "engine/skeletal/triggers/sound_effect_triggers.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/fluid.h"
#include "engine/world/map.h"
#include "engine/world/static_mesh.h"
#include "engine/world/static_mesh_instance.h"
#include "engine/world/static_mesh_rose.h"
#include "engine/world/terrain.h"
#include "engine/world/terrain_tile.h"
#include "engine/world/terrain_rose.h"
#include "platform/eagl.h"
#include "platform/frame_capture.h"
#include "platform/view.h"
#include "system/thread.h"
#include "system/time.h"
#include "engine/core/view_controller.h"
#include "tests/support/client_scene_gl_fixture.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/engine_fixture.h"
#include "tools/content/content_writer.h"
#include "tests/support/ui_manager_kit.h"
#include "ui/gameui/ui_manager.h"
#include "ui/gameui/widgets/bill_board.h"
#include "zgui/system.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

using znvcontent::SampleWorld;
using znvtest::PixelNear;

namespace {

// The far hill in the meadow's mist, as run-local probes it.
constexpr uint32_t kMistHill = 0x7CB478;

// The dots of a check, one " x0,y0-x1,y1 straight" each, for a failure's message.
std::string DotList(const plat::DotCheck& check)
{
    std::ostringstream out;
    for (const plat::Blob& b : check.dots)
        out << " " << b.x0 << "," << b.y0 << "-" << b.x1 << "," << b.y1 << " " << b.straight
            << (b.ShowsOutline() ? "" : " (too small)");
    return out.str();
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The sample world through the client's scene, with the probes of its pictures.
class SampleWorldGlTest : public znvtest::ClientSceneGlTest {
protected:
    // What the game does once the enter-game record names the map: the client scene opens and
    // shows it, the player's character unit is made, dressed, placed and followed by the camera;
    // then frames run until its scene loaded, and the camera settles.
    void EnterTheMeadow()
    {
        PlaceTheHero();
        std::string failure;
        ASSERT_EQ(FramesUntilLoaded(60000, &failure), SSceneLoadWait::DONE) << failure;
        FramesUntilSettled();
    }
    // Four seconds of frames: the sparkles' particles fill the air as they do by the time a
    // player looks.
    void LetTheSparklesRise() { Frames(100); }
    // The same on the glade, where a traveller through the meadow's gate arrives.
    void EnterTheGlade()
    {
        PlaceTheHero(SampleWorld::kGlade, SampleWorld::kGladeArriveX, SampleWorld::kGladeArriveY);
        std::string failure;
        ASSERT_EQ(FramesUntilLoaded(60000, &failure), SSceneLoadWait::DONE) << failure;
        FramesUntilSettled();
    }
    // The meadow with a foe standing before the hero and the hits' effects loaded, as the fight has
    // them when a blow starts.
    void PrepareTheBlow(SMeshUnit& foe, std::vector<SGraphicObject*>& effects)
    {
        m_pGraphic->SetNodeCallback(&SRepresentUnitNotify);
        EnterTheMeadow();
        ASSERT_TRUE(foe.Create(0, nullptr, 1));
        foe.SetAnimationRes(0, SampleWorld::kCharacter);
        foe.SetPos(SampleWorld::kStartX + 400, SampleWorld::kStartY, SampleWorld::kStartHeight);
        foe.PlayAction("stand", 0, -1, 1.0f, 2, 0, 0, 0, 0);
        FramesUntilSettled();
        ASSERT_NE(foe.GetHandle(), 0u);
        // The hits' effects are in once the fight starts, as the map's own effects are by then.
        SResourceCache* cache = SGetResourceCache();
        ASSERT_NE(cache, nullptr);
        for (const char* name : {SampleWorld::kBolt, SampleWorld::kFlash}) effects.push_back(cache->GetOrCreate("SEffect", name, 1));
        auto loaded = [&]() {
            bool all = true;
            for (SGraphicObject* e : effects) {
                if (!e || e->IsLoaded() || e->IsLoadFailed()) continue;
                all = false;
                if (!e->IsLoadPending()) e->RequestAsyncLoad();
            }
            return all;
        };
        for (int i = 0; i < 3000 && !loaded(); ++i) {
            Frames(1);
            SSleepMs(1);
        }
        for (SGraphicObject* e : effects) ASSERT_TRUE(e && e->IsLoaded()) << m_Log.GetString();
    }
    // One frame that comes ms after the last: the frame time's window then holds only the two.
    void LongFrame(int ms)
    {
        m_Now += static_cast<uint32_t>(ms);
        SSetTestMilliSecondes(m_Now);
        m_pGraphic->Update();
        m_pGraphic->ProcessCallbacks();
    }
    // The engine's line for a blow's band built between the arms.
    static std::string ArmSpanLine()
    {
        return std::string("Bone Span arm_span From ") + SampleWorld::kArmSpanFrom + " To " + SampleWorld::kHitBone +
               "\n";
    }
    // The band's effect file is read on the loader's thread the first time a blow asks for it, while
    // the frames go on: blows until one has shown it bring it in, so that a measured blow shows it
    // from its first frame however slow the loader is.
    void StrikeUntilTheArmSpanShows(const std::string& line)
    {
        m_Hero.EnableAllTriggers(true);
        for (int i = 0; i < 3000 && Count(line) == 0; ++i) {
            if (i % 25 == 0) m_Hero.PlayAction("attack", 0, 1, 1.0f, 2, 0, 0, 0, 0);
            Frames(1);
            SSleepMs(1);
        }
        ASSERT_GE(Count(line), 1u) << m_Log.GetString();
    }
    uint32_t Pixel(int xPercent, int yPercent)
    {
        const plat::Frame f = m_View.Layer().LatestFrame();
        return f.PixelRGBA(f.width * xPercent / 100, f.height * yPercent / 100);
    }
    // Pixels of the rectangle (percentages) unlike every listed colour.
    int Unlike(int x0, int y0, int x1, int y1, std::initializer_list<uint32_t> colours, int tol)
    {
        const plat::Frame f = m_View.Layer().LatestFrame();
        int n = 0;
        for (int y = f.height * y0 / 100; y < f.height * y1 / 100; ++y)
            for (int x = f.width * x0 / 100; x < f.width * x1 / 100; ++x) {
                bool near = false;
                for (uint32_t c : colours) near = near || PixelNear(f.PixelRGBA(x, y), c, tol);
                if (!near) ++n;
            }
        return n;
    }
    // The program's audio system on openal-soft's null device, set up as the game view does.
    void StartAudio()
    {
        IAudioSystem* audio = m_pGraphic->GetAudioSystem();
        ASSERT_NE(audio, nullptr);
        audio->Release();  // the facade keeps its own reference
        ASSERT_TRUE(audio->Init(1.0f, 32, 0, false));
    }
    // The hero's blow, its triggers awake as the representation wakes every character's.
    void Attack()
    {
        m_Hero.EnableAllTriggers(true);
        m_Hero.PlayAction("attack", 0, 1, 1.0f, 2, 0, 0, 0, 0);
        Frames(20);
    }
    // Pixels of the rectangle (percentages) near the colour.
    int NearCount(int x0, int y0, int x1, int y1, uint32_t colour, int tol)
    {
        const plat::Frame f = m_View.Layer().LatestFrame();
        int n = 0;
        for (int y = f.height * y0 / 100; y < f.height * y1 / 100; ++y)
            for (int x = f.width * x0 / 100; x < f.width * x1 / 100; ++x) n += PixelNear(f.PixelRGBA(x, y), colour, tol) ? 1 : 0;
        return n;
    }
    // The pixels near `colour`: at least `least` of them, all inside `within` (percent of the
    // frame: left, top, right, bottom), as run-local's region probe takes them.
    void ExpectSpot(uint32_t colour, int tol, int least, const std::array<int, 4>& within)
    {
        const plat::Frame f = m_View.Layer().LatestFrame();
        int x0 = f.width, y0 = f.height, x1 = -1, y1 = -1, n = 0;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                if (PixelNear(f.PixelRGBA(x, y), colour, tol)) {
                    ++n;
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        const std::string where = std::to_string(n) + " from " + std::to_string(x0 * 100 / f.width) + "," +
                                  std::to_string(y0 * 100 / f.height) + " to " + std::to_string(x1 * 100 / f.width) + "," +
                                  std::to_string(y1 * 100 / f.height);
        EXPECT_GE(n, least) << where;
        EXPECT_GE(x0 * 100, within[0] * f.width) << where;
        EXPECT_GE(y0 * 100, within[1] * f.height) << where;
        EXPECT_LE(x1 * 100, within[2] * f.width) << where;
        EXPECT_LE(y1 * 100, within[3] * f.height) << where;
    }
    size_t Count(const std::string& text) const
    {
        const std::string log = m_Log.GetString();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
};

}  // namespace

TEST_F(SampleWorldGlTest, TheMeadowShowsSkyGroundAndTheHero)
{
    EnterTheMeadow();
    EXPECT_TRUE(PixelNear(Pixel(50, 4), 0x64C8FF, 48)) << std::hex << Pixel(50, 4);
    EXPECT_TRUE(PixelNear(Pixel(85, 90), 0x4C8C34, 64)) << std::hex << Pixel(85, 90);
    EXPECT_GE(Unlike(46, 30, 54, 56, {0x4C8C34, 0x8A9E56, 0xC8B078}, 48), 400);
    EXPECT_EQ(Count("Warning"), 0u) << m_Log.GetString();
    // The sample data's three shader keys were handed over and compiled before play.
    EXPECT_EQ(Count("PreShader Configs: 3\n"), 1u) << m_Log.GetString();
    EXPECT_EQ(Count("InitPreShader Programs 3\n"), 1u) << m_Log.GetString();
    EXPECT_EQ(Count("Render Quality Level: 1\n"), 1u) << m_Log.GetString();
    // Power saving halves the post viewport, and only while it is on.
    m_pGraphic->EnableSavePowerRender(1);
    EXPECT_EQ(m_pGraphic->GetPassViewport()->m_nWidth, 568u);
    m_pGraphic->EnableSavePowerRender(0);
    EXPECT_EQ(m_pGraphic->GetPassViewport()->m_nWidth, 1136u);
}

TEST_F(SampleWorldGlTest, ThePondTheSparkleAndTheBrookAreReadAndPlaced)
{
    EnterTheMeadow();
    LetTheSparklesRise();
    SMap* map = SGetCurrentMap();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->IsLoaded());
    // The pond is one of the map's water surfaces, drawn with its surface texture.
    ASSERT_EQ(map->m_Fluids.size(), 2u);
    ASSERT_TRUE(map->m_Fluids[0]->IsKindOf(&ZNV_RUNTIME_CLASS(SFluid)));
    const SFluid* pond = static_cast<const SFluid*>(map->m_Fluids[0]);
    EXPECT_STREQ(pond->GetName(), "meadow_pond");
    ASSERT_NE(pond->m_SurfaceMaterial, nullptr);
    EXPECT_TRUE(pond->m_SurfaceMaterial->IsLoaded());
    EXPECT_GT(pond->m_LastRenderTime, 0.0);
    // The sparkle node took its emitters from the effect file and keeps particles alive.
    SSceneNode* node = map->FindNode(SampleWorld::kEffect);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect)));
    SEffect* sparkle = static_cast<SEffect*>(node);
    EXPECT_TRUE(sparkle->IsLoaded());
    ASSERT_EQ(sparkle->GetEmitterCount(), 3);
    EXPECT_TRUE(sparkle->GetEmitter(0)->IsKindOf(&ZNV_RUNTIME_CLASS(SSimpleEmitter)));
    EXPECT_TRUE(sparkle->GetEmitter(1)->IsKindOf(&ZNV_RUNTIME_CLASS(STrailEmitter)));
    EXPECT_TRUE(sparkle->GetEmitter(2)->IsKindOf(&ZNV_RUNTIME_CLASS(SSpriteEmitter)));
    for (int i = 0; i < 3; ++i) {
        int alive = 0;
        for (const SParticle& p : sparkle->GetEmitter(i)->m_Particles) alive += (p.m_Flags & SParticle::FLAG_ALIVE) ? 1 : 0;
        EXPECT_GT(alive, 0) << i;
    }
    // The brook's emitter node names its sound.
    node = map->FindNode("meadow_brook");
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->IsKindOf(&ZNV_RUNTIME_CLASS(SAudio)));
    EXPECT_EQ(static_cast<SAudio*>(node)->GetSound(), SampleWorld::kAmbient);
    // Both show where run-local probes them: the water right of the path, the sparkle behind it.
    EXPECT_TRUE(PixelNear(Pixel(75, 57), 0x285CA0, 48)) << std::hex << Pixel(75, 57);
    EXPECT_GE(Unlike(56, 36, 64, 48, {0x4C8C34, 0x8A9E56, 0xC8B078, 0x64C8FF, 0x808080}, 64), 40);
    // The sparkle's red embers are point sprites: drawn, they redden the air above it.
    EXPECT_GE(NearCount(50, 20, 70, 50, 0xFF5020, 64), 100);
    EXPECT_EQ(Count("Warning"), 0u) << m_Log.GetString();
}

// The still pool behind the torch is drawn in the water's environment mode: its ripples and its
// water loaded, its reflection target in the display's 16-bit format (a cleared four-byte one
// would carry an alpha of 0 into the water and hide it), its water twice as bright as the pond's.
TEST_F(SampleWorldGlTest, TheStillPoolShowsInTheWatersEnvironmentMode)
{
    EnterTheMeadow();
    SMap* map = SGetCurrentMap();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->IsLoaded());
    SSceneNode* node = map->FindNode(SampleWorld::kPool);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->IsKindOf(&ZNV_RUNTIME_CLASS(SFluid)));
    const SFluid* pool = static_cast<const SFluid*>(node);
    EXPECT_EQ(pool->m_EnvironmentMode, 1u);
    for (const SMaterial* m : {pool->m_EnvMaterialA, pool->m_EnvMaterialB}) {
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->IsLoaded()) << m->GetName();
    }
    EXPECT_GT(pool->m_LastRenderTime, 0.0);
    EXPECT_EQ(pool->m_Environment.m_Target.m_nPixelFormat, 3u);
    // Where run-local probes it, left of the torch's post.
    EXPECT_GE(NearCount(17, 42, 22, 45, SampleWorld::kPoolColour, 40), 200) << std::hex << Pixel(19, 43);
    EXPECT_EQ(Count("Warning"), 0u) << m_Log.GetString();
}

// The sparkle's gold motes (added to the frame) and its red embers (point sprites, blended by
// their alpha) show as round dots: the corners of the squares they are drawn on stay clear. Over
// ten frames as they rise, and on until five of each kind large enough to show their outline were
// seen (they come in waves; a dot fading out shrinks below that size and is not judged).
TEST_F(SampleWorldGlTest, TheSparklesMotesAndEmbersAreRoundDots)
{
    EnterTheMeadow();
    const struct {
        const char* what;
        uint32_t colour;
        int tol;
    } kinds[] = {{"motes", 0xFFFFC8, 28}, {"embers", 0xFF5020, 40}};
    size_t seen[2] = {0, 0};
    for (int frame = 0; frame < 10 || (frame < 400 && (seen[0] < 5 || seen[1] < 5)); ++frame) {
        Frames(1);
        const plat::Frame f = m_View.Layer().LatestFrame();
        for (int k = 0; k < 2; ++k) {
            const plat::DotCheck dots = plat::JudgeDots(
                f, f.width * 50 / 100, f.height * 20 / 100, f.width * 70 / 100, f.height * 50 / 100,
                [&](uint32_t rgba) { return PixelNear(rgba, kinds[k].colour, kinds[k].tol); }, 40);
            seen[k] += size_t(dots.judged);
            EXPECT_LE(dots.straightest, 0.85f) << kinds[k].what << " in frame " << frame << ":" << DotList(dots);
        }
    }
    EXPECT_GE(seen[0], 5u);
    EXPECT_GE(seen[1], 5u);
}

TEST_F(SampleWorldGlTest, TheHeroCastsItsShadowOnTheMeadow)
{
    EnterTheMeadow();
    // The quality file has this device's section and switches the shadow on at the level played.
    char renderer[256] = {0}, vendor[256] = {0};
    m_pGraphic->GetAdapter()->GetDeviceName(renderer, vendor);
    char section[256] = {0};
    SGPUCardSection(renderer, section, sizeof(section));
    EXPECT_EQ(Count(std::string("RenderName: ") + section + "\n"), 1u) << m_Log.GetString();
    EXPECT_EQ(SGetEngineCapabilityTable().Current().m_UseDynamicShadow, 1u);
    // As the representation does for a figure whose head-info flags ask for a shadow: the shaded
    // grass shows around the boots where run-local probes it, and only while the hero casts.
    m_Hero.SetNodeProperty2(0);
    Frames(3);
    EXPECT_LT(NearCount(47, 49, 53, 54, 0x183410, 24), 5);
    m_Hero.SetNodeProperty2(2);
    Frames(3);
    EXPECT_GE(NearCount(47, 49, 53, 54, 0x183410, 24), 15);
}

TEST_F(SampleWorldGlTest, TheMistGreysTheFarHillsAndLeavesTheNearGround)
{
    EnterTheMeadow();
    SVolume* mist = MapNode<SVolume>("meadow_mist");
    ASSERT_NE(mist, nullptr);
    // Where run-local probes it: the far hill left of the path takes the mist's pale tint, the
    // grass at the bottom right keeps its colour. At every level a player may choose: the bloom of
    // the levels with post passes shifts the tint, within the probe's reach.
    auto hill = [this]() { return NearCount(24, 20, 36, 24, kMistHill, 24); };
    // Frames until the hill shows the tint (or not); a level whose first mip differs loads its
    // textures again first.
    auto framesUntil = [&](bool tinted) {
        for (int i = 0; i < 200; ++i) {
            if (tinted ? hill() >= 1500 : hill() < 100) return true;
            Frames(1);
        }
        return false;
    };
    for (int level : {1, 2, 3, 0}) {
        m_pGraphic->SetRenderQuality(level);
        mist->m_bFogEnabled = 1;
        Frames(2);
        EXPECT_TRUE(framesUntil(true)) << "level " << level << ": " << hill() << std::hex << " " << Pixel(30, 22);
        EXPECT_TRUE(PixelNear(Pixel(85, 90), 0x4C8C34, 64)) << level << std::hex << " " << Pixel(85, 90);
        mist->m_bFogEnabled = 0;
        Frames(2);
        EXPECT_TRUE(framesUntil(false)) << "level " << level << ": " << hill();
        EXPECT_TRUE(PixelNear(Pixel(85, 90), 0x4C8C34, 64)) << level << std::hex << " " << Pixel(85, 90);
    }
}

// The role's death view: the client's engine state flag turns the post-render chain's output to
// grey until it is cleared again (a revive, or the death act's end).
TEST_F(SampleWorldGlTest, TheDeathViewGreysTheMeadowUntilItIsCleared)
{
    EnterTheMeadow();
    auto spread = [](uint32_t rgba) {
        const int r = int((rgba >> 24) & 0xFF), g = int((rgba >> 16) & 0xFF), b = int((rgba >> 8) & 0xFF);
        return std::max({r, g, b}) - std::min({r, g, b});
    };
    struct Probe {
        int x, y;
        uint32_t colour;
        int tol;
    };
    const Probe probes[] = {{50, 4, 0x64C8FF, 48}, {85, 90, 0x4C8C34, 64}};
    for (const Probe& p : probes) EXPECT_TRUE(PixelNear(Pixel(p.x, p.y), p.colour, p.tol)) << std::hex << Pixel(p.x, p.y);

    SSetGraphicStateFlag(1);
    Frames(3);
    for (const Probe& p : probes) {
        const uint32_t px = Pixel(p.x, p.y);
        EXPECT_LE(spread(px), 6) << std::hex << px;
        // Luminance of the colour it had.
        const int r = int((p.colour >> 16) & 0xFF), g = int((p.colour >> 8) & 0xFF), b = int(p.colour & 0xFF);
        const int grey = int(0.212671 * r + 0.715160 * g + 0.072169 * b);
        EXPECT_NEAR(int((px >> 16) & 0xFF), grey, p.tol) << std::hex << px;
    }

    SSetGraphicStateFlag(0);
    Frames(3);
    for (const Probe& p : probes) EXPECT_TRUE(PixelNear(Pixel(p.x, p.y), p.colour, p.tol)) << std::hex << Pixel(p.x, p.y);
}

// The meadow's terrain tiles: full detail in the four around the start, where the camera stays,
// every second vertex in the ring toward the horizon; a coarse tile draws a quarter of the
// triangles of a full one, its seams to the finer tiles stitched.
TEST_F(SampleWorldGlTest, TheMeadowsFarTerrainTilesDrawCoarser)
{
    EnterTheMeadow();
    SMap* map = SGetCurrentMap();
    ASSERT_NE(map, nullptr);
    STerrain* terrain = nullptr;
    for (SSceneNode* n : map->m_Nodes)
        if (n && n->IsKindOf(&ZNV_RUNTIME_CLASS(STerrain))) terrain = static_cast<STerrain*>(n);
    ASSERT_NE(terrain, nullptr);
    ASSERT_EQ(terrain->m_Tiles.size(), 16u);
    size_t fine = 0, coarse = 0, fineIndices = 0, coarseIndices = 0;
    for (STerrainTile* tile : terrain->m_Tiles) {
        ASSERT_NE(tile, nullptr);
        const size_t indices = tile->GetLodIndices().size();
        if (tile->m_Lod == 0) {
            ++fine;
            fineIndices = std::max(fineIndices, indices);
        } else {
            EXPECT_EQ(tile->m_Lod, SampleWorld::kFarTileLod);
            ++coarse;
            coarseIndices = std::max(coarseIndices, indices);
        }
    }
    EXPECT_EQ(fine, 4u);
    EXPECT_EQ(coarse, 12u);
    // 16 x 16 quads of two triangles at full detail; 8 x 8 and the stitching at a coarse one.
    EXPECT_EQ(fineIndices, 16u * 16u * 6u);
    EXPECT_GT(coarseIndices, 0u);
    EXPECT_LT(coarseIndices, fineIndices / 2);
    // The hills at the horizon still stand under the sky.
    EXPECT_TRUE(PixelNear(Pixel(50, 4), 0x64C8FF, 48)) << std::hex << Pixel(50, 4);
}

// The stones' light map is baked from the meadow's sun, face by face: the top of the stone right of
// the path, which faces the sun, is drawn brighter than its side toward the camera, which the sun
// hardly reaches.
TEST_F(SampleWorldGlTest, TheStonesCarryTheSunsLightBakedPerFace)
{
    EnterTheMeadow();
    const float c = SampleWorld::kSize * 0.5f, half = 60.0f;
    const SVector3 centre(c + SampleWorld::kStoneRight[0], -10.0f + half, c + SampleWorld::kStoneRight[1]);
    // A little inside each face, so that the pixel belongs to it.
    const SVector3 top = centre + SVector3(0, half - 1.0f, 0), side = centre - SVector3(0, 10.0f, half - 1.0f);
    const plat::Frame f = m_View.Layer().LatestFrame();
    const auto grey = [&](const SVector3& world) {
        const SVector3 at = SViewport::WorldToScreen(m_pGraphic->GetMainViewport(), world);
        EXPECT_TRUE(at.x >= 0 && at.y >= 0 && at.x < f.width && at.y < f.height) << at.x << "," << at.y;
        const uint32_t p = f.PixelRGBA(int(at.x), int(at.y));
        return int((p >> 24) & 0xFF) + int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF);
    };
    const int lit = grey(top), shaded = grey(side);
    EXPECT_GT(lit, shaded + 3 * 30) << "top " << lit << ", side " << shaded;
}

// The glade, the second map the meadow's gate leads to: its golden grass around the traveller,
// the petals its air drifts before the camera, and the wind it sounds while map music is on.
TEST_F(SampleWorldGlTest, TheGladeShowsItsGrassPetalsAndWind)
{
    ASSERT_NO_FATAL_FAILURE(StartAudio());
    EnterTheGlade();
    SMap* map = SGetCurrentMap();
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->GetName(), SampleWorld::kGlade);
    SGetClientScene().EnableMapMusic(1);
    Frames(30);
    EXPECT_GE(NearCount(10, 62, 90, 95, SampleWorld::kGladeGrass, 40), 20000);
    EXPECT_LT(NearCount(10, 62, 90, 95, 0x4C8C34, 40), 100);
    EXPECT_GE(NearCount(0, 0, 100, 100, SampleWorld::kPetalColour, 40), 60);
    EXPECT_EQ(Count(std::string("channel started ") + SampleWorld::kWind), 1u) << m_Log.GetString();
    // Its gate stands where its trap takes the role back to the meadow.
    EXPECT_NE(map->FindNode(SampleWorld::kGate), nullptr);
    EXPECT_EQ(Count("Warning"), 0u) << m_Log.GetString();
}

// The flowers the meadow's terrain carries as a vegetation layer, left of the path near the
// camera: tufts of their colour on the grass there and nowhere else.
TEST_F(SampleWorldGlTest, TheMeadowsFlowersGrowBesideThePath)
{
    EnterTheMeadow();
    STerrain* ground = MapNode<STerrain>("ground");
    ASSERT_NE(ground, nullptr);
    ASSERT_EQ(ground->m_RosebushLayers.size(), 1u);
    ASSERT_TRUE(FramesUntil([&] { return ground->m_RosebushLayers[0]->m_Prepared == 1; }));
    Frames(2);
    ExpectSpot(SampleWorld::kFlowerColour, 32, 2000, {8, 52, 30, 70});
}

// The tree left of the torch: its crown of leaf billboards drawn in the leaves' colour over the
// far meadow there.
TEST_F(SampleWorldGlTest, TheMeadowsTreeWearsItsCrownOfLeaves)
{
    EnterTheMeadow();
    SStaticMeshInstance* tree = MapNode<SStaticMeshInstance>(SampleWorld::kTree);
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->GetMesh(), nullptr);
    SMaterial* leaves = tree->GetMesh()->m_BillMaterial;
    ASSERT_NE(leaves, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return leaves->IsLoaded(); }));
    Frames(2);
    // Where run-local probes them; the leaves' colour shows nowhere else on the meadow's left.
    EXPECT_GE(NearCount(6, 26, 18, 43, SampleWorld::kTreeLeafColour, 32), 2000);
    EXPECT_EQ(NearCount(0, 0, 6, 100, SampleWorld::kTreeLeafColour, 32) + NearCount(18, 0, 45, 100, SampleWorld::kTreeLeafColour, 32), 0);
}

// The roses round the tree's foot, a rose set of its instance: tufts of their colour there.
TEST_F(SampleWorldGlTest, TheMeadowsTreeStandsInRoses)
{
    EnterTheMeadow();
    SStaticMeshInstance* tree = MapNode<SStaticMeshInstance>(SampleWorld::kTree);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->m_RoseSets.size(), 1u);
    ASSERT_TRUE(FramesUntil([&] { return tree->m_RoseSets[0].m_Prepared != 0; }));
    Frames(2);
    ExpectSpot(SampleWorld::kRoseColour, 32, 400, {5, 40, 21, 55});
}

// The lantern's glow on the glade: its corona fades in over the lantern while the camera sees it,
// a square of its colour drawn over the scene.
TEST_F(SampleWorldGlTest, TheGladesLanternGlowsWithItsCorona)
{
    EnterTheGlade();
    SMap* map = SGetCurrentMap();
    ASSERT_NE(map, nullptr);
    SSceneNode* glow = map->FindNode(SampleWorld::kLanternGlow);
    ASSERT_NE(glow, nullptr);
    EXPECT_TRUE(glow->IsCoronaEnabled());
    ASSERT_NE(glow->GetCoronaMaterial(), nullptr);
    // Until its corona has faded in (its texture loads first) and two frames running were drawn at
    // full glow: what moves in the scene can cross the lantern's line and dim it for a while, and
    // how many frames the loads take decides when.
    SOctreeSceneManager* scene = glow->GetScene();
    ASSERT_NE(scene, nullptr);
    SCorona* coronas = dynamic_cast<SCorona*>(scene->GetCorona());
    ASSERT_NE(coronas, nullptr);
    int full = 0;
    ASSERT_TRUE(FramesUntil([&] {
        const SCorona::SEntry* e = coronas->FindEntry(glow);
        full = e && e->fIntensity >= 1.0f ? full + 1 : 0;
        return full >= 2;
    }));
    // Where run-local probes it on the glade: right of the traveller, above the gate.
    ExpectSpot(SampleWorld::kLanternGlowColour, 24, 100, {60, 35, 72, 48});
}

// The glade's dusk over the finished scene darkens the screen's left and right edges, all the way
// out (not only those of its central square), and leaves its middle as the scene drew it.
TEST_F(SampleWorldGlTest, TheGladesDuskDarkensTheScreensSides)
{
    EnterTheGlade();
    Frames(2);
    const plat::Frame f = m_View.Layer().LatestFrame();
    const auto brightness = [&](int x, int y) {
        const uint32_t p = f.PixelRGBA(x, y);
        return int(p >> 24) + int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF);
    };
    // Each side's outermost pixels against those just inside the dusk's reach, down the side.
    const int w = f.width, in = int(float(w) * (1.0f - SampleWorld::kGladeDuskFrom) / 2.0f) - 4;
    struct Side {
        const char* name;
        int outer, inner;
    } sides[] = {{"left", 1, in}, {"right", w - 2, w - 1 - in}};
    for (const Side& s : sides) {
        int darker = 0, total = 0;
        for (int y = f.height / 10; y < f.height * 9 / 10; y += 4, ++total)
            darker += brightness(s.outer, y) + 60 < brightness(s.inner, y) ? 1 : 0;
        EXPECT_GT(darker, total * 8 / 10) << s.name << ": " << darker << " of " << total;
    }
    // The middle keeps the golden grass.
    EXPECT_GE(NearCount(35, 60, 65, 80, SampleWorld::kGladeGrass, 40), 20000);
}

// The glade's glow, played on the traveller's figure as the body effect plays it: its animated
// cover hands its colour to the figure, which is drawn in it.
TEST_F(SampleWorldGlTest, TheGladesGlowCoversTheTravellerInItsColour)
{
    EnterTheGlade();
    Frames(2);
    const plat::Frame before = m_View.Layer().LatestFrame();
    ASSERT_NE(m_Hero.PlayAttachedEffect(0, SampleWorld::kGladeGlow, 1, nullptr), -1);
    SSceneNode* node = m_pGraphic->FindSceneNode(m_Hero.GetNode());
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance)));
    SSkeletalInstance* figure = static_cast<SSkeletalInstance*>(node);
    const auto covered = [&] { return (figure->GetFlags() & SSkeletalInstance::FLAG_COVER_ON) != 0; };
    for (int i = 0; i < 2000 && !covered(); ++i) {
        Frames(1);
        SSleepMs(1);
    }
    ASSERT_TRUE(covered()) << m_Log.GetString();
    EXPECT_EQ(figure->m_CoverColor & 0xFFFFFFu, SampleWorld::kGladeGlowColour);
    EXPECT_EQ(Count(std::string("Effect ") + SampleWorld::kGladeGlow + " Covers Node " + std::to_string(figure->GetID())), 1u)
        << m_Log.GetString();
    Frames(1);
    // The figure in the middle of the view is drawn otherwise than before, toward the glow's green.
    const plat::Frame after = m_View.Layer().LatestFrame();
    int greener = 0;
    for (int y = after.height * 30 / 100; y < after.height * 60 / 100; ++y)
        for (int x = after.width * 45 / 100; x < after.width * 55 / 100; ++x) {
            const uint32_t a = before.PixelRGBA(x, y), b = after.PixelRGBA(x, y);
            greener += int((b >> 16) & 0xFF) > int((a >> 16) & 0xFF) + 40 ? 1 : 0;
        }
    EXPECT_GT(greener, 200);
}

TEST_F(SampleWorldGlTest, TheHerosBlowAndFootstepsSoundAtTheirFrames)
{
    ASSERT_NO_FATAL_FAILURE(StartAudio());
    EnterTheMeadow();
    Attack();
    EXPECT_EQ(Count(std::string("Sound channel started ") + SampleWorld::kSwing), 1u) << m_Log.GetString();
    m_Hero.PlayAction("run", 0, -1, 1.0f, 2, 0, 0, 0, 0);
    // The loader thread may still be reading the step's sound when the first foot lands: a
    // sound asked for while it loads starts once it is in. The ground under the hero names its
    // own footstep, in place of the triggers' own.
    const std::string step = std::string("Sound channel started ") + SampleWorld::kStepGrass;
    Frames(20);
    for (int i = 0; i < 3000 && Count(step) < 2; ++i) {
        Frames(1);
        SSleepMs(1);
    }
    EXPECT_GE(Count(step), 2u) << m_Log.GetString();
    EXPECT_EQ(Count(std::string("Sound channel started ") + SampleWorld::kStep), 0u) << m_Log.GetString();
    EXPECT_EQ(Count("Warning"), 0u) << m_Log.GetString();
}

TEST_F(SampleWorldGlTest, TheBraziersMeshBringsItsSparkleAlong)
{
    EnterTheMeadow();
    LetTheSparklesRise();
    SStaticMeshInstance* brazier = MapNode<SStaticMeshInstance>(SampleWorld::kBrazier);
    ASSERT_NE(brazier, nullptr);
    const SStaticMesh* mesh = brazier->GetMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->m_AttachedEffects.size(), 2u);
    ASSERT_NE(mesh->m_AttachedEffects[0].m_Effect, nullptr);
    EXPECT_STREQ(mesh->m_AttachedEffects[0].m_Effect->GetName(), SampleWorld::kEffect);
    // Where run-local probes it: the motes and sparks over the brazier left of the path.
    EXPECT_GE(Unlike(33, 34, 40, 47, {0x4C8C34, 0x8A9E56, 0xC8B078, 0x64C8FF, 0x808080}, 64), 200);
    EXPECT_EQ(Count("Warning"), 0u) << m_Log.GetString();
}

// The brazier's second effect hangs on the instance that made it, and its emitter spawns from that
// instance's mesh: each spark is born at a corner of the brazier's top (the vertices facing up),
// and they show in their green above it.
TEST_F(SampleWorldGlTest, TheBraziersSparksAreBornAtTheCornersOfItsTop)
{
    EnterTheMeadow();
    LetTheSparklesRise();
    SStaticMeshInstance* brazier = MapNode<SStaticMeshInstance>(SampleWorld::kBrazier);
    ASSERT_NE(brazier, nullptr);
    ASSERT_EQ(brazier->m_AttachedEffectInstances.size(), 2u);
    SSceneNode* made = brazier->m_AttachedEffectInstances[1].m_Effect;
    ASSERT_TRUE(made && made->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect)));
    EXPECT_EQ(made->GetAttachedTo(), brazier);
    SEffect* sparks = static_cast<SEffect*>(made);
    ASSERT_TRUE(sparks->IsLoaded());
    ASSERT_EQ(sparks->GetEmitterCount(), 1);
    // Every spark alive over some frames, each born at a corner of the top. Their green is counted
    // over all the frames: the sparks born at random, a single frame shows from under 40 pixels
    // of it to over 100.
    const float top = 50.0f;
    int seen = 0, green = 0;
    for (int frame = 0; frame < 25; ++frame) {
        Frames(1);
        for (const SParticle& p : sparks->GetEmitter(0)->m_Particles) {
            if (!(p.m_Flags & SParticle::FLAG_ALIVE)) continue;
            ++seen;
            const SVector3 at = p.m_SpawnPosition - brazier->GetPosition();
            EXPECT_NEAR(at.y, top, 0.5f);
            EXPECT_NEAR(std::min(std::fabs(at.x), std::fabs(at.x - top)), 0.0f, 0.5f) << at.x;
            EXPECT_NEAR(std::min(std::fabs(at.z), std::fabs(at.z - top)), 0.0f, 0.5f) << at.z;
        }
        green += NearCount(20, 25, 50, 55, SampleWorld::kBrazierSparkColour, 40);
    }
    EXPECT_GE(seen, 10);
    EXPECT_GE(green, 250);
    EXPECT_EQ(Count("Warning"), 0u) << m_Log.GetString();
}

namespace {

struct KeyFrameCalls {
    int calls = 0;
    int32_t code = 0, hit = -1, last = -1;
    uintptr_t user = 0;
} g_KeyFrames;

int32_t AnswerKeyFrame(int32_t code, uintptr_t user, const void* data, int32_t last)
{
    ++g_KeyFrames.calls;
    g_KeyFrames.code = code;
    g_KeyFrames.user = user;
    g_KeyFrames.hit = data ? *static_cast<const int32_t*>(data) : -1;
    g_KeyFrames.last = last;
    return 1;
}

}  // namespace

TEST_F(SampleWorldGlTest, TheBlowsKeyFrameAsksTheGameBeforeItsHitShows)
{
    EnterTheMeadow();
    g_KeyFrames = KeyFrameCalls();
    m_Hero.EnableAllTriggers(true);
    m_Hero.PlayAction("attack", 0, 1, 1.0f, 2, 0, 0, 0, 0);
    // What a cast does once its motion plays: the key-frame callback on the playing action.
    m_Hero.SetSkillKeyFrameTrigger("attack", &AnswerKeyFrame, 77);
    Frames(20);
    EXPECT_EQ(g_KeyFrames.calls, 1);
    EXPECT_EQ(g_KeyFrames.code, 4);
    EXPECT_EQ(g_KeyFrames.user, 77u);
    EXPECT_EQ(g_KeyFrames.hit, 0);
    EXPECT_EQ(g_KeyFrames.last, 1);
    EXPECT_EQ(Count("Warning"), 0u) << m_Log.GetString();
}

namespace {

// The game's reports of the blow's hits: element and notify index of each.
struct HitCalls {
    int calls = 0;
    int32_t element[4] = {-1, -1, -1, -1}, notify[4] = {-1, -1, -1, -1};
} g_Hits;

void RecordHit(int32_t, uintptr_t, const void* data, int32_t)
{
    if (!data || g_Hits.calls >= 4) return;
    int32_t words[3];
    std::memcpy(words, data, sizeof words);
    g_Hits.element[g_Hits.calls] = words[0];
    g_Hits.notify[g_Hits.calls] = words[1];
    ++g_Hits.calls;
}

// The running effects of the current scene made from the named effect.
std::vector<SEffect*> RunningEffects(SGraphic* graphic, const char* name)
{
    std::vector<SEffect*> found;
    SOctreeSceneManager* scene = graphic->GetCurrentMapSlot().pScene;
    if (!scene) return found;
    for (const auto& entry : scene->GetNodes())
        if (SSceneNode* node = entry.second; node && node->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect))) {
            SEffect* e = static_cast<SEffect*>(node);
            const char* res = e->GetEffectResName();
            if (res && std::strcmp(res, name) == 0 && e->IsLoaded()) found.push_back(e);
        }
    return found;
}

}  // namespace

// The blow's two hits as the fight registers its foe for them: the first lands the flash on the
// foe, lit by the meadow's light, shaking the camera, and reports him at its frame; the second
// throws the bolt from the hero's arm, which flies to the foe and reports him where it lands.
TEST_F(SampleWorldGlTest, TheBlowsBoltFliesToTheFoeAndItsFlashLandsOnHim)
{
    SMeshUnit foe;
    std::vector<SGraphicObject*> effects;
    ASSERT_NO_FATAL_FAILURE(PrepareTheBlow(foe, effects));
    g_Hits = HitCalls();
    m_Hero.EnableAllTriggers(true);
    m_Hero.PlayAction("attack", 0, 1, 1.0f, 2, 0, 0, 0, 0);
    Frames(1);
    // What the fight does as the blow starts: the foe registered for each of its two hits.
    for (int32_t hit : {0, 1}) m_Hero.SetCallBackTrigger("attack", &RecordHit, 9, 0, foe.GetNode(), 0, hit, 1);
    SSceneNode* foeNode = m_pGraphic->FindSceneNode(foe.GetNode());
    ASSERT_NE(foeNode, nullptr);
    const SVector3 foeAt = foeNode->GetBox().GetCenter();
    float firstGap = -1.0f, lastGap = -1.0f;
    int shaking = 0, flashes = 0;
    SColor lit(1, 1, 1, 1);
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        for (SEffect* bolt : RunningEffects(m_pGraphic, SampleWorld::kBolt)) {
            const SVector3 d = bolt->GetPosition() - foeAt;
            const float gap = std::sqrt(d.x * d.x + d.z * d.z);
            if (firstGap < 0.0f) firstGap = gap;
            lastGap = gap;
        }
        for (SEffect* flash : RunningEffects(m_pGraphic, SampleWorld::kFlash)) {
            ++flashes;
            const SVector3 d = flash->GetPosition() - foeAt;
            EXPECT_LT(std::sqrt(d.x * d.x + d.z * d.z), 80.0f) << i;
            if (flash->IsStarted()) lit = flash->GetLightColour();
        }
        shaking += m_pGraphic->GetPassCamera()->ActiveShakeCount() > 0 ? 1 : 0;
    }
    // The bolt left the hero's arm and closed on the foe.
    EXPECT_GT(firstGap, 250.0f);
    EXPECT_GE(lastGap, 0.0f);
    EXPECT_LT(lastGap, firstGap * 0.5f) << firstGap;
    // Both hits reported the foe to the game, each with its element.
    ASSERT_EQ(g_Hits.calls, 2) << m_Log.GetString();
    EXPECT_EQ(g_Hits.element[0], 0);
    EXPECT_EQ(g_Hits.notify[0], 0);
    EXPECT_EQ(g_Hits.element[1], 1);
    EXPECT_EQ(g_Hits.notify[1], 1);
    // The flash drew on the foe, took the light around it and shook the camera.
    EXPECT_GT(flashes, 0);
    EXPECT_GT(shaking, 0);
    EXPECT_TRUE(lit.r < 0.99f || lit.g < 0.99f || lit.b < 0.99f) << lit.r << " " << lit.g << " " << lit.b;
    // Each shows in the log where the local run looks for it.
    EXPECT_EQ(Count("Flying Effect hit_bolt Landed On Node " + std::to_string(foe.GetNode()) + "\n"), 1u) << m_Log.GetString();
    EXPECT_EQ(Count("Beaten Effect hit_flash On Node " + std::to_string(foe.GetNode()) + "\n"), 1u) << m_Log.GetString();
    EXPECT_EQ(Count("Camera Shake: 400 ms\n"), 1u) << m_Log.GetString();
    EXPECT_EQ(Count("Effect hit_flash Lit "), 1u) << m_Log.GetString();
    EXPECT_EQ(Count("Warning"), 0u) << m_Log.GetString();
    for (SGraphicObject* e : effects)
        if (e) e->Release();
    foe.Destroy();
}

// Slow frames carry the blow past its end before the fight registers the foe for its bolt: the
// bolt is still thrown from the hero's arm, flies to the foe and reports him where it lands, as on
// a fast machine (settled at once, the slow player saw no bolt).
TEST_F(SampleWorldGlTest, TheBlowsBoltFliesToAFoeRegisteredAfterTheBlow)
{
    SMeshUnit foe;
    std::vector<SGraphicObject*> effects;
    ASSERT_NO_FATAL_FAILURE(PrepareTheBlow(foe, effects));
    g_Hits = HitCalls();
    m_Hero.EnableAllTriggers(true);
    m_Hero.PlayAction("attack", 0, 1, 1.0f, 2, 0, 0, 0, 0);
    Frames(1);
    LongFrame(2000);
    m_Hero.PlayAction("stand", 0, -1, 1.0f, 2, 0, 0, 0, 0);
    Frames(1);
    m_Hero.SetCallBackTrigger("attack", &RecordHit, 9, 0, foe.GetNode(), 0, 1, 1);
    EXPECT_EQ(g_Hits.calls, 0) << "reported before the bolt flew";
    SSceneNode* foeNode = m_pGraphic->FindSceneNode(foe.GetNode());
    ASSERT_NE(foeNode, nullptr);
    const SVector3 foeAt = foeNode->GetBox().GetCenter();
    float firstGap = -1.0f, lastGap = -1.0f;
    for (int i = 0; i < 60 && g_Hits.calls == 0; ++i) {
        Frames(1);
        for (SEffect* bolt : RunningEffects(m_pGraphic, SampleWorld::kBolt)) {
            const SVector3 d = bolt->GetPosition() - foeAt;
            const float gap = std::sqrt(d.x * d.x + d.z * d.z);
            if (firstGap < 0.0f) firstGap = gap;
            lastGap = gap;
        }
    }
    EXPECT_GT(firstGap, 250.0f);
    EXPECT_GE(lastGap, 0.0f);
    EXPECT_LT(lastGap, firstGap * 0.5f) << firstGap;
    ASSERT_EQ(g_Hits.calls, 1) << m_Log.GetString();
    EXPECT_EQ(g_Hits.element[0], 1);
    EXPECT_EQ(g_Hits.notify[0], 1);
    const std::string node = std::to_string(foe.GetNode());
    EXPECT_EQ(Count("Late Notify attack 1 On Node " + node + "\n"), 1u) << m_Log.GetString();
    EXPECT_EQ(Count("Flying Effect hit_bolt Landed On Node " + node + "\n"), 1u) << m_Log.GetString();
    for (SGraphicObject* e : effects)
        if (e) e->Release();
    foe.Destroy();
}

// A slow frame carries the blow past its first hit before the fight registers the foe for it:
// the flash still lands on him and shakes the camera, and he is reported, late.
TEST_F(SampleWorldGlTest, TheBlowsFlashLandsOnAFoeRegisteredAfterItsHitsFrame)
{
    SMeshUnit foe;
    std::vector<SGraphicObject*> effects;
    ASSERT_NO_FATAL_FAILURE(PrepareTheBlow(foe, effects));
    g_Hits = HitCalls();
    m_Hero.EnableAllTriggers(true);
    m_Hero.PlayAction("attack", 0, 1, 1.0f, 2, 0, 0, 0, 0);
    Frames(1);
    LongFrame(500);
    m_Hero.SetCallBackTrigger("attack", &RecordHit, 9, 0, foe.GetNode(), 0, 0, 1);
    int shaking = 0, flashes = 0;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        flashes += static_cast<int>(RunningEffects(m_pGraphic, SampleWorld::kFlash).size());
        shaking += m_pGraphic->GetPassCamera()->ActiveShakeCount() > 0 ? 1 : 0;
    }
    const std::string node = std::to_string(foe.GetNode());
    EXPECT_EQ(Count("Late Notify attack 0 On Node " + node + "\n"), 1u) << m_Log.GetString();
    EXPECT_EQ(Count("Beaten Effect hit_flash On Node " + node + "\n"), 1u) << m_Log.GetString();
    EXPECT_GT(flashes, 0);
    EXPECT_GT(shaking, 0);
    EXPECT_EQ(g_Hits.calls, 1) << m_Log.GetString();
    for (SGraphicObject* e : effects)
        if (e) e->Release();
    foe.Destroy();
}

// The blow's blade: the attack's streamer hangs a ribbon between the shoulder and the arm whose
// band follows the two bones through the swing, beside the hero.
TEST_F(SampleWorldGlTest, TheBlowsBladeTrailsItsRibbonThroughTheSwing)
{
    EnterTheMeadow();
    SSceneNode* heroNode = m_pGraphic->FindSceneNode(m_Hero.GetNode());
    ASSERT_TRUE(heroNode && heroNode->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance)));
    SSkeletalInstance* hero = static_cast<SSkeletalInstance*>(heroNode);
    m_Hero.EnableAllTriggers(true);
    m_Hero.PlayAction("attack", 0, 1, 1.0f, 2, 0, 0, 0, 0);
    size_t points = 0;
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 16; ++i) {
        Frames(1);
        for (const auto& attached : hero->GetAttachedNodes()) {
            SSceneNode* node = attached.first;
            if (!node || !node->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect))) continue;
            SEffect* effect = static_cast<SEffect*>(node);
            for (int e = 0; e < effect->GetEmitterCount(); ++e) {
                SParticleEmitter* emitter = effect->GetEmitter(e);
                if (!emitter || !emitter->IsKindOf(&ZNV_RUNTIME_CLASS(SRibbonEmitter))) continue;
                const SRibbonEmitter* ribbon = static_cast<SRibbonEmitter*>(emitter);
                points = std::max(points, ribbon->m_RibbonPoints.size());
                for (const SRibbonPoint& p : ribbon->m_RibbonPoints) {
                    // From the right shoulder, a blade's length long (as the arm swings, the
                    // tip's bone turns about a point beside the base's), at the hero.
                    const SVector3 d = p.m_Base - hero->GetPosition();
                    EXPECT_LT(std::sqrt(d.x * d.x + d.z * d.z), 80.0f);
                    EXPECT_GE(p.m_Distance, 70.0f);
                    EXPECT_LE(p.m_Distance, 82.0f);
                    lowest = std::min(lowest, p.m_Base.z);
                    highest = std::max(highest, p.m_Base.z);
                }
            }
        }
    }
    EXPECT_GE(points, 4u);
    // The lean of the blow sweeps the band's base along.
    EXPECT_GT(highest - lowest, 20.0f);
    EXPECT_EQ(Count("Ribbon From Bip01 Spine To Bip01 R UpperArm"), 1u) << m_Log.GetString();
    EXPECT_EQ(Count("Warning"), 0u) << m_Log.GetString();
}

// The blade's band as the blow swings: the striking arm sweeps it across the view beside the
// hero, drawn in its own violet over the meadow (none of which shows before the blow).
TEST_F(SampleWorldGlTest, TheBlowsBladeSweepsItsBandAcrossTheView)
{
    EnterTheMeadow();
    EXPECT_EQ(NearCount(40, 22, 62, 53, SampleWorld::kBladeColour, 48), 0);
    m_Hero.EnableAllTriggers(true);
    m_Hero.PlayAction("attack", 0, 1, 1.0f, 2, 0, 0, 0, 0);
    int most = 0;
    for (int i = 0; i < 16; ++i) {
        Frames(1);
        most = std::max(most, NearCount(40, 22, 62, 53, SampleWorld::kBladeColour, 48));
    }
    EXPECT_GE(most, 300);
}

// The blow's arm span: the attack's effect trigger hangs a band from the left upper arm to the
// right one over the hero's shoulders; the bone-span facing stretches it from bone to bone as the
// striking arm swings, in its own blue (none of which shows before the blow or after it).
TEST_F(SampleWorldGlTest, TheBlowsArmSpanRunsFromArmToArmOverTheShoulders)
{
    EnterTheMeadow();
    SSceneNode* heroNode = m_pGraphic->FindSceneNode(m_Hero.GetNode());
    ASSERT_TRUE(heroNode && heroNode->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance)));
    SSkeletalInstance* hero = static_cast<SSkeletalInstance*>(heroNode);
    EXPECT_EQ(NearCount(30, 5, 70, 60, SampleWorld::kArmSpanColour, 48), 0);
    const std::string line = ArmSpanLine();
    StrikeUntilTheArmSpanShows(line);
    if (HasFatalFailure()) return;
    const size_t before = Count(line);
    Frames(40);
    EXPECT_EQ(NearCount(30, 5, 70, 60, SampleWorld::kArmSpanColour, 48), 0);
    m_Hero.PlayAction("attack", 0, 1, 1.0f, 2, 0, 0, 0, 0);
    int most = 0, shown = 0, spans = 0;
    for (int i = 0; i < 16; ++i) {
        Frames(1);
        const int n = NearCount(30, 5, 70, 60, SampleWorld::kArmSpanColour, 48);
        most = std::max(most, n);
        shown += n >= 40 ? 1 : 0;
        for (const auto& attached : hero->GetAttachedNodes()) {
            SSceneNode* node = attached.first;
            if (!node || !node->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect))) continue;
            const SEffect* effect = static_cast<SEffect*>(node);
            const char* res = effect->GetEffectResName();
            if (!res || std::strcmp(res, SampleWorld::kArmSpan) != 0) continue;
            ++spans;
            EXPECT_EQ(effect->m_strAttachName, SampleWorld::kArmSpanFrom);
            EXPECT_EQ(effect->m_strAttachParam, SampleWorld::kHitBone);
        }
    }
    EXPECT_GT(spans, 0);
    // Longer as the striking arm swings out, and there in every frame from its start.
    EXPECT_GE(most, 150);
    EXPECT_GE(shown, 10);
    // One line for the measured blow's band.
    EXPECT_EQ(Count(line), before + 1) << m_Log.GetString();
    Frames(40);
    EXPECT_EQ(NearCount(30, 5, 70, 60, SampleWorld::kArmSpanColour, 48), 0);
    EXPECT_EQ(Count("Warning"), 0u) << m_Log.GetString();
}

// A frame long enough to carry the blow past its band's whole window (or past the whole blow)
// still builds the band once, from arm to arm, for the frame that covers it.
TEST_F(SampleWorldGlTest, ALongFrameOverTheBlowStillBuildsItsArmSpan)
{
    EnterTheMeadow();
    const std::string line = ArmSpanLine();
    StrikeUntilTheArmSpanShows(line);
    if (HasFatalFailure()) return;
    for (int longMs : {600, 1200}) {
        Frames(40);
        const size_t before = Count(line);
        m_Hero.PlayAction("attack", 0, 1, 1.0f, 2, 0, 0, 0, 0);
        Frames(1);
        LongFrame(longMs);
        Frames(3);
        EXPECT_EQ(Count(line), before + 1) << longMs;
    }
}

// The run's phantom triggers leave a fading copy of the runner as each foot lands; each goes
// once its time is up.
TEST_F(SampleWorldGlTest, TheRunLeavesFadingCopiesOfTheRunner)
{
    EnterTheMeadow();
    SSceneNode* node = m_pGraphic->FindSceneNode(m_Hero.GetNode());
    ASSERT_TRUE(node && node->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance)));
    SSkeletalInstance* hero = static_cast<SSkeletalInstance*>(node);
    EXPECT_TRUE(hero->m_Afterimages.empty());
    m_Hero.EnableAllTriggers(true);
    m_Hero.PlayAction("run", 0, -1, 1.0f, 2, 0, 0, 0, 0);
    size_t most = 0;
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        most = std::max(most, hero->m_Afterimages.size());
        for (const SAfterimage& a : hero->m_Afterimages) EXPECT_LE(a.m_fAge, SampleWorld::kPhantomSeconds + 0.05f);
    }
    EXPECT_GE(most, 1u);
    EXPECT_GE(Count("Afterimage Of Node " + std::to_string(m_Hero.GetNode()) + "\n"), 1u) << m_Log.GetString();
    m_Hero.PlayAction("stand", 0, -1, 1.0f, 2, 0, 0, 0, 0);
    Frames(25);
    EXPECT_TRUE(hero->m_Afterimages.empty());
}

TEST_F(SampleWorldGlTest, TheBlowLeavesItsMarkOnTheGroundUnderTheHero)
{
    EnterTheMeadow();
    SSceneNode* hero = m_pGraphic->FindSceneNode(m_Hero.GetNode());
    ASSERT_NE(hero, nullptr);
    SOctreeSceneManager* scene = hero->GetScene();
    ASSERT_NE(scene, nullptr);
    const int32_t since = SObject::NewObjectID();
    Attack();
    // The sparkle made as the blow landed, where the ground lies under the hero's feet.
    SSceneNode* mark = nullptr;
    for (int32_t id = since + 1; id < since + 400 && mark == nullptr; ++id) {
        SSceneNode* n = scene->FindSceneNode(id);
        if (n && n->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect)) && n->GetAttachedTo() == nullptr &&
            static_cast<SEffect*>(n)->GetEffectResName() &&
            std::strcmp(static_cast<SEffect*>(n)->GetEffectResName(), SampleWorld::kEffect) == 0)
            mark = n;
    }
    ASSERT_NE(mark, nullptr) << m_Log.GetString();
    const SVector3 feet = hero->GetWorldMatrix().GetTranslation();
    EXPECT_NEAR(mark->GetPosition().x, feet.x, 1.0f);
    EXPECT_NEAR(mark->GetPosition().z, feet.z, 1.0f);
    EXPECT_NEAR(mark->GetPosition().y, feet.y, 5.0f);  // the hero stands on that ground
    EXPECT_STREQ(static_cast<SEffect*>(mark)->GetEffectResName(), SampleWorld::kEffect);
    EXPECT_EQ(Count("Warning"), 0u) << m_Log.GetString();
}

TEST_F(SampleWorldGlTest, TheFightIsSeenThroughTheMapsCameraTrack)
{
    EnterTheMeadow();
    SCameraAction* track = MapTrack(SampleWorld::kFightTrack);
    ASSERT_NE(track, nullptr) << m_Log.GetString();
    ASSERT_GE(track->GetKeyPointCount(), 1);
    const SVector3 pose = track->GetKeyPoint(0)->GetPosition();
    // What the combat camera asks for before the fight's focus is followed: the map's track played
    // around a fight at the map's centre spawn, which stands where the track was laid out.
    const SLogicVectorBase none{0, 0, 0};
    const SLogicVectorBase centre{SampleWorld::kFightX, SampleWorld::kFightY, SampleWorld::kFightFocusRise};
    SClientCamera::PlayFreeCurve(SampleWorld::kMap, SampleWorld::kFightTrack, 0, 1, centre, none, centre, none, 0, 0);
    Frames(5);
    EXPECT_EQ(Count("Play Curve Failed"), 0u) << m_Log.GetString();
    const SVector3 at = m_pGraphic->GetMainCamera()->GetPosition(0);
    EXPECT_NEAR(at.x, pose.x, 1.0f);
    EXPECT_NEAR(at.y, pose.y, 1.0f);
    EXPECT_NEAR(at.z, pose.z, 1.0f);
    // A track the map does not have is the one clear line.
    SClientCamera::PlayFreeCurve(SampleWorld::kMap, "no_such_track", 0, 0, none, none, none, none, 0, 0);
    Frames(1);
    EXPECT_EQ(Count("Play Curve Failed"), 1u) << m_Log.GetString();
}

// A fighter's act draws the fight's camera in toward the fight's focus: a character with nothing
// to draw, raised over the middle of the fighting ground. The track, laid out around a fight at
// the map's centre spawn, is played around the focus of a fight there or elsewhere, and closes in
// on where the focus stands, the fighters on both sides of it still in the frame.
TEST_F(SampleWorldGlTest, TheFightsCameraDrawnInOnItsFocusKeepsBothFightersInView)
{
    m_pGraphic->SetNodeCallback(&SRepresentUnitNotify);
    EnterTheMeadow();
    SMeshUnit foe;
    SMeshUnit focus;
    ASSERT_TRUE(foe.Create(0, nullptr, 1));
    ASSERT_TRUE(focus.Create(0, nullptr, 1));
    foe.SetAnimationRes(0, SampleWorld::kCharacter);
    focus.SetVisible(0, 1);
    const SLogicVectorBase laidOut{SampleWorld::kFightX, SampleWorld::kFightY, SampleWorld::kFightFocusRise};
    const SLogicVectorBase none{0, 0, 0};
    std::vector<SVector3> offsets;
    for (const SLogicVectorBase& centre : {laidOut, SLogicVectorBase{laidOut.x - 600, laidOut.y - 500, laidOut.z}}) {
        m_Hero.SetPos(centre.x - 402, centre.y, 0);
        foe.SetPos(centre.x + 401, centre.y, 0);
        focus.SetPos(centre.x, centre.y, centre.z);
        for (SMeshUnit* unit : {&m_Hero, &foe}) unit->PlayAction("stand", 0, -1, 1.0f, 2, 0, 0, 0, 0);
        FramesUntilSettled();
        SClientCamera& camera = SGetClientScene().Camera();
        camera.SetControlModel(SClientCamera::kModelFree);
        SClientCamera::PlayFreeCurve(SampleWorld::kMap, SampleWorld::kFightTrack, 0, 1, laidOut, none, centre, none, 0,
                                     0);
        camera.SetFocus(&focus, 0);
        // As far in as an act of fighters 800 apart draws it: the fight's camera scale (0.8) times
        // their distance over 1000.
        SClientCamera::ChangeFreeCurveScale(0, 0.64f, 0);
        Frames(10);
        ASSERT_NE(m_Hero.GetHandle(), 0u);
        ASSERT_NE(foe.GetHandle(), 0u);
        const SVector3 cam = m_pGraphic->GetMainCamera()->GetPosition(0);
        const SVector3 middle = m_pGraphic->LogicToEnginePosOrZero(centre);
        EXPECT_LT((cam - middle).Length(), 1000.0f)
            << "fight at " << centre.x << "," << centre.y << "; camera at " << cam.x << " " << cam.y << " " << cam.z;
        offsets.push_back(cam - middle);
        for (SMeshUnit* unit : {&m_Hero, &foe}) {
            const SVector3 feet =
                m_pGraphic->LogicToEnginePosOrZero(m_pGraphic->GetSceneNodeLogicPos(unit->GetHandle()));
            for (const SVector3& p : {feet, feet + SVector3(0, 150, 0)}) {
                const SVector3 at = SViewport::WorldToScreen(m_pGraphic->GetMainViewport(), p);
                EXPECT_TRUE(at.x > 0 && at.x < 1136 && at.y > 0 && at.y < 640)
                    << "fight at " << centre.x << "," << centre.y << ": node " << unit->GetNode() << " height "
                    << p.y - feet.y << " drawn at " << at.x << "," << at.y << "; camera at " << cam.x << " " << cam.y
                    << " " << cam.z;
            }
        }
    }
    // Wherever the fight forms, the camera sees it from the same place.
    ASSERT_EQ(offsets.size(), 2u);
    EXPECT_LT((offsets[1] - offsets[0]).Length(), 2.0f) << offsets[0].x << " " << offsets[0].y << " " << offsets[0].z
                                                         << " / " << offsets[1].x << " " << offsets[1].y << " "
                                                         << offsets[1].z;
    foe.Destroy();
    focus.Destroy();
}

// The session's fight under the map's track: the role's fighter on its side of the fighting
// ground, the foe on the other, nearer the camera. A tap picks the one drawn under it, as the
// camera shows them: the far fighter right of the middle, the near foe left of it.
TEST_F(SampleWorldGlTest, ATapInTheFightPicksTheFighterTheTrackShowsThere)
{
    // The client core's node notification: units learn their engine handles, as picks need.
    m_pGraphic->SetNodeCallback(&SRepresentUnitNotify);
    EnterTheMeadow();
    SMeshUnit foe;
    ASSERT_TRUE(foe.Create(0, nullptr, 1));
    foe.SetAnimationRes(0, SampleWorld::kCharacter);
    m_Hero.SetPos(2798, 3600, 0);
    foe.SetPos(3601, 3600, 0);
    for (SMeshUnit* unit : {&m_Hero, &foe}) {
        unit->PlayAction("stand", 0, -1, 1.0f, 2, 0, 0, 0, 0);
        unit->SetPickFlags(2);
    }
    // Settled first: the track runs on the frames' clock, and a slow load must not run it out.
    FramesUntilSettled();
    SCameraAction* track = MapTrack(SampleWorld::kFightTrack);
    ASSERT_NE(track, nullptr) << m_Log.GetString();
    const SVector3 pose = track->GetKeyPoint(0)->GetPosition();
    // As the fight's camera starts out: the track played around the fight at the map's centre
    // spawn, before its focus is followed.
    SClientCamera& camera = SGetClientScene().Camera();
    camera.SetControlModel(SClientCamera::kModelFree);
    camera.SetFocus(nullptr, 0);
    const SLogicVectorBase none{0, 0, 0};
    const SLogicVectorBase centre{SampleWorld::kFightX, SampleWorld::kFightY, SampleWorld::kFightFocusRise};
    SClientCamera::PlayFreeCurve(SampleWorld::kMap, SampleWorld::kFightTrack, 0, 1, centre, none, centre, none, 0, 0);
    // The camera stands on the track's pose once the engine ran the command.
    auto onTrack = [&] { return (m_pGraphic->GetMainCamera()->GetPosition(0) - pose).Length() < 1.0f; };
    for (int i = 0; i < 200 && !onTrack(); ++i) Frames(1);
    SViewController* view = m_pGraphic->GetViewController();
    ASSERT_TRUE(onTrack()) << "map loaded " << m_pGraphic->IsCurrentMapLoaded() << ", track playing "
                           << (view && view->GetCurrentCurveAction() != nullptr) << "\n" << m_Log.GetString();
    ASSERT_NE(m_Hero.GetHandle(), 0u);
    ASSERT_NE(foe.GetHandle(), 0u);
    struct Tap {
        int32_t x, y;
        SMeshUnit* unit;
    };
    // Pixels of the 1136x640 frame: the session's tap on the foe (view point 154, 170) and the
    // place right of the middle where the role's own fighter stands.
    for (const Tap& tap : {Tap{308, 340, &foe}, Tap{768, 280, &m_Hero}}) {
        SPickResult hit{};
        ASSERT_TRUE(SPickSceneUnits(2, tap.x, tap.y, &hit, 0, 1, nullptr));
        EXPECT_EQ(hit.nKind, 0) << tap.x << "," << tap.y;
        EXPECT_EQ(hit.nNodeID, tap.unit->GetNode()) << tap.x << "," << tap.y;
        // The pick and the frame agree: the fighter's feet project near the tap's column.
        const SVector3 feet = SViewport::WorldToScreen(m_pGraphic->GetMainViewport(),
                                                       m_pGraphic->LogicToEnginePosOrZero(m_pGraphic->GetSceneNodeLogicPos(tap.unit->GetHandle())));
        const SVector3 cam = m_pGraphic->GetMainCamera()->GetPosition(0);
        EXPECT_NEAR(feet.x, float(tap.x), 40.0f) << tap.x << "," << tap.y << "; camera at " << cam.x << " " << cam.y << " "
                                                 << cam.z << "\n" << m_Log.GetString();
    }
    foe.Destroy();
}

// Another character standing left of the hero, as one player's sees another's, is picked by a tap
// on his drawn body whichever way he faces: a figure seen from the side shows the depth of its
// skin, though its joints all lie in its frontal plane.
TEST_F(SampleWorldGlTest, ATapOnTheBodyOfACharacterPicksHimWhicheverWayHeFaces)
{
    m_pGraphic->SetNodeCallback(&SRepresentUnitNotify);
    EnterTheMeadow();
    SMeshUnit other;
    ASSERT_TRUE(other.Create(0, nullptr, 1));
    other.SetAnimationRes(0, SampleWorld::kCharacter);
    other.SetPos(SampleWorld::kStartX - 300, SampleWorld::kStartY, SampleWorld::kStartHeight);
    other.PlayAction("stand", 0, -1, 1.0f, 2, 0, 0, 0, 0);
    other.SetPickFlags(2);
    for (const int32_t yaw : {0, 90, 180, 270}) {
        other.SetRotation(yaw, 0, 0);
        FramesUntilSettled();
        ASSERT_NE(other.GetHandle(), 0u);
        const SVector3 feet = m_pGraphic->LogicToEnginePosOrZero(m_pGraphic->GetSceneNodeLogicPos(other.GetHandle()));
        // Points of his tunic at the waist, inside the skin (60 across, 36 deep) whichever way
        // he faces, beside his spine.
        for (const SVector3& aside : {SVector3(12, 0, 0), SVector3(-12, 0, 0), SVector3(0, 0, 12), SVector3(0, 0, -12)}) {
            const SVector3 at = SViewport::WorldToScreen(m_pGraphic->GetMainViewport(), feet + aside + SVector3(0, 100, 0));
            SPickResult hit{};
            ASSERT_TRUE(SPickSceneUnits(2, int32_t(at.x), int32_t(at.y), &hit, 0, 1, nullptr));
            EXPECT_EQ(hit.nKind, 0) << "facing " << yaw << ", tap at " << at.x << "," << at.y;
            EXPECT_EQ(hit.nNodeID, other.GetNode()) << "facing " << yaw << ", tap at " << at.x << "," << at.y;
        }
    }
    other.Destroy();
}

namespace {

// The program's scene batches, made only once the loader thread has read the map tracks: the views
// are made after the tracks, as on a machine where the loader's first read outruns the start-up.
SSceneBatchesFun s_pfnProgramSceneBatches = nullptr;

void SceneBatchesAfterTheTracks(SSceneBatches& batches)
{
    SGraphic* graphic = SGraphic::Instance();
    for (int i = 0; i < 60000 && graphic && !graphic->FindMapCameraAction(SampleWorld::kMap, SampleWorld::kFightTrack); ++i)
        SSleepMs(1);
    s_pfnProgramSceneBatches(batches);
}

}  // namespace

class SampleWorldTracksFirstGlTest : public SampleWorldGlTest {
protected:
    void SetUp() override
    {
        s_pfnProgramSceneBatches = m_Parts.pfnCreateSceneBatches;
        m_Parts.pfnCreateSceneBatches = &SceneBatchesAfterTheTracks;
        Start(nullptr);
    }
};

// The fight's track turns the view as its key says, however early the loader read it: a track the
// start-up readied before the camera existed looked straight north from the track's place.
TEST_F(SampleWorldTracksFirstGlTest, TheFightTrackTurnsTheViewAsItsKeySays)
{
    EnterTheMeadow();
    SCameraAction* track = MapTrack(SampleWorld::kFightTrack);
    ASSERT_NE(track, nullptr) << m_Log.GetString();
    const SVector3 pose = track->GetKeyPoint(0)->GetPosition();
    const SVector3 want = track->GetKeyPoint(0)->GetRotation() * SVector3(0, 0, 1);
    const SLogicVectorBase none{0, 0, 0};
    SClientCamera::PlayFreeCurve(SampleWorld::kMap, SampleWorld::kFightTrack, 0, 0, none, none, none, none, 0, 0);
    Frames(5);
    SCamera* camera = m_pGraphic->GetMainCamera();
    EXPECT_LT((camera->GetPosition(0) - pose).Length(), 1.0f);
    const SVector3 look = camera->GetOrientation(0) * SVector3(0, 0, 1);
    EXPECT_GT(look.Dot(want), 0.999f) << "looking " << look.x << " " << look.y << " " << look.z << ", the key " << want.x
                                      << " " << want.y << " " << want.z;
}

TEST_F(SampleWorldGlTest, TheStonesBlockLineChecksAcrossThem)
{
    EnterTheMeadow();
    EXPECT_EQ(Count("Map meadow Collision Objects: 5\n"), 1u) << m_Log.GetString();
    // The logic's road: the map's navigation world by name, queried in logic units (x, y across
    // the map, height up; logic y runs against engine z).
    INavigation* nav = m_pGraphic->LoadNavigation(SampleWorld::kMap);
    ASSERT_NE(nav, nullptr);
    const float c = SampleWorld::kSize * 0.5f;
    const int32_t x = int32_t(c + SampleWorld::kStone[0]), y = int32_t(SampleWorld::kSize - (c + SampleWorld::kStone[1]));
    SLogicVectorBase hit{0, 0, 0};
    // A line at knee height through the first stone stops at its near face.
    EXPECT_EQ(nav->LineCheck(SLogicVectorBase{x - 300, y, 50}, SLogicVectorBase{x + 300, y, 50}, &hit), 0);
    EXPECT_NEAR(hit.x, x - 60, 2);
    EXPECT_NEAR(hit.y, y, 2);
    // Above the stone, and beside it, the line is free.
    EXPECT_EQ(nav->LineCheck(SLogicVectorBase{x - 300, y, 150}, SLogicVectorBase{x + 300, y, 150}, &hit), 1);
    EXPECT_EQ(nav->LineCheck(SLogicVectorBase{x - 300, y + 200, 50}, SLogicVectorBase{x + 300, y + 200, 50}, &hit), 1);
    // A point inside the stone is inside an object.
    SNavResult inside;
    EXPECT_EQ(nav->CheckPosition(SLogicVectorBase{x, y, 50}, &inside), 2);
    m_pGraphic->ReleaseNavigation(nav);
}

namespace {

// A disk that is slow, then one that never answers, for the hero's files.
std::atomic<bool> s_bHeroStuck{false};

bool IsHeroFile(const char* path) { return std::strstr(path, "Animation/hero") != nullptr; }

void SlowHeroFiles(const char* path)
{
    if (IsHeroFile(path)) SSleepMs(1000);
}

void StuckHeroFiles(const char* path)
{
    while (IsHeroFile(path) && s_bHeroStuck.load()) SSleepMs(5);
}

}  // namespace

TEST_F(SampleWorldGlTest, TheStoneBeamStopsAtTheStoneTheLineCheckFinds)
{
    EnterTheMeadow();
    SEffect* effect = MapNode<SEffect>(SampleWorld::kBeam);
    ASSERT_NE(effect, nullptr);
    // The beam is laid once its effect loaded and its one particle lives.
    auto laid = [&]() -> SBeamEmitter* {
        if (!effect->IsLoaded() || effect->GetEmitterCount() != 2) return nullptr;
        SParticleEmitter* e = effect->GetEmitter(0);
        if (!e->IsKindOf(&ZNV_RUNTIME_CLASS(SBeamEmitter))) return nullptr;
        SBeamEmitter* b = static_cast<SBeamEmitter*>(e);
        return b->HasBeams() && !b->m_Particles.empty() && (b->m_Particles[0].m_Flags & SParticle::FLAG_ALIVE) ? b : nullptr;
    };
    SBeamEmitter* beam = nullptr;
    for (int i = 0; i < 3000 && !(beam = laid()); ++i) {
        Frames(1);
        SSleepMs(1);
    }
    ASSERT_NE(beam, nullptr) << m_Log.GetString();
    const float c = SampleWorld::kSize * 0.5f;
    const SVector3 start(c + SampleWorld::kStone[0], SampleWorld::kBeamHeight, c + SampleWorld::kStone[1] - SampleWorld::kBeamBack);
    const SVector3 end = beam->BeamPoints(0)[beam->m_PointCount - 1].XYZ();
    // Not the whole length: the stone's near face, 60 units before its centre.
    EXPECT_NEAR(end.x, start.x, 2.0f);
    EXPECT_NEAR(end.z, c + SampleWorld::kStone[1] - 60.0f, 2.0f) << end.z - start.z;
    EXPECT_NEAR(beam->BeamPoints(0)[0].z, start.z, 2.0f);
    // The facade's line check is the world's: beside the stone nothing stops a line.
    SVector3 hit;
    EXPECT_EQ(m_pGraphic->LineCheck(start, start + SVector3(0, 0, SampleWorld::kBeamLength), &hit), 1);
    EXPECT_EQ(m_pGraphic->LineCheck(start + SVector3(300, 0, 0), start + SVector3(300, 0, SampleWorld::kBeamLength), &hit), 0);
    // The pebbles thrown at the stone bounce off its face: one has bounced, none got past it.
    SParticleEmitter* pebbles = effect->GetEmitter(1);
    int bounced = 0;
    for (int i = 0; i < 3000 && bounced == 0; ++i) {
        Frames(1);
        SSleepMs(1);
        for (const SParticle& p : pebbles->m_Particles) {
            if (!(p.m_Flags & SParticle::FLAG_ALIVE)) continue;
            bounced += p.m_BounceCount > 0 ? 1 : 0;
            EXPECT_LT(p.m_Position.z, c + SampleWorld::kStone[1] - 59.0f) << i;
        }
    }
    EXPECT_GT(bounced, 0);
}

TEST_F(SampleWorldGlTest, TheLineCheckMeetsTheMeadowFromAbove)
{
    EnterTheMeadow();
    SSceneNode* hero = m_pGraphic->FindSceneNode(m_Hero.GetNode());
    ASSERT_NE(hero, nullptr);
    const SVector3 feet = hero->GetWorldMatrix().GetTranslation();
    // What falls onto the ground stops on it (sparks bounce there); a line well above it meets nothing.
    SVector3 hit;
    ASSERT_EQ(m_pGraphic->LineCheck(feet + SVector3(0, 500, 0), feet - SVector3(0, 500, 0), &hit), 1);
    EXPECT_NEAR(hit.y, feet.y, 5.0f);
    EXPECT_NEAR(hit.x, feet.x, 1.0f);
    EXPECT_EQ(m_pGraphic->LineCheck(feet + SVector3(-100, 300, 0), feet + SVector3(100, 300, 0), &hit), 0);
}

TEST_F(SampleWorldGlTest, ThePebblesClickAsTheyMeetTheStone)
{
    ASSERT_NO_FATAL_FAILURE(StartAudio());
    EnterTheMeadow();
    const std::string click = std::string("Sound channel started ") + SampleWorld::kPebble;
    for (int i = 0; i < 3000 && Count(click) == 0; ++i) {
        Frames(1);
        SSleepMs(1);
    }
    EXPECT_GE(Count(click), 1u) << m_Log.GetString();
    EXPECT_EQ(Count("Warning"), 0u) << m_Log.GetString();
}

TEST_F(SampleWorldGlTest, TheFirstFrameAfterTheSceneLoadedShowsTheHeroItsFilesCameLate)
{
    SFileAsynLoader::SetReadHook(&SlowHeroFiles);
    PlaceTheHero();
    std::string failure;
    const SSceneLoadWait::State state = FramesUntilLoaded(600000, &failure);
    SFileAsynLoader::SetReadHook(nullptr);
    ASSERT_EQ(state, SSceneLoadWait::DONE) << failure;
    Frames(1);
    EXPECT_TRUE(PixelNear(Pixel(50, 4), 0x64C8FF, 48)) << std::hex << Pixel(50, 4);
    EXPECT_TRUE(PixelNear(Pixel(85, 90), 0x4C8C34, 64)) << std::hex << Pixel(85, 90);
    EXPECT_GE(Unlike(46, 30, 54, 56, {0x4C8C34, 0x8A9E56, 0xC8B078}, 48), 400);
    EXPECT_EQ(Count("Warning"), 0u) << m_Log.GetString();
}

// The world is settled for a capture once its camera stands: a track that carries the camera away
// keeps a wait that asks for the camera at rest until the camera arrives.
TEST_F(SampleWorldGlTest, AWaitForTheCameraAtRestLastsWhileTheCameraMoves)
{
    EnterTheMeadow();
    EXPECT_FALSE(m_pGraphic->IsCameraMoving()) << "the follow camera settled on the standing hero";
    SSceneLoadWait atRest(60000, true);
    EXPECT_EQ(atRest.Poll(*m_pGraphic), SSceneLoadWait::LOADING) << "no whole frame ran since the mark";
    Frames(2);
    EXPECT_EQ(atRest.Poll(*m_pGraphic), SSceneLoadWait::DONE);
    // The view turned slowly round the hero, as the control's turn-back does.
    m_pGraphic->YawCamera(180, 100.0f);
    Frames(3);
    EXPECT_TRUE(m_pGraphic->IsCameraMoving());
    SSceneLoadWait moving(60000, true);
    SSceneLoadWait loadsOnly(60000);
    EXPECT_EQ(moving.Poll(*m_pGraphic), SSceneLoadWait::LOADING);
    EXPECT_EQ(loadsOnly.Poll(*m_pGraphic), SSceneLoadWait::LOADING) << "the mark's frame";
    Frames(2);
    EXPECT_EQ(loadsOnly.Poll(*m_pGraphic), SSceneLoadWait::DONE);
    EXPECT_EQ(moving.Poll(*m_pGraphic), SSceneLoadWait::LOADING);
    int frames = 0;
    while (moving.Poll(*m_pGraphic) == SSceneLoadWait::LOADING && frames < 200) {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(moving.Poll(*m_pGraphic), SSceneLoadWait::DONE);
    EXPECT_GT(frames, 5) << "the turn took its time";
    EXPECT_FALSE(m_pGraphic->IsCameraMoving());
    // The hero fading in: the view is not settled until he stands whole.
    m_pGraphic->SetSceneNodeVisible(m_Hero.GetNode(), 1, 1);
    SSceneLoadWait fading(60000, true);
    frames = 0;
    std::string what;
    while (fading.Poll(*m_pGraphic) == SSceneLoadWait::LOADING && frames < 200) {
        if (frames == 2) {
            EXPECT_TRUE(m_pGraphic->IsNodeFading(&what));
        }
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(fading.Poll(*m_pGraphic), SSceneLoadWait::DONE);
    EXPECT_GT(frames, 5) << "the fade took its time";
    EXPECT_FALSE(what.empty());
    EXPECT_FALSE(m_pGraphic->IsNodeFading(nullptr));
}

TEST_F(SampleWorldGlTest, ALoadThatNeverEndsFailsTheWaitNamingIt)
{
    s_bHeroStuck = true;
    SFileAsynLoader::SetReadHook(&StuckHeroFiles);
    PlaceTheHero();
    std::string failure;
    const SSceneLoadWait::State state = FramesUntilLoaded(2000, &failure);
    std::string what;
    const bool loading = m_pGraphic->IsSceneLoading(&what);
    // The disk answers again: the loader thread can stop with the facade.
    s_bHeroStuck = false;
    SFileAsynLoader::SetReadHook(nullptr);
    EXPECT_EQ(state, SSceneLoadWait::TIMED_OUT);
    EXPECT_TRUE(loading);
    EXPECT_NE(failure.find("still loading after 2000 ms without a load ending: Animation/hero."), std::string::npos) << failure;
    EXPECT_NE(what.find("Animation/hero."), std::string::npos) << what;
}

namespace {

// The sample world with the facade's UI renderer, as the program makes it: the head plates the
// interface's billboards record are drawn by it over the characters.
class SampleWorldUiGlTest : public SampleWorldGlTest {
protected:
    // The sample interface's UI manager over the facade's UI renderer, its root sheet made.
    std::unique_ptr<SUIManager> StartInterface(znvtest::UiDataRoot& root, SStrOutput& uiLog)
    {
        auto mgr = std::make_unique<SUIManager>(znvtest::UiScriptLinks());
        const SUIStartSettings settings =
            znvtest::UiStartSettings(&uiLog, m_pGraphic->GetUiRenderer(), root.Lua(), m_pGraphic, kWidth, kHeight);
        if (SStartUIManager(*mgr, settings, "") != SUIStartResult::kStarted) return nullptr;
        return mgr;
    }
    static constexpr int kWidth = 1136, kHeight = 640;
};

}  // namespace

// A plate recorded for the hero's node, as the billboards record a window tree: drawn centred over
// the hero's head, clear of his body, wherever the camera that follows him puts him.
TEST_F(SampleWorldUiGlTest, TheHerosHeadPlateStandsOverHisHead)
{
    EnterTheMeadow();
    IUiRenderer* ui = m_pGraphic->GetUiRenderer();
    ASSERT_NE(ui, nullptr);
    const uint32_t plate = ui->NewTextureHandle(), buffer = ui->NewGeomeBufferID();
    SUiVertexRecord quad;
    memset(&quad, 0, sizeof(quad));
    quad.nBufferID = buffer;
    quad.nTexture = SUI_NO_TEXTURE;
    quad.nCount = 6;
    const uint32_t magenta = 0xFFFF00FFu;
    const _SUiVertex a{0, 0, 0, magenta, 0, 0}, b{160, 0, 0, magenta, 1, 0};
    const _SUiVertex c{0, 44, 0, magenta, 0, 1}, d{160, 44, 0, magenta, 1, 1};
    const _SUiVertex corners[6] = {a, b, c, b, d, c};
    memcpy(quad.Vertices, corners, sizeof(corners));
    ui->AddBatchRenderData(&quad);
    ASSERT_EQ(ui->CreateSceneNodeHeadTexture(plate, 160, 44, m_Hero.GetNode(), 0, 3), 1);
    ui->BeginAddRenderTargetQueue(plate, 0, 0);
    ui->AddRenderTargetQueue(plate, buffer);
    ui->EndAddRenderTargetQueue(plate);
    ui->DoRender();
    FramesUntilSettled();
    // The plate's rows and the first row of the hero's tunic in the middle columns.
    const plat::Frame f = m_View.Layer().LatestFrame();
    int plateTop = f.height, plateBottom = -1, plateLeft = f.width, plateRight = -1, tunic = -1;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const uint32_t c = f.PixelRGBA(x, y);
            if (PixelNear(c, 0xFF00FF, 24)) {
                plateTop = std::min(plateTop, y);
                plateBottom = std::max(plateBottom, y);
                plateLeft = std::min(plateLeft, x);
                plateRight = std::max(plateRight, x);
            } else if (tunic < 0 && x > f.width * 46 / 100 && x < f.width * 54 / 100 && (c >> 24) > 0x50 &&
                       ((c >> 16) & 0xFF) < 0x30 && ((c >> 8) & 0xFF) < 0x30) {
                tunic = y;
            }
        }
    ASSERT_GE(plateBottom, 0) << "no plate drawn\n" << m_Log.GetString();
    ASSERT_GE(tunic, 0);
    EXPECT_EQ(plateRight - plateLeft + 1, 160);
    EXPECT_EQ(plateBottom - plateTop + 1, 44);
    EXPECT_NEAR((plateLeft + plateRight) / 2, f.width / 2, f.width / 20) << "centred over the hero";
    // Its foot just over the head (40 of the hero's 190 units above the tunic), not far in the sky.
    EXPECT_LT(plateBottom, tunic);
    EXPECT_GT(plateBottom, tunic - 60) << "plate " << plateTop << "-" << plateBottom << ", tunic from " << tunic;
}

// The sample head plate's window tree with the hero's name, recorded through the billboards as
// the head script records it: the name's light glyphs stand on the plate's dark panel. A label
// too short for its line drops the line whole, and the plate shows no name.
TEST_F(SampleWorldUiGlTest, TheHerosNameStandsOnHisHeadPlate)
{
    EnterTheMeadow();
    // The sample interface's files, its UI manager over the facade's UI renderer.
    znvtest::UiDataRoot root;
    ASSERT_TRUE(root.Written());
    SStrOutput uiLog;
    std::unique_ptr<SUIManager> mgr = StartInterface(root, uiLog);
    ASSERT_NE(mgr, nullptr) << uiLog.GetString();
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    ZGUI::Window* plate = wm.loadWindowLayout("head_info.layout", "t_");
    ASSERT_NE(plate, nullptr) << uiLog.GetString() << root.Log();
    ZGUI::Window* name = wm.getWindow("t_hi_name");
    ASSERT_NE(name, nullptr);
    // What the sample scripts' label helper writes: markup as wide as the label, its lines clipped.
    const int nameWidth = int(name->getPixelSize().d_width);
    name->setProperty("LayoutText", "<Layout w=" + std::to_string(nameWidth) +
                                        " cfl=true><Seg tha=center fs=16><E t=text cn=E8E8E8>Hero</E></Seg></Layout>");
    const ZGUI::Size size = plate->getPixelSize();
    ZGUI::SBillBoard::Instance().UpdateSceneNode(uint32_t(m_Hero.GetNode()), plate, 3, 0,
                                                 uint32_t(size.d_width + 0.5f), uint32_t(size.d_height + 0.5f));
    FramesUntilSettled();
    // The panel's dark blue gives the plate's box; the name lies in its upper half.
    const plat::Frame f = m_View.Layer().LatestFrame();
    int top = f.height, bottom = -1, left = f.width, right = -1;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (PixelNear(f.PixelRGBA(x, y), 0x1C2430, 24)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(bottom, 0) << "no plate drawn\n" << uiLog.GetString();
    int light = 0;
    for (int y = top; y < (top + bottom) / 2; ++y)
        for (int x = left; x <= right; ++x)
            if (PixelNear(f.PixelRGBA(x, y), 0xE8E8E8, 40)) ++light;
    EXPECT_GT(light, 120) << "plate " << left << "," << top << "-" << right << "," << bottom;
    ZGUI::SBillBoard::Instance().DestorySceneNode(uint32_t(m_Hero.GetNode()));
    wm.destroyWindow(plate);
    mgr.reset();
}

// The sample head script's plate over the hero, as its head events record it: as wide as the
// name (so that plates side by side leave each other room), the name's light glyphs on it; with
// the name hidden (a fighter's) and no life bar nothing is drawn; with the life bar only its row.
TEST_F(SampleWorldUiGlTest, TheHeadScriptsPlateHoldsOnlyWhatItShows)
{
    EnterTheMeadow();
    znvtest::UiDataRoot root;
    ASSERT_TRUE(root.Written());
    SStrOutput uiLog;
    std::unique_ptr<SUIManager> mgr = StartInterface(root, uiLog);
    ASSERT_NE(mgr, nullptr) << uiLog.GetString();
    const auto run = [&](const std::string& chunk) {
        if (luaL_dostring(root.Lua(), chunk.c_str()) != 0) {
            ADD_FAILURE() << lua_tostring(root.Lua(), -1) << "\n" << uiLog.GetString() << root.Log();
            lua_pop(root.Lua(), 1);
        }
    };
    run("dofile('./scripts/ui/ui_kit.lua') dofile('./scripts/ui/head_info.lua')");
    run("local wm = ZGUI.WindowManager:getSingleton()\n"
        "Plate = { node = " + std::to_string(m_Hero.GetNode()) + ", prefix = 't_', shown = true,\n"
        "  root = wm:loadWindowLayout('head_info.layout', 't_') }\n"
        "HeadInfo.SetName(Plate, 'Hero') HeadInfo.Render(Plate)");
    // The box of the panel's dark blue, and the light pixels in it.
    struct Box {
        int left, top, right, bottom, light, life, inkLeft, inkRight;
    };
    const auto plate = [&] {
        FramesUntilSettled();
        Frames(20);
        const plat::Frame f = m_View.Layer().LatestFrame();
        Box b{f.width, f.height, -1, -1, 0, 0, f.width, -1};
        // Down to the hero's tunic (his dark boots lie below).
        for (int y = 0; y < f.height * 45 / 100; ++y)
            for (int x = 0; x < f.width; ++x)
                if (PixelNear(f.PixelRGBA(x, y), 0x1C2430, 24)) {
                    b.left = std::min(b.left, x);
                    b.top = std::min(b.top, y);
                    b.right = std::max(b.right, x);
                    b.bottom = std::max(b.bottom, y);
                }
        for (int y = b.top; y <= b.bottom; ++y)
            for (int x = b.left; x <= b.right; ++x) {
                if (PixelNear(f.PixelRGBA(x, y), 0xE8E8E8, 40)) {
                    ++b.light;
                    b.inkLeft = std::min(b.inkLeft, x);
                    b.inkRight = std::max(b.inkRight, x);
                }
                b.life += PixelNear(f.PixelRGBA(x, y), 0xC83228, 40) ? 1 : 0;
            }
        return b;
    };
    const Box named = plate();
    ASSERT_GE(named.bottom, 0) << "no plate drawn\n" << uiLog.GetString();
    EXPECT_GT(named.light, 80);
    // The whole name, not a line cut short: its ink spans most of the plate.
    EXPECT_GT(10 * (named.inkRight - named.inkLeft), 7 * (named.right - named.left))
        << "ink " << named.inkLeft << "-" << named.inkRight << ", plate " << named.left << "-" << named.right;
    // "Hero" at size 16 and its margins: far narrower than the 160 pixels the layout starts at.
    EXPECT_LT(named.right - named.left, 120) << named.left << "-" << named.right;
    EXPECT_GT(named.right - named.left, 40) << named.left << "-" << named.right;
    run("HeadInfo.SetName(Plate, '') HeadInfo.Render(Plate)");
    EXPECT_LT(plate().bottom, 0) << "a plate without name or life bar is drawn";
    run("UiKit.Win('t_hi_life'):setVisible(true) HeadInfo.Render(Plate)");
    const Box bar = plate();
    ASSERT_GE(bar.bottom, 0) << "no life bar's plate drawn";
    EXPECT_LT(bar.bottom - bar.top, (named.bottom - named.top) / 2);
    EXPECT_GT(bar.life, 50);
    EXPECT_EQ(bar.light, 0);
    ZGUI::SBillBoard::Instance().DestorySceneNode(uint32_t(m_Hero.GetNode()));
    mgr.reset();
}

// The selection of a target (what the representation sends for the player's target) lays the
// outline's halo around the hero: the grass beside him turns the halo's bright green while it is
// on, and back once the selection ends.
TEST_F(SampleWorldGlTest, TheTargetsSelectionHalosItsSilhouette)
{
    EnterTheMeadow();
    // Ground lit by the halo's blue green beside the hero's body (his probe in the local run: 46 %
    // to 54 %): green and blue far above what the meadow's grass and path hold.
    const auto halo = [&] {
        const plat::Frame f = m_View.Layer().LatestFrame();
        int n = 0;
        for (int y = f.height * 25 / 100; y < f.height * 60 / 100; ++y)
            for (int x = f.width * 38 / 100; x < f.width * 62 / 100; ++x) {
                const uint32_t c = f.PixelRGBA(x, y);
                const uint32_t r = c >> 24, g = (c >> 16) & 0xFF, b = (c >> 8) & 0xFF;
                n += g > 0xD0 && b > 0x90 && r < 0xA0 ? 1 : 0;
            }
        return n;
    };
    const int before = halo();
    EXPECT_LT(before, 100);
    // The halo rises over 0.3 s of the engine's time: frames run until it shows, bounded.
    m_Hero.SetNodeProperty5(1);
    FramesUntilSettled();
    int on = halo();
    for (int i = 0; i < 500 && on < 400; ++i) {
        Frames(1);
        SSleepMs(2);
        on = halo();
    }
    EXPECT_GE(on, 400) << "before " << before << "\n" << m_Log.GetString();
    m_Hero.SetNodeProperty5(0);
    FramesUntilSettled();
    int off = halo();
    for (int i = 0; i < 500 && off >= 100; ++i) {
        Frames(1);
        SSleepMs(2);
        off = halo();
    }
    EXPECT_LT(off, 100);
}

namespace {

struct BadContent {
    const char* name;
    // Spoils one written file (the current folder is the data root).
    void (*spoil)();
    const char* error;  // the one log line that names the fault
    bool heroShows;     // the character still stands at the centre
    bool shadows = true;  // the level played keeps the dynamic shadow on
    bool attacks = false;  // the hero strikes a blow (with sound)
    bool glade = false;    // the hero stands on the glade, not the meadow
};

void TruncateMap()
{
    const std::string path = std::string("Map/") + SampleWorld::kMap + ".SMap";
    const std::string bytes = ReadAll(path);
    znvcontent::WriteFileBytes(path, bytes.substr(0, bytes.size() / 2));
}

// The grass texture's first level claims four times the bytes it holds.
void OversizeTexture()
{
    const std::string path = "Texture/meadow_grass.STexture";
    std::string bytes = ReadAll(path);
    const std::string level = znvcontent::Le32(64) + znvcontent::Le32(64) + znvcontent::Le32(64 * 64 * 4);
    const size_t at = bytes.find(level);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at + 8, 4, znvcontent::Le32(64 * 64 * 16));
    znvcontent::WriteFileBytes(path, bytes);
}

// The character's configuration hangs a stone on a hand the skeleton does not have.
void AttachToMissingBone()
{
    SSkeletalMeshCFG* cfg = znvcontent::SampleCharacterConfig();
    SSkelMeshAttachedInfo stone;
    stone.m_Name = "stone";
    stone.m_BoneName = "Bip01 R Hand";
    stone.m_ClassName = "SStaticMesh";
    stone.m_ResourceName = "meadow_stone";
    SMeshAttachedDesc group;
    group.m_Name = "OwnerStatic";
    group.m_Infos[SSkelNameCrc("stone")] = stone;
    cfg->m_AttachedDescs[SSkelNameCrc("OwnerStatic")] = group;
    EXPECT_TRUE(znvcontent::SaveResource(cfg));
    cfg->Release();
}

// The blow's sound trigger names a sound that is not there.
void TriggerNamingAMissingSound()
{
    SSkeletalMeshCFG* cfg = znvcontent::SampleCharacterConfig();
    uint32_t count = 0;
    SMeshAnimTrigger** triggers = cfg->FindTriggers("attack", &count);
    ASSERT_GE(count, 1u);
    ASSERT_TRUE(triggers[0]->IsKindOf(&ZNV_RUNTIME_CLASS(SAnimSoundTrigger)));
    static_cast<SAnimSoundTrigger*>(triggers[0])->m_SoundPath = "audio/thud.ogg";
    EXPECT_TRUE(znvcontent::SaveResource(cfg));
    cfg->Release();
}

// The glade's air names its petals as weather, and their effect file is gone.
void VolumeNamingAMissingWeatherEffect()
{
    const std::string path = std::string("Effect/") + SampleWorld::kPetals + ".SEffect";
    ASSERT_EQ(std::remove(path.c_str()), 0) << path;
}

// The quality file knows only a renderer this machine does not have: the device names the section
// it looked for, keeps the built-in levels (no shadow) and draws the rest.
void CardForAnotherRenderer()
{
    EXPECT_TRUE(znvcontent::WriteGpuCard("PowerVR SGX 535_IOS", nullptr));
    EXPECT_EQ(ReadAll(znvcontent::kGpuCardPath).find("[powervrsgx535_ios]"), 0u);
}

}  // namespace

// The file is spoiled before the engine starts, as a player's data would be.
class BadContentGlTest : public SampleWorldGlTest, public ::testing::WithParamInterface<BadContent> {
protected:
    void SetUp() override { Start(GetParam().spoil); }
};

TEST_P(BadContentGlTest, OneClearErrorAndTheRestDrawn)
{
    if (GetParam().attacks) {
        ASSERT_NO_FATAL_FAILURE(StartAudio());
    }
    if (GetParam().glade) {
        EnterTheGlade();
        // The clearing is drawn all the same.
        EXPECT_GE(NearCount(10, 62, 90, 95, SampleWorld::kGladeGrass, 40), 20000);
    } else {
        EnterTheMeadow();
    }
    if (GetParam().attacks) Attack();
    EXPECT_EQ(Count(GetParam().error), 1u) << m_Log.GetString();
    EXPECT_EQ(SGetEngineCapabilityTable().Current().m_UseDynamicShadow, GetParam().shadows ? 1u : 0u);
    if (GetParam().heroShows && !GetParam().glade) {
        EXPECT_GE(Unlike(46, 30, 54, 56, {0x4C8C34, 0x8A9E56, 0xC8B078, 0x64C8FF}, 48), 400);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BadContentGlTest,
                         ::testing::Values(BadContent{"TruncatedMap", &TruncateMap, "Map/meadow.SMap Load Failed", true},
                                           BadContent{"OversizedTexture", &OversizeTexture, "meadow_grass", true},
                                           BadContent{"ConfigurationNamingAMissingBone", &AttachToMissingBone,
                                                      "Missing Bone Bip01 R Hand", true},
                                           BadContent{"CardForAnotherRenderer", &CardForAnotherRenderer, "RenderName: ",
                                                      true, false},
                                           BadContent{"TriggerNamingAMissingSound", &TriggerNamingAMissingSound,
                                                      "Warning: Audio audio/thud.ogg is loaded failed!", true, true,
                                                      true},
                                           BadContent{"VolumeNamingAMissingWeatherEffect",
                                                      &VolumeNamingAMissingWeatherEffect,
                                                      "Load File Effect/glade_petals.SEffect FAILED", true, true,
                                                      false, true}),
                         [](const ::testing::TestParamInfo<BadContent>& i) { return std::string(i.param.name); });

// The quality table lives as long as the process: a second start whose card does not know this GPU
// draws with the levels its caller left, not with the dynamic shadow the first start's card gave.
TEST_F(SampleWorldGlTest, ACardsAdjustmentsEndWithItsEngine)
{
    EXPECT_EQ(SGetEngineCapabilityTable().Current().m_UseDynamicShadow, 1u);
    TearDown();
    struct Restore {
        SEngineCapabilityTable saved = SGetEngineCapabilityTable();
        ~Restore() { SGetEngineCapabilityTable() = saved; }
    } restore;
    // A level the caller sets before the next start stays as set.
    for (SEngineCapability& level : SGetEngineCapabilityTable().m_Levels) level.m_ParticleDensity = 7;
    Start(&CardForAnotherRenderer);
    EXPECT_EQ(Count("RenderName: "), 2u) << m_Log.GetString();
    for (const SEngineCapability& level : SGetEngineCapabilityTable().m_Levels) {
        EXPECT_EQ(level.m_UseDynamicShadow, 0u);
        EXPECT_EQ(level.m_ParticleDensity, 7u);
    }
    TearDown();
}

// The glade's gate stands near the map's edge, so a ray through the upper part of its stone meets
// no floor behind it. A finger held on the stone, as the held walk picks, still gives the place
// where the stone stands, within its trap's reach, and never the sky.
TEST_F(SampleWorldGlTest, AFingerOnTheGladesGateStoneFindsThePlaceOfTheGate)
{
    EnterTheGlade();
    const float size = 1600.0f, gateHeight = 80.0f;
    const SLogicVectorBase hero{SampleWorld::kGladeArriveX, SampleWorld::kGladeArriveY, SampleWorld::kStartHeight};
    for (float up : {0.1f, 0.5f, 0.75f, 0.95f}) {
        SCOPED_TRACE(up);
        const SVector3 at(float(SampleWorld::kGladeGateX), -10.0f + gateHeight * up, size - float(SampleWorld::kGladeGateY));
        const SVector3 p = SViewport::WorldToScreen(m_pGraphic->GetMainViewport(), at);
        ASSERT_TRUE(p.x >= 0 && p.x < 1136 && p.y >= 0 && p.y < 640) << p.x << "," << p.y;
        SPickResult hit{};
        ASSERT_TRUE(SPickSceneUnits(7, int32_t(p.x), int32_t(p.y), &hit, 0, 1, &hero));
        EXPECT_NE(hit.nKind, 3);
        const double dx = hit.Pos.x - SampleWorld::kGladeGateX, dy = hit.Pos.y - SampleWorld::kGladeGateY;
        // The gate's trap reaches 150 units round it.
        EXPECT_LT(std::sqrt(dx * dx + dy * dy), 150.0) << hit.Pos.x << "," << hit.Pos.y;
    }
}

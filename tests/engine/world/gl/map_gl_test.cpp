// Maps end to end on Mesa: a map file written by the fixture writer, opened and switched to through
// the facade, its static meshes drawn with their light map, its sky behind them, and the frame read
// back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/output.h"
#include "engine/core/frustum.h"
#include "engine/core/light.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/volume.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/texture.h"
#include "engine/world/light_map.h"
#include "engine/world/map.h"
#include "engine/world/sky.h"
#include "engine/world/static_mesh.h"
#include "engine/world/static_mesh_instance.h"
#include "platform/view.h"
#include "tests/engine/gles2/gles2_fixture.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/recording_audio.h"
#include "tests/support/world_fixture.h"
#include "tests/support/world_gl_fixture.h"

using namespace znvtest;
using gles2test::Near;

namespace {

// The wall texture and the light map's grey.
constexpr uint8_t WALL_R = 0xC0, WALL_G = 0x80, WALL_B = 0x40, LIGHT = 0x40;
// Half the edge of the boxes, in world units.
constexpr float HALF = 60.0f;

class MapGlTest : public WorldGlTest {
protected:
    // The sound system, made when a test asks for it, records.
    void SetUp() override
    {
        m_Parts.pfnCreateAudioSystem = &RecordingAudio::Create;
        WorldGlTest::SetUp();
    }
    SVector3 ScreenPoint(const SVector3& world) const
    {
        return SViewport::WorldToScreen(m_pGraphic->GetMainViewport(), world);
    }
    static uint8_t LitByte(uint8_t texel) { return uint8_t(std::min(255, texel * LIGHT * 2 / 255)); }
    static SStaticMeshInstance* FirstBox(SMap* map)
    {
        for (SSceneNode* n : map->m_Nodes)
            if (n->IsKindOf(&ZNV_RUNTIME_CLASS(SStaticMeshInstance))) return static_cast<SStaticMeshInstance*>(n);
        return nullptr;
    }
    // The box's mesh and material are loaded, the map's light map too, and the box has asked to
    // join the batches.
    static bool Ready(SMap* map, SStaticMeshInstance* box)
    {
        SStaticMesh* mesh = box->GetMesh();
        return mesh && mesh->IsLoaded() && mesh->GetMaterial(0) && mesh->GetMaterial(0)->IsLoaded() &&
               map->GetLightMap(0) && box->m_BatchRegistered;
    }
    uint32_t PixelAt(const SVector3& world)
    {
        const SVector3 s = ScreenPoint(world);
        return m_View.Layer().LatestFrame().PixelRGBA(int(s.x), int(s.y));
    }

    // Writes the wall texture, the box mesh and "Map/<name>.SMap" with one box centred on each of
    // `centres` and, when given, a box mirrored in x about `mirrored`, all in light map 0, a point
    // light, and the map's light-map resource.
    void WriteLitMap(const char* name, const std::vector<SVector3>& centres, uint32_t noBatch = 0,
                     const SVector3* mirrored = nullptr, const std::vector<SSceneNode*>& extra = {})
    {
        STexture* wall = MakeSolidTexture("wall", WALL_R, WALL_G, WALL_B);
        ASSERT_TRUE(SaveResource(wall));
        SStaticMesh* mesh = MakeBoxMesh(wall, 0, 2 * HALF);
        mesh->SetName("box");
        ASSERT_TRUE(SaveResource(mesh));

        SMap* map = new SMap;
        map->SetName(name);
        ASSERT_TRUE(SaveResource(map));  // makes the map's folder
        SLightMapResource* res = new SLightMapResource;
        res->SetName("lm");
        res->m_OwnerMap = map;
        SLightMap* lm = new SLightMap;
        lm->m_Texture = MakeSolidTexture("lmtex", LIGHT, LIGHT, LIGHT);
        res->m_LightMaps.push_back(lm);
        ASSERT_TRUE(res->Save());
        map->m_LightMapResource = res;
        for (const SVector3& c : centres) {
            SStaticMeshInstance* inst = new SStaticMeshInstance;
            inst->SetMesh(mesh);
            inst->SetLightMapIndex(0);
            inst->m_NoBatch = noBatch;
            inst->SetPosition(c - SVector3(HALF, HALF, HALF));
            map->m_Nodes.push_back(inst);
        }
        if (mirrored) {
            SStaticMeshInstance* inst = new SStaticMeshInstance;
            inst->SetMesh(mesh);
            inst->SetLightMapIndex(0);
            inst->m_NoBatch = noBatch;
            inst->m_UseLocalMatrix = 1;
            inst->m_LocalMatrix.MakeScale(SVector3(-1, 1, 1));
            inst->SetPosition(*mirrored + SVector3(HALF, -HALF, -HALF));
            map->m_Nodes.push_back(inst);
        }
        SLight* light = new SLight;
        light->SetName("lamp");
        light->SetPosition(centres.empty() ? SVector3() : centres[0]);
        map->m_Nodes.push_back(light);
        map->m_Nodes.insert(map->m_Nodes.end(), extra.begin(), extra.end());
        ASSERT_TRUE(SaveResource(map));
        res->m_OwnerMap = nullptr;
        map->Release();
        mesh->Release();
        wall->Release();
    }
};

}  // namespace

TEST_F(MapGlTest, AWrittenMapOpensThroughTheFacadeAndDrawsItsLitNodes)
{
    // The camera looks down +z from its start: the box stands in the middle of the view.
    const SVector3 centre = Ahead(600.0f);
    WriteLitMap("lit", {centre});
    SMap* map = OpenAndShow("lit");
    ASSERT_NE(map, nullptr) << m_Log.GetString();
    ASSERT_EQ(SGetCurrentMap(), map);
    SStaticMeshInstance* box = FirstBox(map);
    ASSERT_NE(box, nullptr);
    // The mesh, its material and the light map load on the loader thread once the box is seen.
    ASSERT_TRUE(FramesUntil([&] { return Ready(map, box); })) << m_Log.GetString();
    Frames(2);
    EXPECT_EQ(box->m_BatchRefs.size(), 1u);
    // The wall texel times the light map's grey, doubled.
    const uint32_t got = PixelAt(centre);
    EXPECT_TRUE(Near(got, LitByte(WALL_R), LitByte(WALL_G), LitByte(WALL_B))) << std::hex << got;
    // Beside the box the frame stays clear.
    EXPECT_TRUE(Near(PixelAt(centre + SVector3(4 * HALF, 0, 0)), 0, 0, 0));
}

TEST_F(MapGlTest, TheBatchedImageEqualsTheUnbatchedImage)
{
    // A row of boxes across the view and a mirrored one above it.
    std::vector<SVector3> centres;
    for (int i = -3; i <= 3; ++i) centres.push_back(Ahead(900.0f) + SVector3(float(i) * 1.6f * HALF, -HALF, 0));
    const SVector3 mirrored = Ahead(900.0f) + SVector3(0, 1.5f * HALF, 0);
    std::vector<plat::Frame> frames;
    for (uint32_t noBatch : {0u, 1u}) {
        const std::string name = noBatch ? "single" : "batched";
        WriteLitMap(name.c_str(), centres, noBatch, &mirrored);
        SMap* map = OpenAndShow(name.c_str());
        ASSERT_NE(map, nullptr) << m_Log.GetString();
        SStaticMeshInstance* box = FirstBox(map);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(FramesUntil([&] { return Ready(map, box); })) << m_Log.GetString();
        Frames(2);
        EXPECT_EQ(map->m_Batches.size(), noBatch ? 0u : 1u);
        if (!noBatch) {
            EXPECT_EQ(map->m_Batches[0]->m_Elements.size(), centres.size() + 1);
        }
        frames.push_back(m_View.Layer().LatestFrame());
        m_pGraphic->CloseMap(name.c_str());
    }
    const plat::Frame& a = frames[0];
    const plat::Frame& b = frames[1];
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    int lit = 0, differing = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const uint32_t pa = a.PixelRGBA(x, y), pb = b.PixelRGBA(x, y);
            if (pa & 0xFFFFFF00u) ++lit;
            if (!Near(pa, uint8_t(pb >> 24), uint8_t(pb >> 16), uint8_t(pb >> 8), 2)) {
                if (differing++ < 5) ADD_FAILURE() << std::hex << pa << " vs " << pb << std::dec << " at " << x << "," << y;
            }
        }
    EXPECT_EQ(differing, 0);
    // Every box shows: the row and the mirrored one cover a good part of the frame.
    EXPECT_GT(lit, a.width * a.height / 20);
    for (const SVector3& c : centres) EXPECT_NE(a.PixelRGBA(int(ScreenPoint(c).x), int(ScreenPoint(c).y)) & 0xFFFFFF00u, 0u);
}

TEST_F(MapGlTest, TheSkyColourFillsTheBackground)
{
    // A volume around the camera holds a sky of one sector, textured in one colour.
    const uint8_t SKY_R = 0x30, SKY_G = 0x60, SKY_B = 0xC0;
    STexture* blue = MakeSolidTexture("skyblue", SKY_R, SKY_G, SKY_B);
    ASSERT_TRUE(SaveResource(blue));
    SMap* written = new SMap;
    written->SetName("sky");
    SSky* sky = new SSky;
    sky->SetName("dome");
    blue->AddRef();
    sky->m_DomeMaterials.push_back(blue);
    SVolume* air = new SVolume;
    air->SetName("air");
    air->SetPosition(m_pGraphic->GetMainCamera()->GetPosition(0));
    air->SetSky(sky);
    written->m_Nodes.push_back(air);
    ASSERT_TRUE(SaveResource(written));
    written->Release();
    blue->Release();

    SMap* map = OpenAndShow("sky");
    ASSERT_NE(map, nullptr) << m_Log.GetString();
    SSky* loaded = nullptr;
    for (SSceneNode* n : map->m_Nodes)
        if (n->IsKindOf(&ZNV_RUNTIME_CLASS(SVolume)))
            loaded = static_cast<SSky*>(static_cast<SVolume*>(n)->GetSky());
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->m_DomeVertices.GetCount(), 45u);
    // The dome's material loads on the loader thread once the sky first draws.
    ASSERT_TRUE(FramesUntil([&] { return loaded->m_DomeMaterials[0] && loaded->m_DomeMaterials[0]->IsLoaded(); }))
        << m_Log.GetString();
    Frames(2);
    // Straight ahead, up and to the side: the sky everywhere.
    for (const SVector3& offset : {SVector3(0, 0, 0), SVector3(0, 300, 0), SVector3(-400, -200, 0)}) {
        const uint32_t got = PixelAt(Ahead(1000.0f) + offset);
        EXPECT_TRUE(Near(got, SKY_R, SKY_G, SKY_B)) << std::hex << got;
    }
}

TEST_F(MapGlTest, AFogVolumeGivesTheSceneItsFogAndTheNextVolumesFogBlendsIn)
{
    // Two volumes around the camera: red fog on, blue fog waiting, the same reach; the fog ends
    // long before the box.
    std::vector<SSceneNode*> volumes;
    for (const char* name : {"red", "blue"}) {
        SVolume* v = new SVolume;
        v->SetName(name);
        v->SetPosition(m_pGraphic->GetMainCamera()->GetPosition(0));
        v->m_bFogEnabled = name[0] == 'r' ? 1 : 0;
        v->m_nFogColor = name[0] == 'r' ? 0xFFFF0000u : 0xFF0000FFu;
        v->m_fFogStart = 10.0f;
        v->m_fFogEnd = 20.0f;
        v->m_fFogTransitionTime = 2.0f;
        volumes.push_back(v);
    }
    const SVector3 centre = Ahead(900.0f);
    ASSERT_NO_FATAL_FAILURE(WriteLitMap("fog", {centre}, 0, nullptr, volumes));
    SMap* map = OpenAndShow("fog");
    ASSERT_NE(map, nullptr) << m_Log.GetString();
    SStaticMeshInstance* box = FirstBox(map);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return Ready(map, box); })) << m_Log.GetString();
    Frames(2);
    SOctreeSceneManager* scene = m_pGraphic->GetCurrentMapSlot().pScene;
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->IsFogOn());
    EXPECT_EQ(scene->GetFogColor(), 0xFFFF0000u);
    EXPECT_FLOAT_EQ(scene->GetFogEnd(), 20.0f);

    // The blue volume takes over: its fog arrives over its two seconds.
    for (SSceneNode* n : map->m_Nodes)
        if (n->IsKindOf(&ZNV_RUNTIME_CLASS(SVolume)))
            static_cast<SVolume*>(n)->m_bFogEnabled = std::string(n->GetName()) == "blue" ? 1 : 0;
    Frames(26);
    const uint32_t half = scene->GetFogColor();
    EXPECT_TRUE(Near(half << 8 | 0xFF, 0x80, 0, 0x80, 24)) << std::hex << half;
    Frames(30);
    EXPECT_EQ(scene->GetFogColor(), 0xFF0000FFu);
}

TEST_F(MapGlTest, TheCameraVolumesAmbientSoundLoopsAndStopsWithTheMap)
{
    IAudioSystem* audio = m_pGraphic->GetAudioSystem();
    ASSERT_NE(audio, nullptr);
    SVolume* v = new SVolume;
    v->SetName("windy");
    v->SetPosition(m_pGraphic->GetMainCamera()->GetPosition(0));
    v->m_strSoundName = "wind.ogg";
    v->m_fSoundVolume = 0.6f;
    v->m_fSoundFadeTime = 2.0f;
    ASSERT_NO_FATAL_FAILURE(WriteLitMap("windy", {Ahead(900.0f)}, 0, nullptr, {v}));
    ASSERT_NE(OpenAndShow("windy"), nullptr) << m_Log.GetString();
    Frames(2);
    RecordingAudio* rec = RecordingAudio::Last();
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(rec->played.size(), 1u);
    EXPECT_EQ(rec->played[0].path, "wind.ogg");
    EXPECT_EQ(rec->played[0].flags, 1 | 8);
    EXPECT_FLOAT_EQ(rec->played[0].volume, 0.0f);
    ASSERT_EQ(rec->fades.size(), 1u);
    EXPECT_FLOAT_EQ(rec->fades[0].target, 0.6f);
    EXPECT_FALSE(rec->fades[0].stopAtEnd);
    SSceneNode* owner = rec->played[0].owner;
    m_pGraphic->CloseMap("windy");
    EXPECT_NE(std::find(rec->stoppedFor.begin(), rec->stoppedFor.end(), owner), rec->stoppedFor.end());
    audio->Release();
}

TEST_F(MapGlTest, AVolumesSoundStillFadingOutWhenTheMapClosesStopsWithIt)
{
    IAudioSystem* audio = m_pGraphic->GetAudioSystem();
    ASSERT_NE(audio, nullptr);
    const SVector3 eye = m_pGraphic->GetMainCamera()->GetPosition(0);
    SVolume* v = new SVolume;
    v->SetName("breeze");
    v->SetPosition(eye);
    v->m_strSoundName = "breeze.ogg";
    v->m_fSoundVolume = 0.5f;
    v->m_fSoundFadeTime = 2.0f;
    ASSERT_NO_FATAL_FAILURE(WriteLitMap("breeze", {Ahead(900.0f)}, 0, nullptr, {v}));
    ASSERT_NE(OpenAndShow("breeze"), nullptr) << m_Log.GetString();
    Frames(2);
    RecordingAudio* rec = RecordingAudio::Last();
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(rec->played.size(), 1u);
    SSceneNode* owner = rec->played[0].owner;
    // The camera is no longer in the volume: its sound fades out over two seconds.
    owner->SetPosition(eye + SVector3(50000.0f, 0.0f, 0.0f));
    Frames(2);
    ASSERT_EQ(rec->fades.size(), 2u);
    EXPECT_TRUE(rec->fades[1].stopAtEnd);
    // The map closes within the fade: the volume goes, so the audio system may keep nothing of it.
    m_pGraphic->CloseMap("breeze");
    EXPECT_NE(std::find(rec->stoppedFor.begin(), rec->stoppedFor.end(), owner), rec->stoppedFor.end());
    audio->Release();
}

TEST_F(MapGlTest, MapMusicStopsAndStartsTheCameraVolumesSound)
{
    IAudioSystem* audio = m_pGraphic->GetAudioSystem();
    ASSERT_NE(audio, nullptr);
    SVolume* v = new SVolume;
    v->SetName("tune");
    v->SetPosition(m_pGraphic->GetMainCamera()->GetPosition(0));
    v->m_strSoundName = "town.ogg";
    v->m_fSoundVolume = 0.8f;
    v->m_fSoundFadeTime = 0.0f;
    v->m_fSoundTime = 4.0f;
    ASSERT_NO_FATAL_FAILURE(WriteLitMap("tune", {Ahead(900.0f)}, 0, nullptr, {v}));
    ASSERT_NE(OpenAndShow("tune"), nullptr) << m_Log.GetString();
    Frames(2);
    RecordingAudio* rec = RecordingAudio::Last();
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(rec->played.size(), 1u);
    EXPECT_FLOAT_EQ(rec->played[0].volume, 0.8f);

    // Stopped, it fades out over the given time and stays off; played, it rises again over the
    // volume's sound time.
    m_pGraphic->StopMapMusic(2000, 3);
    ASSERT_EQ(rec->fades.size(), 1u);
    EXPECT_EQ(rec->fades[0].path, "town.ogg");
    EXPECT_FLOAT_EQ(rec->fades[0].target, 0.0f);
    EXPECT_FLOAT_EQ(rec->fades[0].seconds, 2.0f);
    EXPECT_TRUE(rec->fades[0].stopAtEnd);
    Frames(2);
    EXPECT_EQ(rec->played.size(), 1u);
    m_pGraphic->PlayMapMusic(3000, 3);
    ASSERT_EQ(rec->played.size(), 2u);
    EXPECT_EQ(rec->played[1].path, "town.ogg");
    ASSERT_EQ(rec->fades.size(), 2u);
    EXPECT_FLOAT_EQ(rec->fades[1].target, 0.8f);
    EXPECT_FLOAT_EQ(rec->fades[1].seconds, 4.0f);
    audio->Release();
}

TEST_F(MapGlTest, TheCameraVolumesWeatherIsTheCamerasEffectElseTheMapsWeather)
{
    SVolume* v = new SVolume;
    v->SetName("rainy");
    v->SetPosition(m_pGraphic->GetMainCamera()->GetPosition(0));
    v->m_strWeatherEffect = "rain";
    v->m_fWeather1 = 300.0f;
    v->m_fWeather2 = 50.0f;
    ASSERT_NO_FATAL_FAILURE(WriteLitMap("rainy", {Ahead(900.0f)}, 0, nullptr, {v}));
    ASSERT_NE(OpenAndShow("rainy"), nullptr) << m_Log.GetString();
    Frames(2);
    SCamera* camera = m_pGraphic->GetMainCamera();
    ASSERT_NE(camera->GetEffect(), nullptr);
    ASSERT_NE(camera->GetEffectName(), nullptr);
    EXPECT_STREQ(camera->GetEffectName(), "rain");
    // Placed ahead of the camera at the volume's distance and height.
    SVector3 ahead = camera->GetDirection(0);
    ahead.y = 0.0f;
    const SVector3 expected = camera->GetPosition(0) + SUnitOrZero(ahead) * 300.0f + SVector3(0, 50.0f, 0);
    EXPECT_LT((camera->GetEffect()->GetPosition() - expected).Length(), 1.0f);

    // Without the volume's weather the map's weather name takes over.
    SOctreeSceneManager* scene = m_pGraphic->GetCurrentMapSlot().pScene;
    for (SVolume* volume : scene->GetVolumes()) volume->m_strWeatherEffect.clear();
    m_pGraphic->SetWeatherEffect("rainy", "snow");
    Frames(2);
    ASSERT_NE(camera->GetEffectName(), nullptr);
    EXPECT_STREQ(camera->GetEffectName(), "snow");

    // With no weather at all the effect stops spawning; no name is reported.
    m_pGraphic->SetWeatherEffect("rainy", nullptr);
    Frames(2);
    EXPECT_EQ(camera->GetEffectName(), nullptr);
}

// The map resource: its body across versions, damaged counts, load completion through the facade
// (scene, lookup by name, the game's event), light maps and clearing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/output.h"
#include "engine/core/camera_action.h"
#include "engine/core/graphic_log.h"
#include "engine/core/light.h"
#include "engine/core/navigation.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/graphic/graphic.h"
#include "engine/effect/effect.h"
#include "engine/graphic/texture.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/light_map.h"
#include "engine/world/map.h"
#include "engine/world/static_mesh_instance.h"
#include "system/thread.h"
#include "system/time.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/engine_fixture.h"
#include "tools/content/content_writer.h"

using namespace znvtest;

namespace {

// The body as a file of that version carries it, with no nodes and no light maps.
std::string MapTailBytes(int version)
{
    // The order of the pieces is the file's order, so a piece may be added or left out only under
    // its version check; one word too many shifts all the fields after it.
    std::string b = Le32(0) + Le32(0);                     // nodes, light-map reference
    b += Le32(7);                                          // setting 3
    // Bounds, minimum corner first and maximum second, so the last float, 6, is what the version
    // test expects in the maximum's z.
    for (float f : {-1.0f, -2.0f, -3.0f, 4.0f, 5.0f, 6.0f}) b += LeF32(f);
    b += Le32(1) + Le32(11) + Le32(12);                    // kind, settings 1 and 2
    // The third of these floats, 0.75, is read back as the effect light scale.
    b += LeF32(0.25f) + LeF32(0.5f) + LeF32(0.75f);
    // Filler that the map does not keep. In the version 300 case nothing follows it, so the
    // character group, bloom and depth-of-field fields must all come out at their defaults.
    if (version <= 302) b += std::string(48, '\x5a');
    if (version >= 312) b += Le32(1);
    // The stored order differs from the array order: the first float, 20, lands in bloom entry 1,
    // the third, 10, in entry 0, and the last, 60, in entry 5.
    if (version >= 317)
        for (float f : {20.0f, 30.0f, 10.0f, 40.0f, 50.0f, 60.0f}) b += LeF32(f);
    if (version >= 323) {
        b += Le32(1);
        // These five are stored back to front: the leading 5 is read into depth-of-field entry 4
        // and the closing 1 into entry 0.
        for (float f : {5.0f, 4.0f, 3.0f, 2.0f, 1.0f}) b += LeF32(f);
    }
    return b;
}

// Callers push the light into a map's node list and do not release it themselves. The range
// doubles as a tag that survives saving, so that two lights of the same name can be told apart
// after a load.
SLight* MapTestLight(const char* name, float range)
{
    SLight* l = new SLight;
    l->SetName(name);
    l->m_Range = range;
    return l;
}

int g_MapTestEvents = 0;
// Counts the events with code 1, which the tests below expect exactly once per opened map, whether
// its load succeeds, fails or ends without a load. The callback is a plain function, so the count
// lives at namespace scope and SetUp sets it back to zero.
void MapTestGraphicCallBack(int32_t code, int32_t, int32_t)
{
    if (code == 1) ++g_MapTestEvents;
}

}  // namespace

// The versions sit on either side of the block limits: 316 is the last without bloom, 322 the last
// without depth of field, and 300 comes before the character group too. A block that is absent
// must leave the value a new map starts with, such as 1.3 for the first bloom entry.
TEST(MapBody, VersionsKeepDefaultsForAbsentBlocks)
{
    struct Case {
        int version;
        uint32_t characterGroup;
        float bloom0, dof0;
    } cases[] = {
        {300, 0, 1.3f, 40.0f},   // 48 skipped bytes, nothing later
        {316, 1, 1.3f, 40.0f},   // character group only
        {322, 1, 10.0f, 40.0f},  // bloom, no depth of field
        {333, 1, 10.0f, 1.0f},
    };
    for (const Case& c : cases) {
        // A new map for each version, because a reused one would still hold the previous case's
        // values where a default is expected.
        SMap* map = new SMap;
        ASSERT_TRUE(ReadBodyBytes(map, MapTailBytes(c.version), c.version)) << c.version;
        EXPECT_EQ(map->m_Setting3, 7u);
        EXPECT_EQ(map->m_Setting1, 11u);
        EXPECT_FLOAT_EQ(map->m_Bounds.max.z, 6.0f);
        EXPECT_FLOAT_EQ(map->m_EffectLightScale, 0.75f);
        EXPECT_EQ(map->m_CharacterGroupFlag, c.characterGroup) << c.version;
        EXPECT_FLOAT_EQ(map->m_BloomParams[0], c.bloom0) << c.version;
        EXPECT_FLOAT_EQ(map->m_DOFParams[0], c.dof0) << c.version;
        if (c.version >= 317) {
            EXPECT_FLOAT_EQ(map->m_BloomParams[1], 20.0f);
            EXPECT_FLOAT_EQ(map->m_BloomParams[5], 60.0f);
        }
        if (c.version >= 323) {
            EXPECT_FLOAT_EQ(map->m_DOFParams[4], 5.0f);
        }
        map->Release();
    }
}

// Writes a map, reads it back and writes the copy again, with a null entry among the nodes to show
// that an empty place is kept and not dropped.
TEST(MapBody, RoundTripsWithLightNodes)
{
    SMap* map = new SMap;
    map->m_Nodes.push_back(MapTestLight("a", 100.0f));
    map->m_Nodes.push_back(nullptr);
    map->m_BloomParams[2] = 9.0f;
    map->m_DOFParams[3] = 8.0f;
    const std::string bytes = BodyBytes(map);
    SMap* back = new SMap;
    ASSERT_TRUE(ReadBodyBytes(back, bytes, 333));
    ASSERT_EQ(back->m_Nodes.size(), 2u);
    ASSERT_NE(back->m_Nodes[0], nullptr);
    EXPECT_EQ(back->m_Nodes[1], nullptr);
    EXPECT_FLOAT_EQ(static_cast<SLight*>(back->m_Nodes[0])->m_Range, 100.0f);
    // Comparing the second writing with the first covers the stored fields together, among them
    // the bloom and depth-of-field entries changed above, which have no check of their own.
    EXPECT_EQ(BodyBytes(back), bytes);
    map->Release();
    back->Release();
}

// Only 8 bytes follow the count. A count of 3 is the tight case: even at one 4-byte word per node
// it would need 12. The huge counts must be refused as well, before the reader tries to make room
// for them.
TEST(MapBody, CountsBeyondTheBytesLeftAreRefused)
{
    SStrOutput log;
    SSetGraphicLog(&log);
    for (uint32_t count : {0xFFFFFFFFu, 1000000u, 3u}) {
        SMap* map = new SMap;
        EXPECT_FALSE(ReadBodyBytes(map, Le32(count) + Le32(0) + Le32(0), 333)) << count;
        map->Release();
    }
    // The log is a local object, so the engine's pointer to it has to be cleared before the test
    // returns.
    SSetGraphicLog(nullptr);
}

TEST(LightMapResource, OffAtTheQualityLevelGivesNoLightMap)
{
    SEngineCapabilityTable& table = SGetEngineCapabilityTable();
    // The table is shared by the whole process. The copy is put back further down, and the checks
    // in between are EXPECTs, which do not leave the test early and skip that step.
    const SEngineCapabilityTable saved = table;
    SLightMapResource* res = new SLightMapResource;
    res->m_LightMaps.push_back(new SLightMap);
    table.m_CurLevel = 1;
    EXPECT_EQ(res->GetLightMap(0), res->m_LightMaps[0]);
    EXPECT_EQ(res->GetLightMap(1), nullptr);
    // Switching the current level's flag off hides a light map that is still in the list: index 0
    // gave an object just before and gives null now. Index 1 was null already because the list has
    // one entry.
    table.m_Levels[1].m_LightMapEnable = 0;
    EXPECT_EQ(res->GetLightMap(0), nullptr);
    table = saved;
    // Without an owner map there is no path to load or save.
    EXPECT_EQ(res->RequestAsyncLoad(), 0);
    EXPECT_EQ(res->Save(), 0);
    res->Release();
}

// Runs the real facade on a fake graphics adapter and a clock that the test moves by hand. Loading
// still happens on a real thread, so a test opens a map, runs frames until the load has ended, and
// then looks at the slot that the facade gave the map.
class MapFacadeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_MapTestEvents = 0;
        SSetGraphicLog(&m_Log);
        // The fake device has to be in the parts table before the facade is created from it, and
        // the clock is set before Init so that the engine starts at the test's time.
        m_Parts.pfnCreateAdapter = &CreateFakeAdapter;
        TheFakeAdapter().Reset();
        SSetTestMilliSecondes(m_Now);
        SGraphicInitParam p;
        p.nWidth = 640;
        p.nHeight = 480;
        // The map finds its slot through the process-wide facade.
        m_pGraphic = static_cast<SGraphic*>(SCreateGraphic(&m_Log, m_Parts));
        ASSERT_NE(m_pGraphic, nullptr);
        ASSERT_TRUE(m_pGraphic->Init(p));
        m_pGraphic->EnableRenderNow(0);
        // Installed before a test can open a map, so that no load event is missed by the counter.
        m_pGraphic->SetGraphicCallBackFun(&MapTestGraphicCallBack);
    }
    void TearDown() override
    {
        // The pointer is null when SetUp stopped early, since the framework calls TearDown even
        // then. The facade goes first, while the log and the test clock that it may still use are
        // in place.
        if (m_pGraphic) m_pGraphic->Release();
        SClearTestMilliSecondes();
        SSetGraphicLog(nullptr);
    }
    // The clock moves only here, 40 ms per frame, so Frames(3) is 120 ms of engine time however
    // long it really takes.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            m_Now += 40;
            SSetTestMilliSecondes(m_Now);
            m_pGraphic->Update();
        }
    }
    // Frames until done() holds, with real pauses for the loader thread; bounded.
    template <class F>
    void FramesUntil(F done)
    {
        // The condition is tested before the first frame, so nothing runs if it already holds.
        // After 5000 rounds the loop gives up without reporting it, which is why callers check the
        // condition again afterwards.
        for (int i = 0; i < 5000 && !done(); ++i) {
            Frames(1);
            SSleepMs(1);
        }
    }
    // Looks through the slots by name and returns null when no slot holds such a map, which is how
    // the tests see that a map was closed. The pointer is borrowed: no reference is taken, so it
    // must not be used after CloseMap.
    SMap* SlotMap(const char* name)
    {
        for (int i = 0; i < SGraphic::MAP_SLOTS; ++i) {
            SGraphicObject* m = m_pGraphic->GetMapSlot(i).pMap;
            if (m && std::string(m->GetName()) == name) return static_cast<SMap*>(m);
        }
        return nullptr;
    }
    SOctreeSceneManager* SlotScene(const char* name)
    {
        for (int i = 0; i < SGraphic::MAP_SLOTS; ++i)
            if (m_pGraphic->GetMapSlot(i).pMap && std::string(m_pGraphic->GetMapSlot(i).pMap->GetName()) == name)
                return m_pGraphic->GetMapSlot(i).pScene;
        return nullptr;
    }
    // Steps on by one character after a match, so matches that overlap would be counted
    // separately.
    size_t Count(const std::string& text) const
    {
        const std::string log = m_Log.GetString();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    // Writes "Map/<name>.SMap" with two lights named "twin" and one named "solo".
    void WriteMap(const char* name)
    {
        // The two twins carry ranges 10 and 30, in that order, which shows which of them a lookup
        // by name has picked.
        SMap* map = new SMap;
        map->SetName(name);
        map->m_Nodes.push_back(MapTestLight("twin", 10.0f));
        map->m_Nodes.push_back(MapTestLight("solo", 20.0f));
        map->m_Nodes.push_back(MapTestLight("twin", 30.0f));
        ASSERT_TRUE(SaveResource(map));
        map->Release();
    }

    EngineDataRoot m_Root;
    SStrOutput m_Log;
    uint32_t m_Now = 1000;
    // The facade's table: the program's parts with the test's device (and, made only when asked
    // for, the UI renderer and the sound system on openal-soft's null device).
    SGraphicParts m_Parts = znvtest::EngineGraphicParts(nullptr);
    SGraphic* m_pGraphic = nullptr;
};

// OpenMap returns with the slot filled but the body still unread, so a lookup gives null until the
// load completes. Completion then puts the three nodes into the slot's scene and makes them
// findable by name.
TEST_F(MapFacadeTest, OpenedMapFillsItsSceneAndFindsTheLaterDuplicate)
{
    WriteMap("m1");
    ASSERT_TRUE(m_pGraphic->OpenMap("m1"));
    SMap* map = SlotMap("m1");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->FindNode("twin"), nullptr);  // not loaded yet
    FramesUntil([&] { return map->IsLoaded(); });
    ASSERT_TRUE(map->IsLoaded()) << m_Log.GetString();
    EXPECT_EQ(g_MapTestEvents, 1);
    EXPECT_EQ(SlotScene("m1")->GetNodeCount(), 3u);
    ASSERT_NE(map->FindNode("twin"), nullptr);
    // The two lookups differ on duplicates: FindNode gives the later twin, range 30, while
    // FindNodeByName gives the first one in the list, range 10.
    EXPECT_FLOAT_EQ(static_cast<SLight*>(map->FindNode("twin"))->m_Range, 30.0f);
    EXPECT_FLOAT_EQ(static_cast<SLight*>(map->FindNodeByName("twin"))->m_Range, 10.0f);
    EXPECT_EQ(map->FindNode("none"), nullptr);
    EXPECT_EQ(map->FindNode(nullptr), nullptr);
    m_pGraphic->SwitchMap("m1");
    Frames(1);
    EXPECT_EQ(SGetCurrentMap(), map);
    m_pGraphic->CloseMap("m1");
    EXPECT_EQ(SlotMap("m1"), nullptr);
}

TEST_F(MapFacadeTest, NoLoadResultAddsNoNodesButTellsTheGame)
{
    WriteMap("m2");
    ASSERT_TRUE(m_pGraphic->OpenMap("m2"));
    SMap* map = SlotMap("m2");
    ASSERT_NE(map, nullptr);
    // Read the body by hand, then complete with "no load".
    SMap* source = new SMap;
    source->SetName("m2");
    ReadBodyBytes(map, BodyBytes(source), 333);
    source->Release();
    // One node is added by hand after the empty body is read; without it an empty scene would
    // prove nothing about the completion that follows.
    map->m_Nodes.push_back(MapTestLight("x", 5.0f));
    // This result with no data means that no load took place, so the map ends up neither loaded
    // nor failed. The test runs no frames, so the event it counts does not wait for an Update.
    map->FileOverlapAsynComplete(nullptr, 0xFFFFFFFFu);
    EXPECT_FALSE(map->IsLoaded());
    EXPECT_FALSE(map->IsLoadFailed());
    EXPECT_EQ(SlotScene("m2")->GetNodeCount(), 0u);
    EXPECT_EQ(map->FindNode("x"), nullptr);
    EXPECT_EQ(g_MapTestEvents, 1);
    m_pGraphic->CloseMap("m2");
}

TEST_F(MapFacadeTest, MissingFileFailsAndStillTellsTheGame)
{
    ASSERT_TRUE(m_pGraphic->OpenMap("absent"));
    SMap* map = SlotMap("absent");
    ASSERT_NE(map, nullptr);
    // Waits for the load to stop being pending, not for IsLoaded, which would stay false here
    // until the loop gave up. OpenMap itself succeeds for a missing file, and the failure shows
    // only once the load has ended.
    FramesUntil([&] { return !map->IsLoadPending(); });
    EXPECT_TRUE(map->IsLoadFailed());
    EXPECT_EQ(g_MapTestEvents, 1);
    EXPECT_EQ(SlotScene("absent")->GetNodeCount(), 0u);
    m_pGraphic->CloseMap("absent");
}

TEST_F(MapFacadeTest, LightMapsLoadFromTheMapsFolderOnFirstRequest)
{
    // The light-map file lies below the map's own folder.
    {
        // The owner is saved twice: first to make the folder, then again with the reference to the
        // light maps. The block ends before the map is opened, so what is checked later comes from
        // the files and not from these objects.
        SMap* owner = new SMap;
        owner->SetName("lit");
        ASSERT_TRUE(SaveResource(owner));  // makes "Map/"
        SLightMapResource* res = new SLightMapResource;
        res->SetName("lm");
        // The path is built from the owner's name and the resource's own, here "lit" and "lm", so
        // the owner must be set before Save and BuildPath.
        res->m_OwnerMap = owner;
        SLightMap* lm = new SLightMap;
        lm->m_Texture = MakeCheckerTexture("lmtex");
        res->m_LightMaps.push_back(lm);
        ASSERT_TRUE(res->Save());
        char path[256];
        ASSERT_TRUE(res->BuildPath(path));
        EXPECT_EQ(std::string(path), "Map/lit/lm.SLightMapResource");
        owner->m_LightMapResource = res;  // written as a reference
        ASSERT_TRUE(SaveResource(owner));
        // Both links are cut before the releases, so that letting go of one object does not
        // involve the other.
        owner->m_LightMapResource = nullptr;
        res->m_OwnerMap = nullptr;
        res->Release();
        owner->Release();
    }
    ASSERT_TRUE(m_pGraphic->OpenMap("lit"));
    SMap* map = SlotMap("lit");
    FramesUntil([&] { return map->IsLoaded(); });
    ASSERT_TRUE(map->IsLoaded());
    ASSERT_NE(map->m_LightMapResource, nullptr);
    EXPECT_EQ(map->GetLightMap(0), nullptr);  // starts the load
    // The map being loaded says nothing about its light maps, which have a load of their own and
    // must be waited for separately.
    FramesUntil([&] { return map->m_LightMapResource->IsLoaded(); });
    SLightMap* lm = map->GetLightMap(0);
    ASSERT_NE(lm, nullptr);
    ASSERT_NE(lm->GetTexture(), nullptr);
    EXPECT_EQ(map->GetLightMap(1), nullptr);
    // The atlas lives in the light-map file, with no file of its own: the texels stay when the
    // device is done with them, or a quality change that drops the device's textures loses it.
    lm->GetTexture()->FreeData();
    EXPECT_EQ(lm->GetTexture()->IsDataReady(), 1);
    m_pGraphic->CloseMap("lit");
}

TEST_F(MapFacadeTest, TheMapHoldsItsRunningCameraTrackAndMarksItsEffects)
{
    SMap* written = new SMap;
    written->SetName("m4");
    written->m_Nodes.push_back(MapTestLight("lamp", 10.0f));
    // Made through the runtime class table by name, which gives an SObject pointer, so it is cast
    // to a scene node before it can be named and put into the map.
    SObject* effect = SCRuntime::CreateObjectByName("SEffect");
    ASSERT_NE(effect, nullptr);
    static_cast<SSceneNode*>(effect)->SetName("smoke");
    written->m_Nodes.push_back(static_cast<SSceneNode*>(effect));
    ASSERT_TRUE(SaveResource(written));
    written->Release();
    ASSERT_TRUE(m_pGraphic->OpenMap("m4"));
    // The map is made current before it has loaded. It has to be the shown map by the time the
    // track starts, because that is where the facade hands the track.
    m_pGraphic->SwitchMap("m4");
    SMap* map = SlotMap("m4");
    ASSERT_NE(map, nullptr);
    FramesUntil([&] { return map->IsLoaded(); });
    ASSERT_TRUE(map->IsLoaded()) << m_Log.GetString();
    SSceneNode* smoke = map->FindNode("smoke");
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(static_cast<SEffect*>(smoke)->GetSkyFlag(), 1u) << "a map's effect draws in the map-effect batch";

    SCameraAction* track = new SCameraAction;
    track->SetName("intro");
    for (float x : {0.0f, 300.0f}) {
        SCameraKeyPoint* k = new SCameraKeyPoint;
        k->SetPosition(SVector3(x, 0, 0));
        track->AddKeyPoint(k);
    }
    // A track that starts playing reports itself to the facade, which hands it to the shown map.
    track->Play(2.0f, 0, SVector3(), SQuaternion());
    EXPECT_EQ(map->m_CameraAction, track);
    EXPECT_EQ(SGraphic::GetSlotTrack(m_pGraphic->GetCurrentMapSlot()), track);
    // The slot's own track pointer stays null because the map holds the track; GetSlotTrack finds
    // it there all the same.
    EXPECT_EQ(m_pGraphic->GetCurrentMapSlot().pRunningTrack, nullptr);
    // Counted while the map holds its reference, so closing the map must bring the count down by
    // exactly one and leave the test's own reference, which is released last.
    const int held = track->GetRef();
    // The scene's update runs the map's track.
    Frames(3);
    EXPECT_GT(track->GetElapsed(), 0.0f);
    m_pGraphic->CloseMap("m4");
    EXPECT_EQ(track->GetRef(), held - 1);
    track->Release();
}

namespace {

// Passing null leaves the stone without collision, and after loading GetCollisionData returns
// false for it.
SStaticMeshInstance* MapTestStone(const char* name, const SCollisionData* solid)
{
    SStaticMeshInstance* stone = new SStaticMeshInstance;
    stone->SetName(name);
    stone->SetCollisionData(solid);
    return stone;
}

}  // namespace

TEST_F(MapFacadeTest, StonesWithTheirCollisionSwitchOnBlockTheNavigation)
{
    SCollisionData box;
    // The box is centred on x 100 and 40 wide, so its near side is at x 80. The ball below is
    // centred on x -100 with radius 20, so its near side is at x -80. The two rays from the middle
    // check these values.
    box.boxCentreX = 100.0f, box.boxBaseY = 0.0f, box.boxCentreZ = 0.0f;
    box.boxWidth = box.boxHeight = box.boxDepth = 40.0f;
    box.words[4] = 0xFFFFFFFFu;  // carried bits survive the float slots
    SCollisionData ball;
    ball.shape = 1;
    ball.sphereX = -100.0f, ball.sphereY = 20.0f, ball.sphereZ = 0.0f, ball.sphereRadius = 20.0f;
    SMap* written = new SMap;
    written->SetName("m5");
    written->m_Nodes.push_back(MapTestStone("box", &box));
    written->m_Nodes.push_back(MapTestStone("open", nullptr));
    written->m_Nodes.push_back(MapTestStone("ball", &ball));
    ASSERT_TRUE(SaveResource(written));
    written->Release();

    // The world outlives the map while someone else holds it, as the logic's map cache does.
    INavigation* held = m_pGraphic->LoadNavigation("m5");
    // The second round opens the map while the same navigation object is still alive. The stones
    // of the first round must be replaced, so the count stays at 2 and does not grow to 4.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(m_pGraphic->OpenMap("m5"));
        SMap* map = SlotMap("m5");
        ASSERT_NE(map, nullptr);
        FramesUntil([&] { return map->IsLoaded(); });
        ASSERT_TRUE(map->IsLoaded()) << m_Log.GetString();
        SCollisionData read;
        ASSERT_TRUE(static_cast<SStaticMeshInstance*>(map->FindNode("box"))->GetCollisionData(&read));
        EXPECT_EQ(read.shape, 0);
        EXPECT_EQ(read.words[4], 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(read.boxCentreX, 100.0f);
        EXPECT_FALSE(static_cast<SStaticMeshInstance*>(map->FindNode("open"))->GetCollisionData(&read));
        SNavigation* nav = nullptr;
        // Finds the slot by the map's pointer and takes its navigation, which must be the very
        // object that the test has held since before the first round.
        for (int i = 0; i < SGraphic::MAP_SLOTS; ++i)
            if (m_pGraphic->GetMapSlot(i).pMap == map) nav = static_cast<SNavigation*>(m_pGraphic->GetMapSlot(i).pNavigation);
        ASSERT_NE(nav, nullptr);
        EXPECT_EQ(nav, held);
        // Opened again, the map replaces its own objects.
        EXPECT_EQ(nav->GetCollisionCount(), 2u) << round;
        SNavCheckResult hit;
        ASSERT_TRUE(nav->LineCheckEngine(SVector3(0, 10, 0), SVector3(300, 10, 0), -1, &hit));
        ASSERT_NE(hit.node, nullptr);
        EXPECT_NEAR(hit.point.x, 80.0f, 0.01f);
        ASSERT_TRUE(nav->LineCheckEngine(SVector3(0, 20, 0), SVector3(-300, 20, 0), -1, &hit));
        ASSERT_NE(hit.node, nullptr);
        EXPECT_NEAR(hit.point.x, -80.0f, 0.01f);
        EXPECT_TRUE(nav->PointCollision(SVector3(100, 10, 0), -1));
        // The line is logged once per opening, so the whole log holds one after the first round
        // and two after the second.
        EXPECT_EQ(Count("Map m5 Collision Objects: 2\n"), size_t(round + 1)) << m_Log.GetString();
        m_pGraphic->CloseMap("m5");
    }
    m_pGraphic->ReleaseNavigation(held);
}

TEST_F(MapFacadeTest, FindCurveLooksUpTheTracksLoadedForTheMap)
{
    WriteMap("m6");
    ASSERT_TRUE(m_pGraphic->OpenMap("m6"));
    SMap* map = SlotMap("m6");
    ASSERT_NE(map, nullptr);
    SCameraAction* track = new SCameraAction;
    track->SetName("fight");
    SMapCurveTable& curves = m_pGraphic->GetMapCurves();
    // The keys are checksums of the map's name and then the track's name, each with its length: 2
    // for "m6" and 5 for "fight". The table takes over the reference from new, so the test does
    // not release the track.
    curves.maps[SToCrc32("m6", 2)][SToCrc32("fight", 5)] = track;  // the table's reference
    // Set after the entry is in the table, so that a reader who sees the loaded state also finds
    // the track. The map's own load is not waited for, as the lookup needs only its name.
    curves.state.store(SMapCurveTable::POST_LOADED);
    EXPECT_EQ(map->FindCurve("fight"), track);
    EXPECT_EQ(SMap::FindCurve("m6", "fight"), track);
    EXPECT_EQ(map->FindCurve(nullptr), nullptr);
    EXPECT_EQ(map->FindCurve("intro"), nullptr);
    EXPECT_EQ(SMap::FindCurve("m7", "fight"), nullptr);
    m_pGraphic->CloseMap("m6");
}

// A character stands on the drawn terrain where it rises over the navigation's flat floor; near a
// map's edge a ray toward the ground just before such a character meets the hill inside the map
// but would meet the floor's plane only beyond the map. The press still lands on the ground seen.
TEST_F(MapFacadeTest, APickThatMissesTheFloorLandsOnTheTerrainItMeets)
{
    WriteMap("m8");
    NavFixture floor;
    floor.boxMin = SVector3(0, 0, 0);
    floor.boxMax = SVector3(1000, 2000, 1000);
    floor.floorCentre = SVector3(500, 0, 500);
    floor.floorHalfX = floor.floorHalfZ = 500;
    // Written before the map is opened, so that the navigation is built with this floor: x and z
    // from 0 to 1000 at height 0.
    znvtest::WriteFile("Map/m8.Nav", NavFileBytes(floor, 315));
    ASSERT_TRUE(m_pGraphic->OpenMap("m8"));
    SMap* map = SlotMap("m8");
    ASSERT_NE(map, nullptr);
    FramesUntil([&] { return map->IsLoaded(); });
    ASSERT_TRUE(map->IsLoaded()) << m_Log.GetString();
    m_pGraphic->SwitchMap("m8");
    Frames(1);
    // A hill 300 high over the whole floor (x 0..1600, z 1000..-600).
    STerrain* hill = znvcontent::MakeTerrain(17, 9);
    znvcontent::FinishTerrain(hill);
    znvcontent::ShapeTerrain(hill, [](uint32_t, uint32_t) { return int16_t(300); });
    hill->SetPosition(SVector3(0, 0, 1000));
    SOctreeSceneManager* scene = SlotScene("m8");
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(scene->AddSceneNode(hill));
    // Looking at the hill at (500, 300, 300): the same ray meets the floor's plane at z -700.
    SCamera* camera = m_pGraphic->GetMainCamera();
    ASSERT_NE(camera, nullptr);
    // The view drops 300 over 1000 in z. It reaches the hill's height at z 300 and would need
    // another 1000 to get down to height 0, at z -700, outside the floor.
    camera->SetPosition(SVector3(500, 600, 1300));
    camera->LookAt(SVector3(500, 300, 300), SVector3(0, 1, 0));
    camera->UpdateMatrices();
    // Zeroed first, so a pick that writes nothing leaves kind 0 and fails the check for 1.
    SPickResult hit{};
    const SLogicVectorBase reference{500, 500, 0};
    // Pixel 320, 240 is the middle of the 640 by 480 screen, so the ray runs along the camera's
    // line of sight to the point it looks at.
    m_pGraphic->PickScene(&hit, nullptr, 320, 240, 7, 2, &reference, nullptr, 0);
    SNavigation* nav = static_cast<SNavigation*>(m_pGraphic->GetCurrentNavigation());
    ASSERT_NE(nav, nullptr);
    SLogicVectorBase expected{};
    nav->EngineToLogic(&expected, SVector3(500, 300, 300));
    EXPECT_EQ(hit.nKind, 1);
    EXPECT_NEAR(hit.Pos.x, expected.x, 2);
    EXPECT_NEAR(hit.Pos.y, expected.y, 2);
    // The test added the hill itself, so it takes it out of the scene and drops its own reference
    // before the map closes.
    scene->RemoveSceneNode(hill);
    hill->Release();
    m_pGraphic->CloseMap("m8");
}

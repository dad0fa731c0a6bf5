// The sample world the benchmarks measure, opened as they open it: the program's registrations
// let the meadow finish loading, and a frame draws what the meadow holds in view.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "audio/audio_node.h"
#include "engine/effect/effect.h"
#include "engine/gles2/gles2_gl.h"
#include "engine/graphic/graphic.h"
#include "engine/world/fluid.h"
#include "engine/world/map.h"
#include "engine/world/static_mesh.h"
#include "engine/world/static_mesh_instance.h"
#include "engine/world/terrain.h"
#include "system/thread.h"
#include "tests/support/sample_world_kit.h"
#include "tools/content/content_writer.h"

namespace {

using znvcontent::SampleWorld;

// The draws of one frame the engine renders: a whole gap of its clock later.
uint64_t FrameDraws(znvtest::SampleWorldOnMesa& world)
{
    SGLES2ResetCallCounts();
    world.Frame(40);
    return SGLES2GetCallCounts().nDraw;
}

// The map's terrain, or null.
STerrain* MapTerrain(SMap* map)
{
    for (SSceneNode* node : map->m_Nodes)
        if (STerrain* t = dynamic_cast<STerrain*>(node)) return t;
    return nullptr;
}

// Every flower tuft of the terrain's vegetation layers.
size_t Flowers(const STerrain* t)
{
    size_t n = 0;
    for (const STerrainRosebushLayerData& layer : t->m_RosebushData)
        for (const STileRosebush& tile : layer.m_Tiles) n += tile.m_Records.size();
    return n;
}

}  // namespace

// The world works in a scratch folder it removes as it goes: the tests after it (in any order)
// find the working folder they started in.
TEST(BenchmarkWorldGlTest, TheWorldLeavesTheWorkingFolderItFound)
{
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    {
        znvtest::SampleWorldOnMesa world;
        ASSERT_TRUE(world.Ok()) << world.Error();
    }
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr) << "the working folder was removed";
    EXPECT_EQ(std::string(after), std::string(before));
}

TEST(BenchmarkWorldGlTest, TheMeadowFinishesLoadingAndDrawsWhatItHolds)
{
    znvtest::SampleWorldOnMesa world;
    ASSERT_TRUE(world.Ok()) << world.Error();
    SMap* map = world.Map(SampleWorld::kMap);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->IsLoaded());
    // The nodes only the program's own registrations can read.
    SSceneNode* sparkle = map->FindNode(SampleWorld::kEffect);
    ASSERT_NE(sparkle, nullptr);
    EXPECT_TRUE(sparkle->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect)));
    SSceneNode* brook = map->FindNode("meadow_brook");
    ASSERT_NE(brook, nullptr);
    EXPECT_TRUE(brook->IsKindOf(&ZNV_RUNTIME_CLASS(SAudio)));
    SSceneNode* pond = map->FindNode("meadow_pond");
    ASSERT_NE(pond, nullptr);

    // A skeleton map that never finished loading drew 2; the whole meadow (with its brazier, its
    // effects and the stone beam) draws 42 (the stone right of the path one of its own, under its
    // tint, and the polished and the rough stone one each), 14 of them for the torch, the Guide's circle and its
    // rune on the ground, the flock and the sky's cloud band, sun and glints, 4 for the tree's
    // trunk, its leaves and its roses and the terrain's flowers. The stone beam's beam
    // and pebbles draw one each; the sparkle's three emitters (motes, trails and the embers'
    // points) one batch each, the pond and the pool one surface each, the brazier's sparks one;
    // the torch's heat haze two after the scene: the copy of the frame it bends and its batch. The
    // sparks are born at random, so a frame between two of them draws one less.
    auto expectDraws = [&](uint64_t withSparks) {
        const uint64_t drawn = FrameDraws(world);
        EXPECT_TRUE(drawn == withSparks || drawn + 1 == withSparks)
            << drawn << " draws, want " << withSparks << " (or one less)\n" << world.Log().GetString();
    };
    expectDraws(42);
    SSceneNode* beam = map->FindNode(SampleWorld::kBeam);
    ASSERT_NE(beam, nullptr);
    beam->SetVisible(false);
    expectDraws(40);
    sparkle->SetVisible(false);
    expectDraws(37);
    pond->SetVisible(false);
    expectDraws(36);

    ASSERT_NE(MapTerrain(map), nullptr);
    const size_t flowers = Flowers(MapTerrain(map));
    EXPECT_GT(flowers, 0u);

    // The map-load benchmark's larger meadow, written by the content writer into the same folder:
    // 16 times the terrain's tiles (cells a quarter as wide, so the grid is cut into blocks) and
    // 16 times its stones, each copy after the first of meshes, textures and a light-map atlas of
    // its own, opened through the facade as before.
    world.Graphic()->CloseMap(SampleWorld::kMap);
    world.Frame();
    std::string error;
    ASSERT_TRUE(znvcontent::WriteSampleMap(16, &error)) << error;
    ASSERT_TRUE(world.Graphic()->OpenMap(SampleWorld::kMap));
    map = world.Map(SampleWorld::kMap);
    ASSERT_NE(map, nullptr);
    for (int i = 0; !map->IsLoaded() && i < 20000; ++i) world.Frame();
    ASSERT_TRUE(map->IsLoaded()) << world.Log().GetString();
    world.Graphic()->SwitchMap(SampleWorld::kMap);
    STerrain* terrain = MapTerrain(map);
    size_t stones = 0;
    std::set<std::string> meshes;
    std::vector<SStaticMesh*> stoneMeshes;
    std::set<uint32_t> atlases;
    for (SSceneNode* node : map->m_Nodes) {
        SStaticMeshInstance* inst = dynamic_cast<SStaticMeshInstance*>(node);
        if (!inst || !inst->GetMesh()) continue;
        const std::string name = inst->GetMesh()->GetName();
        if (name.rfind("meadow_stone", 0) != 0) continue;
        ++stones;
        atlases.insert(inst->GetLightMapIndex());
        if (meshes.insert(name).second) stoneMeshes.push_back(inst->GetMesh());
    }
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->m_GridSize, 257u);
    EXPECT_EQ(terrain->m_Tiles.size(), 256u);
    EXPECT_EQ(stones, 80u);
    // The first ring's plain, tinted, polished and rough stones, then each copy's own four.
    EXPECT_EQ(meshes.size(), 4u + 15 * 4);
    EXPECT_NE(map->FindNode(SampleWorld::kEffect), nullptr);
    // Each further copy has the meadow's furnishings too, of files of its own: its brazier burns its
    // own sparkle and sparks, its tree grows from its own trunk, and its patch of flowers grows on.
    EXPECT_EQ(Flowers(terrain), 16 * flowers);
    std::set<std::string> copyEffects;
    for (int copy = 1; copy < 16; ++copy) {
        const std::string tag = "_" + std::to_string(copy);
        for (const char* effect : {SampleWorld::kEffect, SampleWorld::kGuideCircle, SampleWorld::kFlock,
                                   SampleWorld::kTorchFire, SampleWorld::kBeam}) {
            SEffect* node = dynamic_cast<SEffect*>(map->FindNode((effect + tag).c_str()));
            EXPECT_NE(node, nullptr) << effect + tag;
            if (node) copyEffects.insert(node->GetName());
        }
        SStaticMeshInstance* tree = dynamic_cast<SStaticMeshInstance*>(map->FindNode((SampleWorld::kTree + tag).c_str()));
        ASSERT_TRUE(tree && tree->GetMesh()) << SampleWorld::kTree + tag;
        EXPECT_EQ(std::string(tree->GetMesh()->GetName()), SampleWorld::kTree + tag);
        EXPECT_EQ(tree->m_InsBills.size(), size_t(SampleWorld::kTreeLeaves));
        EXPECT_NE(map->FindNode((SampleWorld::kTorch + tag).c_str()), nullptr) << SampleWorld::kTorch + tag;
    }
    EXPECT_EQ(copyEffects.size(), 15u * 5);
    // Once what the map asked for is in, its ground draws, at least once for each of its four
    // blocks of vertices. The brazier's sparks, born at random, are hidden so that they cannot add
    // or take a draw between the two frames.
    SSceneLoadWait wait(60000, true);
    while (wait.Poll(*world.Graphic()) == SSceneLoadWait::LOADING) {
        world.Frame();
        SSleepMs(1);
    }
    ASSERT_EQ(wait.Poll(*world.Graphic()), SSceneLoadWait::DONE) << wait.Failure();
    for (int copy = 1; copy < 16; ++copy) {
        const std::string tag = "_" + std::to_string(copy);
        SStaticMeshInstance* burning =
            dynamic_cast<SStaticMeshInstance*>(map->FindNode((SampleWorld::kBrazier + tag).c_str()));
        ASSERT_NE(burning, nullptr) << SampleWorld::kBrazier + tag;
        std::set<std::string> attached;
        for (const auto& a : burning->m_AttachedEffectInstances)
            if (a.m_Effect && a.m_Desc && a.m_Desc->m_Effect) attached.insert(a.m_Desc->m_Effect->GetName());
        EXPECT_EQ(attached, (std::set<std::string>{SampleWorld::kEffect + tag, SampleWorld::kBrazierSparks + tag}));
    }
    std::set<std::string> textures;
    for (SStaticMesh* mesh : stoneMeshes)
        for (SMaterial* m : mesh->m_Materials)
            if (m) textures.insert(m->GetName());
    EXPECT_EQ(textures.size(), 4u + 15 * 3);
    // Each copy's stones are lit from an atlas of their own in the map's light map.
    EXPECT_EQ(atlases.size(), 16u);
    EXPECT_NE(map->GetLightMap(15), nullptr);
    EXPECT_EQ(map->GetLightMap(16), nullptr);
    SStaticMeshInstance* brazier = dynamic_cast<SStaticMeshInstance*>(map->FindNode(SampleWorld::kBrazier));
    ASSERT_NE(brazier, nullptr);
    for (auto& attached : brazier->m_AttachedEffectInstances)
        if (attached.m_Effect) attached.m_Effect->SetVisible(false);
    const uint64_t draws = FrameDraws(world);
    terrain->SetVisible(false);
    EXPECT_GE(draws, FrameDraws(world) + 4) << world.Log().GetString();
    EXPECT_TRUE(znvcontent::WriteSampleMap(1, &error)) << error;
    EXPECT_FALSE(znvcontent::WriteSampleMap(8, &error));
    EXPECT_NE(error.find("not a square"), std::string::npos) << error;
}

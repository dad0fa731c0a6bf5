// Terrains on Mesa: a map with a terrain written by the fixture writer, opened through the facade
// and drawn with its detail layers; tiles of different levels meet without cracks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/output.h"
#include "engine/core/frustum.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/texture.h"
#include "engine/world/map.h"
#include "engine/world/terrain.h"
#include "platform/view.h"
#include "tests/engine/gles2/gles2_fixture.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/terrain_fixture.h"
#include "tests/support/world_fixture.h"
#include "tests/support/world_gl_fixture.h"

using namespace znvtest;
using gles2test::Near;

namespace {

class TerrainGlTest : public WorldGlTest {
protected:
    // Writes the layer textures and "Map/<name>.SMap" holding the terrain (released here).
    void WriteTerrainMap(const char* name, STerrain* terrain, const std::vector<STexture*>& textures)
    {
        for (STexture* t : textures) ASSERT_TRUE(SaveResource(t));
        SMap* map = new SMap;
        map->SetName(name);
        map->m_Nodes.push_back(terrain);
        ASSERT_TRUE(SaveResource(map));
        map->Release();
        for (STexture* t : textures) t->Release();
    }
    STerrain* OpenTerrain(const char* name)
    {
        SMap* map = OpenAndShow(name);
        if (!map) return nullptr;
        for (SSceneNode* n : map->m_Nodes)
            if (n && n->IsKindOf(STerrain::StaticClass())) return static_cast<STerrain*>(n);
        return nullptr;
    }
    // Every detail texture of the terrain is loaded.
    static bool LayersLoaded(STerrain* t)
    {
        for (STerrainDetailLayer* l : t->m_DetailLayers) {
            if (!l || !l->m_DetailTexture) return false;
            if (!l->m_DetailTexture->IsLoaded()) {
                if (!l->m_DetailTexture->IsLoadPending()) l->m_DetailTexture->RequestAsyncLoad();
                return false;
            }
        }
        return true;
    }
    // Places the terrain's grid centre `distance` ahead of the facade's camera (which looks level)
    // and `depth` below it.
    void PlaceAhead(STerrain* t, float distance, float depth)
    {
        const float half = 0.5f * t->m_CellSizeX * float(t->m_GridSize - 1);
        const SVector3 centre = Ahead(distance) - SVector3(0, depth, 0);
        t->SetPosition(centre - SVector3(half, 0, -half));
    }
    // Pixels of the latest frame's rows from `fromRow` down that show the cleared background.
    int BackgroundPixels(int fromRow = 0)
    {
        const plat::Frame& f = m_View.Layer().LatestFrame();
        int n = 0;
        for (int y = fromRow; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                if ((f.PixelRGBA(x, y) & 0xFFFFFF00u) == 0) ++n;
        return n;
    }
};

}  // namespace

TEST_F(TerrainGlTest, TilesOfDifferentLevelsMeetWithoutCracks)
{
    // 4 x 4 tiles: even tile rows at levels 0 and 1, odd ones at level 2. Every vertex off the
    // even grid dips, so the coarse tiles lie flat while the finest ones are pitted: a coarse edge
    // that skipped its finer neighbour's vertices would leave a gap over the pits, seen from the
    // fine side (the camera looks toward lower rows).
    STerrain* t = MakeTerrain(33, 9, 200.0f);
    ShapeTerrain(t, [](uint32_t j, uint32_t i) { return int16_t(((i | j) & 1) ? -300 : 0); });
    for (uint32_t i = 0; i < 4; ++i)
        for (uint32_t j = 0; j < 4; ++j) t->m_Tiles[i * 4 + j]->m_Lod = i % 2 ? 2 : j % 2;
    PlaceAhead(t, 2500.0f, 500.0f);
    STexture* red = MakeSolidTexture("red", 0xE0, 0x30, 0x30);
    STexture* green = MakeSolidTexture("green", 0x30, 0xE0, 0x30);
    std::vector<uint8_t> cover(32 * 32, 0);
    for (size_t i = 0; i < cover.size(); i += 3) cover[i] = 0xFF;
    AddDetailLayer(t, red);
    AddDetailLayer(t, green, cover);
    PaintTiles(t, {0, 1});
    WriteTerrainMap("ground", t, {red, green});
    STerrain* terrain = OpenTerrain("ground");
    ASSERT_NE(terrain, nullptr) << m_Log.GetString();
    ASSERT_TRUE(FramesUntil([&] { return LayersLoaded(terrain); })) << m_Log.GetString();
    Frames(2);
    // The lower part of the frame sees nothing but ground, the seams between the levels among it.
    EXPECT_EQ(BackgroundPixels(m_View.Layer().LatestFrame().height * 3 / 4), 0);
    EXPECT_GT(BackgroundPixels(), 0);  // the sky above the horizon
}

TEST_F(TerrainGlTest, ASmallOneLayerTerrainIsDrawnInOnePiece)
{
    STerrain* t = MakeTerrain(65, 17, 100.0f);
    FinishTerrain(t);
    PlaceAhead(t, 2500.0f, 500.0f);
    STexture* sand = MakeSolidTexture("sand", 0xD0, 0xB0, 0x60);
    AddDetailLayer(t, sand);
    PaintTiles(t, {0});
    WriteTerrainMap("beach", t, {sand});
    STerrain* terrain = OpenTerrain("beach");
    ASSERT_NE(terrain, nullptr) << m_Log.GetString();
    ASSERT_TRUE(FramesUntil([&] { return LayersLoaded(terrain); })) << m_Log.GetString();
    Frames(2);
    const plat::Frame f = m_View.Layer().LatestFrame();
    EXPECT_EQ(BackgroundPixels(f.height * 3 / 4), 0);
    const uint32_t low = f.PixelRGBA(f.width / 2, f.height * 5 / 6);
    EXPECT_TRUE(Near(low, 0xD0, 0xB0, 0x60, 8)) << std::hex << low;
    EXPECT_EQ(f.PixelRGBA(f.width / 2, f.height / 10) & 0xFFFFFF00u, 0u);
}

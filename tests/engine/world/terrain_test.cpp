// Terrains: the body and the checks that refuse inconsistent grids, weight maps, the segment test
// and the ground sound, tiles (quad counts, layer groups, stitch keys and stitched draw lists) and
// the frame's draws through a recording renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/output.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/graphic/texture.h"
#include "engine/world/terrain.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/engine_test_util.h"
#include "tests/support/meshless_character.h"
#include "tests/support/terrain_fixture.h"
#include "tests/support/world_fixture.h"

using namespace znvtest;

namespace {

class TerrainTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (SGraphicObject* o : m_Owned) o->Release();
    }
    template <class T>
    T* Own(T* o)
    {
        m_Owned.push_back(o);
        return o;
    }
    STerrain* Terrain(uint32_t grid, uint32_t tileSize, float cell = 100.0f)
    {
        STerrain* t = Own(MakeTerrain(grid, tileSize, cell));
        FinishTerrain(t);
        return t;
    }
    STexture* Texture(const char* name) { return Own(MakeSolidTexture(name, 0x80, 0x80, 0x80)); }
    // The camera high above the terrain's middle, looking straight down at all of it.
    void LookDownAt(STerrain* t)
    {
        const float half = 0.5f * t->m_CellSizeX * float(t->m_GridSize - 1);
        const SVector3 centre(t->m_OriginX + half, 0, t->m_OriginZ - half);
        m_Viewport.m_Camera.SetPosition(centre + SVector3(0, 6.0f * half, 0));
        m_Viewport.m_Camera.LookAt(centre, SVector3(0, 0, 1));
        m_Viewport.m_Camera.SetFarClip(1e6f);
    }
    // The tiles' draw triangles of this frame.
    uint32_t DrawnTriangles() const
    {
        uint32_t n = 0;
        for (const WorldRecordingRender::Draw& d : m_Render.draws) n += uint32_t(d.count);
        return n;
    }

    znvtest::LogCapture m_Log;
    ScopedCache m_Cache;  // references read from bodies resolve through it
    std::vector<SGraphicObject*> m_Owned;
    SViewport m_Viewport;
    WorldRecordingRender m_Render;
};

// The grid corners of an index of a tile's batch stream, for a grid of at most 129 vertices.
struct TerrainGridPoint {
    long long x, z;
};
TerrainGridPoint TerrainPointOf(uint32_t index, uint32_t n) { return {index % n, index / n}; }

// Signed doubled area of each triangle of a list, in grid cells.
std::vector<long long> TerrainAreas(const std::vector<uint16_t>& list, uint32_t n)
{
    std::vector<long long> areas;
    for (size_t i = 0; i + 2 < list.size(); i += 3) {
        const TerrainGridPoint a = TerrainPointOf(list[i], n), b = TerrainPointOf(list[i + 1], n),
                               c = TerrainPointOf(list[i + 2], n);
        areas.push_back((b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x));
    }
    return areas;
}

}  // namespace

// ---- Body ----------------------------------------------------------------------------------------

TEST_F(TerrainTest, ABodyReadsBackWithItsTilesLayersAndVegetation)
{
    STerrain* t = Own(MakeTerrain(17, 9, 50.0f));
    ShapeTerrain(t, [](uint32_t j, uint32_t i) { return int16_t(j * 3 - i * 2); });
    t->m_QuadFlags[5] = 3;
    t->m_Reserved0 = 7;
    t->m_Reserved1 = 1.5f;
    t->m_Reserved10 = 11;
    t->m_Tiles[3]->m_Lod = 2;
    t->m_Tiles[1]->m_StoredFloatsA = {1, 2};
    t->m_Tiles[1]->m_StoredWord = 99;
    PaintTiles(t, {0, 1});
    AddDetailLayer(t, Texture("grass"));
    AddDetailLayer(t, Texture("rock"), std::vector<uint8_t>(16 * 16, 0x40));
    t->m_DetailLayers[1]->m_Rotation = 30.0f;
    AddVegetation(t, Texture("tuft"), 3, 5);
    t->m_RosebushData[0].m_Tiles[2].m_Records[1].m_SwayAngle = 0.25f;
    t->m_RosebushLayers[0]->m_SwayAngleMax = 9.0f;

    const std::string bytes = BodyBytes(t);
    STerrain* back = Own(new STerrain);
    ASSERT_TRUE(ReadBodyBytes(back, bytes, 333)) << m_Log.Text();
    EXPECT_EQ(back->m_GridSize, 17u);
    EXPECT_EQ(back->m_Heights, t->m_Heights);
    EXPECT_EQ(back->m_QuadFlags, t->m_QuadFlags);
    EXPECT_EQ(back->m_Reserved0, 7u);
    EXPECT_EQ(back->m_Reserved1, 1.5f);
    EXPECT_EQ(back->m_Reserved10, 11u);
    ASSERT_EQ(back->m_Tiles.size(), 4u);
    EXPECT_EQ(back->m_Tiles[3]->m_Lod, 2u);
    EXPECT_EQ(back->m_Tiles[3]->m_X, 8u);
    EXPECT_EQ(back->m_Tiles[1]->m_StoredFloatsA, std::vector<float>({1, 2}));
    EXPECT_EQ(back->m_Tiles[1]->m_StoredWord, 99u);
    EXPECT_EQ(back->m_Tiles[0]->m_LayerIds, std::vector<uint32_t>({0, 1}));
    ASSERT_EQ(back->m_DetailLayers.size(), 2u);
    EXPECT_EQ(back->m_DetailLayers[0]->m_AlphaMap, nullptr);
    ASSERT_NE(back->m_DetailLayers[1]->m_AlphaMap, nullptr);
    EXPECT_EQ(back->m_DetailLayers[1]->m_AlphaMap->m_Mips[0].bytes.size(), 256u);
    ASSERT_NE(back->m_DetailLayers[1]->m_DetailTexture, nullptr);
    EXPECT_STREQ(back->m_DetailLayers[1]->m_DetailTexture->GetName(), "rock");
    EXPECT_EQ(back->m_DetailLayers[1]->m_Rotation, 30.0f);
    ASSERT_EQ(back->m_RosebushLayers.size(), 1u);
    EXPECT_EQ(back->m_RosebushLayers[0]->m_BatchKey, 5u);
    EXPECT_EQ(back->m_RosebushLayers[0]->m_SwayAngleMax, 9.0f);
    ASSERT_EQ(back->m_RosebushData.size(), 1u);
    ASSERT_EQ(back->m_RosebushData[0].m_Tiles.size(), 4u);
    const SRosebush& r = back->m_RosebushData[0].m_Tiles[2].m_Records[1];
    EXPECT_EQ(r.m_SwayAngle, 0.25f);
    EXPECT_EQ(r.m_Colour, 0xFF204060u);
    EXPECT_EQ(r.m_Reseed, 1u);
    // Positions are built after reading; normals when a vertex is first asked for.
    ASSERT_EQ(back->m_Positions.size(), 17u * 17u);
    EXPECT_EQ(back->m_Positions[17 * 2 + 3].y, float(3 * 3 - 2 * 2));
    EXPECT_EQ(back->m_Positions[17 * 2 + 3].x, 150.0f);
    EXPECT_EQ(back->m_Positions[17 * 2 + 3].z, -100.0f);
    EXPECT_TRUE(back->m_Normals.empty());
    back->EnsureNormals(6, 2, 6, 2);
    ASSERT_EQ(back->m_Normals.size(), 17u * 17u);
    EXPECT_NEAR(back->m_Normals[40].Length(), 1.0f, 1e-5f);
    // Written again, the body is the same bytes.
    EXPECT_EQ(BodyBytes(back), bytes);
}

// Each vertex normal is the normalised sum of the unit normals of the triangles that hold the
// vertex, with flipped quads cut along the other diagonal.
TEST_F(TerrainTest, VertexNormalsSumTheTrianglesAroundThemOnBothCuts)
{
    STerrain* t = Terrain(9, 9);
    ShapeTerrain(t, [](uint32_t j, uint32_t i) { return int16_t((j * 37 + i * 11) % 23 * 4 + (i * j) % 5); });
    for (size_t q = 0; q < t->m_QuadFlags.size(); ++q) t->m_QuadFlags[q] = uint8_t(q % 3 == 0 ? 1 : 0);
    t->BuildNormals();
    const uint32_t n = t->m_GridSize;
    std::vector<SVector3> sums(size_t(n) * n, SVector3(0, 0, 0));
    auto add = [&](uint32_t a, uint32_t b, uint32_t c) {
        const SVector3 pa = t->m_Positions[a], pb = t->m_Positions[b], pc = t->m_Positions[c];
        const SVector3 normal = (pb - pa).Cross(pc - pa) * (1.0f / (pb - pa).Cross(pc - pa).Length());
        for (uint32_t v : {a, b, c}) sums[v] = sums[v] + normal;
    };
    for (uint32_t i = 0; i + 1 < n; ++i)
        for (uint32_t j = 0; j + 1 < n; ++j) {
            const uint32_t tl = i * n + j, tr = tl + 1, bl = tl + n, br = bl + 1;
            if (t->IsQuadFlipped(j, i)) {
                add(tl, tr, br);
                add(tl, br, bl);
            } else {
                add(tl, tr, bl);
                add(bl, tr, br);
            }
        }
    ASSERT_EQ(t->m_Normals.size(), sums.size());
    for (size_t v = 0; v < sums.size(); ++v) {
        const SVector3 want = sums[v] * (1.0f / sums[v].Length());
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(t->m_Normals[v][k], want[k], 1e-5f) << v << " " << k;
    }
}

// The grid's positions and normals are the same bytes whatever order the loops take: the tiles'
// vertex streams and the frame images depend on them to the bit. Terrains of one block and of
// four, steep and flat (zero cross products, signed zeros), with both cuts and holes; and with
// rows of quads of one cut only (a map's ground mostly has none turned), beside rows of both.
TEST_F(TerrainTest, PositionsAndNormalsKeepTheirBytes)
{
    // The flags of quad q (in quad row `row`): both cuts and holes at random.
    const auto anyFlags = [](size_t q, uint32_t) { return uint8_t(q * 2654435761u >> 7 & 7); };
    struct Case {
        uint32_t grid;
        float cell;
        std::function<int16_t(uint32_t, uint32_t)> height;
        uint32_t positions, normals;
        std::function<uint8_t(size_t, uint32_t)> flags;
    };
    // Holes here and there and no quad turned; quads turned in every fifth row and the last.
    const auto noneTurned = [](size_t q, uint32_t) { return uint8_t(q * 2654435761u >> 7 & 6); };
    const auto someRowsTurned = [](size_t q, uint32_t row) {
        return uint8_t(q * 2654435761u >> 7 & (row % 5 == 2 || row == 255 ? 7 : 6));
    };
    const auto ramp = [](uint32_t j, uint32_t i) { return int16_t(j < 40 ? 0 : int32_t(i) - int32_t(j)); };
    const auto steep = [](uint32_t j, uint32_t i) {
        return int16_t(int32_t((j * 7919u + i * 104729u) % 65536u) - 32768 + int32_t(i % 3 == 0 ? 0 : 5));
    };
    const Case cases[] = {
        {9, 100.0f, [](uint32_t j, uint32_t i) { return int16_t((j * 37 + i * 11) % 23 * 4 + (i * j) % 5); },
         0x039730ECu, 0x7F3707BEu, anyFlags},
        {65, 3.5f, [](uint32_t, uint32_t) { return int16_t(0); }, 0x9925A577u, 0xA7FB54C7u, anyFlags},
        {257, 0.75f,
         [](uint32_t j, uint32_t i) {
             return int16_t(int32_t((j * 7919u + i * 104729u) % 65536u) - 32768 + int32_t(i % 3 == 0 ? 0 : 5));
         },
         0xA37B27FDu, 0xA542C2F4u, anyFlags},
        {129, 1.0f / 3.0f, ramp, 0x4A83235Bu, 0x4251462Eu, anyFlags},
        {257, 0.75f, steep, 0xA37B27FDu, 0x60A4DD8Du, noneTurned},
        {257, 0.75f, steep, 0xA37B27FDu, 0x9914DE7Du, someRowsTurned},
        {65, 3.5f, [](uint32_t, uint32_t) { return int16_t(0); }, 0x9925A577u, 0xA7FB54C7u, noneTurned},
        {129, 1.0f / 3.0f, ramp, 0x4A83235Bu, 0x1429D3FEu, someRowsTurned},
    };
    for (const Case& c : cases) {
        STerrain* t = Own(MakeTerrain(c.grid, 9, c.cell));
        t->m_OriginX = -12.25f;
        t->m_OriginZ = 7.0f / 3.0f;
        t->m_HeightScale = 300.0f;
        const uint32_t side = c.grid - 1;
        for (size_t q = 0; q < t->m_QuadFlags.size(); ++q) t->m_QuadFlags[q] = c.flags(q, uint32_t(q / side));
        ShapeTerrain(t, c.height);
        ASSERT_EQ(t->m_Positions.size(), size_t(c.grid) * c.grid);
        ASSERT_EQ(t->m_Normals.size(), t->m_Positions.size());
        const int bytes = int(t->m_Positions.size() * sizeof(SVector3));
        EXPECT_EQ(SToCrc32(t->m_Positions.data(), bytes), c.positions) << c.grid;
        EXPECT_EQ(SToCrc32(t->m_Normals.data(), bytes), c.normals) << c.grid;
    }
}

// Positions built again over those of an earlier grid, larger or smaller, place every vertex of
// the new one: none keeps a value of the old grid. Heights missing at the end of the grid stand
// at zero.
TEST_F(TerrainTest, PositionsBuiltAgainOverAnEarlierGridPlaceEveryVertex)
{
    struct Case {
        uint32_t firstGrid, grid;
        size_t heights;  // of grid * grid
    };
    const Case cases[] = {
        {65, 33, 33 * 33},      // smaller: the storage keeps the old grid's bytes
        {9, 65, 65 * 65},       // larger
        {33, 65, 65 * 65 - 70}, // the last row and a bit short of heights
        {33, 17, 0},            // no heights at all
    };
    for (const Case& c : cases) {
        STerrain* t = Own(MakeTerrain(c.firstGrid, 9, 50.0f));
        ShapeTerrain(t, [](uint32_t j, uint32_t i) { return int16_t(1000 + 7 * j - 3 * i); });
        t->m_GridSize = c.grid;
        t->m_CellSizeX = 3.25f;
        t->m_CellSizeZ = 1.5f;
        t->m_OriginX = -40.0f;
        t->m_OriginZ = 12.5f;
        t->m_HeightScale = 300.0f;
        t->m_Heights.resize(c.heights);
        for (size_t k = 0; k < c.heights; ++k) t->m_Heights[k] = int16_t(int32_t(k * 2654435761u % 4001) - 2000);
        t->BuildPositions();
        ASSERT_EQ(t->m_Positions.size(), size_t(c.grid) * c.grid) << c.firstGrid << " to " << c.grid;
        size_t wrong = 0;
        for (uint32_t i = 0; i < c.grid; ++i)
            for (uint32_t j = 0; j < c.grid; ++j) {
                const size_t k = size_t(i) * c.grid + j;
                const float h = k < c.heights ? float(t->m_Heights[k]) : 0.0f;
                const SVector3 want(t->m_OriginX + t->m_CellSizeX * float(j), t->m_HeightScale * h / 256.0f,
                                    t->m_OriginZ - float(i) * t->m_CellSizeZ);
                const SVector3& got = t->m_Positions[k];
                if (!(got.x == want.x && got.y == want.y && got.z == want.z)) ++wrong;
            }
        EXPECT_EQ(wrong, 0u) << c.firstGrid << " to " << c.grid << " with " << c.heights << " heights";
    }
}

// Every weight under every coverage, sixteen texels at a time or one: w * (1 - a / 255) in
// floating point, cut to a byte; runs of bare texels keep their weights.
TEST_F(TerrainTest, WeightsUnderCoverageAreCutAsOneAtATime)
{
    std::vector<uint8_t> weights, cover;
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t w = 0; w < 256; ++w) {
            weights.push_back(uint8_t(w));
            cover.push_back(uint8_t(a));
        }
    // Bare runs, and a tail shorter than a run.
    weights.insert(weights.end(), 40, uint8_t(200));
    cover.insert(cover.end(), 40, uint8_t(0));
    weights.insert(weights.end(), {255, 17, 3});
    cover.insert(cover.end(), {1, 254, 128});
    std::vector<uint8_t> left = weights;
    STerrain::WeighUnder(left.data(), cover.data(), left.size());
    for (size_t t = 0; t < left.size(); ++t) {
        volatile float factor = 1.0f - float(cover[t]) / 255.0f;
        const float v = float(weights[t]) * factor;
        const uint8_t want = v < 0.0f ? 0 : v >= 255.0f ? 255 : uint8_t(v);
        ASSERT_EQ(left[t], want) << "weight " << int(weights[t]) << " coverage " << int(cover[t]);
    }
}

// Normals asked for a piece at a time (a draw's block or tile, in any order) are the bytes the
// whole grid's build gives; a block nobody asked for is not made.
TEST_F(TerrainTest, NormalsMadeABlockAtATimeKeepTheirBytes)
{
    STerrain* whole = Own(MakeTerrain(257, 17, 0.75f));
    STerrain* pieces = Own(MakeTerrain(257, 17, 0.75f));
    for (STerrain* t : {whole, pieces}) {
        for (size_t q = 0; q < t->m_QuadFlags.size(); ++q) t->m_QuadFlags[q] = uint8_t(q * 2654435761u >> 7 & 7);
        ShapeTerrain(t, [](uint32_t j, uint32_t i) { return int16_t((j * 7919u + i * 104729u) % 4096u); });
    }
    pieces->m_Normals.clear();
    const size_t n = 257;
    // A tile on the right of the lower-left block, its border shared with the block beside it.
    pieces->EnsureNormals(112, 144, 128, 160);
    const SVector3 zero(0, 0, 0);
    EXPECT_EQ(std::memcmp(&pieces->m_Normals[144 * n + 112], &whole->m_Normals[144 * n + 112], sizeof(SVector3)), 0);
    EXPECT_EQ(pieces->m_Normals[10 * n + 200], zero) << "the upper-right block was made unasked";
    EXPECT_EQ(pieces->m_Normals[200 * n + 200], zero) << "the lower-right block was made unasked";
    // The remaining blocks in another order, one of them asked for by a single vertex.
    pieces->EnsureNormals(200, 200, 200, 200);
    pieces->EnsureNormals(129, 0, 256, 128);
    pieces->EnsureNormals(0, 0, 0, 0);
    ASSERT_EQ(pieces->m_Normals.size(), whole->m_Normals.size());
    EXPECT_EQ(std::memcmp(pieces->m_Normals.data(), whole->m_Normals.data(), whole->m_Normals.size() * sizeof(SVector3)),
              0);
}

// Normals made again over the storage of an earlier grid's (as a second read of the body gives
// them): a call that makes every block leaves none of the old bytes, one that makes some leaves
// the rest zero, and positions that do not fill the grid give zero normals.
TEST_F(TerrainTest, NormalsMadeAgainOverAnEarlierGridKeepNoneOfItsBytes)
{
    struct Case {
        uint32_t firstGrid, grid;
        uint32_t c0, r0, c1, r1;  // the vertices asked for
        bool placed;              // the new grid's positions built
    };
    const Case cases[] = {
        {257, 257, 0, 0, 256, 256, true},  // every block, over as many old normals
        {257, 65, 0, 0, 64, 64, true},     // a smaller grid's one block
        {65, 257, 0, 0, 256, 256, true},   // a larger grid, storage made anew
        {257, 257, 0, 0, 10, 10, true},    // one block of four
        {65, 129, 0, 0, 128, 128, false},  // no positions for the grid
    };
    const auto height = [](uint32_t j, uint32_t i) { return int16_t((j * 7919u + i * 104729u) % 4096u); };
    const auto flags = [](STerrain* t) {
        for (size_t q = 0; q < t->m_QuadFlags.size(); ++q) t->m_QuadFlags[q] = uint8_t(q * 2654435761u >> 7 & 7);
    };
    for (const Case& c : cases) {
        STerrain* want = Own(MakeTerrain(c.grid, 17, 0.75f));
        flags(want);
        ShapeTerrain(want, height);
        STerrain* t = Own(MakeTerrain(c.firstGrid, 17, 0.75f));
        ShapeTerrain(t, [](uint32_t j, uint32_t i) { return int16_t(3000 - int32_t(j * 13 + i * 7) % 900); });
        t->m_GridSize = c.grid;
        t->m_Heights.assign(size_t(c.grid) * c.grid, 0);
        t->m_QuadFlags.assign(size_t(c.grid - 1) * (c.grid - 1), 0);
        flags(t);
        for (uint32_t i = 0; i < c.grid; ++i)
            for (uint32_t j = 0; j < c.grid; ++j) t->m_Heights[size_t(i) * c.grid + j] = height(j, i);
        if (c.placed) t->BuildPositions();
        t->m_Normals.clear();
        t->EnsureNormals(c.c0, c.r0, c.c1, c.r1);
        ASSERT_EQ(t->m_Normals.size(), size_t(c.grid) * c.grid) << c.firstGrid << " to " << c.grid;
        size_t wrong = 0;
        for (uint32_t i = 0; i < c.grid; ++i)
            for (uint32_t j = 0; j < c.grid; ++j) {
                const size_t k = size_t(i) * c.grid + j;
                // Asked for: the whole grid's bytes; outside the blocks asked for: zero.
                const bool made = c.placed && (i <= 128 || c.r1 > 128) && (j <= 128 || c.c1 > 128);
                const SVector3 expected = made ? want->m_Normals[k] : SVector3(0, 0, 0);
                if (std::memcmp(&t->m_Normals[k], &expected, sizeof(SVector3)) != 0) ++wrong;
            }
        EXPECT_EQ(wrong, 0u) << c.firstGrid << " to " << c.grid << ", asked to " << c.c1 << ", " << c.r1;
    }
}

TEST_F(TerrainTest, AnOldBodySkipsItsExtraBlock)
{
    STerrain* t = Terrain(9, 9);
    for (STerrainTile* tile : t->m_Tiles) tile->Release();
    t->m_Tiles.clear();
    t->m_TilesPerSide = 0;
    const std::string bytes = BodyBytes(t);
    // Without tiles and layers the body ends with the heights and three empty counts; the old
    // block sits between the heights and the tiles.
    const size_t at = bytes.size() - 12;
    const std::string old = bytes.substr(0, at) + Le32(3) + "abc" + bytes.substr(at);
    STerrain* back = Own(new STerrain);
    ASSERT_TRUE(ReadBodyBytes(back, old, 317)) << m_Log.Text();
    EXPECT_EQ(back->m_Heights.size(), 81u);
    EXPECT_FALSE(ReadBodyBytes(Own(new STerrain), old, 333));
    EXPECT_TRUE(ReadBodyBytes(Own(new STerrain), bytes, 318));
}

TEST_F(TerrainTest, GridsTheHeaderDoesNotDescribeAreRefused)
{
    struct Case {
        const char* what;
        std::function<void(STerrain*)> spoil;
    };
    const Case cases[] = {
        {"missing height", [](STerrain* t) { t->m_Heights.pop_back(); }},
        {"extra quad flag", [](STerrain* t) { t->m_QuadFlags.push_back(0); }},
        {"tile count", [](STerrain* t) { t->m_TilesPerSide = 3; }},
        {"tile size not dividing 128", [](STerrain* t) {
             t->m_TileSize = 4;
             for (STerrainTile* tile : t->m_Tiles) tile->m_Size = 4;
         }},
        {"tile past the grid", [](STerrain* t) { t->m_Tiles[3]->m_X = 16; }},
        {"tile off its step", [](STerrain* t) { t->m_Tiles[1]->m_X = 4; }},
        {"level too coarse for the tile", [](STerrain* t) { t->m_Tiles[0]->m_Lod = 4; }},
        {"grid not whole blocks", [](STerrain* t) {
             t->m_GridSize = 140;
             t->m_Heights.assign(140 * 140, 0);
             t->m_QuadFlags.assign(139 * 139, 0);
         }},
    };
    for (const Case& c : cases) {
        STerrain* t = Own(MakeTerrain(17, 9));
        c.spoil(t);
        STerrain* back = Own(new STerrain);
        EXPECT_FALSE(ReadBodyBytes(back, BodyBytes(t), 333)) << c.what;
    }
    EXPECT_NE(m_Log.Text().find("Warning: Terrain "), std::string::npos);
}

// ---- Weight maps ---------------------------------------------------------------------------------

TEST_F(TerrainTest, OneDetailLayerWeighsFullEverywhere)
{
    STerrain* t = Terrain(9, 9);
    AddDetailLayer(t, Texture("grass"), std::vector<uint8_t>(64, 0x10));
    t->PostLoad();
    STerrainDetailLayer* l = t->m_DetailLayers[0];
    ASSERT_NE(l->m_WeightMap, nullptr);
    EXPECT_TRUE(l->m_WeightMap->IsLoaded());
    EXPECT_EQ(l->m_WeightMap->GetWidth(), 8u);
    EXPECT_EQ(l->m_WeightMap->m_Mips[0].bytes, std::vector<uint8_t>(64, 255));
    EXPECT_EQ(l->m_AlphaMap, nullptr);
}

TEST_F(TerrainTest, LaterLayersCoverEarlierOnesAndTheWeightsSumToFull)
{
    STerrain* t = Terrain(9, 9);
    std::vector<uint8_t> a1(64, 0), a2(64, 0);
    a2[0] = 255;             // texel 0: layer 2 covers all
    a1[1] = 128, a2[1] = 64; // texel 1: mixed
    a1[2] = 255;             // texel 2: layer 1 covers all
    AddDetailLayer(t, Texture("base"));
    AddDetailLayer(t, Texture("one"), a1);
    AddDetailLayer(t, Texture("two"), a2);
    t->PostLoad();
    auto w = [&](size_t layer, size_t texel) { return int(t->m_DetailLayers[layer]->m_WeightMap->m_Mips[0].bytes[texel]); };
    EXPECT_EQ(w(0, 0), 0);
    EXPECT_EQ(w(1, 0), 0);
    EXPECT_EQ(w(2, 0), 255);
    EXPECT_EQ(w(0, 3), 255);  // no coverage: the base layer alone
    EXPECT_EQ(w(1, 3), 0);
    EXPECT_EQ(w(0, 2), 0);
    EXPECT_EQ(w(1, 2), 255);
    for (size_t texel : {0, 1, 2, 3}) EXPECT_EQ(w(0, texel) + w(1, texel) + w(2, texel), 255) << texel;
    EXPECT_EQ(w(2, 1), 64);
    EXPECT_EQ(w(1, 1), int(128 * (1.0f - 64 / 255.0f)));
    for (STerrainDetailLayer* l : t->m_DetailLayers) EXPECT_EQ(l->m_AlphaMap, nullptr);
}

// Every pair of an earlier weight and a later coverage, on 256 by 256 texels: the weight maps
// keep their bytes (layer 1 covers by texel column, layer 2 by row, layer 3 by both).
TEST_F(TerrainTest, WeightMapsKeepTheirBytesForEveryWeightAndCoverage)
{
    STerrain* t = Terrain(257, 33);
    std::vector<uint8_t> a1(65536), a2(65536), a3(65536);
    for (size_t i = 0; i < a1.size(); ++i) {
        a1[i] = uint8_t(i);
        a2[i] = uint8_t(i >> 8);
        a3[i] = uint8_t(i * 7 + (i >> 8) * 13);
    }
    AddDetailLayer(t, Texture("base"));
    AddDetailLayer(t, Texture("one"), a1);
    AddDetailLayer(t, Texture("two"), a2);
    AddDetailLayer(t, Texture("three"), a3);
    t->PostLoad();
    const uint32_t want[] = {0x54CCACEDu, 0x2C6C4780u, 0x8AC3A1D4u, 0x2BAF3772u};
    for (size_t k = 0; k < 4; ++k) {
        const std::vector<uint8_t>& bytes = t->m_DetailLayers[k]->m_WeightMap->m_Mips[0].bytes;
        ASSERT_EQ(bytes.size(), 65536u);
        EXPECT_EQ(SToCrc32(bytes.data(), int(bytes.size())), want[k]) << k;
    }
}

namespace {

// The weights a layer at a time: the base layer full, each covering layer's coverage cutting the
// weights of every layer before it over the whole map, then the base layer's top-up. A layer with
// no alpha map, or one smaller than the map, covers nothing; layer 0's alpha map is never read.
std::vector<std::vector<uint8_t>> TerrainWeightsALayerAtATime(const std::vector<std::vector<uint8_t>>& alphas, size_t texels)
{
    std::vector<std::vector<uint8_t>> w(alphas.size());
    for (size_t k = 0; k < alphas.size(); ++k) {
        const bool covered = k > 0 && alphas[k].size() >= texels;
        w[k] = k == 0 ? std::vector<uint8_t>(texels, 255)
                      : covered ? std::vector<uint8_t>(alphas[k].begin(), alphas[k].begin() + long(texels))
                                : std::vector<uint8_t>(texels, 0);
        for (size_t m = 0; m < k && covered; ++m)
            for (size_t t = 0; t < texels; ++t) {
                volatile float factor = 1.0f - float(w[k][t]) / 255.0f;
                w[m][t] = uint8_t(float(w[m][t]) * factor);
            }
    }
    for (size_t t = 0; t < texels && alphas.size() > 1; ++t) {
        uint32_t sum = 0;
        for (const std::vector<uint8_t>& l : w) sum += l[t];
        if (sum < 255) w[0][t] = uint8_t(w[0][t] + 255 - sum);
    }
    return w;
}

}  // namespace

// Weight maps made in one pass over the texels are those made a layer at a time: layers painted
// here and there (runs of bare texels, a map whose texels end inside a run, a lone covered texel
// at either end of a bare stretch), an alpha map larger
// than the map (copied) or smaller (covering nothing), layers without one, and a base layer's own
// alpha map, which weighs nothing.
TEST_F(TerrainTest, WeightMapsMadeInOnePassAreThoseMadeALayerAtATime)
{
    struct Case {
        const char* what;
        uint32_t grid;
        std::function<std::vector<std::vector<uint8_t>>(size_t)> alphas;
    };
    const auto patch = [](size_t texels, size_t from, size_t to, uint8_t value) {
        std::vector<uint8_t> a(texels, 0);
        for (size_t t = from; t < to && t < texels; ++t) a[t] = uint8_t(value + t * 7);
        return a;
    };
    const Case cases[] = {
        {"a path over grass", 65,
         [&](size_t n) { return std::vector<std::vector<uint8_t>>{{}, patch(n, 1000, 1300, 90)}; }},
        {"patches ending inside a run", 18,
         [&](size_t n) {
             return std::vector<std::vector<uint8_t>>{{}, patch(n, 3, 40, 10), patch(n, 280, 289, 200), patch(n, 20, 25, 1)};
         }},
        {"an alpha map larger than the map", 17,
         [&](size_t n) {
             std::vector<uint8_t> big = patch(n + 40, 0, n + 40, 3);
             return std::vector<std::vector<uint8_t>>{{}, big};
         }},
        {"one smaller, one missing, and the base layer's own", 33,
         [&](size_t n) {
             return std::vector<std::vector<uint8_t>>{patch(n, 0, n, 50), patch(n - 1, 0, n - 1, 60), {}, patch(n, 500, 700, 128)};
         }},
        {"one layer", 9, [&](size_t n) { return std::vector<std::vector<uint8_t>>{patch(n, 0, n, 9)}; }},
        {"single texels at either end of a bare stretch", 65,
         [&](size_t n) {
             return std::vector<std::vector<uint8_t>>{
                 {}, patch(n, 127, 128, 40), patch(n, 192, 193, 70), patch(n, n - 1, n, 5)};
         }},
    };
    for (const Case& c : cases) {
        STerrain* t = Terrain(c.grid, c.grid);
        const size_t texels = size_t(c.grid - 1) * (c.grid - 1);
        const std::vector<std::vector<uint8_t>> alphas = c.alphas(texels);
        for (const std::vector<uint8_t>& a : alphas) AddDetailLayer(t, Texture("layer"), a);
        t->PostLoad();
        const std::vector<std::vector<uint8_t>> want = TerrainWeightsALayerAtATime(alphas, texels);
        for (size_t k = 0; k < alphas.size(); ++k) {
            const STerrainDetailLayer* l = t->m_DetailLayers[k];
            ASSERT_NE(l->m_WeightMap, nullptr) << c.what;
            EXPECT_EQ(l->m_WeightMap->m_Mips[0].bytes, want[k]) << c.what << ", layer " << k;
            EXPECT_EQ(l->m_AlphaMap, nullptr) << c.what;
        }
    }
}

// ---- Segment test and ground sound ---------------------------------------------------------------

TEST_F(TerrainTest, ASegmentHitsTheGroundFromAboveOnlyUnlessTwoSided)
{
    STerrain* t = Terrain(17, 9);
    ShapeTerrain(t, [](uint32_t, uint32_t) { return int16_t(50); });
    // Quad (3, 4) is a hole: the segment test still hits it.
    t->m_QuadFlags[4 * 16 + 3] = 2;
    SVector3 hit;
    float distance = 0;
    const SVector3 above(350, 500, -450), below(350, -500, -450);
    ASSERT_EQ(t->LineCheck(above, below, 0x1, &hit, &distance), 1);
    EXPECT_NEAR(hit.y, 50.0f, 1e-3f);
    EXPECT_NEAR(hit.x, 350.0f, 1e-3f);
    EXPECT_NEAR(distance, 450.0f, 1e-3f);
    EXPECT_EQ(t->LineCheck(below, above, 0x1, &hit, &distance), 0);
    ASSERT_EQ(t->LineCheck(below, above, 0x801, &hit, &distance), 1);
    EXPECT_NEAR(hit.y, 50.0f, 1e-3f);
    EXPECT_NEAR(distance, 550.0f, 1e-3f);
    // Wholly west of the grid, or missing it above.
    EXPECT_EQ(t->LineCheck(SVector3(-10, 500, -450), SVector3(-500, -500, -450), 0x801, &hit, &distance), 0);
    EXPECT_EQ(t->LineCheck(SVector3(0, 500, -450), SVector3(1600, 400, -450), 0x801, &hit, &distance), 0);
    // A long slanted segment finds the first crossing.
    ASSERT_EQ(t->LineCheck(SVector3(0, 150, -100), SVector3(1600, -50, -1500), 0x1, &hit, &distance), 1);
    EXPECT_NEAR(hit.y, 50.0f, 1e-2f);
    EXPECT_NEAR(hit.x, 800.0f, 1e-1f);
    EXPECT_TRUE(t->CanPick(0x1));
    EXPECT_TRUE(t->CanPick(0x40));
    EXPECT_FALSE(t->CanPick(0x100));
}

TEST_F(TerrainTest, OnlyAPointBeneathTheGroundIsBlocked)
{
    STerrain* t = Terrain(17, 9);
    ShapeTerrain(t, [](uint32_t, uint32_t) { return int16_t(50); });
    SOctreeSceneManager scene;
    ASSERT_TRUE(scene.AddSceneNode(t));
    // Above the ground (where a camera looks from) nothing blocks; beneath it the ground does.
    EXPECT_FALSE(scene.IsLineBlocked(SVector3(350, 51, -450)));
    EXPECT_FALSE(scene.IsLineBlocked(SVector3(350, 5000, -450)));
    EXPECT_TRUE(scene.IsLineBlocked(SVector3(350, 49, -450)));
    EXPECT_TRUE(scene.IsLineBlocked(SVector3(350, -5000, -450)));
    // Off the grid nothing answers.
    EXPECT_FALSE(scene.IsLineBlocked(SVector3(-500, -5000, -450)));
    scene.Clear();
}

// A character stands on the terrain drawn under or over its logic height: within reach of it, or
// where the ground rises higher (the navigation's flat floor runs under a slope); a terrain far
// below it (a bridge over the ground) leaves it where it is.
TEST_F(TerrainTest, ACharacterStandsOnTheTerrainOverItsHeight)
{
    STerrain* t = Terrain(17, 9);
    // Rising along +x from 40 by 30 a cell.
    ShapeTerrain(t, [](uint32_t j, uint32_t) { return int16_t(40 + 30 * int(j)); });
    SOctreeSceneManager scene;
    ASSERT_TRUE(scene.AddSceneNode(t));
    struct Case {
        float x, height, standsAt;
    };
    const Case cases[] = {{100, 0, 70}, {100, 120, 70}, {800, 0, 280}, {1400, 0, 460}, {800, 500, 500}};
    for (const Case& c : cases) {
        SMeshlessTestCharacter* who = new SMeshlessTestCharacter;
        ASSERT_TRUE(scene.AddSceneNode(who));
        who->SetLogicPosition(SVector3(c.x, c.height, -450));
        who->RefreshPosition();
        EXPECT_NEAR(who->GetPlacedPosition().y, c.standsAt, 1e-2f) << "at x " << c.x << ", height " << c.height;
        scene.RemoveSceneNode(who);
        who->Release();
    }
    scene.Clear();
}

TEST_F(TerrainTest, TheGroundSoundIsTheStrongestSoundingLayerAndClampsAtTheEdge)
{
    STerrain* t = Terrain(9, 9);
    std::vector<uint8_t> cover(64, 0);
    cover[63] = 200;  // the last quad
    STexture* grass = Texture("grass");
    STexture* gravel = Texture("gravel");
    grass->m_strText = "step_grass";
    gravel->m_strText = "step_gravel";
    AddDetailLayer(t, grass);
    AddDetailLayer(t, gravel, cover);
    t->PostLoad();
    EXPECT_EQ(t->GetSurfaceSound(SVector3(50, 0, -50)), "step_grass");
    EXPECT_EQ(t->GetSurfaceSound(SVector3(5000, 0, -5000)), "step_gravel");
    gravel->m_nReserved = 1;  // a material that does not sound
    EXPECT_EQ(t->GetSurfaceSound(SVector3(5000, 0, -5000)), "step_grass");
    EXPECT_EQ(t->GetSurfaceKind(SVector3(50, 0, -50)), 0);
}

// ---- Tiles ---------------------------------------------------------------------------------------

// A load counts every tile's quads whether the grid has holes or none: a grid without any counts
// each tile whole (a tile stored as holed included), one hole or excluded quad counts only in its
// tile, and a turned quad is no hole.
TEST_F(TerrainTest, TileQuadCountsAfterALoadFollowTheWholeGrid)
{
    struct Case {
        const char* name;
        size_t flagAt;  // the quad given `flag`, in the grid's order
        uint8_t flag;
        size_t tile;  // the tile it lies in, which counts one quad less for a hole
    };
    const Case cases[] = {
        {"none", 0, 0, 0},
        {"a turned quad", 5 * 16 + 3, 1, 0},
        {"a hole in the last tile's last quad", 15 * 16 + 15, 2, 3},
        {"an excluded quad in the second tile", 2 * 16 + 9, 4, 1},
    };
    for (const Case& c : cases) {
        STerrain* t = Terrain(17, 9);
        for (STerrainTile* tile : t->m_Tiles) tile->m_HasHoles = 1;
        t->m_QuadFlags[c.flagAt] = c.flag;
        t->PostLoad();
        const bool hole = (c.flag & 6) != 0;
        for (size_t k = 0; k < t->m_Tiles.size(); ++k) {
            const bool holed = hole && k == c.tile;
            EXPECT_EQ(t->m_Tiles[k]->m_IndexStream.m_IndexCount, (holed ? 63u : 64u) * 6u) << c.name << " " << k;
            EXPECT_EQ(t->m_Tiles[k]->m_HasHoles, holed ? 1 : 0) << c.name << " " << k;
            EXPECT_EQ(t->m_Tiles[k]->m_AllHoles, 0) << c.name << " " << k;
        }
    }
}

TEST_F(TerrainTest, QuadCountsFollowHolesAndExcludedQuads)
{
    STerrain* t = Terrain(17, 9);
    t->m_QuadFlags[0] = 2;           // hole in tile 0
    t->m_QuadFlags[1] = 4;           // excluded in tile 0
    for (uint32_t i = 0; i < 8; ++i)  // tile 1 wholly holes or excluded
        for (uint32_t j = 8; j < 16; ++j) t->m_QuadFlags[i * 16 + j] = (i + j) % 2 ? 2 : 4;
    t->PostLoad();
    EXPECT_EQ(t->m_Tiles[0]->m_IndexStream.m_IndexCount, (64u - 2u) * 6u);
    EXPECT_EQ(t->m_Tiles[0]->m_HasHoles, 1);
    EXPECT_EQ(t->m_Tiles[0]->m_AllHoles, 0);
    EXPECT_EQ(t->m_Tiles[1]->m_AllHoles, 1);
    EXPECT_EQ(t->m_Tiles[2]->m_HasHoles, 0);
    STerrainTile single;
    single.m_Size = 1;
    single.CountQuads();
    EXPECT_EQ(single.m_AllHoles, 1);
    EXPECT_EQ(single.m_IndexStream.m_IndexCount, 0u);
    // The tile's own list leaves both out and addresses its own vertices.
    std::vector<uint16_t> own(t->m_Tiles[0]->m_IndexStream.GetCount());
    ASSERT_TRUE(t->m_Tiles[0]->m_IndexStream.GetData(own.data()));
    EXPECT_EQ(own[0], 2);
    EXPECT_LT(*std::max_element(own.begin(), own.end()), 81);
}

// The quads counted eight flag bytes at a time are those counted one at a time: every byte value
// under each mask, rectangles whose rows start anywhere and hold a part of eight, rectangles
// without a flag, or with one.
TEST_F(TerrainTest, QuadCountsMatchAQuadAtATime)
{
    STerrain* t = Own(MakeTerrain(33, 17, 10.0f));
    ASSERT_EQ(t->m_QuadFlags.size(), 32u * 32u);
    for (size_t q = 0; q < t->m_QuadFlags.size(); ++q) t->m_QuadFlags[q] = uint8_t(q * 2654435761u >> 5);
    for (size_t q = 0; q < 256; ++q) t->m_QuadFlags[q] = uint8_t(q);
    // The last rows without any flag but one: rectangles in them, and reaching into them.
    std::fill(t->m_QuadFlags.begin() + 24 * 32, t->m_QuadFlags.end(), uint8_t(0));
    t->m_QuadFlags[30 * 32 + 29] = 0x84;
    struct Rect {
        uint32_t column, row, columns, rows;
    };
    const Rect rects[] = {{0, 0, 32, 32}, {0, 0, 16, 16}, {3, 1, 13, 7}, {16, 16, 16, 16}, {31, 0, 1, 32}, {5, 5, 0, 3},
                          {0, 24, 16, 8}, {5, 25, 11, 3}, {0, 20, 32, 8}, {16, 24, 16, 8}, {29, 30, 3, 1}};
    for (uint8_t mask : {uint8_t(1), uint8_t(2), uint8_t(4), uint8_t(6), uint8_t(7), uint8_t(0x80), uint8_t(0xFF)})
        for (const Rect& r : rects) {
            uint32_t want = 0;
            for (uint32_t z = r.row; z < r.row + r.rows; ++z)
                for (uint32_t x = r.column; x < r.column + r.columns; ++x) want += (t->QuadFlags(x, z) & mask) == 0;
            EXPECT_EQ(t->CountQuadsWithout(mask, r.column, r.row, r.columns, r.rows), want)
                << "mask " << int(mask) << " at " << r.column << "," << r.row << " " << r.columns << "x" << r.rows;
        }
}

TEST_F(TerrainTest, LayerGroupsFitTheTextureUnits)
{
    STerrainTile tile;
    tile.m_LayerIds = {0, 1, 2, 3, 4, 5, 6};
    tile.BuildLayerGroups(8);
    ASSERT_EQ(tile.m_LayerGroups.size(), 3u);
    EXPECT_EQ(tile.m_LayerGroups[0], std::vector<uint32_t>({0, 1, 2}));
    EXPECT_EQ(tile.m_LayerGroups[1], std::vector<uint32_t>({3, 4, 5}));
    EXPECT_EQ(tile.m_LayerGroups[2], std::vector<uint32_t>({6}));
    tile.BuildLayerGroups(2);
    EXPECT_EQ(tile.m_LayerGroups.size(), 7u);
    tile.m_LayerIds.clear();
    tile.BuildLayerGroups(8);
    EXPECT_TRUE(tile.m_LayerGroups.empty());
}

TEST_F(TerrainTest, AStitchedEdgeTakesEveryVertexOfTheFinerNeighbour)
{
    STerrain* t = Terrain(17, 9);
    t->m_Tiles[0]->m_Lod = t->m_Tiles[2]->m_Lod = 2;
    t->PostLoad();
    STerrainTile* coarse = t->m_Tiles[0];
    EXPECT_EQ(coarse->GetLodKey(), (2u << 28) | (2u << 21) | 0x8000000u);
    EXPECT_EQ(t->m_Tiles[1]->GetLodKey(), 0u);
    const std::vector<uint16_t>& list = coarse->GetLodIndices();
    std::set<uint16_t> used(list.begin(), list.end());
    for (uint32_t z = 0; z <= 8; ++z) EXPECT_TRUE(used.count(uint16_t(8 + z * 17))) << z;
    // Inside, only every fourth vertex.
    EXPECT_FALSE(used.count(uint16_t(1 + 1 * 17)));
    for (uint16_t i : list) {
        EXPECT_GE(i, coarse->m_FirstVertex);
        EXPECT_LE(i, coarse->m_LastVertex);
    }
}

TEST_F(TerrainTest, EveryStitchCoversItsTileOnceInOneWinding)
{
    // Every combination of finer neighbours on the four sides, for tiles of two and of four
    // coarse quads a side.
    for (uint32_t level : {2u, 3u}) {
        STerrain* t = Terrain(17, 17);
        t->PostLoad();
        STerrainTile* tile = t->m_Tiles[0];
        tile->m_Lod = level;
        const uint32_t flags[4] = {STerrainTile::KEY_PREV_ROW, STerrainTile::KEY_NEXT_COLUMN, STerrainTile::KEY_NEXT_ROW,
                                   STerrainTile::KEY_PREV_COLUMN};
        const uint32_t shifts[4] = {0, 21, 7, 14};
        for (uint32_t mask = 0; mask < 16; ++mask)
            for (uint32_t d = 1; d <= level; ++d) {
                uint32_t key = level << 28;
                for (int e = 0; e < 4; ++e)
                    if (mask & (1u << e)) key |= (d << shifts[e]) | flags[e];
                std::vector<uint16_t> list;
                tile->BuildLodIndices(key, list);
                long long total = 0;
                for (long long a : TerrainAreas(list, 17)) {
                    EXPECT_GT(a, 0) << "level " << level << " mask " << mask << " d " << d;
                    total += a;
                }
                EXPECT_EQ(total, 2 * 16 * 16) << "level " << level << " mask " << mask << " d " << d;
                // Every vertex of a stitched edge at the neighbour's step is used.
                std::set<uint16_t> used(list.begin(), list.end());
                const uint32_t step = 1u << (level - d);
                for (int e = 0; e < 4; ++e) {
                    if (!(mask & (1u << e))) continue;
                    for (uint32_t k = 0; k <= 16; k += step) {
                        const uint32_t x = e == 1 ? 16 : e == 3 ? 0 : k, z = e == 0 ? 0 : e == 2 ? 16 : k;
                        EXPECT_TRUE(used.count(uint16_t(x + 17 * z))) << mask << " edge " << e << " at " << k;
                    }
                }
            }
    }
}

TEST_F(TerrainTest, HolesAreLeftOutAtFullDetailOnly)
{
    STerrain* t = Terrain(9, 9);
    t->m_QuadFlags[9] = 2;
    t->m_QuadFlags[10] = 1;
    t->PostLoad();
    STerrainTile* tile = t->m_Tiles[0];
    std::vector<uint16_t> list;
    tile->BuildLodIndices(0, list);
    EXPECT_EQ(list.size(), (64u - 1u) * 6u);
    // The flipped quad (2, 1) takes its other diagonal.
    const uint16_t tl = 1 * 9 + 2, br = tl + 10;
    bool found = false;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
        if (list[i] == tl && list[i + 1] == tl + 1 && list[i + 2] == br) found = true;
    EXPECT_TRUE(found);
    tile->BuildLodIndices(1u << 28, list);
    EXPECT_EQ(list.size(), 16u * 6u);
}

TEST_F(TerrainTest, TilesOfLargeGridsAddressTheirOwnBlock)
{
    STerrain* t = Terrain(257, 129, 10.0f);
    t->PostLoad();
    ASSERT_EQ(t->m_BatchStreams.size(), 4u);
    EXPECT_EQ(t->m_BatchStreams[3]->GetCount(), 129u * 129u);
    STerrainTile* tile = t->m_Tiles[3];  // columns and rows 128..256
    EXPECT_EQ(tile->m_BatchIndex, 3u);
    EXPECT_EQ(tile->m_FirstVertex, 0u);
    EXPECT_EQ(tile->m_LastVertex, 129u * 129u - 1u);
    const std::vector<uint16_t>& list = tile->GetLodIndices();
    long long total = 0;
    for (long long a : TerrainAreas(list, 129)) {
        ASSERT_GT(a, 0);
        total += a;
    }
    EXPECT_EQ(total, 2 * 128 * 128);
}

// ---- Drawing -------------------------------------------------------------------------------------

// A terrain read from its body has made no normals; the vertices its draws hand over (a block's
// batch stream, a tile's own stream) carry the normals the whole grid's build gives.
TEST_F(TerrainTest, TheVerticesADrawHandsOverCarryTheGridsNormals)
{
    STerrain* t = Terrain(257, 129, 10.0f);
    for (size_t q = 0; q < t->m_QuadFlags.size(); q += 3) t->m_QuadFlags[q] = 1;
    ShapeTerrain(t, [](uint32_t j, uint32_t i) { return int16_t((j * 37 + i * 11) % 23 * 40 + (i * j) % 50); });
    STerrain* back = Own(new STerrain);
    ASSERT_TRUE(ReadBodyBytes(back, BodyBytes(t), 333)) << m_Log.Text();
    back->PostLoad();
    EXPECT_TRUE(back->m_Normals.empty());
    ASSERT_EQ(back->m_BatchStreams.size(), 4u);
    const uint32_t n = 257;
    // The normal's three floats of the vertex at (column, row) of a stream's data, rows `side` long.
    auto normalOf = [](const std::vector<float>& data, uint32_t side, uint32_t column, uint32_t row) {
        return &data[(size_t(row) * side + column) * 10 + 3];
    };
    STerrainBatchVertexStream* block = back->m_BatchStreams[2];  // columns 0..128, rows 128..256
    std::vector<float> data(size_t(block->GetCount()) * 10);
    ASSERT_TRUE(block->GetData(data.data()));
    for (uint32_t row : {0u, 1u, 64u, 128u})
        for (uint32_t column : {0u, 77u, 128u}) {
            const SVector3 want = t->m_Normals[size_t(128 + row) * n + column];
            EXPECT_EQ(std::memcmp(&want, normalOf(data, 129, column, row), sizeof(want)), 0) << column << " " << row;
        }
    STerrainTile* tile = back->m_Tiles[1];  // columns 128..256, rows 0..128
    data.assign(size_t(tile->m_VertexStream.GetCount()) * 10, 0.0f);
    ASSERT_TRUE(tile->m_VertexStream.GetData(data.data()));
    for (uint32_t row : {0u, 100u, 128u}) {
        const SVector3 want = t->m_Normals[size_t(row) * n + 128 + 5];
        EXPECT_EQ(std::memcmp(&want, normalOf(data, 129, 5, row), sizeof(want)), 0) << row;
    }
}

TEST_F(TerrainTest, ASmallOneLayerTerrainIsOneDrawAndTwoLayersTakeThePasses)
{
    for (uint32_t layers : {1u, 2u}) {
        STerrain* t = Terrain(65, 17);
        for (uint32_t l = 0; l < layers; ++l) AddDetailLayer(t, Texture("layer"), std::vector<uint8_t>(64 * 64, 0));
        PaintTiles(t, layers == 1 ? std::vector<uint32_t>{0} : std::vector<uint32_t>{0, 1});
        t->m_QuadFlags[0] = 2;
        t->PostLoad();
        LookDownAt(t);
        m_Render.draws.clear();
        t->Render(&m_Render, &m_Viewport);
        if (layers == 1) {
            ASSERT_EQ(m_Render.draws.size(), 1u);
            EXPECT_FALSE(m_Render.draws[0].dynamic);
            EXPECT_EQ(m_Render.draws[0].count, 64 * 64 * 2 - 2);
        } else {
            ASSERT_EQ(m_Render.draws.size(), 1u);  // every tile shares one layer group
            EXPECT_TRUE(m_Render.draws[0].dynamic);
            EXPECT_EQ(m_Render.draws[0].count, 64 * 64 * 2 - 2);
        }
    }
}

TEST_F(TerrainTest, TilesOfOneLayerSetMergeAndOthersStartABatch)
{
    STerrain* t = Terrain(33, 17);
    for (int l = 0; l < 3; ++l) AddDetailLayer(t, Texture("layer"), std::vector<uint8_t>(32 * 32, 0));
    PaintTiles(t, {0, 2});
    t->m_Tiles[3]->m_LayerIds = {0, 1};
    t->PostLoad();
    LookDownAt(t);
    t->Render(&m_Render, &m_Viewport);
    ASSERT_EQ(m_Render.draws.size(), 2u);
    EXPECT_EQ(m_Render.draws[0].count + m_Render.draws[1].count, 4 * 16 * 16 * 2);
    std::vector<int32_t> counts = {m_Render.draws[0].count, m_Render.draws[1].count};
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, std::vector<int32_t>({16 * 16 * 2, 3 * 16 * 16 * 2}));
}

TEST_F(TerrainTest, FourLayersWithEightUnitsDrawAFirstAndALaterPass)
{
    STerrain* t = Terrain(33, 17);
    for (int l = 0; l < 4; ++l) AddDetailLayer(t, Texture("layer"), std::vector<uint8_t>(32 * 32, 0));
    PaintTiles(t, {0, 1, 2, 3});
    t->PostLoad();  // no device: eight units
    ASSERT_EQ(t->m_Tiles[0]->m_LayerGroups.size(), 2u);
    LookDownAt(t);
    std::vector<std::pair<uint32_t, size_t>> materials;
    t->Render(&m_Render, &m_Viewport);
    ASSERT_EQ(m_Render.draws.size(), 2u);
    auto* first = static_cast<STerrainMaterial*>(m_Render.draws[0].material);
    ASSERT_NE(first, nullptr);
    // Drawn one after the other, the materials are the batches' own: the second batch is the last set.
    auto* last = static_cast<STerrainMaterial*>(m_Render.draws[1].material);
    EXPECT_EQ(last->m_Layers.size(), 1u);
    EXPECT_EQ(last->m_nOpaque, 0u);
    EXPECT_EQ(last->m_Layers[0].pDiffuse, t->m_DetailLayers[3]->m_DetailTexture);
    EXPECT_EQ(last->m_Layers[0].pBlend, t->m_DetailLayers[3]->m_WeightMap);
    EXPECT_EQ(first->m_Layers.size(), 3u);
    EXPECT_EQ(first->m_nOpaque, 1u);
}

TEST_F(TerrainTest, AWholeLargeTerrainIsDrawnThroughTheRenderersIndexBatch)
{
    // 129 x 129 fully visible: more indices than one upload of the dynamic index batch holds.
    STerrain* t = Terrain(129, 17, 10.0f);
    for (int l = 0; l < 2; ++l) AddDetailLayer(t, Texture("layer"), std::vector<uint8_t>(128 * 128, 0));
    PaintTiles(t, {0, 1});
    t->PostLoad();
    LookDownAt(t);
    t->Render(&m_Render, &m_Viewport);
    EXPECT_EQ(DrawnTriangles(), 128u * 128u * 2u);
    EXPECT_GT(m_Render.draws.size(), 1u);
    for (const WorldRecordingRender::Draw& d : m_Render.draws) EXPECT_LE(d.count * 3 * 2, int32_t(STerrain::INDEX_BATCH_BYTES));
}

TEST_F(TerrainTest, ATileOfHolesIsNeverDrawnAndNothingIsDrawnOutOfView)
{
    STerrain* t = Terrain(33, 17);
    for (int l = 0; l < 2; ++l) AddDetailLayer(t, Texture("layer"), std::vector<uint8_t>(32 * 32, 0));
    PaintTiles(t, {0, 1});
    for (uint32_t i = 0; i < 16; ++i)
        for (uint32_t j = 0; j < 16; ++j) t->m_QuadFlags[i * 32 + j] = 2;
    t->PostLoad();
    LookDownAt(t);
    t->Render(&m_Render, &m_Viewport);
    EXPECT_EQ(DrawnTriangles(), 3u * 16u * 16u * 2u);
    m_Render.draws.clear();
    m_Viewport.m_Camera.SetPosition(SVector3(0, 100000, 0));
    m_Viewport.m_Camera.LookAt(SVector3(0, 200000, 0), SVector3(0, 0, 1));
    t->Render(&m_Render, &m_Viewport);
    EXPECT_TRUE(m_Render.draws.empty());
}

TEST_F(TerrainTest, PassesOrderByStreamFlagGroupAndWholeUnitDistance)
{
    std::vector<uint32_t> g01 = {0, 1}, g02 = {0, 2}, g3 = {3};
    STerrainRenderPass a, b;
    a.m_Group = &g01;
    b.m_Group = &g02;
    a.m_First = b.m_First = 1;
    EXPECT_TRUE(ComparePasses(&a, &b));
    EXPECT_FALSE(ComparePasses(&b, &a));
    b.m_Group = &g3;
    EXPECT_TRUE(ComparePasses(&b, &a));  // shorter group first
    b.m_Group = &g01;
    b.m_First = 0;
    EXPECT_TRUE(ComparePasses(&a, &b));  // first passes first
    b.m_First = 1;
    a.m_Distance = 10.2f;
    b.m_Distance = 10.9f;
    EXPECT_FALSE(ComparePasses(&a, &b));
    EXPECT_FALSE(ComparePasses(&b, &a));
    b.m_Distance = 11.0f;
    EXPECT_TRUE(ComparePasses(&a, &b));
    EXPECT_TRUE(a.CMPWidthPass(b));
    b.m_Group = &g02;
    EXPECT_FALSE(a.CMPWidthPass(b));
}

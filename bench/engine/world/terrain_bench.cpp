// A terrain's grid: its positions (made at load) and its normals (made a block at a time when
// first drawn), against writing the bytes the two arrays hold with memcpy.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/graphic/texture.h"
#include "engine/world/terrain.h"
#include "engine/world/world_class_registry.h"
#include "tools/content/content_writer.h"

namespace {

// Hills and a few flipped quads over a grid of `grid` vertices a side.
STerrain* HillTerrain(uint32_t grid)
{
    STerrain* t = znvcontent::MakeTerrain(grid, 17, 20.0f);
    znvcontent::ShapeTerrain(t, [grid](uint32_t j, uint32_t i) {
        const float x = float(j) / float(grid - 1) - 0.5f, z = float(i) / float(grid - 1) - 0.5f;
        return int16_t(900.0f * std::sin(9.0f * x) * std::cos(7.0f * z));
    });
    for (size_t q = 0; q < t->m_QuadFlags.size(); q += 3) t->m_QuadFlags[q] |= 1;
    return t;
}

// What a load makes of the grid: its positions.
void BM_TerrainPositions(benchmark::State& state)
{
    STerrain* t = HillTerrain(uint32_t(state.range(0)));
    for (auto _ : state) {
        // Into a terrain just read, as a load builds them: no positions yet.
        decltype(t->m_Positions)().swap(t->m_Positions);
        t->BuildPositions();
        benchmark::DoNotOptimize(t->m_Positions.data());
    }
    state.counters["vertices"] = double(t->m_Positions.size());
    t->Release();
}
BENCHMARK(BM_TerrainPositions)->Arg(65)->Arg(257);

// What the first frames that draw every block make of it: every normal, with the hill's quads
// turned as made or none turned.
void MeasureTerrainNormals(benchmark::State& state, bool noneTurned)
{
    STerrain* t = HillTerrain(uint32_t(state.range(0)));
    if (noneTurned)
        for (uint8_t& f : t->m_QuadFlags) f = uint8_t(f & ~1u);
    for (auto _ : state) {
        t->BuildNormals();
        benchmark::DoNotOptimize(t->m_Normals.data());
    }
    state.counters["vertices"] = double(t->m_Normals.size());
    t->Release();
}
void BM_TerrainNormals(benchmark::State& state) { MeasureTerrainNormals(state, false); }
BENCHMARK(BM_TerrainNormals)->Arg(65)->Arg(257);

// The same over a ground with no quad turned, as the sample map's and most of a map's rows are.
void BM_TerrainNormalsNoneTurned(benchmark::State& state) { MeasureTerrainNormals(state, true); }
BENCHMARK(BM_TerrainNormalsNoneTurned)->Arg(65)->Arg(257);

// What a load makes of the painted layers: their weight maps, three layers over the grid's quads.
void BM_TerrainWeightMaps(benchmark::State& state)
{
    SRegisterWorldClasses();  // the weight maps are made through the class registry
    const uint32_t grid = uint32_t(state.range(0)), side = grid - 1;
    STerrain* t = HillTerrain(grid);
    std::vector<uint8_t> path(size_t(side) * side), speckle(path.size());
    for (uint32_t i = 0; i < side; ++i)
        for (uint32_t j = 0; j < side; ++j) {
            const float d = std::fabs(float(j) - float(side) * 0.5f - 6.0f * std::sin(float(i) * 0.05f));
            path[size_t(i) * side + j] = uint8_t(d < 4.0f ? 255 : d < 7.0f ? 128 : 0);
            speckle[size_t(i) * side + j] = uint8_t((i * 131u + j * 71u) % 97u < 20u ? (i * j) % 256u : 0u);
        }
    znvcontent::AddDetailLayer(t, nullptr);
    znvcontent::AddDetailLayer(t, nullptr, path);
    znvcontent::AddDetailLayer(t, nullptr, speckle);
    for (auto _ : state) {
        state.PauseTiming();
        for (STerrainDetailLayer* layer : t->m_DetailLayers)
            for (STexture** map : {&layer->m_WeightMap, &layer->m_AlphaMap}) {
                if (*map) (*map)->Release();
                *map = nullptr;
            }
        t->m_WeightMapsBuilt = 0;
        for (size_t k = 1; k < t->m_DetailLayers.size(); ++k) {
            STexture* a = new STexture;
            a->m_nWidth = a->m_nHeight = side;
            a->m_nMipCount = 1;
            STextureData level;
            level.bytes = k == 1 ? path : speckle;
            level.width = level.height = side;
            a->m_Mips.push_back(level);
            t->m_DetailLayers[k]->m_AlphaMap = a;
        }
        state.ResumeTiming();
        t->BuildWeightMaps();
        benchmark::DoNotOptimize(t->m_DetailLayers[0]->m_WeightMap);
    }
    t->Release();
}
BENCHMARK(BM_TerrainWeightMaps)->Arg(65)->Arg(257);

void BM_TerrainGridFloor(benchmark::State& state)
{
    const size_t n = size_t(state.range(0));
    const std::vector<char> from(2 * sizeof(SVector3) * n * n, 1);
    for (auto _ : state) {
        std::unique_ptr<char[]> to(new char[from.size()]);
        std::memcpy(to.get(), from.data(), from.size());
        benchmark::DoNotOptimize(to.get());
    }
}
BENCHMARK(BM_TerrainGridFloor)->Arg(65)->Arg(257);

}  // namespace

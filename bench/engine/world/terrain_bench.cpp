// A terrain's grid: its positions (made at load) and its normals (made a block at a time when
// first drawn), against writing the bytes the two arrays hold with memcpy.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/world/terrain.h"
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
        t->BuildPositions();
        benchmark::DoNotOptimize(t->m_Positions.data());
    }
    state.counters["vertices"] = double(t->m_Positions.size());
    t->Release();
}
BENCHMARK(BM_TerrainPositions)->Arg(65)->Arg(257);

// What the first frames that draw every block make of it: every normal.
void BM_TerrainNormals(benchmark::State& state)
{
    STerrain* t = HillTerrain(uint32_t(state.range(0)));
    for (auto _ : state) {
        t->BuildNormals();
        benchmark::DoNotOptimize(t->m_Normals.data());
    }
    state.counters["vertices"] = double(t->m_Normals.size());
    t->Release();
}
BENCHMARK(BM_TerrainNormals)->Arg(65)->Arg(257);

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

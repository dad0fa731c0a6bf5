// FindPath over a 500-waypoint graph against the floor of its 250 000 plain relaxations.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/navigation.h"

namespace {

const int kWaypoints = 500;

// A ring of waypoints, each joined to its neighbours, round a wall that blocks the straight line.
SNavigation* MakeWorld()
{
    SNavigation* nav = SNavigation::GetOrCreate("bench");
    nav->SetFloor(SVector3(0, -4990, 0), 5000, 5000);
    SCollisionData wall;
    wall.boxCentreX = 0;
    wall.boxBaseY = -5000;
    wall.boxCentreZ = 0;
    wall.boxWidth = 40;
    wall.boxHeight = 1000;
    wall.boxDepth = 4000;
    nav->AddCollisionObject(1, wall, 0);
    std::vector<SVector3> w;
    std::vector<std::vector<uint32_t>> d(kWaypoints, std::vector<uint32_t>(kWaypoints, SNavigation::NOT_CONNECTED));
    for (int i = 0; i < kWaypoints; ++i) {
        const float a = 6.2831853f * float(i) / kWaypoints;
        w.push_back(SVector3(3000.0f * std::cos(a), -4990.0f, 3000.0f * std::sin(a)));
        d[i][i] = 0;
        d[i][(i + 1) % kWaypoints] = d[(i + 1) % kWaypoints][i] = 38;
    }
    nav->SetWaypoints(w, d);
    nav->SetReady(true);
    return nav;
}

void BM_FindPath500(benchmark::State& state)
{
    SNavigation* nav = MakeWorld();
    SLogicVectorBase pts[kWaypoints + 2];
    int32_t n = 0;
    // Engine (-3000, z 0) to (3000, z 0) across the wall.
    const SLogicVectorBase from{2000, 5000, 10}, to{8000, 5000, 10};
    for (auto _ : state) {
        benchmark::DoNotOptimize(nav->FindPath(from, to, pts, &n));
    }
    state.counters["points"] = n;
    nav->Release();
}
BENCHMARK(BM_FindPath500)->Unit(benchmark::kMicrosecond);

// The floor: n * n relaxations over the same matrix.
void BM_PlainRelaxations(benchmark::State& state)
{
    std::vector<uint32_t> m(size_t(kWaypoints) * kWaypoints, 38);
    std::vector<uint32_t> dist(kWaypoints, 99999999);
    for (auto _ : state) {
        dist[0] = 0;
        for (int k = 0; k < kWaypoints; ++k) {
            const uint32_t* row = &m[size_t(k) * kWaypoints];
            for (int j = 0; j < kWaypoints; ++j) {
                if (dist[k] + row[j] < dist[j])
                    dist[j] = dist[k] + row[j];
            }
        }
        benchmark::DoNotOptimize(dist.data());
    }
}
BENCHMARK(BM_PlainRelaxations)->Unit(benchmark::kMicrosecond);

}  // namespace

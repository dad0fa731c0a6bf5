// Scene collection through the octree against testing every node's box with the six planes, and a
// segment query over a populated scene.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/frustum.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_node.h"

namespace {

// Builds seeded random scenes and times what the octree manager does with them: collecting nodes
// for a camera and checking segments. Scene makes the nodes, gives them to its manager and keeps
// plain pointers for the brute-force run to walk. Collection uses ordinary nodes; the segment run
// uses pickable ones that answer with their box. Scenes are built before the timed loops.
class SolidNode : public SSceneNode {
public:
    bool CanPick(uint32_t) override { return true; }
    // Turns the segment into a ray from start; since dir has unit length, the hit lies at start +
    // dir * d. A miss returns 0 and leaves both outputs untouched.
    int LineCheck(const SVector3& start, const SVector3& end, uint32_t, SVector3* point, float* distance) override
    {
        float d = 0;
        const SVector3 dir = (end - start).GetNormalized();
        if (!SRayHitBox(SRay(start, dir), GetBox(), &d))
            return 0;
        *point = start + dir * d;
        *distance = d;
        return 1;
    }
};

// The pointers in nodes hold no reference: the constructor drops its own after AddSceneNode, so
// they are good only while the manager keeps the nodes.
struct Scene {
    SOctreeSceneManager manager;
    SCamera camera;
    std::vector<SSceneNode*> nodes;

    // 10 % of the nodes lie inside the camera's view, the rest around it.
    explicit Scene(int count, bool solid)
    {
        // The fixed seed makes the scene repeatable from run to run.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        const int visible = count / 10;
        while (int(nodes.size()) < count) {
            SVector3 p(u(rng) * 20000.0f, u(rng) * 2000.0f, u(rng) * 20000.0f);
            SSceneNode* n = solid ? new SolidNode() : new SSceneNode();
            n->LocalBoxExpand(SVector3(20, 20, 20));
            n->SetPosition(p);
            n->NotifyTransformChanged();
            const bool seen = camera.IsVisible(n->GetBox());
            // Rejection sampling: with 10000 nodes the first 1000 accepted must be in view and the
            // other 9000 out of it; a candidate of the wrong kind is released and a new position
            // drawn.
            const bool wantSeen = int(nodes.size()) < visible;
            if (seen != wantSeen) {
                n->Release();
                continue;
            }
            manager.AddSceneNode(n);
            nodes.push_back(n);
            n->Release();
        }
    }
};

const int kNodes = 10000;

void BM_CollectOctree(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)), false);
    for (auto _ : state) {
        scene.manager.Collect(scene.camera);
        benchmark::DoNotOptimize(scene.manager.GetRenderGroup(3).data());
    }
    state.counters["visible"] = double(scene.manager.GetRenderGroup(3).size());
}
BENCHMARK(BM_CollectOctree)->Arg(kNodes)->Arg(2 * kNodes)->Arg(4 * kNodes)->Arg(8 * kNodes);

// The floor: every node's world box against the six planes.
void BM_CollectBruteForce(benchmark::State& state)
{
    Scene scene(kNodes, false);
    std::vector<SSceneNode*> out;
    // Room for every node up front, and clear keeps it, so no iteration pays for an allocation.
    out.reserve(kNodes);
    for (auto _ : state) {
        out.clear();
        for (SSceneNode* n : scene.nodes) {
            if (scene.camera.IsVisible(n->GetBox()))
                out.push_back(n);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["visible"] = double(out.size());
}
BENCHMARK(BM_CollectBruteForce);

// Scenes of N, 2N and 4N nodes (N = the argument) collected in turn in every iteration; the
// counters are the time of one collect at each size and the growths to N (4 is linear).
void BM_CollectOctreeGrowth(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::unique_ptr<Scene> scenes[3];
    for (int k = 0; k < 3; ++k)
        scenes[k] = std::make_unique<Scene>(n << k, false);
    using Clock = std::chrono::steady_clock;
    double spent[3] = {0, 0, 0};
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            const auto start = Clock::now();
            scenes[k]->manager.Collect(scenes[k]->camera);
            benchmark::DoNotOptimize(scenes[k]->manager.GetRenderGroup(3).data());
            spent[k] += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        }
    }
    const double its = static_cast<double>(state.iterations());
    state.counters["us_N"] = spent[0] / its;
    state.counters["us_2N"] = spent[1] / its;
    state.counters["us_4N"] = spent[2] / its;
    // Both totals cover the same iterations, so their quotient equals that of the averages: 100 us
    // and 210 us give 2.1.
    state.counters["growth_2N"] = spent[0] > 0 ? spent[1] / spent[0] : 0;
    state.counters["growth_4N"] = spent[0] > 0 ? spent[2] / spent[0] : 0;
}
BENCHMARK(BM_CollectOctreeGrowth)->Unit(benchmark::kMicrosecond)->Arg(kNodes)->Arg(2 * kNodes);

void BM_SegmentQuery5000(benchmark::State& state)
{
    Scene scene(5000, true);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<std::pair<SVector3, SVector3>> segments;
    for (int i = 0; i < 256; ++i) {
        SVector3 a(u(rng) * 20000.0f, u(rng) * 2000.0f, u(rng) * 20000.0f);
        // Normalizing first makes the segments 2000 long whatever their direction; the 0.2
        // flattens them towards the horizontal.
        segments.emplace_back(a, a + SVector3(u(rng), u(rng) * 0.2f, u(rng)).GetNormalized() * 2000.0f);
    }
    size_t i = 0;
    for (auto _ : state) {
        // The mask works because 256 is a power of two: query 256 takes segment 0 again.
        const auto& s = segments[i++ & 255];
        auto hits = scene.manager.LineCheck(s.first, s.second, 0, nullptr);
        benchmark::DoNotOptimize(hits.get());
    }
}
BENCHMARK(BM_SegmentQuery5000);

}  // namespace

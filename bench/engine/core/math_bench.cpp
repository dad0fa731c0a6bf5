// Matrix products and point-array transforms against plain scalar loops.
#include "engine/core/math.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const int kCount = 1024;

// The seed changes the first vector and the angle, so arrays built from different seeds differ.
// With seed 0.3, entry 5 gets the vector (1.5, 1, -2) and an angle of about 0.305 around the y
// axis.
std::vector<SMatrix4> MakeMatrices(float seed)
{
    std::vector<SMatrix4> v(kCount);
    for (int i = 0; i < kCount; ++i) {
        v[i].MakeTransform(SVector3(seed * i, 1.0f, -2.0f), SVector3(1.0f, 2.0f, 0.5f),
                           SQuaternion::FromAngleAxis(0.001f * i + seed, SVector3(0, 1, 0)));
    }
    return v;
}

// Point 8, for example, is (8, 1, -8): x and z grow with the index while y cycles through 0 to 6.
std::vector<SVector3> MakePoints()
{
    std::vector<SVector3> v(kCount);
    for (int i = 0; i < kCount; ++i)
        v[i] = SVector3(float(i), float(i % 7), float(-i));
    return v;
}

// Elements are stored row by row, so row r, column c sits at 4 * r + c; out.m[6] is row 1 of a
// times column 2 of b. The result is written while the inputs are still being read, so out must
// not be a or b.
void ScalarMultiply(SMatrix4& out, const SMatrix4& a, const SMatrix4& b)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a.m[4 * r + k] * b.m[4 * k + c];
            out.m[4 * r + c] = s;
        }
    }
}

void BM_MatrixMultiply_FourLanes(benchmark::State& state)
{
    // The same seeds as in the plain loop, so both versions multiply equal inputs. The arrays are
    // built before the timed loop and their cost is not counted.
    std::vector<SMatrix4> a = MakeMatrices(0.1f), b = MakeMatrices(0.2f), out(kCount);
    for (auto _ : state) {
        SM4MultiplyArray(out.data(), a.data(), b.data(), kCount);
        // Exposing the pointer and then clobbering memory makes the compiler treat the results as
        // read, so it can't drop the stores or the whole computation.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // One item is one matrix product, so the rates of the two versions compare directly.
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MatrixMultiply_FourLanes);

void BM_MatrixMultiply_PlainLoop(benchmark::State& state)
{
    std::vector<SMatrix4> a = MakeMatrices(0.1f), b = MakeMatrices(0.2f), out(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i)
            ScalarMultiply(out[i], a[i], b[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MatrixMultiply_PlainLoop);

void BM_TransformCoordArray(benchmark::State& state)
{
    // Only entry 5 is kept from the 1024 matrices built here, which is fine as this runs before
    // timing starts. The other point benchmarks take the same entry.
    SMatrix4 m = MakeMatrices(0.3f)[5];
    std::vector<SVector3> in = MakePoints(), out(kCount);
    for (auto _ : state) {
        // The two sizes are the byte strides of output and input; with sizeof(SVector3) both
        // arrays are read and written as tightly packed.
        SVec3TransformCoordArray(m, out.data(), sizeof(SVector3), in.data(), sizeof(SVector3), kCount);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_TransformCoordArray);

void BM_TransformCoord_PlainLoop(benchmark::State& state)
{
    SMatrix4 m = MakeMatrices(0.3f)[5];
    std::vector<SVector3> in = MakePoints(), out(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i)
            out[i] = in[i].TransformCoord(m);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_TransformCoord_PlainLoop);

void BM_ProjectArray(benchmark::State& state)
{
    SMatrix4 m = MakeMatrices(0.3f)[5];
    // Index 3 is row 0, column 3 in the row-by-row layout.
    m.m[3] = 0.01f;  // a projective last column
    std::vector<SVector3> in = MakePoints(), out(kCount);
    for (auto _ : state) {
        SVec3ProjectArray(m, out.data(), in.data(), kCount);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ProjectArray);

void BM_Project_PlainLoop(benchmark::State& state)
{
    SMatrix4 m = MakeMatrices(0.3f)[5];
    // Must stay equal to the value set in BM_ProjectArray, or the two benchmarks would project
    // through different matrices.
    m.m[3] = 0.01f;
    std::vector<SVector3> in = MakePoints(), out(kCount);
    for (auto _ : state) {
        // Handles one point per call, where the array version gets all 1024 in a single call.
        for (int i = 0; i < kCount; ++i)
            out[i] = in[i].TransformProject(m);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Project_PlainLoop);

}  // namespace

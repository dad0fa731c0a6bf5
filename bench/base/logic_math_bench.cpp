// Table math against the library calls it replaces: integer root and arc tangent, table sine.
#include "base/fast_math.h"
#include "base/logic_math.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Times SLogicMath's root, angle and rotation calls and the SFastSin and SFastSinCos functions,
// with standard library calls as the yardstick. Inputs come from fixed seeds and are kept in
// static vectors, so compared functions read the same values in the same order. The loops step
// through them with i++ & (kInputs - 1), which wraps from 4095 to 0 without a division.
constexpr size_t kInputs = 4096; // power of two for the index mask

const SLogicMath& Math() {
    // Both statics are set up on the first call only, so Init runs once for all benchmarks.
    // Callers fetch the reference before their timed loop, which keeps that cost out of the
    // results.
    static SLogicMath math;
    static const bool ready = math.Init(65535, 65536, 65536);
    (void)ready;
    return math;
}

// Squared distances as the logic sees them: up to a few regions apart.
const std::vector<int64_t>& SquaredDistances() {
    static const std::vector<int64_t> v = [] {
        std::mt19937 rng(7);
        std::uniform_int_distribution<int32_t> d(-200000, 200000);
        std::vector<int64_t> out(kInputs);
        for (int64_t& x : out) {
            // Held in 64 bits because the sum can reach 2 * 200000^2 = 80,000,000,000, far beyond
            // int32_t.
            const int64_t a = d(rng), b = d(rng);
            x = a * a + b * b;
        }
        return out;
    }();
    return v;
}

const std::vector<std::pair<int32_t, int32_t>>& Deltas() {
    static const std::vector<std::pair<int32_t, int32_t>> v = [] {
        std::mt19937 rng(11);
        std::uniform_int_distribution<int32_t> d(-20000, 20000);
        std::vector<std::pair<int32_t, int32_t>> out(kInputs);
        // Setting the low bit makes the first value odd and so never zero: 0 becomes 1 and -4
        // becomes -3. No pair is therefore (0, 0).
        for (auto& p : out) p = {d(rng) | 1, d(rng)};
        return out;
    }();
    return v;
}

const std::vector<float>& Angles() {
    static const std::vector<float> v = [] {
        std::mt19937 rng(13);
        // In radians this is almost 16 turns either way, so most angles lie outside a single
        // period.
        std::uniform_real_distribution<float> d(-100.0f, 100.0f);
        std::vector<float> out(kInputs);
        for (float& a : out) a = d(rng);
        return out;
    }();
    return v;
}

void BM_LogicSqrt(benchmark::State& state) {
    const SLogicMath& m = Math();
    const auto& in = SquaredDistances();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(m.Sqrt(in[i++ & (kInputs - 1)]));
}
BENCHMARK(BM_LogicSqrt);

void BM_StdSqrt(benchmark::State& state) {
    const auto& in = SquaredDistances();
    size_t i = 0;
    // The conversions to double and back are timed as part of the cost. The largest root, about
    // 282842, fits int32_t.
    for (auto _ : state)
        benchmark::DoNotOptimize(static_cast<int32_t>(std::sqrt(static_cast<double>(in[i++ & (kInputs - 1)]))));
}
BENCHMARK(BM_StdSqrt);

void BM_LogicAtan(benchmark::State& state) {
    const SLogicMath& m = Math();
    const auto& in = Deltas();
    size_t i = 0;
    for (auto _ : state) {
        const auto& d = in[i++ & (kInputs - 1)];
        benchmark::DoNotOptimize(m.AngleAtan(d.first, d.second));
    }
}
BENCHMARK(BM_LogicAtan);

void BM_Atan2f(benchmark::State& state) {
    const auto& in = Deltas();
    size_t i = 0;
    for (auto _ : state) {
        const auto& d = in[i++ & (kInputs - 1)];
        // atan2f takes y before x, so the pair is passed in the opposite order to AngleAtan above.
        benchmark::DoNotOptimize(atan2f(static_cast<float>(d.second), static_cast<float>(d.first)));
    }
}
BENCHMARK(BM_Atan2f);

void BM_LogicRotByZAxis(benchmark::State& state) {
    const SLogicMath& m = Math();
    const auto& in = Deltas();
    size_t i = 0;
    for (auto _ : state) {
        const auto& d = in[i++ & (kInputs - 1)];
        benchmark::DoNotOptimize(m.RotByZAxis(d.first, d.second));
    }
}
BENCHMARK(BM_LogicRotByZAxis);

void BM_FastSin(benchmark::State& state) {
    const auto& in = Angles();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(SFastSin(in[i++ & (kInputs - 1)]));
}
BENCHMARK(BM_FastSin);

void BM_Sinf(benchmark::State& state) {
    const auto& in = Angles();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(sinf(in[i++ & (kInputs - 1)]));
}
BENCHMARK(BM_Sinf);

void BM_FastSinCos(benchmark::State& state) {
    const auto& in = Angles();
    size_t i = 0;
    float s = 0.0f, c = 0.0f;
    for (auto _ : state) {
        SFastSinCos(&s, &c, in[i++ & (kInputs - 1)]);
        // Both outputs are marked as used, so the compiler can drop the work for neither.
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_FastSinCos);

void BM_Sincosf(benchmark::State& state) {
    const auto& in = Angles();
    size_t i = 0;
    for (auto _ : state) {
        const float a = in[i++ & (kInputs - 1)];
        benchmark::DoNotOptimize(sinf(a));
        benchmark::DoNotOptimize(cosf(a));
    }
}
BENCHMARK(BM_Sincosf);

} // namespace

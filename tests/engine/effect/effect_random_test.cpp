// The effects' own random source: the C library's generator, seeded through rand(), one state per
// thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/effect/effect_random.h"

namespace {

// The first draws of a thread that had not drawn before, after rand() was seeded with seed.
std::vector<int32_t> FreshThreadDraws(unsigned int seed, size_t count)
{
    std::vector<int32_t> draws;
    std::srand(seed);
    std::thread([&] {
        for (size_t i = 0; i < count; ++i) draws.push_back(SEffectRand());
    }).join();
    return draws;
}

}  // namespace

TEST(EffectRandomTest, TheProgramsSeedOfRandSeedsTheEffects)
{
    SSetEffectRandSource(nullptr);
    const std::vector<int32_t> first = FreshThreadDraws(1234, 64);
    EXPECT_EQ(FreshThreadDraws(1234, 64), first);
    EXPECT_NE(FreshThreadDraws(4321, 64), first);
}

TEST(EffectRandomTest, DrawsCoverTheThirtyOneBitRange)
{
    SSetEffectRandSource(nullptr);
    const std::vector<int32_t> draws = FreshThreadDraws(99, 20000);
    int32_t low = 0x7FFFFFFF, high = 0;
    double sum = 0;
    for (int32_t d : draws) {
        ASSERT_GE(d, 0);
        low = std::min(low, d);
        high = std::max(high, d);
        sum += double(d) / 2147483648.0;
    }
    EXPECT_LT(low, 0x7FFFFFFF / 1000);
    EXPECT_GT(high, 0x7FFFFFFF - 0x7FFFFFFF / 1000);
    EXPECT_NEAR(sum / double(draws.size()), 0.5, 0.02);
    for (int i = 0; i < 1000; ++i) {
        const float u = SEffectRandUnit();
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f);
    }
}

TEST(EffectRandomTest, ThreadsDrawingAtOnceKeepStatesOfTheirOwn)
{
    SSetEffectRandSource(nullptr);
    const std::vector<int32_t> alone = FreshThreadDraws(555, 5000);
    // A thread seeded alike that draws while another draws too sees what it saw alone.
    std::srand(555);
    std::vector<int32_t> a, b;
    std::atomic<bool> seeded{false};
    std::thread ta([&] {
        a.push_back(SEffectRand());
        seeded.store(true);
        for (int i = 1; i < 5000; ++i) a.push_back(SEffectRand());
    });
    while (!seeded.load()) std::this_thread::yield();
    std::thread tb([&] {
        for (int i = 0; i < 5000; ++i) b.push_back(SEffectRand());
    });
    ta.join();
    tb.join();
    EXPECT_EQ(a, alone);
    EXPECT_EQ(b.size(), 5000u);
}

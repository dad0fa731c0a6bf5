// Tests of the pooled node allocator with standard containers.
#include "base/stl_allocator.h"

#include "base/mempool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Puts the pooled allocator under standard maps, vectors and lists, then calls the policy below it
// directly. STLAllocator takes its memory from SNedPoolingPolicy, whose blocks are returned with
// the size they were requested with. The policy reports failure as null and the allocator turns
// that into an exception. The gate on pool growth is shared by the whole process, so the test that
// closes it must open it again.
template <typename K, typename V>
using PooledMap = std::map<K, V, std::less<K>, STLAllocator<std::pair<const K, V>>>;

bool IsAligned(const void* p, std::size_t a) { return reinterpret_cast<std::uintptr_t>(p) % a == 0; }

TEST(STLAllocator, MeetsTheAllocatorRequirements) {
    using A = STLAllocator<int>;
    using Traits = std::allocator_traits<A>;
    // Node containers allocate their own node type rather than the element, so they depend on this
    // rebinding.
    static_assert(std::is_same_v<Traits::rebind_alloc<double>, STLAllocator<double>>);
    static_assert(Traits::is_always_equal::value);
    A a;
    STLAllocator<double> b(a);
    EXPECT_TRUE(a == STLAllocator<int>(b));
    EXPECT_FALSE(a != STLAllocator<int>(b));
    int* p = Traits::allocate(a, 10);
    EXPECT_TRUE(IsAligned(p, alignof(std::max_align_t)));
    for (int i = 0; i < 10; ++i) p[i] = i;
    Traits::deallocate(a, p, 10);
    // One element beyond max_size must be refused before the byte count is computed, where it
    // could overflow and give a block that is too small.
    EXPECT_THROW(a.allocate(a.max_size() + 1), std::bad_array_new_length);
}

TEST(STLAllocator, MapOfStringsKeepsItsContentsThroughChurn) {
    PooledMap<std::string, std::string> attrs;
    // Erasing the even keys frees 1000 nodes, which the next round asks for again. The 1000 odd
    // keys remain at the end.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 2000; ++i) attrs["name" + std::to_string(i)] = "value" + std::to_string(i * 7);
        for (int i = 0; i < 2000; i += 2) attrs.erase("name" + std::to_string(i));
    }
    EXPECT_EQ(attrs.size(), 1000u);
    for (int i = 1; i < 2000; i += 2) {
        auto it = attrs.find("name" + std::to_string(i));
        ASSERT_NE(it, attrs.end());
        EXPECT_EQ(it->second, "value" + std::to_string(i * 7));
    }
    PooledMap<std::string, std::string> copy = attrs;
    attrs.clear();
    EXPECT_EQ(copy.size(), 1000u);
}

TEST(STLAllocator, LargeAndOverAlignedRequests) {
    std::vector<char, STLAllocator<char>> big(100000, 'x');  // beyond the pooled sizes
    EXPECT_EQ(big[99999], 'x');
    struct alignas(64) Wide {
        char c[64];
    };
    // The alignment of 64 is more than max_align_t usually needs, so ordinary blocks would not do.
    std::vector<Wide, STLAllocator<Wide>> wide(5);
    EXPECT_TRUE(IsAligned(wide.data(), 64));
    std::list<int, STLAllocator<int>> nodes{1, 2, 3};
    for (int& n : nodes) EXPECT_TRUE(IsAligned(&n, alignof(int)));
}

TEST(STLAllocator, PolicyHandsOutDistinctReusableBlocks) {
    void* a = SNedPoolingPolicy::AllocateBytes(40);
    void* b = SNedPoolingPolicy::AllocateBytes(40);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_TRUE(IsAligned(a, alignof(std::max_align_t)));
    SNedPoolingPolicy::DeallocateBytes(b, 40);
    // The block freed last comes back first. The test holds b again after this, which is why it is
    // freed once more below.
    EXPECT_EQ(SNedPoolingPolicy::AllocateBytes(40), b);
    void* zero = SNedPoolingPolicy::AllocateBytes(0);
    EXPECT_NE(zero, nullptr);
    SNedPoolingPolicy::DeallocateBytes(zero, 0);
    SNedPoolingPolicy::DeallocateBytes(nullptr, 40);
    SNedPoolingPolicy::DeallocateBytes(a, 40);
    SNedPoolingPolicy::DeallocateBytes(b, 40);
}

bool RefuseAll(std::size_t) { return false; }

// When the pools cannot grow, the policy gives null and the allocator throws, as containers expect.
TEST(STLAllocator, ExhaustionThrowsBadAlloc) {
    struct Node {
        char bytes[232];
    };
    // With growth refused, the loop drains what the pool already holds until it gets null.
    SSetMemPoolAllocGate(RefuseAll);
    std::vector<void*> taken;
    for (int i = 0; i < 1000; ++i) {
        void* p = SNedPoolingPolicy::AllocateBytes(sizeof(Node));
        if (!p) break;
        taken.push_back(p);
    }
    EXPECT_LT(taken.size(), 1000u);
    STLAllocator<Node> a;
    EXPECT_THROW(a.allocate(1), std::bad_alloc);
    // Must come before the next allocation, which needs the pool to grow, and before later tests.
    SSetMemPoolAllocGate(nullptr);
    Node* n = a.allocate(1);
    a.deallocate(n, 1);
    for (void* p : taken) SNedPoolingPolicy::DeallocateBytes(p, sizeof(Node));
}

TEST(STLAllocator, MapsOnSeveralThreads) {
    std::vector<std::thread> threads;
    // Integers rather than bool: the threads write separate elements, while vector<bool> would
    // pack them into shared memory.
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &ok] {
            PooledMap<int, std::string> m;
            for (int i = 0; i < 5000; ++i) m[i] = std::to_string(i + t);
            for (int i = 0; i < 5000; i += 3) m.erase(i);
            bool good = true;
            for (const auto& kv : m) good = good && kv.second == std::to_string(kv.first + t);
            // The multiples of 3 from 0 to 4998 are 1667 keys, so 3333 remain.
            ok[t] = good && m.size() == 5000u - 1667u;
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(ok[t], 1) << "thread " << t;
}

}  // namespace

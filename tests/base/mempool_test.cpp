// Tests of the fixed-block, linear and element pools and the heap wrappers.
#include "base/mempool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

bool IsAligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % SMEMPOOL_ALIGN == 0; }

// Refuses every heap request while set; the pools must report that as exhaustion.
std::atomic<int> g_Refuse{0};
// A gate returns true to let a request through. The size is ignored, so a refusal hits large and
// small requests alike.
bool RefusingGate(std::size_t) { return g_Refuse.load() == 0; }

// Installs the gate for one test. The destructor also runs when an ASSERT leaves the test early,
// so neither the gate nor a set g_Refuse can leak into the tests that follow.
struct GateGuard {
    GateGuard() { SSetMemPoolAllocGate(RefusingGate); }
    ~GateGuard() {
        SSetMemPoolAllocGate(nullptr);
        g_Refuse = 0;
    }
};

// ---------------------------------------------------------------------------------------------
// SFixedMemPool

// Expected values are those of x86-64: 8-byte pointers, 16-byte alignment, 4096-byte pages.
struct FixedCase {
    int blockSize;
    // Blocks the caller wants at least; -1 means no limit and 0 means no blocks at all.
    int maxCount;
    // Distance between neighbouring blocks: the size raised to a pointer's 8 bytes, then rounded
    // up to 16, so 2 gives 16 and 100 gives 112.
    std::size_t stride;
    // Whole strides that fit in the 4088 bytes left after the page link: 4088 / 112 gives 36.
    int perPage;
    // Stays 4096 until a single stride exceeds 4088; then it is stride plus link, as in 5008 + 8 =
    // 5016.
    std::size_t pageSize;
    // maxCount divided by perPage, rounded up: 1000 blocks at 255 per page need 4 pages. It is -1
    // when there is no limit.
    int pageLimit;
};

bool Is64BitLayout() { return sizeof(void*) == 8 && SMEMPOOL_ALIGN == 16 && SMEMPOOL_PAGE == 4096; }

class FixedLayout : public ::testing::TestWithParam<FixedCase> {};

// Layout rule: blocks of max(size, pointer) rounded to the alignment; pages of 4096 bytes
// minus the page link, or one block per page when a block does not fit.
TEST_P(FixedLayout, FollowsTheLayoutRuleAndStopsAtItsLimit) {
    const FixedCase c = GetParam();
    if (!Is64BitLayout()) GTEST_SKIP() << "layout values are those of x86-64";
    SFixedMemPool pool;
    ASSERT_TRUE(pool.Init(c.blockSize, c.maxCount));
    EXPECT_EQ(pool.GetBlockStride(), c.stride);
    EXPECT_EQ(pool.GetPageSize(), c.pageSize);
    EXPECT_EQ(pool.GetBlocksPerPage(), c.perPage);
    EXPECT_EQ(pool.GetPageLimit(), c.pageLimit);
    const int perPage = c.perPage;
    const int limit = c.pageLimit;
    EXPECT_EQ(pool.GetPageCount(), 0);
    EXPECT_EQ(pool.GetMemUsed(), 0u);

    // Take every block the limit allows (a few pages when unlimited); each is aligned,
    // distinct and writable over its full size without touching its neighbours.
    const int pages = limit < 0 ? 3 : limit;
    // Limits work in whole pages, so this can exceed maxCount: 4 pages of 255 give 1020 blocks for
    // a request of 1000. That is why the later check against maxCount is "at least" and not
    // "equal".
    const int total = pages * perPage;
    std::vector<unsigned char*> blocks;
    std::set<unsigned char*> seen;
    for (int i = 0; i < total; ++i) {
        auto* b = static_cast<unsigned char*>(pool.Alloc());
        ASSERT_NE(b, nullptr) << "block " << i;
        EXPECT_TRUE(IsAligned(b));
        EXPECT_TRUE(seen.insert(b).second);
        // The pattern covers the requested size, not the stride, since only blockSize bytes are
        // promised to the caller.
        std::memset(b, i & 0xff, c.blockSize);
        blocks.push_back(b);
    }
    // Checked only after every block has been filled, so that a later block running into an
    // earlier one shows up. Sampling every seventh byte keeps the large cases quick.
    for (int i = 0; i < total; ++i) {
        for (int k = 0; k < c.blockSize; k += 7) ASSERT_EQ(blocks[i][k], i & 0xff);
    }
    EXPECT_EQ(pool.GetPageCount(), pages);
    EXPECT_EQ(pool.GetMemUsed(), pages * pool.GetPageSize());
    if (limit >= 0) {
        EXPECT_GE(total, c.maxCount);
        EXPECT_EQ(pool.Alloc(), nullptr);
        EXPECT_EQ(pool.GetPageCount(), pages);
        // With a limit of 0 there is no block to free, and the modulo below would divide by zero.
        if (total == 0) return;
        // A freed block is the next one handed out, even at the limit.
        pool.Free(blocks[5 % total]);
        // The modulo keeps the index valid in small cases: a total of 3 picks block 2, a total of
        // 10 picks block 5.
        EXPECT_EQ(pool.Alloc(), blocks[5 % total]);
        EXPECT_EQ(pool.Alloc(), nullptr);
    } else {
        EXPECT_NE(pool.Alloc(), nullptr);
        // The three pages taken so far are full, so one more block has to bring in a fourth.
        EXPECT_EQ(pool.GetPageCount(), pages + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FixedLayout,
                         ::testing::Values(FixedCase{8, 1000, 16, 255, 4096, 4},    // many per page
                                           FixedCase{5000, 3, 5008, 1, 5016, 3},    // larger than a page
                                           FixedCase{2, -1, 16, 255, 4096, -1},     // below a pointer, no limit
                                           FixedCase{4080, 10, 4080, 1, 4096, 10},  // largest that shares a page
                                           FixedCase{4089, 2, 4096, 1, 4104, 2},    // just too big to share
                                           FixedCase{24, 1, 32, 127, 4096, 1},      // limit below one page
                                           FixedCase{100, 0, 112, 36, 4096, 0}));   // limit 0: nothing at all

TEST(FixedMemPool, RefusesBadInitAndWorksOnlyWhenInitialised) {
    SFixedMemPool pool;
    // Before Init the pool has no block size to work with: Alloc gives null, and freeing null is
    // accepted.
    EXPECT_EQ(pool.Alloc(), nullptr);
    pool.Free(nullptr);
    EXPECT_EQ(pool.GetMemUsed(), 0u);
    EXPECT_FALSE(pool.Init(0, 10));
    EXPECT_FALSE(pool.Init(-8, 10));
    EXPECT_FALSE(pool.Init(8, -2));
    // A rejected Init leaves the pool uninitialised, so a valid one can still follow.
    EXPECT_FALSE(pool.IsInit());
    ASSERT_TRUE(pool.Init(8, 10));
    // A second Init is refused even with valid values, and the first block size stays in force.
    EXPECT_FALSE(pool.Init(16, 10));
    EXPECT_EQ(pool.GetBlockSize(), 8);
}

TEST(FixedMemPool, HandsOutTheHighestBlockOfAFreshPageFirst) {
    SFixedMemPool pool;
    ASSERT_TRUE(pool.Init(32, -1));
    auto* first = static_cast<unsigned char*>(pool.Alloc());
    auto* second = static_cast<unsigned char*>(pool.Alloc());
    // The difference is positive, so the second block lies exactly one stride below the first: a
    // fresh page is handed out from its end downwards.
    EXPECT_EQ(first - second, static_cast<std::ptrdiff_t>(pool.GetBlockStride()));
}

TEST(FixedMemPool, ARefusedPageIsExhaustionAndTheNextAttemptSucceeds) {
    GateGuard gate;
    SFixedMemPool pool;
    ASSERT_TRUE(pool.Init(64, -1));
    g_Refuse = 1;
    // The failed attempt must not count a page; otherwise a pool with a limit would lose capacity
    // each time memory ran short.
    EXPECT_EQ(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.GetPageCount(), 0);
    g_Refuse = 0;
    EXPECT_NE(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.GetPageCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// SLinearMemPool

TEST(LinearMemPool, BlockSizeIsSetOnce) {
    // Zero and negative sizes both leave the size unset. Such a pool gives null until SetBlockSize
    // accepts a positive value, after which the size is fixed.
    SLinearMemPool unset(0);
    EXPECT_EQ(unset.GetBlockSize(), 0);
    EXPECT_EQ(unset.Alloc(1), nullptr);
    SLinearMemPool negative(-5);
    EXPECT_EQ(negative.GetBlockSize(), 0);
    EXPECT_FALSE(negative.SetBlockSize(0));
    EXPECT_TRUE(negative.SetBlockSize(64));
    EXPECT_FALSE(negative.SetBlockSize(128));
    EXPECT_EQ(negative.GetBlockSize(), 64);
    SLinearMemPool set(4096);
    EXPECT_FALSE(set.SetBlockSize(128));
}

TEST(LinearMemPool, RefusesOversizeAndStartsNewBlocksWhenFull) {
    SLinearMemPool pool(4096);
    // A piece has to fit in one block, so 4097 bytes are refused outright and no block is
    // allocated for the attempt.
    EXPECT_EQ(pool.Alloc(4097), nullptr);
    EXPECT_EQ(pool.Alloc(0), nullptr);
    EXPECT_EQ(pool.Alloc(-1), nullptr);
    EXPECT_EQ(pool.GetBlockCount(), 0u);

    auto* a = static_cast<unsigned char*>(pool.Alloc(4000));
    ASSERT_NE(a, nullptr);
    // At most 96 bytes remain after the first 4000, so this request opens a second block.
    auto* b = static_cast<unsigned char*>(pool.Alloc(100));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    // The first piece starts its block, so the 4096 bytes from a are that whole block and b must
    // lie outside them.
    EXPECT_TRUE(b < a || b >= a + 4096);
    // Only the usable block bytes are counted here, without any bookkeeping the pool adds.
    EXPECT_EQ(pool.GetMemUsed(), 2u * 4096u);

    // The whole block in one piece fits.
    EXPECT_NE(pool.Alloc(4096), nullptr);
    EXPECT_EQ(pool.GetBlockCount(), 3u);

    // FreeAll drops the blocks but keeps the block size, so the next Alloc works without another
    // SetBlockSize.
    pool.FreeAll();
    EXPECT_EQ(pool.GetBlockCount(), 0u);
    EXPECT_NE(pool.Alloc(10), nullptr);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
}

TEST(LinearMemPool, PiecesAreAlignedAndDoNotOverlap) {
    SLinearMemPool pool(1000);  // not a multiple of the alignment
    std::vector<std::pair<unsigned char*, int>> pieces;
    for (int i = 0; i < 200; ++i) {
        // Gives a fixed, repeatable mix of lengths from 1 to 151: 1, 38, 75 and so on. Most are
        // not multiples of the alignment, so the pool has to pad between pieces.
        const int len = 1 + (i * 37) % 151;
        auto* p = static_cast<unsigned char*>(pool.Alloc(len));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(IsAligned(p)) << "piece " << i;
        // With 200 pieces each fill value is unique, so an overlap between any two of them is
        // visible in the check below.
        std::memset(p, i & 0xff, len);
        pieces.emplace_back(p, len);
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        for (int k = 0; k < pieces[i].second; ++k) ASSERT_EQ(pieces[i].first[k], i & 0xff);
    }
}

TEST(LinearMemPool, ATailThatFitsExactlyIsUsed) {
    // With 16-byte alignment the block is 69 bytes: 64 for the first piece and a tail of 5.
    // Rounding the second request up to 16 before testing the fit would wrongly reject that tail.
    const int block = static_cast<int>(SMEMPOOL_ALIGN) * 4 + 5;
    SLinearMemPool pool(block);
    auto* a = static_cast<unsigned char*>(pool.Alloc(static_cast<int>(SMEMPOOL_ALIGN) * 4));
    auto* b = static_cast<unsigned char*>(pool.Alloc(5));
    EXPECT_EQ(b, a + SMEMPOOL_ALIGN * 4);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    EXPECT_NE(pool.Alloc(1), nullptr);
    EXPECT_EQ(pool.GetBlockCount(), 2u);
}

TEST(LinearMemPool, ARefusedBlockGivesNullAndLeavesThePoolUsable) {
    GateGuard gate;
    SLinearMemPool pool(256);
    g_Refuse = 1;
    // The refusal leaves no half-made block behind: the count stays 0, and the same request
    // succeeds once the gate opens.
    EXPECT_EQ(pool.Alloc(16), nullptr);
    EXPECT_EQ(pool.GetBlockCount(), 0u);
    g_Refuse = 0;
    EXPECT_NE(pool.Alloc(16), nullptr);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
}

// ---------------------------------------------------------------------------------------------
// SMtFLArrayBase

TEST(MtFLArray, LayoutOfTheSkillPoolAndItsFirstRequire) {
    if (!Is64BitLayout()) GTEST_SKIP() << "layout values are those of x86-64";
    SMtFLArrayBase pool;
    ASSERT_TRUE(pool.Init(204, 262144));
    // An 8-byte header before each element, 224-byte strides, 18 per page after the 8-byte lead.
    EXPECT_EQ(pool.GetElemStride(), 224u);
    // 204 + 8 = 212 rounds up to 224, and 4088 / 224 gives 18. 262144 / 18 rounds up to 14564
    // pages, and 14564 * 18 = 262152 elements.
    EXPECT_EQ(pool.GetElemsPerPage(), 18);
    EXPECT_EQ(pool.GetMaxPages(), 14564);
    EXPECT_EQ(pool.GetCount(), 262152);
    EXPECT_GE(pool.GetCount(), 262144);
    EXPECT_EQ(pool.GetPagesHandedOut(), 0);

    const int index = pool.RequireIndex();
    // Only the range is checked, because callers may not rely on which element of a fresh page
    // comes first.
    EXPECT_GE(index, 0);
    EXPECT_LT(index, pool.GetElemsPerPage());
    EXPECT_EQ(pool.GetPagesHandedOut(), 1);
    EXPECT_EQ(pool.GetUsedCount(), 1);
    EXPECT_TRUE(IsAligned(pool.GetBlock(index)));
}

// Expected values are those of x86-64, as for FixedCase.
struct MtCase {
    int elemSize;
    int count;
    // The count rounded up to whole pages: 50 elements of 100 bytes sit 36 to a page, so two pages
    // give 72.
    int slots;  // pages times elements per page
    // 4072 + 8 = 4080 still fits beside the 8-byte lead. 4073 rounds to a stride of 4096, so the
    // page grows to 4104.
    std::size_t pageSize;
};

class MtExhaustion : public ::testing::TestWithParam<MtCase> {};

TEST_P(MtExhaustion, HandsOutEverySlotOnceThenRefuses) {
    const MtCase c = GetParam();
    if (!Is64BitLayout()) GTEST_SKIP() << "layout values are those of x86-64";
    SMtFLArrayBase pool;
    ASSERT_TRUE(pool.Init(c.elemSize, c.count));
    ASSERT_EQ(pool.GetCount(), c.slots);
    EXPECT_EQ(pool.GetPageSize(), c.pageSize);

    std::set<int> indices;
    // Filled by index, not by the order of handing out, so that the check below can derive each
    // expected byte from the position.
    std::vector<unsigned char*> blocks(pool.GetCount());
    for (int i = 0; i < pool.GetCount(); ++i) {
        auto* b = static_cast<unsigned char*>(pool.RequireBlock());
        ASSERT_NE(b, nullptr) << "element " << i;
        EXPECT_TRUE(IsAligned(b));
        const int index = pool.GetIndex(b);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, pool.GetCount());
        EXPECT_TRUE(indices.insert(index).second);
        // GetIndex and GetBlock must be exact inverses for a live element.
        EXPECT_EQ(pool.GetBlock(index), b);
        std::memset(b, index & 0xff, c.elemSize);
        blocks[index] = b;
    }
    for (int i = 0; i < pool.GetCount(); ++i) {
        for (int k = 0; k < c.elemSize; k += 13) ASSERT_EQ(blocks[i][k], i & 0xff);
    }
    EXPECT_EQ(pool.GetUsedCount(), pool.GetCount());
    EXPECT_EQ(pool.RequireIndex(), -1);
    EXPECT_EQ(pool.RequireBlock(), nullptr);
    // The two refused requests above must not push the page counter past its maximum.
    EXPECT_EQ(pool.GetPagesHandedOut(), pool.GetMaxPages());

    // A released index is handed out again.
    const int back = pool.GetCount() / 2;
    EXPECT_TRUE(pool.ReleaseIndex(back));
    EXPECT_EQ(pool.GetBlock(back), nullptr);
    EXPECT_EQ(pool.RequireIndex(), back);
    EXPECT_TRUE(pool.ReleaseBlock(blocks[back]));
    // An index keeps its address for as long as its page exists, so releasing by block and
    // requiring again yields the same pointer.
    EXPECT_EQ(pool.RequireBlock(), blocks[back]);
}

INSTANTIATE_TEST_SUITE_P(Cases, MtExhaustion,
                         ::testing::Values(MtCase{1, 1, 255, 4096}, MtCase{100, 50, 72, 4096},
                                           MtCase{204, 300, 306, 4096}, MtCase{5000, 3, 3, 5016},
                                           MtCase{4072, 2, 2, 4096}, MtCase{4073, 2, 2, 4104}));

TEST(MtFLArray, RefusesBadInitAndWorksOnlyWhenInitialised) {
    SMtFLArrayBase pool;
    EXPECT_EQ(pool.RequireIndex(), -1);
    EXPECT_EQ(pool.RequireBlock(), nullptr);
    EXPECT_FALSE(pool.ReleaseIndex(0));
    EXPECT_EQ(pool.GetMemUsed(), 0u);
    EXPECT_FALSE(pool.Init(0, 10));
    // A count of 0 is an error here, whereas SFixedMemPool accepts it as a limit.
    EXPECT_FALSE(pool.Init(10, 0));
    EXPECT_FALSE(pool.Init(-1, 10));
    ASSERT_TRUE(pool.Init(10, 10));
    EXPECT_FALSE(pool.Init(10, 10));
    // Init alone already takes memory, before any element is required.
    EXPECT_GT(pool.GetMemUsed(), 0u);
}

TEST(MtFLArray, RefusesDoubleAndForeignReleases) {
    SMtFLArrayBase pool;
    ASSERT_TRUE(pool.Init(32, 20));
    // Set up exactly like the first pool, so a block from it cannot be told apart by size or
    // layout.
    SMtFLArrayBase other;
    ASSERT_TRUE(other.Init(32, 20));

    const int index = pool.RequireIndex();
    void* block = pool.GetBlock(index);
    ASSERT_NE(block, nullptr);
    void* foreign = other.RequireBlock();

    EXPECT_FALSE(pool.ReleaseBlock(nullptr));
    EXPECT_FALSE(pool.ReleaseBlock(foreign));
    EXPECT_FALSE(pool.ReleaseIndex(-1));
    // GetCount() is the first index past the end; valid ones run from 0 to GetCount() - 1.
    EXPECT_FALSE(pool.ReleaseIndex(pool.GetCount()));
    EXPECT_EQ(pool.GetUsedCount(), 1);

    EXPECT_TRUE(pool.ReleaseBlock(block));
    EXPECT_FALSE(pool.ReleaseBlock(block));
    // The element was released through its block, and releasing it by index must be refused too:
    // both ways share one live state.
    EXPECT_FALSE(pool.ReleaseIndex(index));
    EXPECT_EQ(pool.GetUsedCount(), 0);

    // A refused double release did not put the index on the stack twice.
    std::set<int> seen;
    for (int i = 0; i < pool.GetCount(); ++i) EXPECT_TRUE(seen.insert(pool.RequireIndex()).second);
    EXPECT_EQ(pool.RequireIndex(), -1);
}

TEST(MtFLArray, ARefusedPageIsExhaustionButDoesNotShrinkThePool) {
    GateGuard gate;
    SMtFLArrayBase pool;
    // With one element per page, every lost page would cost exactly one element, so the count at
    // the end exposes it.
    ASSERT_TRUE(pool.Init(5000, 3));  // one element per page
    g_Refuse = 1;
    EXPECT_EQ(pool.RequireIndex(), -1);
    EXPECT_EQ(pool.RequireBlock(), nullptr);
    g_Refuse = 0;
    int got = 0;
    while (pool.RequireIndex() >= 0) ++got;
    // Two attempts failed above. Had each used up a page number for good, only one element would
    // be left instead of three.
    EXPECT_EQ(got, 3);
}

TEST(MtFLArray, UnInitAllowsAFreshInit) {
    SMtFLArrayBase pool;
    ASSERT_TRUE(pool.Init(64, 100));
    // On x86-64 a 64-byte element has a stride of 80, so 51 fit in a page and 60 elements need
    // two. Memory use must therefore exceed one page.
    for (int i = 0; i < 60; ++i) ASSERT_GE(pool.RequireIndex(), 0);
    const std::size_t used = pool.GetMemUsed();
    EXPECT_GT(used, pool.GetPageSize());
    pool.UnInit();
    EXPECT_FALSE(pool.IsInit());
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_EQ(pool.GetBlock(0), nullptr);
    // Uses another size and count, so leftovers of the old layout would show.
    ASSERT_TRUE(pool.Init(16, 4));
    EXPECT_EQ(pool.GetUsedCount(), 0);
    EXPECT_GE(pool.RequireIndex(), 0);
}

// Eight threads take and give back elements at once; an index is never live in two hands,
// and once the pool is full every thread gets -1.
TEST(MtFLArray, EightThreadsNeverShareALiveIndex) {
    constexpr int kThreads = 8;
    SMtFLArrayBase pool;
    ASSERT_TRUE(pool.Init(48, 500));
    const int capacity = pool.GetCount();
    // One mark per index: 0 when free, otherwise the holder's id + 1. The loop below sets the
    // zeros explicitly, because before C++20 a default-constructed atomic has no defined value.
    std::vector<std::atomic<int>> owner(capacity);
    for (auto& o : owner) o.store(0);
    std::atomic<int> duplicates{0};
    // Holds the threads at the start line until all are created, so that they really compete.
    std::atomic<bool> go{false};

    auto churn = [&](int id) {
        while (!go.load()) std::this_thread::yield();
        std::vector<int> held;
        for (int round = 0; round < 4000; ++round) {
            // Takes in two rounds of three and gives back in the third, so a thread's stock grows
            // towards 40 and then hovers there. An empty stock forces a take, so the other branch
            // can rely on held having an element.
            if (held.size() < 40 && (round % 3 != 2 || held.empty())) {
                const int index = pool.RequireIndex();
                if (index < 0) continue;
                // The exchange marks the index and reads the old mark in one step. A non-zero old
                // mark means another holder still has it. The + 1 keeps thread 0 distinct from
                // "free".
                if (owner[index].exchange(id + 1) != 0) duplicates.fetch_add(1);
                held.push_back(index);
            } else {
                const int index = held.back();
                held.pop_back();
                // Must come before the release: afterwards another thread may own the index at
                // once, and a late store would wipe its mark or make it look like a duplicate.
                owner[index].store(0);
                if (!pool.ReleaseIndex(index)) duplicates.fetch_add(1);
            }
        }
        // Gives back what is still held, so that the used count must return to 0 once all threads
        // are joined.
        for (int index : held) {
            owner[index].store(0);
            pool.ReleaseIndex(index);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(churn, t);
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(duplicates.load(), 0);
    EXPECT_EQ(pool.GetUsedCount(), 0);

    // Now all threads drain the pool together.
    std::vector<std::vector<int>> taken(kThreads);
    std::atomic<int> extraAfterFull{0};
    threads.clear();
    // Reset before the new threads start; otherwise the first ones would drain the pool before the
    // others exist.
    go = false;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (;;) {
                const int index = pool.RequireIndex();
                if (index < 0) break;
                taken[t].push_back(index);
            }
            // Nobody releases in this phase, so after one -1 the pool must stay full, and a
            // further success would be an error.
            if (pool.RequireIndex() >= 0) extraAfterFull.fetch_add(1);
        });
    }
    go = true;
    for (auto& t : threads) t.join();
    std::set<int> all;
    std::size_t total = 0;
    for (auto& v : taken) {
        total += v.size();
        all.insert(v.begin(), v.end());
    }
    // Equal sizes mean that no index was taken twice. Together with the next check, every slot was
    // handed out exactly once.
    EXPECT_EQ(all.size(), total);
    EXPECT_EQ(static_cast<int>(total), capacity);
    EXPECT_EQ(extraAfterFull.load(), 0);
    EXPECT_EQ(pool.RequireIndex(), -1);
    EXPECT_EQ(pool.GetPagesHandedOut(), pool.GetMaxPages());
}

// ---------------------------------------------------------------------------------------------
// SMtFLArray<T>

struct Tracked {
    static int alive;
    int value;
    std::vector<int> payload;
    Tracked() : value(7), payload(3, 1) { ++alive; }
    ~Tracked() { --alive; }
};
int Tracked::alive = 0;

struct Throwing {
    static bool fail;
    Throwing() {
        if (fail) throw std::runtime_error("no");
    }
};
bool Throwing::fail = false;

TEST(MtFLArrayTyped, RequireConstructsAndReleaseDestroys) {
    Tracked::alive = 0;
    SMtFLArray<Tracked> pool;
    ASSERT_TRUE(pool.Init(4));
    EXPECT_EQ(pool.GetElemSize(), static_cast<int>(sizeof(Tracked)));
    const int a = pool.Require();
    const int b = pool.Require();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(Tracked::alive, 2);
    ASSERT_NE(pool.Get(a), nullptr);
    EXPECT_EQ(pool.Get(a)->value, 7);
    EXPECT_EQ(pool.Get(a)->payload.size(), 3u);
    EXPECT_EQ(pool.Get(pool.GetCount()), nullptr);

    EXPECT_TRUE(pool.Release(a));
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_EQ(pool.Get(a), nullptr);
    // A second release must be refused before the destructor runs; otherwise alive would drop to 0
    // while b still lives.
    EXPECT_FALSE(pool.Release(a));
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_TRUE(pool.Release(b));
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(MtFLArrayTyped, RequireReportsExhaustion) {
    SMtFLArray<double> pool;
    ASSERT_TRUE(pool.Init(3));
    // Loops to GetCount() and not to 3, since the capacity is rounded up to whole pages.
    for (int i = 0; i < pool.GetCount(); ++i) ASSERT_GE(pool.Require(), 0);
    EXPECT_EQ(pool.Require(), -1);
}

TEST(MtFLArrayTyped, AThrowingConstructorGivesTheSlotBack) {
    SMtFLArray<Throwing> pool;
    ASSERT_TRUE(pool.Init(1));
    Throwing::fail = true;
    EXPECT_THROW(pool.Require(), std::runtime_error);
    Throwing::fail = false;
    // This check proves that the slot came back: the pool holds more than the one requested
    // element, so the Require below could succeed even with a slot lost.
    EXPECT_EQ(pool.GetUsedCount(), 0);
    EXPECT_GE(pool.Require(), 0);
}

// ---------------------------------------------------------------------------------------------
// Heap wrappers

TEST(HeapWrappers, ReallocForms) {
    EXPECT_EQ(SCRealloc(nullptr, 0), nullptr);
    void* r = SCRealloc(SCMalloc(8), 16);
    EXPECT_NE(r, nullptr);
    SCFree(r);
    SCFree(nullptr);

    auto* old = static_cast<char*>(SCMalloc(8));
    std::memcpy(old, "abcdefgh", 8);
    // Takes over the old block, so only the returned pointer is used from here on. Just the first
    // 5 bytes are kept; the rest of the 32 have no promised content.
    auto* kept = static_cast<char*>(SCReallocKeep(old, 32, 5));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::memcmp(kept, "abcde", 5), 0);
    // keepLen beyond the new size copies only what fits.
    auto* shrunk = static_cast<char*>(SCReallocKeep(kept, 3, 8));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(std::memcmp(shrunk, "abc", 3), 0);
    EXPECT_EQ(SCReallocKeep(shrunk, 0, 3), nullptr);  // freed; leak checkers would object otherwise
    // With no old block there is nothing to copy, even though keepLen is 4.
    void* fresh = SCReallocKeep(nullptr, 4, 4);
    EXPECT_NE(fresh, nullptr);
    SCFree(fresh);
}

}  // namespace

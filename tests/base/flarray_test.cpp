// Tests of the fixed array with its stack of free indices.
#include "base/flarray.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

// Create puts every index on the free stack in rising order, so Pop hands out the highest first.
// -1 is the answer for an empty stack and for an array that was never created, so callers need
// only one check.
TEST(FLArray, CreateFillsTheStackAndPopEndsWithMinusOne) {
    SFLArray<int> list;
    EXPECT_EQ(list.Pop(), -1);  // never created
    ASSERT_TRUE(list.Create(3));
    EXPECT_EQ(list.GetCapacity(), 3);
    EXPECT_EQ(list.GetFreeCount(), 3);
    EXPECT_EQ(list.Pop(), 2);
    EXPECT_EQ(list.Pop(), 1);
    EXPECT_EQ(list.Pop(), 0);
    EXPECT_EQ(list.Pop(), -1);
    EXPECT_EQ(list.GetFreeCount(), 0);
}

// Push has to know which indices are already free. If a second Push of 3 were accepted, two later
// Pops would hand the same slot to two owners.
TEST(FLArray, PushRefusesOutOfRangeAndAlreadyFreeIndices) {
    SFLArray<int> list;
    ASSERT_TRUE(list.Create(4));
    EXPECT_FALSE(list.Push(4));
    EXPECT_FALSE(list.Push(-1));
    EXPECT_FALSE(list.Push(2));  // still free
    EXPECT_EQ(list.GetFreeCount(), 4);
    EXPECT_EQ(list.Pop(), 3);
    EXPECT_TRUE(list.Push(3));
    EXPECT_FALSE(list.Push(3));
    EXPECT_EQ(list.GetFreeCount(), 4);
}

// The character pool's reserved-slot list: made full, emptied, then holding one slot number.
TEST(FLArray, HoldsOneReservedIndex) {
    SFLArray<int> list;
    ASSERT_TRUE(list.Create(1024));
    // Pops until -1, so that the only index the list can give back is the one pushed next.
    while (list.Pop() >= 0) {
    }
    EXPECT_TRUE(list.Push(17));
    EXPECT_EQ(list.Pop(), 17);
    EXPECT_EQ(list.Pop(), -1);
    EXPECT_TRUE(list.Push(17));
    list.Clear();
    EXPECT_EQ(list.Pop(), -1);
    EXPECT_EQ(list.GetCapacity(), 0);
    // Clear drops the capacity to 0, which makes 17 out of range.
    EXPECT_FALSE(list.Push(17));
}

TEST(FLArray, ElementsAndRecreation) {
    SFLArray<int> list;
    EXPECT_FALSE(list.Create(-1));
    // Zero capacity is valid and simply has nothing to pop; only a negative size is refused.
    ASSERT_TRUE(list.Create(0));
    EXPECT_EQ(list.Pop(), -1);
    ASSERT_TRUE(list.Create(25));  // beyond the index stack's inline slots
    ASSERT_NE(list.GetAt(24), nullptr);
    EXPECT_EQ(*list.GetAt(24), 0);
    *list.GetAt(24) = 9;
    EXPECT_EQ(*list.GetAt(24), 9);
    EXPECT_EQ(list.GetAt(25), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    // Creating again replaces both the stack and the elements, so index 1 is on top and its
    // element is back to 0.
    ASSERT_TRUE(list.Create(2));
    EXPECT_EQ(list.Pop(), 1);
    EXPECT_EQ(*list.GetAt(1), 0);
}

// Threads take and return indices at random moments while owner records who holds each one. At
// most 8 * 6 = 48 of the 64 are out at once.
TEST(FLArray, ConcurrentPopAndPushNeverShareAnIndex) {
    constexpr int kThreads = 8;
    SFLArray<int> list;
    ASSERT_TRUE(list.Create(64));
    std::vector<std::atomic<int>> owner(64);
    for (auto& o : owner) o.store(0);
    std::atomic<int> faults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<int> held;
            for (int round = 0; round < 5000; ++round) {
                if (held.size() < 6 && round % 4 != 3) {
                    const int i = list.Pop();
                    if (i < 0) continue;
                    // Stores t + 1 because 0 means free. A non-zero old value means that another
                    // thread holds the same index.
                    if (owner[i].exchange(t + 1) != 0) faults.fetch_add(1);
                    held.push_back(i);
                } else if (!held.empty()) {
                    const int i = held.back();
                    held.pop_back();
                    // The mark must be cleared before Push: once pushed, the index may be popped
                    // by another thread at once, which would then see a false conflict.
                    owner[i].store(0);
                    if (!list.Push(i)) faults.fetch_add(1);
                }
            }
            // Returns what the thread still holds, otherwise the final count could not be 64.
            for (int i : held) {
                owner[i].store(0);
                list.Push(i);
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(list.GetFreeCount(), 64);
    std::set<int> all;
    // A failed insert into the set would mean the same index was on the stack twice.
    for (int i = list.Pop(); i >= 0; i = list.Pop()) EXPECT_TRUE(all.insert(i).second);
    EXPECT_EQ(all.size(), 64u);
}

}  // namespace

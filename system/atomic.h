// Atomic 32-bit counters and the lock-free stack of free slot indices.
#pragma once

#include <atomic>
#include <cstdint>

// Atomics on plain 32-bit integers shared between threads; any thread, sequentially consistent.
// Returns the value after adding 1.
int32_t SAtomicInc(volatile int32_t* value);
// Returns the value after subtracting 1.
int32_t SAtomicDec(volatile int32_t* value);
// Adds delta and returns the value before the addition.
int32_t SAtomicAdd(volatile int32_t* value, int32_t delta);
// Replaces *value by newValue when it equals expected; true when replaced.
bool SAtomicCAS(volatile int32_t* value, int32_t newValue, int32_t expected);

// A lock-free LIFO of free slot indices 0..capacity-1 (the free lists of the object pools
// and connection tables). Push and Pop may run on any threads at once; Create, Clear and
// destruction must not overlap with them. Pushing an index that is already on the stack is
// a caller error.
class SMtIndexStack {
public:
    enum { INLINE_SLOTS = 20 };

    SMtIndexStack();
    ~SMtIndexStack();
    SMtIndexStack(const SMtIndexStack&) = delete;
    SMtIndexStack& operator=(const SMtIndexStack&) = delete;

    // Up to INLINE_SLOTS slots use the inline table, more are allocated. With fill, pushes
    // 0, 1, ..., capacity-1 so that the first Pop returns capacity-1. False for a negative
    // capacity or a failed allocation.
    bool Create(int32_t capacity, bool fill);
    // False when index is outside 0..capacity-1 (nothing changes).
    bool Push(int32_t index);
    // The top index, or -1 when empty.
    int32_t Pop();
    // Frees an allocated table and empties the stack (capacity 0).
    void Clear();

    int32_t GetCount() const { return m_Count.load(std::memory_order_acquire); }
    int32_t GetCapacity() const { return m_Capacity; }

private:
    // Head (low 32 bits, -1 when empty) and tag (high 32 bits, bumped by every pop) are
    // swapped as one 64-bit unit so that a pop never succeeds on a recycled head (ABA).
    std::atomic<uint64_t> m_HeadTag;
    std::atomic<int32_t> m_Count;
    int32_t m_Capacity;
    // Entry i holds the index below i on the stack (-1 at the bottom).
    std::atomic<int32_t>* m_Next;
    std::atomic<int32_t> m_Inline[INLINE_SLOTS];
};

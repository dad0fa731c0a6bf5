// Fixed array with a lock-free stack of free indices (a list of free slot numbers).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>

#include "system/atomic.h"

// Holds `capacity` elements of T and a stack of the indices 0..capacity-1. Create fills the
// stack, so every index starts free; Pop takes an index, Push gives one back.
// Pop, Push and GetAt: any thread, no lock. Create, Clear and destruction must not overlap
// with them.
template <typename T>
class SFLArray {
public:
    SFLArray() = default;
    ~SFLArray() { Clear(); }
    SFLArray(const SFLArray&) = delete;
    SFLArray& operator=(const SFLArray&) = delete;

    // Replaces any earlier contents by `capacity` value-initialised elements and a full stack
    // (the first Pop gives capacity-1). False for a negative capacity or a failed allocation,
    // leaving the array empty.
    bool Create(int capacity) {
        Clear();
        if (capacity < 0) return false;
        const auto n = static_cast<std::size_t>(capacity);
        std::unique_ptr<T[]> data(new (std::nothrow) T[n]());
        std::unique_ptr<std::atomic<uint8_t>[]> onStack(new (std::nothrow) std::atomic<uint8_t>[n]);
        if (!data || !onStack || !m_Stack.Create(capacity, true)) {
            m_Stack.Clear();
            return false;
        }
        for (std::size_t i = 0; i < n; ++i) onStack[i].store(1, std::memory_order_relaxed);
        m_Data = std::move(data);
        m_OnStack = std::move(onStack);
        m_Capacity = capacity;
        return true;
    }

    // Frees the array and the stack; afterwards Pop gives -1.
    void Clear() {
        m_Stack.Clear();
        m_Data.reset();
        m_OnStack.reset();
        m_Capacity = 0;
    }

    // A free index, or -1 when none is left.
    int Pop() {
        const int32_t index = m_Stack.Pop();
        if (index >= 0) m_OnStack[index].store(0, std::memory_order_release);
        return index;
    }

    // Gives an index back. False (nothing changes) for an index outside 0..capacity-1 or one
    // that is already free: pushing it twice would hand it out twice.
    bool Push(int index) {
        if (index < 0 || index >= m_Capacity) return false;
        if (m_OnStack[index].exchange(1, std::memory_order_acq_rel) != 0) return false;
        return m_Stack.Push(index);
    }

    // The element under `index`, or null outside 0..capacity-1.
    T* GetAt(int index) { return index >= 0 && index < m_Capacity ? &m_Data[index] : nullptr; }
    const T* GetAt(int index) const { return index >= 0 && index < m_Capacity ? &m_Data[index] : nullptr; }

    int GetCapacity() const { return m_Capacity; }
    // Indices currently free.
    int GetFreeCount() const { return m_Stack.GetCount(); }

private:
    std::unique_ptr<T[]> m_Data;
    std::unique_ptr<std::atomic<uint8_t>[]> m_OnStack;
    SMtIndexStack m_Stack;
    int m_Capacity = 0;
};

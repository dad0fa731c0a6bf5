// Atomic 32-bit counters and the lock-free index stack.
#include "system/atomic.h"

#include <new>

// Provides sequentially consistent operations on plain 32-bit integers and a lock-free stack of
// small indices. The stack links indices through a table, m_Next, where each slot holds the index
// below it and -1 ends the chain. Head and a pop counter share one 64-bit word, so a single
// compare-exchange changes both. Create() must run before Push() accepts anything. Create() and
// Clear() replace the table without synchronisation, so no other thread may be using the stack
// then.
int32_t SAtomicInc(volatile int32_t* value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }

int32_t SAtomicDec(volatile int32_t* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }

int32_t SAtomicAdd(volatile int32_t* value, int32_t delta) {
    // One locked add, not a load and a compare-exchange; done on the unsigned view of the same
    // integer so that the addition wraps without signed overflow.
    volatile uint32_t* bits = reinterpret_cast<volatile uint32_t*>(value);
    // Returns the value before the addition, unlike SAtomicInc and SAtomicDec, which return the
    // new one: 5 plus 3 stores 8 and returns 5.
    return static_cast<int32_t>(__atomic_fetch_add(bits, static_cast<uint32_t>(delta), __ATOMIC_SEQ_CST));
}

// The new value comes before the expected one. On a mismatch only the local copy of expected is
// overwritten, so the caller learns just that the swap failed.
bool SAtomicCAS(volatile int32_t* value, int32_t newValue, int32_t expected) {
    return __atomic_compare_exchange_n(value, &expected, newValue, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

namespace {

static_assert(std::atomic<uint64_t>::is_always_lock_free, "head and tag need a lock-free 64-bit swap");

inline uint64_t Pack(int32_t head, uint32_t tag) {
    // The head goes through uint32_t because sign extension of -1 would overwrite the tag bits.
    return (static_cast<uint64_t>(tag) << 32) | static_cast<uint32_t>(head);
}
inline int32_t HeadOf(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
inline uint32_t TagOf(uint64_t v) { return static_cast<uint32_t>(v >> 32); }

}  // namespace

SMtIndexStack::SMtIndexStack() : m_HeadTag(Pack(-1, 0)), m_Count(0), m_Capacity(0), m_Next(nullptr) {
    for (auto& e : m_Inline) e.store(0, std::memory_order_relaxed);
}

SMtIndexStack::~SMtIndexStack() { Clear(); }

// A negative capacity leaves the existing stack untouched, while a failed allocation leaves it
// empty with capacity 0. With fill and capacity 3 the indices are pushed as 0, 1, 2, so Pop()
// gives 2 first.
bool SMtIndexStack::Create(int32_t capacity, bool fill) {
    if (capacity < 0) return false;
    Clear();
    std::atomic<int32_t>* table = m_Inline;
    if (capacity > INLINE_SLOTS) {
        table = new (std::nothrow) std::atomic<int32_t>[capacity];
        if (!table) return false;
    }
    for (int32_t i = 0; i < capacity; ++i) table[i].store(-1, std::memory_order_relaxed);
    m_Next = table;
    m_Capacity = capacity;
    if (fill) {
        for (int32_t i = 0; i < capacity; ++i) Push(i);
    }
    return true;
}

// The index must not be on the stack already, which is not checked: pushing the current head again
// would link it to itself.
bool SMtIndexStack::Push(int32_t index) {
    if (index < 0 || index >= m_Capacity) return false;
    uint64_t old = m_HeadTag.load(std::memory_order_acquire);
    uint64_t next;
    do {
        // Rewritten on each retry, because a failed exchange loads a new head into old.
        m_Next[index].store(HeadOf(old), std::memory_order_relaxed);
        // A push keeps the tag: only a pop can make a stale head look current.
        next = Pack(index, TagOf(old));
    } while (!m_HeadTag.compare_exchange_weak(old, next, std::memory_order_release, std::memory_order_acquire));
    m_Count.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

int32_t SMtIndexStack::Pop() {
    uint64_t old = m_HeadTag.load(std::memory_order_acquire);
    int32_t head;
    uint64_t next;
    do {
        head = HeadOf(old);
        if (head < 0) return -1;
        // The link may be stale if other threads popped this head and pushed it back meanwhile.
        // Each pop raises the tag, say from 9 to 10, so the exchange against the old tag fails and
        // the loop reads again.
        next = Pack(m_Next[head].load(std::memory_order_relaxed), TagOf(old) + 1);
    } while (!m_HeadTag.compare_exchange_weak(old, next, std::memory_order_acq_rel, std::memory_order_acquire));
    m_Count.fetch_sub(1, std::memory_order_acq_rel);
    return head;
}

void SMtIndexStack::Clear() {
    // Only a heap table is freed; m_Inline is part of the object.
    if (m_Next && m_Next != m_Inline) delete[] m_Next;
    m_Next = nullptr;
    for (auto& e : m_Inline) e.store(0, std::memory_order_relaxed);
    m_HeadTag.store(Pack(-1, 0), std::memory_order_release);
    m_Count.store(0, std::memory_order_release);
    m_Capacity = 0;
}

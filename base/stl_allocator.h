// Pooled allocation for container nodes: the pooling policy and a standard allocator over it.
#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>

// Process-wide pools of small blocks in size classes of 16-byte steps up to MAX_POOLED bytes;
// larger requests go to the heap. Memory of the pools is kept for reuse and never handed
// back to the heap, so containers destroyed late at exit still release safely.
// Any thread: each size class has its own lock.
class SNedPoolingPolicy {
public:
    enum { MAX_POOLED = 256 };

    // `count` bytes aligned to alignof(std::max_align_t), or null when the memory cannot be had.
    static void* AllocateBytes(std::size_t count);
    // Gives back a block of `count` bytes from AllocateBytes (the same count). Null is ignored.
    static void DeallocateBytes(void* ptr, std::size_t count);
    static std::size_t GetMaxAllocationSize() { return std::numeric_limits<std::size_t>::max(); }
};

// A standard allocator (usable with std::map, std::list, std::vector ...) whose memory comes
// from AllocPolicy. Stateless: all instances compare equal.
template <typename T, typename AllocPolicy = SNedPoolingPolicy>
class STLAllocator {
public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using propagate_on_container_move_assignment = std::true_type;
    using is_always_equal = std::true_type;

    template <typename U>
    struct rebind {
        using other = STLAllocator<U, AllocPolicy>;
    };

    STLAllocator() noexcept = default;
    template <typename U>
    STLAllocator(const STLAllocator<U, AllocPolicy>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if constexpr (alignof(T) > alignof(std::max_align_t)) {
            return static_cast<T*>(::operator new(bytes, std::align_val_t(alignof(T))));
        } else {
            void* p = AllocPolicy::AllocateBytes(bytes);
            if (!p) throw std::bad_alloc();
            return static_cast<T*>(p);
        }
    }

    void deallocate(T* p, std::size_t n) noexcept {
        if constexpr (alignof(T) > alignof(std::max_align_t)) {
            ::operator delete(p, std::align_val_t(alignof(T)));
        } else {
            AllocPolicy::DeallocateBytes(p, n * sizeof(T));
        }
    }

    std::size_t max_size() const noexcept { return AllocPolicy::GetMaxAllocationSize() / sizeof(T); }
};

template <typename T, typename U, typename P>
bool operator==(const STLAllocator<T, P>&, const STLAllocator<U, P>&) noexcept {
    return true;
}
template <typename T, typename U, typename P>
bool operator!=(const STLAllocator<T, P>&, const STLAllocator<U, P>&) noexcept {
    return false;
}

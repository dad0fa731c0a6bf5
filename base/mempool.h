// Memory pools: fixed-size blocks, a bump allocator, the thread-safe element pool, heap wrappers
// and the allocation-size profile.
#pragma once

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "system/atomic.h"

class SOutput;

// Every block and element the pools hand out starts on this boundary.
constexpr std::size_t SMEMPOOL_ALIGN = alignof(std::max_align_t);
// Page size of the fixed-block pool and the element pool.
constexpr std::size_t SMEMPOOL_PAGE = 4096;

// Test hook: a gate asked before every page or block the pools take from the heap; returning
// false makes that allocation fail as if the heap had refused. Null (the default) lets all
// through. Set it only while no pool is in use on another thread.
using SMemPoolAllocGate = bool (*)(std::size_t bytes);
void SSetMemPoolAllocGate(SMemPoolAllocGate gate);

// Pool of equal-sized blocks carved from pages, for small records that come and go.
// No locking: one thread owns a pool. Pages are kept until destruction.
// Page layout: the blocks at the start, each `stride` bytes (the block size, at least a
// pointer, rounded up to SMEMPOOL_ALIGN), and the pointer that links the pages in the last
// pointer-sized bytes of the page. A free block's first bytes link it to the next free block.
class SFixedMemPool {
public:
    SFixedMemPool() = default;
    ~SFixedMemPool();
    SFixedMemPool(const SFixedMemPool&) = delete;
    SFixedMemPool& operator=(const SFixedMemPool&) = delete;

    // maxCount -1 means no limit. False when blockSize <= 0, maxCount < -1 or already
    // initialised. No page is allocated yet.
    bool Init(int blockSize, int maxCount);
    // A block of at least the block size, not cleared; null when not initialised, when the
    // page limit is reached or when the heap refuses a page.
    void* Alloc();
    // Gives a block back (null is ignored). The block must come from this pool and be
    // released once.
    void Free(void* block);
    // Bytes held in pages; 0 when not initialised.
    std::size_t GetMemUsed() const;

    bool IsInit() const { return m_Init != 0; }
    int GetBlockSize() const { return m_BlockSize; }
    std::size_t GetBlockStride() const { return m_Stride; }
    int GetBlocksPerPage() const { return m_PerPage; }
    std::size_t GetPageSize() const { return m_PageSize; }
    // -1 = no limit.
    int GetPageLimit() const { return m_PageLimit; }
    int GetPageCount() const { return m_PageCount; }

private:
    bool AddPage();

    int m_Init = 0;
    void* m_FreeList = nullptr;
    void* m_PageList = nullptr;
    int m_PageCount = 0;
    int m_BlockSize = 0;
    int m_PerPage = 0;
    std::size_t m_PageSize = 0;
    int m_PageLimit = -1;
    std::size_t m_Stride = 0;
};

// Bump allocator over blocks of one size, emptied only as a whole (strings of INI files, tab
// tables and configuration tables). No locking: one thread owns a pool.
// Each allocation starts on SMEMPOOL_ALIGN; the tail of a block too short for the next request
// is left unused.
class SLinearMemPool {
public:
    SLinearMemPool() = default;
    // The block size is taken only when positive.
    explicit SLinearMemPool(int blockSize);
    ~SLinearMemPool();
    SLinearMemPool(const SLinearMemPool&) = delete;
    SLinearMemPool& operator=(const SLinearMemPool&) = delete;

    // False when blockSize <= 0 or a size is already set.
    bool SetBlockSize(int blockSize);
    int GetBlockSize() const { return m_BlockSize; }

    // `len` bytes, or null when len <= 0, len exceeds the block size (or none is set) or the
    // heap refuses a new block.
    void* Alloc(int len);
    // Does nothing: memory comes back through FreeAll only.
    void Free(void*) {}
    // Frees every block; the next Alloc starts a fresh one.
    void FreeAll();

    std::size_t GetBlockCount() const { return m_Blocks.size(); }
    std::size_t GetMemUsed() const { return m_Blocks.size() * static_cast<std::size_t>(m_BlockSize); }

private:
    int m_BlockSize = 0;
    unsigned char* m_Cur = nullptr;
    std::size_t m_Left = 0;
    std::vector<void*> m_Blocks;
};

// Thread-safe fixed-capacity pool of elements, each reachable by pointer and by a 32-bit index.
// Free indices sit on a lock-free index stack; pages are added on demand up to the capacity
// given to Init and kept until UnInit.
// Require*, Release*, GetBlock and the counters: any thread, no lock.
// Init, UnInit and destruction must not overlap with any other use.
// Element layout: a pointer-sized header (the element's index and its in-use flag) right in
// front of the element; elements start on SMEMPOOL_ALIGN.
class SMtFLArrayBase {
public:
    enum { MAX_REQUIRE_TRIES = 32 };

    SMtFLArrayBase() = default;
    ~SMtFLArrayBase();
    SMtFLArrayBase(const SMtFLArrayBase&) = delete;
    SMtFLArrayBase& operator=(const SMtFLArrayBase&) = delete;

    // False when already initialised, either argument is below 1 or the tables cannot be made.
    // The capacity is rounded up to whole pages (GetCount).
    bool Init(int elemSize, int count);
    // Frees the pages and tables. Elements still in use are not destroyed.
    void UnInit();

    // A free element (its contents are whatever the last user left), or null when the pool is
    // exhausted or not initialised.
    void* RequireBlock();
    // The index of a free element, or -1.
    int RequireIndex();
    // Give an element back. False (and nothing changes) for null, a block or index that is
    // not an element of this pool, or an element that is not in use.
    bool ReleaseBlock(void* element);
    bool ReleaseIndex(int index);

    // The element in use under `index`; null when the index is outside 0..GetCount()-1, its
    // page is not made yet or the element is free.
    void* GetBlock(int index) const;
    // The index of an element of this pool, from its header; -1 when not one of ours.
    int GetIndex(const void* element) const;

    // Estimate of the bytes held: pages handed out plus the tables.
    std::size_t GetMemUsed() const;

    bool IsInit() const { return m_Init != 0; }
    // Number of index slots (pages times elements per page); every valid index is below it.
    int GetCount() const { return m_TableSize; }
    int GetUsedCount() const { return m_Used.load(std::memory_order_acquire); }
    int GetElemSize() const { return m_ElemSize; }
    std::size_t GetElemStride() const { return m_Stride; }
    int GetElemsPerPage() const { return m_PerPage; }
    int GetMaxPages() const { return m_MaxPages; }
    std::size_t GetPageSize() const { return m_PageSize; }
    int GetPagesHandedOut() const { return m_PagesHandedOut.load(std::memory_order_acquire); }

protected:
    struct SElemHeader {
        int32_t index;
        std::atomic<int32_t> live;
    };
    static_assert(sizeof(SElemHeader) == sizeof(void*), "element header is pointer-sized");

    static unsigned char* ElemOf(SElemHeader* h) { return reinterpret_cast<unsigned char*>(h) + sizeof(SElemHeader); }
    SElemHeader* HeaderAt(int index) const;
    // Marks the element under `index` free; its header when this call did so, else null.
    SElemHeader* TakeLive(int index);
    // Puts an index that TakeLive freed back on the free stack.
    void PutFree(int index);

private:
    enum AddResult { ADDED, NO_PAGE_LEFT, HEAP_REFUSED };
    AddResult AddPage();
    // Marks a popped free index in use.
    int TakeFree(int32_t index);

    int m_Init = 0;
    std::atomic<SElemHeader*>* m_ElemTable = nullptr;
    SMtIndexStack m_FreeStack;
    std::atomic<int32_t> m_NextIndex{0};
    unsigned char** m_PageTable = nullptr;
    SMtIndexStack m_PageStack;
    std::atomic<int32_t> m_PagesHandedOut{0};
    // Page numbers whose page the heap refused; taken again before new numbers.
    SMtIndexStack m_SparePages;
    int m_ElemSize = 0;
    int m_PerPage = 0;
    int m_MaxPages = 0;
    int m_Count = 0;
    int m_TableSize = 0;
    std::size_t m_Stride = 0;
    std::size_t m_Lead = 0;
    std::size_t m_PageSize = 0;
    // Pages whose elements are still being pushed: until it drops to 0 an empty free stack
    // does not yet mean the pool is exhausted.
    alignas(64) std::atomic<int32_t> m_Filling{0};
    // Written by every require and release: kept off the line of the read-mostly fields.
    alignas(64) std::atomic<int32_t> m_Used{0};
};

// Typed front: elements of T. Require constructs a T (value-initialised), Release destroys it.
// RequireBlock/RequireIndex and ReleaseBlock/ReleaseIndex of the base hand out and take back
// raw storage without constructing or destroying anything.
template <typename T>
class SMtFLArray : public SMtFLArrayBase {
    static_assert(alignof(T) <= SMEMPOOL_ALIGN, "element alignment beyond the pool's");
    static_assert(sizeof(T) <= static_cast<std::size_t>(INT_MAX), "element too large");

public:
    using SMtFLArrayBase::Init;
    bool Init(int count) { return SMtFLArrayBase::Init(static_cast<int>(sizeof(T)), count); }

    // Takes a free element, constructs a T in it and returns its index; -1 when exhausted.
    int Require() {
        int index = RequireIndex();
        if (index < 0) return -1;
        try {
            new (GetBlock(index)) T();
        } catch (...) {
            ReleaseIndex(index);
            throw;
        }
        return index;
    }
    // The element in use under `index`, or null (see GetBlock).
    T* Get(int index) const { return static_cast<T*>(GetBlock(index)); }
    // Destroys the T under `index` and gives the element back; false when it is not in use.
    bool Release(int index) {
        SElemHeader* h = TakeLive(index);
        if (!h) return false;
        reinterpret_cast<T*>(ElemOf(h))->~T();
        PutFree(index);
        return true;
    }
};

// Heap wrappers, also bound to scripts.
void* SCMalloc(std::size_t size);
// Frees mem (when not null), then returns a new block of `size` bytes (null for 0).
// The contents are not kept.
void* SCRealloc(void* mem, std::size_t size);
// Size 0: frees mem and returns null. Otherwise a new block with the first keepLen bytes of
// mem (at most `size`); mem is freed. When the allocation fails: null, and mem stays valid.
void* SCReallocKeep(void* mem, std::size_t size, std::size_t keepLen);
void SCFree(void* mem);

struct SMEM_PROFILE_INFO {
    std::size_t size;
    unsigned int count;
};

// Counts allocations by size for a report ("MemSize\tAllocTimes"). No locking: the owner's
// thread only.
class SMemProfile {
public:
    SMemProfile();

    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool IsEnabled() const { return m_Enabled; }

    // One allocation of `size` bytes.
    void Record(std::size_t size);
    std::size_t GetTotal() const { return m_Total; }
    // Entries sorted by ascending count (equal counts by ascending size).
    std::vector<SMEM_PROFILE_INFO> GetEntries() const;
    void Clear();

    // Writes the report text.
    void Print(SOutput& out) const;
    // "%x.log", with a number unique to this record.
    std::string GetReportFileName() const;
    // Writes the report to `path`, truncating it; false when the file cannot be written.
    bool WriteReport(const std::string& path) const;
    // When enabled, writes the report to folder + "/" + GetReportFileName(); then empties the
    // record. False when the report could not be written.
    bool ReportAndClear(const std::string& folder);

private:
    std::map<std::size_t, unsigned int> m_Sizes;
    std::size_t m_Total = 0;
    bool m_Enabled = false;
    unsigned int m_Serial = 0;
};

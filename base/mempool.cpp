// Memory pools: fixed-size blocks, a bump allocator, the thread-safe element pool, heap wrappers
// and the allocation-size profile.
#include "base/mempool.h"

#include <algorithm>
#include "base/assert.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "base/output.h"

namespace {

// Hands out memory from pages obtained through PoolHeapAlloc, which asks the optional gate before
// malloc. SFixedMemPool and SLinearMemPool take no lock, so a pool must not be used by two threads
// at once; the first recycles equal blocks, the second gives everything back together in FreeAll.
// SMtFLArrayBase shares elements among threads by index: new pages feed a free stack, and a live
// flag in the element's header decides who may release it. The heap wrappers go straight to the C
// heap, and SMemProfile counts recorded sizes and reports them.
std::atomic<SMemPoolAllocGate> g_AllocGate{nullptr};

// malloc aligns to max_align_t, which is all the pools promise.
void* PoolHeapAlloc(std::size_t bytes) {
    SMemPoolAllocGate gate = g_AllocGate.load(std::memory_order_acquire);
    // A refusal by the gate looks to the pools just like a failed malloc.
    if (gate && !gate(bytes)) return nullptr;
    return std::malloc(bytes);
}

// Rounds up to a multiple of a, which must not be zero: RoundUp(20, 16) is 35 / 16 * 16 = 32.
constexpr std::size_t RoundUp(std::size_t n, std::size_t a) { return (n + a - 1) / a * a; }

// Links live inside raw page memory; copying the bytes avoids any demand on alignment or on the
// type stored there.
void* LoadLink(const void* at) {
    void* p;
    std::memcpy(&p, at, sizeof p);
    return p;
}

void StoreLink(void* at, void* p) { std::memcpy(at, &p, sizeof p); }

std::atomic<unsigned int> g_ProfileSerial{0};

}  // namespace

// Null removes the gate. The release store pairs with the acquire load in PoolHeapAlloc, so data
// the gate relies on must be written before this call.
void SSetMemPoolAllocGate(SMemPoolAllocGate gate) { g_AllocGate.store(gate, std::memory_order_release); }

// ---------------------------------------------------------------------------------------------
// SFixedMemPool

SFixedMemPool::~SFixedMemPool() {
    void* page = m_PageList;
    while (page) {
        // The link to the next page sits in the last bytes of this one, so it has to be read
        // before the page is freed.
        void* next = LoadLink(static_cast<unsigned char*>(page) + m_PageSize - sizeof(void*));
        std::free(page);
        page = next;
    }
}

// A maxCount of -1 means no limit, and 0 gives a pool that never yields a block. No page is
// allocated until the first Alloc.
bool SFixedMemPool::Init(int blockSize, int maxCount) {
    if (m_Init || blockSize <= 0 || maxCount < -1) return false;
    const std::size_t link = sizeof(void*);
    // A free block holds the free list's link in its own first bytes, so it can't be smaller than
    // a pointer.
    m_Stride = RoundUp(std::max<std::size_t>(static_cast<std::size_t>(blockSize), link), SMEMPOOL_ALIGN);
    if (m_Stride + link <= SMEMPOOL_PAGE) {
        m_PageSize = SMEMPOOL_PAGE;
        m_PerPage = static_cast<int>((SMEMPOOL_PAGE - link) / m_Stride);
        // The limit is kept in whole pages, so more than maxCount blocks may be available: with 10
        // per page, a maxCount of 25 gives (25 + 9) / 10 = 3 pages, or 30 blocks. The 64-bit sum
        // can't overflow.
        m_PageLimit = maxCount < 0 ? -1
                                   : static_cast<int>((static_cast<int64_t>(maxCount) + m_PerPage - 1) / m_PerPage);
    } else {
        // A block larger than a page gets a page of its own.
        m_PageSize = m_Stride + link;
        m_PerPage = 1;
        m_PageLimit = maxCount;
    }
    m_BlockSize = blockSize;
    m_FreeList = nullptr;
    m_PageList = nullptr;
    m_PageCount = 0;
    m_Init = 1;
    return true;
}

bool SFixedMemPool::AddPage() {
    if (m_PageLimit >= 0 && m_PageCount >= m_PageLimit) return false;
    auto* page = static_cast<unsigned char*>(PoolHeapAlloc(m_PageSize));
    if (!page) return false;
    // The page list is the destructor's only way to find this page.
    StoreLink(page + m_PageSize - sizeof(void*), m_PageList);
    m_PageList = page;
    ++m_PageCount;
    // Pushed in address order, so the highest block is handed out first.
    for (int i = 0; i < m_PerPage; ++i) {
        unsigned char* block = page + static_cast<std::size_t>(i) * m_Stride;
        StoreLink(block, m_FreeList);
        m_FreeList = block;
    }
    return true;
}

void* SFixedMemPool::Alloc() {
    if (!m_Init) return nullptr;
    if (!m_FreeList && !AddPage()) return nullptr;
    void* block = m_FreeList;
    // The link is read before the block leaves, because the caller may overwrite it from then on.
    m_FreeList = LoadLink(block);
    return block;
}

// Takes only blocks of this pool, each once per Alloc, since nothing here checks for either. The
// first bytes of the block are overwritten by the link.
void SFixedMemPool::Free(void* block) {
    if (!m_Init || !block) return;
    StoreLink(block, m_FreeList);
    m_FreeList = block;
}

std::size_t SFixedMemPool::GetMemUsed() const {
    // Counts whole pages, free blocks included; Free does not lower the figure.
    return m_Init ? static_cast<std::size_t>(m_PageCount) * m_PageSize : 0;
}

// ---------------------------------------------------------------------------------------------
// SLinearMemPool

SLinearMemPool::SLinearMemPool(int blockSize) {
    if (blockSize > 0) m_BlockSize = blockSize;
}

SLinearMemPool::~SLinearMemPool() { FreeAll(); }

bool SLinearMemPool::SetBlockSize(int blockSize) {
    // The size can be set only once, here or in the constructor, so all blocks of a pool have the
    // same length.
    if (blockSize <= 0 || m_BlockSize > 0) return false;
    m_BlockSize = blockSize;
    return true;
}

void* SLinearMemPool::Alloc(int len) {
    // A piece has to fit into one block, so a request above the block size fails even when memory
    // is plentiful.
    if (len <= 0 || len > m_BlockSize) return nullptr;
    const auto need = static_cast<std::size_t>(len);
    // What is left of the current block is given up when the request does not fit; later, smaller
    // requests do not go back to it.
    if (!m_Cur || m_Left < need) {
        // The list grows (geometrically) before the block exists, so a refused push_back leaks
        // nothing.
        try {
            if (m_Blocks.size() == m_Blocks.capacity())
                m_Blocks.reserve(m_Blocks.empty() ? 16 : 2 * m_Blocks.size());
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        auto* block = static_cast<unsigned char*>(PoolHeapAlloc(static_cast<std::size_t>(m_BlockSize)));
        if (!block) return nullptr;
        m_Blocks.push_back(block);
        m_Cur = block;
        m_Left = static_cast<std::size_t>(m_BlockSize);
    }
    void* p = m_Cur;
    // Advancing by whole alignment units keeps the next start aligned; the last piece of a
    // block may be shorter.
    const std::size_t step = std::min(RoundUp(need, SMEMPOOL_ALIGN), m_Left);
    // With blocks of 100 bytes and 16-byte alignment, a request for 20 advances by 32 and leaves
    // 68, one for 60 advances by 64 and leaves 4, and one for 4 takes just those 4.
    m_Cur += step;
    m_Left -= step;
    return p;
}

// Every piece handed out becomes invalid at once. The block size stays, so the pool can be used
// again straight away.
void SLinearMemPool::FreeAll() {
    for (void* b : m_Blocks) std::free(b);
    m_Blocks.clear();
    m_Cur = nullptr;
    m_Left = 0;
}

// ---------------------------------------------------------------------------------------------
// SMtFLArrayBase

SMtFLArrayBase::~SMtFLArrayBase() { UnInit(); }

bool SMtFLArrayBase::Init(int elemSize, int count) {
    if (m_Init || elemSize < 1 || count < 1) return false;
    const std::size_t header = sizeof(SElemHeader);
    // The first header sits `lead` bytes into the page so that the element behind it is aligned.
    const std::size_t lead = RoundUp(header, SMEMPOOL_ALIGN) - header;
    // With an 8-byte header and 16-byte alignment, lead is 8 and a 20-byte element gets a stride
    // of 32, so elements start at 16, 48 and so on.
    const std::size_t stride = RoundUp(static_cast<std::size_t>(elemSize) + header, SMEMPOOL_ALIGN);
    std::size_t perPage, pageSize, pages;
    if (lead + stride > SMEMPOOL_PAGE) {
        perPage = 1;
        pageSize = lead + stride;
        pages = static_cast<std::size_t>(count);
    } else {
        perPage = (SMEMPOOL_PAGE - lead) / stride;
        pageSize = SMEMPOOL_PAGE;
        // Rounded up to whole pages, so the pool can hold more than count elements.
        pages = (static_cast<std::size_t>(count) + perPage - 1) / perPage;
    }
    const std::size_t tableSize = pages * perPage;
    if (tableSize > static_cast<std::size_t>(INT_MAX)) return false;

    // Value-initialised: every slot null without a store of its own (a sanitizer build spent half
    // of a 262144-element pool's start on the stores).
    m_ElemTable = new (std::nothrow) std::atomic<SElemHeader*>[tableSize]();
    m_PageTable = new (std::nothrow) unsigned char*[pages]();
    if (!m_ElemTable || !m_PageTable || !m_FreeStack.Create(static_cast<int32_t>(tableSize), false) ||
        !m_PageStack.Create(static_cast<int32_t>(pages), false) ||
        !m_SparePages.Create(static_cast<int32_t>(pages), false)) {
        // Any part may have failed; all members go back to empty so that Init can be tried again.
        delete[] m_ElemTable;
        delete[] m_PageTable;
        m_ElemTable = nullptr;
        m_PageTable = nullptr;
        m_FreeStack.Clear();
        m_PageStack.Clear();
        m_SparePages.Clear();
        return false;
    }

    m_ElemSize = elemSize;
    m_Count = count;
    m_Stride = stride;
    m_Lead = lead;
    m_PerPage = static_cast<int>(perPage);
    m_PageSize = pageSize;
    m_MaxPages = static_cast<int>(pages);
    m_TableSize = static_cast<int>(tableSize);
    m_NextIndex.store(0, std::memory_order_relaxed);
    m_PagesHandedOut.store(0, std::memory_order_relaxed);
    m_Used.store(0, std::memory_order_relaxed);
    m_Init = 1;
    return true;
}

// No other thread may be using the pool now. Elements still in use lose their memory with the
// pages.
void SMtFLArrayBase::UnInit() {
    if (!m_Init) return;
    // Only pages that really got memory are on this stack; numbers in m_SparePages have none to
    // free.
    for (int32_t page = m_PageStack.Pop(); page >= 0; page = m_PageStack.Pop()) {
        std::free(m_PageTable[page]);
    }
    delete[] m_ElemTable;
    delete[] m_PageTable;
    m_ElemTable = nullptr;
    m_PageTable = nullptr;
    m_FreeStack.Clear();
    m_PageStack.Clear();
    m_SparePages.Clear();
    m_NextIndex.store(0, std::memory_order_relaxed);
    m_PagesHandedOut.store(0, std::memory_order_relaxed);
    m_Used.store(0, std::memory_order_relaxed);
    m_TableSize = 0;
    m_Init = 0;
}

// Claims a page number, allocates the page and pushes its elements onto the free stack.
// HEAP_REFUSED is worth another try, while NO_PAGE_LEFT means that every page number is taken.
SMtFLArrayBase::AddResult SMtFLArrayBase::AddPage() {
    // A full pool is told apart before m_Filling moves, so callers of a full pool do not keep
    // each other waiting.
    if (m_PagesHandedOut.load(std::memory_order_acquire) >= m_MaxPages && m_SparePages.GetCount() == 0) {
        return NO_PAGE_LEFT;
    }
    // Raised before a page number is claimed, so a thread that finds all numbers taken can also
    // see that a page is still being filled.
    m_Filling.fetch_add(1, std::memory_order_acq_rel);
    int32_t page = m_SparePages.Pop();
    if (page < 0) {
        // The counter never passes the maximum, so failed attempts on a full pool cannot wrap it.
        page = m_PagesHandedOut.load(std::memory_order_acquire);
        do {
            if (page >= m_MaxPages) {
                m_Filling.fetch_sub(1, std::memory_order_acq_rel);
                return NO_PAGE_LEFT;
            }
        } while (!m_PagesHandedOut.compare_exchange_weak(page, page + 1, std::memory_order_acq_rel,
                                                         std::memory_order_acquire));
    }
    auto* mem = static_cast<unsigned char*>(PoolHeapAlloc(m_PageSize));
    if (!mem) {
        // Kept for a later attempt, so a passing shortage does not shrink the pool for good.
        m_SparePages.Push(page);
        m_Filling.fetch_sub(1, std::memory_order_acq_rel);
        return HEAP_REFUSED;
    }
    // Stored before the number goes onto m_PageStack, from which UnInit looks up the memory to
    // free.
    m_PageTable[page] = mem;
    m_PageStack.Push(page);
    for (int k = 0; k < m_PerPage; ++k) {
        // The counter is shared, so when two threads fill pages at the same time, the indices
        // within one page need not be consecutive.
        const int32_t index = m_NextIndex.fetch_add(1, std::memory_order_acq_rel);
        if (index >= m_TableSize) break;
        auto* h = new (mem + m_Lead + static_cast<std::size_t>(k) * m_Stride) SElemHeader;
        h->index = index;
        h->live.store(0, std::memory_order_relaxed);
        // Published before the index reaches the free stack; Pop's acquire makes it visible.
        m_ElemTable[index].store(h, std::memory_order_release);
        m_FreeStack.Push(index);
    }
    // Lowered only after the last push: once RequireIndex reads zero, the elements of the claimed
    // pages have reached the free stack.
    m_Filling.fetch_sub(1, std::memory_order_acq_rel);
    return ADDED;
}

int SMtFLArrayBase::TakeFree(int32_t index) {
    SElemHeader* h = m_ElemTable[index].load(std::memory_order_acquire);
    const int32_t was = h->live.exchange(1, std::memory_order_acq_rel);
    ZNV_ASSERT(was == 0, "a free index is never in use");
    m_Used.fetch_add(1, std::memory_order_acq_rel);
    return index;
}

// Pops a free index and adds a page when there is none. Returns -1 when the pool is not
// initialised, is exhausted, or has used up its tries.
int SMtFLArrayBase::RequireIndex() {
    if (!m_Init) return -1;
    int tries = 0;
    for (;;) {
        const int32_t index = m_FreeStack.Pop();
        if (index >= 0) return TakeFree(index);
        // A try is spent when the heap refuses or when other threads take the fresh elements
        // first; this bounds the loop.
        if (++tries >= MAX_REQUIRE_TRIES) return -1;
        if (AddPage() == NO_PAGE_LEFT) {
            // Every page is taken. Another thread may still be pushing the elements of the
            // last ones: wait for it rather than report a pool that is not full as exhausted.
            if (m_Filling.load(std::memory_order_acquire) > 0) {
                // Waiting for another thread's page does not count as a try.
                --tries;
                std::this_thread::yield();
                continue;
            }
            // The filling thread may have pushed its elements between the pop above and the zero
            // just read, so one more look is needed before giving up.
            const int32_t last = m_FreeStack.Pop();
            return last >= 0 ? TakeFree(last) : -1;
        }
    }
}

void* SMtFLArrayBase::RequireBlock() {
    const int index = RequireIndex();
    if (index < 0) return nullptr;
    return ElemOf(m_ElemTable[index].load(std::memory_order_acquire));
}

// Also null for an index in range whose page has not been filled yet, because the table starts out
// with null entries.
SMtFLArrayBase::SElemHeader* SMtFLArrayBase::HeaderAt(int index) const {
    if (!m_Init || index < 0 || index >= m_TableSize) return nullptr;
    return m_ElemTable[index].load(std::memory_order_acquire);
}

// Clears the live flag but leaves the index off the free stack. Until PutFree is called, the
// element belongs to the releasing thread alone.
SMtFLArrayBase::SElemHeader* SMtFLArrayBase::TakeLive(int index) {
    SElemHeader* h = HeaderAt(index);
    if (!h) return nullptr;
    int32_t expected = 1;
    // Only one releaser wins; a second release of the same element is refused here instead
    // of pushing the index twice, which would hand it out twice.
    if (!h->live.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) return nullptr;
    return h;
}

void SMtFLArrayBase::PutFree(int index) {
    // Lowered before the push; otherwise another thread could take the index and count it first,
    // and m_Used would briefly exceed the elements in use.
    m_Used.fetch_sub(1, std::memory_order_acq_rel);
    m_FreeStack.Push(index);
}

bool SMtFLArrayBase::ReleaseIndex(int index) {
    if (!TakeLive(index)) return false;
    PutFree(index);
    return true;
}

bool SMtFLArrayBase::ReleaseBlock(void* element) {
    const int index = GetIndex(element);
    return index >= 0 && ReleaseIndex(index);
}

// Finds the index through the header just in front of the element, so that memory must be
// readable. It ignores the live flag and therefore also answers for a released element.
int SMtFLArrayBase::GetIndex(const void* element) const {
    if (!m_Init || !element) return -1;
    auto* h = reinterpret_cast<const SElemHeader*>(static_cast<const unsigned char*>(element) - sizeof(SElemHeader));
    const int32_t index = h->index;
    // The table entry must point back at this very header: that rejects foreign blocks.
    return HeaderAt(index) == h ? index : -1;
}

// The live check holds only for this moment: the caller has to make sure no other thread releases
// the element while the pointer is used. A reused index yields the newer element.
void* SMtFLArrayBase::GetBlock(int index) const {
    SElemHeader* h = HeaderAt(index);
    if (!h || h->live.load(std::memory_order_acquire) == 0) return nullptr;
    return ElemOf(h);
}

std::size_t SMtFLArrayBase::GetMemUsed() const {
    if (!m_Init) return 0;
    const auto pages = static_cast<std::size_t>(std::min(GetPagesHandedOut(), m_MaxPages));
    const std::size_t perElem = sizeof(std::atomic<SElemHeader*>) + sizeof(int32_t);  // table + stack link
    const std::size_t perPage = sizeof(unsigned char*) + sizeof(int32_t);
    // The tables are sized for the full capacity at Init and count in full from then on; only the
    // page part grows.
    return pages * m_PageSize + static_cast<std::size_t>(m_TableSize) * perElem +
           static_cast<std::size_t>(m_MaxPages) * perPage;
}

// ---------------------------------------------------------------------------------------------
// Heap wrappers

void* SCMalloc(std::size_t size) { return std::malloc(size); }

// The old contents are not carried over, and the old block is gone even when the new allocation
// fails. SCReallocKeep is the variant that copies.
void* SCRealloc(void* mem, std::size_t size) {
    std::free(mem);
    return size ? std::malloc(size) : nullptr;
}

void* SCReallocKeep(void* mem, std::size_t size, std::size_t keepLen) {
    if (size == 0) {
        std::free(mem);
        return nullptr;
    }
    void* block = std::malloc(size);
    // On failure mem is untouched and still belongs to the caller.
    if (!block) return nullptr;
    // keepLen must not exceed the length of the old block; the copy is cut to the new size when
    // that is smaller.
    if (mem && keepLen) std::memcpy(block, mem, std::min(keepLen, size));
    std::free(mem);
    return block;
}

void SCFree(void* mem) { std::free(mem); }

// ---------------------------------------------------------------------------------------------
// SMemProfile

SMemProfile::SMemProfile() : m_Serial(g_ProfileSerial.fetch_add(1, std::memory_order_relaxed) + 1) {}

void SMemProfile::Record(std::size_t size) {
    ++m_Sizes[size];
    m_Total += size;
}

std::vector<SMEM_PROFILE_INFO> SMemProfile::GetEntries() const {
    std::vector<SMEM_PROFILE_INFO> entries;
    entries.reserve(m_Sizes.size());
    for (const auto& e : m_Sizes) entries.push_back({e.first, e.second});
    // Rarest sizes come first. The stable sort leaves sizes with equal counts in the order m_Sizes
    // yields them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SMEM_PROFILE_INFO& a, const SMEM_PROFILE_INFO& b) { return a.count < b.count; });
    return entries;
}

void SMemProfile::Clear() {
    m_Sizes.clear();
    m_Total = 0;
}

void SMemProfile::Print(SOutput& out) const {
    out << "------------------ Mem Profile -----------------------";
    out.EndLine(0);
    out << "Total:" << static_cast<unsigned long long>(m_Total);
    out.EndLine(0);
    out << "MemSize\tAllocTimes";
    out.EndLine(0);
    for (const SMEM_PROFILE_INFO& e : GetEntries()) {
        out << static_cast<unsigned long long>(e.size) << "\t" << e.count;
        out.EndLine(0);
    }
    out << "------------------ End -------------------------------";
    out.EndLine(0);
    out.EndLine(0);
}

std::string SMemProfile::GetReportFileName() const {
    char name[32];
    // The serial is written in hex, so profile 26 reports to 1a.log.
    std::snprintf(name, sizeof name, "%x.log", m_Serial);
    return name;
}

bool SMemProfile::WriteReport(const std::string& path) const {
    SStrOutput text;
    Print(text);
    // An earlier report at this path is overwritten, and the folder must already exist because the
    // stream does not create it.
    std::ofstream file(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file) return false;
    const std::string& s = text.GetString();
    file.write(s.data(), static_cast<std::streamsize>(s.size()));
    // Flushed before the state is tested, so that a write error still held back in the buffer
    // shows in the result.
    file.flush();
    return static_cast<bool>(file);
}

// The counts are cleared even when writing fails. A disabled profile writes nothing and still
// returns true.
bool SMemProfile::ReportAndClear(const std::string& folder) {
    bool ok = true;
    if (m_Enabled) ok = WriteReport(folder + "/" + GetReportFileName());
    Clear();
    return ok;
}

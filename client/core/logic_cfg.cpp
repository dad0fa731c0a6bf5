// The configuration registry, its readers and writers, the string pool and registration lists.
#include "client/core/logic_cfg.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

#include "base/mempool.h"
#include "base/output.h"
#include "client/core/cfg_updater.h"
#include "client/core/client_cfg_data.h"
#include "file/sfile.h"
#include "system/time.h"

namespace {

// Holds a bare pointer: setting it takes no reference, so whoever sets it must keep the registry
// alive and set null before it goes. The release store and acquire load let another thread see a
// fully built registry.
std::atomic<ILogicCfgMgr*> g_CfgMgr{nullptr};

// Set only while a LoadScope lives on this thread. At other times it is null and file texts go to
// the heap.
thread_local char* t_Scratch = nullptr;
thread_local size_t t_ScratchSize = 0;
// The log of the registry whose LoadAll runs on this thread: the configurations it loads report
// their own failures there.
thread_local SOutput* t_LoadLog = nullptr;

// The scratch buffer and the log of one LoadAll run.
class LoadScope {
public:
    explicit LoadScope(SOutput* log) : m_OldLog(t_LoadLog) {
        t_LoadLog = log;
        // If this allocation fails the load still runs; SReadCfgFileText finds no scratch buffer
        // and allocates for each file.
        m_Buf = new (std::nothrow) char[SLogicCfgMgr::kScratchSize];
        if (m_Buf) {
            t_Scratch = m_Buf;
            t_ScratchSize = SLogicCfgMgr::kScratchSize;
        }
    }
    ~LoadScope() {
        if (m_Buf) {
            t_Scratch = nullptr;
            t_ScratchSize = 0;
        }
        delete[] m_Buf;
        // Puts back the log found at construction, so a LoadAll started from inside another one
        // returns to the outer registry's log.
        t_LoadLog = m_OldLog;
    }
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;

private:
    char* m_Buf = nullptr;
    SOutput* m_OldLog = nullptr;
};

void LogLine(SOutput* log, const char* a, const char* b)
{
    if (!log)
        return;
    (*log) << a << b;
    log->EndLine();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Process-wide values

ILogicCfgMgr* SCreateLogicCfgMgr(const SCfgLoadHooks& hooks) { return new (std::nothrow) SLogicCfgMgr(hooks); }
void SSetLogicCfgMgr(ILogicCfgMgr* mgr) { g_CfgMgr.store(mgr, std::memory_order_release); }
ILogicCfgMgr* SGetLogicCfgMgr() { return g_CfgMgr.load(std::memory_order_acquire); }

void SLogCfgLoadFailed(const char* name)
{
    if (!name || !name[0])
        return;
    // The log of the LoadAll running on this thread wins over the process-wide registry's, since
    // the registry doing the loading need not be the one that was set.
    SOutput* log = t_LoadLog;
    if (!log)
        if (ILogicCfgMgr* mgr = SGetLogicCfgMgr())
            log = mgr->GetLoadHooks().pLog;
    LogLine(log, name, " Cfg Load Failed");
}

char* SGetCfgScratchBuffer(size_t* size)
{
    if (size)
        *size = t_ScratchSize;
    return t_Scratch;
}

// Returns the whole file with a NUL added, or null on any failure, in which case owned is false.
// With owned true the caller must delete[] the text; otherwise it lies in the scratch buffer,
// valid until the next read on this thread or the end of LoadAll. An empty file gives an empty
// text, not null.
char* SReadCfgFileText(const char* path, bool& owned)
{
    owned = false;
    if (!path)
        return nullptr;
    SFile file;
    if (!file.Open(path))
        return nullptr;
    uint32_t high = 0;
    const uint32_t low = file.GetSize(&high);
    // Sizes of 4 GiB and more are refused, which also keeps the uint32_t cast in the read loop
    // exact.
    if (high != 0 || low == SFile::kInvalid)
        return nullptr;
    const size_t size = low;
    size_t scratchSize = 0;
    char* scratch = SGetCfgScratchBuffer(&scratchSize);
    char* buf = nullptr;
    // The added NUL needs a byte too: a scratch buffer of n bytes takes files up to n - 1 bytes.
    if (scratch && size + 1 <= scratchSize) {
        buf = scratch;
    } else {
        buf = new (std::nothrow) char[size + 1];
        if (!buf)
            return nullptr;
        owned = true;
    }
    size_t done = 0;
    // A read may deliver less than asked, so it repeats until the size is reached. A read of 0
    // bytes, as when the file has shrunk, ends the loop and the partial text is rejected below.
    while (done < size) {
        uint32_t got = 0;
        if (!file.Read(buf + done, static_cast<uint32_t>(size - done), &got) || got == 0)
            break;
        done += got;
    }
    if (done != size) {
        if (owned)
            delete[] buf;
        owned = false;
        return nullptr;
    }
    file.Close();
    buf[size] = 0;
    return buf;
}

// ---------------------------------------------------------------------------------------------
// String pool

namespace {

// Block bases by block number in fixed chunks that never move, so a reader on another thread
// can resolve handles of published configurations while the owner adds texts.
constexpr uint32_t kOffsetBits = 11;  // 2048-byte blocks
// A handle's block number splits into chunk and slot: block 5000 is chunk 2, slot 904, since 2 *
// 2048 = 4096.
constexpr uint32_t kChunkBlocks = 2048;
constexpr uint32_t kMaxChunks = 1024;  // 2M blocks, 4 GiB of texts

// m_Blocks must equal the block count of m_Pool, and m_Base is the start of the newest block. Add
// keeps both in step; a block missing from the chunks could not be found by its handle.
struct StrPool {
    SLinearMemPool m_Pool{SCfgStrPool::kBlockSize};
    std::atomic<const char**> m_Chunks[kMaxChunks] = {};
    uint32_t m_Blocks = 0;
    const char* m_Base = nullptr;

    // Invalidates all handles and all texts returned by Get. The relaxed accesses give no
    // protection against a concurrent reader, so no other thread may use the pool during this
    // call.
    void Reset() {
        m_Pool.FreeAll();
        for (auto& c : m_Chunks) {
            delete[] c.load(std::memory_order_relaxed);
            c.store(nullptr, std::memory_order_relaxed);
        }
        m_Blocks = 0;
        m_Base = nullptr;
    }
    ~StrPool() { Reset(); }
};

StrPool& Pool()
{
    // Constructed on first use, so it is ready even for a text added during static initialization.
    static StrPool pool;
    return pool;
}

}  // namespace

// Copies the text and returns a handle made of block number and offset, plus 1 so that 0 can mean
// the empty text. Block 3, offset 100 gives 3 * 2048 + 100 + 1 = 6245. Also 0 when memory or
// chunks run out, so a failure reads back as "". Texts beyond kMaxLen are cut. There is no lock:
// one thread adds at a time.
uint32_t SCfgStrPool::Add(const char* text, size_t len)
{
    if (!text || len == 0)
        return 0;
    len = std::min<size_t>(len, kMaxLen);
    StrPool& p = Pool();
    const size_t before = p.m_Pool.GetBlockCount();
    if (before != p.m_Blocks)
        return 0;  // a new block must be seen here first
    // Room for the chunk of a block this allocation may start.
    const uint32_t nextChunk = p.m_Blocks / kChunkBlocks;
    if (nextChunk >= kMaxChunks)
        return 0;
    // Done before Alloc: if the chunk failed after the pool had started a block, that block would
    // stay unrecorded and the count check above would refuse every later text.
    if (!p.m_Chunks[nextChunk].load(std::memory_order_relaxed)) {
        auto* chunk = new (std::nothrow) const char*[kChunkBlocks]();
        if (!chunk)
            return 0;
        p.m_Chunks[nextChunk].store(chunk, std::memory_order_release);
    }
    auto* dst = static_cast<char*>(p.m_Pool.Alloc(static_cast<int>(len + 1)));
    if (!dst)
        return 0;
    if (p.m_Pool.GetBlockCount() != p.m_Blocks) {
        // A new block starts with this allocation.
        const uint32_t b = p.m_Blocks;
        // The first allocation of a block lies at its start, so its address serves as the block's
        // base.
        p.m_Chunks[b / kChunkBlocks].load(std::memory_order_relaxed)[b % kChunkBlocks] = dst;
        p.m_Base = dst;
        p.m_Blocks = b + 1;
    }
    std::memcpy(dst, text, len);
    dst[len] = 0;
    const uint32_t block = p.m_Blocks - 1;
    const auto offset = static_cast<uint32_t>(dst - p.m_Base);
    return ((block << kOffsetBits) | offset) + 1;
}

// Undoes Add: 6245 - 1 = 6244, which is block 3 (6244 >> 11) and offset 100 (6244 & 2047). The
// pointer stays valid until FreeAll.
const char* SCfgStrPool::Get(uint32_t handle)
{
    if (handle == 0)
        return "";
    const uint32_t h = handle - 1;
    const uint32_t block = h >> kOffsetBits;
    const uint32_t offset = h & ((1u << kOffsetBits) - 1);
    const uint32_t chunk = block / kChunkBlocks;
    if (chunk >= kMaxChunks)
        return "";
    // Pairs with the release store in Add, so a reader that sees the chunk also sees its zeroed
    // slots.
    const char** c = Pool().m_Chunks[chunk].load(std::memory_order_acquire);
    if (!c || !c[block % kChunkBlocks])
        return "";
    return c[block % kChunkBlocks] + offset;
}

void SCfgStrPool::FreeAll() { Pool().Reset(); }

size_t SCfgStrPool::GetMemUsed() { return Pool().m_Pool.GetMemUsed(); }

// ---------------------------------------------------------------------------------------------
// Reader

SLogicCfgReader::SLogicCfgReader(std::shared_ptr<SLogicCfgItem> item) : m_Item(std::move(item)) {}

int SLogicCfgReader::AddRef() { return m_Ref.fetch_add(1, std::memory_order_relaxed) + 1; }

int SLogicCfgReader::Release()
{
    const int n = m_Ref.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) {
        // The reader leaves the count first, so a writer waiting in AllReadersSwitched no longer
        // expects it to refresh.
        m_Item->m_ReaderCount.fetch_sub(1, std::memory_order_acq_rel);
        delete this;
    }
    return n;
}

int SLogicCfgReader::GetRef() const { return m_Ref.load(std::memory_order_relaxed); }

// Takes no lock and only compares pointers; the reader keeps its old copy until it calls Refresh.
bool SLogicCfgReader::IsChanged() { return m_Item->m_Cfg.load(std::memory_order_acquire) != m_Cfg; }

// Moves the reader to the installed copy and reports the move to the writer. The lock is the one
// Commit and Rollback hold, so the pointer and the count are seen as a pair. A second Refresh
// without a new copy changes nothing, so a reader is counted once per switch.
void SLogicCfgReader::Refresh()
{
    std::lock_guard<std::mutex> lock(m_Item->m_Switch);
    ILogicCfg* cur = m_Item->m_Cfg.load(std::memory_order_acquire);
    if (cur != m_Cfg) {
        m_Cfg = cur;
        m_Item->m_SwitchedCount.fetch_add(1, std::memory_order_acq_rel);
    }
}

// ---------------------------------------------------------------------------------------------
// Writer

SLogicCfgWriter::SLogicCfgWriter(std::shared_ptr<SLogicCfgItem> item) : m_Item(std::move(item)) {}

int SLogicCfgWriter::AddRef() { return m_Ref.fetch_add(1, std::memory_order_relaxed) + 1; }

int SLogicCfgWriter::Release()
{
    const int n = m_Ref.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0)
        delete this;
    return n;
}

int SLogicCfgWriter::GetRef() const { return m_Ref.load(std::memory_order_relaxed); }

// Makes an unloaded copy and reads its file, leaving the installed configuration alone; Commit
// does the loading. The returned pointer is borrowed from the writer.
ILogicCfg* SLogicCfgWriter::Create()
{
    if (m_New) {
        // A copy made earlier and never committed.
        m_New->Release();
        m_New = nullptr;
    }
    if (!m_Item->m_Creator)
        return nullptr;
    m_New = m_Item->m_Creator->CreateCfg();
    if (m_New)
        m_New->Preload();
    return m_New;
}

bool SLogicCfgWriter::Commit()
{
    if (!m_New)
        return false;
    ILogicCfg* cur = m_Item->m_Cfg.load(std::memory_order_acquire);
    // Runs before the lock is taken, so readers can refresh during a slow load. The current copy
    // is passed in so that values can be carried over from it, and it stays installed if the load
    // fails.
    if (!m_New->Load(cur)) {
        m_New->Release();
        m_New = nullptr;
        return false;
    }
    std::lock_guard<std::mutex> lock(m_Item->m_Switch);
    m_Old = cur;
    // The count restarts for the new copy. Under the lock no Refresh can fall between the reset
    // and the pointer change and be counted for the wrong copy.
    m_Item->m_SwitchedCount.store(0, std::memory_order_release);
    m_Item->m_Cfg.store(m_New, std::memory_order_release);
    return true;
}

// Compares totals, not individual readers. With no readers it is 0 == 0, so a replaced copy can be
// released at once.
bool SLogicCfgWriter::AllReadersSwitched()
{
    return m_Item->m_ReaderCount.load(std::memory_order_acquire) ==
           m_Item->m_SwitchedCount.load(std::memory_order_acquire);
}

// Meant to be called repeatedly: it does nothing while readers are still behind. The true result
// does not say that the old copy is gone.
bool SLogicCfgWriter::ReleaseOld()
{
    if (AllReadersSwitched() && m_Old) {
        m_Old->Release();
        m_Old = nullptr;
    }
    return true;
}

bool SLogicCfgWriter::Rollback()
{
    ILogicCfg* installed = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Item->m_Switch);
        // Once one reader has moved to the new copy it can no longer be withdrawn, so the rollback
        // is refused.
        if (m_Item->m_SwitchedCount.load(std::memory_order_acquire) != 0)
            return false;
        // Nothing was replaced, as after a first load; the installed copy then stays.
        if (!m_Old)
            return true;
        installed = m_Item->m_Cfg.exchange(m_Old, std::memory_order_acq_rel);
        m_Old = nullptr;
    }
    // Released after the lock is dropped, so a destructor never runs while readers wait on it.
    // m_New is cleared first when it is the same object, or the writer would keep a dangling
    // pointer.
    if (installed) {
        if (installed == m_New)
            m_New = nullptr;
        installed->Release();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Registry

SLogicCfgMgr::~SLogicCfgMgr() { UnloadAll(); }

int SLogicCfgMgr::AddRef() { return m_Ref.fetch_add(1, std::memory_order_relaxed) + 1; }

int SLogicCfgMgr::Release()
{
    const int n = m_Ref.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0)
        delete this;
    return n;
}

int SLogicCfgMgr::GetRef() const { return m_Ref.load(std::memory_order_relaxed); }

// The shared pointer keeps the item alive for readers and writers after the name is unregistered.
std::shared_ptr<SLogicCfgItem> SLogicCfgMgr::FindItem(const char* name) const
{
    if (!name)
        return nullptr;
    auto it = m_Items.find(name);
    return it == m_Items.end() ? nullptr : it->second;
}

// The first registration of a name wins; a duplicate returns false and changes nothing. The
// creator is only stored, not owned: it must outlive the entry, or be handed to AddAutoDelCreator.
// Names load in the order in which they are registered.
bool SLogicCfgMgr::RegisterCfg(const char* name, ILogicCfgCreator* creator, int32_t flag)
{
    if (!name || m_Items.count(name))
        return false;
    auto item = std::make_shared<SLogicCfgItem>();
    item->m_Flag = flag;
    item->m_Creator = creator;
    item->m_Name = name;
    m_Items.emplace(name, std::move(item));
    m_LoadOrder.emplace_back(name);
    return true;
}

void SLogicCfgMgr::UnregisterCfg(const char* name)
{
    if (!name)
        return;
    auto it = m_Items.find(name);
    if (it == m_Items.end())
        return;
    // Taking the pointer out of the item makes IsChanged true for readers that still hold this
    // copy.
    if (ILogicCfg* cfg = it->second->m_Cfg.exchange(nullptr))
        cfg->Release();
    m_Items.erase(it);
    m_LoadOrder.erase(std::remove(m_LoadOrder.begin(), m_LoadOrder.end(), std::string(name)), m_LoadOrder.end());
}

ILogicCfgReader* SLogicCfgMgr::GetReader(const char* name)
{
    std::shared_ptr<SLogicCfgItem> item = FindItem(name);
    if (!item)
        return nullptr;
    auto* reader = new (std::nothrow) SLogicCfgReader(item);
    if (!reader)
        return nullptr;
    // Counted before Refresh, so when a configuration is installed both counts rise by one and
    // stay comparable. If none is installed yet, only the reader count rises.
    item->m_ReaderCount.fetch_add(1, std::memory_order_acq_rel);
    reader->Refresh();
    return reader;
}

ILogicCfgWriter* SLogicCfgMgr::GetWriter(const char* name)
{
    std::shared_ptr<SLogicCfgItem> item = FindItem(name);
    if (!item)
        return nullptr;
    return new (std::nothrow) SLogicCfgWriter(item);
}

ILogicCfgUpdater* SLogicCfgMgr::NewUpdater(int32_t withPakList)
{
    return new (std::nothrow) SLogicCfgUpdater(this, withPakList);
}

// Creates, loads and installs each registered configuration in turn and stops at the first
// failure. Those loaded before it stay installed, so false means a partly loaded registry.
bool SLogicCfgMgr::LoadAll()
{
    LoadScope scope(m_Hooks.pLog);
    uint32_t noted = SGetMilliSecondes();
    if (m_LoadOrder.empty())
        return true;
    // A configuration's Load may register or unregister names; walk a copy of the order.
    const std::vector<std::string> order = m_LoadOrder;
    for (const std::string& name : order) {
        std::shared_ptr<SLogicCfgItem> item = FindItem(name.c_str());
        // An earlier configuration's Load has unregistered this name.
        if (!item)
            continue;
        auto* writer = new (std::nothrow) SLogicCfgWriter(item);
        if (!writer) {
            SLogCfgLoadFailed(name.c_str());
            return false;
        }
        // The result needs no check: if no copy was made, Commit returns false and the failure is
        // reported there.
        writer->Create();
        if (!writer->Commit()) {
            writer->Release();
            SLogCfgLoadFailed(name.c_str());
            return false;
        }
        // Commit has just set the switched count to 0, so this passes only when the item has no
        // readers or all of them refreshed in between. Take readers after the first LoadAll.
        if (item->m_ReaderCount.load(std::memory_order_acquire) !=
            item->m_SwitchedCount.load(std::memory_order_acquire)) {
            // Readers still use the earlier copy: it stays alive.
            writer->Release();
            SLogCfgLoadFailed(name.c_str());
            return false;
        }
        if (ILogicCfg* old = writer->GetOldCfg()) {
            writer->ForgetOld();
            old->Release();
        }
        writer->Release();
        const uint32_t now = SGetMilliSecondes();
        // Unsigned subtraction stays right when the millisecond counter wraps: now = 5 and noted =
        // 4294967291 give 10. The check runs between configurations, so one long load is not
        // interrupted.
        if (now - noted > kTickPeriodMs) {
            if (m_Hooks.pfnTick)
                m_Hooks.pfnTick(m_Hooks.tickArg);
            // Read again after the tick, so the time the tick itself took does not count towards
            // the next period.
            noted = SGetMilliSecondes();
        }
    }
    return true;
}

// Covers registered configurations only; objects given to AddAutoDelCfg and the string pool are
// not in the sum.
size_t SLogicCfgMgr::GetMemUsed()
{
    size_t sum = 0;
    for (auto& kv : m_Items)
        if (ILogicCfg* cfg = kv.second->m_Cfg.load(std::memory_order_acquire))
            sum += cfg->GetMemUsed();
    return sum;
}

// The order matters: configurations go before creators, because an SIniConfigHelper refers to its
// creator, and the string pool goes last, because configurations may still hold handles into it.
// The pool is shared by the process, so this also drops texts added for any other registry.
void SLogicCfgMgr::UnloadAll()
{
    for (auto& kv : m_Items) {
        if (ILogicCfg* cfg = kv.second->m_Cfg.exchange(nullptr))
            cfg->Release();
        kv.second->m_SwitchedCount.store(0);
    }
    m_Items.clear();
    m_LoadOrder.clear();
    std::vector<ILogicCfg*> cfgs;
    // Swapped out first, so a Release that reaches back into the registry cannot disturb the list
    // being walked.
    cfgs.swap(m_AutoDelCfgs);
    for (ILogicCfg* cfg : cfgs)
        if (cfg)
            cfg->Release();
    std::vector<ILogicCfgCreator*> creators;
    creators.swap(m_AutoDelCreators);
    for (ILogicCfgCreator* c : creators)
        delete c;
    SCfgStrPool::FreeAll();
}

// Takes over one reference, which UnloadAll releases; the caller must not release the same one.
void SLogicCfgMgr::AddAutoDelCfg(ILogicCfg* cfg) { m_AutoDelCfgs.push_back(cfg); }

void SLogicCfgMgr::AddAutoDelCreator(ILogicCfgCreator* creator) { m_AutoDelCreators.push_back(creator); }

ILogicCfgCreator* SLogicCfgMgr::GetCreator(const char* name)
{
    std::shared_ptr<SLogicCfgItem> item = FindItem(name);
    return item ? item->m_Creator : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Registration lists

namespace {

// Keeps the bare name and creator pointers, so both must live as long as the lists are used, as a
// string literal and a static creator do.
struct RegEntry {
    int32_t m_List;
    int32_t m_Order;
    const char* m_Name;
    ILogicCfgCreator* m_Creator;
    int32_t m_Flag;
};

// Built on first use, so static registrations of any translation unit find it constructed.

std::vector<RegEntry>& RegEntries()
{
    static std::vector<RegEntry> entries;
    return entries;
}

// Picks one list and sorts it by order; equal orders keep their registration sequence. Entries
// a:2, b:1, c:1 come out as b, c, a. The pointers lead into the shared vector, so a registration
// made while the result is in use may invalidate them.
std::vector<const RegEntry*> ListEntries(int32_t list)
{
    std::vector<const RegEntry*> out;
    for (const RegEntry& e : RegEntries())
        if (e.m_List == list)
            out.push_back(&e);
    std::stable_sort(out.begin(), out.end(),
                     [](const RegEntry* a, const RegEntry* b) { return a->m_Order < b->m_Order; });
    return out;
}

}  // namespace

SLogicCfgAutoReg::SLogicCfgAutoReg(int32_t list, int32_t order, const char* name, ILogicCfgCreator* creator,
                                   int32_t flag)
{
    // Only notes the entry. No registry is touched until SRegisterCfgList is called for the list.
    RegEntries().push_back(RegEntry{list, order, name, creator, flag});
}

// A creator supplied under the name replaces the entry's own; one supplied as null counts as not
// supplied.
ILogicCfgCreator* SCfgListCreators::Find(const char* name, ILogicCfgCreator* own) const
{
    const auto it = name ? m_Creators.find(name) : m_Creators.end();
    return it != m_Creators.end() && it->second ? it->second : own;
}

// Registers the noted entries in sorted order, then the supplied entries in their given order,
// then runs the list's registrar. It stops at the first failure without undoing earlier names, so
// registering the same list twice fails on its first duplicate.
bool SRegisterCfgList(ILogicCfgMgr* mgr, int32_t list, const SCfgListCreators& creators)
{
    if (!mgr)
        return false;
    SEnterClientCfgLists();
    // A name listed without its creator would only fail to load later, under no name of its own.
    auto reg = [&](const char* name, ILogicCfgCreator* creator, int32_t flag) {
        if (!creator) {
            LogLine(mgr->GetLoadHooks().pLog, "missing part: ", name ? name : "");
            return false;
        }
        return mgr->RegisterCfg(name, creator, flag);
    };
    for (const RegEntry* e : ListEntries(list))
        if (!reg(e->m_Name, creators.Find(e->m_Name, e->m_Creator), e->m_Flag))
            return false;
    // Supplied entries carry their creator with them and are not looked up through Find.
    for (const SCfgListEntry& e : creators.m_Entries)
        if (e.list == list && !reg(e.pName, e.pCreator, e.flag))
            return false;
    const auto registrar = creators.m_Registrars.find(list);
    // A list without a registrar succeeds; one registered with an empty function fails.
    return registrar == creators.m_Registrars.end() || (registrar->second && registrar->second(mgr));
}

// Follows the order of SRegisterCfgList, but names that only a registrar adds do not appear, since
// registrars are not run here.
std::vector<std::string> SGetCfgListNames(int32_t list, const SCfgListCreators& creators)
{
    SEnterClientCfgLists();
    std::vector<std::string> names;
    for (const RegEntry* e : ListEntries(list))
        names.emplace_back(e->m_Name ? e->m_Name : "");
    for (const SCfgListEntry& e : creators.m_Entries)
        if (e.list == list)
            names.emplace_back(e.pName ? e.pName : "");
    return names;
}

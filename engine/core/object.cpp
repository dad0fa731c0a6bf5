// SObject basics and the class registry: descriptors of the engine's classes, lookup and creation by name.
#include "engine/core/object.h"

#include "base/assert.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "system/atomic.h"

namespace {

// Index of each listed descriptor; the registry list runs from the last one back to SObject.
enum EClassIndex {
    ZNV_CLASS_INDEX_SObject,
#define ZNV_CLASS_INDEX(Class, Parent, Abstract, Reserved) ZNV_CLASS_INDEX_##Class,
    ZNV_ENGINE_CLASS_LIST(ZNV_CLASS_INDEX)
#undef ZNV_CLASS_INDEX
    ZNV_CLASS_INDEX_COUNT
};

// Addresses of every listed descriptor, so that the list is linked by constant initialisation and
// exists before any static initialiser of any library runs.
constexpr SCRuntime* s_apListed[] = {
    &ZNV_RUNTIME_CLASS(SObject),
#define ZNV_CLASS_ADDRESS(Class, Parent, Abstract, Reserved) &ZNV_RUNTIME_CLASS(Class),
    ZNV_ENGINE_CLASS_LIST(ZNV_CLASS_ADDRESS)
#undef ZNV_CLASS_ADDRESS
};
static_assert(sizeof(s_apListed) / sizeof(s_apListed[0]) == ZNV_CLASS_INDEX_COUNT, "class table");

// Head of the registry list. A descriptor is linked once, fully written before it becomes the head,
// and never unlinked, so a reader holding any head walks a list that no one changes.
std::atomic<const SCRuntime*> s_pFirstClass{s_apListed[ZNV_CLASS_INDEX_COUNT - 1]};

// Hashed: every object a load reads is created by its class name.
typedef std::unordered_map<std::string_view, const SCRuntime*> SClassIndex;

// The name index is read without a lock: a registration after it exists builds a new copy and
// swaps it in. Copies a reader may still hold stay alive (late registrations are few).
std::atomic<const SClassIndex*> s_pIndex{nullptr};
std::mutex s_registryMutex;  // serialises index building and registrations

std::vector<std::unique_ptr<const SClassIndex>>& IndexVersions()
{
    static std::vector<std::unique_ptr<const SClassIndex>>* s_versions =
        new std::vector<std::unique_ptr<const SClassIndex>>;  // never destroyed: readers on other threads
    return *s_versions;
}

// Caller holds s_registryMutex.
void PublishIndex(std::unique_ptr<const SClassIndex> index)
{
    s_pIndex.store(index.get(), std::memory_order_release);
    IndexVersions().push_back(std::move(index));
}

const SClassIndex* ReadyIndex()
{
    const SClassIndex* index = s_pIndex.load(std::memory_order_acquire);
    if (index != nullptr)
        return index;
    // The loader thread and the engine thread may both be the first to create by name.
    std::lock_guard<std::mutex> lock(s_registryMutex);
    index = s_pIndex.load(std::memory_order_relaxed);
    if (index != nullptr)
        return index;
    std::unique_ptr<SClassIndex> fresh(new SClassIndex);
    for (const SCRuntime* p = s_pFirstClass.load(std::memory_order_relaxed); p != nullptr; p = p->m_pNextClass)
        fresh->insert(SClassIndex::value_type(p->m_pszClassName, p));  // keeps the first of a name
    index = fresh.get();
    PublishIndex(std::move(fresh));
    return index;
}

const SCRuntime* WalkForName(const char* name)
{
    for (const SCRuntime* p = s_pFirstClass.load(std::memory_order_acquire); p != nullptr; p = p->m_pNextClass) {
        if (std::strcmp(p->m_pszClassName, name) == 0)
            return p;
    }
    return nullptr;
}

// On a line of its own: every object made takes the next id, and no other thread's data should
// share the line its locked add claims.
alignas(64) int32_t s_nNextObjectID = 1;

// The classes this thread last found by name: a load creates hundreds of objects by the names of
// a few dozen classes, and a name that found its class keeps it (names are unique in the registry
// and a descriptor is never unlinked). Names not found are not kept: their class may come later.
// Two ways a set, so that two classes a load makes in turns do not push each other out.
struct SFoundClass {
    size_t length = 0;
    const SCRuntime* desc = nullptr;
};
enum { FOUND_CLASS_SETS = 64 };
thread_local SFoundClass t_aFoundClasses[FOUND_CLASS_SETS][2];

inline SFoundClass* FoundClassSet(const char* name, size_t length)
{
    // Class names share their first letter and many their last word ("...Emitter"): the key
    // mixes the length with letters from the front, the middle and the end.
    uint32_t h = static_cast<uint32_t>(length);
    if (length >= 3) {
        const unsigned char* s = reinterpret_cast<const unsigned char*>(name);
        h = (((((h * 31u + s[1]) * 31u + s[2]) * 31u + s[length / 2]) * 31u + s[length - 2]) * 31u) + s[length - 1];
    }
    h *= 0x9E3779B1u;
    return t_aFoundClasses[(h >> 16) % FOUND_CLASS_SETS];
}

const SCRuntime* FindByName(const SClassIndex* index, const char* name)
{
    const size_t length = std::strlen(name);
    SFoundClass* set = FoundClassSet(name, length);
    for (int way = 0; way < 2; ++way) {
        const SFoundClass& found = set[way];
        if (found.desc != nullptr && found.length == length &&
            std::memcmp(found.desc->m_pszClassName, name, length) == 0)
            return found.desc;
    }
    SClassIndex::const_iterator it = index->find(std::string_view(name, length));
    if (it == index->end())
        return nullptr;
    // The newest first; the one it displaces stays as the second way.
    set[1] = set[0];
    set[0].length = length;
    set[0].desc = it->second;
    return it->second;
}

}  // namespace

SCRuntime ZNV_RUNTIME_CLASS(SObject) = {"SObject", sizeof(SObject), nullptr, nullptr, nullptr, 0, 1, 0};

#define ZNV_DEFINE_RUNTIME(Class, Parent, Abstract, Reserved)                         \
    SCRuntime ZNV_RUNTIME_CLASS(Class) = {#Class, 0, nullptr, &ZNV_RUNTIME_CLASS(Parent), \
                                          s_apListed[ZNV_CLASS_INDEX_##Class - 1], 0, Abstract, Reserved};
ZNV_ENGINE_CLASS_LIST(ZNV_DEFINE_RUNTIME)
#undef ZNV_DEFINE_RUNTIME

// ---- SCRuntime -----------------------------------------------------------------------------------

const SCRuntime* SCRuntime::GetFirstClass()
{
    return s_pFirstClass.load(std::memory_order_acquire);
}

const SCRuntime* SCRuntime::FromName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const SClassIndex* index = s_pIndex.load(std::memory_order_acquire);
    if (index != nullptr)
        return FindByName(index, name);
    return WalkForName(name);
}

bool SCRuntime::IsDerivedFrom(const SCRuntime* desc, const SCRuntime* base)
{
    while (desc != nullptr && desc != base)
        desc = desc->m_pBaseClass;
    return desc != nullptr;
}

SObject* SCRuntime::CreateObject(const SCRuntime* desc)
{
    if (desc == nullptr || !desc->IsCreatable())
        return nullptr;
    return desc->m_pfnCreateObject();
}

SObject* SCRuntime::CreateObjectByName(const char* name)
{
    const SClassIndex* index = ReadyIndex();
    if (name == nullptr)
        return nullptr;
    const SCRuntime* desc = FindByName(index, name);
    return desc == nullptr ? nullptr : CreateObject(desc);
}

int SCRuntime::GetClassCount()
{
    int count = 0;
    for (const SCRuntime* p = GetFirstClass(); p != nullptr; p = p->m_pNextClass)
        ++count;
    return count;
}

void SBindClass(SCRuntime& desc, SCRuntime::Factory factory, uint32_t size)
{
    // Once bound, a descriptor is only read: repeated registrations write nothing, so they may
    // run while the loader thread creates by name.
    if (desc.m_nObjectSize != 0)
        return;
    desc.m_nObjectSize = size;
    if (desc.m_nAbstract == 0)
        desc.m_pfnCreateObject = factory;
}

SClassBinder::SClassBinder(SCRuntime& desc, SCRuntime::Factory factory, uint32_t size)
{
    // Two test bodies for one class would be a fault of the test program.
    ZNV_ASSERT(desc.m_pfnCreateObject == nullptr && desc.m_nObjectSize == 0, "one body per class");
    SBindClass(desc, factory, size);
}

bool SRegisterClass(SCRuntime& desc)
{
    std::lock_guard<std::mutex> lock(s_registryMutex);
    const SCRuntime* head = s_pFirstClass.load(std::memory_order_relaxed);
    for (const SCRuntime* p = head; p != nullptr; p = p->m_pNextClass) {
        if (p == &desc)
            return true;
        if (std::strcmp(p->m_pszClassName, desc.m_pszClassName) == 0)
            return false;  // names are unique in the registry
    }
    desc.m_pNextClass = head;
    s_pFirstClass.store(&desc, std::memory_order_release);
    const SClassIndex* index = s_pIndex.load(std::memory_order_relaxed);
    if (index != nullptr) {
        std::unique_ptr<SClassIndex> grown(new SClassIndex(*index));
        grown->insert(SClassIndex::value_type(desc.m_pszClassName, &desc));
        PublishIndex(std::move(grown));
    }
    return true;
}

// ---- SObject -------------------------------------------------------------------------------------

SObject::SObject()
    : m_nID(-1), m_nLastUse(0), m_nRef(1), m_nDirty(0)
{
    m_szName[0] = '\0';
    m_nID = NewObjectID();
}

SObject::~SObject()
{
    m_nID = -1;
    m_szName[0] = '\0';
    m_nRef.store(1, std::memory_order_relaxed);
    m_nDirty = 0;
}

int32_t SObject::NewObjectID()
{
    return SAtomicAdd(&s_nNextObjectID, 1);
}

// ---- Object blocks -------------------------------------------------------------------------------

// Under the sanitizers every object comes from the heap and goes back to it: a kept block would
// hide a use after free from them.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define ZNV_OBJECT_BLOCKS_FROM_HEAP 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define ZNV_OBJECT_BLOCKS_FROM_HEAP 1
#endif

namespace {

// A block is its size class's number in front of the object, kept at the heap's alignment.
constexpr std::size_t kObjectBlockHead = alignof(std::max_align_t);
// Sizes are kept in steps of this many bytes up to kObjectKeptSizeMax; larger objects (few, and
// each worth its own heap call) are not kept.
constexpr std::size_t kObjectSizeStep = 64;
constexpr std::size_t kObjectKeptSizeMax = 16384;
constexpr uint32_t kObjectSizeClasses = uint32_t(kObjectKeptSizeMax / kObjectSizeStep);
constexpr uint32_t kObjectFromHeap = kObjectSizeClasses;
static_assert(kObjectSizeStep % alignof(std::max_align_t) == 0, "size classes keep the heap's alignment");

struct SFreeObjectBlock {
    SFreeObjectBlock* pNext;
};

struct SObjectBlocks {
    std::mutex lock;
    SFreeObjectBlock* free[kObjectSizeClasses] = {};
    std::size_t keptBytes = 0;
};

// Never destroyed: objects with static storage may be freed after every other static is gone.
SObjectBlocks& ObjectBlocks()
{
    static SObjectBlocks* blocks = new SObjectBlocks;
    return *blocks;
}

#ifndef ZNV_OBJECT_BLOCKS_FROM_HEAP
// What the shared kept blocks may add up to: past it a freed block goes back to the heap.
constexpr std::size_t kObjectKeptBytesMax = std::size_t(32) << 20;

// The blocks a thread freed last serve its next objects without the shared lock: a map's load
// makes its few hundred objects on the engine thread that freed the last map's. Plain data, so it
// stays usable while the thread's other locals are destroyed; at the thread's end its blocks go
// to the shared lists and what it frees later goes there directly.
constexpr std::size_t kThreadKeptBytesMax = std::size_t(1) << 20;
struct SThreadObjectBlocks {
    SFreeObjectBlock* free[kObjectSizeClasses];
    std::size_t keptBytes;
    bool watched;  // the thread's end hands the blocks on
    bool ended;
};
thread_local SThreadObjectBlocks t_ObjectBlocks;

void KeepBlockShared(char* block, uint32_t sizeClass)
{
    const std::size_t bytes = (sizeClass + 1) * kObjectSizeStep;
    SObjectBlocks& blocks = ObjectBlocks();
    {
        std::lock_guard<std::mutex> hold(blocks.lock);
        if (blocks.keptBytes + bytes <= kObjectKeptBytesMax) {
            SFreeObjectBlock* kept = reinterpret_cast<SFreeObjectBlock*>(block);
            kept->pNext = blocks.free[sizeClass];
            blocks.free[sizeClass] = kept;
            blocks.keptBytes += bytes;
            return;
        }
    }
    std::free(block);
}

struct SThreadObjectBlocksEnd {
    ~SThreadObjectBlocksEnd()
    {
        SThreadObjectBlocks& own = t_ObjectBlocks;
        own.ended = true;
        for (uint32_t c = 0; c < kObjectSizeClasses; ++c)
            while (SFreeObjectBlock* kept = own.free[c]) {
                own.free[c] = kept->pNext;
                KeepBlockShared(reinterpret_cast<char*>(kept), c);
            }
        own.keptBytes = 0;
    }
};

void WatchThreadEnd(SThreadObjectBlocks& own)
{
    thread_local SThreadObjectBlocksEnd end;
    (void)end;
    own.watched = true;
}
#endif

void* AllocateObjectBlock(std::size_t size)
{
    uint32_t sizeClass = kObjectFromHeap;
#ifndef ZNV_OBJECT_BLOCKS_FROM_HEAP
    if (size != 0 && size <= kObjectKeptSizeMax)
        sizeClass = uint32_t((size - 1) / kObjectSizeStep);
#endif
    char* block = nullptr;
    if (sizeClass != kObjectFromHeap) {
#ifndef ZNV_OBJECT_BLOCKS_FROM_HEAP
        SThreadObjectBlocks& own = t_ObjectBlocks;
        if (SFreeObjectBlock* kept = own.free[sizeClass]) {
            own.free[sizeClass] = kept->pNext;
            own.keptBytes -= (sizeClass + 1) * kObjectSizeStep;
            block = reinterpret_cast<char*>(kept);
        }
#endif
        if (block == nullptr) {
            SObjectBlocks& blocks = ObjectBlocks();
            std::lock_guard<std::mutex> hold(blocks.lock);
            if (SFreeObjectBlock* kept = blocks.free[sizeClass]) {
                blocks.free[sizeClass] = kept->pNext;
                blocks.keptBytes -= (sizeClass + 1) * kObjectSizeStep;
                block = reinterpret_cast<char*>(kept);
            }
        }
    }
    if (block == nullptr) {
        const std::size_t body = sizeClass != kObjectFromHeap ? (sizeClass + 1) * kObjectSizeStep : size;
        if (body > SIZE_MAX - kObjectBlockHead)
            return nullptr;
        block = static_cast<char*>(std::malloc(kObjectBlockHead + (body == 0 ? 1 : body)));
        if (block == nullptr)
            return nullptr;
    }
    std::memcpy(block, &sizeClass, sizeof(sizeClass));
    return block + kObjectBlockHead;
}

void FreeObjectBlock(void* object)
{
    if (object == nullptr)
        return;
    char* block = static_cast<char*>(object) - kObjectBlockHead;
    uint32_t sizeClass = kObjectFromHeap;
    std::memcpy(&sizeClass, block, sizeof(sizeClass));
#ifndef ZNV_OBJECT_BLOCKS_FROM_HEAP
    if (sizeClass < kObjectSizeClasses) {
        const std::size_t bytes = (sizeClass + 1) * kObjectSizeStep;
        SThreadObjectBlocks& own = t_ObjectBlocks;
        if (!own.ended && own.keptBytes + bytes <= kThreadKeptBytesMax) {
            if (!own.watched)
                WatchThreadEnd(own);
            SFreeObjectBlock* kept = reinterpret_cast<SFreeObjectBlock*>(block);
            kept->pNext = own.free[sizeClass];
            own.free[sizeClass] = kept;
            own.keptBytes += bytes;
            return;
        }
        KeepBlockShared(block, sizeClass);
        return;
    }
#endif
    std::free(block);
}

}  // namespace

void* SObject::operator new(std::size_t size)
{
    if (void* object = AllocateObjectBlock(size))
        return object;
    throw std::bad_alloc();
}

void* SObject::operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateObjectBlock(size); }

void SObject::operator delete(void* block) noexcept { FreeObjectBlock(block); }

void SObject::operator delete(void* block, const std::nothrow_t&) noexcept { FreeObjectBlock(block); }

int SObject::AddRef()
{
    return m_nRef.fetch_add(1, std::memory_order_relaxed) + 1;
}

int SObject::Release()
{
    // Only the value produced by this thread's own decrement decides on destruction.
    int count = m_nRef.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) {
        delete this;
        return 0;
    }
    return count;
}

int SObject::GetRef() const
{
    return m_nRef.load(std::memory_order_relaxed);
}

const SCRuntime* SObject::GetClass() const
{
    return &ZNV_RUNTIME_CLASS(SObject);
}

void SObject::SetName(const char* name)
{
    if (name == nullptr) {
        m_szName[0] = '\0';
        return;
    }
    size_t length = strnlen(name, NAME_SIZE - 1);
    std::memcpy(m_szName, name, length);
    m_szName[length] = '\0';
}

// The resource cache: get-or-create by class and name, the idle purge and the teardown report.
#include "engine/core/resource_cache.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "base/crc32.h"
#include "engine/core/graphic_log.h"
#include "engine/core/graphic_object.h"
#include "system/time.h"

namespace {
// Stored with release and read with acquire, so a thread that sees the new pointer also sees what
// was written to the cache before it was set.
std::atomic<SResourceCache*> s_pCache{nullptr};
}  // namespace

SResourceCache* SGetResourceCache() { return s_pCache.load(std::memory_order_acquire); }
void SSetResourceCache(SResourceCache* cache) { s_pCache.store(cache, std::memory_order_release); }

uint32_t SResourceCache::MakeKey(const char* className, const char* objectName)
{
    uint32_t classCrc = 0;
    return MakeKeys(className, objectName, &classCrc);
}

// One CRC run gives both results: the class part is read off midway, then the same state goes on
// over "#" and the object name. This relies on SCrc32Final leaving the state fit to continue. A
// null name gives 0xFFFFFFFF and a class CRC of 0.
uint32_t SResourceCache::MakeKeys(const char* className, const char* objectName, uint32_t* classCrc)
{
    *classCrc = 0;
    if (className == nullptr || objectName == nullptr)
        return 0xFFFFFFFFu;
    // The CRC of "<class>#<name>" cut to 255 characters, hashed in place: every load, lookup and
    // reference asks for one.
    size_t left = 255;
    unsigned int state = 0;
    SCrc32Init(&state);
    const size_t classLength = std::min(strlen(className), left);
    SCrc32Update(&state, className, static_cast<unsigned int>(classLength));
    unsigned int classPart = 0;
    SCrc32Final(&state, &classPart);
    *classCrc = classPart;
    // A class name of 10 characters leaves 245; the "#" takes one and the object name gets at most
    // 244. A class name of 255 or more leaves nothing, and the key is the class CRC itself.
    left -= classLength;
    if (left > 0) {
        SCrc32Update(&state, "#", 1);
        --left;
        SCrc32Update(&state, objectName, static_cast<unsigned int>(strnlen(objectName, left)));
    }
    unsigned int crc = 0;
    SCrc32Final(&state, &crc);
    return crc;
}

// The object comes back with a reference for the caller, who must release it; the cache keeps its
// own. With create at 0 only an existing object is returned. The lock is held while the object is
// made, so a constructor must not call back into this cache.
SGraphicObject* SResourceCache::GetOrCreate(const char* className, const char* objectName, int create)
{
    if (className == nullptr || objectName == nullptr)
        return nullptr;
    uint32_t classCrc = 0;
    const uint32_t key = MakeKeys(className, objectName, &classCrc);
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Only cacheable classes ever get an entry, so a hit needs no class check. A miss files its
    // object where the walk ended: a load's references are nearly all misses.
    SCacheMap::iterator it = m_Map.lower_bound(key);
    const bool found = it != m_Map.end() && it->first == key;
    // An entry with a null object counts as a miss, and the new object is put into that same entry
    // below.
    if (found && it->second != nullptr) {
        it->second->AddRef();
        it->second->SetLastUse(SGetMilliSecondes());
        return it->second;
    }
    const SCRuntime* desc = create ? FindCachedClass(className, classCrc) : nullptr;
    if (desc == nullptr)
        return nullptr;
    SObject* created = SCRuntime::CreateObject(desc);
    if (created == nullptr)
        return nullptr;
    if (!created->IsKindOf(&ZNV_RUNTIME_CLASS(SGraphicObject))) {
        created->Release();
        return nullptr;
    }
    SGraphicObject* object = static_cast<SGraphicObject*>(created);
    if (found)
        it->second = object;
    else
        m_Map.emplace_hint(it, key, object);
    // The reference from creation stays with the cache and this one is the caller's, which is why
    // a count of 1 means idle to the purges.
    object->AddRef();
    object->SetName(objectName);
    object->KeepCacheKey(key);
    object->SetLastUse(SGetMilliSecondes());
    return object;
}

// Runs under the lock GetOrCreate holds, since the slots are shared. Classes with the same
// remainder replace each other in a slot; a failed lookup is not remembered and is made again next
// time.
const SCRuntime* SResourceCache::FindCachedClass(const char* className, uint32_t classCrc)
{
    SClassSlot& slot = m_ClassSlots[classCrc % CLASS_SLOTS];
    // The name is compared whole: two names may share a CRC (and the key cuts a long name).
    if (slot.desc != nullptr && slot.crc == classCrc && std::strcmp(slot.desc->m_pszClassName, className) == 0)
        return slot.desc;
    const SCRuntime* desc = SCRuntime::FromName(className);
    if (desc == nullptr || SGetClassFolder(desc) == nullptr)
        return nullptr;
    slot.crc = classCrc;
    slot.desc = desc;
    return desc;
}

// Adds no reference: the pointer lasts only as long as somebody else holds the object, as a purge
// may let go of it.
SGraphicObject* SResourceCache::Find(uint32_t key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    SCacheMap::iterator it = m_Map.find(key);
    return it == m_Map.end() ? nullptr : it->second;
}

size_t SResourceCache::GetCount()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Map.size();
}

void SResourceCache::Purge(float elapsedSeconds)
{
    m_fElapsed += elapsedSeconds;
    if (m_fElapsed < (m_bLowMemory ? LOW_MEMORY_PURGE_PERIOD : PURGE_PERIOD))
        return;
    uint32_t now = SGetMilliSecondes();
    std::vector<SGraphicObject*> idle;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (SCacheMap::iterator it = m_Map.begin(); it != m_Map.end();) {
            SGraphicObject* object = it->second;
            if (object == nullptr) {
                it = m_Map.erase(it);
                continue;
            }
            // A last use of 0 marks an object held elsewhere. The first walk that finds it back at
            // one reference stamps the time, and its idle time counts from there.
            if (object->GetRef() != 1) {
                object->SetLastUse(0);
            } else if (object->GetLastUse() == 0) {
                // Unsigned subtraction survives the clock's wrap: last used at 0xFFFFFFFB and now
                // 5 gives 10 ms.
                object->SetLastUse(now);
            } else if (object->IsLoadPending() || now - object->GetLastUse() < IDLE_MS) {
                // still in use or loading
            } else {
                idle.push_back(object);
                it = m_Map.erase(it);
                continue;
            }
            ++it;
        }
    }
    // Released outside the lock: a destructor may ask the cache for something.
    for (SGraphicObject* object : idle)
        object->Release();
    m_fElapsed = 0.0f;
}

// Hands the cache's references over to out; the caller must release them once the lock is gone.
// Dropped null entries do not count towards the result.
bool SResourceCache::CollectIdle(bool skipPending, std::vector<SGraphicObject*>& out)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    bool removed = false;
    for (SCacheMap::iterator it = m_Map.begin(); it != m_Map.end();) {
        SGraphicObject* object = it->second;
        if (object == nullptr) {
            it = m_Map.erase(it);
            continue;
        }
        if (object->GetRef() == 1 && !(skipPending && object->IsLoadPending())) {
            out.push_back(object);
            it = m_Map.erase(it);
            removed = true;
            continue;
        }
        ++it;
    }
    return removed;
}

// Each round removes at least one entry or ends the loop. Objects still loading stay.
void SResourceCache::PurgeAll()
{
    // Releasing one object can leave others held only by the cache: walk until nothing goes.
    for (;;) {
        std::vector<SGraphicObject*> idle;
        if (!CollectIdle(true, idle))
            break;
        for (SGraphicObject* object : idle)
            object->Release();
    }
}

SResourceCache::~SResourceCache()
{
    // Unlike PurgeAll, this also takes objects whose load is pending.
    for (;;) {
        std::vector<SGraphicObject*> idle;
        if (!CollectIdle(false, idle))
            break;
        for (SGraphicObject* object : idle)
            object->Release();
    }
    // What remains is referenced from outside and, after the last walk, never null. Each is named
    // in the log and loses only the cache's reference.
    SCacheMap left;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        left.swap(m_Map);
    }
    for (SCacheMap::value_type& entry : left)
        SGraphicLogLine() << entry.second->GetName() << " is unfree ";
    for (SCacheMap::value_type& entry : left)
        entry.second->Release();
    // If another cache has been set meanwhile, it stays in place.
    if (SGetResourceCache() == this)
        SSetResourceCache(nullptr);
}

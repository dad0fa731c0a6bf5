// SResourceCache: the process-wide table of shared engine resources by class and name, with the
// idle purge.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "base/stl_allocator.h"

class SGraphicObject;
struct SCRuntime;

class SResourceCache {
public:
    // Seconds between idle purges, and while memory is low.
    static constexpr float PURGE_PERIOD = 12.0f;
    static constexpr float LOW_MEMORY_PURGE_PERIOD = 5.0f;
    // An object only the cache holds goes this long after its stamp.
    static constexpr uint32_t IDLE_MS = 12000;

    SResourceCache() = default;
    // Releases what only the cache holds, reports the rest with " is unfree " and releases the
    // cache's reference on it.
    ~SResourceCache();
    SResourceCache(const SResourceCache&) = delete;
    SResourceCache& operator=(const SResourceCache&) = delete;

    // Any thread. The shared object of class and name with a reference for the caller; created
    // (not loaded) when absent and create is set. Null for names without a resource folder.
    SGraphicObject* GetOrCreate(const char* className, const char* objectName, int create);
    // Any thread. No reference added, no stamp.
    SGraphicObject* Find(uint32_t key);
    // CRC-32 of "<class>#<name>"; all ones for a null name.
    static uint32_t MakeKey(const char* className, const char* objectName);

    // Engine thread, once per frame with the frame's elapsed seconds.
    void Purge(float elapsedSeconds);
    // Releases everything only the cache holds that is not loading.
    void PurgeAll();
    void SetLowMemState(bool low) { m_bLowMemory = low; }

    size_t GetCount();
    float GetElapsed() const { return m_fElapsed; }

private:
    // A load files its resources by the hundred and the purge after a map's close drops them:
    // the entries' nodes come from the size pools, not one heap call each.
    typedef std::map<uint32_t, SGraphicObject*, std::less<uint32_t>,
                     STLAllocator<std::pair<const uint32_t, SGraphicObject*>>>
        SCacheMap;

    // The key of class and name (as MakeKey gives it) and the CRC of the class's name alone.
    static uint32_t MakeKeys(const char* className, const char* objectName, uint32_t* classCrc);
    // Caller holds m_Mutex. The class of a name that has a resource folder, or null.
    const SCRuntime* FindCachedClass(const char* className, uint32_t classCrc);

    // One walk removing idle objects into out; true when anything was removed.
    bool CollectIdle(bool skipPending, std::vector<SGraphicObject*>& out);

    // The loader thread may resolve references while the engine thread uses the cache.
    std::mutex m_Mutex;
    SCacheMap m_Map;
    // The classes misses made objects of, by the CRC of their name: a load makes hundreds of
    // objects of a dozen classes, and a name's class and its folder never change. Under m_Mutex.
    struct SClassSlot {
        uint32_t crc = 0;
        const SCRuntime* desc = nullptr;
    };
    enum { CLASS_SLOTS = 32 };
    SClassSlot m_ClassSlots[CLASS_SLOTS];
    float m_fElapsed = 0.0f;
    bool m_bLowMemory = false;
};

// The facade's cache, or null before it exists.
SResourceCache* SGetResourceCache();
void SSetResourceCache(SResourceCache* cache);

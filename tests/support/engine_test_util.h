// Helpers shared by the engine tests: reading a resource image into an object, new objects of a
// registered class, a capture of the engine log, a resource cache for a test's lifetime and a
// loader that records requests.
#pragma once

#include <string>
#include <vector>

#include "base/output.h"
#include "engine/core/graphic_log.h"
#include "engine/core/graphic_object.h"
#include "engine/core/resource_cache.h"

namespace znvtest {

// Reads a whole resource image into an object.
inline bool ReadImage(SGraphicObject* object, const std::string& image)
{
    return SReadResource(object, image.data(), static_cast<uint32_t>(image.size()));
}

// A new object of a registered resource class.
template <class T>
T* Make()
{
    return static_cast<T*>(SCRuntime::CreateObjectByName(T::StaticClass()->m_pszClassName));
}

// Collects the engine log while alive.
class LogCapture {
public:
    LogCapture() : m_pOld(SGetGraphicLog()) { SSetGraphicLog(&m_Out); }
    ~LogCapture() { SSetGraphicLog(m_pOld); }
    std::string Text() const
    {
        std::string clean;
        for (char c : m_Out.GetString())
            if (c != '\0')
                clean += c;
        return clean;
    }
    bool Has(const std::string& piece) const { return Text().find(piece) != std::string::npos; }
    void Clear() { m_Out.Clear(); }

private:
    SStrOutput m_Out;
    SOutput* m_pOld;
};

// A cache installed as the process's cache for the test's lifetime.
class ScopedCache {
public:
    ScopedCache() : m_pCache(new SResourceCache) { SSetResourceCache(m_pCache); }
    ~ScopedCache() { Destroy(); }
    void Destroy()
    {
        delete m_pCache;  // clears the process's cache pointer
        m_pCache = nullptr;
    }
    SResourceCache* operator->() { return m_pCache; }
    SResourceCache* get() { return m_pCache; }

private:
    SResourceCache* m_pCache;
};

// A loader that takes every request and keeps its path; it never completes one.
class RequestRecorder : public IResourceLoader {
public:
    int Overlapped(SGraphicObject*, const char* path) override
    {
        paths.push_back(path ? path : "");
        return 1;
    }
    void ProcessCompleted() override {}
    std::vector<std::string> paths;
};

}  // namespace znvtest

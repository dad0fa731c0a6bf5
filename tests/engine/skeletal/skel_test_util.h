// Helpers of the skeletal tests: reading images, a cache and a log capture.
#pragma once

#include <string>

#include "base/output.h"
#include "engine/core/graphic_log.h"
#include "engine/core/graphic_object.h"
#include "engine/core/resource_cache.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/skeletal_fixture.h"

namespace skeltest {

inline bool ReadImage(SGraphicObject* object, const std::string& image)
{
    return SReadResource(object, image.data(), static_cast<uint32_t>(image.size()));
}

// A fresh object of the class read from image; null when the read is refused.
template <class T>
T* Load(const std::string& name, const std::string& image)
{
    T* object = new T;
    object->SetName(name.c_str());
    if (!ReadImage(object, image)) {
        object->Release();
        return nullptr;
    }
    return object;
}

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

class ScopedCache {
public:
    ScopedCache() : m_pCache(new SResourceCache) { SSetResourceCache(m_pCache); }
    ~ScopedCache() { delete m_pCache; }
    SResourceCache* operator->() { return m_pCache; }

private:
    SResourceCache* m_pCache;
};

}  // namespace skeltest

// Resource classes and helpers shared by the resource file, cache, loader and material tests.
#pragma once

#include <string>

#include "base/output.h"
#include "engine/core/graphic_log.h"
#include "engine/core/graphic_object.h"
#include "engine/core/resource_cache.h"
#include "engine/graphic/material.h"

// A resource whose class answers any descriptor: stands for classes whose bodies are not built.
class STestAnyObject : public SGraphicObject {
public:
    explicit STestAnyObject(const SCRuntime* desc) : m_pDesc(desc) {}
    const SCRuntime* GetClass() const override { return m_pDesc; }

private:
    const SCRuntime* m_pDesc;
};

// Registered test resources: a mesh (folder "Mesh/") with a body holding a value, a reference and
// an embedded object; a plain material; a plain filter.
ZNV_DECLARE_EXTRA_RUNTIME(STestMesh)
class STestMesh : public SGraphicObject {
    ZNV_DECLARE_CLASS(STestMesh)
public:
    ~STestMesh() override;
    void Serialize(SArchive& archive) override;

    uint32_t m_nValue = 0;
    std::string m_strLabel;
    SGraphicObject* m_pRef = nullptr;       // by reference
    SGraphicObject* m_pEmbedded = nullptr;  // embedded
};

ZNV_DECLARE_EXTRA_RUNTIME(STestMaterial)
class STestMaterial : public SMaterial {
    ZNV_DECLARE_CLASS(STestMaterial)
};

ZNV_DECLARE_EXTRA_RUNTIME(STestFilter)
class STestFilter : public SFilter {
    ZNV_DECLARE_CLASS(STestFilter)
};

// A new object of a registered resource class.
template <class T>
T* Make()
{
    return static_cast<T*>(SCRuntime::CreateObjectByName(T::StaticClass()->m_pszClassName));
}

// Reads a whole resource image into an object.
inline bool ReadImage(SGraphicObject* object, const std::string& image)
{
    return SReadResource(object, image.data(), static_cast<uint32_t>(image.size()));
}

// A loader that takes every asynchronous request (or refuses all) and never completes one.
class SParkingLoader : public IResourceLoader {
public:
    int Overlapped(SGraphicObject*, const char*) override { return accept; }
    void ProcessCompleted() override {}
    int accept = 1;
};

// Collects the engine log while alive.
class LogCapture {
public:
    LogCapture() : m_pOld(SGetGraphicLog()) { SSetGraphicLog(&m_Out); }
    ~LogCapture() { SSetGraphicLog(m_pOld); }
    std::string Text() const
    {
        std::string s = m_Out.GetString();
        std::string clean;
        for (char c : s)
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

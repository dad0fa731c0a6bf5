// Resource classes and helpers shared by the resource file, cache, loader and material tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/output.h"
#include "engine/core/graphic_log.h"
#include "engine/core/graphic_object.h"
#include "engine/core/resource_cache.h"
#include "engine/graphic/material.h"
#include "tests/support/engine_test_util.h"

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

namespace znvtest {

// Registers the three classes above; idempotent, for the set-up of every test that makes them by
// name.
void RegisterResourceTestClasses();

class ResourceClassesTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterResourceTestClasses(); }
};

}  // namespace znvtest

// A loader that takes every asynchronous request (or refuses all) and never completes one.
class SParkingLoader : public IResourceLoader {
public:
    int Overlapped(SGraphicObject*, const char*) override { return accept; }
    void ProcessCompleted() override {}
    int accept = 1;
};

using znvtest::LogCapture;
using znvtest::Make;
using znvtest::ReadImage;
using znvtest::ScopedCache;

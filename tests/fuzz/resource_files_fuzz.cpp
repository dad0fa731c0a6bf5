// Any engine resource file a pack can bring (maps with their sky, water and projectors, meshes,
// materials of every kind, effects, characters, their configurations and animations), read by the
// class its file name ends in, as the resource cache reads it. The input is that class name, a
// newline, then the file; the seeds are every resource file of the sample world. What a reader
// accepts writes back into a file that reads again.
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/log_sink.h"
#include "engine/core/graphic_object.h"
#include "engine/core/object.h"
#include "engine/core/resource_cache.h"
#include "engine/effect/effect_class_registry.h"
#include "engine/world/world_class_registry.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/content/content_writer.h"

namespace {

// The longest class name the input's first line may give.
constexpr size_t kClassNameMax = 64;

// A class the cache would make a file's object of: creatable, a graphic object, with a folder.
const SCRuntime* ResourceFileClass(const std::string& name)
{
    const SCRuntime* cls = SCRuntime::FromName(name.c_str());
    if (cls == nullptr || !cls->IsCreatable() || !SCRuntime::IsDerivedFrom(cls, SGraphicObject::StaticClass()) ||
        SGetClassFolder(cls) == nullptr)
        return nullptr;
    return cls;
}

SGraphicObject* NewResource(const SCRuntime* cls)
{
    SObject* made = SCRuntime::CreateObjectByName(cls->m_pszClassName);
    if (made == nullptr)
        abort();
    SGraphicObject* object = static_cast<SGraphicObject*>(made);
    object->SetName("fuzz");
    return object;
}

// The sample world's resource files, each after its class's line.
std::vector<std::string> SampleWorldSeeds()
{
    std::vector<std::string> seeds;
    znvtest::TempDir dir;
    char cwd[PATH_MAX] = {};
    if (getcwd(cwd, sizeof(cwd)) == nullptr || chdir(dir.path().c_str()) != 0)
        return seeds;
    std::string error;
    const bool written = znvcontent::WriteSampleWorld(&error);
    if (chdir(cwd) != 0 || !written)
        abort();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (!entry.is_regular_file())
            continue;
        const std::string ext = entry.path().extension().string();
        if (ext.size() < 2 || ResourceFileClass(ext.substr(1)) == nullptr)
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        seeds.push_back(ext.substr(1) + "\n" + image);
    }
    return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SSetLogEcho(kLogGraphic, false);
    SRegisterWorldClasses();
    SRegisterEffectClasses();
    if (getenv("ZNV_FUZZ_SEED_DIR") != nullptr) {
        SResourceCache* cache = new SResourceCache;
        SSetResourceCache(cache);
        znvfuzz::WriteSeeds(SampleWorldSeeds());
        SSetResourceCache(nullptr);
        delete cache;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const void* end = memchr(text, '\n', size < kClassNameMax + 1 ? size : kClassNameMax + 1);
    if (end == nullptr)
        return 0;
    const size_t nameLength = static_cast<size_t>(static_cast<const char*>(end) - text);
    const SCRuntime* cls = ResourceFileClass(std::string(text, nameLength));
    if (cls == nullptr)
        return 0;
    const char* file = text + nameLength + 1;
    const uint32_t fileSize = static_cast<uint32_t>(size - nameLength - 1);
    // References resolve into a cache of this input only.
    SResourceCache* cache = new SResourceCache;
    SSetResourceCache(cache);
    SGraphicObject* object = NewResource(cls);
    if (fileSize > 0 && SReadResource(object, file, fileSize)) {
        const std::string again = znvtest::ResourceBytes(object);
        SGraphicObject* copy = NewResource(cls);
        if (!SReadResource(copy, again.data(), static_cast<uint32_t>(again.size())))
            abort();
        copy->Release();
    }
    object->Release();
    SSetResourceCache(nullptr);
    delete cache;
    return 0;
}

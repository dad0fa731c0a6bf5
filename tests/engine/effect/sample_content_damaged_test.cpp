// The sample world's own resource files (its maps, terrain, meshes, characters, animations,
// effects, textures, light maps) damaged: cut, forged counts and lengths, flipped bytes. Each
// file is read by its class as the loader reads it: refused with a log line, or read whole, never
// a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/graphic_object.h"
#include "engine/core/object.h"
#include "engine/core/resource_cache.h"
#include "tests/support/byte_mutations.h"
#include "tests/support/engine_test_util.h"
#include "tests/support/temp_dir.h"
#include "tools/content/content_writer.h"

namespace {

std::string SampleFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(SampleContentDamaged, EveryResourceFileIsRefusedWithALogLineOrReadWhole)
{
    znvtest::TempDir dir;
    char cwd[PATH_MAX] = {};
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    std::string error;
    const bool written = znvcontent::WriteSampleWorld(&error);
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_TRUE(written) << error;

    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (!entry.is_regular_file())
            continue;
        const std::string ext = entry.path().extension().string();
        const SCRuntime* cls = ext.size() > 1 ? SCRuntime::FromName(ext.c_str() + 1) : nullptr;
        const std::string image = SampleFileBytes(entry.path());
        uint32_t magic = 0;
        if (image.size() >= 4)
            memcpy(&magic, image.data(), 4);
        if (cls == nullptr || !cls->IsCreatable() || !SCRuntime::IsDerivedFrom(cls, SGraphicObject::StaticClass()) ||
            image.size() < 8 || magic != SRESOURCE_MAGIC)
            continue;
        ++files;
        const std::string what = entry.path().filename().string();
        // The header stays: each copy reaches the body's reader. A fresh cache for each read, as
        // each file is read on its own.
        for (const znvtest::SMutation& m : znvtest::ByteMutations(image, 6200 + files, 40, 8)) {
            znvtest::ScopedCache cache;
            SObject* made = SCRuntime::CreateObjectByName(cls->m_pszClassName);
            ASSERT_NE(made, nullptr) << what;
            SGraphicObject* object = static_cast<SGraphicObject*>(made);
            object->SetName("damaged");
            znvtest::LogCapture log;
            if (!SReadResource(object, m.bytes.data(), static_cast<uint32_t>(m.bytes.size()))) {
                EXPECT_TRUE(log.Has(" Load Failed! ")) << what << ", " << m.name << ": " << log.Text();
            }
            object->Release();
        }
    }
    // Maps, meshes, characters, animations, effects and textures.
    EXPECT_GT(files, 20);
}

// Engine resource files besides maps, effects and characters: static meshes, textures (plain,
// animated, cube maps), and navigation files with their queries. What a resource reader accepts
// writes back into a file that reads again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/navigation.h"
#include "engine/core/resource_cache.h"
#include "engine/graphic/material.h"
#include "engine/graphic/texture.h"
#include "engine/world/static_mesh.h"
#include "engine/world/world_class_registry.h"
#include "file/archive.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/engine_fixture.h"
#include "tools/content/content_writer.h"

namespace {

// Reads the input as a T and, if it is accepted, writes the object out and reads those bytes into
// a second object. A refusal of the input is a normal outcome; a refusal of our own output aborts.
// The two objects are not compared, so a value lost in writing would go unnoticed here.
template <class T>
void ReadAndRewrite(const uint8_t* data, size_t size)
{
    T* object = new T;
    object->SetName("fuzz");
    if (SReadResource(object, data, static_cast<uint32_t>(size))) {
        const std::string again = znvtest::ResourceBytes(object);
        T* copy = new T;
        if (!SReadResource(copy, again.data(), static_cast<uint32_t>(again.size())))
            abort();
        copy->Release();
    }
    object->Release();
}

// Takes over the caller's reference: the object is released once its bytes are made, so a freshly
// made resource can be passed inline and must not be used afterwards.
std::string Image(SGraphicObject* object)
{
    const std::string image = znvtest::ResourceBytes(object);
    object->Release();
    return image;
}

std::string SeedNav(uint32_t version) { return znvtest::GateNavBytes(version); }

// Asks the navigation queries only of a file that Read accepted. The object is released in both
// cases, so this input does not keep it held under its fixed name.
void PlayNav(const uint8_t* data, size_t size)
{
    SGMemArchive archive(reinterpret_cast<const char*>(data), static_cast<unsigned>(size));
    SNavigation* nav = SNavigation::GetOrCreate("fuzz");
    if (nav->Read(archive)) znvtest::AskEveryNavQuestion(nav);
    nav->Release();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SRegisterWorldClasses();
    // This cache serves the seeds only; each input later installs its own.
    SResourceCache* cache = new SResourceCache;
    SSetResourceCache(cache);
    SMaterial* material = new SMaterial;
    material->SetName("mat");
    std::vector<std::string> seeds = {
        Image(znvcontent::MakeBoxMesh(material)),
        Image(znvcontent::MakeBoxMesh(material, 5, 3.0f)),
        Image(znvtest::MakeTexture("t1", znvtest::FIXTURE_RGBA, 8, 4, 3)),
        Image(znvtest::MakeTexture("t3", znvtest::FIXTURE_RGB565, 4, 4, 2)),
        Image(znvtest::MakeTexture("t13", znvtest::FIXTURE_ETC1, 8, 8, 2)),
        Image(znvtest::MakeAnimatedTexture("ani", 3, 10.0f)),
        Image(znvtest::MakeCubeMapTexture("cube")),
        SeedNav(304),
        SeedNav(315),
    };
    // Both box meshes share this material, so it is let go after their images are made.
    material->Release();
    znvfuzz::WriteSeeds(seeds);
    delete cache;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // References resolve into a cache of this input only.
    SResourceCache* cache = new SResourceCache;
    SSetResourceCache(cache);
    // The same bytes are offered to four readers in turn, each with a new object, so one reader's
    // refusal does not keep the others from running.
    ReadAndRewrite<SStaticMesh>(data, size);
    ReadAndRewrite<STexture>(data, size);
    ReadAndRewrite<SAniTexture>(data, size);
    ReadAndRewrite<SCubeMapTexture>(data, size);
    // The cache goes once the four readers are done; the navigation read that follows must not
    // count on it.
    delete cache;
    PlayNav(data, size);
    return 0;
}

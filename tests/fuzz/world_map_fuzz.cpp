// Map files with their embedded lights and terrains, and light-map resources with their embedded
// textures.
// What a reader accepts writes back into a file that reads again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/light.h"
#include "engine/core/resource_cache.h"
#include "engine/graphic/texture.h"
#include "engine/world/light_map.h"
#include "engine/world/map.h"
#include "engine/world/world_class_registry.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/terrain_fixture.h"

namespace {

std::string SeedMap()
{
    SMap* map = new SMap;
    map->SetName("seed");
    for (int i = 0; i < 3; ++i) {
        SLight* l = new SLight;
        l->SetName(i == 2 ? "spot" : "lamp");
        l->m_LightType = uint32_t(i);
        map->m_Nodes.push_back(l);
    }
    map->m_Nodes.push_back(nullptr);
    // A terrain of four tiles at two levels, two detail layers and a vegetation layer.
    STerrain* terrain = znvtest::MakeTerrain(17, 9);
    terrain->m_Tiles[1]->m_Lod = 2;
    terrain->m_QuadFlags[3] = 3;
    znvtest::AddDetailLayer(terrain, nullptr);
    znvtest::AddDetailLayer(terrain, nullptr, std::vector<uint8_t>(16 * 16, 0x80));
    znvtest::PaintTiles(terrain, {0, 1});
    znvtest::AddVegetation(terrain, nullptr, 2);
    map->m_Nodes.push_back(terrain);
    const std::string image = znvtest::ResourceBytes(map);
    map->Release();
    return image;
}

std::string SeedLightMaps()
{
    SLightMapResource* res = new SLightMapResource;
    res->SetName("lm");
    SLightMap* lm = new SLightMap;
    lm->m_Texture = znvtest::MakeCheckerTexture("lmtex");
    res->m_LightMaps.push_back(lm);
    res->m_LightMaps.push_back(nullptr);
    const std::string image = znvtest::ResourceBytes(res);
    res->Release();
    return image;
}

template <class T>
void ReadAndRewrite(const uint8_t* data, size_t size)
{
    T* object = new T;
    object->SetName("fuzz");
    if (SReadResource(object, data, static_cast<uint32_t>(size))) {
        const std::string again = znvtest::ResourceBytes(object);
        T* copy = new T;
        if (!SReadResource(copy, again.data(), static_cast<uint32_t>(again.size()))) abort();
        copy->Release();
    }
    object->Release();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SRegisterWorldClasses();
    SResourceCache* cache = new SResourceCache;
    SSetResourceCache(cache);
    znvfuzz::WriteSeeds({SeedMap(), SeedLightMaps()});
    delete cache;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // References resolve into a cache of this input only.
    SResourceCache* cache = new SResourceCache;
    SSetResourceCache(cache);
    ReadAndRewrite<SMap>(data, size);
    ReadAndRewrite<SLightMapResource>(data, size);
    delete cache;
    return 0;
}

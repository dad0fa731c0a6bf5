// Resource cache hit against its floor: formatting the key, the CRC-32 of about 24 bytes and one
// map find.
#include "engine/core/graphic_object.h"
#include "engine/core/resource_cache.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "base/crc32.h"

// Times two lookups by name, each beside a floor that searches a plain std::map. The mesh class
// adds nothing of its own and exists to be cached and created by name. Both engine-side runs bind
// the class and do the first lookups before their timed loop, so the loop meets only repeats. Each
// object obtained is released at once.
ZNV_DECLARE_EXTRA_RUNTIME(SBenchMesh)
class SBenchMesh : public SGraphicObject {
    ZNV_DECLARE_CLASS(SBenchMesh)
};
ZNV_REGISTER_CLASS(SBenchMesh, SStaticMesh)

namespace {

const char* const kNames[] = {"tree01", "rock_big", "house_wall", "bridge", "lamp", "fence_02", "well", "cart"};
const int kNameCount = sizeof(kNames) / sizeof(kNames[0]);

void BM_CacheGetOrCreateHit(benchmark::State& state)
{
    ZnvBindClass_SBenchMesh();
    SResourceCache cache;
    // Each name is asked for once untimed, so the loop below repeats requests already made.
    for (const char* name : kNames)
        cache.GetOrCreate("SBenchMesh", name, 1)->Release();
    int i = 0;
    for (auto _ : state) {
        SGraphicObject* object = cache.GetOrCreate("SBenchMesh", kNames[i], 1);
        benchmark::DoNotOptimize(object);
        object->Release();
        i = (i + 1) % kNameCount;
    }
}
BENCHMARK(BM_CacheGetOrCreateHit);

void BM_KeyCrcAndFindFloor(benchmark::State& state)
{
    std::map<uint32_t, void*> map;
    // Only the keys matter here, so the map's own address serves as a filler value.
    for (const char* name : kNames)
        map[SResourceCache::MakeKey("SBenchMesh", name)] = &map;
    int i = 0;
    for (auto _ : state) {
        char text[256];
        // snprintf returns the length without the terminator: tree01 gives SBenchMesh#tree01 and n
        // = 17.
        int n = snprintf(text, sizeof(text), "%s#%s", "SBenchMesh", kNames[i]);
        auto it = map.find(SToCrc32(text, n));
        benchmark::DoNotOptimize(it);
        i = (i + 1) % kNameCount;
    }
}
BENCHMARK(BM_KeyCrcAndFindFloor);

// Creation by class name once the name index exists, as the loader thread does for every embedded
// object, against its floor: one find in an index of the same size.
void BM_CreateObjectByNameIndexed(benchmark::State& state)
{
    ZnvBindClass_SBenchMesh();
    SCRuntime::CreateObjectByName("SBenchMesh")->Release();
    for (auto _ : state) {
        SObject* object = SCRuntime::CreateObjectByName("SBenchMesh");
        benchmark::DoNotOptimize(object);
        object->Release();
    }
}
BENCHMARK(BM_CreateObjectByNameIndexed);

// Orders by text. The default order of const char* keys compares addresses, so a literal could
// miss an equal name stored elsewhere.
struct SBenchNameLess {
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};

void BM_CreateObjectByNameFloor(benchmark::State& state)
{
    std::map<const char*, const SCRuntime*, SBenchNameLess> index;
    for (const SCRuntime* p = SCRuntime::GetFirstClass(); p != nullptr; p = p->m_pNextClass)
        index.emplace(p->m_pszClassName, p);
    // Does nothing if the walk above already added the name; otherwise it supplies the entry that
    // the find below dereferences.
    index.emplace("SBenchMesh", &ZNV_RUNTIME_CLASS(SBenchMesh));
    for (auto _ : state) {
        SObject* object = SCRuntime::CreateObject(index.find("SBenchMesh")->second);
        benchmark::DoNotOptimize(object);
        object->Release();
    }
}
BENCHMARK(BM_CreateObjectByNameFloor);

}  // namespace

// Property lookup by cached name hash and event firing, each against its plain-map floor.
#include "zgui/event_set.h"
#include "zgui/property_set.h"
#include "zgui/system.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace ZGUI;

namespace {

// A property that reads as empty and ignores writes. It exists to fill the receiver's table, so
// that the benchmarks measure finding a property and not using it.
class NullProperty : public Property {
public:
    explicit NullProperty(const String& name) : Property(name, "", "string") {}
    String get(const PropertyReceiver*) const override { return String(); }
    void set(PropertyReceiver*, const String&) override {}
};

// A class with 65 properties of its own, like the window class.
class Receiver : public PropertySet {
public:
    Property* findProperty(const String& name) const override {
        // The class's own table is searched first and a hit ends the search; the base class is
        // asked only about names missing here.
        if (Property* p = findInMap(table(), name)) return p;
        return PropertySet::findProperty(name);
    }
    // Filled on the first call; later calls find the map non-empty and skip the loop. Both statics
    // last until the program ends.
    static PropertyMap& table() {
        static PropertyMap map;
        static std::vector<std::unique_ptr<NullProperty>> props;
        if (map.empty()) {
            for (int i = 0; i < 65; ++i) {
                char name[32];
                std::snprintf(name, sizeof(name), "Property%d", i);
                // The map holds raw pointers and the vector owns the properties. When the vector
                // grows it moves the owning pointers, not the properties, so the registered
                // addresses stay valid.
                props.emplace_back(new NullProperty(name));
                PropertySet::registerProperty(props.back().get(), map);
            }
        }
        return map;
    }
};

void BM_FindPropertyCachedHash(benchmark::State& state) {
    Receiver r;
    const String name("Property40");
    // The result is dropped on purpose: the hash is computed here, before the timed loop, so that
    // the lookups find it cached.
    name.get_hash_val();
    for (auto _ : state) benchmark::DoNotOptimize(r.findProperty(name));
}
BENCHMARK(BM_FindPropertyCachedHash);

void BM_FindPropertyFloorMapFind(benchmark::State& state) {
    std::map<uint32_t, Property*>& map = Receiver::table();
    const uint32_t key = String("Property40").get_hash_val();
    // The result is used without a check against end(), so the name must stay among Property0 to
    // Property64.
    for (auto _ : state) benchmark::DoNotOptimize(map.find(key)->second);
}
BENCHMARK(BM_FindPropertyFloorMapFind);

bool handler(const EventArgs&) { return true; }

// Wraps the free function as a copyable functor, so that the event set and its floor call the same
// code.
struct Handler {
    bool operator()(const EventArgs& e) const { return handler(e); }
};

// A set with a dozen events, the fired one holding `subscribers` subscribers.
void BM_FireEvent(benchmark::State& state) {
    GlobalEventSet global;
    EventSet set;
    // The ids are 0, 3, 6 up to 33, so event 15, the one fired, is the sixth.
    for (int id = 0; id < 12; ++id) set.addEvent(id * 3);
    for (int64_t i = 0; i < state.range(0); ++i) set.subscribeEvent(15, SubscriberSlot::fromFunctor(Handler()));
    for (auto _ : state) {
        EventArgs args;
        set.fireEvent(15, args);
        benchmark::DoNotOptimize(args.handled);
    }
}
BENCHMARK(BM_FireEvent)->Arg(0)->Arg(1)->Arg(5);

// The floor: the same lookups in two plain maps and the same number of virtual calls.
void BM_FireEventFloor(benchmark::State& state) {
    std::map<int, std::vector<SlotFunctorBase*>> local, global;
    std::vector<std::unique_ptr<SlotFunctorBase>> owned;
    // Indexing alone creates an empty list under each key, which gives this map the same twelve
    // ids.
    for (int id = 0; id < 12; ++id) local[id * 3];
    for (int64_t i = 0; i < state.range(0); ++i) {
        // The vector owns the slots while the map holds plain pointers to them, so it has to live
        // as long as the loop runs.
        owned.emplace_back(new FunctorCopySlot<Handler>(Handler()));
        local[15].push_back(owned.back().get());
    }
    for (auto _ : state) {
        EventArgs args;
        auto it = local.find(15);
        if (it != local.end())
            for (SlotFunctorBase* f : it->second)
                if ((*f)(args)) ++args.handled;
        // This map is empty, so the search always misses; it stands for the second lookup.
        benchmark::DoNotOptimize(global.find(15));
        benchmark::DoNotOptimize(args.handled);
    }
}
BENCHMARK(BM_FireEventFloor)->Arg(0)->Arg(1)->Arg(5);

}  // namespace

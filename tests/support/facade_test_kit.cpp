// Test bodies of the map resource, effect and projector classes.
#include "tests/support/facade_test_kit.h"

#include <atomic>

namespace znvtest {

namespace {

// Supplies bodies for the SMap, SEffect and SProject runtime classes, tied to them by binders that
// run during static initialization. Two atomics hold the shared state: whether a map loads on
// request, and how many effects are alive.
std::atomic<bool> s_KitMapAtOnce{true};
std::atomic<int> s_KitEffects{0};

class STestMap : public SGraphicObject {
public:
    const SCRuntime* GetClass() const override { return &ZNV_RUNTIME_CLASS(SMap); }
    int RequestAsyncLoad() override
    {
        // With the switch off the request still returns 1 but the map stays unloaded, which lets a
        // test hold it in the waiting state.
        if (s_KitMapAtOnce.load()) SetLoaded(true);
        return 1;
    }
};

SObject* KitCreateMap() { return new STestMap; }
SObject* KitCreateEffect() { return new STestEffect; }
SObject* KitCreateProject() { return new STestProject; }
const SClassBinder s_KitBindMap(ZNV_RUNTIME_CLASS(SMap), &KitCreateMap, sizeof(STestMap));
const SClassBinder s_KitBindEffect(ZNV_RUNTIME_CLASS(SEffect), &KitCreateEffect, sizeof(STestEffect));
const SClassBinder s_KitBindProject(ZNV_RUNTIME_CLASS(SProject), &KitCreateProject, sizeof(STestProject));

}  // namespace

void SetTestMapLoadsAtOnce(bool atOnce) { s_KitMapAtOnce.store(atOnce); }

STestEffect::STestEffect() { s_KitEffects.fetch_add(1); }
STestEffect::~STestEffect() { s_KitEffects.fetch_sub(1); }
int STestEffect::Alive() { return s_KitEffects.load(); }

}  // namespace znvtest

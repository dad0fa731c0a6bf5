// Bodies of the facade's engine classes for the facade tests (the real ones live in layers above):
// a map resource that loads when asked, an effect node and a projector node.
#pragma once

#include "engine/core/graphic_object.h"
#include "engine/core/scene_node.h"

namespace znvtest {

// Whether a test map loads at once when its load is requested (true by default).
void SetTestMapLoadsAtOnce(bool atOnce);

// The effect body the facade creates by class name; counts of the effects alive.
class STestEffect : public SSceneNode {
public:
    STestEffect();
    ~STestEffect() override;
    const SCRuntime* GetClass() const override { return &ZNV_RUNTIME_CLASS(SEffect); }
    static int Alive();
};

// The projector body of the pool.
class STestProject : public SSceneNode {
public:
    const SCRuntime* GetClass() const override { return &ZNV_RUNTIME_CLASS(SProject); }
};

}  // namespace znvtest

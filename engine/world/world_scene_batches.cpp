// The world's scene batches and its post-render processor come and go with the facade.
#include "engine/graphic/graphic_hooks.h"
#include "engine/world/emitter_batch.h"
#include "engine/world/post_render.h"
#include "engine/world/static_mesh_rose.h"
#include "engine/world/static_mesh_tree.h"
#include "engine/world/terrain_rose.h"

namespace {

void WorldCreateSceneBatches()
{
    SCreateTerrainRoseBatches();
    SCreateStaticMeshTree();
    SCreateStaticMeshRoseBatches();
    SCreateEmitterBatches();
}

void WorldDestroySceneBatches()
{
    SDestroyEmitterBatches();
    SDestroyStaticMeshRoseBatches();
    SDestroyStaticMeshTree();
    SDestroyTerrainRoseBatches();
}

IPostRenderProcessor* WorldCreatePostRender() { return new SRenderPostProcessor; }

const bool s_WorldPostRenderInstalled = (SSetPostRenderCreator(&WorldCreatePostRender), true);

const bool s_WorldSceneBatchesInstalled =
    (SSetSceneBatchesHooks(&WorldCreateSceneBatches, &WorldDestroySceneBatches), true);

}  // namespace

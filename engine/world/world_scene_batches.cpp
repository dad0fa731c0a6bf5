// The world's scene batches come and go with the facade.
#include "engine/graphic/graphic_hooks.h"
#include "engine/world/emitter_batch.h"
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

const bool s_WorldSceneBatchesInstalled =
    (SSetSceneBatchesHooks(&WorldCreateSceneBatches, &WorldDestroySceneBatches), true);

}  // namespace

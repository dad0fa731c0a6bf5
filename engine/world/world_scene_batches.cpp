// The world's scene batches come and go with the facade.
#include "engine/graphic/graphic_hooks.h"
#include "engine/world/static_mesh_rose.h"
#include "engine/world/static_mesh_tree.h"

namespace {

void WorldCreateSceneBatches()
{
    SCreateStaticMeshTree();
    SCreateStaticMeshRoseBatches();
}

void WorldDestroySceneBatches()
{
    SDestroyStaticMeshRoseBatches();
    SDestroyStaticMeshTree();
}

const bool s_WorldSceneBatchesInstalled =
    (SSetSceneBatchesHooks(&WorldCreateSceneBatches, &WorldDestroySceneBatches), true);

}  // namespace

// The world's scene batches and its post-render processor come and go with the facade.
#include "engine/graphic/graphic_hooks.h"
#include "engine/world/emitter_batch.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/post_render.h"
#include "engine/world/shadow_project.h"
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
    SCreateShadowProject();
}

void WorldDestroySceneBatches()
{
    SDestroyShadowProject();
    SDestroyEmitterBatches();
    SDestroyStaticMeshRoseBatches();
    SDestroyStaticMeshTree();
    SDestroyTerrainRoseBatches();
}

// The scene hands over its casters after the visibility pass; the projector fits itself before
// the render groups draw and forgets its casters after the batches.
void WorldPrepareShadow(const std::vector<SSceneNode*>& casters, IRenderInterface*, SViewport* viewport)
{
    SShadowProject* shadow = SGetShadowProject();
    if (!shadow || !SGetEngineCapabilityTable().Current().m_UseDynamicShadow) return;
    for (SSceneNode* node : casters) shadow->AddCaster(node);
    shadow->FitToCasters();
    shadow->UpdateShadow(viewport);
}

void WorldFinishShadow(IRenderInterface* ri, SViewport* viewport)
{
    SShadowProject* shadow = SGetShadowProject();
    if (!shadow) return;
    if (SGetEngineCapabilityTable().Current().m_UseDynamicShadow) shadow->Render(ri, viewport);
    shadow->ClearCasters();
}

const SSceneShadowHooks s_WorldShadowHooks = {&WorldPrepareShadow, &WorldFinishShadow};

const bool s_WorldShadowInstalled = (SSetSceneShadowHooks(&s_WorldShadowHooks), true);

void WorldResetShadowForMapSwitch()
{
    if (SShadowProject* shadow = SGetShadowProject()) shadow->ResetForMapSwitch();
}

bool WorldShadowTargetUnsized()
{
    SShadowProject* shadow = SGetShadowProject();
    return shadow && shadow->m_Target.m_nWidth == 0;
}

const SShadowProjectorHooks s_WorldShadowProjectorHooks = {&WorldResetShadowForMapSwitch, &WorldShadowTargetUnsized};

const bool s_WorldShadowProjectorInstalled = (SSetShadowProjectorHooks(&s_WorldShadowProjectorHooks), true);

IPostRenderProcessor* WorldCreatePostRender() { return new SRenderPostProcessor; }

const bool s_WorldPostRenderInstalled = (SSetPostRenderCreator(&WorldCreatePostRender), true);

const bool s_WorldSceneBatchesInstalled =
    (SSetSceneBatchesHooks(&WorldCreateSceneBatches, &WorldDestroySceneBatches), true);

}  // namespace

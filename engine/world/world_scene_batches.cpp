// The world's scene batches, shadows, sky and post-render processor as the facade's parts.
#include "engine/graphic/graphic_parts.h"
#include "engine/world/emitter_batch.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/post_render.h"
#include "engine/world/shadow_project.h"
#include "engine/world/static_mesh_rose.h"
#include "engine/world/static_mesh_tree.h"
#include "engine/world/sky.h"
#include "engine/world/terrain_rose.h"
#include "engine/world/world_parts.h"

namespace {

// The projector is created last, after all the batches, and WorldDestroySceneBatches undoes these
// five steps in exact reverse. A step added here needs its counterpart at the mirrored place
// there.
void WorldCreateSceneBatches(SSceneBatches& batches)
{
    SCreateTerrainRoseBatches(batches);
    SCreateStaticMeshTree(batches);
    SCreateStaticMeshRoseBatches(batches);
    SCreateEmitterBatches(batches);
    SCreateShadowProject();
}

void WorldDestroySceneBatches(SSceneBatches& batches)
{
    SDestroyShadowProject();
    SDestroyEmitterBatches(batches);
    SDestroyStaticMeshRoseBatches(batches);
    SDestroyStaticMeshTree(batches);
    SDestroyTerrainRoseBatches(batches);
}

// The scene hands over its casters after the visibility pass; the projector fits itself before
// the render groups draw and forgets its casters after the batches.
void WorldPrepareShadow(const std::vector<SSceneNode*>& casters, IRenderInterface*, SViewport* viewport)
{
    SShadowProject* shadow = SGetShadowProject();
    // With no projector, or with the setting off, no caster is added, so none pile up while
    // shadows are disabled.
    if (!shadow || !SGetEngineCapabilityTable().Current().m_UseDynamicShadow) return;
    // Casters go in first, since FitToCasters can only work on those already added.
    for (SSceneNode* node : casters) shadow->AddCaster(node);
    shadow->FitToCasters();
    shadow->UpdateShadow(viewport);
}

void WorldFinishShadow(IRenderInterface* ri, SViewport* viewport)
{
    SShadowProject* shadow = SGetShadowProject();
    if (!shadow) return;
    // The setting is read again here and guards only the drawing. Casters gathered before it was
    // switched off are still cleared below, so their node pointers do not carry over into a later
    // frame.
    if (SGetEngineCapabilityTable().Current().m_UseDynamicShadow) shadow->Render(ri, viewport);
    shadow->ClearCasters();
}

// Static storage matters: SFillWorldGraphicParts hands out the address of this table, not a copy.
const SSceneShadowHooks s_WorldShadowHooks = {&WorldPrepareShadow, &WorldFinishShadow};

void WorldResetShadowForMapSwitch()
{
    if (SShadowProject* shadow = SGetShadowProject()) shadow->ResetForMapSwitch();
}

bool WorldShadowTargetUnsized()
{
    // Without a projector the answer is false; true needs an existing one whose target width is
    // still 0.
    SShadowProject* shadow = SGetShadowProject();
    return shadow && shadow->m_Target.m_nWidth == 0;
}

const SShadowProjectorHooks s_WorldShadowProjectorHooks = {&WorldResetShadowForMapSwitch, &WorldShadowTargetUnsized};

IPostRenderProcessor* WorldCreatePostRender() { return new SRenderPostProcessor; }

}  // namespace

void SFillWorldGraphicParts(SGraphicParts& parts)
{
    // Only pointers are stored here; no processor or batch is created until these functions are
    // called.
    parts.pfnCreatePostRender = &WorldCreatePostRender;
    parts.pShadowProjector = &s_WorldShadowProjectorHooks;
    parts.pSceneShadow = &s_WorldShadowHooks;
    parts.pSky = SWorldSkyHooks();
    parts.pfnCreateSceneBatches = &WorldCreateSceneBatches;
    parts.pfnDestroySceneBatches = &WorldDestroySceneBatches;
    parts.pfnCurrentCapability = &SWorldCurrentCapability;
    parts.pQuality = SWorldRenderQualityLinks();
}

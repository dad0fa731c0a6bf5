#include "engine/core/scene_batch.h"

namespace {

ISceneBatch* s_SceneBatches[SCENE_BATCH_SLOTS] = {};

}  // namespace

void SSetSceneBatch(int32_t slot, ISceneBatch* batch)
{
    if (slot >= 0 && slot < SCENE_BATCH_SLOTS) s_SceneBatches[slot] = batch;
}

ISceneBatch* SGetSceneBatch(int32_t slot)
{
    return slot >= 0 && slot < SCENE_BATCH_SLOTS ? s_SceneBatches[slot] : nullptr;
}

void SBeginSceneBatches()
{
    for (ISceneBatch* batch : s_SceneBatches)
        if (batch) batch->BeginFrame();
}

void SRenderSceneBatches(IRenderInterface* ri, SViewport* viewport)
{
    for (int32_t i = 0; i < SCENE_BATCH_SLOTS; ++i)
        if (s_SceneBatches[i]) s_SceneBatches[i]->PreRender(ri, viewport, SSceneBatchBuffer(i));
    for (int32_t i = 0; i < SCENE_BATCH_SLOTS; ++i)
        if (s_SceneBatches[i]) s_SceneBatches[i]->Render(ri, viewport, SSceneBatchBuffer(i));
}

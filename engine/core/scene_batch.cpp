/*
 * Walks a scene's slot table, skipping null slots: BeginFrame before the render groups, later one
 * full upload pass and then one draw pass, sharing a buffer per slot.
 */
#include "engine/core/scene_batch.h"

void SBeginSceneBatches(const SSceneBatches& batches)
{
    for (ISceneBatch* batch : batches.pSlots)
        if (batch) batch->BeginFrame();
}

void SRenderSceneBatches(const SSceneBatches& batches, IRenderInterface* ri, SViewport* viewport)
{
    for (int32_t i = 0; i < SCENE_BATCH_SLOTS; ++i)
        if (batches.pSlots[i]) batches.pSlots[i]->PreRender(ri, viewport, SSceneBatchBuffer(i));
    for (int32_t i = 0; i < SCENE_BATCH_SLOTS; ++i)
        if (batches.pSlots[i]) batches.pSlots[i]->Render(ri, viewport, SSceneBatchBuffer(i));
}

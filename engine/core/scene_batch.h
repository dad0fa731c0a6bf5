// The process-wide batches a scene fills while it draws its render groups and draws after them
// (vegetation around static meshes, tree billboards, particle emitters). Their owners install them
// in fixed slots; the scene uploads every batch first, then draws them all, both in slot order.
#pragma once

#include <cstdint>

class IRenderInterface;
class SViewport;

class ISceneBatch {
public:
    // Before the scene draws its render groups.
    virtual void BeginFrame() {}
    // Uploads what the frame collected into the dynamic vertex buffer `buffer`.
    virtual void PreRender(IRenderInterface* ri, SViewport* viewport, int32_t buffer) = 0;
    // Draws what was collected from that buffer and empties the batch for the next frame.
    virtual void Render(IRenderInterface* ri, SViewport* viewport, int32_t buffer) = 0;

protected:
    ~ISceneBatch() = default;
};

// Slots in drawing order.
enum SSceneBatchSlot {
    SCENE_BATCH_TERRAIN_ROSE_A,
    SCENE_BATCH_TREE,
    SCENE_BATCH_MESH_ROSE_1,
    SCENE_BATCH_TERRAIN_ROSE_B,
    SCENE_BATCH_MESH_ROSE_2,
    SCENE_BATCH_EMITTERS,
    SCENE_BATCH_SLOTS
};

// Engine thread. Null empties the slot.
void SSetSceneBatch(int32_t slot, ISceneBatch* batch);
ISceneBatch* SGetSceneBatch(int32_t slot);
// The dynamic vertex buffer of a slot: buffer 0 serves the dynamic streams drawn one at a time.
inline int32_t SSceneBatchBuffer(int32_t slot) { return slot + 1; }
// Every installed batch's BeginFrame, in slot order.
void SBeginSceneBatches();
// Every installed batch's PreRender, then every Render, in slot order.
void SRenderSceneBatches(IRenderInterface* ri, SViewport* viewport);

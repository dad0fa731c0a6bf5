// The batches a scene fills while it draws its render groups and draws after them (vegetation
// around static meshes, tree billboards, particle emitters), in fixed slots of a table the facade's
// scene-batch creator fills and each scene it makes is handed; the scene uploads every batch
// first, then draws them all, both in slot order.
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

// The slots, filled by their owners; an empty slot is skipped. Engine thread.
struct SSceneBatches {
    ISceneBatch* pSlots[SCENE_BATCH_SLOTS] = {};
};

// The dynamic vertex buffer of a slot: buffer 0 serves the dynamic streams drawn one at a time.
inline int32_t SSceneBatchBuffer(int32_t slot) { return slot + 1; }
// Every filled slot's BeginFrame, in slot order.
void SBeginSceneBatches(const SSceneBatches& batches);
// Every filled slot's PreRender, then every Render, in slot order.
void SRenderSceneBatches(const SSceneBatches& batches, IRenderInterface* ri, SViewport* viewport);

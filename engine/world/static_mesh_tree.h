// SStaticMeshTree: the one process-wide batch of tree leaf billboards. Each frame it collects the
// instances that show leaf bills, groups them by bill material, generates camera-facing swaying
// quads with a simple crown shading on the processor, and draws them with one call per material
// (vertex format 17: position, packed colour, texture coordinate).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/scene_batch.h"
#include "engine/core/stream.h"

class SMaterial;
class SStaticMeshInstance;

struct SStaticMeshTreeBucket {
    uint32_t m_Count = 0;  // vertices
    std::vector<SStaticMeshInstance*> m_Instances;  // not counted: they are drawn this frame
    SMaterial* m_Material = nullptr;
};

class SStaticMeshTree : public SVertexStream, public ISceneBatch {
public:
    static constexpr uint32_t STRIDE = 24;
    static constexpr uint32_t VERTICES_PER_BILL = 6;
    static constexpr uint32_t MAX_MATERIALS = 64;
    // A draw never hands the renderer more than its dynamic batch takes (whole bills).
    static constexpr uint32_t CHUNK_VERTICES = 524288 / STRIDE / VERTICES_PER_BILL * VERTICES_PER_BILL;

    SStaticMeshTree();
    ~SStaticMeshTree() override;

    uint64_t GetCacheID() const override { return m_CacheID; }
    uint32_t GetCacheRevision() const override { return m_Revision; }
    uint32_t GetStride() const override { return STRIDE; }
    uint32_t GetDataSize() const override { return m_ChunkCount * STRIDE; }
    uint32_t GetCount() const override { return m_ChunkCount; }
    bool IsDynamic() const override { return false; }
    // Generates the current chunk's billboards (and moves their sway on).
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override;

    // Queues an instance's leaf bills under material, or under its mesh's bill material when
    // material is null. Ignored without bills or material, and past 64 materials.
    void AddInstance(SStaticMeshInstance* instance, SMaterial* material);
    // Records the camera and the time, then uploads the first chunk.
    void PreRender(IRenderInterface* ri, SViewport* viewport, int32_t buffer) override;
    // Draws every chunk, one call per material, then empties the frame.
    void Render(IRenderInterface* ri, SViewport* viewport, int32_t buffer) override;
    void ResetFrames();

    uint32_t GetBucketCount() const { return m_BucketCount; }
    const SStaticMeshTreeBucket& GetBucket(uint32_t i) const { return m_Buckets[i]; }
    uint32_t GetVertexTotal() const { return m_VertexTotal; }
    uint32_t GetByteTotal() const { return m_ByteTotal; }
    // The camera basis the bills face and the time they sway at.
    void SetView(const SVector3& direction, const SVector3& right, const SVector3& up, float time);
    // Chooses the vertices GetData generates: [first, first + count) of the frame.
    void SetChunk(uint32_t first, uint32_t count);

private:
    bool Upload(IRenderInterface* ri, uint32_t first, int32_t buffer);
    void RecordView(SViewport* viewport);

    SStaticMeshTreeBucket m_Buckets[MAX_MATERIALS];
    uint32_t m_BucketCount = 0;
    uint32_t m_VertexTotal = 0;
    uint32_t m_ByteTotal = 0;
    SVector3 m_Direction, m_Right, m_Up;
    float m_Time = 0;
    uint32_t m_ChunkFirst = 0, m_ChunkCount = 0;
    uint32_t m_Uploaded = 0xFFFFFFFFu;
    uint32_t m_Revision = 1;
    uint64_t m_CacheID;
};

// The facade's tree batch; null before it is made. Made into its slot of batches, freed and the
// slot emptied.
SStaticMeshTree* SGetStaticMeshTree();
void SCreateStaticMeshTree(SSceneBatches& batches);
void SDestroyStaticMeshTree(SSceneBatches& batches);

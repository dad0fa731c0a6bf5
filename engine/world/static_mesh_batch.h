// Static-mesh batches: the sections of a map's still instances that share a material and a light
// map, merged into one world-space vertex buffer each; per frame only the visible sections' index
// ranges are gathered and drawn with one call per batch.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/stream.h"

class SMaterial;
class SStaticMeshBatch;
class SStaticMeshInstance;

// Per batch: the elements visible this frame and their view-space bounds.
struct SElementDesc {
    uint32_t m_Count = 0;
    std::vector<uint32_t> m_Elements;
    SBox m_Bounds = MakeInitialBounds();

    static SBox MakeInitialBounds()
    {
        SBox b;
        b.min = SVector3(-0.5f, -0.5f, -0.5f);
        b.max = SVector3(0.5f, 0.5f, 0.5f);
        b.extent = SBox::EXTENT_NULL;
        return b;
    }
};

struct SStaticMeshBatchElement {
    SStaticMeshInstance* m_Instance = nullptr;
    uint32_t m_Section = 0;
    uint32_t m_FirstIndex = 0;
    uint32_t m_TriangleCount = 0;
    uint16_t m_FirstVertex = 0;
    uint16_t m_LastVertex = 0;
};

class SStaticMeshBatchVertexStream : public SVertexStream {
public:
    explicit SStaticMeshBatchVertexStream(SStaticMeshBatch* batch);
    uint64_t GetCacheID() const override { return m_CacheID; }
    uint32_t GetCacheRevision() const override { return m_Revision; }
    uint32_t GetStride() const override { return 40; }
    uint32_t GetDataSize() const override { return m_DataSize; }
    uint32_t GetCount() const override { return m_Count; }
    bool IsDynamic() const override { return false; }
    // Every element's section in world space.
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override;

    SStaticMeshBatch* m_Batch;
    uint32_t m_DataSize = 0;
    uint32_t m_Count = 0;
    uint32_t m_Revision = 1;
    uint64_t m_CacheID;
};

class SStaticMeshBatchIndexBuffer : public SRawIndexStream {
public:
    // Fills the indices once, rebased to the batch's vertices.
    void Build(SStaticMeshBatch* batch);
    uint32_t m_IndexBytes = 0;
    uint32_t m_Built = 0;
};

// The visible elements' index ranges of one frame.
class SLightMapBatchIndexBuffer : public SIndexStream {
public:
    uint64_t GetCacheID() const override { return m_CacheID; }
    uint32_t GetCacheRevision() const override { return m_Revision; }
    uint32_t GetDataSize() const override { return m_Count * 2; }
    uint32_t GetCount() const override { return m_Count; }
    bool IsDynamic() const override { return false; }
    bool GetData(void* dst) const override;
    void SetOffset(uint32_t offset) override { m_Offset = offset; }
    uint32_t GetOffset() const override { return m_Offset; }
    bool IsIndex32() const override { return false; }

    void SetRange(SStaticMeshBatch* batch, const SElementDesc* desc, uint32_t first, uint32_t last);

    uint32_t m_RangeSet = 0;
    SStaticMeshBatch* m_Batch = nullptr;
    const SElementDesc* m_Desc = nullptr;
    uint32_t m_First = 0, m_Last = 0;
    uint32_t m_Count = 0;
    mutable uint32_t m_MaxVertex = 0;
    mutable uint32_t m_MinVertex = 0x7fff;
    uint32_t m_Revision = 1;
    uint64_t m_CacheID = SCACHE_ID_NONE;
    uint32_t m_Offset = 0;
};

class SStaticMeshBatch {
public:
    // A batch takes sections while its vertex data stays below 1 MiB and its vertices fit 16-bit
    // indices.
    static constexpr uint32_t MAX_VERTEX_BYTES = 1048576;
    static constexpr uint32_t MAX_VERTICES = 65536;

    SStaticMeshBatch(SMaterial* material, uint32_t lightMapIndex);
    ~SStaticMeshBatch();
    SStaticMeshBatch(const SStaticMeshBatch&) = delete;
    SStaticMeshBatch& operator=(const SStaticMeshBatch&) = delete;

    // Element index, or -1 for a null instance, an instance without mesh or an empty section.
    int32_t AddElement(SStaticMeshInstance* instance, uint32_t section);
    // Whether a section of that many vertices still fits.
    bool CanTake(uint32_t vertexCount) const;

    SMaterial* m_Material;  // not counted: the instances' meshes hold their materials
    uint32_t m_Disabled = 0;
    uint32_t m_LightMapIndex;
    SLightMapBatchIndexBuffer m_VisibleIndices;
    std::vector<SStaticMeshBatchElement> m_Elements;
    SStaticMeshBatchVertexStream m_VertexStream;
    SStaticMeshBatchIndexBuffer m_IndexBuffer;
};

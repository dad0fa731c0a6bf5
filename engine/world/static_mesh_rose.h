// Rose sets: small vegetation (grass tufts, flowers, bushes) stored with a static-mesh instance,
// groups of bills sharing one material, each bill a star of three upright quads swaying on the GPU.
// Every frame the instances drawn hand their prepared sets to one of two process-wide rose batches,
// which upload and draw them in a few large dynamic draws.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/scene_batch.h"
#include "engine/core/stream.h"

class SArchive;
class SMaterial;
class SStaticMeshInstance;
struct SRoseBill {
    SVector3 m_LocalPosition;  // relative to the owning instance's position
    SVector3 m_WorldPosition;
    SVector3 m_Scale = SVector3(1, 1, 1);
    float m_Stored0[3] = {1, 1, 1};
    float m_Colour[4] = {1, 1, 1, 1};   // red, green, blue, alpha
    float m_Colour2[4] = {1, 1, 1, 1};  // stored only
    float m_Stored1[2] = {0, 0};
    float m_ShaderValue = 0;
    uint32_t m_Reseed = 0;
    float m_Stored2 = 0;
    float m_SwayAngle = 0, m_SwaySpeed = 0, m_SwayPhase = 0;  // radians, per second, radians
    float m_Stored3 = 150.0f, m_Stored4 = 1.0f;
    // The owning set's index in its instance's rose sets (all ones until prepared): an index stays
    // true when the instance's set vector moves.
    uint32_t m_OwnerSet = 0xFFFFFFFFu;
    float m_PixelWidth = 0, m_PixelHeight = 0;
    uint32_t m_PackedColour = 0xFFFFFFFFu;  // 0xAARRGGBB
};

struct SRoseSet {
    std::vector<SRoseBill> m_Bills;
    SMaterial* m_Material = nullptr;  // one reference
    float m_SpeedMax = 0, m_SpeedMin = 0;
    float m_AngleMax = 0, m_AngleMin = 0;  // degrees
    float m_Reserved0 = 1.0f;
    uint32_t m_Prepared = 0;
    uint32_t m_Reserved1 = 0;
    float m_Reserved2 = 1.0f;
    uint32_t m_Reserved3 = 0;
};

// A bill's stream form (26 values). Reading drops the stored sway and marks the bill for reseeding.
void SReadRoseBill(SArchive& archive, SRoseBill& bill);
void SWriteRoseBill(SArchive& archive, const SRoseBill& bill);

// Once per set, when its material is loaded: pixel sizes from the material's texture, packed
// colours, world positions from the instance's position, and fresh sway for bills that need it.
void SPrepareRoseSet(SStaticMeshInstance* instance, SRoseSet* set);

// One material's share of a rose batch in one frame.
struct SStaticMeshRoseBatch {
    SMaterial* m_Material = nullptr;  // not counted: the sets hold their materials
    uint32_t m_Count = 0;  // vertices
    std::vector<const std::vector<SRoseBill>*> m_Bills;
    uint32_t m_Param = 0;
    uint32_t m_Added = 0;
};

// A process-wide rose batch: the sets added during a frame, grouped by material, drawn as
// non-indexed triangle lists of vertex format 15 (76 bytes a vertex, 18 vertices a bill).
class SHWStaticMeshRoseVertexStreamBatch : public SVertexStream, public ISceneBatch {
public:
    static constexpr uint32_t STRIDE = 76;
    static constexpr uint32_t VERTICES_PER_BILL = 18;
    static constexpr uint32_t MAX_MATERIALS = 32;
    static constexpr uint32_t MAX_BYTES = 5242880;
    // A draw never hands the renderer more than its dynamic batch takes (whole bills).
    static constexpr uint32_t CHUNK_VERTICES = 524288 / STRIDE / VERTICES_PER_BILL * VERTICES_PER_BILL;

    explicit SHWStaticMeshRoseVertexStreamBatch(int32_t kind);
    ~SHWStaticMeshRoseVertexStreamBatch() override;

    uint64_t GetCacheID() const override { return m_CacheID; }
    uint32_t GetCacheRevision() const override { return m_Revision; }
    uint32_t GetStride() const override { return STRIDE; }
    uint32_t GetDataSize() const override { return m_ChunkCount * STRIDE; }
    uint32_t GetCount() const override { return m_ChunkCount; }
    bool IsDynamic() const override { return false; }
    // The current chunk's vertices.
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override;

    // Queues a prepared set for this frame; ignored past 32 materials or 5 MB.
    void AddRoseSet(SRoseSet* set);
    void PreRender(IRenderInterface* ri, SViewport* viewport, int32_t buffer) override;
    void Render(IRenderInterface* ri, SViewport* viewport, int32_t buffer) override;
    void ClearAll();

    int32_t GetKind() const { return m_Kind; }
    const std::vector<SStaticMeshRoseBatch>& GetEntries() const { return m_Entries; }
    uint32_t GetVertexTotal() const { return m_VertexTotal; }
    uint32_t GetByteTotal() const { return m_ByteTotal; }
    const SVector3& GetEyePosition() const { return m_EyePosition; }
    float GetTime() const { return m_Time; }

private:
    void SetChunk(uint32_t first, uint32_t count);
    // Uploads chunk `first` into the buffer; false when the renderer refused it.
    bool Upload(IRenderInterface* ri, uint32_t first, int32_t buffer);

    int32_t m_Kind;
    std::vector<SStaticMeshRoseBatch> m_Entries;
    uint32_t m_VertexTotal = 0;
    uint32_t m_ByteTotal = 0;
    int32_t m_Marker = -1;
    SVector3 m_EyePosition;
    float m_Time = 0;
    float m_Distance = 4000.0f;
    // The chunk handed to the renderer: vertices [first, first + count) of the frame.
    uint32_t m_ChunkFirst = 0, m_ChunkCount = 0;
    // The chunk PreRender uploaded, or all ones.
    uint32_t m_Uploaded = 0xFFFFFFFFu;
    uint32_t m_Revision = 1;
    uint64_t m_CacheID;
};

// The two static-mesh rose batches (kind 1 opaque materials, kind 2 blended ones); null before
// the facade has made them.
SHWStaticMeshRoseVertexStreamBatch* SGetStaticMeshRoseBatch(int32_t kind);
// Made and freed with the facade; they take the two static-mesh rose slots of batches.
void SCreateStaticMeshRoseBatches(SSceneBatches& batches);
void SDestroyStaticMeshRoseBatches(SSceneBatches& batches);

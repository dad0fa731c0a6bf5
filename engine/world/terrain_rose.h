// Terrain vegetation: vegetation layers (one material and its sway settings), the instances each
// layer keeps per tile, and the two process-wide terrain rose batches that the visible tiles fill
// every frame. Each instance is a star of three upright quads swaying on the GPU; moving nodes in
// the scene's push grid bend it on the CPU, and it springs back when they leave.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/graphic_object.h"
#include "engine/core/math.h"
#include "engine/core/scene_batch.h"
#include "engine/core/stream.h"

class SArchive;
class SMaterial;
class STerrain;
class STexture;
class SRosebushLayer;

// One vegetation instance: what the file holds, then the state kept at run time.
struct SRosebush {
    SVector3 m_Position;  // terrain-local
    SVector3 m_Scale;
    float m_Stored0[3] = {0, 0, 0};
    uint32_t m_Colour = 0;  // 0xAARRGGBB
    uint32_t m_StoredWords[2] = {0, 0};
    float m_Stored1[2] = {0, 0};
    float m_ShaderValue = 0;
    uint32_t m_Reseed = 1;
    float m_Stored2 = 0;
    float m_SwayAngle = 0;  // radians
    float m_SwaySpeed = 0, m_SwayPhase = 0;
    uint32_t m_RuntimeWords[3] = {0, 0, 0};
    float m_LastUpdate = 0;  // engine time
    uint32_t m_RuntimeWord = 0;
    SRosebushLayer* m_Layer = nullptr;
    float m_PixelWidth = 1.0f, m_PixelHeight = 1.0f;
    uint32_t m_PackedColour = 0x00FFFFFFu;
    float m_BendAngle = 0, m_BendVelocity = 0;  // radians, radians per second
    SVector3 m_BendAxis = SVector3(-1, 0, 0);
    float m_PushStrength = 0;
    SVector3 m_WorldPosition;

    // Run-time state to its defaults and the record marked for fresh sway.
    void Init();
};

// The instances of one vegetation layer on one tile.
struct STileRosebush {
    std::vector<SRosebush> m_Records;
};
// Stream form: u32 count, then 18 values per record.
SOutput& operator<<(SOutput& out, const STileRosebush& tile);
// Reading inside a resource body (the count checked against the bytes left); every record read is
// re-initialised, so it gets fresh sway when its layer is prepared. A count of 0 keeps the list.
bool SReadTileRosebush(SArchive& archive, STileRosebush& tile);

// One vegetation layer's instances per tile, in tile order.
struct STerrainRosebushLayerData {
    std::vector<STileRosebush> m_Tiles;
};

class SRosebushLayer : public SGraphicObject {
    ZNV_DECLARE_CLASS(SRosebushLayer)
public:
    SRosebushLayer() = default;
    ~SRosebushLayer() override;

    void Serialize(SArchive& archive) override;
    uint32_t GetMemBytes() override { return uint32_t(sizeof(*this)); }

    uint32_t m_Enabled = 1;
    uint32_t m_LayerWord1 = 0, m_LayerWord2 = 0, m_LayerWord3 = 0, m_LayerWord4 = 1;
    float m_SwayAngleMax = 3.0f, m_SwayAngleMin = 3.0f;  // degrees
    float m_SwaySpeedMax = 3.0f, m_SwaySpeedMin = 3.0f;
    uint32_t m_LayerWord5 = 5;
    float m_LayerFloat1 = 0, m_LayerFloat2 = 1.0f, m_LayerFloat3 = 0, m_LayerFloat4 = 1.0f;
    float m_LayerFloat5 = 150.0f, m_LayerFloat6 = 60.0f;
    uint32_t m_LayerWord6 = 1;
    float m_LayerFloat7 = 1.0f;
    STexture* m_Material = nullptr;  // one reference
    STerrain* m_Terrain = nullptr;   // not held
    float m_LayerFloat8 = 0;
    uint32_t m_BatchKey = 0;
    float m_LayerFloat9 = 1.0f;
    uint32_t m_Prepared = 0;
    float m_LayerFloat10 = 10.0f;
};

// One queued instance list.
struct SRoseBatchDataPtr {
    STileRosebush* m_Data = nullptr;
    uint32_t m_Count = 0;  // records
    uint32_t m_Level = 1;
};

// One (material, key) share of a batch in one frame.
struct SRoseBatch {
    std::vector<SRoseBatchDataPtr> m_Data;
    SMaterial* m_Material = nullptr;  // not counted: the layers hold it
    uint32_t m_Count = 0;             // vertices
    uint32_t m_Key = 0;
    uint32_t m_Queued = 0;
};

// A terrain rose batch: non-indexed triangle lists of vertex format 15 (76 bytes, 18 vertices an
// instance), one draw per entry, drawn through the renderer's dynamic vertex batch in chunks.
class SHWTerrainRoseBatch : public SVertexStream, public ISceneBatch {
public:
    static constexpr uint32_t STRIDE = 76;
    static constexpr uint32_t VERTICES_PER_INSTANCE = 18;
    static constexpr uint32_t MAX_ENTRIES = 64;
    static constexpr uint32_t MAX_BYTES = 3145728;
    static constexpr uint32_t MAX_VERTICES = 90000;
    // Pushers are looked for only this near the eye (squared).
    static constexpr float PUSH_DISTANCE_SQ = 10240000.0f;
    // A draw never hands the renderer more than its dynamic batch takes (whole instances).
    static constexpr uint32_t CHUNK_VERTICES = 524288 / STRIDE / VERTICES_PER_INSTANCE * VERTICES_PER_INSTANCE;

    SHWTerrainRoseBatch();
    ~SHWTerrainRoseBatch() override;

    uint64_t GetCacheID() const override { return m_CacheID; }
    uint32_t GetCacheRevision() const override { return m_Revision; }
    uint32_t GetStride() const override { return STRIDE; }
    uint32_t GetDataSize() const override { return m_ChunkCount * STRIDE; }
    uint32_t GetCount() const override { return m_ChunkCount; }
    bool IsDynamic() const override { return false; }
    // The current chunk's vertices; bends the instances on the way.
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override;

    // Makes the layer's (material, key) entry current; false (nothing current) past 64 entries.
    bool AddLayer(SRosebushLayer* layer);
    void AddRoseData(STileRosebush* data, uint32_t count, uint32_t level);
    void PreRender(IRenderInterface* ri, SViewport* viewport, int32_t buffer) override;
    void Render(IRenderInterface* ri, SViewport* viewport, int32_t buffer) override;
    void ClearAll();

    const std::vector<SRoseBatch>& GetEntries() const { return m_Entries; }
    uint32_t GetVertexTotal() const { return m_VertexTotal; }
    uint32_t GetByteTotal() const { return m_ByteTotal; }
    // What the bend step reads: the eye and the time of the frame.
    void SetView(const SVector3& eye, float time)
    {
        m_EyePosition = eye;
        m_Time = time;
    }
    void SetChunk(uint32_t first, uint32_t count);

private:
    bool Ready() const;
    void RecordView(SViewport* viewport);
    bool Upload(IRenderInterface* ri, uint32_t first, int32_t buffer);

    std::vector<SRoseBatch> m_Entries;
    int32_t m_Current = -1;
    uint32_t m_VertexTotal = 0;
    uint32_t m_ByteTotal = 0;
    int32_t m_Marker = -1;
    SVector3 m_EyePosition;
    SVector3 m_Forward;
    float m_Time = 0;
    float m_Distance = 4000.0f;
    uint32_t m_ChunkFirst = 0, m_ChunkCount = 0;
    uint32_t m_Uploaded = 0xFFFFFFFFu;
    uint32_t m_Revision = 1;
    uint64_t m_CacheID;
};

// One bend step of an instance over dt seconds with the summed push of the pushers reaching it
// (reached false: none did). Writes the axis and angle the vertices carry.
void SBendRosebush(SRosebush& r, float dt, bool reached, const SVector3& push, SVector3* axis, float* angle);

// Batch A takes opaque materials, B blended ones; null before the facade made them.
SHWTerrainRoseBatch* SGetTerrainRoseBatch(int32_t which);
// Made into the two terrain rose slots of batches; freed and the slots emptied.
void SCreateTerrainRoseBatches(SSceneBatches& batches);
void SDestroyTerrainRoseBatches(SSceneBatches& batches);

// STerrainTile: one square piece of a terrain's grid, the unit of culling, of render passes by
// detail layers, of vegetation storage and of projected textures. Its level of detail is fixed when
// the map is made; its draw index list, stitched to finer neighbours, is built once and kept.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/graphic_object.h"
#include "engine/core/math.h"
#include "engine/core/stream.h"

class STerrain;
class STerrainTile;

// The tile's own vertices at full detail (40 bytes each: position, normal, two coordinate sets);
// only the projector pass draws with them.
class STerrainVertexStream : public SVertexStream {
public:
    STerrainVertexStream();
    uint64_t GetCacheID() const override { return m_CacheID; }
    uint32_t GetCacheRevision() const override { return m_Revision; }
    uint32_t GetStride() const override { return 40; }
    uint32_t GetDataSize() const override { return 40 * GetCount(); }
    uint32_t GetCount() const override;
    bool IsDynamic() const override { return true; }
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override;

    uint32_t m_Revision = 1;
    uint64_t m_CacheID;
    STerrainTile* m_Tile = nullptr;
};

// The tile's own full-detail triangle list over its own vertices: holes and excluded quads left out.
class STerrainIndexStream : public SIndexStream {
public:
    STerrainIndexStream();
    uint64_t GetCacheID() const override { return m_CacheID; }
    uint32_t GetCacheRevision() const override { return m_Revision; }
    uint32_t GetDataSize() const override { return 2 * m_IndexCount; }
    uint32_t GetCount() const override { return m_IndexCount; }
    bool IsDynamic() const override { return false; }
    bool GetData(void* dst) const override;
    void SetOffset(uint32_t offset) override { m_Offset = offset; }
    uint32_t GetOffset() const override { return m_Offset; }
    bool IsIndex32() const override { return false; }

    STerrainTile* m_Tile = nullptr;
    uint32_t m_IndexCount = 0;  // 6 per drawable quad
    uint32_t m_Revision = 1;
    uint64_t m_CacheID;
    uint32_t m_Offset = 0;
};

class STerrainTile : public SGraphicObject {
    ZNV_DECLARE_CLASS(STerrainTile)
public:
    // Stitch key fields: a neighbour of a finer level on that side, and the level difference.
    enum : uint32_t {
        KEY_NEXT_COLUMN = 0x8000000u,
        KEY_PREV_COLUMN = 0x100000u,
        KEY_PREV_ROW = 0x40u,
        KEY_NEXT_ROW = 0x2000u,
        // Levels whose steps still fit the 6-bit difference fields and a 129-vertex block.
        MAX_LOD = 7,
    };

    STerrainTile();
    ~STerrainTile() override;

    void Serialize(SArchive& archive) override;
    // After the terrain has set the owner and the vertex range: layer groups, then the quad count.
    void PostLoad() override;
    // PostLoad from the terrain's own, which has looked at its whole grid once: with `gridSolid`,
    // no quad of it is a hole or excluded, so a tile inside it counts each of its quads unread.
    void PostLoadInGrid(bool gridSolid);
    uint32_t GetMemBytes() override;

    // Cuts the layer ids into passes for a device of that many texture units.
    void BuildLayerGroups(uint32_t units);
    void CountQuads(bool gridSolid = false);
    // The tile's vertex range in its batch vertex stream.
    void ComputeVertexRange();
    uint32_t GetLodKey() const;
    void BuildLodIndices(uint32_t key, std::vector<uint16_t>& list) const;
    const std::vector<uint16_t>& GetLodIndices();
    // Index of grid vertex (x, z) in the tile's batch vertex stream.
    uint32_t BatchVertexIndex(uint32_t x, uint32_t z) const;

    uint32_t m_X = 0, m_Z = 0;
    uint32_t m_Lod = 0;
    uint32_t m_Size = 0;
    STerrain* m_Terrain = nullptr;  // not held
    STerrainTile* m_PrevRow = nullptr;
    STerrainTile* m_NextRow = nullptr;
    STerrainTile* m_NextColumn = nullptr;
    STerrainTile* m_PrevColumn = nullptr;
    std::vector<float> m_StoredFloatsA;
    std::vector<float> m_StoredFloatsB;
    std::vector<uint32_t> m_LayerIds;
    float m_StoredVector[3] = {0, 0, 0};
    SBox m_Box;
    uint16_t m_AllHoles = 0;
    uint16_t m_HasHoles = 0;
    uint32_t m_StoredWord = 0;
    uint32_t m_GroupsBuilt = 0;
    std::vector<std::vector<uint32_t>> m_LayerGroups;
    uint32_t m_BatchIndex = 0;
    uint32_t m_LastVertex = 0;
    uint32_t m_FirstVertex = 0;
    std::vector<uint16_t> m_LodIndices;
    STerrainVertexStream m_VertexStream;
    STerrainIndexStream m_IndexStream;
};

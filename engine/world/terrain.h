// STerrain: the height-field ground of a map, embedded in the map file. A square grid of heights
// and quad flags cut into tiles, painted with detail layers blended through weight maps, carrying
// vegetation layers; drawn in merged passes over a few static vertex blocks.
//
// Grid: N vertices a side; vertex (column j, row i) is i*N + j at (originX + cellX*j,
// heightScale*h/256, originZ - cellZ*i); quad (j, i) is i*(N-1) + j with corners TL = i*N + j,
// TR = TL + 1, BL = TL + N, BR = BL + 1. Quad flag bits: 0 flipped diagonal, 1 hole, 2 excluded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/graphic_object.h"
#include "engine/core/math.h"
#include "engine/core/stream.h"
#include "engine/core/volume.h"
#include "engine/graphic/special_material.h"
#include "engine/world/terrain_rose.h"
#include "engine/world/terrain_tile.h"

// An allocator whose elements made without a value are left for their owner to make: a vector
// sized with it and then written whole (every element placed with its value) is not filled with
// zeroes first.
template <class T>
struct SUnfilledAllocator {
    typedef T value_type;
    SUnfilledAllocator() = default;
    template <class U>
    SUnfilledAllocator(const SUnfilledAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, size_t n) noexcept { std::allocator<T>().deallocate(p, n); }
    template <class U>
    void construct(U*) noexcept {}
    template <class U, class A, class... More>
    void construct(U* p, A&& a, More&&... more)
    {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a), std::forward<More>(more)...);
    }
    template <class U>
    bool operator==(const SUnfilledAllocator<U>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const SUnfilledAllocator<U>&) const noexcept { return false; }
};

class IRenderInterface;
class STexture;
class SViewport;
class STerrain;

// One painted ground texture and its coverage.
class STerrainDetailLayer : public SGraphicObject {
    ZNV_DECLARE_CLASS(STerrainDetailLayer)
public:
    STerrainDetailLayer();
    ~STerrainDetailLayer() override;

    void Serialize(SArchive& archive) override;
    // Keeps the alpha map's texels in memory and marks it loaded.
    void PostLoad() override;
    uint32_t GetMemBytes() override;
    // The byte of level 0 of the weight map (or the alpha map) at the clamped texel; 0 without data.
    uint8_t SampleMap(uint32_t column, uint32_t row, bool useAlpha) const;

    STexture* m_DetailTexture = nullptr;  // one reference
    STexture* m_AlphaMap = nullptr;       // owned; gone once the weight maps are built
    STexture* m_WeightMap = nullptr;      // owned
    float m_TilingU = 10.0f;
    float m_TilingV = 10.0f;
    STerrain* m_Terrain = nullptr;  // not held
    float m_Rotation = 0.0f;        // degrees
};

// The vertices of one block of at most 129 x 129 grid vertices (vertex format 14).
class STerrainBatchVertexStream : public SVertexStream {
public:
    STerrainBatchVertexStream(STerrain* terrain, uint32_t firstColumn, uint32_t firstRow, uint32_t lastColumn,
                              uint32_t lastRow);
    ~STerrainBatchVertexStream() override;

    uint64_t GetCacheID() const override { return m_CacheID; }
    uint32_t GetCacheRevision() const override { return m_Revision; }
    uint32_t GetStride() const override { return 40; }
    uint32_t GetDataSize() const override { return 40 * GetCount(); }
    uint32_t GetCount() const override;
    bool IsDynamic() const override { return false; }
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override;

    STerrain* m_Terrain;
    uint32_t m_FirstColumn, m_FirstRow, m_LastColumn, m_LastRow;
    uint32_t m_Revision = 1;
    uint64_t m_CacheID;
};

// Every non-hole quad of the whole grid, for the single-layer draw of small terrains.
class STerrainBatchFullIndexStream : public SIndexStream {
public:
    STerrainBatchFullIndexStream();
    uint64_t GetCacheID() const override { return m_CacheID; }
    uint32_t GetCacheRevision() const override { return m_Revision; }
    uint32_t GetDataSize() const override { return 2 * GetCount(); }
    uint32_t GetCount() const override;
    bool IsDynamic() const override { return false; }
    // Writes the list and counts its triangles.
    bool GetData(void* dst) const override;
    void SetOffset(uint32_t offset) override { m_Offset = offset; }
    uint32_t GetOffset() const override { return m_Offset; }
    // Triangles of the list, counted without writing it.
    uint32_t CountTriangles() const;

    STerrain* m_Terrain = nullptr;
    uint32_t m_Revision = 1;
    uint64_t m_CacheID;
    uint32_t m_Offset = 0;
    mutable uint32_t m_TriangleCount = 0;
};

// One layer group of one visible tile in one frame.
struct STerrainRenderPass {
    uint32_t m_First = 0;
    const std::vector<uint32_t>* m_Group = nullptr;
    STerrainBatchVertexStream* m_Stream = nullptr;
    float m_Distance = 0.0f;
    STerrainTile* m_Tile = nullptr;
    const std::vector<uint16_t>* m_Indices = nullptr;
    uint32_t m_LowestVertex = 0;
    uint32_t m_HighestVertex = 0;

    // Same layer set: both without a group, or equal groups.
    bool CMPWidthPass(const STerrainRenderPass& other) const;
};

// Strict order of passes: stream, first passes first, group length, group ids, whole-unit distance.
bool ComparePasses(const STerrainRenderPass* a, const STerrainRenderPass* b);

// The indices of the passes merged into one draw; a pass too large for what is left of the
// renderer's dynamic index batch is taken in pieces of whole triangles.
class STerrainBatchIndexStream : public SIndexStream {
public:
    struct Piece {
        const STerrainRenderPass* pass;
        uint32_t first, count;  // indices of the pass's list
    };

    uint64_t GetCacheID() const override { return 0; }
    uint32_t GetCacheRevision() const override { return m_Revision; }
    uint32_t GetDataSize() const override { return 2 * GetCount(); }
    uint32_t GetCount() const override { return 3 * m_TriangleCount; }
    bool IsDynamic() const override { return false; }
    bool GetData(void* dst) const override;
    void SetOffset(uint32_t offset) override { m_Offset = offset; }
    uint32_t GetOffset() const override { return m_Offset; }

    void Reset();
    void AddRenderPass(const STerrainRenderPass* pass);
    void AddPiece(const STerrainRenderPass* pass, uint32_t first, uint32_t count);

    uint32_t m_Offset = 0;
    std::vector<Piece> m_Passes;
    uint32_t m_PassCount = 0;
    uint32_t m_LowestVertex = 0x7FFFFFFFu;
    uint32_t m_HighestVertex = 0;
    uint32_t m_TriangleCount = 0;
    uint32_t m_Revision = 1;
};

struct STerrainBatchDesc {
    STerrainBatchDesc();
    STerrainBatchDesc(const STerrainBatchDesc&) = delete;
    STerrainBatchDesc& operator=(const STerrainBatchDesc&) = delete;

    STerrainBatchIndexStream m_Indices;
    STerrainBatchVertexStream* m_Stream = nullptr;
    STerrainMaterial m_Material;
    SBitmapMaterial* m_LightMap = nullptr;
};

class STerrain : public SVolume {
    ZNV_DECLARE_CLASS(STerrain)
public:
    // Vertices a side of one batch vertex block, and the grid size a single draw list may take.
    enum : uint32_t { BLOCK = 129, SINGLE_LAYER_MAX_GRID = 64 };
    // The renderer's dynamic index batch takes at most this many bytes per upload.
    static constexpr uint32_t INDEX_BATCH_BYTES = 131072;
    // Viewport pass flags.
    static constexpr uint32_t VIEW_VEGETATION = 0x10;
    static constexpr uint32_t VIEW_PROJECTORS = 0x100000;

    STerrain();
    ~STerrain() override;

    void Serialize(SArchive& archive) override;
    void PostLoad() override;
    // Only swaying vegetation (or a fade) moves a loaded terrain by itself.
    bool IsAnimating() const override;
    bool RaisesEvents() const override { return false; }
    uint32_t GetMemBytes() override;
    void Render(IRenderInterface* ri, SViewport* viewport) override;
    int GetRenderGroup() const override { return 1; }
    int LineCheck(const SVector3& start, const SVector3& end, uint32_t flags, SVector3* hitPoint,
                  float* distance) override;
    bool CanPick(uint32_t pickFlags) override { return SVolume::CanPick(pickFlags) || (pickFlags & 0x1) != 0; }

    SVector3 GetVertexPosition(uint32_t column, uint32_t row) const;
    void GetGridUV(uint32_t column, uint32_t row, float* u, float* v) const;
    // Inline: the tiles and the index streams ask for every quad at load.
    uint8_t QuadFlags(uint32_t column, uint32_t row) const
    {
        if (m_GridSize < 2) return 0;
        const size_t i = size_t(row) * (m_GridSize - 1) + column;
        return i < m_QuadFlags.size() ? m_QuadFlags[i] : 0;
    }
    bool IsQuadFlipped(uint32_t column, uint32_t row) const { return (QuadFlags(column, row) & 1) != 0; }
    bool IsQuadSolid(uint32_t column, uint32_t row) const { return (QuadFlags(column, row) & 2) == 0; }
    bool IsQuadExcluded(uint32_t column, uint32_t row) const { return (QuadFlags(column, row) & 4) != 0; }
    // The sound name of the strongest ground layer at a world point that has one, else empty.
    std::string GetSurfaceSound(const SVector3& point) override;
    // Terrains report no surface kind.
    int GetSurfaceKind(const SVector3& point);

    void BuildPositions();
    // Every vertex's normal, from the positions (zero normals when they do not fill the grid).
    void BuildNormals();
    // Engine thread: the normals of the vertices from (c0, r0) to (c1, r1) are in m_Normals. They
    // are made a block of 128 by 128 quads at a time, the first time a vertex of the block is asked
    // for (its draw's vertex stream), the same bytes BuildNormals gives: a map's load makes none,
    // and the blocks never drawn cost nothing.
    void EnsureNormals(uint32_t c0, uint32_t r0, uint32_t c1, uint32_t r1) const;
    // The quads of the rectangle of `columns` by `rows` quads at (column, row) whose flags (as
    // QuadFlags reads them) share no bit with mask.
    uint32_t CountQuadsWithout(uint8_t mask, uint32_t column, uint32_t row, uint32_t columns, uint32_t rows) const;
    // The layers' weights (null where a layer has none; the base layer's first, full, the others
    // their coverage) once each covering layer (in `covering`, in order) has cut the weights of
    // every layer before it (WeighUnder) and, where the weights sum to less than full at a texel,
    // the base layer has taken the rest. One pass over the texels; a run of them that no layer
    // covers is passed over.
    static void WeighLayers(const std::vector<uint8_t*>& layers, const std::vector<size_t>& covering, size_t texels);
    // What is left of an earlier layer's weights under a later layer's coverage: each weight times
    // 1 - coverage / 255 in floating point, cut to a byte.
    static void WeighUnder(uint8_t* weights, const uint8_t* cover, size_t texels);
    void LinkTiles();
    void LinkLayers();
    void BuildWeightMaps();
    void BuildBatchStreams();
    void ReleaseTiles();
    void ReleaseLayers();
    void FreeBatchStreams();

    void RenderSingleLayer(IRenderInterface* ri);
    void RenderProjectors(STerrainTile* tile, IRenderInterface* ri, SViewport* viewport);
    void RenderRosebushes(IRenderInterface* ri, SViewport* viewport, const uint32_t* visible, uint32_t count);
    void UpdateRosebushLayer(uint32_t layer);

    // The light-map texture of the map whose scene holds this terrain, or null.
    SBitmapMaterial* FindLightMapTexture();

    std::vector<int16_t> m_Heights;
    uint32_t m_TileSize = 0;
    uint32_t m_GridSize = 0;
    float m_CellSizeX = 0, m_HeightScale = 0, m_CellSizeZ = 0, m_OriginX = 0, m_OriginZ = 0;
    // Every element placed by BuildPositions.
    std::vector<SVector3, SUnfilledAllocator<SVector3>> m_Positions;
    // Made by EnsureNormals or BuildNormals: empty after a read until a vertex is asked for.
    mutable std::vector<SVector3, SUnfilledAllocator<SVector3>> m_Normals;
    uint32_t m_Reserved0 = 0;
    std::vector<STerrainTile*> m_Tiles;  // owned
    uint32_t m_TilesPerSide = 0;
    float m_Reserved1 = 768.0f, m_Reserved2 = 80.0f;
    std::vector<uint8_t> m_QuadFlags;
    uint32_t m_Reserved3 = 1;
    std::vector<SRosebushLayer*> m_RosebushLayers;  // owned
    std::vector<STerrainRosebushLayerData> m_RosebushData;
    float m_Reserved4 = 0;
    std::vector<STerrainDetailLayer*> m_DetailLayers;  // owned
    float m_Reserved5 = 80.0f;
    uint32_t m_Reserved6 = 0, m_Reserved7 = 0, m_Reserved8 = 0, m_Reserved9 = 0, m_Reserved10 = 0;
    uint32_t m_WeightMapsBuilt = 0;
    std::vector<STerrainBatchVertexStream*> m_BatchStreams;  // owned
    std::vector<STerrainRenderPass> m_RenderPasses;
    uint32_t m_LastRosebushFrame = 0xFFFFFFFFu;
    STerrainBatchFullIndexStream m_FullIndexStream;

private:
    // The header, the grid and the tiles agree; logs and marks the read damaged when not.
    bool CheckGrid();
    void DrawBatches(IRenderInterface* ri, std::vector<const STerrainRenderPass*>& sorted);
    // The normals of the vertices from (c0, r0) to (c1, r1) into m_Normals, sized for the grid.
    void MakeNormals(uint32_t c0, uint32_t r0, uint32_t c1, uint32_t r1) const;

    // Per block of normals (row by row): 1 once made.
    mutable std::vector<uint8_t> m_NormalBlocks;
};

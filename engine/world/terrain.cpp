// The terrain resource: its body with the checks that keep the grid, the flags and the tiles in
// step, post-load linking, weight maps, the segment test and the ground sound (positions and
// normals: terrain_grid.cpp).
#include "engine/world/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/collision_epoch.h"
#include "engine/core/graphic_log.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/iadapter.h"
#include "engine/graphic/texture.h"

// Loads and saves a terrain, prepares it for drawing and answers segment and ground-sound queries.
// Serialize reads the body, lets CheckGrid compare the counts and tile placements with the grid
// size, and builds positions only for a grid that passes. PostLoad then links tiles and layers,
// readies the tiles, turns the layers' alpha maps into weight maps and builds the batch streams.
// GetSurfaceSound reads those weight maps and LineCheck the positions and tile boxes, both after
// moving their input into local space. Rows run towards negative z throughout.
ZNV_IMPLEMENT_CLASS(STerrain)
ZNV_IMPLEMENT_CLASS(STerrainDetailLayer)

namespace {

enum { TERRAIN_VERSION_OLD_BLOCK = 318 };
// Weight maps: one byte a texel, grey (the renderer multiplies the layer by it), clamped.
constexpr uint32_t WEIGHT_FORMAT = 9;
constexpr uint32_t WEIGHT_ADDRESS = 3;
// Largest grid accepted: 32 blocks a side.
constexpr uint32_t TERRAIN_MAX_GRID = 128 * 32 + 1;

bool TerrainReadCount(SArchive& ar, uint32_t& count, uint32_t bytesEach, const char* what)
{
    if (!SArRead(ar, count)) return false;
    // The count is held against the bytes left before anything is allocated for it: with 100 bytes
    // left and 4 bytes each, 25 passes and 26 fails. Dividing, rather than multiplying the count,
    // cannot overflow. A bytesEach of 0 skips the test.
    if (bytesEach != 0 && count > SArLeft(ar) / bytesEach) {
        SArFail(what);
        return false;
    }
    return true;
}

// Reads count embedded objects of class desc; others become empty slots.
template <class T>
void TerrainReadObjects(SArchive& ar, std::vector<T*>& out, const char* what)
{
    uint32_t count = 0;
    if (!TerrainReadCount(ar, count, 4, what)) return;
    // The slots start null, so a read that fails halfway leaves a vector the release methods can
    // still walk.
    out.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        SGraphicObject* object = nullptr;
        SReadEmbeddedObject(ar, &object);
        if (object && object->IsKindOf(T::StaticClass()))
            out[i] = static_cast<T*>(object);
        else if (object)
            object->Release();
        if (SArFailed()) return;
    }
}

template <class T>
void TerrainWriteObjects(SArchive& ar, const std::vector<T*>& objects)
{
    // Empty slots count too, which keeps the objects after them at their index when read back.
    ar << uint32_t(objects.size());
    for (T* o : objects) SWriteEmbeddedObject(ar, o);
}

SVector3 TerrainTransform(const SVector3& p, const SMatrix4& m)
{
    // A point has w = 1, so the matrix's translation applies. The division by w is needed just for
    // a matrix that changes w, and a w of 0 is left undivided.
    const SVector4 v = SVector4(p, 1.0f).Transform(m);
    return v.w != 0.0f && v.w != 1.0f ? SVector3(v.x / v.w, v.y / v.w, v.z / v.w) : SVector3(v.x, v.y, v.z);
}

// n of unit length; (0, 0, 0) when it is too short to have a direction.
inline SVector3 TerrainNormalised(const SVector3& n)
{
    const float len = n.Length();
    return len < 1e-8f ? SVector3(0, 0, 0) : n * (1.0f / len);
}

SVector3 TerrainTriangleNormal(const SVector3& a, const SVector3& b, const SVector3& c)
{
    // The order of the corners decides which side the normal points to. A triangle without area
    // gives (0, 0, 0), which the segment test then rejects.
    return TerrainNormalised((b - a).Cross(c - a));
}

void TerrainMarkLoaded(STexture* t)
{
    if (t) t->FileOverlapAsynComplete(nullptr, 1);
}

}  // namespace

// ---- Detail layer --------------------------------------------------------------------------------

STerrainDetailLayer::STerrainDetailLayer() = default;

STerrainDetailLayer::~STerrainDetailLayer()
{
    // Each non-null pointer holds one reference, given back here.
    for (STexture** t : {&m_WeightMap, &m_AlphaMap, &m_DetailTexture})
        if (*t) {
            (*t)->Release();
            *t = nullptr;
        }
}

void STerrainDetailLayer::Serialize(SArchive& ar)
{
    if (ar.IsStoring()) {
        SWriteEmbeddedObject(ar, m_AlphaMap);
        SWriteObjectRef(ar, m_DetailTexture);
        ar << m_TilingU << m_TilingV << m_Rotation;
        return;
    }
    // The alpha map is stored inside the layer, the detail texture as a reference. An object of
    // another class is released and leaves the layer without an alpha map, which BuildWeightMaps
    // takes as no coverage for a layer above the first.
    SGraphicObject* alpha = nullptr;
    SReadEmbeddedObject(ar, &alpha);
    if (m_AlphaMap) m_AlphaMap->Release();
    m_AlphaMap = nullptr;
    if (alpha && alpha->IsKindOf(STexture::StaticClass()))
        m_AlphaMap = static_cast<STexture*>(alpha);
    else if (alpha)
        alpha->Release();
    if (SArFailed()) return;
    // The new reference is read before the old one is released, so reading the same texture again
    // does not free it in between.
    STexture* detail = SReadObjectRefOf<STexture>(ar);
    if (m_DetailTexture) m_DetailTexture->Release();
    m_DetailTexture = detail;
    SArRead(ar, m_TilingU);
    SArRead(ar, m_TilingV);
    SArRead(ar, m_Rotation);
}

void STerrainDetailLayer::PostLoad()
{
    if (!m_AlphaMap) return;
    m_AlphaMap->SetFrame(true);  // its texels stay in memory for the weight maps
    TerrainMarkLoaded(m_AlphaMap);
}

uint32_t STerrainDetailLayer::GetMemBytes()
{
    // The detail texture is left out, being held by reference and not stored in the layer.
    return uint32_t(sizeof(*this)) + (m_AlphaMap ? m_AlphaMap->GetMemBytes() : 0) +
           (m_WeightMap ? m_WeightMap->GetMemBytes() : 0);
}

uint8_t STerrainDetailLayer::SampleMap(uint32_t column, uint32_t row, bool useAlpha) const
{
    const STexture* t = useAlpha ? m_AlphaMap : m_WeightMap;
    if (!t || t->m_Mips.empty()) return 0;
    const STextureData& level = t->m_Mips[0];
    if (level.width == 0 || level.height == 0) return 0;
    // Positions past the edge take the nearest edge texel, one byte each, row by row: in a map 128
    // wide, column 5 of row 2 is byte 261. A missing map or a short byte array reads as 0.
    const size_t i = size_t(std::min(row, level.height - 1)) * level.width + std::min(column, level.width - 1);
    return i < level.bytes.size() ? level.bytes[i] : 0;
}

// ---- Terrain: body -------------------------------------------------------------------------------

STerrain::STerrain()
{
    SetHasBounds(true);
    m_FullIndexStream.m_Terrain = this;
}

STerrain::~STerrain()
{
    ReleaseTiles();
    ReleaseLayers();
}

void STerrain::Serialize(SArchive& ar)
{
    SVolume::Serialize(ar);
    if (ar.IsStoring()) {
        // This order is the stream format and must match the reading below, including m_Reserved4,
        // which comes after m_Reserved10.
        ar << m_TileSize << m_GridSize << m_CellSizeX << m_HeightScale << m_CellSizeZ << m_OriginX << m_OriginZ
           << m_Reserved0 << m_TilesPerSide << m_Reserved1 << m_Reserved2 << m_Reserved3 << m_Reserved5 << m_Reserved6
           << m_Reserved7 << m_Reserved8 << m_Reserved9 << m_Reserved10 << m_Reserved4;
        ar << uint32_t(m_RosebushData.size());
        for (const STerrainRosebushLayerData& layer : m_RosebushData) {
            ar << uint32_t(layer.m_Tiles.size());
            for (const STileRosebush& tile : layer.m_Tiles) ar << tile;
        }
        ar << uint32_t(m_QuadFlags.size());
        if (!m_QuadFlags.empty()) ar.Write(reinterpret_cast<const char*>(m_QuadFlags.data()), uint32_t(m_QuadFlags.size()));
        ar << uint32_t(m_Heights.size());
        // Written low byte first on any machine: 300 is 0x012C and goes out as 2C 01.
        std::vector<char> bytes(2 * m_Heights.size());
        for (size_t i = 0; i < m_Heights.size(); ++i) {
            const uint16_t h = uint16_t(m_Heights[i]);
            bytes[2 * i] = char(h & 0xFF);
            bytes[2 * i + 1] = char(h >> 8);
        }
        if (!bytes.empty()) ar.Write(bytes.data(), uint32_t(bytes.size()));
        TerrainWriteObjects(ar, m_Tiles);
        TerrainWriteObjects(ar, m_DetailLayers);
        TerrainWriteObjects(ar, m_RosebushLayers);
        return;
    }

    // Loading over an already filled terrain gives up its tiles, layers and batch streams first;
    // the reads below replace the vectors without releasing what they held.
    ReleaseTiles();
    ReleaseLayers();
    for (uint32_t* w : {&m_TileSize, &m_GridSize}) SArRead(ar, *w);
    for (float* f : {&m_CellSizeX, &m_HeightScale, &m_CellSizeZ, &m_OriginX, &m_OriginZ}) SArRead(ar, *f);
    SArRead(ar, m_Reserved0);
    SArRead(ar, m_TilesPerSide);
    SArRead(ar, m_Reserved1);
    SArRead(ar, m_Reserved2);
    SArRead(ar, m_Reserved3);
    SArRead(ar, m_Reserved5);
    for (uint32_t* w : {&m_Reserved6, &m_Reserved7, &m_Reserved8, &m_Reserved9, &m_Reserved10}) SArRead(ar, *w);
    SArRead(ar, m_Reserved4);

    uint32_t layers = 0;
    // Four bytes is the least a layer can take, as each begins with its own tile count.
    if (!TerrainReadCount(ar, layers, 4, "Terrain Vegetation Layer Count")) return;
    m_RosebushData.assign(layers, STerrainRosebushLayerData());
    for (STerrainRosebushLayerData& layer : m_RosebushData) {
        uint32_t tiles = 0;
        if (!TerrainReadCount(ar, tiles, 4, "Terrain Vegetation Tile Count")) return;
        layer.m_Tiles.assign(tiles, STileRosebush());
        for (STileRosebush& tile : layer.m_Tiles)
            if (!SReadTileRosebush(ar, tile)) return;
    }

    uint32_t count = 0;
    std::vector<uint8_t> bytes;
    if (!TerrainReadCount(ar, count, 1, "Terrain Quad Flag Count") || !SArReadBytes(ar, bytes, count)) return;
    m_QuadFlags.swap(bytes);
    if (!TerrainReadCount(ar, count, 2, "Terrain Height Count") || !SArReadArray(ar, m_Heights, count)) return;
    // Older bodies carry one more block here. Its bytes are read and dropped so that the tile
    // count after it is found at the right place.
    if (ar.Version() < TERRAIN_VERSION_OLD_BLOCK) {
        if (!TerrainReadCount(ar, count, 1, "Terrain Old Block") || !SArReadBytes(ar, bytes, count)) return;
    }
    TerrainReadObjects(ar, m_Tiles, "Terrain Tile Count");
    if (SArFailed()) return;
    TerrainReadObjects(ar, m_DetailLayers, "Terrain Detail Layer Count");
    if (SArFailed()) return;
    TerrainReadObjects(ar, m_RosebushLayers, "Terrain Vegetation Layer Count");
    // The grid is checked once everything is read, because the rules compare the arrays with each
    // other. A grid that fails gets no new positions.
    if (SArFailed() || !CheckGrid()) return;
    BuildPositions();
    // The normals wait for the first draw of their block.
    m_Normals.clear();
    m_NormalBlocks.clear();
}

bool STerrain::CheckGrid()
{
    const uint32_t n = m_GridSize;
    const char* fault = nullptr;
    // A grid of n vertices a side has n - 1 quads a side: 129 gives 16641 heights and 16384 flags.
    // Products are taken in 64 bits, since 65536 tiles a side would wrap to 0 in 32 bits and match
    // an empty tile list. A grid size of 0 passes when the arrays are empty.
    const uint64_t quads = n > 1 ? uint64_t(n - 1) * (n - 1) : 0;
    if (n > TERRAIN_MAX_GRID)
        fault = "Grid Too Large";
    else if (n > BLOCK && (n - 1) % 128 != 0)
        fault = "Grid Not Made Of Whole Blocks";
    else if (m_Heights.size() != uint64_t(n) * n)
        fault = "Height Count";
    else if (m_QuadFlags.size() != quads)
        fault = "Quad Flag Count";
    else if (m_Tiles.size() != uint64_t(m_TilesPerSide) * m_TilesPerSide)
        fault = "Tile Count";
    else if (!m_Tiles.empty() && (m_TileSize < 2 || 128 % (m_TileSize - 1) != 0))
        fault = "Tile Size";
    // Runs just when the tests above found nothing, so with tiles present m_TileSize - 1 is not
    // zero and can divide.
    for (size_t i = 0; !fault && i < m_Tiles.size(); ++i) {
        const STerrainTile* t = m_Tiles[i];
        if (!t) continue;
        const uint32_t q = m_TileSize - 1;
        // Tiles share their border vertices, so they start at multiples of size - 1 and must end
        // inside the grid: size 17 in a grid of 129 allows starts 0, 16 and so on to 112. The
        // level's step must divide the tile's quads, and the level is bounded before it is used as
        // a shift.
        if (t->m_Size != m_TileSize || t->m_X % q != 0 || t->m_Z % q != 0 || uint64_t(t->m_X) + t->m_Size > n ||
            uint64_t(t->m_Z) + t->m_Size > n || t->m_Lod > STerrainTile::MAX_LOD || q % (1u << t->m_Lod) != 0)
            fault = "Tile Placement";
    }
    if (!fault) return true;
    SGraphicLogLine() << "Warning: Terrain " << GetName() << " " << fault;
    SArFail("Terrain Grid");
    return false;
}

// ---- Grid ----------------------------------------------------------------------------------------

SVector3 STerrain::GetVertexPosition(uint32_t column, uint32_t row) const
{
    const size_t i = size_t(row) * m_GridSize + column;
    // Uses the built positions when there are any, else works the point out from the raw height.
    // Heights are in 1/256 units: raw 512 with a height scale of 1 is 2.0. An index without a
    // height lies at 0.
    if (i < m_Positions.size()) return m_Positions[i];
    const float h = i < m_Heights.size() ? float(m_Heights[i]) : 0.0f;
    return SVector3(m_OriginX + m_CellSizeX * float(column), m_HeightScale * h / 256.0f,
                    m_OriginZ - m_CellSizeZ * float(row));
}

void STerrain::GetGridUV(uint32_t column, uint32_t row, float* u, float* v) const
{
    // Runs from 0 at the first vertex to 1 at the last: column 64 of a 129 grid is 0.5. The
    // fallback to 1 avoids dividing by zero in a grid of one vertex.
    const float d = m_GridSize > 1 ? float(m_GridSize - 1) : 1.0f;
    *u = float(column) / d;
    *v = float(row) / d;
}

// ---- Post-load -----------------------------------------------------------------------------------

void STerrain::PostLoad()
{
    SVolume::PostLoad();
    LinkTiles();
    LinkLayers();
    // Most grids have no hole and no excluded quad: one look at every flag answers for each tile.
    const uint32_t side = m_GridSize > 1 ? m_GridSize - 1 : 0;
    // The size is compared first, so the count over the whole grid does not run past the flags.
    // The result spares each tile its own look.
    const bool solid = !m_Tiles.empty() && side > 0 && m_QuadFlags.size() == size_t(side) * side &&
                       CountQuadsWithout(6, 0, 0, side, side) == side * side;
    for (STerrainTile* tile : m_Tiles) {
        if (!tile) continue;
        // The tile gets its terrain and its vertex range before its own post-load step runs.
        tile->m_Terrain = this;
        tile->ComputeVertexRange();
        tile->PostLoadInGrid(solid);
    }
    BuildWeightMaps();
    BuildBatchStreams();
    // Its tiles' boxes, which a line check tests, are new.
    SBumpCollisionEpoch();
}

void STerrain::LinkTiles()
{
    const uint32_t side = m_TilesPerSide;
    // A list that does not match the side count is left unlinked, as the indices below would be
    // wrong.
    if (m_Tiles.size() != size_t(side) * side) return;
    for (uint32_t i = 0; i < side; ++i)
        for (uint32_t j = 0; j < side; ++j) {
            STerrainTile* t = m_Tiles[size_t(i) * side + j];
            if (!t) continue;
            // Each pair is linked both ways from its earlier tile, so looking right and down is
            // enough: with 4 tiles a side, tile 5 links to 6 and 9. An empty slot leaves its
            // neighbours' links as they were.
            if (j + 1 < side)
                if (STerrainTile* next = m_Tiles[size_t(i) * side + j + 1]) {
                    t->m_NextColumn = next;
                    next->m_PrevColumn = t;
                }
            if (i + 1 < side)
                if (STerrainTile* next = m_Tiles[size_t(i + 1) * side + j]) {
                    t->m_NextRow = next;
                    next->m_PrevRow = t;
                }
        }
}

void STerrain::LinkLayers()
{
    for (STerrainDetailLayer* layer : m_DetailLayers) {
        if (!layer) continue;
        layer->m_Terrain = this;
        TerrainMarkLoaded(layer->m_AlphaMap);
    }
    for (SRosebushLayer* layer : m_RosebushLayers)
        if (layer) layer->m_Terrain = this;
}

void STerrain::BuildWeightMaps()
{
    if (m_WeightMapsBuilt || m_DetailLayers.empty() || m_GridSize < 2) return;
    // Set before the work, so this runs once even when a texture cannot be made. A second run
    // would find the alpha maps already released.
    m_WeightMapsBuilt = 1;
    const uint32_t side = m_GridSize - 1;
    const size_t texels = size_t(side) * side;
    for (STerrainDetailLayer* layer : m_DetailLayers) {
        if (!layer || layer->m_WeightMap) continue;
        SObject* object = SCRuntime::CreateObject(&ZNV_RUNTIME_CLASS(STexture));
        STexture* map = object && object->IsKindOf(STexture::StaticClass()) ? static_cast<STexture*>(object) : nullptr;
        if (!map) {
            if (object) object->Release();
            SGraphicLogLine() << "Warning: Create Weight Map Failed In Terrain " << GetName();
            return;
        }
        // One texel a quad, not a vertex: a 129 grid gets a 128 map.
        map->m_nWidth = map->m_nHeight = side;
        map->m_nMipCount = 1;
        map->m_nPixelFormat = WEIGHT_FORMAT;
        map->m_nAddressU = map->m_nAddressV = WEIGHT_ADDRESS;
        map->SetFrame(true);  // the texels stay for the ground-sound query
        // The level's texels are written once, below, as each layer's weights.
        map->m_Mips.assign(1, STextureData());
        map->m_Mips[0].width = map->m_Mips[0].height = side;
        layer->m_WeightMap = map;
    }
    // Each layer's weights, sized to the grid's quads: a layer without a full alpha map covers
    // nothing. A layer's weights start as its coverage; an alpha map of exactly the grid's texels
    // hands its bytes over (it is freed below), any other is copied.
    const size_t count = m_DetailLayers.size();
    // Holds pointers straight into the weight maps' byte vectors, so none of these may be resized
    // before WeighLayers is done. A layer without a weight map keeps a null entry.
    std::vector<uint8_t*> layers(count, nullptr);
    std::vector<size_t> covering;
    for (size_t k = 0; k < count; ++k) {
        STerrainDetailLayer* l = m_DetailLayers[k];
        if (!l || !l->m_WeightMap || l->m_WeightMap->m_Mips.empty()) continue;
        std::vector<uint8_t>& w = l->m_WeightMap->m_Mips[0].bytes;
        STexture* alpha = l->m_AlphaMap;
        // The first layer is the ground under the others: it starts at 255 everywhere, its alpha
        // map is not looked at, and it is not listed as covering. The others need at least one
        // byte for each quad.
        const bool covered = k > 0 && alpha && !alpha->m_Mips.empty() && alpha->m_Mips[0].bytes.size() >= texels;
        if (covered && alpha->m_Mips[0].bytes.size() == texels) {
            w.swap(alpha->m_Mips[0].bytes);
        } else if (covered) {
            w.assign(alpha->m_Mips[0].bytes.begin(), alpha->m_Mips[0].bytes.begin() + long(texels));
        } else {
            w.assign(texels, uint8_t(k == 0 ? 255 : 0));
        }
        layers[k] = w.data();
        if (covered) covering.push_back(k);
    }
    WeighLayers(layers, covering, texels);
    for (STerrainDetailLayer* layer : m_DetailLayers)
        if (layer) TerrainMarkLoaded(layer->m_WeightMap);
    // Comes last, because the weights above were swapped or copied out of these maps. The frame
    // flag that kept their texels in memory is cleared before the data is freed.
    for (STerrainDetailLayer* layer : m_DetailLayers) {
        if (!layer || !layer->m_AlphaMap) continue;
        layer->m_AlphaMap->SetFrame(false);
        layer->m_AlphaMap->FreeData();
        layer->m_AlphaMap->Release();
        layer->m_AlphaMap = nullptr;
    }
}

// ---- Teardown ------------------------------------------------------------------------------------

void STerrain::ReleaseTiles()
{
    // Each slot is removed right after its release, so the list does not keep a pointer whose
    // reference is gone.
    while (!m_Tiles.empty()) {
        if (STerrainTile* t = m_Tiles.back()) t->Release();
        m_Tiles.pop_back();
    }
}

void STerrain::ReleaseLayers()
{
    for (STerrainDetailLayer* layer : m_DetailLayers)
        if (layer) layer->Release();
    m_DetailLayers.clear();
    for (SRosebushLayer*& layer : m_RosebushLayers)
        if (layer) {
            layer->Release();
            layer = nullptr;
        }
    m_RosebushLayers.clear();
    // The render passes and batch streams go along with the layers, on reload as well as on
    // destruction.
    m_RenderPasses.clear();
    FreeBatchStreams();
}

void STerrain::FreeBatchStreams()
{
    for (STerrainBatchVertexStream* s : m_BatchStreams) delete s;
    m_BatchStreams.clear();
}

uint32_t STerrain::GetMemBytes()
{
    // Counts the vectors by capacity, so reserved but unused room is included. The sum is made in
    // size_t and capped on return, instead of wrapping.
    size_t bytes = sizeof(*this) + 2 * m_Heights.capacity() + sizeof(SVector3) * (m_Positions.capacity() + m_Normals.capacity()) +
                   sizeof(void*) * (m_Tiles.capacity() + m_RosebushLayers.capacity() + m_DetailLayers.capacity() +
                                    m_BatchStreams.capacity()) +
                   m_QuadFlags.capacity() + m_NormalBlocks.capacity() + sizeof(STerrainRosebushLayerData) * m_RosebushData.capacity() +
                   sizeof(STerrainRenderPass) * m_RenderPasses.capacity();
    for (STerrainTile* t : m_Tiles)
        if (t) bytes += t->GetMemBytes();
    for (SRosebushLayer* l : m_RosebushLayers)
        if (l) bytes += l->GetMemBytes();
    for (STerrainDetailLayer* l : m_DetailLayers)
        if (l) bytes += l->GetMemBytes();
    for (const STerrainRosebushLayerData& d : m_RosebushData)
        for (const STileRosebush& t : d.m_Tiles) bytes += sizeof(SRosebush) * t.m_Records.capacity();
    bytes += sizeof(STerrainBatchVertexStream) * m_BatchStreams.size();
    return uint32_t(std::min<size_t>(bytes, 0xFFFFFFFFu));
}

// ---- Queries -------------------------------------------------------------------------------------

int STerrain::GetSurfaceKind(const SVector3& point)
{
    (void)TerrainTransform(point, GetInverseWorldMatrix());
    return 0;
}

std::string STerrain::GetSurfaceSound(const SVector3& point)
{
    const uint32_t n = m_GridSize;
    if (n < 2 || m_Positions.empty()) return std::string();
    const SVector3 p = TerrainTransform(point, GetInverseWorldMatrix());
    const SVector3& last = m_Positions.back();
    // dz is negative, since rows run towards negative z; dividing by it still gives a share from 0
    // at the first row to 1 at the last.
    const float dx = last.x - m_OriginX, dz = last.z - m_OriginZ;
    const float u = dx != 0.0f ? (p.x - m_OriginX) / dx : 0.0f;
    const float v = dz != 0.0f ? (p.z - m_OriginZ) / dz : 0.0f;
    auto cell = [&](float f) {
        // Rounds to the nearest quad: in a 129 grid, 0.5 gives 127 * 0.5 + 0.5 = 64. Points off
        // the terrain take the edge quad. Values at or below 0 are caught before the conversion,
        // as a negative float has no defined unsigned value.
        const float c = float(n - 2) * f + 0.5f;
        return c <= 0.0f ? 0u : std::min(uint32_t(c), n - 2);
    };
    const uint32_t column = cell(u), row = cell(v);
    const STerrainDetailLayer* best = nullptr;
    uint32_t bestWeight = 0;
    for (const STerrainDetailLayer* layer : m_DetailLayers) {
        if (!layer || !layer->m_DetailTexture) continue;
        const uint32_t w = layer->SampleMap(column, row, false);
        const STexture* t = layer->m_DetailTexture;
        // The heaviest layer that names a sound wins, so a heavier one without text is passed
        // over. On equal weights the earlier layer stays, and a weight of 0 is never chosen.
        if (w > bestWeight && !t->m_strText.empty() && t->m_nReserved == 0) {
            best = layer;
            bestWeight = w;
        }
    }
    return best ? best->m_DetailTexture->m_strText : std::string();
}

namespace {

// The best hit so far of one segment query, in terrain-local space.
struct STerrainLineQuery {
    // dir runs the whole way from start to end and is not normalised, so t is a share of the
    // segment: 0 at the start, 1 at the end.
    SVector3 start, end, dir;
    float bestT = 1.0f;
    bool hit = false;
    bool twoSided = false;

    void Triangle(const SVector3& a, const SVector3& b, const SVector3& c)
    {
        const SVector3 n = TerrainTriangleNormal(a, b, c);
        const float facing = n.Dot(dir);
        // One-sided queries take just triangles whose normal points against the segment. As dir is
        // not normalised, the small limit scales with the segment's length.
        if (!twoSided && !(facing < -0.0001f)) return;
        // Parallel segments and triangles without area end here in a two-sided query, before the
        // division below.
        if (facing == 0.0f) return;
        // Where the segment meets the triangle's plane. From y = 10 down to y = -10 over ground at
        // 0, facing is -20 and the upper part -10, so t is 0.5.
        const float t = n.Dot(a - start) / facing;
        // bestT starts at 1, so a touch exactly at the segment's end is no hit; afterwards a
        // triangle must be nearer than the best one.
        if (!(t >= 0.0f && t <= 1.0f) || t >= bestT) return;
        const SVector3 p = start + dir * t;
        const SVector3 corners[3] = {a, b, c};
        for (int e = 0; e < 3; ++e) {
            const SVector3& e0 = corners[e];
            const SVector3& e1 = corners[(e + 1) % 3];
            SVector3 inward = n.Cross(e1 - e0);
            const float len = inward.Length();
            if (len < 1e-8f) return;
            // Unit length makes the limit below a distance: a point up to 0.1 local units outside
            // an edge still counts, so a segment does not slip through the seam between two
            // triangles.
            inward = inward * (1.0f / len);
            if (inward.Dot(p - e0) < -0.1f) return;
        }
        bestT = t;
        hit = true;
    }
};

}  // namespace

int STerrain::LineCheck(const SVector3& worldStart, const SVector3& worldEnd, uint32_t flags, SVector3* hitPoint,
                        float* distance)
{
    const uint32_t n = m_GridSize;
    // The walk indexes every vertex and divides by the cell sizes, so it needs a full set of
    // positions and no zero size.
    if (n < 2 || m_Positions.size() != size_t(n) * n || m_CellSizeX == 0.0f || m_CellSizeZ == 0.0f) return 0;
    const SMatrix4& inverse = GetInverseWorldMatrix();
    STerrainLineQuery q;
    q.start = TerrainTransform(worldStart, inverse);
    q.end = TerrainTransform(worldEnd, inverse);
    q.dir = q.end - q.start;
    q.twoSided = (flags & 0x800) != 0;
    // Grid coordinates: the whole part is the column or row, the rest the place inside it. With
    // cells 2 wide, 7 past the origin is 3.5, the middle of column 3.
    const float gx0 = (q.start.x - m_OriginX) / m_CellSizeX, gz0 = (m_OriginZ - q.start.z) / m_CellSizeZ;
    const float gx1 = (q.end.x - m_OriginX) / m_CellSizeX, gz1 = (m_OriginZ - q.end.z) / m_CellSizeZ;
    const float last = float(n - 1);
    // Both ends beyond the same edge means the segment cannot cross the grid.
    if ((gx0 < 0 && gx1 < 0) || (gz0 < 0 && gz1 < 0) || (gx0 > last && gx1 > last) || (gz0 > last && gz1 > last))
        return 0;

    // Tiles tested once per query: 0 untested, 1 box hit, 2 box missed.
    static std::vector<uint8_t> s_Visited;
    const uint32_t side = m_TilesPerSide;
    // The static vector keeps its storage between queries and is reset for each. All calls share
    // it, so queries must run one at a time.
    s_Visited.assign(size_t(side) * side, 0);
    const SVector3 inverseDir(q.dir.x != 0 ? 1.0f / q.dir.x : 0.0f, q.dir.y != 0 ? 1.0f / q.dir.y : 0.0f,
                              q.dir.z != 0 ? 1.0f / q.dir.z : 0.0f);
    const uint32_t q1 = m_TileSize > 1 ? m_TileSize - 1 : 1;
    // With 16 quads a tile, cells 0 to 16 give tile 0 and 17 to 32 tile 1. Cell 16 itself lies in
    // the next tile, which the box test covers by merging neighbouring boxes.
    auto tileOf = [&](uint32_t cell) { return std::min(cell == 0 ? 0 : (cell - 1) / q1, side ? side - 1 : 0); };
    auto tilePasses = [&](uint32_t a, uint32_t b) {
        // Without a matching tile list there is nothing to cull by, and every quad on the way is
        // tested.
        if (side == 0 || m_Tiles.size() != size_t(side) * side) return true;
        const uint32_t tx = tileOf(a), tz = tileOf(b);
        uint8_t& state = s_Visited[size_t(tz) * side + tx];
        if (state == 0) {
            SBox box;
            const int32_t around[7][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}};
            for (const auto& d : around) {
                const int32_t x = int32_t(tx) + d[0], z = int32_t(tz) + d[1];
                if (x < 0 || z < 0 || x >= int32_t(side) || z >= int32_t(side)) continue;
                if (const STerrainTile* t = m_Tiles[size_t(z) * side + size_t(x)]) box.Merge(t->m_Box);
            }
            // An infinite box passes without a test; one that is neither infinite nor finite
            // counts as missed.
            const bool pass = box.IsInfinite() || (box.IsFinite() && SMath::LineBoxIntersection(box, q.start, q.end, q.dir, inverseDir));
            state = pass ? 1 : 2;
        }
        return state == 1;
    };
    auto testQuad = [&](uint32_t a, uint32_t b) {
        // The walk can name the last vertex line as a cell, which has no quad of its own, so it
        // falls back to the last quad.
        a = std::min(a, n - 2);
        b = std::min(b, n - 2);
        const SVector3& tl = m_Positions[size_t(b) * n + a];
        const SVector3& tr = m_Positions[size_t(b) * n + a + 1];
        const SVector3& bl = m_Positions[size_t(b + 1) * n + a];
        const SVector3& br = m_Positions[size_t(b + 1) * n + a + 1];
        // The flip chooses the diagonal: top left to bottom right when set, else top right to
        // bottom left. With positive cell sizes both orders wind so that the normals point up, so
        // a one-sided query hits from above.
        if (IsQuadFlipped(a, b)) {
            q.Triangle(tl, tr, br);
            q.Triangle(tl, br, bl);
        } else {
            q.Triangle(tl, tr, bl);
            q.Triangle(bl, tr, br);
        }
    };
    auto clampCell = [&](float g) { return g <= 0.0f ? 0u : std::min(uint32_t(g), n - 1); };
    const uint32_t c0 = clampCell(gx0), c1 = clampCell(gx1);
    const int32_t stepX = c1 >= c0 ? 1 : -1;
    int32_t stopAfter = -1;
    for (int32_t a = int32_t(c0);; a += stepX) {
        // The rows the segment's projection crosses inside this column.
        float lo = std::min(gz0, gz1), hi = std::max(gz0, gz1);
        const float dx = gx1 - gx0;
        // A segment that hardly moves across columns keeps its full range of rows, since dividing
        // by dx would be meaningless.
        if (std::fabs(dx) > 1e-6f) {
            // The shares of the segment at this column's two edges. From column 2.5 to 4.5 and row
            // 0 to 8, column 3 spans 0.25 to 0.75 and so rows 2 to 6. Walking towards lower
            // columns yields them in reverse, hence the swap.
            float ta = (float(a) - gx0) / dx, tb = (float(a + 1) - gx0) / dx;
            if (ta > tb) std::swap(ta, tb);
            ta = std::max(ta, 0.0f);
            tb = std::min(tb, 1.0f);
            if (ta <= tb) {
                const float za = gz0 + (gz1 - gz0) * ta, zb = gz0 + (gz1 - gz0) * tb;
                lo = std::min(za, zb);
                hi = std::max(za, zb);
            }
        }
        const uint32_t r0 = clampCell(lo), r1 = clampCell(hi);
        const bool hadHit = q.hit;
        for (uint32_t b = r0; b <= r1; ++b)
            if (tilePasses(uint32_t(a), b)) testQuad(uint32_t(a), b);
        if (stopAfter == a || a == int32_t(c1)) break;
        // One more column is tested after the first hit, as the edge tolerance lets a triangle
        // there be hit nearer: a first hit in column 5, walking up, ends the walk after column 6.
        if (!hadHit && q.hit) stopAfter = a + stepX;
    }
    if (!q.hit) return 0;
    // Measured in world space after transforming back, because the world matrix may scale. Without
    // a hit neither output is written.
    const SVector3 local = q.start + q.dir * q.bestT;
    const SVector3 world = TerrainTransform(local, GetWorldMatrix());
    if (hitPoint) *hitPoint = world;
    if (distance) *distance = (world - worldStart).Length();
    return 1;
}

// Terrain drawing: the static vertex blocks, the visible tiles' layer groups sorted and merged into
// batches through the renderer's dynamic index buffer, the single draw of small one-layer terrains,
// and projected textures over the tiles they touch.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "engine/core/frustum.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_hooks.h"
#include "engine/graphic/iadapter.h"
#include "engine/graphic/irender_interface.h"
#include "engine/graphic/texture.h"
#include "engine/world/light_map.h"
#include "engine/world/map.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/project.h"
#include "engine/world/shadow_project.h"
#include "engine/world/terrain.h"

namespace {

// The dynamic index buffer of the terrain batches.
constexpr int32_t TERRAIN_INDEX_BUFFER = 4;
// Projectors: at most this many a tile, and two of one material this near count once.
constexpr size_t TERRAIN_MAX_PROJECTORS = 64;
// Squared length: 2500 is 50 units, compared with <=, so two positions exactly 50 apart still
// merge.
constexpr float TERRAIN_PROJECTOR_MERGE_SQ = 2500.0f;
// Squared as well: 3000 units from the eye to the tile's box, both in terrain space. A tile at
// exactly that distance already gets no projected pass.
constexpr float TERRAIN_PROJECTOR_DISTANCE_SQ = 9000000.0f;

// Divides by w only where that changes something: w of 1 needs no division, and w of 0 would
// divide by zero, so x, y and z are then returned as they are.
SVector3 RenderTransform(const SVector3& p, const SMatrix4& m)
{
    const SVector4 v = SVector4(p, 1.0f).Transform(m);
    return v.w != 0.0f && v.w != 1.0f ? SVector3(v.x / v.w, v.y / v.w, v.z / v.w) : SVector3(v.x, v.y, v.z);
}

// Distance from a point to a box: 0 inside, else the amounts outside per axis.
float RenderBoxDistanceSq(const SVector3& p, const SBox& box)
{
    // A box that is not finite has no usable bounds. Distance 0 makes its tile sort as the nearest
    // and pass the projector range test.
    if (!box.IsFinite()) return 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // Per axis, with a box from 8 to 12: p of 5 gives 3, p of 10 gives 0, p of 14 gives 2. At
        // most one side can be exceeded, so the amounts are positive before squaring.
        const float d = p[i] < box.min[i] ? box.min[i] - p[i] : p[i] > box.max[i] ? p[i] - box.max[i] : 0.0f;
        sum += d * d;
    }
    return sum;
}

// Order matters: a null box overlaps nothing, not even an infinite one, and the bounds are
// compared only once both special cases are gone. Boxes that merely touch count as overlapping.
bool RenderBoxesOverlap(const SBox& a, const SBox& b)
{
    if (a.IsNull() || b.IsNull()) return false;
    if (a.IsInfinite() || b.IsInfinite()) return true;
    for (int i = 0; i < 3; ++i)
        if (a.min[i] > b.max[i] || a.max[i] < b.min[i]) return false;
    return true;
}

// Turns a layer id from a tile's group into material input. An id past the end or an empty slot
// yields a default layer with tiling 1 instead of being skipped, so the material keeps as many
// layers as the group has ids.
STerrainLayer RenderLayerOf(const std::vector<STerrainDetailLayer*>& layers, uint32_t id)
{
    STerrainLayer out;
    out.fTileU = out.fTileV = 1.0f;
    const STerrainDetailLayer* l = id < layers.size() ? layers[id] : nullptr;
    if (!l) return out;
    out.pDiffuse = l->m_DetailTexture;
    out.pBlend = l->m_WeightMap;
    out.fTileU = l->m_TilingU;
    out.fTileV = l->m_TilingV;
    out.fRotation = l->m_Rotation;
    return out;
}

// One list shared by all terrains and kept between frames to save allocations. It grows and is not
// cleared, so only the first entries up to the caller's own count are valid, and a nested Render
// would overwrite them.
std::vector<uint32_t>& VisibleScratch()
{
    static std::vector<uint32_t> s_Visible;
    return s_Visible;
}

// Descriptors are held by pointer because the renderer is given the address of each one's index
// stream while the vector may still grow; stored by value, they would move. Like the visible list,
// they are reused by every terrain.
std::vector<std::unique_ptr<STerrainBatchDesc>>& BatchScratch()
{
    static std::vector<std::unique_ptr<STerrainBatchDesc>> s_Batches;
    return s_Batches;
}

}  // namespace

// ---- Streams -------------------------------------------------------------------------------------

STerrainBatchVertexStream::STerrainBatchVertexStream(STerrain* terrain, uint32_t firstColumn, uint32_t firstRow,
                                                     uint32_t lastColumn, uint32_t lastRow)
    : m_Terrain(terrain), m_FirstColumn(firstColumn), m_FirstRow(firstRow), m_LastColumn(lastColumn),
      m_LastRow(lastRow), m_CacheID(SNewCacheID(CACHE_KIND_VERTEX))
{
}

// Frees what the adapter cached under this stream's id. Both lookups are tested because a stream
// may be destroyed when the graphic object or its adapter is no longer there.
STerrainBatchVertexStream::~STerrainBatchVertexStream()
{
    if (SGraphic* graphic = SGraphic::Instance())
        if (IAdapter* adapter = graphic->GetAdapter()) adapter->ReleaseResource(m_CacheID);
}

// Both corners are inclusive: columns and rows 0 to 128 give 129 * 129 = 16641 vertices. The order
// test comes first because the unsigned subtraction would wrap on a reversed range.
uint32_t STerrainBatchVertexStream::GetCount() const
{
    if (!m_Terrain || m_LastColumn < m_FirstColumn || m_LastRow < m_FirstRow) return 0;
    return (m_LastColumn - m_FirstColumn + 1) * (m_LastRow - m_FirstRow + 1);
}

// Describes the ten floats GetData writes per vertex, in the same order: 3 position, 3 normal, 2
// and 2 texture coordinates. Change the two together.
int STerrainBatchVertexStream::GetComponents(SVertexComponent* out) const
{
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
    out[1] = SVertexComponent(VCT_FLOAT3, VU_NORMAL);
    out[2] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD, 0);
    out[3] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD, 1);
    return 4;
}

// Writes the vertices row by row, from the first column to the last, which is the order indices
// into this stream must follow. dst needs room for GetCount() * 10 floats.
bool STerrainBatchVertexStream::GetData(void* dst) const
{
    if (GetCount() == 0) return false;
    const STerrain* t = m_Terrain;
    const uint32_t n = t->m_GridSize;
    // Normals are brought up to date for just this block before they are read below.
    t->EnsureNormals(m_FirstColumn, m_FirstRow, m_LastColumn, m_LastRow);
    float* out = static_cast<float*>(dst);
    for (uint32_t row = m_FirstRow; row <= m_LastRow; ++row)
        for (uint32_t column = m_FirstColumn; column <= m_LastColumn; ++column) {
            // The index runs over the whole grid, not the block: in a grid 257 wide, column 130 of
            // row 2 is 2 * 257 + 130 = 644.
            const size_t i = size_t(row) * n + column;
            const SVector3 p = t->GetVertexPosition(column, row);
            // A vertex without a stored normal gets one pointing straight up.
            const SVector3 nrm = i < t->m_Normals.size() ? t->m_Normals[i] : SVector3(0, 1, 0);
            float u = 0, v = 0;
            t->GetGridUV(column, row, &u, &v);
            // Both texture coordinate sets start from the same grid coordinates, so u and v appear
            // twice.
            const float f[10] = {p.x, p.y, p.z, nrm.x, nrm.y, nrm.z, u, v, u, v};
            std::memcpy(out, f, sizeof(f));
            out += 10;
        }
    return true;
}

STerrainBatchFullIndexStream::STerrainBatchFullIndexStream() : m_CacheID(SNewCacheID(CACHE_KIND_INDEX)) {}

// Room for a grid without holes, six indices a quad: a grid of 65 vertices a side gives 64 * 64 *
// 6 = 24576. Fewer than two vertices a side make no quad, hence 0.
uint32_t STerrainBatchFullIndexStream::GetCount() const
{
    const uint32_t n = m_Terrain ? m_Terrain->m_GridSize : 0;
    return n > 1 ? (n - 1) * (n - 1) * 6 : 0;
}

// Gets the number of triangles from the quad flags without writing any index, so BuildBatchStreams
// can set m_TriangleCount before GetData has run. It has to agree with the quads that GetData
// keeps.
uint32_t STerrainBatchFullIndexStream::CountTriangles() const
{
    const uint32_t n = m_Terrain ? m_Terrain->m_GridSize : 0;
    return n > 1 ? 2 * m_Terrain->CountQuadsWithout(2, 0, 0, n - 1, n - 1) : 0;
}

// Packs the triangles of solid quads to the front and counts them on the way, so a draw of
// m_TriangleCount triangles from index 0 covers them all. Indices are 16 bits wide, which limits
// the grid to 65536 vertices.
bool STerrainBatchFullIndexStream::GetData(void* dst) const
{
    m_TriangleCount = 0;
    const uint32_t n = m_Terrain ? m_Terrain->m_GridSize : 0;
    if (n < 2) return false;
    uint16_t* out = static_cast<uint16_t*>(dst);
    for (uint32_t row = 0; row + 1 < n; ++row)
        for (uint32_t column = 0; column + 1 < n; ++column) {
            if (!m_Terrain->IsQuadSolid(column, row)) continue;
            // With n of 65, the quad at column 1, row 1 has tl 66, tr 67, bl 131 and br 132.
            const uint16_t tl = uint16_t(row * n + column), tr = uint16_t(tl + 1), bl = uint16_t(tl + n),
                           br = uint16_t(bl + 1);
            // The flipped form splits the quad along tl-br, the plain one along tr-bl. All four
            // triangles wind the same way, so flipping a quad does not turn it towards the other
            // side.
            const uint16_t flipped[6] = {tl, tr, br, tl, br, bl}, plain[6] = {tl, tr, bl, bl, tr, br};
            std::memcpy(out, m_Terrain->IsQuadFlipped(column, row) ? flipped : plain, sizeof(plain));
            out += 6;
            m_TriangleCount += 2;
        }
    // Holes leave the end of the list unused: degenerate triangles.
    std::memset(out, 0, 2 * size_t(GetCount() - 3 * m_TriangleCount));
    return true;
}

// Must run again when the grid size or the tiles change, since it also stores in each tile the
// index of the stream its vertices are in. Render looks the stream up by that index and skips
// tiles whose index is out of range.
void STerrain::BuildBatchStreams()
{
    FreeBatchStreams();
    const uint32_t n = m_GridSize;
    if (n == 0) return;
    // A small grid is one stream, so every tile refers to stream 0. RenderSingleLayer depends on
    // this when it takes the first stream for the whole terrain.
    if (n <= BLOCK) {
        m_BatchStreams.push_back(new STerrainBatchVertexStream(this, 0, 0, n - 1, n - 1));
        for (STerrainTile* t : m_Tiles)
            if (t) t->m_BatchIndex = 0;
    } else {
        // Larger grids are cut into blocks of 128 quads a side. With n of 257 there are 256 / 128
        // = 2 blocks a side, so 4 streams. The division truncates, so the side is expected to be a
        // multiple of 128 quads.
        const uint32_t blocks = (n - 1) / 128;
        for (uint32_t bz = 0; bz < blocks; ++bz)
            for (uint32_t bx = 0; bx < blocks; ++bx)
                m_BatchStreams.push_back(
                    new STerrainBatchVertexStream(this, 128 * bx, 128 * bz, 128 * bx + 128, 128 * bz + 128));
        // Row-major, as the streams were pushed: with 2 blocks a side, a tile at x 192, z 128 gets
        // 2 * 1 + 1 = 3.
        for (STerrainTile* t : m_Tiles)
            if (t) t->m_BatchIndex = blocks * (t->m_Z / 128) + t->m_X / 128;
    }
    // RenderSingleLayer passes this count to its draw call, so it is set here and does not wait
    // for the stream to be filled.
    m_FullIndexStream.m_TriangleCount = m_FullIndexStream.CountTriangles();
    ++m_FullIndexStream.m_Revision;
}

// ---- Passes and batches --------------------------------------------------------------------------

bool STerrainRenderPass::CMPWidthPass(const STerrainRenderPass& other) const
{
    // Not symmetric: without a group of its own this pass accepts any other, while a pass with a
    // group refuses one without. DrawBatches asks the first pass of a batch about each later one.
    if (!m_Group) return true;
    if (!other.m_Group) return false;
    return *m_Group == *other.m_Group;
}

// Sorts by the same keys that DrawBatches tests when merging (stream, first flag, group), so
// mergeable passes end up next to each other. Distance comes last and merely orders passes within
// a batch, near to far. Dropping a key here would split batches; moving distance forward would do
// so too.
bool ComparePasses(const STerrainRenderPass* a, const STerrainRenderPass* b)
{
    // std::less is used because a plain < between pointers to separate objects has no guaranteed
    // order.
    if (a->m_Stream != b->m_Stream) return std::less<const STerrainBatchVertexStream*>()(a->m_Stream, b->m_Stream);
    // Descending, so within a stream the passes flagged 1, each tile's base group, are drawn
    // before the groups laid over them.
    if (a->m_First != b->m_First) return a->m_First > b->m_First;
    const size_t la = a->m_Group ? a->m_Group->size() : 0, lb = b->m_Group ? b->m_Group->size() : 0;
    if (la != lb) return la < lb;
    if (la != 0) {
        // Compares raw bytes, which is not numeric order on a little-endian machine. That is
        // enough: equal groups compare equal and different ones have a fixed order. The sizes are
        // known to match here.
        const int c = std::memcmp(a->m_Group->data(), b->m_Group->data(), 4 * la);
        if (c != 0) return c < 0;
    }
    // Whole units, so that nearly equal distances do not break the order's consistency.
    return std::floor(a->m_Distance) < std::floor(b->m_Distance);
}

// Prepares a reused stream for a new batch. The vertex range starts inverted, lowest at the
// maximum and highest at 0, so the first piece sets both ends. Clearing the pieces keeps their
// memory.
void STerrainBatchIndexStream::Reset()
{
    m_Offset = 0;
    m_Passes.clear();
    m_PassCount = 0;
    m_LowestVertex = 0x7FFFFFFFu;
    m_HighestVertex = 0;
    m_TriangleCount = 0;
    ++m_Revision;
}

void STerrainBatchIndexStream::AddRenderPass(const STerrainRenderPass* pass)
{
    // Rounds down to whole triangles: 20 indices give 18.
    const uint32_t count = pass->m_Indices ? uint32_t(pass->m_Indices->size()) / 3 * 3 : 0;
    AddPiece(pass, 0, count);
}

// Stores a reference to part of a pass, without copying any index. The pass and its index list
// must therefore stay in place until GetData has run. first and count are expected to be multiples
// of 3.
void STerrainBatchIndexStream::AddPiece(const STerrainRenderPass* pass, uint32_t first, uint32_t count)
{
    // Grows the capacity from 0 to 1, 3, 7 and so on.
    if (m_Passes.size() == m_Passes.capacity()) m_Passes.reserve(2 * m_Passes.capacity() + 1);
    m_Passes.push_back(Piece{pass, first, count});
    ++m_PassCount;
    // The range is that of the whole tile, even if the piece covers only part of its triangles.
    m_LowestVertex = std::min(m_LowestVertex, pass->m_LowestVertex);
    m_HighestVertex = std::max(m_HighestVertex, pass->m_HighestVertex);
    m_TriangleCount += count / 3;
}

// Joins the pieces in the order they were added, without shifting any index. This works because
// every piece of a batch refers to the same vertex stream. dst needs 6 bytes for each counted
// triangle.
bool STerrainBatchIndexStream::GetData(void* dst) const
{
    uint16_t* out = static_cast<uint16_t*>(dst);
    for (const Piece& p : m_Passes) {
        // An empty piece is normal: DrawBatches adds one when the buffer filled up exactly at the
        // end of the previous pass.
        if (!p.pass->m_Indices || p.count == 0) continue;
        std::memcpy(out, p.pass->m_Indices->data() + p.first, 2 * size_t(p.count / 3 * 3));
        out += p.count / 3 * 3;
    }
    return true;
}

STerrainBatchDesc::STerrainBatchDesc() { m_Material.m_nValue2 = 4; }

// ---- Render --------------------------------------------------------------------------------------

SBitmapMaterial* STerrain::FindLightMapTexture()
{
    SGraphic* graphic = SGraphic::Instance();
    if (!graphic || !UsesLightMap()) return nullptr;
    for (int32_t i = 0; i < SGraphic::MAP_SLOTS; ++i) {
        SMapSlot& slot = graphic->GetMapSlot(i);
        if (!slot.pScene || slot.pScene != GetScene() || !slot.pMap || !slot.pMap->IsKindOf(SMap::StaticClass()))
            continue;
        SMap* map = static_cast<SMap*>(slot.pMap);
        if (!map->IsLoaded()) return nullptr;
        SLightMap* lm = map->GetLightMap(GetLightMapIndex());
        return lm ? lm->GetTexture() : nullptr;
    }
    return nullptr;
}

// Finds the visible tiles, then takes one of two ways: a single draw of the whole grid, or one
// pass per tile and layer group, sorted and merged. Vegetation is queued on each way out once a
// tile is visible, even if the terrain has nothing to draw itself.
void STerrain::Render(IRenderInterface* ri, SViewport* viewport)
{
    if (!ri || !viewport) return;
    std::vector<uint32_t>& visible = VisibleScratch();
    if (visible.size() < m_Tiles.size()) visible.resize(m_Tiles.size());
    const SMatrix4 world = GetWorldMatrix();
    // The eye is taken into terrain space because tile boxes are stored there, which saves
    // transforming each box for the distance. The visibility test below needs world boxes instead.
    const SVector3 eye = RenderTransform(viewport->m_Camera.GetPosition(0), GetInverseWorldMatrix());
    uint32_t count = 0;
    size_t passTotal = 0;
    for (size_t i = 0; i < m_Tiles.size(); ++i) {
        STerrainTile* tile = m_Tiles[i];
        if (!tile) continue;
        SBox box = tile->m_Box;
        if (box.IsFinite()) box.TransformAffine(world);
        if (!viewport->m_Camera.IsVisible(box) || tile->m_AllHoles) continue;
        visible[count++] = uint32_t(i);
        // An upper bound for the passes, since tiles without a valid stream are skipped later.
        passTotal += tile->m_LayerGroups.size();
    }
    // With no tile in view, nothing is queued either, so vegetation does not outlive its tiles.
    if (count == 0) return;
    const SEngineCapability& level = SGetEngineCapabilityTable().Current();
    auto vegetation = [&]() {
        if ((viewport->m_nRenderFlags & VIEW_VEGETATION) && level.m_RenderVegetation)
            RenderRosebushes(ri, viewport, visible.data(), count);
    };
    // Without layers or streams there is no ground to draw, but the visible tiles may still carry
    // roses.
    if (m_DetailLayers.empty() || m_BatchStreams.empty()) {
        vegetation();
        return;
    }
    ri->SetTransform(0, world);
    // A grid of at most 64 quads a side fits one draw list.
    if (m_DetailLayers.size() == 1 && m_GridSize <= SINGLE_LAYER_MAX_GRID + 1) {
        // Draws all solid quads, visible or not, and ignores tile detail levels; the visible list
        // then serves just the vegetation.
        RenderSingleLayer(ri);
        vegetation();
        return;
    }

    // Resized before any address is taken, because the sorted list points into this vector. The
    // extra 32 spare a new allocation when the count rises slightly.
    if (m_RenderPasses.size() < passTotal) m_RenderPasses.resize(passTotal + 32);
    size_t passes = 0;
    for (uint32_t v = 0; v < count; ++v) {
        STerrainTile* tile = m_Tiles[visible[v]];
        if (tile->m_BatchIndex >= m_BatchStreams.size()) continue;
        const float distance = std::sqrt(RenderBoxDistanceSq(eye, tile->m_Box));
        // The passes keep the address of this list, so the tile's indices must not be rebuilt
        // before DrawBatches returns.
        const std::vector<uint16_t>& indices = tile->GetLodIndices();
        for (size_t k = 0; k < tile->m_LayerGroups.size(); ++k) {
            STerrainRenderPass& p = m_RenderPasses[passes++];
            // A tile with three groups gives passes flagged 1, 0, 0: the first is drawn as the
            // opaque base, the others over it.
            p.m_First = k == 0 ? 1 : 0;
            p.m_Group = &tile->m_LayerGroups[k];
            p.m_Stream = m_BatchStreams[tile->m_BatchIndex];
            p.m_Distance = distance;
            p.m_Tile = tile;
            p.m_Indices = &indices;
            p.m_LowestVertex = tile->m_FirstVertex;
            p.m_HighestVertex = tile->m_LastVertex;
        }
    }
    // Pointers are sorted rather than the passes themselves, which keeps the swaps cheap.
    std::vector<const STerrainRenderPass*> sorted(passes);
    for (size_t i = 0; i < passes; ++i) sorted[i] = &m_RenderPasses[i];
    std::sort(sorted.begin(), sorted.end(), ComparePasses);
    DrawBatches(ri, sorted);

    vegetation();
    // The world's own quality table switches the projected textures.
    if ((viewport->m_nRenderFlags & VIEW_PROJECTORS) && SGetEngineCapabilityTable().Current().m_UseDynamicShadow)
        for (uint32_t v = 0; v < count; ++v) RenderProjectors(m_Tiles[visible[v]], ri, viewport);
}

// Each round has two halves: in mode 1 batches are formed and their indices handed over, in mode 2
// they are drawn, and mode 0 ends the round. A round stops when the buffer is full and the next
// one goes on from next and within.
void STerrain::DrawBatches(IRenderInterface* ri, std::vector<const STerrainRenderPass*>& sorted)
{
    std::vector<std::unique_ptr<STerrainBatchDesc>>& batches = BatchScratch();
    SBitmapMaterial* lightMap = FindLightMapTexture();
    // Bytes to 16-bit indices, then down to whole triangles: 65536 bytes would give 32768 and then
    // 32766.
    constexpr uint32_t roomIndices = INDEX_BATCH_BYTES / 2 / 3 * 3;
    size_t next = 0;
    uint32_t within = 0;  // indices of sorted[next] already drawn
    // Rounds of at most one dynamic index upload each: a frame larger than the renderer's batch
    // is drawn in several.
    while (next < sorted.size()) {
        ri->SetDynamicIndexMode(1, TERRAIN_INDEX_BUFFER);
        uint32_t used = 0;
        size_t made = 0;
        std::vector<uint8_t> added;
        // Goes on while at least one more triangle fits; otherwise the round is drawn first.
        while (next < sorted.size() && roomIndices - used >= 3) {
            if (made == batches.size()) batches.emplace_back(new STerrainBatchDesc);
            STerrainBatchDesc& b = *batches[made];
            b.m_Indices.Reset();
            const STerrainRenderPass* first = sorted[next];
            while (next < sorted.size()) {
                const STerrainRenderPass* p = sorted[next];
                // A batch is one draw call with one stream and one material, so it ends at the
                // first pass that differs in either. The first pass is exempt, which guarantees
                // that each batch takes at least one.
                if (p != first && (p->m_First != first->m_First || p->m_Stream != first->m_Stream ||
                                   !first->CMPWidthPass(*p)))
                    break;
                const uint32_t total = p->m_Indices ? uint32_t(p->m_Indices->size()) / 3 * 3 : 0;
                // All four values are multiples of 3, so a cut falls between triangles. With room
                // 300, 240 used and a pass of 150, this takes 60 and leaves within at 60; the next
                // round takes the other 90.
                const uint32_t take = std::min(total - within, roomIndices - used);
                b.m_Indices.AddPiece(p, within, take);
                used += take;
                // The pass is not finished, so next stays on it and the batch ends here, the
                // buffer being full.
                if (within + take < total) {
                    within += take;
                    break;
                }
                within = 0;
                ++next;
            }
            ++made;
            b.m_Stream = first->m_Stream;
            b.m_LightMap = lightMap;
            // The first pass speaks for the whole batch, since the merge test let in only passes
            // with the same flag, stream and group.
            b.m_Material.m_nOpaque = first->m_First;
            b.m_Material.m_nDetail = 0;
            b.m_Material.m_Layers.clear();
            if (first->m_Group)
                for (uint32_t id : *first->m_Group) b.m_Material.m_Layers.push_back(RenderLayerOf(m_DetailLayers, id));
            // Remembers which batches the renderer accepted. An empty or refused batch has no
            // indices in the buffer and must not be drawn in the second half.
            added.push_back(b.m_Indices.m_TriangleCount != 0 && ri->AddDynamicIndexStream(&b.m_Indices, TERRAIN_INDEX_BUFFER) ? 1 : 0);
        }
        ri->SetDynamicIndexMode(2, TERRAIN_INDEX_BUFFER);
        for (size_t i = 0; i < made; ++i) {
            STerrainBatchDesc& b = *batches[i];
            if (!added[i]) continue;
            // Set per batch, before the material, so each draw has its light map whatever the
            // previous batch left behind.
            ri->SetLightingState(0, 1, 0, 0, b.m_LightMap, 1);
            SVertexStream* streams[1] = {b.m_Stream};
            if (!ri->SetVertexStreams(14, streams, 1) || !ri->SetDynamicIndexStream(&b.m_Indices, TERRAIN_INDEX_BUFFER) ||
                !ri->SetMaterial(&b.m_Material))
                continue;
            // The offset is in bytes while the draw wants a start index, hence the division by the
            // 2 bytes of an index: offset 600 starts at index 300.
            ri->DrawPrimitive(3, 0, int32_t(b.m_Indices.m_TriangleCount), int32_t(b.m_Indices.GetOffset() / 2));
        }
        ri->SetDynamicIndexMode(0, TERRAIN_INDEX_BUFFER);
    }
}

// Needs a grid small enough for one vertex stream and exactly one detail layer; Render checks the
// layer count and the grid size before calling.
void STerrain::RenderSingleLayer(IRenderInterface* ri)
{
    static STerrainMaterial s_Material;
    s_Material.m_nDetail = 1;
    s_Material.m_nOpaque = 1;
    // assign replaces the layer of the terrain drawn before, as the material is shared by all
    // terrains.
    s_Material.m_Layers.assign(1, RenderLayerOf(m_DetailLayers, 0));
    SBitmapMaterial* lightMap = FindLightMapTexture();
    ri->SetLightingState(0, 1, 0, 0, lightMap, 1);
    SVertexStream* streams[1] = {m_BatchStreams[0]};
    if (!ri->SetVertexStreams(14, streams, 1) || !ri->SetIndexStream(&m_FullIndexStream) || !ri->SetMaterial(&s_Material))
        return;
    // Stops after the real triangles, so the zeroed tail of the index list is not drawn.
    ri->DrawPrimitive(3, 0, int32_t(m_FullIndexStream.m_TriangleCount), 0);
}

// Draws the tile's triangles again, once for the shadow and once for each projector that touches
// it. The cheap rejections, by settings, holes and distance, come before the projector search.
void STerrain::RenderProjectors(STerrainTile* tile, IRenderInterface* ri, SViewport* viewport)
{
    SGraphic* graphic = SGraphic::Instance();
    if (!tile || !graphic || !SGetEngineCapabilityTable().Current().m_UseDynamicShadow || tile->m_AllHoles) return;
    const SVector3 eye = RenderTransform(viewport->m_Camera.GetPosition(0), GetInverseWorldMatrix());
    if (RenderBoxDistanceSq(eye, tile->m_Box) >= TERRAIN_PROJECTOR_DISTANCE_SQ) return;
    const SMatrix4 world = GetWorldMatrix();
    // Set here again so that the passes do not depend on what was drawn since the terrain's own
    // batches.
    ri->SetTransform(0, world);
    SBox tileBox = tile->m_Box;
    if (tileBox.IsFinite()) tileBox.TransformAffine(world);

    SShadowProject* shadow = SGetShadowProject();
    // The shadow needs at least one caster, a target with a size, and a world box that reaches
    // this tile.
    const bool drawShadow = shadow && shadow->GetCasterCount() != 0 && shadow->m_Target.m_nWidth != 0 &&
                            RenderBoxesOverlap(shadow->m_WorldBox, tileBox);
    std::vector<SProject*> kept;
    for (int32_t index : graphic->GetActiveProjects()) {
        // The active list holds indices, so one that no longer refers to an existing projector is
        // passed over.
        if (index < 0 || size_t(index) >= graphic->GetProjectCount()) continue;
        SSceneNode* node = graphic->GetProject(index);
        if (!node || !node->IsKindOf(SProject::StaticClass())) continue;
        SProject* p = static_cast<SProject*>(node);
        const SBox& box = p->m_WorldBox;
        if (!p->m_ProjectOnTerrain || box.IsNull() || tileBox.IsNull() || !viewport->m_Camera.IsVisible(box) ||
            !RenderBoxesOverlap(box, tileBox) ||
            !p->IsValid())
            continue;
        bool same = false;
        // Compared with the projectors already kept, so the earliest in the active list wins and
        // later near-duplicates are dropped. This avoids drawing the same texture twice on almost
        // the same spot.
        for (SProject* k : kept)
            if (k->GetProjectMaterial() == p->GetProjectMaterial() &&
                (k->GetPosition() - p->GetPosition()).SquaredLength() <= TERRAIN_PROJECTOR_MERGE_SQ)
                same = true;
        if (same) continue;
        kept.push_back(p);
        if (kept.size() >= TERRAIN_MAX_PROJECTORS) break;
    }
    if (kept.empty() && !drawShadow) return;
    SVertexStream* streams[1] = {&tile->m_VertexStream};
    // Nothing has been changed yet besides the transform and streams, so leaving here needs no
    // depth bias restored.
    if (!ri->SetVertexStreams(16, streams, 1) || !ri->SetIndexStream(&tile->m_IndexStream)) return;
    // The projected passes lie on the tile's own triangles.
    ri->SetDepthBias(5.0f, 0.1f);
    ri->SetLightingState(0, 0, 0, 0, nullptr, 0);
    if (drawShadow) {
        static SProjectMaterial s_Shadow;
        // The target has to know the viewport before SetMaterial uses it as a texture.
        shadow->m_Target.m_SceneViewport = viewport;
        s_Shadow.m_nShadowProjector = 1;
        s_Shadow.m_pTexture = &shadow->m_Target;
        s_Shadow.m_Projection = shadow->m_TextureMatrix;
        if (ri->SetMaterial(&s_Shadow))
            ri->DrawPrimitive(3, 0, int32_t(tile->m_IndexStream.m_IndexCount / 3), 0);
        // The material is static and outlives this call, so it must not keep a pointer to the
        // target.
        s_Shadow.m_pTexture = nullptr;
    }
    // One material serves all projectors; each field set in the loop is therefore written for
    // every projector, or the previous one's value would carry over.
    static SProjectMaterial s_Material;
    for (SProject* p : kept) {
        s_Material.m_pTexture = p->GetProjectMaterial();
        s_Material.m_Projection = p->m_TextureMatrix;
        s_Material.m_nBlendMode2 = p->m_BlendMode;
        s_Material.m_nOwnerValue = p->m_Parallel;
        s_Material.m_nTFactor = p->m_UseColor;
        const uint32_t c = p->m_Color;
        // The packed colour has alpha in the top byte, then red, green and blue: 0x80FF0000
        // becomes red 1, green 0, blue 0 and alpha 128 / 255, about 0.5.
        s_Material.m_afColor[0] = float((c >> 16) & 0xFF) / 255.0f;
        s_Material.m_afColor[1] = float((c >> 8) & 0xFF) / 255.0f;
        s_Material.m_afColor[2] = float(c & 0xFF) / 255.0f;
        s_Material.m_afColor[3] = float((c >> 24) & 0xFF) / 255.0f;
        s_Material.m_nColorOperation = p->m_StageOpA;
        s_Material.m_nAlphaOperation = p->m_StageOpB;
        s_Material.m_nRotation = p->m_RotateTexture;
        s_Material.m_fRotationAngle = p->m_TextureAngle;
        s_Material.m_nShadowProjector = 0;
        if (ri->SetMaterial(&s_Material))
            ri->DrawPrimitive(3, 0, int32_t(tile->m_IndexStream.m_IndexCount / 3), 0);
    }
    s_Material.m_pTexture = nullptr;
    // The bias stays in force in the renderer until changed, so it is cleared for whatever is
    // drawn next.
    ri->SetDepthBias(0.0f, 0.0f);
}

// Terrain tiles: their body, layer groups, quad counts, vertex ranges and the stitched draw lists.
#include "engine/world/terrain_tile.h"

#include <algorithm>
#include <cstring>

#include "engine/graphic/post_effect_material.h"
#include "engine/world/terrain.h"

ZNV_IMPLEMENT_CLASS(STerrainTile)

namespace {

// A count read from a file, refused when the bytes left cannot hold that many 4-byte values.
bool TileReadCount(SArchive& ar, uint32_t& count)
{
    if (!SArRead(ar, count)) return false;
    if (count > SArLeft(ar) / 4) {
        SArFail("Terrain Tile Count");
        return false;
    }
    return true;
}

template <class T>
void TileReadVector(SArchive& ar, std::vector<T>& v)
{
    uint32_t count = 0;
    if (TileReadCount(ar, count)) SArReadArray(ar, v, count);
}

template <class T>
void TileWriteVector(SArchive& ar, const std::vector<T>& v)
{
    ar << uint32_t(v.size());
    for (const T& x : v) ar << x;
}

// Grid coordinates of a triangle's corners; written in the interior's winding (positive area in
// grid columns and rows), degenerate ones dropped.
struct TilePoint {
    uint32_t x, z;
};

}  // namespace

// ---- Streams -------------------------------------------------------------------------------------

STerrainVertexStream::STerrainVertexStream() : m_CacheID(SNewCacheID(CACHE_KIND_VERTEX)) {}

uint32_t STerrainVertexStream::GetCount() const { return m_Tile ? m_Tile->m_Size * m_Tile->m_Size : 0; }

int STerrainVertexStream::GetComponents(SVertexComponent* out) const
{
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
    out[1] = SVertexComponent(VCT_FLOAT3, VU_NORMAL);
    out[2] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD, 0);
    out[3] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD, 1);
    return 4;
}

bool STerrainVertexStream::GetData(void* dst) const
{
    if (!m_Tile || !m_Tile->m_Terrain) return false;
    const STerrain* t = m_Tile->m_Terrain;
    const uint32_t n = t->m_GridSize;
    if (m_Tile->m_Size > 0)
        t->EnsureNormals(m_Tile->m_X, m_Tile->m_Z, m_Tile->m_X + m_Tile->m_Size - 1, m_Tile->m_Z + m_Tile->m_Size - 1);
    float* out = static_cast<float*>(dst);
    for (uint32_t z = m_Tile->m_Z; z < m_Tile->m_Z + m_Tile->m_Size; ++z)
        for (uint32_t x = m_Tile->m_X; x < m_Tile->m_X + m_Tile->m_Size; ++x) {
            const SVector3 p = t->GetVertexPosition(x, z);
            const size_t i = size_t(z) * n + x;
            const SVector3 nrm = i < t->m_Normals.size() ? t->m_Normals[i] : SVector3(0, 1, 0);
            float u = 0, v = 0;
            t->GetGridUV(x, z, &u, &v);
            const float f[10] = {p.x, p.y, p.z, nrm.x, nrm.y, nrm.z, u, v, u, v};
            std::memcpy(out, f, sizeof(f));
            out += 10;
        }
    return true;
}

STerrainIndexStream::STerrainIndexStream() : m_CacheID(SNewCacheID(CACHE_KIND_INDEX)) {}

bool STerrainIndexStream::GetData(void* dst) const
{
    if (!m_Tile || !m_Tile->m_Terrain || m_Tile->m_Size < 2) return false;
    const STerrain* t = m_Tile->m_Terrain;
    const uint32_t size = m_Tile->m_Size;
    uint16_t* out = static_cast<uint16_t*>(dst);
    uint32_t written = 0;
    for (uint32_t r = 0; r + 1 < size; ++r)
        for (uint32_t c = 0; c + 1 < size; ++c) {
            const uint8_t f = t->QuadFlags(m_Tile->m_X + c, m_Tile->m_Z + r);
            if (f & 6) continue;
            if (written + 6 > m_IndexCount) return true;
            const uint16_t tl = uint16_t(r * size + c), tr = uint16_t(tl + 1), bl = uint16_t(tl + size),
                           br = uint16_t(bl + 1);
            const uint16_t flipped[6] = {tl, br, bl, tl, tr, br}, plain[6] = {tl, tr, bl, tr, br, bl};
            std::memcpy(out + written, (f & 1) ? flipped : plain, sizeof(plain));
            written += 6;
        }
    return true;
}

// ---- Tile ----------------------------------------------------------------------------------------

STerrainTile::STerrainTile()
{
    m_Box.min = SVector3(-0.5f, -0.5f, -0.5f);
    m_Box.max = SVector3(0.5f, 0.5f, 0.5f);
    m_Box.extent = SBox::EXTENT_NULL;
    m_VertexStream.m_Tile = this;
    m_IndexStream.m_Tile = this;
}

STerrainTile::~STerrainTile() = default;

void STerrainTile::Serialize(SArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_X << m_Z << m_Lod << m_Size;
        TileWriteVector(ar, m_StoredFloatsA);
        TileWriteVector(ar, m_StoredFloatsB);
        ar << m_StoredVector[0] << m_StoredVector[1] << m_StoredVector[2];
        ar << m_Box.min.x << m_Box.min.y << m_Box.min.z << m_Box.max.x << m_Box.max.y << m_Box.max.z
           << uint32_t(m_Box.extent);
        ar << m_AllHoles << m_HasHoles << m_StoredWord;
        TileWriteVector(ar, m_LayerIds);
        return;
    }
    SArRead(ar, m_X);
    SArRead(ar, m_Z);
    SArRead(ar, m_Lod);
    SArRead(ar, m_Size);
    TileReadVector(ar, m_StoredFloatsA);
    TileReadVector(ar, m_StoredFloatsB);
    for (float& f : m_StoredVector) SArRead(ar, f);
    SVector3 mn, mx;
    uint32_t extent = 0;
    SArRead(ar, mn.x);
    SArRead(ar, mn.y);
    SArRead(ar, mn.z);
    SArRead(ar, mx.x);
    SArRead(ar, mx.y);
    SArRead(ar, mx.z);
    if (SArRead(ar, extent)) {
        m_Box.min = mn;
        m_Box.max = mx;
        m_Box.extent = extent <= SBox::EXTENT_INFINITE ? int32_t(extent) : SBox::EXTENT_NULL;
    }
    SArRead(ar, m_AllHoles);
    SArRead(ar, m_HasHoles);
    SArRead(ar, m_StoredWord);
    TileReadVector(ar, m_LayerIds);
}

void STerrainTile::PostLoad() { PostLoadInGrid(false); }

void STerrainTile::PostLoadInGrid(bool gridSolid)
{
    if (!m_GroupsBuilt) {
        BuildLayerGroups(uint32_t(std::max<int32_t>(0, SGetDeviceCapability(12, 8))));
        m_GroupsBuilt = 1;
    }
    CountQuads(gridSolid);
}

uint32_t STerrainTile::GetMemBytes()
{
    size_t bytes = sizeof(*this) + 4 * (m_StoredFloatsA.capacity() + m_StoredFloatsB.capacity() + m_LayerIds.capacity());
    for (const std::vector<uint32_t>& g : m_LayerGroups) bytes += 4 * g.capacity();
    bytes += 2 * m_LodIndices.capacity();
    return uint32_t(bytes);
}

void STerrainTile::BuildLayerGroups(uint32_t units)
{
    m_LayerGroups.clear();
    // Each layer takes its detail texture and its weight map; one unit stays for the light map.
    const uint32_t capacity = units > 2 ? (units - 1) / 2 : 1;
    m_LayerGroups.reserve((m_LayerIds.size() + capacity - 1) / capacity);
    for (size_t i = 0; i < m_LayerIds.size(); i += capacity)
        m_LayerGroups.emplace_back(m_LayerIds.begin() + long(i),
                                   m_LayerIds.begin() + long(std::min(m_LayerIds.size(), i + capacity)));
}

void STerrainTile::CountQuads(bool gridSolid)
{
    ++m_IndexStream.m_Revision;
    if (m_Size <= 1 || !m_Terrain) {
        m_IndexStream.m_IndexCount = 0;
        m_AllHoles = 1;
        return;
    }
    const uint32_t quads = m_Size - 1, side = m_Terrain->m_GridSize > 1 ? m_Terrain->m_GridSize - 1 : 0;
    const bool inside = uint64_t(m_X) + quads <= side && uint64_t(m_Z) + quads <= side;
    const uint32_t count =
        6 * (gridSolid && inside ? quads * quads : m_Terrain->CountQuadsWithout(6, m_X, m_Z, quads, quads));
    m_IndexStream.m_IndexCount = count;
    m_AllHoles = count == 0 ? 1 : 0;
    if (count != 0) m_HasHoles = count != (m_Size - 1) * (m_Size - 1) * 6 ? 1 : 0;
}

void STerrainTile::ComputeVertexRange()
{
    const uint32_t n = m_Terrain ? m_Terrain->m_GridSize : 0;
    if (n == 0 || m_Size == 0) {
        m_FirstVertex = m_LastVertex = 0;
        return;
    }
    m_FirstVertex = BatchVertexIndex(m_X, m_Z);
    m_LastVertex = BatchVertexIndex(m_X + m_Size - 1, m_Z + m_Size - 1);
}

uint32_t STerrainTile::BatchVertexIndex(uint32_t x, uint32_t z) const
{
    const uint32_t n = m_Terrain ? m_Terrain->m_GridSize : 0;
    if (n <= STerrain::BLOCK) return x + z * n;
    // Relative to the tile's own block: its last column and row are the block's border vertices,
    // which `x mod 128` would wrap to the start of the next block.
    const uint32_t bx = m_X / 128, bz = m_Z / 128;
    return (x - 128 * bx) + (z - 128 * bz) * STerrain::BLOCK;
}

uint32_t STerrainTile::GetLodKey() const
{
    const uint32_t l = m_Lod;
    uint32_t key = l << 28;
    auto add = [&](const STerrainTile* n, uint32_t shift, uint32_t flag) {
        if (n && n->m_Lod < l) key += ((l - n->m_Lod) << shift) | flag;
    };
    add(m_NextColumn, 21, KEY_NEXT_COLUMN);
    add(m_PrevColumn, 14, KEY_PREV_COLUMN);
    add(m_PrevRow, 0, KEY_PREV_ROW);
    add(m_NextRow, 7, KEY_NEXT_ROW);
    return key;
}

const std::vector<uint16_t>& STerrainTile::GetLodIndices()
{
    if (m_LodIndices.empty()) BuildLodIndices(GetLodKey(), m_LodIndices);
    return m_LodIndices;
}

void STerrainTile::BuildLodIndices(uint32_t key, std::vector<uint16_t>& list) const
{
    list.clear();
    if (!m_Terrain || m_Size < 2) return;
    const uint32_t level = std::min<uint32_t>(key >> 28, MAX_LOD);
    const uint32_t s = 1u << level;
    const uint32_t quads = m_Size - 1;
    if (quads % s != 0) return;
    const uint32_t c = quads / s;  // coarse quads a side

    // Edges: 0 previous row (top), 1 next column (right), 2 next row (bottom), 3 previous column.
    bool stitched[4];
    uint32_t step[4];
    const uint32_t flags[4] = {KEY_PREV_ROW, KEY_NEXT_COLUMN, KEY_NEXT_ROW, KEY_PREV_COLUMN};
    const uint32_t shifts[4] = {0, 21, 7, 14};
    for (int e = 0; e < 4; ++e) {
        const uint32_t d = (key >> shifts[e]) & 63;
        stitched[e] = (key & flags[e]) != 0 && d >= 1 && d <= level;
        step[e] = stitched[e] ? 1u << (level - d) : s;
    }

    auto emit = [&](TilePoint a, TilePoint b, TilePoint p) {
        const long long area = (long long)(b.x - (long long)a.x) * ((long long)p.z - a.z) -
                               ((long long)b.z - a.z) * ((long long)p.x - a.x);
        if (area == 0) return;
        if (area < 0) std::swap(b, p);
        for (const TilePoint& v : {a, b, p}) list.push_back(uint16_t(BatchVertexIndex(v.x, v.z)));
    };
    // Vertex at distance t along the quad's edge e (walked clockwise in grid terms).
    auto edgePoint = [&](uint32_t x0, uint32_t z0, int e, uint32_t t) -> TilePoint {
        switch (e) {
        case 0: return {x0 + t, z0};          // top, left to right
        case 1: return {x0 + s, z0 + t};      // right, top to bottom
        case 2: return {x0 + s - t, z0 + s};  // bottom, right to left
        default: return {x0, z0 + s - t};     // left, bottom to top
        }
    };
    // Triangles from apex to each step of edge e.
    auto fan = [&](uint32_t x0, uint32_t z0, int e, TilePoint apex) {
        for (uint32_t t = 0; t < s; t += step[e]) emit(edgePoint(x0, z0, e, t), apex, edgePoint(x0, z0, e, t + step[e]));
    };

    for (uint32_t ci = 0; ci < c; ++ci)
        for (uint32_t cj = 0; cj < c; ++cj) {
            const uint32_t x0 = m_X + cj * s, z0 = m_Z + ci * s;
            bool on[4] = {ci == 0 && stitched[0], cj == c - 1 && stitched[1], ci == c - 1 && stitched[2],
                          cj == 0 && stitched[3]};
            const int count = int(on[0]) + int(on[1]) + int(on[2]) + int(on[3]);
            const TilePoint tl{x0, z0}, tr{x0 + s, z0}, bl{x0, z0 + s}, br{x0 + s, z0 + s};
            if (count == 0) {
                if (level == 0) {
                    const uint8_t f = m_Terrain->QuadFlags(x0, z0);
                    if (f & 2) continue;
                    if (f & 1) {
                        emit(tl, tr, br);
                        emit(tl, br, bl);
                        continue;
                    }
                }
                emit(tl, tr, bl);
                emit(tr, br, bl);
                continue;
            }
            if (count == 1) {
                // The strip quad: its outer edge fans to the near inner corner up to the middle,
                // to the far one after it, and the middle joins both inner corners.
                const int e = on[0] ? 0 : on[1] ? 1 : on[2] ? 2 : 3;
                // Inner corners: A' one coarse step inward from the outer edge's start, B' from its end.
                TilePoint ia{}, ib{};
                switch (e) {
                case 0: ia = bl, ib = br; break;  // top: from tl to tr
                case 1: ia = tl, ib = bl; break;  // right: from tr to br
                case 2: ia = tr, ib = tl; break;  // bottom: from br to bl
                default: ia = br, ib = tr; break; // left: from bl to tl
                }
                const uint32_t half = s / 2;
                for (uint32_t t = 0; t < s; t += step[e])
                    emit(edgePoint(x0, z0, e, t), t < half ? ia : ib, edgePoint(x0, z0, e, t + step[e]));
                emit(ia, edgePoint(x0, z0, e, half), ib);
                continue;
            }
            if (count == 2 && ((on[0] && on[1]) || (on[1] && on[2]) || (on[2] && on[3]) || (on[3] && on[0]))) {
                // A corner quad: both outer edges fan to the corner diagonally inward.
                TilePoint inner{};
                if (on[0] && on[3]) inner = br;
                else if (on[0] && on[1]) inner = bl;
                else if (on[1] && on[2]) inner = tl;
                else inner = tr;
                for (int e = 0; e < 4; ++e)
                    if (on[e]) fan(x0, z0, e, inner);
                continue;
            }
            // A tile one coarse quad wide between stitched opposite edges: every edge fans to the
            // quad's centre at its own step.
            const TilePoint centre{x0 + s / 2, z0 + s / 2};
            for (int e = 0; e < 4; ++e) fan(x0, z0, e, centre);
        }
}

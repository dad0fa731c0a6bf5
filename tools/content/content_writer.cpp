// The engine file writer shared by the sample data maker and the tests.
#include "tools/content/content_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/graphic/material.h"
#include "engine/graphic/texture.h"
#include "engine/world/static_mesh.h"
#include "engine/world/terrain.h"

namespace znvcontent {

// ---- Static meshes ----

namespace {
// A box's faces by corner (corner i: x = bit 0, y = bit 1, z = bit 2), clockwise seen from outside.
const uint16_t kBoxFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};

// One section of the whole index list, one material, the cube's bounds: a mesh ready to save.
SStaticMesh* FinishCubeMesh(SStaticMesh* mesh, const std::vector<uint16_t>& idx, uint16_t vertices, SMaterial* material,
                            float size)
{
    // Shared tail of MakeBoxMesh and MakeFacedBoxMesh. The section stores triangles, not indices:
    // a box's 36 indices give 12.
    mesh->m_IndexStream.SetIndices(idx.data(), uint32_t(idx.size()));
    mesh->m_Sections.push_back(SMeshSection{0, 0, vertices, uint16_t(idx.size() / 3)});
    if (material) material->AddRef();
    // The slot is pushed even for a null material, so the mesh's one section still has an entry in
    // the material list.
    mesh->m_Materials.push_back(material);
    mesh->m_Batchable = 1;
    mesh->m_BoundingBox = SBox(SVector3(0, 0, 0), SVector3(size, size, size));
    mesh->SetLoaded(true);
    return mesh;
}

}  // namespace

SStaticMesh* MakeBoxMesh(SMaterial* material, uint32_t vertices, float size)
{
    // A nonzero vertices must be at least 3, as the strip's triangle uses corners 0, 1 and 2, and
    // must fit in 16 bits, because the section's vertex count is narrowed to uint16_t.
    SStaticMesh* mesh = new SStaticMesh;
    const bool box = vertices == 0;
    const uint32_t n = box ? 8 : vertices;
    // The low three bits of i pick the corner, so i = 5 (binary 101) lands at (size, 0, size). A
    // strip longer than 8 repeats the same corners, which keeps it inside the bounds
    // FinishCubeMesh sets.
    for (uint32_t i = 0; i < n; ++i)
        mesh->m_VertexStream.GetArray().push_back(SStaticMeshVertex{
            float(i & 1) * size, float((i >> 1) & 1) * size, float((i >> 2) & 1) * size, 0, 1, 0});
    mesh->m_UVChannelCount = 2;
    for (int c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < n; ++i) mesh->m_UVStreams[c].GetArray().push_back(SStaticMeshUV{0.5f, 0.5f});
    std::vector<uint16_t> idx;
    if (box) {
        // Clockwise seen from outside: the engine's front faces.
        for (const auto& f : kBoxFaces) idx.insert(idx.end(), {f[0], f[2], f[1], f[0], f[3], f[2]});
    } else {
        idx = {0, 1, 2};
    }
    return FinishCubeMesh(mesh, idx, uint16_t(n), material, size);
}

SVector3 FacedBoxNormal(uint32_t face)
{
    // The order must match the rows of kBoxFaces, since MakeFacedBoxMesh uses one face index for
    // both. A face past 5 wraps round: 7 gives the normal of face 1.
    static const SVector3 kNormals[6] = {SVector3(0, 0, -1), SVector3(0, 0, 1), SVector3(0, -1, 0),
                                         SVector3(0, 1, 0),  SVector3(-1, 0, 0), SVector3(1, 0, 0)};
    return kNormals[face % 6];
}

SStaticMesh* MakeFacedBoxMesh(SMaterial* material, float size)
{
    SStaticMesh* mesh = new SStaticMesh;
    mesh->m_UVChannelCount = 2;
    const float spans[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<uint16_t> idx;
    for (uint16_t f = 0; f < 6; ++f) {
        const SVector3 n = FacedBoxNormal(f);
        const uint16_t base = uint16_t(f * 4);
        for (int k = 0; k < 4; ++k) {
            const uint16_t i = kBoxFaces[f][k];
            // Corners are repeated for each face rather than shared, because each copy needs its
            // face's own normal and light-map cell.
            mesh->m_VertexStream.GetArray().push_back(SStaticMeshVertex{float(i & 1) * size, float((i >> 1) & 1) * size,
                                                                        float((i >> 2) & 1) * size, n.x, n.y, n.z});
            mesh->m_UVStreams[0].GetArray().push_back(SStaticMeshUV{spans[k][0], spans[k][1]});
            // Face 5 falls in column 1, row 1, so its four corners all get (1.5 / 4, 1.5 / 4) =
            // (0.375, 0.375).
            mesh->m_UVStreams[1].GetArray().push_back(
                SStaticMeshUV{(float(f % 4) + 0.5f) / 4.0f, (float(f / 4) + 0.5f) / 4.0f});
        }
        // Same winding as MakeBoxMesh, counted from the face's first vertex: face 1 has base 4 and
        // gives 4, 6, 5 and 4, 7, 6.
        idx.insert(idx.end(), {base, uint16_t(base + 2), uint16_t(base + 1), base, uint16_t(base + 3), uint16_t(base + 2)});
    }
    return FinishCubeMesh(mesh, idx, 24, material, size);
}

// ---- Terrains ----

STerrain* MakeTerrain(uint32_t grid, uint32_t tileSize, float cell)
{
    // Only the data and tiles are laid out here; positions, normals and boxes come from a later
    // FinishTerrain, or from ShapeTerrain, which calls it.
    STerrain* t = new STerrain;
    t->SetName("ground");
    t->m_GridSize = grid;
    t->m_TileSize = tileSize;
    t->m_CellSizeX = t->m_CellSizeZ = cell;
    t->m_HeightScale = 256.0f;
    t->m_Heights.assign(size_t(grid) * grid, 0);
    // Quads lie between vertices, so there is one fewer each way; the test keeps grid 0 from
    // wrapping round in the unsigned subtraction.
    t->m_QuadFlags.assign(grid > 1 ? size_t(grid - 1) * (grid - 1) : 0, 0);
    // Neighbouring tiles share their edge vertices, so each advances by tileSize - 1: grid 33 with
    // tileSize 17 gives 2 tiles a side, starting at 0 and 16. A remainder is dropped, so grid - 1
    // should be a multiple of tileSize - 1 for the tiles to cover the whole terrain.
    const uint32_t side = tileSize > 1 ? (grid - 1) / (tileSize - 1) : 0;
    t->m_TilesPerSide = side;
    for (uint32_t i = 0; i < side; ++i)
        for (uint32_t j = 0; j < side; ++j) {
            STerrainTile* tile = new STerrainTile;
            tile->m_X = j * (tileSize - 1);
            tile->m_Z = i * (tileSize - 1);
            tile->m_Size = tileSize;
            t->m_Tiles.push_back(tile);
        }
    return t;
}

void FinishTerrain(STerrain* t)
{
    // Run this again after any change to the heights, because the boxes are measured from the
    // vertex positions.
    t->BuildPositions();
    t->BuildNormals();
    SBox all;
    for (STerrainTile* tile : t->m_Tiles) {
        if (!tile) continue;
        SBox box;
        for (uint32_t z = tile->m_Z; z < tile->m_Z + tile->m_Size; ++z)
            for (uint32_t x = tile->m_X; x < tile->m_X + tile->m_Size; ++x) box.Merge(t->GetVertexPosition(x, z));
        // A flat tile would otherwise have a box of no height; at height 0 it becomes -1 to 1. The
        // node's box merges the padded boxes and so includes the margin.
        box.min.y -= 1.0f;
        box.max.y += 1.0f;
        tile->m_Box = box;
        all.Merge(box);
    }
    t->SetLocalBox(all);
}

void ShapeTerrain(STerrain* t, const std::function<int16_t(uint32_t, uint32_t)>& f)
{
    // Heights are stored row by row while f takes the column first: with a grid of 33, f(5, 2)
    // fills index 2 * 33 + 5 = 71.
    for (uint32_t i = 0; i < t->m_GridSize; ++i)
        for (uint32_t j = 0; j < t->m_GridSize; ++j) t->m_Heights[size_t(i) * t->m_GridSize + j] = f(j, i);
    FinishTerrain(t);
}

STerrainDetailLayer* AddDetailLayer(STerrain* t, STexture* detail, const std::vector<uint8_t>& alpha)
{
    STerrainDetailLayer* layer = new STerrainDetailLayer;
    if (detail) detail->AddRef();
    layer->m_DetailTexture = detail;
    layer->m_TilingU = layer->m_TilingV = 1.0f;
    if (!alpha.empty()) {
        // Unlike the detail texture, this one is made here and handed only to the layer, so no
        // extra reference is taken.
        STexture* a = new STexture;
        a->SetName("alpha");
        // One texel covers one quad: a grid of 33 needs a 32 x 32 map, 1024 bytes of alpha.
        a->m_nWidth = a->m_nHeight = t->m_GridSize - 1;
        a->m_nPixelFormat = TEXEL_ALPHA;
        a->m_nMipCount = 1;
        STextureData level;
        level.bytes = alpha;
        level.width = level.height = t->m_GridSize - 1;
        a->m_Mips.push_back(level);
        layer->m_AlphaMap = a;
    }
    t->m_DetailLayers.push_back(layer);
    return layer;
}

void PaintTiles(STerrain* t, const std::vector<uint32_t>& ids)
{
    // Replaces each tile's list rather than adding to it.
    for (STerrainTile* tile : t->m_Tiles)
        if (tile) tile->m_LayerIds = ids;
}

// ---- Sounds ----

std::string OggTone(const std::vector<float>& tones, float seconds, uint32_t seed)
{
    const int rate = 22050;
    const long frames = long(seconds * float(rate));
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, rate, 0.1f) != 0) {
        vorbis_info_clear(&vi);
        return std::string();
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // The seed also serves as the stream's serial number, masked to stay a non-negative int.
    ogg_stream_init(&os, int(seed & 0x7FFFFFFF));
    std::string out;
    ogg_page og;
    ogg_packet op;
    // Without force only pages that are already full are written; with it the partly filled last
    // page goes out too.
    auto flush = [&](bool force) {
        while (force ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
            out.append(reinterpret_cast<const char*>(og.header), size_t(og.header_len));
            out.append(reinterpret_cast<const char*>(og.body), size_t(og.body_len));
        }
    };
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    // Vorbis requires audio to begin on a fresh page, so the headers are forced out before any
    // sound is queued.
    flush(true);
    uint32_t noise = seed ? seed : 1;
    const long chunk = 1024;
    auto drain = [&]() {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            // The null packet leaves the output to the bitrate manager, which the next calls feed
            // and empty.
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                flush(false);
            }
        }
    };
    for (long done = 0; done < frames; done += chunk) {
        // The last chunk may be short: half a second is 11025 frames, ten chunks of 1024 and one
        // of 785.
        const long n = std::min(chunk, frames - done);
        float** buffer = vorbis_analysis_buffer(&vd, int(n));
        for (long i = 0; i < n; ++i) {
            const float t = float(done + i) / float(rate);
            // The gain climbs over the first eighth of a second and falls over the last: at t =
            // 0.05 it is 0.4.
            const float edge = std::min(1.0f, std::min(t, seconds - t) * 8.0f);
            float v = 0.0f;
            for (float hz : tones) v += std::sin(6.2831853f * hz * t);
            noise = noise * 1664525u + 1013904223u;
            // Averaging the tones keeps them within 0.4 however many there are, and the noise adds
            // at most 0.01, so samples stay clear of clipping.
            v = v / float(tones.empty() ? 1 : tones.size()) * 0.4f + (float(noise >> 16) / 65536.0f - 0.5f) * 0.02f;
            buffer[0][i] = v * std::max(0.0f, edge);
        }
        vorbis_analysis_wrote(&vd, int(n));
        drain();
    }
    // Writing zero samples marks the end of the stream; the drain then collects the remaining
    // packets and the forced flush writes the last page.
    vorbis_analysis_wrote(&vd, 0);
    drain();
    flush(true);
    ogg_stream_clear(&os);
    // The block goes before the analysis state it was built on, and vi last, since that state
    // refers to it.
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

}  // namespace znvcontent

// The engine file writer shared by the sample data maker and the tests.
#include "tools/content/content_writer.h"

#include <sys/stat.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/crc32.h"
#include "engine/core/graphic_object.h"
#include "engine/graphic/material.h"
#include "engine/graphic/texture.h"
#include "engine/world/static_mesh.h"
#include "engine/world/terrain.h"

namespace znvcontent {

std::string Le32(uint32_t v)
{
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
    return std::string(b, 4);
}

std::string LeF32(float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return Le32(u);
}

// ---- Textures ----

uint32_t LevelBytes(uint32_t code, uint32_t width, uint32_t height)
{
    switch (code) {
    case TEXEL_ETC1:
        return ((width + 3) / 4) * ((height + 3) / 4) * 8;
    case TEXEL_RGB565:
        return width * height * 2;
    case TEXEL_ALPHA:
        return width * height;
    default:
        return width * height * 4;
    }
}

STexture* MakeTexture(const char* name, uint32_t code, uint32_t width, uint32_t height, uint32_t levels)
{
    STexture* texture = new STexture;
    texture->SetName(name);
    texture->m_nPixelFormat = code;
    texture->m_nWidth = width;
    texture->m_nHeight = height;
    texture->m_nMipCount = levels;
    uint32_t w = width;
    uint32_t h = height;
    for (uint32_t l = 0; l < levels; ++l) {
        STextureData level;
        level.width = w;
        level.height = h;
        level.bytes.resize(LevelBytes(code, w, h));
        for (size_t i = 0; i < level.bytes.size(); ++i) level.bytes[i] = static_cast<uint8_t>((i * 7 + l * 31) & 0xFF);
        texture->m_Mips.push_back(level);
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return texture;
}

STexture* MakeSolidTexture(const char* name, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    STexture* t = MakeTexture(name, TEXEL_RGBA, 4, 4, 1);
    std::vector<uint8_t>& bytes = t->m_Mips[0].bytes;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        bytes[i] = r;
        bytes[i + 1] = g;
        bytes[i + 2] = b;
        bytes[i + 3] = a;
    }
    return t;
}

STexture* MakePaintedTexture(const char* name, uint32_t size, const std::function<uint32_t(uint32_t, uint32_t)>& rgba)
{
    uint32_t levels = 1;
    while ((size >> (levels - 1)) > 1) ++levels;
    STexture* t = MakeTexture(name, TEXEL_RGBA, size, size, levels);
    std::vector<uint8_t>& top = t->m_Mips[0].bytes;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const uint32_t c = rgba(x, y);
            uint8_t* p = &top[(size_t(y) * size + x) * 4];
            p[0] = uint8_t(c >> 24);
            p[1] = uint8_t(c >> 16);
            p[2] = uint8_t(c >> 8);
            p[3] = uint8_t(c);
        }
    for (uint32_t l = 1; l < levels; ++l) {
        const STextureData& up = t->m_Mips[l - 1];
        STextureData& down = t->m_Mips[l];
        for (uint32_t y = 0; y < down.height; ++y)
            for (uint32_t x = 0; x < down.width; ++x)
                for (uint32_t c = 0; c < 4; ++c) {
                    uint32_t sum = 0;
                    for (uint32_t dy = 0; dy < 2; ++dy)
                        for (uint32_t dx = 0; dx < 2; ++dx)
                            sum += up.bytes[(size_t(2 * y + dy) * up.width + 2 * x + dx) * 4 + c];
                    down.bytes[(size_t(y) * down.width + x) * 4 + c] = uint8_t(sum / 4);
                }
    }
    return t;
}

// ---- Static meshes ----

SStaticMesh* MakeBoxMesh(SMaterial* material, uint32_t vertices, float size)
{
    SStaticMesh* mesh = new SStaticMesh;
    const bool box = vertices == 0;
    const uint32_t n = box ? 8 : vertices;
    for (uint32_t i = 0; i < n; ++i)
        mesh->m_VertexStream.GetArray().push_back(SStaticMeshVertex{
            float(i & 1) * size, float((i >> 1) & 1) * size, float((i >> 2) & 1) * size, 0, 1, 0});
    mesh->m_UVChannelCount = 2;
    for (int c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < n; ++i) mesh->m_UVStreams[c].GetArray().push_back(SStaticMeshUV{0.5f, 0.5f});
    std::vector<uint16_t> idx;
    if (box) {
        const uint16_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        // Clockwise seen from outside: the engine's front faces.
        for (const auto& f : faces) idx.insert(idx.end(), {f[0], f[2], f[1], f[0], f[3], f[2]});
    } else {
        idx = {0, 1, 2};
    }
    mesh->m_IndexStream.SetIndices(idx.data(), uint32_t(idx.size()));
    mesh->m_Sections.push_back(SMeshSection{0, 0, uint16_t(n), uint16_t(idx.size() / 3)});
    if (material) material->AddRef();
    mesh->m_Materials.push_back(material);
    mesh->m_Batchable = 1;
    mesh->m_BoundingBox = SBox(SVector3(0, 0, 0), SVector3(size, size, size));
    mesh->SetLoaded(true);
    return mesh;
}

// ---- Terrains ----

STerrain* MakeTerrain(uint32_t grid, uint32_t tileSize, float cell)
{
    STerrain* t = new STerrain;
    t->SetName("ground");
    t->m_GridSize = grid;
    t->m_TileSize = tileSize;
    t->m_CellSizeX = t->m_CellSizeZ = cell;
    t->m_HeightScale = 256.0f;
    t->m_Heights.assign(size_t(grid) * grid, 0);
    t->m_QuadFlags.assign(grid > 1 ? size_t(grid - 1) * (grid - 1) : 0, 0);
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
    t->BuildPositions();
    t->BuildNormals();
    SBox all;
    for (STerrainTile* tile : t->m_Tiles) {
        if (!tile) continue;
        SBox box;
        for (uint32_t z = tile->m_Z; z < tile->m_Z + tile->m_Size; ++z)
            for (uint32_t x = tile->m_X; x < tile->m_X + tile->m_Size; ++x) box.Merge(t->GetVertexPosition(x, z));
        box.min.y -= 1.0f;
        box.max.y += 1.0f;
        tile->m_Box = box;
        all.Merge(box);
    }
    t->SetLocalBox(all);
}

void ShapeTerrain(STerrain* t, const std::function<int16_t(uint32_t, uint32_t)>& f)
{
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
        STexture* a = new STexture;
        a->SetName("alpha");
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
    for (STerrainTile* tile : t->m_Tiles)
        if (tile) tile->m_LayerIds = ids;
}

// ---- Navigation ----

std::string NavFileBytes(const NavFile& nav, uint32_t version)
{
    std::string b = Le32(0) + Le32(version);
    for (int i = 0; i < 3; ++i) b += LeF32(nav.boxMin[i]);
    for (int i = 0; i < 3; ++i) b += LeF32(nav.boxMax[i]);
    b += Le32(nav.boundsMode);
    for (int i = 0; i < 3; ++i) b += LeF32(nav.floorCentre[i]);
    b += LeF32(nav.floorHalfX) + LeF32(nav.floorHalfZ);
    b += Le32(uint32_t(nav.waypoints.size()));
    for (const SVector3& p : nav.waypoints) b += LeF32(p.x) + LeF32(p.y) + LeF32(p.z);
    b += Le32(uint32_t(nav.distances.size()));
    for (const auto& row : nav.distances) {
        b += Le32(uint32_t(row.size()));
        for (uint32_t d : row) b += Le32(d);
    }
    if (version > 304) {
        b += Le32(uint32_t(nav.lists.size()));
        for (const auto& l : nav.lists) {
            b += Le32(SToCrc32(l.first.data(), int(l.first.size()))) + Le32(uint32_t(l.second.size()));
            for (const SLogicCameraPoint& p : l.second) {
                b += Le32(uint32_t(p.x)) + Le32(uint32_t(p.y)) + Le32(uint32_t(p.height));
                if (version >= 315) b += Le32(p.name);
            }
        }
    }
    return b;
}

// ---- Files ----

bool SaveResource(SGraphicObject* object) { return object != nullptr && object->Save() != 0; }

bool SaveAndRelease(SGraphicObject* object)
{
    const bool ok = SaveResource(object);
    if (object) object->Release();
    return ok;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes)
{
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/' && mkdir(path.substr(0, i).c_str(), 0755) != 0 && errno != EEXIST) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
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
    ogg_stream_init(&os, int(seed & 0x7FFFFFFF));
    std::string out;
    ogg_page og;
    ogg_packet op;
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
    flush(true);
    uint32_t noise = seed ? seed : 1;
    const long chunk = 1024;
    auto drain = [&]() {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                flush(false);
            }
        }
    };
    for (long done = 0; done < frames; done += chunk) {
        const long n = std::min(chunk, frames - done);
        float** buffer = vorbis_analysis_buffer(&vd, int(n));
        for (long i = 0; i < n; ++i) {
            const float t = float(done + i) / float(rate);
            const float edge = std::min(1.0f, std::min(t, seconds - t) * 8.0f);
            float v = 0.0f;
            for (float hz : tones) v += std::sin(6.2831853f * hz * t);
            noise = noise * 1664525u + 1013904223u;
            v = v / float(tones.empty() ? 1 : tones.size()) * 0.4f + (float(noise >> 16) / 65536.0f - 0.5f) * 0.02f;
            buffer[0][i] = v * std::max(0.0f, edge);
        }
        vorbis_analysis_wrote(&vd, int(n));
        drain();
    }
    vorbis_analysis_wrote(&vd, 0);
    drain();
    flush(true);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

}  // namespace znvcontent

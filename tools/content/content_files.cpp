// The engine file writer's lowest pieces, shared with the engine tests' fixtures: little-endian
// words, textures, navigation files and saving resources below the current folder.
#include "tools/content/content_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/crc32.h"
#include "engine/core/graphic_object.h"
#include "engine/graphic/texture.h"

namespace znvcontent {

// Shifts pick the bytes, so the result does not depend on the host's byte order: 304 is 0x130 and
// gives 30 01 00 00.
std::string Le32(uint32_t v)
{
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
    // The length is passed because the bytes may be zero, and a C string would end at the first of
    // them.
    return std::string(b, 4);
}

// Copies the bit pattern unchanged, with no numeric conversion: 1.0f is 0x3F800000 and is written
// as 00 00 80 3F.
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
        // ETC1 stores blocks of 4 x 4 texels in 8 bytes, and partial blocks count as whole ones:
        // 10 x 6 takes 3 * 2 blocks, 48 bytes, and a 1 x 1 level still takes 8.
        return ((width + 3) / 4) * ((height + 3) / 4) * 8;
    case TEXEL_RGB565:
        return width * height * 2;
    case TEXEL_ALPHA:
        return width * height;
    default:
        // A code not handled above is also sized at 4 bytes per texel, so a new format needs its
        // own case.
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
        // The pattern differs between levels, so a mixed-up level shows: byte 40 of level 1 is
        // (280 + 31) & 0xFF, which is 55.
        for (size_t i = 0; i < level.bytes.size(); ++i) level.bytes[i] = static_cast<uint8_t>((i * 7 + l * 31) & 0xFF);
        texture->m_Mips.push_back(level);
        // Each side halves on its own and stays at 1 once there: 8 x 2 becomes 4 x 1, 2 x 1, 1 x
        // 1. The level count is taken as given, so a larger one repeats 1 x 1.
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
    // Counts the halvings down to 1: a size of 8 gives 8, 4, 2, 1 and so 4 levels.
    uint32_t levels = 1;
    while ((size >> (levels - 1)) > 1) ++levels;
    STexture* t = MakeTexture(name, TEXEL_RGBA, size, size, levels);
    std::vector<uint8_t>& top = t->m_Mips[0].bytes;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const uint32_t c = rgba(x, y);
            uint8_t* p = &top[(size_t(y) * size + x) * 4];
            // The colour word holds red in its top byte and alpha in its lowest: 0xFF8000FF is
            // stored as FF 80 00 FF.
            p[0] = uint8_t(c >> 24);
            p[1] = uint8_t(c >> 16);
            p[2] = uint8_t(c >> 8);
            p[3] = uint8_t(c);
        }
    // Each level is computed from the one just above it, so the levels must be filled in rising
    // order.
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
                    // The mean of a 2 x 2 square, per channel and rounded down: 255, 255, 255 and
                    // 254 add up to 1019 and give 254.
                    down.bytes[(size_t(y) * down.width + x) * 4 + c] = uint8_t(sum / 4);
                }
    }
    return t;
}

// ---- Navigation ----

std::string NavFileBytes(const NavFile& nav, uint32_t version)
{
    // The format has no field tags, so the order of these appends is the format, and each list is
    // preceded by its length.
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
        // Each row carries its own length, so rows may differ in size and need not match the
        // number of waypoints.
        b += Le32(uint32_t(row.size()));
        for (uint32_t d : row) b += Le32(d);
    }
    if (version > 304) {
        b += Le32(uint32_t(nav.lists.size()));
        for (const auto& l : nav.lists) {
            // The list's name is written as its CRC-32 and not as text, so a reader can look a
            // list up by name but not recover the name.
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
    // The result is taken before the release, which happens even when saving failed. The caller
    // gives up its reference either way, and a null object gives false.
    const bool ok = SaveResource(object);
    if (object) object->Release();
    return ok;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes)
{
    // Makes each parent in turn: for "a/b/c" first "a", then "a/b". Starting at 1 skips a leading
    // slash, and a folder that already exists is no error.
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/' && mkdir(path.substr(0, i).c_str(), 0755) != 0 && errno != EEXIST) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

}  // namespace znvcontent

// Writes RGBA pixels as a PNG file (8-bit RGBA, no interlace) so that a person can look at a
// frame a test read back.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace znvtest {

// Builds the whole file in memory and writes it in one go. Each row is copied behind a filter
// byte, the rows are deflated as one zlib stream, and the signature, header, data and end chunks
// are appended to one buffer. A 2 by 2 image gives 2 rows of 9 bytes, so 18 before packing. Pixels
// beyond width * height * 4 are ignored, while too few give false before a file is opened.
inline bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4) return false;
    std::vector<uint8_t> raw;
    raw.reserve((size_t(width) * 4 + 1) * size_t(height));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        const uint8_t* row = rgba.data() + size_t(y) * size_t(width) * 4;
        raw.insert(raw.end(), row, row + size_t(width) * 4);
    }
    // On entry packedSize is the buffer's capacity; compress replaces it with the bytes used.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress(packed.data(), &packedSize, raw.data(), uLong(raw.size())) != Z_OK) return false;
    packed.resize(packedSize);

    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto be32 = [](std::vector<uint8_t>& v, uint32_t n) {
        for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(n >> s));
    };
    const auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        be32(out, uint32_t(data.size()));
        const size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        // The checksum covers type and data but not the length, so start is taken after the
        // length.
        be32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
    };
    std::vector<uint8_t> header;
    be32(header, uint32_t(width));
    be32(header, uint32_t(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});

    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose comes first so that the file is closed even after a short write.
    return fclose(f) == 0 && ok;
}

}  // namespace znvtest

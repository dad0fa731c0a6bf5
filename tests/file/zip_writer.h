// Writes small zip files byte by byte for the file layer tests, forged ones included.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace znvtest {

struct ZipEntry {
    std::string name;
    std::string data;
    int method = 0;  // 0 stored, 8 raw deflate; any other value stores the bytes under that method
};

inline void PutLe16(std::string& s, uint32_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void PutLe32(std::string& s, uint32_t v)
{
    PutLe16(s, v & 0xFFFF);
    PutLe16(s, v >> 16);
}

inline std::string RawDeflate(const std::string& data)
{
    z_stream zs{};
    deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, data.size()) + 16, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// The bytes of a zip holding the entries, with the given archive comment.
// nameLengthOverride, when set, forges the central directory name length of the last entry.
inline std::string BuildZip(const std::vector<ZipEntry>& entries, const std::string& comment = "",
                            int nameLengthOverride = -1)
{
    std::string body, cd;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& e = entries[i];
        const std::string packed = e.method == 8 ? RawDeflate(e.data) : e.data;
        const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        const uint32_t offset = static_cast<uint32_t>(body.size());
        PutLe32(body, 0x04034B50);
        PutLe16(body, 20);
        PutLe16(body, 0);
        PutLe16(body, static_cast<uint32_t>(e.method));
        PutLe32(body, 0);
        PutLe32(body, crc);
        PutLe32(body, static_cast<uint32_t>(packed.size()));
        PutLe32(body, static_cast<uint32_t>(e.data.size()));
        PutLe16(body, static_cast<uint32_t>(e.name.size()));
        PutLe16(body, 0);
        body += e.name;
        body += packed;

        PutLe32(cd, 0x02014B50);
        PutLe16(cd, 20);
        PutLe16(cd, 20);
        PutLe16(cd, 0);
        PutLe16(cd, static_cast<uint32_t>(e.method));
        PutLe32(cd, 0);
        PutLe32(cd, crc);
        PutLe32(cd, static_cast<uint32_t>(packed.size()));
        PutLe32(cd, static_cast<uint32_t>(e.data.size()));
        const bool forge = nameLengthOverride >= 0 && i + 1 == entries.size();
        PutLe16(cd, forge ? static_cast<uint32_t>(nameLengthOverride) : static_cast<uint32_t>(e.name.size()));
        PutLe16(cd, 0);
        PutLe16(cd, 0);
        PutLe16(cd, 0);
        PutLe16(cd, 0);
        PutLe32(cd, 0);
        PutLe32(cd, offset);
        cd += e.name;
    }
    std::string out = body + cd;
    PutLe32(out, 0x06054B50);
    PutLe16(out, 0);
    PutLe16(out, 0);
    PutLe16(out, static_cast<uint32_t>(entries.size()));
    PutLe16(out, static_cast<uint32_t>(entries.size()));
    PutLe32(out, static_cast<uint32_t>(cd.size()));
    PutLe32(out, static_cast<uint32_t>(body.size()));
    PutLe16(out, static_cast<uint32_t>(comment.size()));
    out += comment;
    return out;
}

// Replaces the compressed and uncompressed sizes of every central directory header.
inline std::string ForgeClaims(std::string bytes, uint32_t csize, uint32_t usize)
{
    std::string fields;
    PutLe32(fields, csize);
    PutLe32(fields, usize);
    const std::string sig("PK\x01\x02", 4);
    for (size_t at = bytes.find(sig); at != std::string::npos; at = bytes.find(sig, at + 4))
        bytes.replace(at + 20, 8, fields);
    return bytes;
}

// Deterministic pseudo-random bytes that still compress a little.
inline std::string TestBytes(size_t n, uint32_t seed = 1)
{
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>((x >> 16) % 40 + 'A');
    }
    return s;
}

}  // namespace znvtest

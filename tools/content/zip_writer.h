// Writes zip paks byte by byte: the sample bundle's pak and the file layer tests' archives.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace znvcontent {

// One member for BuildZip to pack. Entries are written in vector order and names go in unchanged,
// so a duplicate name simply appears twice in the archive.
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

// Low half first: 0x04034B50 comes out as the bytes 50 4B 03 04.
inline void PutLe32(std::string& s, uint32_t v)
{
    PutLe16(s, v & 0xFFFF);
    PutLe16(s, v >> 16);
}

inline std::string RawDeflate(const std::string& data)
{
    z_stream zs{};
    // Negative window bits make zlib emit bare deflate data, without its own header and checksum,
    // which is the form zip method 8 holds.
    deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The bound is the worst-case size for these settings, so it is asked for after the init, and
    // one Z_FINISH call can then complete the stream.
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
// nameLengthOverride, when set, forges the central directory name length of the last entry
// (tests of malformed paks).
inline std::string BuildZip(const std::vector<ZipEntry>& entries, const std::string& comment = "",
                            int nameLengthOverride = -1)
{
    std::string body, cd;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& e = entries[i];
        const std::string packed = e.method == 8 ? RawDeflate(e.data) : e.data;
        // The checksum covers the unpacked bytes, whatever the method.
        const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        // Taken before the header is appended, so it points at the header itself. A stored 3-byte
        // entry named "a" at 0 puts the next one at 30 + 1 + 3 = 34.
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
        // Zero counts as an override; negative means off. The local header keeps the true length
        // and the full name still follows the directory record, so only this field disagrees.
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
    // The directory's offset equals the body's size because it follows directly.
    PutLe32(out, static_cast<uint32_t>(body.size()));
    // The comment must come last, with its length just before it.
    PutLe16(out, static_cast<uint32_t>(comment.size()));
    out += comment;
    return out;
}

}  // namespace znvcontent

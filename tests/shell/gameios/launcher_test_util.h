// Helpers shared by the launcher and report tests: launcher messages as comparable values, 7z
// archives from a name -> contents map, and the entries of a zip read back.
#pragma once

#include <minizip/unzip.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "tests/support/seven_zip.h"

namespace launcher_test {

using Files = std::map<std::string, std::string>;

struct Msg {
    int type, a, b;
    std::string text;
    bool operator==(const Msg& o) const { return type == o.type && a == o.a && b == o.b && text == o.text; }
};

inline std::ostream& operator<<(std::ostream& os, const Msg& m)
{
    return os << "{" << m.type << "," << m.a << "," << m.b << ",\"" << m.text << "\"}";
}

// A CRC as the update lists and .crc files write it: decimal.
inline std::string CrcText(const std::string& s) { return std::to_string(SToCrc32(s.data(), int(s.size()))); }

// A 7z archive of the files, in name order.
inline std::string Make7z(const Files& files)
{
    std::vector<znvtest::SevenZipEntry> entries;
    for (const auto& f : files)
        entries.push_back({f.first, f.second});
    return znvtest::Make7z(entries);
}

// Every entry of the zip at path (name -> contents); stops at the first entry that cannot be read.
inline Files ReadZip(const std::string& path)
{
    Files out;
    unzFile z = unzOpen(path.c_str());
    if (!z)
        return out;
    for (int r = unzGoToFirstFile(z); r == UNZ_OK; r = unzGoToNextFile(z)) {
        char name[512];
        unz_file_info info;
        if (unzGetCurrentFileInfo(z, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(z) != UNZ_OK)
            break;
        std::string data(info.uncompressed_size, '\0');
        const int n = data.empty() ? 0 : unzReadCurrentFile(z, &data[0], unsigned(data.size()));
        unzCloseCurrentFile(z);
        if (n != int(data.size()))
            break;
        out[name] = data;
    }
    unzClose(z);
    return out;
}

}  // namespace launcher_test

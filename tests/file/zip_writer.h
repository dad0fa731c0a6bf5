// Small zip files for the file layer tests, forged ones included (the writer is the content tools').
#pragma once

#include <cstdint>
#include <string>

#include "tools/content/zip_writer.h"

namespace znvtest {

using znvcontent::BuildZip;
using znvcontent::PutLe16;
using znvcontent::PutLe32;
using znvcontent::RawDeflate;
using znvcontent::ZipEntry;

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

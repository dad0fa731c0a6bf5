// A bounded walk over a 7z archive's headers, done before the archive library reads them.
#pragma once

#include <cstdint>

// Largest header the walk accepts, packed or unpacked.
constexpr uint64_t k7zMaxHeaderBytes = 16u << 20;

// True when the archive's headers fit in the file and every count in them is bounded by the
// header bytes that remain: the library sizes its tables by those counts before it checks them
// against anything. A packed header is unpacked here (LZMA, LZMA2 or stored) and walked too; a
// header packed otherwise is refused. Any thread.
bool S7zHeadersBounded(const char* archivePath);

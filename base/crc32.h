// CRC-32 (IEEE 802.3, as zlib's crc32): the program's 32-bit key of names, paths and file contents.
#pragma once

// Any thread; the tables are constant.

// CRC-32 of `len` bytes; 0 for len <= 0 or null data. Names are hashed without their NUL.
unsigned int SToCrc32(const void* data, int len);

// Incremental form for data that arrives in pieces:
// Init, any number of Updates and Final give SToCrc32 of the concatenation.
void SCrc32Init(unsigned int* state);
void SCrc32Update(unsigned int* state, const void* data, unsigned int len);
void SCrc32Final(const unsigned int* state, unsigned int* crc);

// CRC-32 of a whole file on disk (not through the pak-aware file layer).
// False and *crc = 0 when the file cannot be opened or read to its end; an empty file gives true and 0.
bool SGetFileCrc(const char* path, unsigned int* crc);
// The CRC-32 of the file, or 0 when SGetFileCrc fails.
unsigned int SGetFileCrcExt(const char* path);

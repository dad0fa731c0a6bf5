// Little-endian reads and writes of wire and file fields, byte by byte, whatever the host order.
#pragma once

#include <cstdint>

// Reads and writes 16-bit and 32-bit integers as bytes with the lowest byte first, so neither the
// host's byte order nor the alignment of the pointer matters.
inline uint16_t SLoadLe16(const void* src)
{
    const unsigned char* p = static_cast<const unsigned char*>(src);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t SLoadLe32(const void* src)
{
    const unsigned char* p = static_cast<const unsigned char*>(src);
    // Each byte is widened to unsigned before shifting, since a top byte of 0x80 or more would
    // overflow a signed int. Bytes 78 56 34 12 give 0x12345678.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

inline void SStoreLe16(void* dst, uint16_t v)
{
    unsigned char* p = static_cast<unsigned char*>(dst);
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

inline void SStoreLe32(void* dst, uint32_t v)
{
    unsigned char* p = static_cast<unsigned char*>(dst);
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

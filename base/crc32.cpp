// CRC-32: eight tables for short keys and pieces, zlib for long buffers.
#include "base/crc32.h"

#include <cstdint>
#include <cstring>

#include <zlib.h>

#include "system/filesys.h"

namespace {

// Computes reflected CRC-32 values of memory blocks, of data arriving in pieces and of whole
// files. The hashing runs through Fold, which works on the uncomplemented state; its callers start
// that state at 0xFFFFFFFF and complement it once at the end. The tables are built at compile
// time, so they need no set-up call.
struct SCrcTables {
    uint32_t t[8][256];
};

constexpr SCrcTables MakeTables()
{
    SCrcTables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables.t[0][i] = c;
    }
    // t[k][i] is the state left by byte i followed by k zero bytes, which lets Fold replace eight
    // chained byte steps by eight independent lookups.
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = tables.t[0][i];
        for (int k = 1; k < 8; ++k) {
            c = tables.t[0][c & 0xFF] ^ (c >> 8);
            tables.t[k][i] = c;
        }
    }
    return tables;
}

constexpr SCrcTables kCrc = MakeTables();
static_assert(kCrc.t[0][1] == 0x77073096u, "standard reflected CRC-32 table");

inline uint32_t Load32(const unsigned char* p)
{
    // Assembled byte by byte, so the value is little-endian on every host and p needs no
    // alignment.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// From this length on zlib's braided loop is faster than the tables; below it, its set-up costs more.
constexpr size_t kZlibFrom = 512;

// Folds bytes into a running (not complemented) state.
uint32_t Fold(uint32_t c, const unsigned char* p, size_t len)
{
    // zlib complements the value on entry and on return; undoing both keeps the state
    // interchangeable with the table path between pieces.
    if (len >= kZlibFrom)
        return ~uint32_t(crc32_z(~c & 0xFFFFFFFFu, p, len));
    while (len >= 8) {
        uint32_t lo = Load32(p) ^ c;
        uint32_t hi = Load32(p + 4);
        // The first byte has seven more behind it in the group and takes t[7]; the last takes
        // t[0].
        c = kCrc.t[7][lo & 0xFF] ^ kCrc.t[6][(lo >> 8) & 0xFF] ^ kCrc.t[5][(lo >> 16) & 0xFF] ^
            kCrc.t[4][lo >> 24] ^ kCrc.t[3][hi & 0xFF] ^ kCrc.t[2][(hi >> 8) & 0xFF] ^
            kCrc.t[1][(hi >> 16) & 0xFF] ^ kCrc.t[0][hi >> 24];
        p += 8;
        len -= 8;
    }
    while (len--)
        c = kCrc.t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return c;
}

}  // namespace

unsigned int SToCrc32(const void* data, int len)
{
    if (len <= 0 || !data)
        return 0;
    return ~Fold(0xFFFFFFFFu, static_cast<const unsigned char*>(data), size_t(len));
}

void SCrc32Init(unsigned int* state)
{
    if (state)
        *state = 0xFFFFFFFFu;
}

void SCrc32Update(unsigned int* state, const void* data, unsigned int len)
{
    if (!state || !data || len == 0)
        return;
    *state = Fold(*state, static_cast<const unsigned char*>(data), len);
}

void SCrc32Final(const unsigned int* state, unsigned int* crc)
{
    if (state && crc)
        *crc = ~*state;
}

bool SGetFileCrc(const char* path, unsigned int* crc)
{
    unsigned int dummy;
    if (!crc)
        crc = &dummy;
    *crc = 0;
    int fd = SOpenFile(path, 0);
    if (fd == -1)
        return false;
    int64_t size = SGetFileSize(fd);
    if (size == 0) {
        SCloseFile(fd);
        return true;
    }
    unsigned char buffer[1024];
    std::memset(buffer, 0, sizeof buffer);
    unsigned int state;
    SCrc32Init(&state);
    int64_t total = 0;
    for (;;) {
        int64_t got = 0;
        // A read error and the end of the file both leave the loop; comparing total with size
        // below tells them apart.
        if (!SReadFile(fd, buffer, 1023, &got) || got <= 0)
            break;
        SCrc32Update(&state, buffer, unsigned(got));
        total += got;
    }
    SCloseFile(fd);
    if (size < 0 || total != size)
        return false;
    SCrc32Final(&state, crc);
    return true;
}

unsigned int SGetFileCrcExt(const char* path)
{
    unsigned int crc = 0;
    // An empty file also gives 0, so only SGetFileCrc can tell it from a failure.
    return SGetFileCrc(path, &crc) ? crc : 0;
}

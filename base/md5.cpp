// MD5 message digest: standard 64-byte block transform with little-endian words.
#include "base/md5.h"

#include <cstdint>
#include <cstring>

namespace {

// Hashes a byte stream, piece by piece, into 16 bytes. SMD5Init sets up a context, SMD5Update may
// follow as often as needed with pieces of varying length, and SMD5Final pads, writes the digest
// and wipes the context, so further use has to start from SMD5Init. Between calls the context
// carries the byte count, the running state and the tail that does not yet fill a block, while
// Transform folds in one full block at a time. SMD5String runs the whole sequence over one buffer
// and writes hex text.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t LoadWord(const unsigned char* p)
{
    // Built from single bytes, so neither the host's byte order nor the alignment of p matters.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void StoreWord(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// Per-step additive constants: floor(abs(sin(i + 1)) * 2^32).
constexpr uint32_t kK[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Row is the round, column the step modulo 4: step 18 takes row 1, column 2, a rotation by 14.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void Transform(uint32_t state[4], const unsigned char block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadWord(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        switch (i >> 4) {
        case 0: f = (b & c) | (~b & d); g = i; break;
        // Each round visits the 16 words in another order: step 17 reads word (5 * 17 + 1) & 15 =
        // 6.
        case 1: f = (d & b) | (~d & c); g = (5 * i + 1) & 15; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) & 15; break;
        default: f = c ^ (b | ~d); g = (7 * i) & 15; break;
        }
        uint32_t t = d;
        d = c;
        c = b;
        // b still holds its old value here, so c receives the old b and only b gets the new sum.
        b = b + Rotl(a + f + kK[i] + x[g], kShift[i >> 4][i & 3]);
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

void SMD5Init(SMD5Context* ctx)
{
    ctx->count[0] = ctx->count[1] = 0;
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    std::memset(ctx->buffer, 0, sizeof ctx->buffer);
}

void SMD5Update(SMD5Context* ctx, const void* data, unsigned int len)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    unsigned int used = ctx->count[0] & 63;
    uint32_t low = ctx->count[0] + len;
    // A wrapped sum is smaller than the old low word: 0xFFFFFFF0 + 0x20 gives 0x10, so one is
    // carried.
    if (low < ctx->count[0])
        ++ctx->count[1];
    ctx->count[0] = low;

    if (used) {
        unsigned int room = 64 - used;
        // A piece that exactly fills the room goes on to Transform, so at most 63 bytes stay
        // buffered between calls.
        if (len < room) {
            std::memcpy(ctx->buffer + used, p, len);
            return;
        }
        std::memcpy(ctx->buffer + used, p, room);
        Transform(ctx->state, ctx->buffer);
        p += room;
        len -= room;
    }
    while (len >= 64) {
        Transform(ctx->state, p);
        p += 64;
        len -= 64;
    }
    if (len)
        std::memcpy(ctx->buffer, p, len);
}

void SMD5Final(SMD5Context* ctx, unsigned char digest[16])
{
    unsigned char bits[8];
    // The length is saved before padding, because SMD5Update counts the padding bytes too.
    StoreWord(bits, ctx->count[0] << 3);
    StoreWord(bits + 4, (ctx->count[1] << 3) | (ctx->count[0] >> 29));
    static const unsigned char kPad[64] = {0x80};
    unsigned int used = ctx->count[0] & 63;
    // Padding ends at byte 56 of a block and is at least one byte long: 55 used bytes give 1, 56
    // give 64. The 8 length bytes then complete the last block.
    SMD5Update(ctx, kPad, used < 56 ? 56 - used : 120 - used);
    SMD5Update(ctx, bits, 8);
    for (int i = 0; i < 4; ++i)
        StoreWord(digest + 4 * i, ctx->state[i]);
    std::memset(ctx, 0, sizeof *ctx);
}

void SMD5String(const void* data, unsigned int len, char* out, unsigned int outSize)
{
    if (!out || outSize <= 32 || (!data && len))
        return;
    SMD5Context ctx;
    SMD5Init(&ctx);
    if (len)
        SMD5Update(&ctx, data, len);
    unsigned char digest[16];
    SMD5Final(&ctx, digest);
    static const char kHex[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 15];
    }
    out[32] = '\0';
}

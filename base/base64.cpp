// Base64 encoding and a lenient decoder that skips characters outside the alphabet.
#include "base/base64.h"

#include <cstdint>

namespace {

// Turns bytes into Base64 text and back, and counts 16-bit text units. The encoder indexes this
// alphabet with 6-bit values, while the decoder goes the other way through a 256-entry table built
// from it at compile time, so the two directions cannot disagree. Both check the destination's
// capacity before the first write and report a refusal as length 0.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct SReverse {
    signed char v[256];
};

// Entries left at -1 mark characters to skip; '=' is one of them, so the decoder tests for it
// before the lookup.
constexpr SReverse MakeReverse()
{
    SReverse r{};
    for (int i = 0; i < 256; ++i)
        r.v[i] = -1;
    for (int i = 0; i < 64; ++i)
        r.v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return r;
}

constexpr SReverse kReverse = MakeReverse();

}  // namespace

unsigned int SBase64Encode(unsigned char* dst, unsigned int* dstLen, const unsigned char* src, unsigned int srcLen)
{
    if (!dstLen)
        return 0;
    // Computed in 64 bits so a huge srcLen cannot wrap; a result beyond 32 bits fails the capacity
    // test below. The terminator needs one more byte: 3 input bytes give 4 characters and need a
    // capacity of 5.
    uint64_t need = (uint64_t(srcLen) + 2) / 3 * 4;
    if (!dst || (!src && srcLen) || need >= *dstLen) {
        *dstLen = 0;
        return 0;
    }
    unsigned char* out = dst;
    unsigned int i = 0;
    for (; srcLen - i >= 3; i += 3) {
        unsigned b0 = src[i], b1 = src[i + 1], b2 = src[i + 2];
        *out++ = kAlphabet[b0 >> 2];
        *out++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *out++ = kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
        *out++ = kAlphabet[b2 & 63];
    }
    unsigned int rest = srcLen - i;
    if (rest) {
        unsigned b0 = src[i], b1 = rest > 1 ? src[i + 1] : 0;
        *out++ = kAlphabet[b0 >> 2];
        *out++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *out++ = rest > 1 ? kAlphabet[(b1 & 15) << 2] : '=';
        *out++ = '=';
    }
    *out = '\0';
    *dstLen = static_cast<unsigned int>(need);
    return *dstLen;
}

void SBase64Decode(unsigned char* dst, unsigned int* dstLen, const unsigned char* src, unsigned int srcLen)
{
    if (!dstLen)
        return;
    uint64_t bound = (uint64_t(srcLen) + 3) / 4 * 3;
    if (!dst) {
        *dstLen = bound > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned int>(bound);
        return;
    }
    if (bound > *dstLen || (!src && srcLen)) {
        *dstLen = 0;
        return;
    }
    unsigned char* out = dst;
    unsigned s[4];
    int have = 0;
    int padding = 0;
    for (unsigned int i = 0; i < srcLen; ++i) {
        unsigned char ch = src[i];
        if (ch == '=') {
            s[have++] = 0;
            ++padding;
        } else {
            int v = kReverse.v[ch];
            if (v < 0)
                continue;
            s[have++] = unsigned(v);
            // Only '=' signs that end a group shorten it.
            padding = 0;
        }
        // One to three characters left over at the end of the input produce no output.
        if (have < 4)
            continue;
        have = 0;
        // Every group consumes at least 4 characters, so output never passes the bound checked above.
        *out++ = static_cast<unsigned char>((s[0] << 2) | (s[1] >> 4));
        // "TQ==" gives 19 and 16, so the one byte is 19 * 4 + 1 = 77, 'M'.
        if (padding == 2)
            break;
        *out++ = static_cast<unsigned char>(((s[1] & 15) << 4) | (s[2] >> 2));
        if (padding == 1)
            break;
        *out++ = static_cast<unsigned char>(((s[2] & 3) << 6) | s[3]);
        if (padding)
            break;
    }
    *dstLen = static_cast<unsigned int>(out - dst);
}

unsigned int SWStrLen(const unsigned short* text)
{
    if (!text)
        return 0;
    unsigned int n = 0;
    while (text[n])
        ++n;
    return n;
}

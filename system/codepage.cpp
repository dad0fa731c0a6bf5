// Character-set conversion through glibc iconv.
#include "system/codepage.h"

#include <iconv.h>
#include <string.h>

namespace {

// Converts the whole source into dst; returns the bytes written or -1. Leaves room for a
// terminator of termSize bytes, which it writes. With complete set, a sequence that does not
// convert (or does not fit) ends the output there instead: *complete turns false and the bytes
// written before it are returned, terminated.
int Convert(const char* from, const char* to, const char* src, size_t srcLen, char* dst, size_t dstSize,
            size_t termSize, bool* complete = nullptr) {
    if (!from || !to || !dst || (!src && srcLen > 0) || dstSize < termSize) return -1;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
    char* in = const_cast<char*>(src);
    size_t inLeft = srcLen;
    char* out = dst;
    size_t outLeft = dstSize - termSize;
    size_t rc = srcLen > 0 ? iconv(cd, &in, &inLeft, &out, &outLeft) : 0;
    // Flush any shift state of stateful encodings.
    if (rc != static_cast<size_t>(-1)) rc = iconv(cd, nullptr, nullptr, &out, &outLeft);
    iconv_close(cd);
    bool whole = rc != static_cast<size_t>(-1) && inLeft == 0;
    if (complete) *complete = whole;
    else if (!whole) return -1;
    size_t written = static_cast<size_t>(out - dst);
    memset(out, 0, termSize);
    return static_cast<int>(written);
}

}  // namespace

int SConvertToUTF8(const char* src, int srcLen, char* dst, int dstSize, const char* fromCharset) {
    if (srcLen < 0 || dstSize <= 0) return -1;
    return Convert(fromCharset, "UTF-8", src, static_cast<size_t>(srcLen), dst, static_cast<size_t>(dstSize), 1);
}

int SConvertFromUTF8(const char* src, int srcLen, char* dst, int dstSize, const char* toCharset) {
    if (srcLen < 0 || dstSize <= 0) return -1;
    return Convert("UTF-8", toCharset, src, static_cast<size_t>(srcLen), dst, static_cast<size_t>(dstSize), 1);
}

int SConvertToUTF16LE(const char* src, int srcLen, uint16_t* dst, int dstSize, const char* fromCharset) {
    if (srcLen < 0 || dstSize <= 0) return -1;
    // Whole units only, so that the terminator lands at an even position.
    size_t room = static_cast<size_t>(dstSize) & ~static_cast<size_t>(1);
    return Convert(fromCharset, "UTF-16LE", src, static_cast<size_t>(srcLen), reinterpret_cast<char*>(dst), room, 2);
}

int SConvertFromUTF16LE(const uint16_t* src, int srcUnits, char* dst, int dstSize, const char* toCharset) {
    if (srcUnits < 0 || dstSize <= 0 || srcUnits > 0x3fffffff) return -1;
    return Convert("UTF-16LE", toCharset, reinterpret_cast<const char*>(src), static_cast<size_t>(srcUnits) * 2, dst,
                   static_cast<size_t>(dstSize), 1);
}

int SConvertToUTF16LEPrefix(const char* src, int srcLen, uint16_t* dst, int dstSize, const char* fromCharset,
                            bool* complete) {
    bool whole = false;
    if (complete) *complete = false;
    if (srcLen < 0 || dstSize <= 0) return -1;
    size_t room = static_cast<size_t>(dstSize) & ~static_cast<size_t>(1);
    int n = Convert(fromCharset, "UTF-16LE", src, static_cast<size_t>(srcLen), reinterpret_cast<char*>(dst), room, 2,
                    &whole);
    // A sequence cut in the middle of a unit leaves no half unit behind.
    if (n > 0 && (n & 1)) {
        --n;
        reinterpret_cast<char*>(dst)[n] = 0;
    }
    if (complete) *complete = whole;
    return n;
}

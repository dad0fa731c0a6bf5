// Character-set conversion through iconv (names as iconv knows them, e.g. "gbk").
#pragma once

#include <cstdint>

// Each converts the whole source and returns the bytes written (terminator excluded), or -1
// when the converter cannot be opened, a sequence is invalid or incomplete, or the output
// and its terminator do not fit in dstSize bytes. The output is NUL-terminated.

int SConvertToUTF8(const char* src, int srcLen, char* dst, int dstSize, const char* fromCharset);
int SConvertFromUTF8(const char* src, int srcLen, char* dst, int dstSize, const char* toCharset);
// dstSize is in bytes; the output ends with a 16-bit zero unit.
int SConvertToUTF16LE(const char* src, int srcLen, uint16_t* dst, int dstSize, const char* fromCharset);
// As SConvertToUTF16LE, but a sequence that does not convert (or does not fit) ends the output
// there: what was converted before it is kept and terminated, and *complete (when given) is false.
// -1 only for bad arguments or a converter that cannot be opened.
int SConvertToUTF16LEPrefix(const char* src, int srcLen, uint16_t* dst, int dstSize, const char* fromCharset,
                            bool* complete);
// srcUnits is the number of 16-bit units.
int SConvertFromUTF16LE(const uint16_t* src, int srcUnits, char* dst, int dstSize, const char* toCharset);

// The name some callers use for SConvertToUTF16LE.
inline int SConvertToUTF16(const char* src, int srcLen, uint16_t* dst, int dstSize, const char* fromCharset) {
    return SConvertToUTF16LE(src, srcLen, dst, dstSize, fromCharset);
}

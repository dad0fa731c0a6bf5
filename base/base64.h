// Base64 (RFC 4648 basic alphabet, "=" padding, no line breaks) and the length of 16-bit text.
#pragma once

// Any thread; no state, no allocation.

// Encodes srcLen bytes; *dstLen is the capacity of dst on entry. Returns the encoded length
// ((srcLen + 2) / 3 * 4) and stores it in *dstLen; the text is NUL-terminated, so the capacity must
// exceed the encoded length. Null dst or too small a capacity: stores and returns 0.
unsigned int SBase64Encode(unsigned char* dst, unsigned int* dstLen, const unsigned char* src, unsigned int srcLen);

// Decodes srcLen characters. The bound is 3 bytes per started group of 4 characters.
// Null dst: stores the bound in *dstLen (size query). Capacity below the bound: stores 0.
// Otherwise stores the number of bytes produced. Characters outside the alphabet are skipped.
void SBase64Decode(unsigned char* dst, unsigned int* dstLen, const unsigned char* src, unsigned int srcLen);

// Number of 16-bit units before the first 0 unit.
unsigned int SWStrLen(const unsigned short* text);

// UTF-16 surrogate pairs: a character beyond the BMP is two units, a high half then a low half.
#pragma once

#include <cstdint>

inline bool SIsUtf16High(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool SIsUtf16Low(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The character of a high and a low half.
inline uint32_t SUtf16Join(uint32_t high, uint32_t low) { return 0x10000u + ((high - 0xD800u) << 10) + (low - 0xDC00u); }

// The two halves of a character at or above 0x10000 (and at most 0x10FFFF).
inline uint16_t SUtf16HighOf(uint32_t cp) { return static_cast<uint16_t>(0xD800u + ((cp - 0x10000u) >> 10)); }
inline uint16_t SUtf16LowOf(uint32_t cp) { return static_cast<uint16_t>(0xDC00u + ((cp - 0x10000u) & 0x3FFu)); }

// Field readers over byte text in the manner of the C scan functions, without a format string:
// each reads at a cursor, advances it on success and leaves it on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace slo_scan {

struct Cursor {
    const char* p;
    const char* end;

    bool AtEnd() const { return p >= end; }
};

// Leading white space, an optional sign, an optional "0x" and at least one hexadecimal digit;
// at most width characters after the white space (0: no limit). The value wraps at 32 bits.
bool Hex(Cursor& c, uint32_t& out, size_t width = 0);
// Leading white space, an optional sign and at least one decimal digit, pinned to 32 bits.
bool Dec(Cursor& c, int32_t& out);
// Exactly the byte ch.
bool Literal(Cursor& c, char ch);
// At least one byte not in stop (and not 0), at most max bytes kept; the cursor stops after the
// kept bytes, so an over-long run leaves the rest in place.
bool RunUntil(Cursor& c, const char* stop, size_t max, std::string& out);
// At least one byte from set.
bool Skip(Cursor& c, const char* set);
// Any number of white space bytes.
void SkipSpace(Cursor& c);

}  // namespace slo_scan

// Field readers shared by the game-text translator and the chat label parser.
#include "ui/gameui/richtext/field_scan.h"

#include <cstring>

namespace slo_scan {

namespace {

// Reads numbers, single bytes and runs of bytes from text bounded by an end pointer. Hex and Dec
// work on a copy of the cursor and store it back only on success, so a failed read also leaves
// leading white space unread. Literal, RunUntil and Skip do not pass over white space by
// themselves.
bool IsSpace(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

int HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

}  // namespace

void SkipSpace(Cursor& c)
{
    while (!c.AtEnd() && IsSpace(*c.p))
        ++c.p;
}

bool Hex(Cursor& c, uint32_t& out, size_t width)
{
    Cursor t = c;
    SkipSpace(t);
    // Sign and prefix count towards the width: width 4 on "0x1F2" gives 0x1F and leaves the 2.
    const char* limit = width && static_cast<size_t>(t.end - t.p) > width ? t.p + width : t.end;
    bool negative = false;
    if (t.p < limit && (*t.p == '+' || *t.p == '-')) {
        negative = *t.p == '-';
        ++t.p;
    }
    // The prefix needs a digit after it; "0xg" reads as 0 and stops at the x.
    if (limit - t.p >= 3 && t.p[0] == '0' && (t.p[1] == 'x' || t.p[1] == 'X') && HexDigit(t.p[2]) >= 0)
        t.p += 2;
    uint32_t v = 0;
    const char* first = t.p;
    while (t.p < limit && HexDigit(*t.p) >= 0) {
        v = v * 16u + static_cast<uint32_t>(HexDigit(*t.p));
        ++t.p;
    }
    if (t.p == first)
        return false;
    out = negative ? 0u - v : v;
    c.p = t.p;
    return true;
}

bool Dec(Cursor& c, int32_t& out)
{
    Cursor t = c;
    SkipSpace(t);
    bool negative = false;
    if (!t.AtEnd() && (*t.p == '+' || *t.p == '-')) {
        negative = *t.p == '-';
        ++t.p;
    }
    int64_t v = 0;
    const char* first = t.p;
    while (!t.AtEnd() && *t.p >= '0' && *t.p <= '9') {
        // Stops growing past INT32_MAX, so v cannot overflow, while the remaining digits are still
        // consumed. 2147483648 is still reached in full, so its negative is exact.
        if (v <= INT32_MAX)
            v = v * 10 + (*t.p - '0');
        ++t.p;
    }
    if (t.p == first)
        return false;
    if (negative)
        v = -v;
    if (v > INT32_MAX)
        v = INT32_MAX;
    if (v < INT32_MIN)
        v = INT32_MIN;
    out = static_cast<int32_t>(v);
    c.p = t.p;
    return true;
}

bool Literal(Cursor& c, char ch)
{
    if (c.AtEnd() || *c.p != ch)
        return false;
    ++c.p;
    return true;
}

bool RunUntil(Cursor& c, const char* stop, size_t max, std::string& out)
{
    const char* q = c.p;
    while (q < c.end && static_cast<size_t>(q - c.p) < max && *q && !strchr(stop, *q))
        ++q;
    if (q == c.p)
        return false;
    out.assign(c.p, q);
    c.p = q;
    return true;
}

bool Skip(Cursor& c, const char* set)
{
    const char* q = c.p;
    // The zero test comes first because strchr also finds the terminator of set, which would let a
    // zero byte match.
    while (q < c.end && *q && strchr(set, *q))
        ++q;
    if (q == c.p)
        return false;
    c.p = q;
    return true;
}

}  // namespace slo_scan

// Integer steps on numbers from outside (scripts, tables, the server) that must not overflow: a
// sum that saturates, and a one-based number turned into a zero-based index.
#pragma once

#include <algorithm>
#include <cstdint>

// a + b in 64 bits, saturated to the signed 32-bit range.
inline int32_t SSaturatedAdd(int32_t a, int32_t b)
{
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// a - b in 64 bits, saturated to the signed 32-bit range.
inline int32_t SSaturatedSub(int32_t a, int32_t b)
{
    const int64_t difference = static_cast<int64_t>(a) - b;
    return static_cast<int32_t>(std::clamp<int64_t>(difference, INT32_MIN, INT32_MAX));
}

// n - 1, except that the most negative number stays itself: every range check that refuses it as
// a number refuses it as an index too.
inline int32_t SOneBasedIndex(int32_t n) { return n == INT32_MIN ? n : n - 1; }

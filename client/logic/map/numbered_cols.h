// Table columns whose names carry the number of a repeated set (a sub-map, a path point, a
// level), declared from their name patterns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "client/core/tab_config.h"

// A column's name pattern, with one "%d" for the number, and its kind: text of at most maxLen
// characters, or a whole number.
struct SNumberedCol {
    const char* pattern;
    bool text;
    int32_t maxLen;
};

constexpr SNumberedCol SIntCol(const char* pattern) { return SNumberedCol{pattern, false, 0}; }
constexpr SNumberedCol SStrCol(const char* pattern, int32_t maxLen = TABCFG_DEF_STR_MAXLEN)
{
    return SNumberedCol{pattern, true, maxLen};
}

// The columns of set number i, in their order.
template <size_t N>
void SDecNumberedCols(STabConfigCreator& creator, const SNumberedCol (&cols)[N], int i)
{
    char name[64];
    for (const SNumberedCol& c : cols) {
        std::snprintf(name, sizeof name, c.pattern, i);
        if (c.text)
            creator.DecColStr(name, c.maxLen);
        else
            creator.DecColInt(name);
    }
}

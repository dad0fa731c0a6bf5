// Looking up a dotted path from the globals on a Lua state: shared by the environment's
// GetByPath and the call helper, which walks it inline on its hot path.
#pragma once

#include <lua.hpp>

#include <cstddef>

// Only tables and user objects are indexed: indexing anything else would raise an error outside
// any protected call (nil included).
inline bool SLuaIsIndexable(lua_State* L, int index)
{
    const int t = lua_type(L, index);
    return t == LUA_TTABLE || t == LUA_TUSERDATA;
}

// Pushes one value per part of `path` ("a.b:c"): the first part read raw from the globals, each
// further one from the value before it. isMethod (optional) tells whether the last separator
// was ":"; pushed (optional) receives the number of values pushed. Without inPlace a part must be
// 1..255 bytes. True when the last value is not nil; on false the values pushed so far stay for
// the caller to drop.
inline bool SLuaGetByPath(lua_State* L, const char* path, int inPlace, int* isMethod, int* pushed = nullptr)
{
    if (isMethod)
        *isMethod = 0;
    // Each part leaves one value on the stack; room is asked for a few parts at a time.
    constexpr int kRoomStep = 8;
    int room = 0;
    const char* p = path;
    bool first = true;
    bool method = false;
    int count = 0;
    for (;;) {
        const char* end = p;
        while (*end && *end != '.' && *end != ':')
            ++end;
        const size_t len = static_cast<size_t>(end - p);
        if (!inPlace && (len == 0 || len > 255))
            return false;
        if (room == 0) {
            if (!lua_checkstack(L, kRoomStep))
                return false;
            room = kRoomStep;
        }
        if (first) {
            lua_pushlstring(L, p, len);
            lua_rawget(L, LUA_GLOBALSINDEX);
        } else {
            if (!SLuaIsIndexable(L, -1))
                return false;
            lua_pushlstring(L, p, len);
            lua_gettable(L, -2);
        }
        --room;
        ++count;
        if (pushed)
            *pushed = count;
        if (isMethod)
            *isMethod = method ? 1 : 0;
        first = false;
        if (!*end)
            break;
        method = *end == ':';
        p = end + 1;
    }
    return !lua_isnil(L, -1);
}

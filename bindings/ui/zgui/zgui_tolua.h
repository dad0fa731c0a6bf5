// Conversions of the toolkit package's generated units: the toolkit exception's message, and the
// alias through which a String parameter or result is a plain Lua string.
#pragma once

#include <lua.hpp>
#include <tolua++.h>

#include <cstddef>
#include <string>

#include "script/tolua_custom.h"
#include "zgui/exceptions.h"
#include "zgui/string.h"

namespace ZGUI {

inline const char* znv_exception_message(const Exception& e) { return e.getMessage().c_str(); }

// Declared in a package, a String taken from or given to a script as a Lua string; String itself
// stays an object type.
typedef String LuaString;

// Declared in a package, an item's untyped user data as a script gives and gets it.
typedef void* UserData;

}  // namespace ZGUI

inline int tolua_iszguistring(lua_State* L, int lo, int def, tolua_Error* err)
{
    return tolua_isstring(L, lo, def, err);
}

// One code point per byte of the script's string; nil gives the empty text.
inline ZGUI::String tolua_tozguistring(lua_State* L, int narg, const char* def)
{
    size_t len = 0;
    const char* s = lua_isnoneornil(L, narg) ? def : lua_tolstring(L, narg, &len);
    if (!s) return ZGUI::String();
    if (s == def) len = std::char_traits<char>::length(s);
    return ZGUI::String(s, ZGUI::String::size_type(len));
}

inline void tolua_pushzguistring(lua_State* L, const ZGUI::String& s) { lua_pushstring(L, s.c_str()); }

inline int tolua_iszguiuserdata(lua_State* L, int lo, int def, tolua_Error* err)
{
    return tolua_isuserdata(L, lo, def, err);
}

// A light userdata gives its address and a bound object its native pointer; any other userdata
// gives its block (its size is unknown, so it is not read); nil gives null.
inline void* tolua_tozguiuserdata(lua_State* L, int narg, void* def)
{
    if (lua_gettop(L) < narg) return def;
    switch (lua_type(L, narg)) {
    case LUA_TLIGHTUSERDATA:
        return lua_touserdata(L, narg);
    case LUA_TUSERDATA: {
        void* block = lua_touserdata(L, narg);
        bool bound = false;
        if (lua_getmetatable(L, narg)) {
            lua_rawget(L, LUA_REGISTRYINDEX);
            bound = lua_type(L, -1) == LUA_TSTRING;
            lua_pop(L, 1);
        }
        return bound ? *static_cast<void**>(block) : block;
    }
    default:
        return nullptr;
    }
}

inline void tolua_pushzguiuserdata(lua_State* L, void* value) { tolua_pushuserdata(L, value); }

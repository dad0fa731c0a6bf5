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

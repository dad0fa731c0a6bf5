// Support of the shared tolua++ customisation: saturating number conversions and the guard that
// turns a native exception into a Lua error at the boundary of every function called from Lua.
#pragma once

#include <lua.hpp>
#include <tolua++.h>

#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <type_traits>

#include "script/lua_number.h"

inline int tolua_isznvint(lua_State* L, int lo, int def, tolua_Error* err)
{
    return tolua_isnumber(L, lo, def, err);
}
inline SLuaNumber tolua_toznvint(lua_State* L, int narg, lua_Number def)
{
    return SLuaNumber{tolua_tonumber(L, narg, def)};
}
inline void tolua_pushznvint(lua_State* L, lua_Number value)
{
    tolua_pushnumber(L, value);
}
// An array index, saturated like an int parameter so that the range check sees every value.
inline int znv_tolua_index(lua_State* L, int narg)
{
    return SLuaSaturate<int>(tolua_tonumber(L, narg, 0));
}

// Runs a native function called from Lua. Lua's own errors (thrown as pointers by the C++ build
// of Lua) pass unchanged; any other exception becomes a Lua error with its message.
template <lua_CFunction F>
int SLuaGuard(lua_State* L)
{
    std::string message;
    try {
        return F(L);
    } catch (void*) {
        throw;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "native exception";
    }
    lua_pushlstring(L, message.data(), message.size());
    message = std::string();
    return lua_error(L);
}

// The generator's name for the guard.
template <lua_CFunction F>
int znv_tolua_guard(lua_State* L)
{
    return SLuaGuard<F>(L);
}

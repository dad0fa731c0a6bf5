// Support of the shared tolua++ customisation: saturating number conversions and the guard that
// turns a native exception into a Lua error at the boundary of every function called from Lua.
#pragma once

#include <lua.hpp>
#include <tolua++.h>

#include <cmath>
#include <cstdio>
#include <cstring>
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

// Per state, the classes found to pass the self check of a type they are not:
// registry[&znv_tolua_derived_key][class][type name's address] = true. A type name is a literal of
// the generated code, so its address names it; a class never stops deriving from its bases.
inline const char* znv_tolua_derived_key()
{
    static const char s_Key = 0;
    return &s_Key;
}

// The self check of a member: a userdata whose class is exactly the type (or, for a const type,
// its non-const twin, which the const type always accepts) or has passed the check of this type
// before passes without tolua++'s walk of the class relations; anything else gets tolua++'s own
// check.
inline int znv_tolua_isself(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    if (lua_type(L, lo) == LUA_TUSERDATA && lua_getmetatable(L, lo)) {
        const int top = lua_gettop(L);
        lua_pushvalue(L, top);
        lua_rawget(L, LUA_REGISTRYINDEX);
        const char* name = lua_tostring(L, -1);
        bool same = name && (std::strcmp(name, type) == 0 ||
                             (std::strncmp(type, "const ", 6) == 0 && std::strcmp(name, type + 6) == 0));
        if (!same) {
            lua_pushlightuserdata(L, const_cast<char*>(znv_tolua_derived_key()));
            lua_rawget(L, LUA_REGISTRYINDEX);
            if (lua_istable(L, -1)) {
                lua_pushvalue(L, top);
                lua_rawget(L, -2);
                if (lua_istable(L, -1)) {
                    lua_pushlightuserdata(L, const_cast<char*>(type));
                    lua_rawget(L, -2);
                    same = lua_toboolean(L, -1) != 0;
                }
            }
        }
        if (same) {
            lua_settop(L, top - 1);
            return 1;
        }
        lua_settop(L, top - 1);
        if (!tolua_isusertype(L, lo, type, def, err)) return 0;
        lua_getmetatable(L, lo);
        lua_pushlightuserdata(L, const_cast<char*>(znv_tolua_derived_key()));
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlightuserdata(L, const_cast<char*>(znv_tolua_derived_key()));
            lua_pushvalue(L, -2);
            lua_rawset(L, LUA_REGISTRYINDEX);
        }
        lua_pushvalue(L, top);
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, top);
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
        lua_pushlightuserdata(L, const_cast<char*>(type));
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        lua_settop(L, top - 1);
        return 1;
    }
    return tolua_isusertype(L, lo, type, def, err);
}

// A new object handed to the script, which owns it from now on; nil for null.
inline void znv_tolua_pushowned(lua_State* L, void* value, const char* type)
{
    if (value) tolua_pushusertype_and_takeownership(L, value, type);
    else lua_pushnil(L);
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

// The message of a translated exception; the toolkit's packages add an overload for their own type.
inline const char* znv_exception_message(const std::exception& e) { return e.what(); }

// "Exception of type 'T' was thrown by function 'f'\nMessage: m", cut to fit the buffer.
template <class E>
void znv_tolua_exception_text(char* buf, size_t size, const char* type, const char* function, const E& e)
{
    std::snprintf(buf, size, "Exception of type '%s' was thrown by function '%s'\nMessage: %s", type, function,
                  znv_exception_message(e));
}

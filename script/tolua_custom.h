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

// A Lua number that converts to any arithmetic type; integers saturate at the type's range and
// NaN gives 0, where a raw cast would be undefined.
struct SLuaNumber {
    lua_Number m_Value;

    template <class T, class = typename std::enable_if<std::is_arithmetic<T>::value>::type>
    operator T() const
    {
        if (std::is_floating_point<T>::value)
            return static_cast<T>(m_Value);
        if (std::isnan(m_Value))
            return T(0);
        if (m_Value <= static_cast<lua_Number>(std::numeric_limits<T>::min()))
            return std::numeric_limits<T>::min();
        if (m_Value >= static_cast<lua_Number>(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        return static_cast<T>(m_Value);
    }
};

template <class T>
inline T SLuaSaturate(lua_Number v)
{
    return static_cast<T>(SLuaNumber{v});
}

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

// Saturating conversion of Lua numbers, shared by the binding packages and the script calls.
#pragma once

#include <lua.hpp>

#include <cmath>
#include <limits>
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

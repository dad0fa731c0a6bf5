// Saturating conversion of Lua numbers, shared by the binding packages and the script calls.
#pragma once

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

// A Lua number that converts to any arithmetic type. Integers truncate toward zero and saturate
// at the limits of a 32-bit integer of the target's signedness (NaN gives 0), where a raw cast
// would be undefined; a narrower integer takes the low bits of the saturated signed 32-bit value
// and a wider one (long) holds the saturated 32-bit value.
struct SLuaNumber {
    lua_Number m_Value;

    template <class T, class = typename std::enable_if<std::is_arithmetic<T>::value>::type>
    operator T() const
    {
        if (std::is_floating_point<T>::value)
            return static_cast<T>(m_Value);
        if (std::is_same<T, bool>::value)
            return static_cast<T>(m_Value != 0);
        if (sizeof(T) < sizeof(int32_t))
            return static_cast<T>(static_cast<uint32_t>(Saturate<int32_t>()));
        if (std::is_signed<T>::value)
            return static_cast<T>(Saturate<int32_t>());
        return static_cast<T>(Saturate<uint32_t>());
    }

    template <class I>
    I Saturate() const
    {
        if (std::isnan(m_Value))
            return I(0);
        if (m_Value <= static_cast<lua_Number>(std::numeric_limits<I>::min()))
            return std::numeric_limits<I>::min();
        if (m_Value >= static_cast<lua_Number>(std::numeric_limits<I>::max()))
            return std::numeric_limits<I>::max();
        return static_cast<I>(m_Value);
    }
};

template <class T>
inline T SLuaSaturate(lua_Number v)
{
    return static_cast<T>(SLuaNumber{v});
}

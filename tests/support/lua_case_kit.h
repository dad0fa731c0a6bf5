// Table-driven script checks for the binding packages: each row runs a Lua chunk in a protected
// call and names itself when its results or its error differ from the expected ones.
#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

namespace znvtest {

// One row: the chunk's results joined by "," (nil, true/false, numbers as Lua prints them, texts
// as they are, other values by type name), or the first line of the error it raises (without the
// chunk's position). Exactly one
// of m_Results and m_Error is set.
struct LuaCase {
    const char* m_Name;
    const char* m_Chunk;
    const char* m_Results;
    const char* m_Error;
};

inline std::string LuaValueText(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TNIL:
        return "nil";
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNUMBER: {
        lua_pushvalue(L, index);
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    case LUA_TSTRING: {
        size_t len = 0;
        const char* s = lua_tolstring(L, index, &len);
        return std::string(s, len);
    }
    default:
        return lua_typename(L, lua_type(L, index));
    }
}

// Runs the chunk; true with its results joined by "," or false with the first line of its error.
inline bool LuaRun(lua_State* L, const char* chunk, std::string* out)
{
    const int base = lua_gettop(L);
    if (luaL_loadbuffer(L, chunk, std::char_traits<char>::length(chunk), "=case") != 0 ||
        lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        *out = LuaValueText(L, -1);
        // The position Lua puts before an error raised in the chunk itself.
        const char kWhere[] = "case:";
        if (out->compare(0, sizeof(kWhere) - 1, kWhere) == 0) {
            const size_t colon = out->find(": ", sizeof(kWhere) - 1);
            if (colon != std::string::npos)
                out->erase(0, colon + 2);
        }
        const size_t eol = out->find('\n');
        if (eol != std::string::npos)
            out->resize(eol);
        lua_settop(L, base);
        return false;
    }
    out->clear();
    for (int i = base + 1; i <= lua_gettop(L); ++i) {
        if (i > base + 1)
            *out += ",";
        *out += LuaValueText(L, i);
    }
    lua_settop(L, base);
    return true;
}

inline void LuaCheckCases(lua_State* L, const std::vector<LuaCase>& cases)
{
    const int top = lua_gettop(L);
    for (const LuaCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        std::string got;
        const bool ok = LuaRun(L, c.m_Chunk, &got);
        if (c.m_Error) {
            EXPECT_FALSE(ok) << c.m_Name << ": ran without error, results " << got;
            if (!ok) {
                EXPECT_EQ(got, c.m_Error) << c.m_Name;
            }
        } else {
            EXPECT_TRUE(ok) << c.m_Name << ": " << got;
            if (ok) {
                EXPECT_EQ(got, c.m_Results ? c.m_Results : "") << c.m_Name;
            }
        }
        EXPECT_EQ(lua_gettop(L), top) << c.m_Name << ": the stack is not balanced";
    }
}

}  // namespace znvtest

// What a test's scripts record in a global list, read and emptied, so each check reads only what
// came since the last.
#pragma once

#include <lua.hpp>

#include <string>

#include "script/script_env.h"

namespace znvtest {

// The entries of the global list `name` joined by one space (left in the global R too); the list
// is empty after.
inline std::string TakeScriptList(IScriptEnv* env, const char* name)
{
    const std::string list(name);
    env->DoString(("R = table.concat(" + list + ", ' ') " + list + " = {}").c_str());
    lua_State* L = env->GetLuaState();
    lua_getglobal(L, "R");
    std::string s = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return s;
}

}  // namespace znvtest

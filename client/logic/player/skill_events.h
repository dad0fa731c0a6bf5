// The skill classes' script calls: events of the table "OnSkillEvent" and user functions by id.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <string>

#include "client/core/client_graphic.h"
#include "script/script_call.h"

class SSkill;

// Calls "OnSkillEvent.<function>" with the arguments; nothing without the function.
template <class... A>
void SRaiseSkillEvent(const char* function, const A&... args)
{
    SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath("OnSkillEvent", function), false, nullptr, 0, args...);
}

// "OnSkillEvent.AddSkill" with the skill and a flag that is true until the game entry settled.
void SRaiseSkillAddEvent(SSkill* skill);

// Calls UserFunc[id] with the arguments, then read(call) after a successful call. False when the
// function is missing or fails.
template <class F, class... A>
bool SCallUserFuncWith(int32_t id, const F& read, const A&... args)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return false;
    lua_State* L = env->GetLuaState();
    const int top = lua_gettop(L);
    lua_getglobal(L, "UserFunc");
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    lua_pushnumber(L, id);
    lua_rawget(L, -2);
    bool ok = false;
    {
        SScriptCallHelper call(env, -1, false);
        ok = call.PushArg(args...) && call.Call();
        if (ok)
            read(call);
    }
    lua_settop(L, top);
    return ok;
}

// Calls UserFunc[id] with the arguments; text (when given) gets its first result as text.
// False when the function is missing or fails.
template <class... A>
bool SCallSkillUserFunc(int32_t id, std::string* text, const A&... args)
{
    return SCallUserFuncWith(
        id,
        [text](SScriptCallHelper& call) {
            if (text && !call.GetResultByIdx(0, *text))
                text->clear();
        },
        args...);
}

// The combat's script calls: the hooks of "SCombatEnv", plain functions of event tables,
// methods of "G_SkillEnv" and numbered user functions with an integer answer.
#pragma once

#include <lua.hpp>

#include <cstdint>

#include "client/core/client_graphic.h"
#include "client/logic/player/skill_events.h"
#include "script/script_call.h"

// Calls "SCombatEnv":<hook>(args); true only when the first result is the number 1. A missing
// hook or a script error lets the native step run.
template <class... A>
bool SCallCombatHook(const char* hook, const A&... args)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return false;
    SScriptCallHelper call(env, SScriptFuncPath("SCombatEnv", hook), true);
    if (!call.PushArg(args...) || !call.Call())
        return false;
    int result = 0;
    return call.GetResultByIdx(0, result) && result == 1;
}

// Calls <table>.<function>(args); nothing without it.
template <class... A>
void SCallCombatEvent(const char* table, const char* function, const A&... args)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SScriptCallHelper call(env, SScriptFuncPath(table, function), false);
    if (call.PushArg(args...))
        call.Call();
}

// Calls <table>:<function>(args) as a method; its first result as an integer, 0 without one.
template <class... A>
int32_t SCallCombatMethodInt(const char* table, const char* function, const A&... args)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return 0;
    SScriptCallHelper call(env, SScriptFuncPath(table, function), true);
    int result = 0;
    if (!call.PushArg(args...) || !call.Call() || !call.GetResultByIdx(0, result))
        return 0;
    return result;
}

inline void SCallCombatMethod(const char* table, const char* function) { SCallCombatMethodInt(table, function); }

// Calls UserFunc[id](args); result gets the first result when it is a number. False when the
// function is missing or fails.
template <class... A>
bool SCallCombatUserFuncInt(int32_t id, int32_t& result, const A&... args)
{
    return SCallUserFuncWith(
        id,
        [&result](SScriptCallHelper& call) {
            int value = 0;
            if (call.GetResultByIdx(0, value))
                result = value;
        },
        args...);
}

// Script events of the task parts: every call runs under the logic performance counter 1, and a
// function that does not exist is skipped.
#pragma once

#include "base/ef_stat.h"
#include "client/core/client_graphic.h"
#include "script/script_call.h"

namespace taskimpl {

constexpr uint32_t kScriptEventCounter = 1;

// Calls table.function(args...); false when it was not called.
template <class... A>
bool CallEvent(const char* table, const char* function, const A&... args)
{
    return SCallScriptNamesTimed(kScriptEventCounter, SGetClientScriptEnv(), SScriptFuncPath(table, function), false,
                                 nullptr, 0, args...);
}

// The first result as an integer; 0 when there is none.
template <class... A>
int CallEventInt(const char* table, const char* function, const A&... args)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return 0;
    SEFStatTimer timer(kScriptEventCounter);
    SScriptCallHelper call(env, SScriptFuncPath(table, function), false);
    int result = 0;
    if (call.PushArg(args...) && call.Call())
        call.GetResultByIdx(0, result);
    return result;
}

}  // namespace taskimpl

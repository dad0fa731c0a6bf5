// Helpers shared by the cut-scene sources: the neighbouring modules of the logic world and the
// player script events.
#pragma once

#include "base/ef_stat.h"
#include "client/core/client_graphic.h"
#include "client/core/logic_world.h"
#include "script/script_call.h"

class SMapSet;
class SNpcSet;
class SClientPlayerCtrMgr;
class SMovieSceneMgr;
class SMovieDialogMgr;
class SPlayerMovie;

namespace movieimpl {

// Script events run under performance counter 1; the tick and the load under counter 7.
constexpr uint32_t kScriptEventCounter = 1;
constexpr uint32_t kMovieCounter = 7;

// The modules of the logic world, or null.
SMapSet* MapSet();
SNpcSet* NpcSet();
SClientPlayerCtrMgr* PlayerCtr();
SMovieSceneMgr* SceneMgr();
SMovieDialogMgr* DialogMgr();
// The local player's movie part, or null.
SPlayerMovie* LocalPlayerMovie();
// The local player's profession (-1 without one).
int32_t LocalPlayerProf();

// Calls "OnPlayerEvent.<function>" with the arguments; nothing without the function.
template <class... A>
void RaisePlayerEvent(const char* function, const A&... args)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SEFStatTimer timer(kScriptEventCounter);
    SScriptCallHelper call(env, SScriptFuncPath("OnPlayerEvent", function), false);
    if (call.PushArg(args...))
        call.Call();
}

}  // namespace movieimpl

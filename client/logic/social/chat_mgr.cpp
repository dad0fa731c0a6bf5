// Message entries of the chat module.
#include "client/logic/social/chat_mgr.h"

#include "client/core/client_graphic.h"
#include "script/script_call.h"

void SClientChatMgr::ErrorMessage(const char* text, int32_t, int32_t)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SScriptCallHelper call(env, SScriptFuncPath("OnPlayerEvent", "ErrorMessage"), false);
    if (call.IsFound() && call.PushArg(text ? text : ""))
        call.Call();
}

// Script calls of the item list: event functions of "OnItemEvent" (and other event tables) and
// methods of "G_ItemMgr"; a missing function is skipped.
#pragma once

#include "client/core/client_graphic.h"
#include "script/script_call.h"
#include "script/script_env.h"

class SItem;

// An item as the bound "SItem" object; nil for null.
inline SSCRIPTOBJARG SItemScriptObj(const SItem* item)
{
    SSCRIPTOBJARG a;
    a.m_pObject = const_cast<SItem*>(item);
    a.m_pszType = item ? "SItem" : nullptr;
    return a;
}

template <class... A>
void SRaiseScriptEvent(const char* table, const char* function, const A&... args)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SScriptCallHelper call(env, SScriptFuncPath(table, function), false);
    if (call.PushArg(args...))
        call.Call();
}

template <class... A>
void SRaiseItemEvent(const char* function, const A&... args)
{
    SRaiseScriptEvent("OnItemEvent", function, args...);
}

// G_ItemMgr:function(args...), the table passed first.
template <class... A>
void SItemScriptMethod(const char* function, const A&... args)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SScriptCallHelper call(env, SScriptFuncPath("G_ItemMgr", function), true);
    if (call.PushArg(args...))
        call.Call();
}

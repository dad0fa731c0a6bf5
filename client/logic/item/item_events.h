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
    SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath(table, function), false, nullptr, 0, args...);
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
    SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath("G_ItemMgr", function), true, nullptr, 0, args...);
}

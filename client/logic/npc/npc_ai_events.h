// The AI's script events, shared by its source files: "NpcAi".fn(AI type, owner, ...).
#pragma once

#include "client/core/client_graphic.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_ai.h"
#include "script/script_call.h"

// An "SNpc" argument, nil for null.
inline SSCRIPTOBJARG SNpcAIArg(SNpc* npc) { return SSCRIPTOBJARG{npc, "SNpc"}; }
// A plain nil argument.
inline SSCRIPTOBJARG SNpcAINil() { return SSCRIPTOBJARG{nullptr, nullptr}; }

template <class... T>
bool SNpcAI::Raise(const char* fn, const T&... args) const
{
    return SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath("NpcAi", fn), false, nullptr, 0,
                            static_cast<unsigned int>(m_AIType), SNpcAIArg(SGetLiveNpc(m_Owner)), args...);
}

// What the UI manager needs of the script bindings layer above it: the toolkit's script module over
// the game's Lua state and the binding packages it opens. The program fills the table once at start
// (shell/app/main.cpp); tests fill it through tests/support. Main thread only.
#pragma once

struct lua_State;

namespace ZGUI {
class ScriptModule;
}

struct SUIScriptLinks {
    // A module over the state (not owned by it); may throw a toolkit exception.
    ZGUI::ScriptModule* (*CreateScriptModule)(lua_State* L) = nullptr;
    // Null does nothing.
    void (*DestroyScriptModule)(ZGUI::ScriptModule* module) = nullptr;
    lua_State* (*GetLuaState)(ZGUI::ScriptModule* module) = nullptr;
    int (*OpenGameUI)(lua_State* L) = nullptr;
    int (*OpenSLayout)(lua_State* L) = nullptr;
};

void SSetUIScriptLinks(const SUIScriptLinks& links);
const SUIScriptLinks& SGetUIScriptLinks();

// What the UI manager needs of the script bindings layer above it: the toolkit's script module over
// the game's Lua state and the binding packages it opens. The program fills the table with the rest
// of its wiring (shell/app/client_wiring.cpp), the tests through tests/support; the manager takes it at
// creation. Main thread only.
#pragma once

struct lua_State;

namespace ZGUI {
class ScriptModule;
}

// Plain function pointers; every entry is required.
struct SUIScriptLinks {
    // A module over the state (not owned by it); may throw a toolkit exception.
    ZGUI::ScriptModule* (*CreateScriptModule)(lua_State* L) = nullptr;  // "create script module"
    // Null does nothing.
    void (*DestroyScriptModule)(ZGUI::ScriptModule* module) = nullptr;  // "destroy script module"
    lua_State* (*GetLuaState)(ZGUI::ScriptModule* module) = nullptr;    // "script module state"
    int (*OpenGameUI)(lua_State* L) = nullptr;                          // "game ui package"
    int (*OpenSLayout)(lua_State* L) = nullptr;                         // "layout package"
};

// The name of the first link the table lacks, or null when it is complete.
const char* SFindMissingUIScriptLink(const SUIScriptLinks& links);

// The toolkit's script module over the game's Lua state: script files read through the toolkit's
// resource provider, strings and global functions run protected, event handlers named by global
// function. Errors go to the toolkit log as "UI script error: ...". Main thread only.
#pragma once

#include "zgui/ZGUIScriptModule.h"

struct lua_State;
struct SUIScriptLinks;

namespace ZGUI {

class LuaScriptModule : public ScriptModule {
public:
    // Holds the state without owning it.
    static LuaScriptModule* create(lua_State* state);
    static void destroy(LuaScriptModule* module);

    lua_State* getLuaState() const { return d_state; }

    void executeScriptFile(const String& filename, const String& resourceGroup) override;
    // The function's number result (0 when it fails or returns none).
    int executeScriptGlobal(const String& function_name) override;
    // Calls the global function of that name; true when it returned true.
    bool executeScriptedEventHandler(const String& handler_name, const EventArgs& e) override;
    void executeString(const String& str) override;
    Event::Connection subscribeEvent(EventSet* target, int event_id, const String& subscriber_name) override;
    Event::Connection subscribeEvent(EventSet* target, int event_id, Event::Group group,
                                     const String& subscriber_name) override;

    ~LuaScriptModule() override = default;

private:
    explicit LuaScriptModule(lua_State* state);
    // Runs the chunk on top of the stack; logs and drops the error. True on success.
    bool call(int args, int results, const char* what);

    lua_State* d_state;
};

}  // namespace ZGUI

// The script links of the UI manager, filled with this layer's module and packages.
const SUIScriptLinks& SUIBindingLinks();

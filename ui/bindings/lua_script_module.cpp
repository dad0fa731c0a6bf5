// The toolkit's Lua script module and the UI manager's script links.
#include "ui/bindings/lua_script_module.h"

#include <lua.hpp>

#include <cstring>
#include <new>

#include "ui/bindings/game_ui_packages.h"
#include "ui/gameui/ui_script_links.h"
#include "zgui/ZGUIEventSet.h"
#include "zgui/ZGUIResourceProvider.h"
#include "zgui/ZGUISystem.h"

namespace ZGUI {

namespace {

// Without a toolkit system the message is dropped, so errors raised before it is created or after
// it is gone leave no trace. lua_tostring gives null for an error value that is neither a string
// nor a number, such as a table; the fixed text stands in for it.
void logScriptError(const char* what, const char* message)
{
    if (System* sys = System::getSingletonPtr())
        sys->logEvent(String("UI script error: ") + what + ": " + (message ? message : "(no message)"));
}

}  // namespace

LuaScriptModule::LuaScriptModule(lua_State* state) : d_state(state)
{
    d_identifierString = "ZGUI::LuaScriptModule - Lua 5.1 over the game's state";
}

LuaScriptModule* LuaScriptModule::create(lua_State* state)
{
    // A null state and a failed allocation both give null, so the caller has to check the result.
    if (!state) return nullptr;
    return new (std::nothrow) LuaScriptModule(state);
}

void LuaScriptModule::destroy(LuaScriptModule* module) { delete module; }

// Expects the function and then its args on top of the stack; lua_pcall pops them all. Success
// leaves exactly `results` values, failure leaves none, so callers may read a result only after
// true.
bool LuaScriptModule::call(int args, int results, const char* what)
{
    if (lua_pcall(d_state, args, results, 0) == 0) return true;
    // The text belongs to the Lua value on the stack, so it is logged before the pop lets that
    // value be collected.
    logScriptError(what, lua_tostring(d_state, -1));
    lua_pop(d_state, 1);
    return false;
}

void LuaScriptModule::executeScriptFile(const String& filename, const String& resourceGroup)
{
    System* sys = System::getSingletonPtr();
    ResourceProvider* provider = sys ? sys->getResourceProvider() : nullptr;
    if (!provider) {
        logScriptError(filename.c_str(), "no resource provider");
        return;
    }
    RawDataContainer raw;
    provider->loadRawDataContainer(filename, raw, resourceGroup.empty() ? getDefaultResourceGroup() : resourceGroup);
    if (!raw.getDataPtr()) {
        logScriptError(filename.c_str(), "the file could not be read");
        return;
    }
    // The height is noted so that the closing lua_settop drops whatever is left, including the
    // message of a failed load, which is not popped here.
    const int top = lua_gettop(d_state);
    // The leading @ tells Lua that the chunk name is a file name, so errors read like "hud.lua:12:
    // ..." instead of quoting the source.
    const String chunk = "@" + filename;
    if (luaL_loadbuffer(d_state, reinterpret_cast<const char*>(raw.getDataPtr()), raw.getSize(), chunk.c_str()) != 0) {
        logScriptError(filename.c_str(), lua_tostring(d_state, -1));
    } else {
        call(0, 0, filename.c_str());
    }
    lua_settop(d_state, top);
}

int LuaScriptModule::executeScriptGlobal(const String& function_name)
{
    const int top = lua_gettop(d_state);
    lua_getglobal(d_state, function_name.c_str());
    if (!lua_isfunction(d_state, -1)) {
        logScriptError(function_name.c_str(), "no such global function");
        lua_settop(d_state, top);
        return 0;
    }
    int result = 0;
    // One result is always requested, so a function that returns nothing yields nil, which
    // lua_tointeger turns into 0. A returned 0 therefore looks the same as a failed call.
    if (call(0, 1, function_name.c_str())) result = static_cast<int>(lua_tointeger(d_state, -1));
    lua_settop(d_state, top);
    return result;
}

// The script function is called without arguments; the event data stays on the C++ side.
bool LuaScriptModule::executeScriptedEventHandler(const String& handler_name, const EventArgs&)
{
    const int top = lua_gettop(d_state);
    lua_getglobal(d_state, handler_name.c_str());
    if (!lua_isfunction(d_state, -1)) {
        logScriptError(handler_name.c_str(), "no such handler function");
        lua_settop(d_state, top);
        return false;
    }
    bool handled = false;
    // Lua's truth rules apply: everything except nil and false counts as handled, so a handler
    // returning 0 reports true and one returning nothing reports false.
    if (call(0, 1, handler_name.c_str())) handled = lua_toboolean(d_state, -1) != 0;
    lua_settop(d_state, top);
    return handled;
}

void LuaScriptModule::executeString(const String& str)
{
    const int top = lua_gettop(d_state);
    const char* text = str.c_str();
    // The = prefix makes Lua show the rest of the name as it is, so errors start like "ui:3:".
    if (luaL_loadbuffer(d_state, text, std::strlen(text), "=ui") != 0)
        logScriptError("string", lua_tostring(d_state, -1));
    else
        call(0, 0, "string");
    lua_settop(d_state, top);
}

Event::Connection LuaScriptModule::subscribeEvent(EventSet* target, int event_id, const String& subscriber_name)
{
    return subscribeEvent(target, event_id, Event::UngroupedGroup, subscriber_name);
}

Event::Connection LuaScriptModule::subscribeEvent(EventSet* target, int event_id, Event::Group group,
                                                  const String& subscriber_name)
{
    // The closure needs its own copy, since the caller's string may be gone when the event fires.
    // The global is looked up at each firing, so a script can define or replace the handler after
    // subscribing. The module is held by bare pointer and must outlive the connection.
    const String name = subscriber_name;
    LuaScriptModule* self = this;
    return target->subscribeEvent(
        event_id, group,
        SubscriberSlot::fromFunctor([self, name](const EventArgs& e) { return self->executeScriptedEventHandler(name, e); }));
}

}  // namespace ZGUI

int tolua_GameUI_open(lua_State*) { return 1; }
int tolua_SLayout_open(lua_State*) { return 1; }

namespace {

ZGUI::ScriptModule* CreateModule(lua_State* L) { return ZGUI::LuaScriptModule::create(L); }
// The static cast checks nothing, so only modules made by CreateModule may come here. Null is
// accepted, as deleting it does nothing.
void DestroyModule(ZGUI::ScriptModule* m) { ZGUI::LuaScriptModule::destroy(static_cast<ZGUI::LuaScriptModule*>(m)); }
lua_State* ModuleState(ZGUI::ScriptModule* m)
{
    return m ? static_cast<ZGUI::LuaScriptModule*>(m)->getLuaState() : nullptr;
}

}  // namespace

const SUIScriptLinks& SUIBindingLinks()
{
    // Filled once, on the first call; later calls return the same object, so the reference can be
    // kept.
    static const SUIScriptLinks s_Links = [] {
        SUIScriptLinks l;
        l.CreateScriptModule = &CreateModule;
        l.DestroyScriptModule = &DestroyModule;
        l.GetLuaState = &ModuleState;
        l.OpenGameUI = &tolua_GameUI_open;
        l.OpenSLayout = &tolua_SLayout_open;
        return l;
    }();
    return s_Links;
}

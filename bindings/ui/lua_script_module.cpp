// The toolkit's Lua script module, its event functor and the UI manager's script links.
#include "bindings/ui/lua_script_module.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "script/tolua_custom.h"
#include "bindings/ui/game_ui_packages.h"
#include "bindings/ui/zgui/widget_glue.h"
#include "bindings/ui/zgui/window_glue.h"
#include "bindings/ui/zgui/zgui_open.h"
#include "ui/gameui/ui_script_links.h"
#include "zgui/event_set.h"
#include "zgui/resource_provider.h"
#include "zgui/system.h"

namespace ZGUI {

namespace {

void logLine(const std::string& message)
{
    if (System* sys = System::getSingletonPtr())
        sys->logEvent(String(reinterpret_cast<const utf8*>(message.c_str())));
}

// Names are UTF-8 in the log; a String parameter holds one code point per byte of the script.
std::string textOf(const String& s) { return std::string(s.c_str()); }

// The error value on top as text; false when it has none (a table, nil, ...).
bool errorText(lua_State* L, std::string& out)
{
    if (!lua_isstring(L, -1)) return false;
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    out.assign(s, len);
    return true;
}

// The class name of the arguments a handler gets; its address keys the state's interned copy.
const char kEventArgsType[] = "const ZGUI::EventArgs";

// Event arguments live in the firing code: when the outermost handler call given them returns, a
// reference the script kept (the arguments, or a cast of them) stops reaching them. A handler can
// hand the same arguments on to a nested firing, which gets the same reference, and arguments a
// script made and fired are its own: both are left alone. This runs on every handler call, so the
// reference a firing hands out is lent (znv_tolua_lentclassrefs): no collection event, no box entry
// unless the script casts it. The lease pushes the arguments as the call's last argument (take it
// after the function and its self, with room for two more values on the stack) and ends before the
// stack is cut back.
//
// The reference is made on the state's keeper thread (znv_tolua_newlender), which holds the lent
// class at index 1 and keeps each lender's reference above it until its lease ends, where a nested
// firing, running in another frame of the stack, finds it.
class EventArgsLease {
public:
    // below: the stack index of the function to be called.
    [[gnu::always_inline]] EventArgsLease(lua_State* L, const EventArgs& args, int below)
        : d_state(L), d_args(&args), d_outer(s_Innermost)
    {
        s_Innermost = this;
        // The usual firing: from native code (no script running), no other lease under way, on the
        // state that lent last, whose keeper has room.
        lua_Debug running;
        const unsigned writes = znv_tolua_classwrites().load(std::memory_order_relaxed);
        const unsigned closed = znv_tolua_closedstates().load(std::memory_order_acquire);
        if (d_outer || s_Lending.state != L || s_Lending.writes != writes || s_Lending.closed != closed ||
            lua_getstack(L, 0, &running)) {
            lend(below);
            return;
        }
        lua_State* const keeper = s_Lending.keeper;
        const int kept = lua_gettop(keeper);
        if (kept > LUA_MINSTACK - 3) {
            lend(below);
            return;
        }
        d_box = s_Lending.box;
        d_casts = znv_tolua_casts().load(std::memory_order_relaxed);
        s_Making = true;
        d_slot = znv_tolua_lendref(keeper, 1, L, const_cast<EventArgs*>(d_args));
        s_Making = false;
        d_keeper = keeper;
        d_kept = kept + 1;
    }
    [[gnu::always_inline]] ~EventArgsLease()
    {
        s_Innermost = d_outer;
        if (!d_slot) return;
        // The reference lent here (alive: it is kept until the lease ends), and, after a cast,
        // whatever the box holds for the arguments now (the same reference, or one the cast made).
        *d_slot = nullptr;
        if (d_keeper) lua_settop(d_keeper, d_kept - 1);
        if (znv_tolua_casts().load(std::memory_order_relaxed) != d_casts) forgetCasts();
    }
    EventArgsLease(const EventArgsLease&) = delete;
    EventArgsLease& operator=(const EventArgsLease&) = delete;

private:
    // Every other firing.
    [[gnu::noinline]] void lend(int below)
    {
        lua_State* const L = d_state;
        void* value = const_cast<EventArgs*>(d_args);
        // A finalizer that the collector runs while the keeper makes a reference runs on the
        // keeper, where the indices of what it keeps do not hold: a lease inside one leaves the
        // keeper and what the leases share alone.
        lua_State* keeper = nullptr;
        int twin = LUA_NOREF;
        if (!s_Making) {
            const Lending* lending = lendingOf(L);
            if (!lending) {
                lua_pushnil(L);
                return;
            }
            keeper = lending->keeper;
            twin = lending->twin;
            d_box = lending->box;
        } else if (!znv_tolua_lentclassrefs(L, kEventArgsType, twin, d_box)) {
            lua_pushnil(L);
            return;
        }
        for (const EventArgsLease* outer = d_outer; keeper && outer; outer = outer->d_outer) {
            if (outer->d_kept != 0 && outer->d_args == d_args && outer->d_state == L &&
                lua_checkstack(keeper, 1)) {
                lua_pushvalue(keeper, outer->d_kept);
                lua_xmove(keeper, L, 1);
                return;
            }
        }
        // The script's own arguments, which only a running script can fire: native arguments
        // enter the box only by a cast during a lease, whose end forgets them.
        lua_Debug running;
        if (lua_getstack(L, 0, &running)) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, d_box);
            lua_pushlightuserdata(L, value);
            lua_rawget(L, -2);
            if (lua_type(L, -1) == LUA_TUSERDATA) {
                lua_remove(L, -2);
                return;
            }
            lua_pop(L, 2);
        }
        d_casts = znv_tolua_casts().load(std::memory_order_relaxed);
        // A thread starts with room for LUA_MINSTACK values. Past what the keeper can grow to, or
        // inside a finalizer it runs, the reference is made on the state and kept below the
        // function, where nested firings do not look.
        const int kept = keeper ? lua_gettop(keeper) : 0;
        if (keeper && (kept <= LUA_MINSTACK - 3 || lua_checkstack(keeper, 3))) {
            s_Making = true;
            d_slot = znv_tolua_lendref(keeper, 1, L, value);
            s_Making = false;
            d_keeper = keeper;
            d_kept = kept + 1;
        } else {
            d_slot = znv_tolua_pushlentref(L, twin, value);
            lua_pushvalue(L, -1);
            lua_insert(L, below);
        }
    }

    [[gnu::noinline]] void forgetCasts()
    {
        lua_rawgeti(d_state, LUA_REGISTRYINDEX, d_box);
        znv_tolua_forgetinbox(d_state, lua_gettop(d_state), d_args);
        lua_pop(d_state, 1);
    }

    // What the leases of a state share: its keeper, holding the lent class at index 1, and the
    // registry references of that class and of the class's box.
    struct Lending {
        const lua_State* state;
        unsigned writes;  // the class writes and closed states counted when it was found
        unsigned closed;
        lua_State* keeper;
        int twin;
        int box;
    };

    // The last state's, while no class was written and no state closed (its address may come back
    // with a new state); null when the state has no lent class.
    static const Lending* lendingOf(lua_State* L)
    {
        const unsigned writes = znv_tolua_classwrites().load(std::memory_order_relaxed);
        const unsigned closed = znv_tolua_closedstates().load(std::memory_order_acquire);
        if (s_Lending.state == L && s_Lending.writes == writes && s_Lending.closed == closed) return &s_Lending;
        return findLending(L, writes, closed);
    }

    static const Lending* findLending(lua_State* L, unsigned writes, unsigned closed)
    {
        s_Lending.state = nullptr;
        int twin = LUA_NOREF;
        int box = LUA_NOREF;
        if (!znv_tolua_lentclassrefs(L, kEventArgsType, twin, box)) return nullptr;
        static const char s_Key = 0;
        lua_pushlightuserdata(L, const_cast<char*>(&s_Key));
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_type(L, -1) != LUA_TTHREAD) {
            lua_pop(L, 1);
            lua_pushlightuserdata(L, const_cast<char*>(&s_Key));
            lua_pushnil(znv_tolua_newlender(L));
            lua_rawset(L, LUA_REGISTRYINDEX);
            lua_pushlightuserdata(L, const_cast<char*>(&s_Key));
            lua_rawget(L, LUA_REGISTRYINDEX);
        }
        lua_State* keeper = lua_tothread(L, -1);
        lua_pop(L, 1);
        if (!lua_checkstack(keeper, 1)) return nullptr;
        // The class is placed again (its reference may now reach a new table); the references
        // kept above it stay where their leases look for them.
        lua_rawgeti(keeper, LUA_REGISTRYINDEX, twin);
        lua_replace(keeper, 1);
        s_Lending = Lending{znv_tolua_closecounted(L) ? L : nullptr, writes, closed, keeper, twin, box};
        return &s_Lending;
    }

    // Leases running now, innermost first, each on the native stack of its call.
    static EventArgsLease* s_Innermost;
    static Lending s_Lending;
    // True while the keeper makes a reference.
    static bool s_Making;
    lua_State* d_state;
    const EventArgs* d_args;
    EventArgsLease* d_outer;
    int d_box = LUA_NOREF;          // registry reference of the class's box of references
    void** d_slot = nullptr;        // the lent reference's pointer, while this lease lends one
    unsigned d_casts = 0;           // the count of casts when it was lent
    lua_State* d_keeper = nullptr;  // the keeper that keeps the reference,
    int d_kept = 0;                 // at this index of its stack
};

EventArgsLease* EventArgsLease::s_Innermost = nullptr;
EventArgsLease::Lending EventArgsLease::s_Lending = {nullptr, 0, 0, nullptr, LUA_NOREF, LUA_NOREF};
bool EventArgsLease::s_Making = false;

// The result of a handler call on top: false only for a returned false.
inline bool handledResult(lua_State* L) { return !lua_isboolean(L, -1) || lua_toboolean(L, -1) != 0; }

LuaScriptModule* currentModule()
{
    System* sys = System::getSingletonPtr();
    return sys ? dynamic_cast<LuaScriptModule*>(sys->getScriptingModule()) : nullptr;
}

}  // namespace

// ---- module ---------------------------------------------------------------------------------

LuaScriptModule::LuaScriptModule(lua_State* state)
    : d_ownsState(false), d_state(state), d_errFuncIndex(LUA_NOREF), d_activeErrFuncIndex(LUA_NOREF)
{
    d_identifierString = "ZGUI::LuaScriptModule - Official Lua based scripting module for ZGUI";
    if (d_state) return;
    d_state = luaL_newstate();
    d_ownsState = true;
    static const luaL_Reg libs[] = {{"", luaopen_base},       {LUA_LOADLIBNAME, luaopen_package},
                                    {LUA_TABLIBNAME, luaopen_table}, {LUA_IOLIBNAME, luaopen_io},
                                    {LUA_OSLIBNAME, luaopen_os},     {LUA_STRLIBNAME, luaopen_string},
                                    {LUA_MATHLIBNAME, luaopen_math}};
    for (const luaL_Reg& lib : libs) {
        lua_pushcfunction(d_state, lib.func);
        lua_pushstring(d_state, lib.name);
        lua_call(d_state, 1, 0);
    }
}

LuaScriptModule::~LuaScriptModule()
{
    if (!d_state) return;
    if (d_errFuncIndex != LUA_NOREF && !d_errFuncName.empty()) {
        luaL_unref(d_state, LUA_REGISTRYINDEX, d_errFuncIndex);
        d_errFuncIndex = LUA_NOREF;
    }
    if (d_ownsState) lua_close(d_state);
}

LuaScriptModule* LuaScriptModule::create(lua_State* state) { return new (std::nothrow) LuaScriptModule(state); }

void LuaScriptModule::destroy(LuaScriptModule* module) { delete module; }

const String& LuaScriptModule::activeErrorHandlerName() const
{
    return (d_activeErrFuncIndex == LUA_NOREF && d_activeErrFuncName.empty()) ? d_errFuncName : d_activeErrFuncName;
}

int LuaScriptModule::activeErrorHandlerRef() const
{
    return (d_activeErrFuncIndex == LUA_NOREF && d_activeErrFuncName.empty()) ? d_errFuncIndex
                                                                              : d_activeErrFuncIndex;
}

int LuaScriptModule::beginExecute()
{
    d_activeErrFuncName = d_errFuncName;
    d_activeErrFuncIndex = d_errFuncIndex;
    if (d_errFuncIndex == LUA_NOREF && !d_errFuncName.empty()) {
        const int top = lua_gettop(d_state);
        if (LuaFunctor::pushNamedFunction(d_state, d_errFuncName)) {
            d_errFuncIndex = luaL_ref(d_state, LUA_REGISTRYINDEX);
            d_activeErrFuncIndex = d_errFuncIndex;
        }
        lua_settop(d_state, top);
    }
    if (d_activeErrFuncIndex == LUA_NOREF) return 0;
    lua_rawgeti(d_state, LUA_REGISTRYINDEX, d_activeErrFuncIndex);
    return lua_gettop(d_state);
}

void LuaScriptModule::endExecute()
{
    d_activeErrFuncIndex = LUA_NOREF;
    d_activeErrFuncName.clear();
}

void LuaScriptModule::executeScriptFile(const String& filename, const String& resourceGroup)
{
    const int top = lua_gettop(d_state);
    const int handler = beginExecute();
    System* sys = System::getSingletonPtr();
    ResourceProvider* provider = sys ? sys->getResourceProvider() : nullptr;
    RawDataContainer raw;
    if (provider)
        provider->loadRawDataContainer(filename, raw, resourceGroup.empty() ? getDefaultResourceGroup() : resourceGroup);
    const char* bytes = raw.getDataPtr() ? reinterpret_cast<const char*>(raw.getDataPtr()) : "";
    const std::string name = textOf(filename);
    int status = luaL_loadbuffer(d_state, bytes, raw.getDataPtr() ? raw.getSize() : 0, name.c_str());
    if (provider) provider->unloadRawDataContainer(raw);
    if (status == 0) status = lua_pcall(d_state, 0, 0, handler);
    std::string message;
    if (status != 0 && errorText(d_state, message))
        logLine("Unable to execute Lua script file: '" + name + "'\n\n" + message + "\n");
    lua_settop(d_state, top);
    endExecute();
}

int LuaScriptModule::executeScriptGlobal(const String& function_name)
{
    const int top = lua_gettop(d_state);
    const int handler = beginExecute();
    const std::string name = textOf(function_name);
    int result = -1;
    std::string message;
    lua_getglobal(d_state, name.c_str());
    if (!lua_isfunction(d_state, -1)) {
        logLine("Unable to get Lua global: '" + name + "' as name not represent a global Lua function");
    } else if (lua_pcall(d_state, 0, 1, handler) != 0) {
        if (errorText(d_state, message)) logLine("Unable to evaluate Lua global: '" + name + "\n\n" + message + "\n");
    } else if (!lua_isnumber(d_state, -1)) {
        logLine("Unable to get Lua global : '" + name + "' return value as it's not a number");
    } else {
        // Truncation toward zero; outside int's range the value saturates rather than overflow.
        const lua_Number n = lua_tonumber(d_state, -1);
        result = n != n ? 0 : n >= 2147483647.0 ? 2147483647 : n <= -2147483648.0 ? -2147483647 - 1 : int(n);
    }
    lua_settop(d_state, top);
    endExecute();
    return result;
}

bool LuaScriptModule::executeScriptedEventHandler(const String& handler_name, const EventArgs& e)
{
    const int top = lua_gettop(d_state);
    // The message handler, the function, the arguments and the lease's own copy of them.
    if (!lua_checkstack(d_state, 5)) {
        logLine("Unable to evaluate the Lua event handler: '" + textOf(handler_name) + "'\n\nstack overflow\n");
        return true;
    }
    const int handler = beginExecute();
    bool handled = true;
    if (LuaFunctor::pushNamedFunction(d_state, handler_name)) {
        const EventArgsLease lease(d_state, e, lua_gettop(d_state));
        std::string message;
        if (lua_pcall(d_state, 1, 1, handler) != 0) {
            if (errorText(d_state, message))
                logLine("Unable to evaluate the Lua event handler: '" + textOf(handler_name) + "'\n\n" + message +
                        "\n");
        } else {
            handled = handledResult(d_state);
        }
    }
    lua_settop(d_state, top);
    endExecute();
    return handled;
}

void LuaScriptModule::executeScriptFunction(const char* path, const ScriptArg* args, size_t count)
{
    const int top = lua_gettop(d_state);
    const int handler = beginExecute();
    if (lua_checkstack(d_state, static_cast<int>(count) + 1) && LuaFunctor::pushNamedFunction(d_state, path)) {
        for (size_t i = 0; i < count; ++i) {
            if (args[i].d_kind == ScriptArg::Text)
                lua_pushstring(d_state, args[i].d_text);
            else
                lua_pushnumber(d_state, args[i].d_number);
        }
        std::string message;
        if (lua_pcall(d_state, static_cast<int>(count), 0, handler) != 0 && errorText(d_state, message))
            logLine(std::string("Unable to call the Lua function: '") + path + "'\n\n" + message + "\n");
    }
    lua_settop(d_state, top);
    endExecute();
}

void LuaScriptModule::executeScriptString(const char* str)
{
    if (!str) str = "";
    const int top = lua_gettop(d_state);
    const int handler = beginExecute();
    int status = luaL_loadbuffer(d_state, str, std::strlen(str), str);
    if (status == 0) status = lua_pcall(d_state, 0, 0, handler);
    std::string message;
    if (status != 0 && errorText(d_state, message))
        logLine(std::string("Unable to execute Lua script string: '") + String::ansiToUtf8(str) + "'\n\n" + message +
                "\n");
    lua_settop(d_state, top);
    endExecute();
}

void LuaScriptModule::createBindings() { tolua_ZGUI_open(d_state); }

void LuaScriptModule::destroyBindings()
{
    lua_pushnil(d_state);
    lua_setglobal(d_state, "ZGUI");
}

Event::Connection LuaScriptModule::subscribe(EventSet* target, int event_id, const Event::Group* group,
                                             const String& name)
{
    const int ref = activeErrorHandlerRef();
    LuaFunctor functor = ref == LUA_NOREF ? LuaFunctor(d_state, name, LUA_NOREF, activeErrorHandlerName())
                                          : LuaFunctor(d_state, name, LUA_NOREF, ref);
    const SubscriberSlot slot = SubscriberSlot::fromFunctor(functor);
    functor.disown();
    if (group) return target->subscribeEvent(event_id, *group, slot);
    return target->subscribeEvent(event_id, slot);
}

Event::Connection LuaScriptModule::subscribeEvent(EventSet* target, int event_id, const String& subscriber_name)
{
    return subscribe(target, event_id, nullptr, subscriber_name);
}

Event::Connection LuaScriptModule::subscribeEvent(EventSet* target, int event_id, Event::Group group,
                                                  const String& subscriber_name)
{
    return subscribe(target, event_id, &group, subscriber_name);
}

void LuaScriptModule::notifyWindowDestroyed(const Window* window) { zguiLua_dropWindowReferences(d_state, window); }
void LuaScriptModule::notifyItemDestroyed(const ListboxItem* item) { zguiLua_dropItemReferences(d_state, item); }
void LuaScriptModule::notifyItemDestroyed(const TreeItem* item) { zguiLua_dropItemReferences(d_state, item); }
void LuaScriptModule::notifyItemDestroyed(const STableItem* item) { zguiLua_dropItemReferences(d_state, item); }
void LuaScriptModule::notifyItemDestroyed(const STableLine* line) { zguiLua_dropItemReferences(d_state, line); }
void LuaScriptModule::notifyImagesetDestroyed(const Imageset* imageset)
{
    if (!d_state) return;
    zguiLua_forgetReference(d_state, imageset, "ZGUI::Imageset");
    zguiLua_forgetReference(d_state, imageset, "const ZGUI::Imageset");
}
void LuaScriptModule::notifyImageDestroyed(const Image* image)
{
    if (!d_state) return;
    zguiLua_forgetReference(d_state, image, "ZGUI::Image");
    zguiLua_forgetReference(d_state, image, "const ZGUI::Image");
}
void LuaScriptModule::notifyAnimationDestroyed(const ImageAnimation* animation)
{
    if (!d_state) return;
    zguiLua_forgetReference(d_state, animation, "ZGUI::Animate");
    zguiLua_forgetReference(d_state, animation, "const ZGUI::Animate");
}

// ---- functor --------------------------------------------------------------------------------

LuaFunctor::LuaFunctor(lua_State* state, int func, int selfIndex)
    : L(state), index(func), self(selfIndex), needs_lookup(false), d_errFuncIndex(LUA_NOREF), d_ourErrFuncIndex(false)
{
    inheritModuleHandler();
}

LuaFunctor::LuaFunctor(lua_State* state, const String& func, int selfIndex)
    : L(state), index(LUA_NOREF), self(selfIndex), needs_lookup(true), function_name(func),
      d_errFuncIndex(LUA_NOREF), d_ourErrFuncIndex(false)
{
    inheritModuleHandler();
}

LuaFunctor::LuaFunctor(lua_State* state, int func, int selfIndex, const String& error_handler)
    : L(state), index(func), self(selfIndex), needs_lookup(false), d_errFuncName(error_handler),
      d_errFuncIndex(LUA_NOREF), d_ourErrFuncIndex(false)
{
}

LuaFunctor::LuaFunctor(lua_State* state, const String& func, int selfIndex, const String& error_handler)
    : L(state), index(LUA_NOREF), self(selfIndex), needs_lookup(true), function_name(func),
      d_errFuncName(error_handler), d_errFuncIndex(LUA_NOREF), d_ourErrFuncIndex(false)
{
}

LuaFunctor::LuaFunctor(lua_State* state, int func, int selfIndex, int error_handler)
    : L(state), index(func), self(selfIndex), needs_lookup(false), d_errFuncIndex(error_handler),
      d_ourErrFuncIndex(false)
{
}

LuaFunctor::LuaFunctor(lua_State* state, const String& func, int selfIndex, int error_handler)
    : L(state), index(LUA_NOREF), self(selfIndex), needs_lookup(true), function_name(func),
      d_errFuncIndex(error_handler), d_ourErrFuncIndex(false)
{
}

void LuaFunctor::inheritModuleHandler()
{
    if (LuaScriptModule* module = currentModule()) {
        d_errFuncName = module->activeErrorHandlerName();
        d_errFuncIndex = module->activeErrorHandlerRef();
    }
}

LuaFunctor::~LuaFunctor()
{
    if (self != LUA_NOREF) luaL_unref(L, LUA_REGISTRYINDEX, self);
    if (index != LUA_NOREF) luaL_unref(L, LUA_REGISTRYINDEX, index);
    if (d_ourErrFuncIndex && d_errFuncIndex != LUA_NOREF) luaL_unref(L, LUA_REGISTRYINDEX, d_errFuncIndex);
}

void LuaFunctor::disown()
{
    index = LUA_NOREF;
    self = LUA_NOREF;
    d_errFuncIndex = LUA_NOREF;
}

bool LuaFunctor::pushNamedFunction(lua_State* state, const String& name)
{
    const int top = lua_gettop(state);
    const std::string full = textOf(name);
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        const size_t dot = full.find('.', start);
        parts.push_back(full.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (parts.size() == 1) {
        lua_getglobal(state, full.c_str());
    } else {
        lua_getglobal(state, parts[0].c_str());
        if (!lua_istable(state, -1)) {
            lua_settop(state, top);
            logLine("Unable to get the Lua event handler: '" + full + "' as first part is not a table");
            return false;
        }
        for (size_t i = 1; i + 1 < parts.size(); ++i) {
            lua_pushlstring(state, parts[i].data(), parts[i].size());
            lua_gettable(state, -2);
            if (!lua_istable(state, -1)) {
                lua_settop(state, top);
                logLine("Unable to get the Lua event handler: '" + full + "' as part #" + std::to_string(i + 1) +
                        " (" + parts[i] + ") is not a table");
                return false;
            }
            lua_remove(state, -2);
        }
        lua_pushlstring(state, parts.back().data(), parts.back().size());
        lua_gettable(state, -2);
        lua_remove(state, -2);
    }
    if (!lua_isfunction(state, -1)) {
        lua_settop(state, top);
        logLine("The Lua event handler: '" + full + "' does not represent a Lua function");
        return false;
    }
    return true;
}

bool LuaFunctor::bind() const
{
    if (d_errFuncIndex == LUA_NOREF && !d_errFuncName.empty()) {
        if (pushNamedFunction(L, d_errFuncName)) {
            d_errFuncIndex = luaL_ref(L, LUA_REGISTRYINDEX);
            d_ourErrFuncIndex = true;
        }
    }
    if (needs_lookup) {
        // An unresolved name is logged and tried again on the next call.
        if (!pushNamedFunction(L, function_name)) return false;
        index = luaL_ref(L, LUA_REGISTRYINDEX);
        needs_lookup = false;
        function_name.clear();
    }
    return true;
}

bool LuaFunctor::operator()(const EventArgs& args) const
{
    if ((needs_lookup || (d_errFuncIndex == LUA_NOREF && !d_errFuncName.empty())) && !bind()) return true;
    // The handler may end its own subscription, which deletes this functor: nothing of it is read
    // once the call has begun.
    lua_State* const state = L;
    const int top = lua_gettop(state);
    // The handler, the function, its self, the arguments and the lease's own copy of them.
    if (top > LUA_MINSTACK - 5 && !lua_checkstack(state, 5)) {
        logLine("Unable to call Lua event handler:\n\nstack overflow\n");
        return true;
    }
    int handler = 0;
    if (d_errFuncIndex != LUA_NOREF) {
        lua_rawgeti(state, LUA_REGISTRYINDEX, d_errFuncIndex);
        handler = top + 1;
    }
    lua_rawgeti(state, LUA_REGISTRYINDEX, index);
    int nargs = 1;
    if (self != LUA_NOREF) {
        lua_rawgeti(state, LUA_REGISTRYINDEX, self);
        nargs = 2;
    }
    bool handled = true;
    {
        const EventArgsLease lease(state, args, (handler != 0 ? handler : top) + 1);
        if (lua_pcall(state, nargs, 1, handler) != 0) {
            std::string message;
            if (errorText(state, message)) logLine("Unable to call Lua event handler:\n\n" + message + "\n");
        } else {
            handled = handledResult(state);
        }
    }
    lua_settop(state, top);
    return handled;
}

Event::Connection LuaFunctor::LuaFunctorSubscribeEvent(EventSet* target, int event_id, int /*func_index*/,
                                                       int self_index, int error_handler_index, lua_State* state)
{
    int handlerRef = LUA_NOREF;
    String handlerName;
    if (error_handler_index != LUA_NOREF) {
        if (lua_isfunction(state, -1)) {
            handlerRef = luaL_ref(state, LUA_REGISTRYINDEX);
        } else if (lua_type(state, -1) == LUA_TSTRING) {
            size_t len = 0;
            const char* s = lua_tolstring(state, -1, &len);
            handlerName = String(s, String::size_type(len));
            lua_pop(state, 1);
        } else {
            luaL_error(state,
                       "bad error handler function passed to subscribe function. must be a real function, or a "
                       "string for late binding");
        }
    }
    const int selfRef = self_index != LUA_NOREF ? luaL_ref(state, LUA_REGISTRYINDEX) : LUA_NOREF;
    auto release = [&] {
        if (selfRef != LUA_NOREF) luaL_unref(state, LUA_REGISTRYINDEX, selfRef);
        if (handlerRef != LUA_NOREF) luaL_unref(state, LUA_REGISTRYINDEX, handlerRef);
    };
    const bool isFunction = lua_isfunction(state, -1);
    String funcName;
    if (!isFunction) {
        if (lua_type(state, -1) != LUA_TSTRING) {
            release();
            luaL_error(state,
                       "bad function passed to subscribe function. must be a real function, or a string for late "
                       "binding");
        }
        size_t len = 0;
        const char* s = lua_tolstring(state, -1, &len);
        funcName = String(s, String::size_type(len));
        lua_pop(state, 1);
    }
    const int funcRef = isFunction ? luaL_ref(state, LUA_REGISTRYINDEX) : LUA_NOREF;
    // A coroutine that subscribes ends, and is collected, while its subscription lives: the handler
    // is called on the module's state when the coroutine is one of its threads.
    lua_State* caller = state;
    if (LuaScriptModule* module = currentModule()) {
        lua_State* main = module->getLuaState();
        if (main && lua_topointer(main, LUA_REGISTRYINDEX) == lua_topointer(state, LUA_REGISTRYINDEX)) caller = main;
    }
    auto make = [&]() -> LuaFunctor {
        if (handlerRef != LUA_NOREF)
            return isFunction ? LuaFunctor(caller, funcRef, selfRef, handlerRef)
                              : LuaFunctor(caller, funcName, selfRef, handlerRef);
        if (!handlerName.empty())
            return isFunction ? LuaFunctor(caller, funcRef, selfRef, handlerName)
                              : LuaFunctor(caller, funcName, selfRef, handlerName);
        return isFunction ? LuaFunctor(caller, funcRef, selfRef) : LuaFunctor(caller, funcName, selfRef);
    };
    LuaFunctor functor = make();
    if (handlerRef != LUA_NOREF) functor.d_ourErrFuncIndex = true;
    // The slot's copy owns the references from here on; the temporary releases nothing.
    SubscriberSlot slot = SubscriberSlot::fromFunctor(functor);
    functor.disown();
    return target->subscribeEvent(event_id, slot);
}

}  // namespace ZGUI

namespace {

ZGUI::ScriptModule* CreateModule(lua_State* L) { return L ? ZGUI::LuaScriptModule::create(L) : nullptr; }
void DestroyModule(ZGUI::ScriptModule* m) { ZGUI::LuaScriptModule::destroy(static_cast<ZGUI::LuaScriptModule*>(m)); }
lua_State* ModuleState(ZGUI::ScriptModule* m)
{
    return m ? static_cast<ZGUI::LuaScriptModule*>(m)->getLuaState() : nullptr;
}

}  // namespace

const SUIScriptLinks& SUIBindingLinks()
{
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

// The toolkit's script module over the game's Lua state, and the functor that calls a script
// function when a toolkit event fires. Failures are logged through the System and never thrown.
// Main thread only.
#pragma once

#include "zgui/script_module.h"

struct lua_State;
struct SUIScriptLinks;

namespace ZGUI {

class LuaScriptModule : public ScriptModule {
public:
    // A null state makes a state of the module's own (base, package, table, io, os, string, math).
    static LuaScriptModule* create(lua_State* state);
    static void destroy(LuaScriptModule* module);

    lua_State* getLuaState() const { return d_state; }

    void executeScriptFile(const String& filename, const String& resourceGroup) override;
    // -1 when the global is missing, fails or does not answer a number.
    int executeScriptGlobal(const String& function_name) override;
    // True unless the handler answered false.
    bool executeScriptedEventHandler(const String& handler_name, const EventArgs& e) override;
    void executeScriptString(const char* str) override;
    void executeScriptFunction(const char* path, const ScriptArg* args, size_t count) override;
    void createBindings() override;
    void destroyBindings() override;
    Event::Connection subscribeEvent(EventSet* target, int event_id, const String& subscriber_name) override;
    Event::Connection subscribeEvent(EventSet* target, int event_id, Event::Group group,
                                     const String& subscriber_name) override;
    void notifyWindowDestroyed(const Window* window) override;
    void notifyItemDestroyed(const ListboxItem* item) override;
    void notifyItemDestroyed(const TreeItem* item) override;
    void notifyItemDestroyed(const STableItem* item) override;
    void notifyItemDestroyed(const STableLine* line) override;
    void notifyImagesetDestroyed(const Imageset* imageset) override;
    void notifyImageDestroyed(const Image* image) override;
    void notifyAnimationDestroyed(const ImageAnimation* animation) override;

    // The handler in force: the active pair, or the default pair when none is active.
    const String& activeErrorHandlerName() const;
    int activeErrorHandlerRef() const;

    ~LuaScriptModule() override;

private:
    explicit LuaScriptModule(lua_State* state);
    // Chooses the message handler for an execute call; pushes it and answers its index, or 0.
    int beginExecute();
    void endExecute();
    Event::Connection subscribe(EventSet* target, int event_id, const Event::Group* group, const String& name);

    bool d_ownsState;
    lua_State* d_state;
    String d_errFuncName;
    int d_errFuncIndex;
    String d_activeErrFuncName;
    int d_activeErrFuncIndex;
};

// A script function called by the toolkit's event dispatch: held by registry reference, or by a
// dotted name resolved on the first call. "Handled" is every result but false.
class LuaFunctor {
public:
    LuaFunctor(lua_State* state, int func, int self);
    LuaFunctor(lua_State* state, const String& func, int self);
    LuaFunctor(lua_State* state, int func, int self, const String& error_handler);
    LuaFunctor(lua_State* state, const String& func, int self, const String& error_handler);
    LuaFunctor(lua_State* state, int func, int self, int error_handler);
    LuaFunctor(lua_State* state, const String& func, int self, int error_handler);
    LuaFunctor(const LuaFunctor& other) = default;
    LuaFunctor& operator=(const LuaFunctor&) = delete;
    ~LuaFunctor();

    bool operator()(const EventArgs& args) const;

    // Pushes the function a (dotted) name denotes; false, stack unchanged and logged, when it
    // denotes none.
    static bool pushNamedFunction(lua_State* state, const String& name);

    // The script form of subscribeEvent: the function (or name), then the self and the handler
    // when given, are the values on top of the stack. Raises a Lua error for a bad function.
    static Event::Connection LuaFunctorSubscribeEvent(EventSet* target, int event_id, int func_index,
                                                      int self_index, int error_handler_index, lua_State* state);

    // Drops the references without releasing them: a temporary whose copy lives in a slot.
    void disown();

private:
    void inheritModuleHandler();
    // Resolves the handler and function names not yet bound; false when the function is missing.
    bool bind() const;

    lua_State* L;
    mutable int index;
    int self;
    mutable bool needs_lookup;
    mutable String function_name;
    String d_errFuncName;
    mutable int d_errFuncIndex;
    mutable bool d_ourErrFuncIndex;
};

}  // namespace ZGUI

// The script links of the UI manager, filled with this layer's module and packages.
const SUIScriptLinks& SUIBindingLinks();

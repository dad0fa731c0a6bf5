// A script's walk over the window manager's iterator of 1000 windows against a native walk of the
// registry that pushes each entry's name and window, as the iterator hands them to the script.
#include <benchmark/benchmark.h>

#include <lua.hpp>
#include <tolua++.h>

#include <cstdio>
#include <cstring>

#include "bindings/ui/lua_script_module.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace {

// Used for the number of windows created, the check on the script's count and the item totals, so
// the three must stay equal.
const int kWindows = 1000;

// A data-only System whose script module opened the toolkit package, with 1000 windows.
struct RegistryRig {
    // The order matters: the module is created over the Lua state, the System takes the module,
    // and the window manager singleton is fetched only once the System exists.
    RegistryRig()
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        module = ZGUI::LuaScriptModule::create(L);
        ZGUI::System::create(nullptr, module);
        ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
        for (int i = 0; i < kWindows; ++i) {
            char name[32];
            // Gives W0000 to W0999, a different name for each window.
            std::snprintf(name, sizeof name, "W%04d", i);
            wm.createWindow("DefaultWindow", name);
        }
    }
    // Takes things down in the reverse order of construction: the System was given the module, and
    // the module was created over L, so the state closes last.
    ~RegistryRig()
    {
        ZGUI::System::destroy();
        ZGUI::LuaScriptModule::destroy(module);
        lua_close(L);
    }
    lua_State* L;
    ZGUI::LuaScriptModule* module;
};

// Running the chunk fetches the manager once and returns a closure that keeps it as an upvalue, so
// the singleton lookup stays out of the timing. The iterator is made anew on each walk.
const char kWalk[] =
    "local wm = ZGUI.WindowManager:getSingleton()\n"
    "return function()\n"
    "  local n = 0\n"
    "  for name, window in wm:getIterator():iterator() do n = n + 1 end\n"
    "  return n\n"
    "end\n";

void BM_ScriptWindowIterator(benchmark::State& state)
{
    RegistryRig rig;
    luaL_loadbuffer(rig.L, kWalk, std::strlen(kWalk), "walk");
    lua_call(rig.L, 0, 1);
    // luaL_ref pops the closure off the stack and keeps it in the registry, where each iteration
    // fetches it without a global lookup.
    const int walk = luaL_ref(rig.L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(rig.L, LUA_REGISTRYINDEX, walk);
        lua_call(rig.L, 0, 1);
        // A walk that ended early would otherwise pass for a fast one.
        if (lua_tonumber(rig.L, -1) != kWindows) state.SkipWithError("the walk missed windows");
        lua_pop(rig.L, 1);
    }
    state.SetItemsProcessed(state.iterations() * kWindows);
}
BENCHMARK(BM_ScriptWindowIterator);

void BM_NativeRegistryWalk(benchmark::State& state)
{
    RegistryRig rig;
    const ZGUI::WindowManager::WindowRegistry& registry = ZGUI::WindowManager::getSingleton().getRegistry();
    for (auto _ : state) {
        int n = 0;
        for (const auto& entry : registry) {
            lua_pushstring(rig.L, entry.first.c_str());
            tolua_pushusertype(rig.L, entry.second, "ZGUI::Window");
            // Drops the name and the window at once; left in place, one pass would pile 2000
            // values on the Lua stack.
            lua_pop(rig.L, 2);
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * kWindows);
}
BENCHMARK(BM_NativeRegistryWalk);

}  // namespace

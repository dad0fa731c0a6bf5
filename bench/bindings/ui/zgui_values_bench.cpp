// A script-owned Vector2 made by calling the class table, and collected, against a hand-written
// constructor function that makes the same heap object and hands it to the collector the same way.
#include <benchmark/benchmark.h>

#include <lua.hpp>
#include <tolua++.h>

#include "bindings/ui/zgui/zgui_open.h"
#include "zgui/vector.h"

namespace {

int handVector2(lua_State* L)
{
    auto* v = new ZGUI::Vector2(float(luaL_checknumber(L, 1)), float(luaL_checknumber(L, 2)));
    tolua_pushusertype(L, v, "ZGUI::Vector2");
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

// 1000 vectors per iteration, then a full collection.
const char kLoop[] =
    "local make = ...\n"
    "return function() for i = 1, 1000 do local v = make(1, 2) end collectgarbage() end\n";

void runLoop(benchmark::State& state, bool bound)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    tolua_ZGUI_open(L);
    luaL_loadbuffer(L, kLoop, sizeof(kLoop) - 1, "loop");
    if (bound) {
        lua_getglobal(L, "ZGUI");
        lua_getfield(L, -1, "Vector2");
        lua_remove(L, -2);
    } else {
        lua_pushcfunction(L, handVector2);
    }
    lua_call(L, 1, 1);
    const int loop = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        lua_call(L, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    lua_close(L);
}

void BM_BoundVector2(benchmark::State& state) { runLoop(state, true); }
BENCHMARK(BM_BoundVector2);

void BM_HandWrittenVector2(benchmark::State& state) { runLoop(state, false); }
BENCHMARK(BM_HandWrittenVector2);

}  // namespace

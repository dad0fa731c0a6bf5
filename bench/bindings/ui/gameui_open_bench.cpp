// The registration the UI manager runs at each Init and ReInit: the toolkit package and the GameUI
// package on a fresh state and again on the same state, against making the state alone.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "bindings/ui/game_ui_packages.h"
#include "bindings/ui/zgui/zgui_open.h"

namespace {

void BM_OpenToolkitAndGameUi(benchmark::State& state)
{
    for (auto _ : state) {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        tolua_ZGUI_open(L);
        tolua_GameUI_open(L);
        lua_close(L);
    }
}
BENCHMARK(BM_OpenToolkitAndGameUi)->Unit(benchmark::kMillisecond);

// ReInit: both packages again on a state that holds them.
void BM_ReopenToolkitAndGameUi(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    tolua_ZGUI_open(L);
    tolua_GameUI_open(L);
    for (auto _ : state) {
        tolua_ZGUI_open(L);
        tolua_GameUI_open(L);
    }
    lua_close(L);
}
BENCHMARK(BM_ReopenToolkitAndGameUi)->Unit(benchmark::kMillisecond);

void BM_FreshStateAlone(benchmark::State& state)
{
    for (auto _ : state) {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        lua_close(L);
    }
}
BENCHMARK(BM_FreshStateAlone)->Unit(benchmark::kMillisecond);

}  // namespace

// A window member reached through game widget classes: getID called as a method on an object
// slot (one base down to the window) and on a multi-bar (three bases down), against a hand-written
// function that calls the same native operation without any checks or lookup.
#include <benchmark/benchmark.h>

#include <lua.hpp>
#include <tolua++.h>

#include <cstring>

#include "bindings/ui/game_ui_packages.h"
#include "bindings/ui/zgui/zgui_open.h"
#include "ui/gameui/widgets/game_object.h"
#include "ui/gameui/widgets/multi_progress_bar.h"

namespace {

int handWidgetGetID(lua_State* L)
{
    lua_pushnumber(L, (*static_cast<ZGUI::Window**>(lua_touserdata(L, 1)))->getID());
    return 1;
}

// 1000 calls per iteration.
const char kMethodLoop[] =
    "local w = ...\n"
    "return function() for i = 1, 1000 do w:getID() end end\n";
const char kPlainLoop[] =
    "local f, w = ...\n"
    "return function() for i = 1, 1000 do f(w) end end\n";

void runWidgetLoop(benchmark::State& state, ZGUI::Window& window, const char* type, bool bound)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    tolua_ZGUI_open(L);
    tolua_GameUI_open(L);
    const char* text = bound ? kMethodLoop : kPlainLoop;
    luaL_loadbuffer(L, text, std::strlen(text), "loop");
    if (!bound) lua_pushcfunction(L, handWidgetGetID);
    tolua_pushusertype(L, &window, type);
    lua_call(L, bound ? 1 : 2, 1);
    const int loop = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        lua_call(L, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    lua_close(L);
}

void BM_SlotGetID(benchmark::State& state)
{
    ZGUI::SGameObject slot(ZGUI::SGameObject::WidgetTypeName, "BenchSlot");
    runWidgetLoop(state, slot, "ZGUI::SGameObject", true);
}
BENCHMARK(BM_SlotGetID);
void BM_MultiBarGetID(benchmark::State& state)
{
    ZGUI::SMultiProgressBar bar(ZGUI::SMultiProgressBar::WidgetTypeName, "BenchBar");
    runWidgetLoop(state, bar, "ZGUI::SMultiProgressBar", true);
}
BENCHMARK(BM_MultiBarGetID);
// The same member on the same slot pushed as a plain window: no class walk.
void BM_SlotAsWindowGetID(benchmark::State& state)
{
    ZGUI::SGameObject slot(ZGUI::SGameObject::WidgetTypeName, "BenchSlot");
    runWidgetLoop(state, slot, "ZGUI::Window", true);
}
BENCHMARK(BM_SlotAsWindowGetID);
void BM_HandWrittenWidgetGetID(benchmark::State& state)
{
    ZGUI::SGameObject slot(ZGUI::SGameObject::WidgetTypeName, "BenchSlot");
    runWidgetLoop(state, slot, "ZGUI::SGameObject", false);
}
BENCHMARK(BM_HandWrittenWidgetGetID);

}  // namespace

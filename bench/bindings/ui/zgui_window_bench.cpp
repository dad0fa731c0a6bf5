// Bound window members (getID, setAlpha, setText) against hand-written functions that call the
// same native operation without any checks; both are called as plain locals on the same window.
#include <benchmark/benchmark.h>

#include <lua.hpp>
#include <tolua++.h>

#include <cstring>

#include "bindings/ui/zgui/zgui_open.h"
#include "zgui/window.h"

namespace {

// The userdata block holds a pointer to the window, hence the second dereference. Nothing checks
// the type, so argument 1 must be a userdata pushed by tolua.
ZGUI::Window* windowAt(lua_State* L) { return *static_cast<ZGUI::Window**>(lua_touserdata(L, 1)); }

int handGetID(lua_State* L)
{
    lua_pushnumber(L, windowAt(L)->getID());
    return 1;
}
int handSetAlpha(lua_State* L)
{
    windowAt(L)->setAlpha(float(lua_tonumber(L, 2)));
    return 0;
}
int handSetText(lua_State* L)
{
    windowAt(L)->setText(lua_tostring(L, 2));
    return 0;
}

// 1000 calls per iteration, with the window alone or with one argument.
const char kLoop0[] =
    "local f, w = ...\n"
    "return function() for i = 1, 1000 do f(w) end end\n";
const char kLoop1[] =
    "local f, w, a = ...\n"
    "return function() for i = 1, 1000 do f(w, a) end end\n";

// The first character of arg picks both the loop and the value passed: "-" passes the window
// alone, "#abc" adds the string "abc", and any other text adds the number 0.5. So "0" passes 0.5,
// not zero. With hand set, member is not looked up.
void runLoop(benchmark::State& state, const char* member, lua_CFunction hand, const char* arg)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    tolua_ZGUI_open(L);
    // This local outlives the Lua state, which is closed before the function returns, so the
    // userdata never points at a destroyed window while scripts run.
    ZGUI::Window window("DefaultWindow", "Bench");
    const char* loop_text = arg[0] == '-' ? kLoop0 : kLoop1;
    luaL_loadbuffer(L, loop_text, std::strlen(loop_text), "loop");
    if (hand) {
        lua_pushcfunction(L, hand);
    } else {
        lua_getglobal(L, "ZGUI");
        lua_getfield(L, -1, "Window");
        lua_getfield(L, -1, member);
        // The stack holds chunk, ZGUI, Window, member. The replace moves the member into ZGUI's
        // slot and the pop drops Window, leaving chunk, member, just as the hand-written branch
        // does.
        lua_replace(L, -3);
        lua_pop(L, 1);
    }
    tolua_pushusertype(L, &window, "ZGUI::Window");
    if (arg[0] == '#')
        lua_pushstring(L, arg + 1);
    else if (arg[0] != '-')
        lua_pushnumber(L, 0.5);
    // The argument count must match the pushes above: function and window, plus the value unless
    // arg starts with "-". The one result is the closure that runs the 1000 calls.
    lua_call(L, arg[0] == '-' ? 2 : 3, 1);
    const int loop = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        lua_call(L, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    lua_close(L);
}

void BM_BoundGetID(benchmark::State& state) { runLoop(state, "getID", nullptr, "-"); }
BENCHMARK(BM_BoundGetID);
void BM_HandWrittenGetID(benchmark::State& state) { runLoop(state, "getID", handGetID, "-"); }
BENCHMARK(BM_HandWrittenGetID);

// Each call passes the same 0.5, so after the first one both versions set a value that the window
// was already given.
void BM_BoundSetAlpha(benchmark::State& state) { runLoop(state, "setAlpha", nullptr, "0"); }
BENCHMARK(BM_BoundSetAlpha);
void BM_HandWrittenSetAlpha(benchmark::State& state) { runLoop(state, "setAlpha", handSetAlpha, "0"); }
BENCHMARK(BM_HandWrittenSetAlpha);

void BM_BoundSetText(benchmark::State& state) { runLoop(state, "setText", nullptr, "#abc"); }
BENCHMARK(BM_BoundSetText);
void BM_HandWrittenSetText(benchmark::State& state) { runLoop(state, "setText", handSetText, "#abc"); }
BENCHMARK(BM_HandWrittenSetText);

}  // namespace

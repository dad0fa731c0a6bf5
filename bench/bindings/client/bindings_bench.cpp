// The cost of a generated wrapper: the probe's bound method (two numbers in, one out) against a
// raw lua_CFunction doing the same, and against the same wrapper with plain casts in place of the
// saturating conversions. Each iteration is one call made from a Lua loop.
#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <tolua++.h>

#include <new>

#include "client/logic/player/compound_var.h"
#include "script/tolua_custom.h"
#include "tests/bindings/client/probe.h"

int tolua_probe_open(lua_State* L);
int tolua_client_social_open(lua_State* L);

namespace {

constexpr int kCallsPerRun = 1000;

int RawAdd(lua_State* L)
{
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<int>(lua_tonumber(L, 1)) + static_cast<int>(lua_tonumber(L, 2))));
    return 1;
}

// The raw function called as a method of a plain userdata (arguments 2 and 3).
int RawAddSelf(lua_State* L)
{
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<int>(lua_tonumber(L, 2)) + static_cast<int>(lua_tonumber(L, 3))));
    return 1;
}

// The generated wrapper of SProbe::Add, written out with raw casts, behind the same guard.
int PlainCastAdd(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "SProbe", 0, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnumber(L, 3, 0, &err) ||
        !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'PlainAdd'.", &err);
        return 0;
    }
    SProbe* self = static_cast<SProbe*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        tolua_error(L, "invalid 'self' in function 'PlainAdd'", nullptr);
    const int a = static_cast<int>(tolua_tonumber(L, 2, 0));
    const int b = static_cast<int>(tolua_tonumber(L, 3, 0));
    tolua_pushnumber(L, static_cast<lua_Number>(self->Add(a, b)));
    return 1;
}

struct State {
    lua_State* L = luaL_newstate();
    State()
    {
        luaL_openlibs(L);
        tolua_open(L);
        tolua_probe_open(L);
        lua_register(L, "RawAdd", &RawAdd);
        luaL_getmetatable(L, "SProbe");
        lua_pushstring(L, "PlainAdd");
        lua_pushcfunction(L, &znv_tolua_guard<PlainCastAdd>);
        lua_rawset(L, -3);
        lua_pop(L, 1);
        lua_register(L, "RawAddSelf", &RawAddSelf);
        luaL_dostring(L,
                      "p = SProbe:new_local()\n"
                      "u = newproxy(true) getmetatable(u).__index = { Add = RawAddSelf }\n"
                      "function RunRawMethod(n) local q, s = u, 0 for i = 1, n do s = q:Add(i, 2) end return s end\n"
                      "function RunRaw(n) local f, s = RawAdd, 0 for i = 1, n do s = f(i, 2) end return s end\n"
                      "function RunBound(n) local q, s = p, 0 for i = 1, n do s = q:Add(i, 2) end return s end\n"
                      "function RunPlain(n) local q, s = p, 0 for i = 1, n do s = q:PlainAdd(i, 2) end return s end\n"
                      "function RunEmpty(n) local s = 0 for i = 1, n do s = i + 2 end return s end\n");
    }
    ~State() { lua_close(L); }
};

void Run(benchmark::State& state, const char* function)
{
    State s;
    for (auto _ : state) {
        lua_getglobal(s.L, function);
        lua_pushnumber(s.L, kCallsPerRun);
        lua_call(s.L, 1, 1);
        benchmark::DoNotOptimize(lua_tonumber(s.L, -1));
        lua_pop(s.L, 1);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}

// Lower bounds first: the loop alone, then a raw C function.
void BM_LuaLoopOnly(benchmark::State& state) { Run(state, "RunEmpty"); }
BENCHMARK(BM_LuaLoopOnly);
void BM_RawCFunction(benchmark::State& state) { Run(state, "RunRaw"); }
BENCHMARK(BM_RawCFunction);
// The raw function behind a plain method look-up: what any method call costs before tolua++'s
// class look-up and type check.
void BM_RawCFunctionAsMethod(benchmark::State& state) { Run(state, "RunRawMethod"); }
BENCHMARK(BM_RawCFunctionAsMethod);
void BM_BoundMethodPlainCasts(benchmark::State& state) { Run(state, "RunPlain"); }
BENCHMARK(BM_BoundMethodPlainCasts);
void BM_BoundMethod(benchmark::State& state) { Run(state, "RunBound"); }
BENCHMARK(BM_BoundMethod);

// A script-created compound value and its collection: the bound constructor against a raw
// function that makes the same userdata with a collector of its own. Each batch ends with a full
// collection, so every value made is also destroyed inside the measured time.
int RawCompoundGc(lua_State* L)
{
    static_cast<SCompoundVar*>(lua_touserdata(L, 1))->~SCompoundVar();
    return 0;
}

int RawNewCompound(lua_State* L)
{
    new (lua_newuserdata(L, sizeof(SCompoundVar))) SCompoundVar();
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_setmetatable(L, -2);
    return 1;
}

struct CompoundState {
    lua_State* L = luaL_newstate();
    CompoundState()
    {
        luaL_openlibs(L);
        tolua_open(L);
        tolua_client_social_open(L);
        lua_register(L, "RawAdd", &RawAdd);
        lua_newtable(L);
        lua_pushcfunction(L, &RawCompoundGc);
        lua_setfield(L, -2, "__gc");
        lua_pushcclosure(L, &RawNewCompound, 1);
        lua_setglobal(L, "RawNewCompound");
        luaL_dostring(L,
                      "function RunCompound(n) local C = SCompoundVar for i = 1, n do local v = C() end"
                      " collectgarbage() return n end\n"
                      "function RunRawCompound(n) local f = RawNewCompound for i = 1, n do local v = f() end"
                      " collectgarbage() return n end\n"
                      "function RunRaw(n) local f, s = RawAdd, 0 for i = 1, n do s = f(i, 2) end return s end\n");
    }
    ~CompoundState() { lua_close(L); }
};

void RunCompoundBatch(benchmark::State& state, const char* function)
{
    CompoundState s;
    for (auto _ : state) {
        lua_getglobal(s.L, function);
        lua_pushnumber(s.L, kCallsPerRun);
        lua_call(s.L, 1, 1);
        benchmark::DoNotOptimize(lua_tonumber(s.L, -1));
        lua_pop(s.L, 1);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}

// Lower bounds first: a raw function call, then a raw function making a collected userdata.
void BM_CompoundRawCFunction(benchmark::State& state) { RunCompoundBatch(state, "RunRaw"); }
BENCHMARK(BM_CompoundRawCFunction);
void BM_CompoundRawUserdata(benchmark::State& state) { RunCompoundBatch(state, "RunRawCompound"); }
BENCHMARK(BM_CompoundRawUserdata);
void BM_CompoundVarCreateAndCollect(benchmark::State& state) { RunCompoundBatch(state, "RunCompound"); }
BENCHMARK(BM_CompoundVarCreateAndCollect);

}  // namespace

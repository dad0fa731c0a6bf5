// The combat package's random draw against a raw lua_CFunction doing the same native work: the
// manager's CombatRand, as combat scripts call it per decision.
#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <tolua++.h>

#include "client/logic/combat/combat_mgr.h"

// Compares the bound CombatRand method with a raw C function that calls the same manager.
// CombatBenchWorld sets up the manager and Lua state, and RunCombat calls one of its two Lua loops
// by name. The raw path finds the manager through g_CombatMgr, so only one world may exist at a
// time.
int tolua_client_all_open(lua_State* L);

namespace {

constexpr int kCombatCallsPerRun = 1000;

SCombatMgr* g_CombatMgr = nullptr;

int RawCombatRand(lua_State* L)
{
    lua_pushnumber(L, g_CombatMgr->CombatRand(static_cast<int32_t>(lua_tonumber(L, 2))));
    return 1;
}

// A manager without a combat and the "Client" package.
struct CombatBenchWorld {
    SCombatMgr m_Mgr;
    lua_State* L = luaL_newstate();

    CombatBenchWorld()
    {
        g_CombatMgr = &m_Mgr;
        // Gives every world the same seed, so the raw and bound runs start alike.
        m_Mgr.SetCombatRandSeed(1);
        luaL_openlibs(L);
        tolua_client_all_open(L);
        tolua_pushusertype(L, &m_Mgr, "SCombatMgr");
        lua_setglobal(L, "MGR");
        lua_register(L, "RawCombatRand", &RawCombatRand);
        // RawCombatRand must already be a global here, as the proxy's method table copies its
        // value.
        luaL_dostring(L,
                      "raw = newproxy(true) getmetatable(raw).__index = { CombatRand = RawCombatRand }\n"
                      "function RunRand(n) local m, s = MGR, 0 for i = 1, n do s = s + m:CombatRand(100) end return s end\n"
                      "function RunRawRand(n) local m, s = raw, 0 for i = 1, n do s = s + m:CombatRand(100) end return s end\n");
    }
    ~CombatBenchWorld()
    {
        lua_close(L);
        g_CombatMgr = nullptr;
    }
};

void RunCombat(benchmark::State& state, const char* function)
{
    // Built outside the timed loop, so opening the Lua libraries and packages is not measured.
    CombatBenchWorld w;
    for (auto _ : state) {
        lua_getglobal(w.L, function);
        lua_pushnumber(w.L, kCombatCallsPerRun);
        lua_call(w.L, 1, 1);
        benchmark::DoNotOptimize(lua_tonumber(w.L, -1));
        lua_pop(w.L, 1);
    }
    // One iteration is 1000 draws, so the item rate is per draw.
    state.SetItemsProcessed(state.iterations() * kCombatCallsPerRun);
}

void BM_CombatRandRaw(benchmark::State& state) { RunCombat(state, "RunRawRand"); }
BENCHMARK(BM_CombatRandRaw);
void BM_CombatRand(benchmark::State& state) { RunCombat(state, "RunRand"); }
BENCHMARK(BM_CombatRand);

}  // namespace

// The bag package's hot paths against raw lua_CFunctions doing the same native work: the item
// walk of the item list (one step that ends the walk) and a reward variable read.
#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <tolua++.h>

#include "client/logic/item/player_item_list.h"
#include "client/logic/player/def_player_rwder.h"

// Measures what the tolua++ binding adds to a NextIter call and to a Money read, by running the
// same Lua loops over hand-written C functions. BagBenchWorld owns the native objects and the Lua
// state, and exposes the objects both as bound user types and through the file's global pointers.
// RunBag builds one world, then calls a loop function by name in each iteration. The globals hold
// a single world's objects, so two worlds must not exist at once.
int tolua_client_all_open(lua_State* L);

namespace {

constexpr int kBagCallsPerRun = 1000;

SPlayerItemList* g_BagList = nullptr;
SDefPlayerRwder* g_BagRwd = nullptr;

int RawNextIter(lua_State* L)
{
    // Called with a colon, so index 1 holds the proxy and the argument is at index 2.
    SItem* item = g_BagList->NextIter(static_cast<int32_t>(lua_tonumber(L, 2)));
    if (item)
        tolua_pushusertype(L, item, "SItem");
    else
        lua_pushnil(L);
    return 1;
}

int RawRwdIndex(lua_State* L)
{
    // Runs as an __index function and ignores the key, so any field name would read m_Money.
    lua_pushnumber(L, g_BagRwd->m_Money);
    return 1;
}

// A list without items and a reward record, with the "Client" package.
struct BagBenchWorld {
    SPlayerItemList m_List;
    SDefPlayerRwder m_Rwd;
    lua_State* L = luaL_newstate();

    BagBenchWorld()
    {
        g_BagList = &m_List;
        g_BagRwd = &m_Rwd;
        m_Rwd.m_Money = 7;
        luaL_openlibs(L);
        tolua_client_all_open(L);
        tolua_pushusertype(L, &m_List, "SPlayerItemList");
        lua_setglobal(L, "LIST");
        tolua_pushusertype(L, &m_Rwd, "SDefPlayerRwder");
        lua_setglobal(L, "RWD");
        lua_register(L, "RawNextIter", &RawNextIter);
        lua_register(L, "RawRwdIndex", &RawRwdIndex);
        // The raw functions must be registered first, because the chunk reads those globals while
        // it builds the metatables. rawlist finds its method in an __index table, while each read
        // on rawrwd enters C. With m_Money at 7, RunRawMoney(1000) returns 7000.
        luaL_dostring(L,
                      "rawlist = newproxy(true) getmetatable(rawlist).__index = { NextIter = RawNextIter }\n"
                      "rawrwd = newproxy(true) getmetatable(rawrwd).__index = RawRwdIndex\n"
                      "function RunNext(n) local l, s = LIST, 0 for i = 1, n do if l:NextIter(-1) then s = s + 1 end end return s end\n"
                      "function RunRawNext(n) local l, s = rawlist, 0 for i = 1, n do if l:NextIter(-1) then s = s + 1 end end return s end\n"
                      "function RunMoney(n) local r, s = RWD, 0 for i = 1, n do s = s + r.Money end return s end\n"
                      "function RunRawMoney(n) local r, s = rawrwd, 0 for i = 1, n do s = s + r.Money end return s end\n");
    }
    ~BagBenchWorld()
    {
        // Closes Lua while m_List and m_Rwd still exist, since members are destroyed after this
        // body.
        lua_close(L);
        g_BagList = nullptr;
        g_BagRwd = nullptr;
    }
};

void RunBag(benchmark::State& state, const char* function)
{
    BagBenchWorld w;
    for (auto _ : state) {
        lua_getglobal(w.L, function);
        lua_pushnumber(w.L, kBagCallsPerRun);
        lua_call(w.L, 1, 1);
        benchmark::DoNotOptimize(lua_tonumber(w.L, -1));
        // Removes the single result, so the stack does not grow from one iteration to the next.
        lua_pop(w.L, 1);
    }
    state.SetItemsProcessed(state.iterations() * kBagCallsPerRun);
}

void BM_BagNextIterRaw(benchmark::State& state) { RunBag(state, "RunRawNext"); }
BENCHMARK(BM_BagNextIterRaw);
void BM_BagNextIter(benchmark::State& state) { RunBag(state, "RunNext"); }
BENCHMARK(BM_BagNextIter);
void BM_BagRwdMoneyRaw(benchmark::State& state) { RunBag(state, "RunRawMoney"); }
BENCHMARK(BM_BagRwdMoneyRaw);
void BM_BagRwdMoney(benchmark::State& state) { RunBag(state, "RunMoney"); }
BENCHMARK(BM_BagRwdMoney);

}  // namespace

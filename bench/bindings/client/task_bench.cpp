// The task package's task value read against a raw lua_CFunction doing the same native work,
// both called as methods from a Lua loop.
#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <tolua++.h>

#include "client/logic/task/player_task.h"

// Finds the binding cost of GetTaskVal by timing it beside a raw C function that makes the same
// native call. TaskBenchWorld holds the task object and Lua state, and RunTask calls one of its
// two Lua loops in each iteration. The raw function reaches the task through g_BenchTask, which is
// set only while a world exists, so worlds must not overlap.
int tolua_client_all_open(lua_State* L);

namespace {

constexpr int kTaskCallsPerRun = 1000;

SPlayerTask* g_BenchTask = nullptr;

int RawGetTaskVal(lua_State* L)
{
    // Index 1 is the proxy passed by the colon call; the task id follows at index 2.
    lua_pushnumber(L, g_BenchTask->GetTaskVal(static_cast<int32_t>(lua_tonumber(L, 2))));
    return 1;
}

// A task part with the "Client" package.
struct TaskBenchWorld {
    SPlayerTask m_Task;
    lua_State* L = luaL_newstate();

    TaskBenchWorld()
    {
        g_BenchTask = &m_Task;
        luaL_openlibs(L);
        tolua_client_all_open(L);
        tolua_pushusertype(L, &m_Task, "SPlayerTask");
        lua_setglobal(L, "TASK");
        lua_register(L, "RawGetTaskVal", &RawGetTaskVal);
        // Both loops ask for id 7 and add up the results, so their Lua work is identical.
        luaL_dostring(L,
                      "rawtask = newproxy(true) getmetatable(rawtask).__index = { GetTaskVal = RawGetTaskVal }\n"
                      "function RunTaskVal(n) local t, s = TASK, 0 for i = 1, n do s = s + t:GetTaskVal(7) end return s end\n"
                      "function RunRawTaskVal(n) local t, s = rawtask, 0 for i = 1, n do s = s + t:GetTaskVal(7) end return s end\n");
    }
    ~TaskBenchWorld()
    {
        // The state closes before m_Task is destroyed, as Lua holds a pointer to it.
        lua_close(L);
        g_BenchTask = nullptr;
    }
};

void RunTask(benchmark::State& state, const char* function)
{
    TaskBenchWorld w;
    for (auto _ : state) {
        lua_getglobal(w.L, function);
        lua_pushnumber(w.L, kTaskCallsPerRun);
        lua_call(w.L, 1, 1);
        benchmark::DoNotOptimize(lua_tonumber(w.L, -1));
        lua_pop(w.L, 1);
    }
    state.SetItemsProcessed(state.iterations() * kTaskCallsPerRun);
}

void BM_TaskGetTaskValRaw(benchmark::State& state) { RunTask(state, "RunRawTaskVal"); }
BENCHMARK(BM_TaskGetTaskValRaw);
void BM_TaskGetTaskVal(benchmark::State& state) { RunTask(state, "RunTaskVal"); }
BENCHMARK(BM_TaskGetTaskVal);

}  // namespace

// Script host hot paths against their hand-written Lua API lower bounds.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <ctime>

#include "script/script_call.h"
#include "script/script_env.h"

namespace {

struct Env {
    IScriptEnv* env = SCreateScriptEnv("Bench", 0);
    Env() { env->DoString("T = {}; function T.f(a) return a + 1 end"); }
    ~Env() { env->Release(); }
};

// 20 values: numbers and short strings, as a named call's arguments.
void PushTwenty(lua_State* L)
{
    for (int i = 0; i < 20; ++i) {
        if (i % 4 == 3)
            lua_pushstring(L, "argument");
        else
            lua_pushnumber(L, i * 37);
    }
}

// One round trip of the 20 values through the packer and back onto the stack.
void PackUnpackOnce(Env& e, unsigned char* buf, size_t size)
{
    lua_State* L = e.env->GetLuaState();
    PushTwenty(L);
    SScriptValPacker p;
    p.SetBuffer(buf, size);
    p.PushScriptVals(e.env, 1, 20);
    lua_settop(L, 0);
    e.env->UnpackVals(buf, p.GetLen());
    benchmark::DoNotOptimize(lua_gettop(L));
    lua_settop(L, 0);
}

// Lower bound: the same 20 values read with lua_to* into a buffer and pushed back by hand.
void RawPushToOnce(lua_State* L, double* nums, const char** strs)
{
    PushTwenty(L);
    for (int i = 0; i < 20; ++i) {
        if (lua_type(L, i + 1) == LUA_TSTRING)
            strs[i] = lua_tostring(L, i + 1);
        else
            nums[i] = lua_tonumber(L, i + 1);
    }
    lua_settop(L, 0);
    for (int i = 0; i < 20; ++i) {
        if (i % 4 == 3)
            lua_pushstring(L, strs[i]);
        else
            lua_pushnumber(L, nums[i]);
    }
    benchmark::DoNotOptimize(lua_gettop(L));
    lua_settop(L, 0);
}

void CallByPathOnce(Env& e)
{
    SScriptCallHelper call(e.env, "T.f", 0);
    call.PushArg(41);
    call.Call();
    int r = 0;
    call.GetResult(r);
    benchmark::DoNotOptimize(r);
}

// Lower bound: getglobal, getfield and pcall by hand.
void RawCallOnce(lua_State* L)
{
    lua_getglobal(L, "T");
    lua_getfield(L, -1, "f");
    lua_pushnumber(L, 41);
    lua_pcall(L, 1, 1, 0);
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_settop(L, 0);
}

void BM_PackUnpack20(benchmark::State& state)
{
    Env e;
    unsigned char buf[8192];
    for (auto _ : state) PackUnpackOnce(e, buf, sizeof(buf));
}
BENCHMARK(BM_PackUnpack20);

void BM_RawPushTo20(benchmark::State& state)
{
    Env e;
    lua_State* L = e.env->GetLuaState();
    double nums[20];
    const char* strs[20];
    for (auto _ : state) RawPushToOnce(L, nums, strs);
}
BENCHMARK(BM_RawPushTo20);

void BM_CallByPath(benchmark::State& state)
{
    Env e;
    for (auto _ : state) CallByPathOnce(e);
}
BENCHMARK(BM_CallByPath);

void BM_RawCall(benchmark::State& state)
{
    Env e;
    lua_State* L = e.env->GetLuaState();
    for (auto _ : state) RawCallOnce(L);
}
BENCHMARK(BM_RawCall);

// The thread's CPU time: other work on a shared machine does not count.
double ThreadMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

// A path and its lower bound timed in turn, 64 times each per iteration, so that both see the same
// machine; the counter "ratio" is the path's time over the bound's.
template <typename Path, typename Bound>
void Interleaved(benchmark::State& state, Path path, Bound bound)
{
    double spent[2] = {0, 0};
    for (auto _ : state) {
        double start = ThreadMicros();
        for (int i = 0; i < 64; ++i) path();
        spent[0] += ThreadMicros() - start;
        start = ThreadMicros();
        for (int i = 0; i < 64; ++i) bound();
        spent[1] += ThreadMicros() - start;
    }
    state.counters["ratio"] = spent[1] > 0 ? spent[0] / spent[1] : 0;
}

void BM_PackUnpack20Interleaved(benchmark::State& state)
{
    Env e;
    lua_State* L = e.env->GetLuaState();
    unsigned char buf[8192];
    double nums[20];
    const char* strs[20];
    Interleaved(
        state, [&] { PackUnpackOnce(e, buf, sizeof(buf)); }, [&] { RawPushToOnce(L, nums, strs); });
}
BENCHMARK(BM_PackUnpack20Interleaved);

void BM_CallByPathInterleaved(benchmark::State& state)
{
    Env e;
    lua_State* L = e.env->GetLuaState();
    Interleaved(
        state, [&] { CallByPathOnce(e); }, [&] { RawCallOnce(L); });
}
BENCHMARK(BM_CallByPathInterleaved);

}  // namespace

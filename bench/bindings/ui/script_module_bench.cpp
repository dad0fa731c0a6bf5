// An event to one empty Lua handler against a raw registry call of the same function (and that
// call with what every event's arguments need, and that alone, checked to hand what the event
// hands; and the two in turn); a short
// script string against loading and calling it; the registration of the toolkit package.
#include <benchmark/benchmark.h>

#include <lua.hpp>
#include <tolua++.h>

#include <cstring>
#include <ctime>
#include <string>

#include "bench/support/thread_time.h"
#include "bindings/ui/lua_script_module.h"
#include "script/tolua_custom.h"
#include "bindings/ui/zgui/zgui_open.h"
#include "zgui/event_set.h"
#include "zgui/system.h"

namespace {

// A data-only System with the module over a fresh state and an empty handler "h".
struct ModuleRig {
    ModuleRig()
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        module = ZGUI::LuaScriptModule::create(L);
        ZGUI::System::create(nullptr, module);
        luaL_dostring(L, "function h(e) end");
        lua_getglobal(L, "h");
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~ModuleRig()
    {
        ZGUI::System::destroy();
        ZGUI::LuaScriptModule::destroy(module);
        lua_close(L);
    }
    lua_State* L;
    ZGUI::LuaScriptModule* module;
    int ref;
};

void BM_EventToLuaHandler(benchmark::State& state)
{
    ModuleRig rig;
    ZGUI::EventSet set;
    set.subscribeScriptedEvent(1, "h");
    ZGUI::EventArgs args;
    for (auto _ : state) set.fireEvent(1, args);
    benchmark::DoNotOptimize(args.handled);
}
BENCHMARK(BM_EventToLuaHandler);

void BM_RawRegistryCall(benchmark::State& state)
{
    ModuleRig rig;
    ZGUI::EventArgs args;
    for (auto _ : state) {
        lua_rawgeti(rig.L, LUA_REGISTRYINDEX, rig.ref);
        lua_pushlightuserdata(rig.L, &args);
        lua_pcall(rig.L, 1, 1, 0);
        lua_pop(rig.L, 1);
    }
}
BENCHMARK(BM_RawRegistryCall);

// The same call with the arguments pushed as the handler receives them.
void BM_RawRegistryCallTyped(benchmark::State& state)
{
    ModuleRig rig;
    tolua_ZGUI_open(rig.L);
    ZGUI::EventArgs args;
    for (auto _ : state) {
        lua_rawgeti(rig.L, LUA_REGISTRYINDEX, rig.ref);
        tolua_pushusertype(rig.L, &args, "const ZGUI::EventArgs");
        lua_pcall(rig.L, 1, 1, 0);
        lua_pop(rig.L, 1);
    }
}
BENCHMARK(BM_RawRegistryCallTyped);

// What every firing adds to the call and no firing can do without: a new reference of the
// arguments' class with no peer, kept alive for the call and made to reach nothing after it, made
// the least costly way the API allows (on a thread whose environment is the registry and which
// holds the class). The floor of an event whose handler may keep its arguments.
struct LentRig : ModuleRig {
    LentRig()
    {
        int box = LUA_NOREF;
        znv_tolua_lentclassrefs(L, "const ZGUI::EventArgs", twin, box);
        lender = znv_tolua_newlender(L);
        lender_ref = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_rawgeti(lender, LUA_REGISTRYINDEX, twin);
    }
    // The registry function at ref called as the floor calls it.
    void floorCall(int function, ZGUI::EventArgs& args)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, function);
        void** slot = znv_tolua_lendref(lender, 1, L, &args);
        lua_pcall(L, 1, 1, 0);
        *slot = nullptr;
        lua_settop(lender, 1);
        lua_pop(L, 1);
    }
    // What a handler learns of its argument (its class's entries and bases, its environment, type
    // name, what it reaches during the call and after it) is the same from the floor as from an
    // event: the floor makes what the event hands. Empty when it is, else what differs.
    std::string argumentDiffers()
    {
        if (twin == LUA_NOREF) return "the toolkit package is not open";
        // The class by its entries and bases: each state's types can have more than one twin.
        luaL_dostring(L, "local function shape(t) local s = {} for k, v in pairs(t) do "
                         "s[#s + 1] = tostring(k) .. '=' .. tostring(v) end table.sort(s) "
                         "return table.concat(s, ',') .. ' of ' .. tostring(getmetatable(t)) end "
                         "function probe(e) PROBE = { shape(getmetatable(e)), debug.getfenv(e), tolua.type(e), "
                         "e.handled } KEPT = e end "
                         "function seen() if not PROBE then return 'no call' end local ok = pcall(function() "
                         "return KEPT.handled end) local s = table.concat({ PROBE[1], tostring(PROBE[2]), "
                         "PROBE[3], PROBE[4], tostring(ok) }, ' ') PROBE = nil return s end");
        auto seen = [this] {
            lua_getglobal(L, "seen");
            lua_pcall(L, 0, 1, 0);
            std::string out = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(nothing)";
            lua_pop(L, 1);
            return out;
        };
        ZGUI::EventArgs args;
        args.handled = 3;
        ZGUI::EventSet set;
        set.subscribeScriptedEvent(1, "probe");
        set.fireEvent(1, args);
        const std::string event = seen();
        lua_getglobal(L, "probe");
        const int probe = luaL_ref(L, LUA_REGISTRYINDEX);
        args.handled = 3;
        floorCall(probe, args);
        luaL_unref(L, LUA_REGISTRYINDEX, probe);
        const std::string floor = seen();
        if (event == floor && event != "no call") return std::string();
        return "the event hands " + event + ", the floor " + floor;
    }
    int twin = LUA_NOREF;
    lua_State* lender = nullptr;
    int lender_ref = LUA_NOREF;
};

void BM_RawRegistryCallFreshReference(benchmark::State& state)
{
    LentRig rig;
    const std::string differs = rig.argumentDiffers();
    if (!differs.empty()) return state.SkipWithError(differs.c_str());
    ZGUI::EventArgs args;
    for (auto _ : state) rig.floorCall(rig.ref, args);
}
BENCHMARK(BM_RawRegistryCallFreshReference);

// The event and its floor on one state, timed in turn 64 times each per iteration so that both see
// the same machine and the same collector; the counter "ratio" is the event's time over the floor's.
void BM_EventAgainstFreshReferenceCall(benchmark::State& state)
{
    LentRig rig;
    const std::string differs = rig.argumentDiffers();
    if (!differs.empty()) return state.SkipWithError(differs.c_str());
    ZGUI::EventSet set;
    set.subscribeScriptedEvent(1, "h");
    ZGUI::EventArgs args;
    double spent[2] = {0, 0};
    for (auto _ : state) {
        double start = SBenchThreadMicros();
        for (int i = 0; i < 64; ++i) set.fireEvent(1, args);
        spent[0] += SBenchThreadMicros() - start;
        start = SBenchThreadMicros();
        for (int i = 0; i < 64; ++i) rig.floorCall(rig.ref, args);
        spent[1] += SBenchThreadMicros() - start;
    }
    state.counters["ratio"] = spent[1] > 0 ? spent[0] / spent[1] : 0;
}
BENCHMARK(BM_EventAgainstFreshReferenceCall);

// The new reference alone, without the call: its making, and its share of the collector's work.
void BM_FreshReferenceAlone(benchmark::State& state)
{
    LentRig rig;
    if (rig.twin == LUA_NOREF) return state.SkipWithError("the toolkit package is not open");
    ZGUI::EventArgs args;
    for (auto _ : state) {
        void** slot = znv_tolua_lendref(rig.lender, 1, rig.L, &args);
        *slot = nullptr;
        lua_settop(rig.lender, 1);
        lua_pop(rig.L, 1);
    }
}
BENCHMARK(BM_FreshReferenceAlone);

// The same call with a bare new userdata as its argument: the least a call costs that hands its
// function a new object (an allocation, and its share of the collector's work).
void BM_RawRegistryCallNewUserdata(benchmark::State& state)
{
    ModuleRig rig;
    ZGUI::EventArgs args;
    for (auto _ : state) {
        lua_rawgeti(rig.L, LUA_REGISTRYINDEX, rig.ref);
        *static_cast<void**>(lua_newuserdata(rig.L, sizeof(void*))) = &args;
        lua_pcall(rig.L, 1, 1, 0);
        lua_pop(rig.L, 1);
    }
}
BENCHMARK(BM_RawRegistryCallNewUserdata);

// The functor alone, without the event set's dispatch.
void BM_FunctorCall(benchmark::State& state)
{
    ModuleRig rig;
    tolua_ZGUI_open(rig.L);
    lua_rawgeti(rig.L, LUA_REGISTRYINDEX, rig.ref);
    const ZGUI::LuaFunctor functor(rig.L, luaL_ref(rig.L, LUA_REGISTRYINDEX), LUA_NOREF, LUA_NOREF);
    ZGUI::EventArgs args;
    for (auto _ : state) benchmark::DoNotOptimize(functor(args));
}
BENCHMARK(BM_FunctorCall);

const char kLine[] = "local x = 1 + 2";

void BM_ExecuteScriptString(benchmark::State& state)
{
    ModuleRig rig;
    for (auto _ : state) ZGUI::System::getSingleton().executeScriptString(kLine);
}
BENCHMARK(BM_ExecuteScriptString);

void BM_LoadAndCall(benchmark::State& state)
{
    ModuleRig rig;
    for (auto _ : state) {
        luaL_loadbuffer(rig.L, kLine, std::strlen(kLine), kLine);
        lua_pcall(rig.L, 0, 0, 0);
    }
}
BENCHMARK(BM_LoadAndCall);

void BM_OpenToolkitPackage(benchmark::State& state)
{
    for (auto _ : state) {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        tolua_ZGUI_open(L);
        lua_close(L);
    }
}
BENCHMARK(BM_OpenToolkitPackage)->Unit(benchmark::kMillisecond);

void BM_FreshStateOnly(benchmark::State& state)
{
    for (auto _ : state) {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        lua_close(L);
    }
}
BENCHMARK(BM_FreshStateOnly)->Unit(benchmark::kMillisecond);

}  // namespace

// The skill package's hot wrappers against raw lua_CFunctions doing the same native work: a damage
// record's Get and ModV, the damage-application selector's NextMightDmg, and a whole hook over
// 128 targets (a Lua filter called per record, then an apply function walking the selector).
#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <tolua++.h>

#include <memory>

#include "client/core/logic_world.h"
#include "client/logic/npc/damage_pre_data.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_pools.h"
#include "client/logic/npc/skill_selector.h"
#include "tests/support/npc_link_bases.h"

// Measures the skill bindings at two scales: single calls on one damage record or selector, and a
// complete filter-and-apply pass over the list. A World creates the character pool, fills the
// damage list from it and publishes the first record and a selector to Lua, both as bound objects
// and through g_Rec and g_Sel. Run calls a named Lua loop on these, while BM_FilterAndApplyHook128
// drives the Lua functions Filter and Apply itself. The pool and the globals are shared by the
// whole process, so worlds must follow one another and never overlap.
int tolua_client_all_open(lua_State* L);

namespace {

constexpr int kCallsPerRun = 1000;

// Map 0 is the one valid map.
class OneMap : public znvtest::NpcMapLinkBase {
public:
    bool IsValidMap(int32_t mapIndex) override { return mapIndex == 0; }
    int32_t GetGrade(int32_t) override { return 0; }
    // Refuses every character; the World sets map indices directly on the characters instead.
    bool AddNpc(int32_t, int32_t, const SLogicVectorBase&) override { return false; }
    void RemoveNpc(int32_t, int32_t) override {}
};

SDamagePreData* g_Rec = nullptr;
SSkillDamageApplySelector* g_Sel = nullptr;

int RawGet(lua_State* L)
{
    lua_pushnumber(L, g_Rec->Get(static_cast<int32_t>(lua_tonumber(L, 2))));
    return 1;
}

int RawModV(lua_State* L)
{
    // Pushes nothing and returns 0, so the Lua call yields no value.
    g_Rec->ModV(static_cast<int32_t>(lua_tonumber(L, 2)), static_cast<int32_t>(lua_tonumber(L, 3)));
    return 0;
}

int RawNext(lua_State* L)
{
    // The result goes out as light userdata, which needs no tolua++ type look-up, so this path
    // times little beyond the native step. At the end of the walk Lua gets nil.
    SNpc* npc = g_Sel->NextMightDmg();
    if (npc)
        lua_pushlightuserdata(L, npc);
    else
        lua_pushnil(L);
    return 1;
}

// A launcher and 128 targets on map 0, their damage list, and the "Client" package.
struct World {
    OneMap m_Map;
    // The characters' other links answer as with no module behind them.
    znvtest::SkillNpcLinkBase m_Skills;
    znvtest::SkillCombatLinkBase m_Combat;
    znvtest::NpcMissleLinkBase m_Missles;
    znvtest::NpcPlayerLinkBase m_Player;
    // Takes the addresses of the link members, so they are declared above it; m_World below is in
    // turn built from the finished m_Links. Members are initialised in declaration order, so
    // moving one of these lines can break the set-up.
    SLogicWorldLinks m_Links = [this] {
        SLogicWorldLinks links;
        links.pNpcMap = &m_Map;
        links.pSkillNpc = &m_Skills;
        links.pSkillCombat = &m_Combat;
        links.pNpcMissle = &m_Missles;
        links.pNpcPlayer = &m_Player;
        return links;
    }();
    // The characters reach their links through the world, as the program's do.
    SClientLogicWorld m_World{m_Links, SClientLogicWorld::SNoModules{}};
    std::unique_ptr<SDamagePreDataList> m_List = std::make_unique<SDamagePreDataList>();
    // Holds a plain pointer to the list. Being declared after m_List, it is destroyed before it.
    std::unique_ptr<SSkillDamageApplySelector> m_Sel;
    lua_State* L = luaL_newstate();
    int32_t m_Launcher = -1;

    World()
    {
        SCreateNpcPool();
        SMtFLArray<SNpc>* pool = SGetNpcPool();
        m_List->Reset();
        // The bound is inclusive because the first pass makes the launcher, leaving MAX_RECORDS
        // passes that each add a target.
        for (int i = 0; i <= SDamagePreDataList::MAX_RECORDS; ++i) {
            const int index = pool->Require();
            SNpc* npc = pool->Get(index);
            // Ids start at 1, so the launcher has id 1 and the targets have 2 upwards; none has id
            // 0.
            npc->SetId(i + 1);
            npc->SetMapIndex(0);
            // The launcher has to come first, as each later record stores its pool index. It gets
            // no record of its own.
            if (i == 0) {
                m_Launcher = index;
                continue;
            }
            SDamagePreData rec;
            // The handle pairs the character's id with its pool index, which are separate numbers.
            rec.SetTarget(SNpcHandle(npc->GetId(), index));
            rec.SetLauncherIndex(m_Launcher);
            m_List->Add(rec);
        }
        // Created once the list is complete, so the selector is given all the records from the
        // start.
        m_Sel = std::make_unique<SSkillDamageApplySelector>(m_List.get(), m_Launcher);
        g_Rec = m_List->GetAt(0);
        g_Sel = m_Sel.get();

        luaL_openlibs(L);
        tolua_client_all_open(L);
        tolua_pushusertype(L, g_Rec, "SDamagePreData");
        lua_setglobal(L, "REC");
        tolua_pushusertype(L, g_Sel, "SSkillDamageApplySelector");
        lua_setglobal(L, "SEL");
        lua_register(L, "RawGet", &RawGet);
        lua_register(L, "RawModV", &RawModV);
        lua_register(L, "RawNext", &RawNext);
        // The paired loops differ only in the object called, so their gap is the cost of the
        // binding. Both NextMightDmg loops restart through the bound selector when i is a multiple
        // of 128, seven times in 1000 calls (128 to 896), so that cost is the same in each.
        luaL_dostring(L,
                      "u = newproxy(true) getmetatable(u).__index = { Get = RawGet, ModV = RawModV, Next = RawNext }\n"
                      "function RunGet(n) local r, s = REC, 0 for i = 1, n do s = r:Get(0) end return s end\n"
                      "function RunRawGet(n) local r, s = u, 0 for i = 1, n do s = r:Get(0) end return s end\n"
                      "function RunModV(n) local r = REC for i = 1, n do r:ModV(0, 1) end return 0 end\n"
                      "function RunRawModV(n) local r = u for i = 1, n do r:ModV(0, 1) end return 0 end\n"
                      "function RunNext(n) local q, s = SEL, 0\n"
                      "  for i = 1, n do if i % 128 == 0 then q:RestartIterMightDmg() end s = q:NextMightDmg() end\n"
                      "  return 0 end\n"
                      "function RunRawNext(n) local q, r, s = SEL, u, 0\n"
                      "  for i = 1, n do if i % 128 == 0 then q:RestartIterMightDmg() end s = r:Next() end\n"
                      "  return 0 end\n"
                      // The hook: a filter per record, then the apply function over the candidates.
                      "function Filter(rec) if rec:Get(0) < 1000 then rec:ModV(0, 5) end return rec:Calc() end\n"
                      "function Apply(sel)\n"
                      "  sel:Sort(0)\n"
                      "  local n = sel:RestartIterMightDmg()\n"
                      "  while n do\n"
                      "    if sel:IsCurDmged() == 0 then sel:SelCurToDmg() sel:ChgSeledRecApplyP(80) end\n"
                      "    n = sel:NextMightDmg()\n"
                      "  end\n"
                      "  return sel:GetSeledCnt()\n"
                      "end\n");
    }
    ~World()
    {
        // Lua closes first, while the pool and the objects it was given pointers to still exist.
        lua_close(L);
        SDestroyNpcPool();
    }
};

void Run(benchmark::State& state, const char* function)
{
    // A new World for each run keeps changes made by the ModV loops from reaching another
    // benchmark.
    World w;
    for (auto _ : state) {
        lua_getglobal(w.L, function);
        lua_pushnumber(w.L, kCallsPerRun);
        lua_call(w.L, 1, 1);
        benchmark::DoNotOptimize(lua_tonumber(w.L, -1));
        lua_pop(w.L, 1);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}

void BM_RecGetRaw(benchmark::State& state) { Run(state, "RunRawGet"); }
BENCHMARK(BM_RecGetRaw);
void BM_RecGet(benchmark::State& state) { Run(state, "RunGet"); }
BENCHMARK(BM_RecGet);
void BM_RecModVRaw(benchmark::State& state) { Run(state, "RunRawModV"); }
BENCHMARK(BM_RecModVRaw);
void BM_RecModV(benchmark::State& state) { Run(state, "RunModV"); }
BENCHMARK(BM_RecModV);
void BM_SelNextMightDmgRaw(benchmark::State& state) { Run(state, "RunRawNext"); }
BENCHMARK(BM_SelNextMightDmgRaw);
void BM_SelNextMightDmg(benchmark::State& state) { Run(state, "RunNext"); }
BENCHMARK(BM_SelNextMightDmg);

// One hook over 128 targets: the filter called from native code per record (object pushed as the
// combat code pushes it), then the apply function with a fresh selector. Goal: below 0.5 ms.
void BM_FilterAndApplyHook128(benchmark::State& state)
{
    World w;
    for (auto _ : state) {
        // The list is not rebuilt between iterations, so whatever Filter changes in a record is
        // still there in the next pass.
        for (int32_t i = 0; i < w.m_List->GetCount(); ++i) {
            lua_getglobal(w.L, "Filter");
            tolua_pushusertype(w.L, w.m_List->GetAt(i), "SDamagePreData");
            lua_call(w.L, 1, 1);
            // Drops the value Filter returned from Calc; the native side does not use it here.
            lua_pop(w.L, 1);
        }
        // Apply selects candidates as it walks, so each pass starts with a new selector, whose
        // construction is timed as well. Lua receives its address, and it stays alive until the
        // end of the iteration, after the call.
        SSkillDamageApplySelector sel(w.m_List.get(), w.m_Launcher);
        lua_getglobal(w.L, "Apply");
        tolua_pushusertype(w.L, &sel, "SSkillDamageApplySelector");
        lua_call(w.L, 1, 1);
        benchmark::DoNotOptimize(lua_tonumber(w.L, -1));
        lua_pop(w.L, 1);
    }
    // Counts one item per complete hook, not per target.
    state.SetItemsProcessed(state.iterations());
}
// Reported in microseconds, so the 0.5 ms goal reads as 500.
BENCHMARK(BM_FilterAndApplyHook128)->Unit(benchmark::kMicrosecond);

}  // namespace

// The game logic's script bindings (the "Client" package) called by a script in the world: the
// client started as the program starts it over the sample world, logged in through the fake game
// server on loopback, its role on the meadow. Every bound function, method and member accessor is
// called with values of every kind (wrong types, nil, huge, negative and not-a-number values, long
// texts, tables where objects go, another class's object as `self`), each call in a protected
// call. Any Lua error is a good answer; a crash, a sanitizer report or a hang is not.
// Input: calls, each a 16-bit little-endian index into the sorted list of bound functions, an
// argument count byte (mod 5) and one byte per argument (0: nil, 1: an object of the function's
// own class, else an index into the value pool: fixed values, one object of each class the
// getters hand out, made again for every input, and the last two results).
#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/logic_math.h"
#include "client/core/client_core.h"
#include "script/script_env.h"
#include "system/time.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_world.h"
#include "tests/support/binding_walk.h"
#include "tests/support/null_graphic.h"
#include "tests/support/started_client.h"
#include "tests/support/started_world.h"
#include "tools/fake-game-server/fake_game_server.h"
#include "tools/fake-game-server/fake_world.h"

namespace {

// Answers the harness's table, kept in the registry (a bound function may replace the globals):
// calls, every native function the packages bind, sorted by name; pool, the values; fresh()
// remakes the objects of the pool and drop() forgets them; own(i), the object of function i's
// class made for this input.
const char* const kLogicPrelude = R"lua(
local native, walk = ...
-- What ends the session, leaves the world or asks the network's resolver is a script's to call
-- on purpose; objects the constructors and item makers hand out are nobody's until the script
-- pairs them with `delete`, which destroys whatever it is given.
local function left(name)
  return name == 'new' or name == 'new_local' or name == 'delete' or name:match('^to%u') ~= nil
    or name:match('Exit') ~= nil or name:match('Logout') ~= nil or name:match('Login') ~= nil
    or name:match('Connect') ~= nil or name:match('Rolelist') ~= nil or name:match('Quit') ~= nil
    or name:match('^S?[Cc]reate.*Item') ~= nil or name == 'SGetHostIP'
end
local entries = walk(native, left)
local calls, classes, index = {}, {}, {}
for i, e in ipairs(entries) do calls[i], classes[i], index[e[1]] = e[2], e[3], i end

-- The makers of objects: getters and finders that take nothing, their class table or an object
-- an earlier maker made, found once; every input runs them again, so no object outlives the input
-- that was given it (the world destroys characters, maps and roles under a script that keeps them).
local makers, made, have = {}, {}, {}
local function found(v, maker)
  local class = type(v) == 'userdata' and getmetatable(v)
  if class and not have[class] then
    makers[#makers + 1], made[#makers + 1] = maker, v
    have[class] = #makers
  end
end
for _, v in pairs(_G) do
  if type(v) == 'userdata' then found(v, {value = v}) end
end
for round = 1, 2 do
  for i, e in ipairs(entries) do
    local name = e[1]:match('[^.]*$')
    if name:match('^S?Get') or name:match('^Find') then
      local ok, v = pcall(e[2])
      if ok then found(v, {call = i}) end
      local k = e[3] and have[e[3]]
      if k then
        ok, v = pcall(e[2], made[k])
        if ok then found(v, {call = i, from = k}) end
      elseif e[3] then
        ok, v = pcall(e[2], e[3])
        if ok then found(v, {call = i, class = e[3]}) end
      end
    end
  end
end

local fixed = {true, false, 0, 1, -1, 2.5, 2^31, -2^31 - 1, 2^32, 2^53, 1e300, -1/0, 0/0, '', 'Hero',
  string.rep('x', 300), string.rep('\255', 70000), '%s%s%n', '../../x', {}, {1, 2, 3},
  function() return 1 end, newproxy(), coroutine.create(function() end), 3, 100000, 65535}
local pool = {}
for i, v in ipairs(fixed) do pool[i] = v end
local size = #fixed + #makers + 2

-- Runs the makers again, each one's object into its class's place in the pool.
local function fresh()
  made = {}
  for k, m in ipairs(makers) do
    local ok, v = true, m.value
    if m.from then
      ok, v = false, nil
      if made[m.from] ~= nil then ok, v = pcall(calls[m.call], made[m.from]) end
    elseif m.class then
      ok, v = pcall(calls[m.call], m.class)
    elseif m.call then
      ok, v = pcall(calls[m.call])
    end
    made[k] = ok and type(v) == 'userdata' and v or nil
    pool[#fixed + k] = made[k]
  end
  pool[size - 1], pool[size] = nil, nil
end
local function drop()
  made = {}
  for i = #fixed + 1, size do pool[i] = nil end
end
local function own(i)
  local k = classes[i] and have[classes[i]]
  return k and made[k] or nil
end
drop()
return {calls = calls, index = index, pool = pool, size = size, fixed = #fixed, classes = #makers, fresh = fresh,
  drop = drop, own = own}
)lua";

// The client and the fake server in the sample world, the server's calls heard by no handler.
struct LogicHarness : znvtest::FuzzWorld {
    LogicHarness() : znvtest::FuzzWorld("S2C = {}\n") {}
    // The prelude's table in the registry, and its counts.
    int m_Table = LUA_NOREF;
    int m_Calls = 0;
    int m_PoolSize = 0;
};

LogicHarness& Logic()
{
    static LogicHarness* h = new LogicHarness;
    return *h;
}

// The client ends at exit as the program ends it, before the pools and tables its start made
// (statics made after the harness): a pool that went first would take its characters' memory
// with it unreleased, and the modules' ends would look for players in a pool already gone.
void EndLogicAtExit() { delete &Logic(); }

// The number in field `name` of the table at `index`.
int LogicField(lua_State* L, int index, const char* name)
{
    lua_getfield(L, index, name);
    const int v = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    LogicHarness& h = Logic();
    if (!h.Enter()) {
        fprintf(stderr, "the client did not enter the world\n%s\n", h.m_Client.Log().GetString().c_str());
        abort();
    }
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    if (luaL_loadstring(L, kLogicPrelude) != 0) {
        fprintf(stderr, "%s\n", lua_tostring(L, -1));
        abort();
    }
    // The client's scripts have no debug library to tell a native function.
    lua_pushcfunction(L, [](lua_State* s) {
        lua_pushboolean(s, lua_iscfunction(s, 1));
        return 1;
    });
    if (luaL_loadstring(L, znvtest::kBindingWalkLua) != 0 || lua_pcall(L, 0, 1, 0) != 0 ||
        lua_pcall(L, 2, 1, 0) != 0 || !lua_istable(L, -1)) {
        fprintf(stderr, "%s\n", lua_tostring(L, -1));
        abort();
    }
    lua_getfield(L, -1, "calls");
    h.m_Calls = static_cast<int>(lua_objlen(L, -1));
    lua_pop(L, 1);
    h.m_PoolSize = LogicField(L, -1, "size");
    fprintf(stderr, "%d bound functions, %d classes with an object\n", h.m_Calls, LogicField(L, -1, "classes"));
    // The calls that once went wrong, by name: numbers at the ends of the range added to a limit or
    // made a one-based index. Argument bytes: 1 the own object, 8 2^31, 9 -2^31 - 1.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> found = {
        {"SClientFriendMgr.AddFriendLimit", {1, 9}},     {"SClientFriendMgr.AddFriendLimit", {1, 9}},
        {"SClientFriendMgr.SetFriendLimit", {1, 8}},     {"SClientFriendMgr.GetRealFriendLimit", {1}},
        {"SClientFriendMgr.GetRealTopFriendLimit", {1}}, {"SPlayerFatigue.ModDeltaLimit", {1, 9}},
        {"SPlayerFatigue.ModDeltaLimit", {1, 9}},        {"SPlayerFatigue.GetCurGiveLimit", {1}},
        {"SPlayerFatigue.SetBuyedTimes", {1, 9}},        {"SPlayerFatigue.GetLeftBuyTimes", {1}},
        {"SPlayerFatigue.Buy", {1}},                     {"SRewardMgr.GetTargetRewardTaskId", {1, 9}},
        {"SRewardMgr.GetTargetRewardCondition", {1, 9}}, {"SItemAttrTypeCfg.GetAttrName", {1, 9}},
        {"SItemMgr.GetBaseAttrName", {1, 9}},            {"SPlayerItemList.GetMoneyByPlace", {1, 9}},
        {"SPlayerItemList.DoArange", {1, 9}},            {"SPlayerReward.ChkHasRcvedTargetReward", {1, 9}},
        {"SNpcAI.ActionPatrol", {1, 9, 9, 9}},
    };
    std::string foundSeed;
    lua_getfield(L, -1, "index");
    for (const auto& [name, args] : found) {
        lua_getfield(L, -1, name);
        const int i = static_cast<int>(lua_tointeger(L, -1)) - 1;
        lua_pop(L, 1);
        if (i < 0) {
            fprintf(stderr, "no bound function %s\n", name);
            abort();
        }
        foundSeed += char(i & 0xFF);
        foundSeed += char(i >> 8);
        foundSeed += char(args.size());
        for (uint8_t v : args)
            foundSeed += char(v);
    }
    lua_pop(L, 1);
    h.m_Table = luaL_ref(L, LUA_REGISTRYINDEX);
    h.m_Client.Log().Clear();
    std::atexit(&EndLogicAtExit);

    // Every function once with each of a few argument lists, in few seeds (an input that leaves
    // the world grown is checked for leaks over the whole heap, a tenth of a second): on its own
    // class's object with the most negative number, with two long texts, with a table, and bare
    // with another class's object and a fraction.
    const std::vector<std::vector<uint8_t>> argLists = {{1, 9}, {1, 18, 18}, {1, 22}, {32, 7}};
    std::vector<std::string> seeds = {foundSeed};
    for (const std::vector<uint8_t>& args : argLists) {
        for (int first = 0; first < h.m_Calls; first += 600) {
            std::string seed;
            for (int i = first; i < first + 600 && i < h.m_Calls; ++i) {
                seed += char(i & 0xFF);
                seed += char(i >> 8);
                seed += char(args.size());
                for (uint8_t v : args)
                    seed += char(v);
            }
            seeds.push_back(seed);
        }
    }
    znvfuzz::WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LogicHarness& h = Logic();
    if (h.m_Calls == 0)
        return 0;
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, h.m_Table);
    const int table = top + 1;
    lua_getfield(L, table, "fresh");
    if (lua_pcall(L, 0, 0, 0) != 0) {
        fprintf(stderr, "%s\n", lua_tostring(L, -1));
        abort();
    }
    lua_getfield(L, table, "calls");
    lua_getfield(L, table, "pool");
    lua_getfield(L, table, "own");
    const int calls = top + 2, pool = top + 3, own = top + 4;
    const int choices = h.m_PoolSize;
    int results = 0;
    size_t at = 0;
    while (at + 3 <= size) {
        const int fn = (data[at] | data[at + 1] << 8) % h.m_Calls + 1;
        const int argc = data[at + 2] % 5;
        at += 3;
        lua_rawgeti(L, calls, fn);
        for (int a = 0; a < argc; ++a) {
            const int v = at < size ? data[at++] : 0;
            if (v == 0) {
                lua_pushnil(L);
            } else if (v == 1) {
                lua_pushvalue(L, own);
                lua_pushinteger(L, fn);
                lua_call(L, 1, 1);
            } else {
                lua_rawgeti(L, pool, (v - 2) % choices + 1);
            }
        }
        if (lua_pcall(L, argc, 1, 0) == 0 && !lua_isnil(L, -1)) {
            lua_rawseti(L, pool, choices - 1 + (results++ & 1));
        } else {
            lua_pop(L, 1);
        }
    }
    // Nothing of this input outlives it but what it did to the world: its objects and results go,
    // then one frame of the client runs what the calls queued.
    lua_getfield(L, table, "drop");
    lua_call(L, 0, 0);
    h.EndInput(L, top);
    return 0;
}

// The script bindings of the running game UI (toolkit, GameUI and SLayout packages): bound
// functions, methods and member accessors called with values of every kind, wrong `self` objects
// included, each call in a protected call. Any Lua error is a good answer; a crash, a sanitizer
// report or a hang is not.
// Input: four bytes choosing the types of four fresh windows, then calls: a 16-bit little-endian
// index into the sorted list of bound functions, an argument count byte (mod 5) and one byte per
// argument (0: nil, else an index into the value pool; the pool keeps the last two results).
#include <lua.hpp>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_game_ui.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/gameui/ui_manager.h"
#include "zgui/window.h"
#include "zgui/window_factory.h"
#include "zgui/window_manager.h"

namespace {

// FuzzCalls: every function reachable from the packages' tables (classes, their member
// accessors, enumerations' tables), sorted by name; FuzzPool: the values.
const char* const kPrelude = R"lua(
FuzzCalls, FuzzNames = {}, {}
local seen = {}
local entries = {}
-- Objects these hand out are nobody's until the script gives them to a window or deletes them,
-- and `delete` destroys whatever it is given: both are the script's to pair, so a forgotten or
-- wrong pair is the script's fault, not a reader's.
local function unowned(name)
  return name == 'new' or name == 'delete' or name:match('^S?[Cc]reate.*Item') ~= nil
end
local function walk(prefix, t, depth)
  if seen[t] or depth > 3 then return end
  seen[t] = true
  for k, v in pairs(t) do
    if type(k) == 'string' and k:sub(1, 2) ~= '__' then
      if type(v) == 'function' then
        if not unowned(k) then entries[#entries + 1] = {prefix .. k, v} end
      elseif type(v) == 'table' then walk(prefix .. k .. '.', v, depth + 1) end
    end
  end
end
for _, name in ipairs({'ZGUI', 'GameUI', 'SLayout'}) do
  if type(_G[name]) == 'table' then walk(name .. '.', _G[name], 0) end
end
table.sort(entries, function(a, b) return a[1] < b[1] end)
for i, e in ipairs(entries) do FuzzNames[i], FuzzCalls[i] = e[1], e[2] end

local fixed = {true, false, 0, 1, -1, 2.5, 2^31, -2^31 - 1, 1e300, -1/0, 0/0, '', 'FuzzW1',
  string.rep('x', 300), 'set:Basic image:Button', {}, function() return 1 end, newproxy(),
  coroutine.create(function() end), 3, 100000, '<Layout><Seg><E t=text>a</E></Seg></Layout>'}
FuzzFixed = #fixed
FuzzPool = {}
for i, v in ipairs(fixed) do FuzzPool[i] = v end
FuzzPoolSize = FuzzFixed + 12

-- Fresh objects for one input: four windows of the given types, and values made from them.
function FuzzFresh(t1, t2, t3, t4)
  local wm = ZGUI.WindowManager:getSingleton()
  local n = FuzzFixed
  local function put(make)
    n = n + 1
    local ok, v = pcall(make)
    FuzzPool[n] = ok and v or nil
  end
  local w = {}
  for i, t in ipairs({t1, t2, t3, t4}) do
    put(function() return wm:createWindow(t, 'FuzzW' .. i) end)
    w[i] = FuzzPool[n]
  end
  put(function() return ZGUI.WindowEventArgs(w[1]) end)
  put(function() return ZGUI.MouseEventArgs(w[2]) end)
  put(function() return ZGUI.Vector2(1, 2) end)
  put(function() return ZGUI.UDim(0.5, 1) end)
  put(function() return w[1]:getArea() end)
  put(function() return ZGUI.Size(3, 4) end)
  FuzzPool[n + 1], FuzzPool[n + 2] = nil, nil
end
)lua";

struct Harness {
    int calls = 0;
    std::vector<std::string> types;
    std::set<ZGUI::Window*> kept;
};

Harness& H()
{
    static Harness h;
    return h;
}

// Destroys every window the input made; the UI's own windows stay.
void DestroyNewWindows()
{
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    for (bool again = true; again;) {
        again = false;
        for (const auto& [name, w] : wm.getRegistry()) {
            if (H().kept.count(w) == 0 && (w->getParent() == nullptr || H().kept.count(w->getParent()) != 0)) {
                wm.destroyWindow(w);
                again = true;
                break;
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lua_State* L = znvfuzz::GameUiLua();
    if (luaL_loadstring(L, kPrelude) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        fprintf(stderr, "%s\n", lua_tostring(L, -1));
        abort();
    }
    lua_getglobal(L, "FuzzCalls");
    H().calls = static_cast<int>(lua_objlen(L, -1));
    lua_pop(L, 1);
    for (const auto& [type, factory] : ZGUI::WindowFactoryManager::getSingleton().getFactories()) {
        (void)factory;
        H().types.push_back(type.c_str());
    }
    for (const auto& [name, w] : ZGUI::WindowManager::getSingleton().getRegistry())
        H().kept.insert(w);
    fprintf(stderr, "%d bound functions, %zu window types\n", H().calls, H().types.size());

    // Every function once with each of a few argument lists, over windows of every type.
    const std::vector<std::vector<uint8_t>> argLists = {{23}, {24, 13, 3}, {28, 1}};
    std::vector<std::string> seeds;
    for (size_t a = 0; a < argLists.size(); ++a) {
        for (int first = 0; first < H().calls; first += 200) {
            const size_t t = seeds.size() % (H().types.size() > 0 ? H().types.size() : 1);
            std::string seed = {char(t), char(t + 1), char(0), char(t + 2)};
            for (int i = first; i < first + 200 && i < H().calls; ++i) {
                seed += char(i & 0xFF);
                seed += char(i >> 8);
                seed += char(argLists[a].size());
                for (uint8_t v : argLists[a])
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
    if (size < 4 || H().calls == 0 || H().types.empty())
        return 0;
    lua_State* L = znvfuzz::GameUiLua();
    const int top = lua_gettop(L);
    lua_getglobal(L, "FuzzFresh");
    for (int i = 0; i < 4; ++i)
        lua_pushstring(L, H().types[data[i] % H().types.size()].c_str());
    if (lua_pcall(L, 4, 0, 0) != 0)
        abort();
    lua_getglobal(L, "FuzzCalls");
    lua_getglobal(L, "FuzzPool");
    lua_getglobal(L, "FuzzPoolSize");
    const int poolSize = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    const int calls = top + 1, pool = top + 2;
    int results = 0;
    size_t at = 4;
    while (at + 3 <= size) {
        const int fn = (data[at] | data[at + 1] << 8) % H().calls + 1;
        const int argc = data[at + 2] % 5;
        at += 3;
        lua_rawgeti(L, calls, fn);
        for (int a = 0; a < argc; ++a) {
            const int v = at < size ? data[at++] : 0;
            if (v == 0)
                lua_pushnil(L);
            else
                lua_rawgeti(L, pool, (v - 1) % poolSize + 1);
        }
        if (lua_pcall(L, argc, 1, 0) == 0 && !lua_isnil(L, -1)) {
            lua_rawseti(L, pool, poolSize - 1 + (results++ & 1));
        } else {
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    // Nothing of this input outlives it: values, windows, then what the windows left behind.
    lua_getglobal(L, "FuzzPool");
    for (int i = poolSize; i > 0; --i) {
        lua_getglobal(L, "FuzzFixed");
        const int fixed = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
        if (i <= fixed)
            break;
        lua_pushnil(L);
        lua_rawseti(L, -2, i);
    }
    lua_pop(L, 1);
    DestroyNewWindows();
    lua_gc(L, LUA_GCSTEP, 0);
    znvfuzz::GameUi().Update(0.05f);
    znvfuzz::DropGameUiRecords();
    return 0;
}

// Remembered members of the bound classes.
#include "bindings/ui/zgui/class_lookup.h"

#include <lua.hpp>

#include "script/tolua_custom.h"

namespace {

// Upvalues of a class's index wrapper: tolua++'s own index event, the class, the remembered
// members (name -> the class table that holds it) and the count of class writes they hold for.
enum { kOriginal = 1, kClass = 2, kCache = 3, kWrites = 4 };

int callOriginal(lua_State* L)
{
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(kOriginal));
    lua_insert(L, 1);
    lua_call(L, 2, 1);
    return 1;
}

// True when a key the table at index gains goes through the wrapped assignment event of a class
// (its metatable is a class whose event is ours), so that the write is counted.
bool countsNewKeys(lua_State* L, int index)
{
    if (!lua_getmetatable(L, index)) return false;
    const int mt = lua_gettop(L);
    bool counted = false;
    if (znv_tolua_isclasstable(L, mt)) {
        lua_pushliteral(L, "__newindex");
        lua_rawget(L, mt);
        counted = lua_tocfunction(L, -1) == &znv_tolua_class_newindex;
    }
    lua_settop(L, mt - 1);
    return counted;
}

// The result on the top was found by tolua++'s walk for the string key at 2: the nearest class of
// the chain whose own entry it is becomes its holder, remembered when every class below it counts
// its writes (so none of them can take the name unnoticed).
void remember(lua_State* L)
{
    const int result = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(kClass));
    // A class chain is a few levels deep; the bound keeps a looping chain from hanging.
    for (int depth = 0; depth < 64; ++depth) {
        const int level = lua_gettop(L);
        if (!znv_tolua_isclasstable(L, level)) break;
        lua_pushvalue(L, 2);
        lua_rawget(L, level);
        const bool held = lua_rawequal(L, -1, result) != 0;
        lua_pop(L, 1);
        if (held) {
            lua_pushvalue(L, 2);
            lua_pushvalue(L, level);
            lua_rawset(L, lua_upvalueindex(kCache));
            break;
        }
        if (!countsNewKeys(L, level) || !lua_getmetatable(L, level)) break;
        lua_remove(L, level);
    }
    lua_settop(L, result);
}

// The cache holds for the class writes counted when it was started: after any other, it starts
// again.
void checkCache(lua_State* L)
{
    unsigned* writes = static_cast<unsigned*>(lua_touserdata(L, lua_upvalueindex(kWrites)));
    const unsigned now = znv_tolua_classwrites().load(std::memory_order_relaxed);
    if (*writes == now) return;
    lua_newtable(L);
    lua_replace(L, lua_upvalueindex(kCache));
    *writes = now;
}

// True when the string key at 2 reads as a number (lua_isnumber), which goes to the index operator.
// A member name starts with a letter or an underscore, and then only "inf..." and "nan..." can
// read as one: those and every other start are left to Lua's own conversion, which is slow.
bool numericKey(lua_State* L)
{
    size_t len = 0;
    const char* key = lua_tolstring(L, 2, &len);
    const unsigned char c = len > 0 ? static_cast<unsigned char>(key[0]) : 0;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!letter) return lua_isnumber(L, 2) != 0;
    if (len < 3) return false;
    const char a = char(key[0] | 0x20), b = char(key[1] | 0x20), c3 = char(key[2] | 0x20);
    const bool special = (a == 'i' && b == 'n' && c3 == 'f') || (a == 'n' && b == 'a' && c3 == 'n');
    return special && lua_isnumber(L, 2) != 0;
}

int classIndex(lua_State* L)
{
    // Class tables and objects with a peer are tolua++'s own business; an object without a peer
    // has the registry as its environment.
    if (lua_type(L, 1) != LUA_TUSERDATA) return callOriginal(L);
    lua_getfenv(L, 1);
    if (!lua_rawequal(L, -1, LUA_REGISTRYINDEX)) return callOriginal(L);
    checkCache(L);
    // A remembered name is a member name, never a number (the index operator): while no class
    // write happened, no class below its holder has taken it, so the holder's entry is the answer.
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(kCache));
    if (lua_type(L, -1) == LUA_TTABLE) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (lua_type(L, -1) != LUA_TNIL) return 1;
    }
    lua_settop(L, 2);
    if (lua_type(L, 2) != LUA_TSTRING || numericKey(L)) return callOriginal(L);
    lua_pushvalue(L, lua_upvalueindex(kOriginal));
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 1);
    if (lua_isfunction(L, -1)) remember(L);
    return 1;
}

}  // namespace

void zguiLua_cacheClassLookups(lua_State* L)
{
    // Registered classes may have changed what a lookup finds.
    znv_tolua_classwritten();
    znv_tolua_eachclass(L, [](lua_State* S, int mt) {
        lua_pushstring(S, "__index");
        lua_rawget(S, mt);
        if (lua_iscfunction(S, -1) && lua_tocfunction(S, -1) != &classIndex) {
            lua_pushvalue(S, mt);
            lua_newtable(S);
            *static_cast<unsigned*>(lua_newuserdata(S, sizeof(unsigned))) =
                znv_tolua_classwrites().load(std::memory_order_relaxed);
            lua_pushcclosure(S, &classIndex, 4);
            lua_pushstring(S, "__index");
            lua_insert(S, -2);
            lua_rawset(S, mt);
        }
    });
}

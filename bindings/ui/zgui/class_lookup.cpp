// Remembered base-class members of the bound classes.
#include "bindings/ui/zgui/class_lookup.h"

#include <lua.hpp>

namespace {

// Upvalues of a class's index wrapper: tolua++'s own index event, the class, and the cache
// (key -> {member, class that holds it}).
enum { kOriginal = 1, kClass = 2, kCache = 3 };

int callOriginal(lua_State* L)
{
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(kOriginal));
    lua_insert(L, 1);
    lua_call(L, 2, 1);
    return 1;
}

// The result on the top was found by tolua++'s walk: the nearest base class whose own entry it is
// becomes its holder.
void remember(lua_State* L)
{
    const int result = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(kClass));
    while (lua_getmetatable(L, -1)) {
        lua_remove(L, -2);
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        const bool held = lua_rawequal(L, -1, result) != 0;
        lua_pop(L, 1);
        if (held) {
            lua_pushvalue(L, 2);
            lua_createtable(L, 2, 0);
            lua_pushvalue(L, result);
            lua_rawseti(L, -2, 1);
            lua_pushvalue(L, -3);
            lua_rawseti(L, -2, 2);
            lua_rawset(L, lua_upvalueindex(kCache));
            break;
        }
    }
    lua_settop(L, result);
}

// The remembered member of the key at 2, pushed, when no class between the object's and its holder
// has taken that name and the holder still holds it (scripts may have set either); else nothing.
bool pushRemembered(lua_State* L)
{
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(kCache));
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    const int entry = lua_gettop(L);
    lua_rawgeti(L, entry, 1);
    lua_rawgeti(L, entry, 2);
    bool valid = false;
    // The chain stays on the stack rather than being shifted down at every step; a chain deeper
    // than the room made here is left to tolua++'s walk.
    const int kDeepest = 16;
    if (lua_checkstack(L, kDeepest + 3)) {
        lua_pushvalue(L, lua_upvalueindex(kClass));
        for (int depth = 0; depth < kDeepest && lua_getmetatable(L, -1); ++depth) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (lua_rawequal(L, -2, entry + 2)) {
                valid = lua_rawequal(L, -1, entry + 1) != 0;
                break;
            }
            const bool hidden = !lua_isnil(L, -1);
            lua_pop(L, 1);
            if (hidden) break;
        }
    }
    if (!valid) {
        lua_settop(L, entry - 1);
        return false;
    }
    lua_settop(L, entry + 1);
    lua_remove(L, entry);
    return true;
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
    // Numeric keys (the index operator), objects with a peer and class tables are tolua++'s own
    // business; an object without a peer has the registry as its environment.
    if (lua_type(L, 1) != LUA_TUSERDATA || lua_type(L, 2) != LUA_TSTRING || numericKey(L)) return callOriginal(L);
    lua_settop(L, 2);
    lua_getfenv(L, 1);
    const bool peer = !lua_rawequal(L, -1, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    if (peer) return callOriginal(L);
    // The class's own members come first.
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(kClass));
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    if (pushRemembered(L)) return 1;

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
    // tolua++ keeps each class as registry[name] = class and registry[class] = name.
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            const int mt = lua_gettop(L);
            lua_pushvalue(L, mt);
            lua_rawget(L, LUA_REGISTRYINDEX);
            const bool isClass = lua_rawequal(L, -1, mt - 1) != 0;
            lua_pop(L, 1);
            lua_pushstring(L, "__index");
            lua_rawget(L, mt);
            if (isClass && lua_iscfunction(L, -1)) {
                if (lua_tocfunction(L, -1) == &classIndex) {
                    // Registered again: what was remembered may have changed.
                    lua_newtable(L);
                    lua_setupvalue(L, -2, kCache);
                } else {
                    lua_pushvalue(L, mt);
                    lua_newtable(L);
                    lua_pushcclosure(L, &classIndex, 3);
                    lua_pushstring(L, "__index");
                    lua_insert(L, -2);
                    lua_rawset(L, mt);
                }
            }
            lua_settop(L, mt);
        }
        lua_pop(L, 1);
    }
}

// Remembered base-class members of the bound classes.
#include "ui/bindings/zgui/class_lookup.h"

#include <lua.hpp>

namespace {

// Raised whenever packages have been registered; a cache of an older count is emptied. Shared by
// every state: raising it only costs the caches a refill.
lua_Number g_Generation = 1;

// Upvalues of an index wrapper: tolua++'s own index event, the class, the cache (key -> {member,
// class that holds it}; [0] its generation).
int classIndex(lua_State* L);

int callOriginal(lua_State* L)
{
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, 1);
    return 1;
}

// The result on the top was found by tolua++'s walk: the nearest base class whose own entry it is
// becomes its holder.
void remember(lua_State* L)
{
    const int result = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(2));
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
            lua_rawset(L, lua_upvalueindex(3));
            break;
        }
    }
    lua_settop(L, result);
}

int classIndex(lua_State* L)
{
    // Numeric keys (the index operator), peers and classes are tolua++'s own business.
    if (lua_type(L, 1) != LUA_TUSERDATA || lua_type(L, 2) != LUA_TSTRING || lua_isnumber(L, 2)) return callOriginal(L);
    lua_getfenv(L, 1);
    const bool peer = !lua_rawequal(L, -1, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    if (peer) return callOriginal(L);
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(2));
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);

    lua_rawgeti(L, lua_upvalueindex(3), 0);
    const bool current = lua_tonumber(L, -1) == g_Generation;
    lua_pop(L, 1);
    if (!current) {
        lua_newtable(L);
        lua_pushnumber(L, g_Generation);
        lua_rawseti(L, -2, 0);
        lua_replace(L, lua_upvalueindex(3));
    }
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(3));
    if (lua_istable(L, -1)) {
        // Still valid while no class between the object's and the holder has a member of that name
        // and the holder still holds it: scripts may have set either.
        lua_rawgeti(L, 3, 1);
        lua_rawgeti(L, 3, 2);
        lua_pushvalue(L, lua_upvalueindex(2));
        bool valid = false;
        while (lua_getmetatable(L, -1)) {
            lua_remove(L, -2);
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (lua_rawequal(L, -2, 5)) {
                valid = lua_rawequal(L, -1, 4) != 0;
                break;
            }
            const bool hidden = !lua_isnil(L, -1);
            lua_pop(L, 1);
            if (hidden) break;
        }
        if (valid) {
            lua_settop(L, 4);
            return 1;
        }
    }
    lua_settop(L, 2);

    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 1);
    if (lua_isfunction(L, -1)) remember(L);
    return 1;
}

// Replaces the event of the class at the top of the stack by a wrapper closure over the original
// and `extra` more upvalues pushed by `push`; nothing when it is wrapped already or absent.
template <class Push>
void wrap(lua_State* L, const char* event, lua_CFunction wrapper, int extra, Push push)
{
    const int mt = lua_gettop(L);
    lua_pushstring(L, event);
    lua_rawget(L, mt);
    const bool wrappable = lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != wrapper;
    if (!wrappable) {
        lua_pop(L, 1);
        return;
    }
    push(L, mt);
    lua_pushcclosure(L, wrapper, 1 + extra);
    lua_pushstring(L, event);
    lua_insert(L, -2);
    lua_rawset(L, mt);
}

}  // namespace

void zguiLua_cacheClassLookups(lua_State* L)
{
    g_Generation += 1;
    // tolua++ keeps each class as registry[name] = class and registry[class] = name.
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            lua_pushvalue(L, -1);
            lua_rawget(L, LUA_REGISTRYINDEX);
            const bool isClass = lua_rawequal(L, -1, -3) != 0;
            lua_pop(L, 1);
            if (isClass) {
                wrap(L, "__index", &classIndex, 2, [](lua_State* S, int mt) {
                    lua_pushvalue(S, mt);
                    lua_newtable(S);
                });
            }
        }
        lua_pop(L, 1);
    }
}

// Support of the shared tolua++ customisation: saturating number conversions and the guard that
// turns a native exception into a Lua error at the boundary of every function called from Lua.
#pragma once

#include <lua.hpp>
#include <tolua++.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <type_traits>

#include "script/lua_number.h"

inline int tolua_isznvint(lua_State* L, int lo, int def, tolua_Error* err)
{
    return tolua_isnumber(L, lo, def, err);
}
inline SLuaNumber tolua_toznvint(lua_State* L, int narg, lua_Number def)
{
    return SLuaNumber{tolua_tonumber(L, narg, def)};
}
inline void tolua_pushznvint(lua_State* L, lua_Number value)
{
    tolua_pushnumber(L, value);
}
// An array index, saturated like an int parameter so that the range check sees every value.
inline int znv_tolua_index(lua_State* L, int narg)
{
    return SLuaSaturate<int>(tolua_tonumber(L, narg, 0));
}

// Per state and type name, what the bindings learnt of the type: registry[type name's address] =
// {[class] = true for each class found to pass the type's self check, [1] to [3] what
// znv_tolua_lentclassrefs keeps}. A type name here is a literal of the generated code or of the
// bindings, so its address names it, and a class never stops deriving from its bases. Pushes the table; with create, a missing one is made, else nil.
inline void znv_tolua_pushtypetable(lua_State* L, const char* type, bool create)
{
    lua_pushlightuserdata(L, const_cast<char*>(type));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!create || lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_createtable(L, 2, 4);
    lua_pushlightuserdata(L, const_cast<char*>(type));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Counts the closings of states that a package opened (a sentinel in each registry counts its
// state's close). A class table lives as long as its state, so until then its address names it.
inline std::atomic<unsigned>& znv_tolua_closedstates()
{
    static std::atomic<unsigned> s_Count{0};
    return s_Count;
}
inline int znv_tolua_stateclosed(lua_State*)
{
    znv_tolua_closedstates().fetch_add(1, std::memory_order_release);
    return 0;
}
// The sentinel's registry key.
inline void* znv_tolua_sentinelkey() { return reinterpret_cast<void*>(&znv_tolua_stateclosed); }
inline void znv_tolua_placesentinel(lua_State* L)
{
    lua_pushlightuserdata(L, znv_tolua_sentinelkey());
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool placed = lua_type(L, -1) == LUA_TUSERDATA;
    lua_pop(L, 1);
    if (placed) return;
    lua_pushlightuserdata(L, znv_tolua_sentinelkey());
    lua_newuserdata(L, 1);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, &znv_tolua_stateclosed);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// True when the state's close is counted (a package placed the sentinel).
inline bool znv_tolua_closecounted(lua_State* L)
{
    lua_pushlightuserdata(L, znv_tolua_sentinelkey());
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool counted = lua_type(L, -1) == LUA_TUSERDATA;
    lua_pop(L, 1);
    return counted;
}

// Per thread, the classes (by their metatable's address) that passed the self check of a type
// (by its name's address), in a small table where a newer pair takes an older one's place. A pair
// holds while no state that a package opened was closed since it was made.
struct SToluaSelfPass {
    const char* type;
    const void* mt;
    unsigned closed;
};
inline SToluaSelfPass& znv_tolua_selfpass(const char* type, const void* mt)
{
    thread_local SToluaSelfPass s_Passes[256] = {};
    const std::uintptr_t h = reinterpret_cast<std::uintptr_t>(type) ^ (reinterpret_cast<std::uintptr_t>(mt) >> 3);
    return s_Passes[(h ^ (h >> 8) ^ (h >> 16)) & 255];
}

// The self check of a member: a class that passed the check of this type before passes on its
// metatable's address, or on two raw lookups in the state's table of the type. Otherwise a class
// that is exactly the type (or, for a const type, its non-const twin, which the const type always
// accepts) passes, else tolua++'s walk of the class relations decides; a class that passes is
// remembered in both places (by address only on a state whose close is counted).
inline int znv_tolua_isself(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    if (lua_type(L, lo) == LUA_TUSERDATA && lua_getmetatable(L, lo)) {
        const void* mt = lua_topointer(L, -1);
        const unsigned closed = znv_tolua_closedstates().load(std::memory_order_acquire);
        SToluaSelfPass& pass = znv_tolua_selfpass(type, mt);
        if (pass.type == type && pass.mt == mt && pass.closed == closed) {
            lua_pop(L, 1);
            return 1;
        }
        const int top = lua_gettop(L);
        znv_tolua_pushtypetable(L, type, false);
        bool known = false;
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, top);
            lua_rawget(L, -2);
            known = lua_toboolean(L, -1) != 0;
        }
        lua_settop(L, top);
        if (!known) {
            lua_pushvalue(L, top);
            lua_rawget(L, LUA_REGISTRYINDEX);
            const char* name = lua_tostring(L, -1);
            const bool same = name && (std::strcmp(name, type) == 0 ||
                                       (std::strncmp(type, "const ", 6) == 0 && std::strcmp(name, type + 6) == 0));
            lua_settop(L, top - 1);
            if (!same && !tolua_isusertype(L, lo, type, def, err)) return 0;
            lua_getmetatable(L, lo);
            znv_tolua_pushtypetable(L, type, true);
            lua_pushvalue(L, top);
            lua_pushboolean(L, 1);
            lua_rawset(L, -3);
            lua_settop(L, top);
        }
        if (znv_tolua_closecounted(L)) pass = SToluaSelfPass{type, mt, closed};
        lua_settop(L, top - 1);
        return 1;
    }
    return tolua_isusertype(L, lo, type, def, err);
}

// The object of a method's self once its self check passed: the pointer a bound object's userdata
// holds, or tolua++'s fetch for anything else that passes (nil, a table standing for an object).
inline void* znv_tolua_selfobject(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TUSERDATA) return *static_cast<void**>(lua_touserdata(L, 1));
    return tolua_tousertype(L, 1, nullptr);
}

// The self of a member variable's getter or setter: the object at lo when it is of the type or
// derives from it, else null (the accessor's self error). The type is the const form, which every
// object of the class passes.
inline void* znv_tolua_toself(lua_State* L, int lo, const char* type)
{
    tolua_Error err;
    if (lua_type(L, lo) != LUA_TUSERDATA || !znv_tolua_isself(L, lo, type, 0, &err)) return nullptr;
    return tolua_tousertype(L, lo, nullptr);
}

// True when the registry holds a class metatable under the name: tolua++ keeps each class as
// registry[name] = metatable and registry[metatable] = name (other registry entries, such as the io
// library's "FILE*", are no classes).
inline bool znv_tolua_isclass(lua_State* L, const char* type)
{
    lua_getfield(L, LUA_REGISTRYINDEX, type);
    bool known = false;
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, -1);
        lua_rawget(L, LUA_REGISTRYINDEX);
        known = lua_type(L, -1) == LUA_TSTRING && std::strcmp(lua_tostring(L, -1), type) == 0;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return known;
}

// The box of references of the class metatable at mt (the class's own, else tolua++'s shared one,
// as tolua_pushusertype finds it) pushed; false, with nothing pushed, when there is none.
inline bool znv_tolua_pushbox(lua_State* L, int mt)
{
    lua_pushliteral(L, "tolua_ubox");
    lua_rawget(L, mt);
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
    lua_pushliteral(L, "tolua_ubox");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

// True when the metatable on top is a lent twin: it bears a class's name without being that class.
inline bool znv_tolua_islenttwin(lua_State* L)
{
    lua_pushvalue(L, -1);
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool twin = false;
    if (lua_type(L, -1) == LUA_TSTRING) {
        lua_rawget(L, LUA_REGISTRYINDEX);
        twin = !lua_rawequal(L, -1, -2);
    }
    lua_pop(L, 1);
    return twin;
}

// A lent reference (the live userdata at index) is not in its class's box until a script asks for
// its object again: put there, the object's next push hands back this same reference, as it does
// for any other reference, and the lender's forgetting of the box's entry reaches it.
inline void znv_tolua_boxlent(lua_State* L, int index, void* value)
{
    if (!lua_getmetatable(L, index)) return;
    const int mt = lua_gettop(L);
    if (znv_tolua_islenttwin(L) && znv_tolua_pushbox(L, mt)) {
        lua_pushlightuserdata(L, value);
        lua_rawget(L, -2);
        const bool boxed = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!boxed) {
            lua_pushlightuserdata(L, value);
            lua_pushvalue(L, index);
            lua_rawset(L, -3);
        }
    }
    lua_settop(L, mt - 1);
}

// Counts the calls of tolua.cast (below), the one way a script pushes an object it was lent again.
// A lender that finds the count unchanged when its lease ends knows that no box gained an entry for
// what it lent, so it has nothing to forget there.
inline std::atomic<unsigned>& znv_tolua_casts()
{
    static std::atomic<unsigned> s_Count{0};
    return s_Count;
}

// A package's check of casts to the classes whose real type its native code can tell: for the
// object at value, bound as the class from (null for a light userdata), 1 with *out set to the
// object as the class to, 0 when it is no object of that class, -1 when the package does not know
// the class to.
typedef int (*SToluaCastCheck)(void* value, const char* from, const char* to, void** out);

// The state's list of checks (a table of userdata boxes of functions), pushed; with create, a
// missing one is made, else nil.
inline void znv_tolua_pushcastchecks(lua_State* L, bool create)
{
    static const char s_Key = 0;
    lua_pushlightuserdata(L, const_cast<char*>(&s_Key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!create || lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, const_cast<char*>(&s_Key));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Adds the check once per state.
inline void znv_tolua_addcastcheck(lua_State* L, SToluaCastCheck check)
{
    znv_tolua_pushcastchecks(L, true);
    const int list = lua_gettop(L);
    const int n = int(lua_objlen(L, list));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, list, i);
        const bool same = *static_cast<SToluaCastCheck*>(lua_touserdata(L, -1)) == check;
        lua_pop(L, 1);
        if (same) {
            lua_pop(L, 1);
            return;
        }
    }
    *static_cast<SToluaCastCheck*>(lua_newuserdata(L, sizeof(SToluaCastCheck))) = check;
    lua_rawseti(L, list, n + 1);
    lua_pop(L, 1);
}

// The verdict of the first check that knows the class to, -1 when none does.
inline int znv_tolua_checkcast(lua_State* L, void* value, const char* from, const char* to, void** out)
{
    znv_tolua_pushcastchecks(L, false);
    int verdict = -1;
    if (lua_istable(L, -1)) {
        const int n = int(lua_objlen(L, -1));
        for (int i = 1; i <= n && verdict < 0; ++i) {
            lua_rawgeti(L, -1, i);
            const SToluaCastCheck check = *static_cast<SToluaCastCheck*>(lua_touserdata(L, -1));
            lua_pop(L, 1);
            verdict = check(value, from, to, out);
        }
    }
    lua_pop(L, 1);
    return verdict;
}

// tolua.cast(value, type): the object as the named class; nil for a value that is no bound object
// (nor a light userdata) and for a class that no package registers (tolua++'s own cast would index
// a missing metatable). A type name that is not a string is an error. A cast to a class of the
// object's own chain (itself or a base) passes as it is; any other goes to the packages' checks,
// and what they find no object of the class is nil: tolua++ would hand out the same pointer as an
// object of another layout.
inline int znv_tolua_cast(lua_State* L)
{
    znv_tolua_casts().fetch_add(1, std::memory_order_relaxed);
    if (lua_type(L, 2) != LUA_TSTRING)
        return luaL_error(L, "bad argument #2 to 'cast' (string expected, got %s)", luaL_typename(L, 2));
    const char* type = lua_tostring(L, 2);
    void* value = nullptr;
    bool own = false;
    lua_settop(L, 2);
    if (lua_islightuserdata(L, 1)) {
        value = lua_touserdata(L, 1);
    } else if (lua_type(L, 1) == LUA_TUSERDATA && lua_getmetatable(L, 1)) {
        lua_rawget(L, LUA_REGISTRYINDEX);
        const bool bound = lua_type(L, -1) == LUA_TSTRING;
        // The bound class's name stays at 3 while the checks read it.
        if (!bound) lua_pop(L, 1);
        if (bound) value = tolua_tousertype(L, 1, nullptr);
        if (value) {
            znv_tolua_boxlent(L, 1, value);
            // tolua++'s own walk: the self checks remember types by the address of a literal name.
            tolua_Error err;
            own = tolua_isusertype(L, 1, type, 0, &err) != 0;
        }
    }
    if (value && znv_tolua_isclass(L, type)) {
        const char* from = lua_type(L, 3) == LUA_TSTRING ? lua_tostring(L, 3) : nullptr;
        if (!own && znv_tolua_checkcast(L, value, from, type, &value) == 0) value = nullptr;
    } else {
        value = nullptr;
    }
    if (value)
        tolua_pushusertype(L, value, type);
    else
        lua_pushnil(L);
    return 1;
}

// Counts the writes that can change what a member lookup of a bound object finds: a key a class
// table gains or loses, a class table's metatable set, a package registered. What the member
// lookups remember (bindings) is good while the count stands; any state counts, which only
// costs a lookup more. The writes are the class tables' assignment event, rawset, setmetatable and
// debug.setmetatable (each wrapped on a state a package opens) and the registrations themselves.
inline std::atomic<unsigned>& znv_tolua_classwrites()
{
    static std::atomic<unsigned> s_Count{0};
    return s_Count;
}
inline void znv_tolua_classwritten() { znv_tolua_classwrites().fetch_add(1, std::memory_order_relaxed); }

// True when the value at index is a bound class (tolua++ keeps registry[class] = its name).
inline bool znv_tolua_isclasstable(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TTABLE) return false;
    lua_pushvalue(L, index);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool named = lua_type(L, -1) == LUA_TSTRING;
    lua_pop(L, 1);
    return named;
}

// rawset, setmetatable and debug.setmetatable (the library's own at upvalue 1), counting a write
// to a class table. The arguments are checked here as the library checks them, so that an error
// names the function as the script called it.
// Counts a write to a class table, then calls the library's function (the upvalue) with the
// first n arguments.
inline int znv_tolua_forwardwrite(lua_State* L, int n)
{
    lua_settop(L, n);
    if (znv_tolua_isclasstable(L, 1)) znv_tolua_classwritten();
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, n, 1);
    return 1;
}
inline int znv_tolua_rawset(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkany(L, 2);
    luaL_checkany(L, 3);
    return znv_tolua_forwardwrite(L, 3);
}
inline int znv_tolua_callsetmetatable(lua_State* L)
{
    const int t = lua_type(L, 2);
    luaL_argcheck(L, t == LUA_TNIL || t == LUA_TTABLE, 2, "nil or table expected");
    return znv_tolua_forwardwrite(L, 2);
}
inline int znv_tolua_setmetatable(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    return znv_tolua_callsetmetatable(L);
}
inline int znv_tolua_debugsetmetatable(lua_State* L) { return znv_tolua_callsetmetatable(L); }

// Replaces the function under the name in the table at index with the wrapper (the function as
// its upvalue), unless it is wrapped already or missing.
inline void znv_tolua_wrap_function(lua_State* L, int table, const char* name, lua_CFunction wrapper)
{
    lua_getfield(L, table, name);
    if (lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != wrapper) {
        lua_pushcclosure(L, wrapper, 1);
        lua_setfield(L, table, name);
    } else {
        lua_pop(L, 1);
    }
}

// tolua++'s opening of a state, with the checked cast in place of its own and the library's
// writers of raw fields and metatables counting writes to class tables.
inline void znv_tolua_open(lua_State* L)
{
    tolua_open(L);
    znv_tolua_placesentinel(L);
    znv_tolua_classwritten();
    lua_getglobal(L, "tolua");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, &znv_tolua_cast);
        lua_setfield(L, -2, "cast");
    }
    lua_pop(L, 1);
    znv_tolua_wrap_function(L, LUA_GLOBALSINDEX, "rawset", &znv_tolua_rawset);
    znv_tolua_wrap_function(L, LUA_GLOBALSINDEX, "setmetatable", &znv_tolua_setmetatable);
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) znv_tolua_wrap_function(L, lua_gettop(L), "setmetatable", &znv_tolua_debugsetmetatable);
    lua_pop(L, 1);
}

// An assignment to a bound class table (a script adding a member to a class, or an object's
// assignment, which tolua++'s own event at upvalue 1 handles): a static variable's setter when the
// class or a base declares one, else a field of that class table. tolua++'s own event hands a class
// table on to its base class's event with the same table, which hands it on again without end.
inline int znv_tolua_class_newindex(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TTABLE) {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1);
        lua_call(L, lua_gettop(L) - 1, 0);
        return 0;
    }
    lua_settop(L, 3);
    znv_tolua_classwritten();
    lua_pushvalue(L, 1);
    // A class chain is a few levels deep; the bound keeps a looping chain from hanging.
    for (int depth = 0; depth < 64; ++depth) {
        lua_pushliteral(L, ".set");
        lua_rawget(L, 4);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (lua_iscfunction(L, -1)) {
                lua_pushvalue(L, 1);
                lua_pushvalue(L, 3);
                lua_call(L, 2, 0);
                return 0;
            }
        }
        lua_settop(L, 4);
        if (!lua_getmetatable(L, 4)) break;
        lua_replace(L, 4);
    }
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

// Collection events running now: only they may call a class's collector, which deletes what it is
// given (the class table holds it under ".collector", where a script can reach it too).
inline int& znv_tolua_collecting()
{
    static int s_Depth = 0;
    return s_Depth;
}

// A class's collector (tolua++'s at upvalue 1), run only from a collection event.
inline int znv_tolua_class_collector(lua_State* L)
{
    if (znv_tolua_collecting() == 0) return 0;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 0);
    return 0;
}

// The collection event of a bound class (tolua++'s own at upvalue 1). A class table is its
// objects' metatable, so a script can call the event by hand: anything but a bound object is
// ignored (tolua++ would read through it), and an object the script owned is freed once, its
// reference left reaching null, so that neither its next use nor its real collection touches it.
inline int znv_tolua_class_gc(lua_State* L)
{
    // A reference that reaches nothing (the common garbage of event arguments) has nothing to free.
    if (lua_type(L, 1) != LUA_TUSERDATA || lua_objlen(L, 1) < sizeof(void*)) return 0;
    void** slot = static_cast<void**>(lua_touserdata(L, 1));
    if (*slot == nullptr || !lua_getmetatable(L, 1)) return 0;
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool bound = lua_type(L, -1) == LUA_TSTRING;
    lua_settop(L, 1);
    if (!bound) return 0;
    lua_pushliteral(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool owned = false;
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, *slot);
        lua_rawget(L, -2);
        owned = !lua_isnil(L, -1);
    }
    lua_settop(L, 1);
    struct Collecting {
        Collecting() { ++znv_tolua_collecting(); }
        ~Collecting() { --znv_tolua_collecting(); }
    } collecting;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_call(L, 1, 0);
    // A reference to what was not the script's stays as it is (the object lives on).
    if (!owned) return 0;
    // Called by hand on a live reference: its box must not hand the freed address out again.
    lua_getmetatable(L, 1);
    lua_pushliteral(L, "tolua_ubox");
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushliteral(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, *slot);
        lua_rawget(L, -2);
        const bool boxed = lua_rawequal(L, -1, 1) != 0;
        lua_pop(L, 1);
        if (boxed) {
            lua_pushlightuserdata(L, *slot);
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
    }
    lua_settop(L, 1);
    *slot = nullptr;
    return 0;
}

// Wraps the event under the key of the class metatable at mt with the function (tolua++'s own
// event as its upvalue), unless it is wrapped already.
inline void znv_tolua_wrap_event(lua_State* L, int mt, const char* key, lua_CFunction wrapper)
{
    lua_pushstring(L, key);
    lua_rawget(L, mt);
    if (lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != wrapper) {
        lua_pushcclosure(L, wrapper, 1);
        lua_pushstring(L, key);
        lua_insert(L, -2);
        lua_rawset(L, mt);
    } else {
        lua_pop(L, 1);
    }
}

// Calls each(L, mt) for every class registered so far, mt the stack index of its table: tolua++
// keeps each class as registry[name] = class and registry[class] = name, and that pair is what
// tells a class from another table kept by name. each may change the class table, never the
// registry; the stack is put back after each call.
template <class Each>
inline void znv_tolua_eachclass(lua_State* L, Each each)
{
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            const int mt = lua_gettop(L);
            lua_pushvalue(L, mt);
            lua_rawget(L, LUA_REGISTRYINDEX);
            const bool isClass = lua_rawequal(L, -1, mt - 1) != 0;
            lua_pop(L, 1);
            if (isClass)
                each(L, mt);
            lua_settop(L, mt);
        }
        lua_pop(L, 1);
    }
}

// Puts the class-table assignment and the collection event above in front of tolua++'s events of
// every class registered so far; classes done before keep theirs. Every package runs it when it
// has opened.
inline void znv_tolua_classes(lua_State* L)
{
    znv_tolua_classwritten();
    znv_tolua_eachclass(L, [](lua_State* S, int mt) {
        znv_tolua_wrap_event(S, mt, "__newindex", &znv_tolua_class_newindex);
        znv_tolua_wrap_event(S, mt, "__gc", &znv_tolua_class_gc);
        znv_tolua_wrap_event(S, mt, ".collector", &znv_tolua_class_collector);
    });
}

// (Re)makes the lent twin of the class at mt in the table at twin (see znv_tolua_lentclassrefs):
// every entry of the class but its collection event, the class's bases, and the class's name and
// relations where the checks and tolua.type look them up.
inline void znv_tolua_maketwin(lua_State* L, int mt, int twin, const char* literalType)
{
    lua_pushnil(L);
    while (lua_next(L, twin)) {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_pushnil(L);
        lua_rawset(L, twin);
    }
    lua_pushnil(L);
    while (lua_next(L, mt)) {
        const bool gc = lua_type(L, -2) == LUA_TSTRING && std::strcmp(lua_tostring(L, -2), "__gc") == 0;
        if (gc) {
            lua_pop(L, 1);
            continue;
        }
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, twin);
    }
    if (lua_getmetatable(L, mt)) lua_setmetatable(L, twin);
    lua_pushvalue(L, twin);
    lua_pushstring(L, literalType);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushliteral(L, "tolua_super");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, twin);
        lua_pushvalue(L, mt);
        lua_rawget(L, -3);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

// Per thread, the registry references of the last lent twin and box pushed: of a type (by its
// name's address) on a state, made for a count of class writes and good while no state that a
// package opened was closed since.
struct SToluaLentRefs {
    const char* type;
    const lua_State* state;
    unsigned writes;
    unsigned closed;
    int twin;
    int box;
};

// The registry reference the type's table at cache keeps under slot (made on first use) set to the
// value on top, which is popped; the reference is returned.
inline int znv_tolua_keepref(lua_State* L, int cache, int slot)
{
    lua_rawgeti(L, cache, slot);
    int ref = lua_type(L, -1) == LUA_TNUMBER ? int(lua_tointeger(L, -1)) : LUA_NOREF;
    lua_pop(L, 1);
    if (ref == LUA_NOREF) {
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_pushinteger(L, ref);
        lua_rawseti(L, cache, slot);
    } else {
        lua_rawseti(L, LUA_REGISTRYINDEX, ref);
    }
    return ref;
}

// The last lent class references answered (below), per thread.
inline SToluaLentRefs& znv_tolua_lastlentrefs()
{
    thread_local SToluaLentRefs s_Last = {};
    return s_Last;
}
// The references not remembered: read from the type's table, or made.
inline bool znv_tolua_findlentclassrefs(lua_State* L, const char* literalType, int& twin, int& box)
{
    SToluaLentRefs& last = znv_tolua_lastlentrefs();
    const unsigned writes = znv_tolua_classwrites().load(std::memory_order_relaxed);
    const unsigned closed = znv_tolua_closedstates().load(std::memory_order_acquire);
    SToluaLentRefs refs = {literalType, L, writes, closed, LUA_NOREF, LUA_NOREF};
    znv_tolua_pushtypetable(L, literalType, true);
    const int cache = lua_gettop(L);
    lua_rawgeti(L, cache, 3);
    const bool current = lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) == lua_Number(writes);
    lua_pop(L, 1);
    if (current) {
        lua_rawgeti(L, cache, 1);
        lua_rawgeti(L, cache, 2);
        refs.twin = int(lua_tointeger(L, -2));
        refs.box = int(lua_tointeger(L, -1));
    } else {
        lua_getfield(L, LUA_REGISTRYINDEX, literalType);
        const int mt = lua_gettop(L);
        if (!znv_tolua_isclass(L, literalType) || !znv_tolua_pushbox(L, mt)) {
            lua_settop(L, cache - 1);
            return false;
        }
        refs.box = znv_tolua_keepref(L, cache, 2);
        lua_rawgeti(L, cache, 1);
        if (lua_type(L, -1) == LUA_TNUMBER) lua_rawget(L, LUA_REGISTRYINDEX);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
        }
        znv_tolua_maketwin(L, mt, mt + 1, literalType);
        refs.twin = znv_tolua_keepref(L, cache, 1);
        lua_pushnumber(L, lua_Number(writes));
        lua_rawseti(L, cache, 3);
    }
    lua_settop(L, cache - 1);
    if (znv_tolua_closecounted(L)) last = refs;
    twin = refs.twin;
    box = refs.box;
    return true;
}

// A class's references that the native side lends a script for a while (the arguments of an event
// handler) own nothing, so they wear a twin of the class's metatable that has no collection event:
// Lua frees such a userdata in one sweep instead of queueing it for an event with nothing to do.
// Scripts, the checks and tolua.type see the twin as the class (same name, bases, members and
// events); it is made again from the class after any class write. Answers the registry references
// of the twin and of the class's box of references; false when either is missing. Run on every
// event: the type's table (znv_tolua_pushtypetable) keeps both as [1] and [2], with [3] the class
// writes the twin was made for, and the last ones answered are remembered, so the usual call reads
// nothing of the state.
inline bool znv_tolua_lentclassrefs(lua_State* L, const char* literalType, int& twin, int& box)
{
    const SToluaLentRefs& last = znv_tolua_lastlentrefs();
    if (last.type == literalType && last.state == L &&
        last.writes == znv_tolua_classwrites().load(std::memory_order_relaxed) &&
        last.closed == znv_tolua_closedstates().load(std::memory_order_acquire)) {
        twin = last.twin;
        box = last.box;
        return true;
    }
    return znv_tolua_findlentclassrefs(L, literalType, twin, box);
}

// A new reference to the object with the lent twin (registry reference twin) as its class, no peer
// (the registry as its environment) and no place in the class's box, pushed; answers the
// reference's pointer.
inline void** znv_tolua_pushlentref(lua_State* L, int twin, void* value)
{
    void** slot = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
    *slot = value;
    lua_rawgeti(L, LUA_REGISTRYINDEX, twin);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, -2);
    return slot;
}

// A thread of the state that makes lent references (pushed on L): its environment is the registry,
// which a userdata made on it while it runs nothing takes as its own, so a reference made there
// has no peer without a setfenv. The collector may run a finalizer on it while it makes one.
inline lua_State* znv_tolua_newlender(lua_State* L)
{
    lua_State* lender = lua_newthread(L);
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, -2);
    return lender;
}

// A new reference to the object made on the lender (running nothing), with the lent twin at the
// lender's index twin as its class: left on the lender's stack, which keeps it alive, and a copy
// moved onto L. The lender needs room for three values. Answers the reference's pointer.
inline void** znv_tolua_lendref(lua_State* lender, int twin, lua_State* L, void* value)
{
    void** slot = static_cast<void**>(lua_newuserdata(lender, sizeof(void*)));
    *slot = value;
    lua_pushvalue(lender, twin);
    lua_setmetatable(lender, -2);
    lua_pushvalue(lender, -1);
    lua_xmove(lender, L, 1);
    return slot;
}

// True when the box at ubox holds a reference to the object.
inline bool znv_tolua_inbox(lua_State* L, int ubox, const void* object)
{
    lua_pushlightuserdata(L, const_cast<void*>(object));
    lua_rawget(L, ubox);
    const bool boxed = lua_type(L, -1) == LUA_TUSERDATA;
    lua_pop(L, 1);
    return boxed;
}

// The box at ubox forgets the object: the script's reference to it reaches null from now on.
inline void znv_tolua_forgetinbox(lua_State* L, int ubox, const void* object)
{
    lua_pushlightuserdata(L, const_cast<void*>(object));
    lua_rawget(L, ubox);
    if (lua_type(L, -1) == LUA_TUSERDATA) {
        *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
        lua_pushlightuserdata(L, const_cast<void*>(object));
        lua_pushnil(L);
        lua_rawset(L, ubox);
    }
    lua_pop(L, 1);
}

// True when the script holds a reference to the object as the type (or as a class sharing the
// type's box of references).
inline bool znv_tolua_isboxed(lua_State* L, const void* object, const char* type)
{
    const int top = lua_gettop(L);
    bool boxed = false;
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushstring(L, "tolua_ubox");
            lua_rawget(L, LUA_REGISTRYINDEX);
        }
        if (lua_istable(L, -1)) boxed = znv_tolua_inbox(L, lua_gettop(L), object);
    }
    lua_settop(L, top);
    return boxed;
}

// The object is being freed: a reference to it that the script holds (as the type, or as any class
// sharing the type's box of references) reaches null from now on, so its next use raises the self
// error instead of reading freed memory.
inline void znv_tolua_forget(lua_State* L, const void* object, const char* type)
{
    if (!L || !object) return;
    const int top = lua_gettop(L);
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushstring(L, "tolua_ubox");
            lua_rawget(L, LUA_REGISTRYINDEX);
        }
        if (lua_istable(L, -1)) znv_tolua_forgetinbox(L, lua_gettop(L), object);
    }
    lua_settop(L, top);
}

// A new object handed to the script, which owns it from now on; nil for null.
inline void znv_tolua_pushowned(lua_State* L, void* value, const char* type)
{
    if (value) tolua_pushusertype_and_takeownership(L, value, type);
    else lua_pushnil(L);
}

// Runs a native function called from Lua. Lua's own errors (thrown as pointers by the C++ build
// of Lua) pass unchanged; any other exception becomes a Lua error with its message.
inline int SLuaGuardCall(lua_State* L, lua_CFunction f)
{
    std::string message;
    try {
        return f(L);
    } catch (void*) {
        throw;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "native exception";
    }
    lua_pushlstring(L, message.data(), message.size());
    message = std::string();
    return lua_error(L);
}

// The guard of one function; the body is shared: the bindings guard thousands of functions, and
// a body of its own in each was about half of their compiled code under the sanitizers.
template <lua_CFunction F>
int SLuaGuard(lua_State* L)
{
    return SLuaGuardCall(L, F);
}

// The generator's name for the guard.
template <lua_CFunction F>
int znv_tolua_guard(lua_State* L)
{
    return SLuaGuardCall(L, F);
}

// The message of a translated exception; the toolkit's packages add an overload for their own type.
inline const char* znv_exception_message(const std::exception& e) { return e.what(); }

// "Exception of type 'T' was thrown by function 'f'\nMessage: m", cut to fit the buffer.
template <class E>
void znv_tolua_exception_text(char* buf, size_t size, const char* type, const char* function, const E& e)
{
    std::snprintf(buf, size, "Exception of type '%s' was thrown by function '%s'\nMessage: %s", type, function,
                  znv_exception_message(e));
}

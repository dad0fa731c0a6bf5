// Member lookups of bound objects. tolua++ finds a member of an object by walking the object's
// class chain one level at a time on every access (a raw lookup and a variable-table lookup per
// level), so a window member reached from a game widget class walks four tables per call. The
// index event of each class is wrapped so that the class remembers which class of its chain holds
// a member it was asked for, and reads it there while no class table was written since (counted by
// the shared tolua++ customisation). Main thread only.
#pragma once

struct lua_State;

// Wraps the index event of every class registered on the state so far; classes already wrapped
// keep their wrappers and forget what they remembered.
void zguiLua_cacheClassLookups(lua_State* L);

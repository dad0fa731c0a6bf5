// The real classes of the UI's bound objects, for the checked cast: a window, an event's
// arguments or a list, tree or table item cast to a class it is not gives no object.
#pragma once

struct lua_State;

// Installs the check on the state (once).
void zguiLua_addClassCasts(lua_State* L);

// The names of the classes the check knows, without "ZGUI::"; the list ends with a null.
const char* const* zguiLua_castClassNames();

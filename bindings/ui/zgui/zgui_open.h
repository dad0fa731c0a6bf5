// The toolkit package: the module ZGUI and its member packages.
#pragma once

struct lua_State;

// Registers the whole package on the state; 1 when every member package opened.
int tolua_ZGUI_open(lua_State* L);

// The generated member packages, opened by tolua_ZGUI_open in a fixed order.
int tolua_zgui_values_open(lua_State* L);
int tolua_zgui_string_open(lua_State* L);
int tolua_zgui_fonts_open(lua_State* L);
int tolua_zgui_iterators_open(lua_State* L);
int tolua_zgui_system_open(lua_State* L);
int tolua_zgui_events_open(lua_State* L);
int tolua_zgui_window_open(lua_State* L);
int tolua_zgui_widgets_open(lua_State* L);
int tolua_zgui_motion_open(lua_State* L);
int tolua_zgui_manager_open(lua_State* L);
int tolua_zgui_convert_open(lua_State* L);

// The binding packages of the game UI: "GameUI" (modules GameUI, SLayout and ZGUI: the UI
// services and the game widgets' class shells, then its member packages) and "SLayout" (the
// rich-text layout engine's element record; also reachable as luaopen_SLayout). Both answer 1.
#pragma once

struct lua_State;

int tolua_GameUI_open(lua_State* L);
int tolua_SLayout_open(lua_State* L);
int luaopen_SLayout(lua_State* L);

// The generated member packages of "GameUI", opened by tolua_GameUI_open in a fixed order.
int tolua_gameui_services_open(lua_State* L);
int tolua_gameui_app_open(lua_State* L);
int tolua_gameui_widgets1_open(lua_State* L);
int tolua_gameui_widgets2_open(lua_State* L);

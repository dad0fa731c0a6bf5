// The binding packages of the game UI: module "GameUI" (UI services and game widgets) and module
// "SLayout" (rich-text layout engine). Both register nothing yet and answer 1.
#pragma once

struct lua_State;

int tolua_GameUI_open(lua_State* L);
int tolua_SLayout_open(lua_State* L);

// The open function of the "Client" package: the tolua++ run time, then every generated unit in
// one fixed order (types before the functions that return them, constants before the classes).
#include <lua.hpp>
#include <tolua++.h>

int tolua_client_base_open(lua_State* L);
int tolua_client_types_open(lua_State* L);
int tolua_client_defs_open(lua_State* L);
int tolua_client_player_open(lua_State* L);
int tolua_client_ctrl_open(lua_State* L);
int tolua_client_npc_open(lua_State* L);
int tolua_client_skill_open(lua_State* L);
int tolua_client_npcparts_open(lua_State* L);
int tolua_client_combat_open(lua_State* L);
int tolua_client_map_open(lua_State* L);
int tolua_client_item_open(lua_State* L);
int tolua_client_bag_open(lua_State* L);
int tolua_client_task_open(lua_State* L);
int tolua_client_social_open(lua_State* L);
int tolua_client_econ_open(lua_State* L);

namespace {

// The same order as the unit list of this folder's CMakeLists.txt.
const lua_CFunction kClientUnits[] = {
    &tolua_client_base_open,   &tolua_client_types_open,    &tolua_client_defs_open,   &tolua_client_player_open,
    &tolua_client_ctrl_open,   &tolua_client_npc_open,      &tolua_client_skill_open,  &tolua_client_npcparts_open,
    &tolua_client_combat_open, &tolua_client_map_open,      &tolua_client_item_open,   &tolua_client_bag_open,
    &tolua_client_task_open,   &tolua_client_social_open,   &tolua_client_econ_open,
};

}  // namespace

// 1 when every unit opened; 0 at the first that did not (the core then logs "client_all_open Failed").
int tolua_client_all_open(lua_State* L)
{
    tolua_open(L);
    // A type name without a class table: scripts only hold values of it.
    tolua_usertype(L, "SlPMapSeed");
    for (lua_CFunction open : kClientUnits) {
        if (open(L) != 1)
            return 0;
    }
    return 1;
}

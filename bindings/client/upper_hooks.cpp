// The binding packages' openers, handed to the core as its upper hooks through the logic world's
// links.
#include "bindings/client/upper_hooks.h"

#include "client/core/client_core.h"

// Generated package open functions.
int tolua_client_all_open(lua_State* L);
int tolua_client_cfg_open(lua_State* L);

namespace {

const SClientUpperHooks s_UpperHooks = {&tolua_client_all_open, &tolua_client_cfg_open};

}  // namespace

const SClientUpperHooks* SBindingUpperHooks() { return &s_UpperHooks; }

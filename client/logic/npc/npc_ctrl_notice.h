// The local player's control module hears of its character's runs, casts and jumps.
#pragma once

#include "client/core/logic_world.h"
#include "client/logic/npc/npc.h"
#include "client/logic/player/player_ctr_mgr.h"

// The control module when npc is the local player's character, else null.
inline SClientPlayerCtrMgr* SNpcLocalCtrl(const SNpc* npc)
{
    if (!npc || npc != SGetLocalPlayerNpc())
        return nullptr;
    SClientLogicWorld* w = SGetLogicWorld();
    return w ? w->m_pClientPlayerCtrMgr : nullptr;
}

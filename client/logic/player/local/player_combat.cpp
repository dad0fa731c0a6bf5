// The player's combat part.
#include "client/logic/player/local/player_combat.h"

#include "client/logic/map/logic_map.h"
#include "client/logic/npc/npc.h"
#include "client/logic/player/local/player.h"

// Fills and reads the formation slots and sends the step request of the fight on the player's map.
// Init has to run first: it stores the pool index that ReqStep looks the player up by, and empties
// the slots before it places the player. The player's id is copied at that moment, or is 0 if the
// index finds no player.
void SPlayerCombat::Init(int32_t owner)
{
    m_Owner = owner;
    for (auto& formation : m_Slots)
        for (SSlot& slot : formation)
            slot = SSlot{};
    const SPlayer* p = SGetPlayerByIndex(owner);
    m_Slots[0][0] = SSlot{UNIT_PLAYER, p ? p->GetID() : 0, 0, 0};
}

int32_t SPlayerCombat::GetCombatUnitType(int32_t s, int32_t f) const
{
    // The slot comes first in the parameters but the formation first in the array. An empty slot
    // also answers 0.
    return s >= 0 && s < SLOTS && f >= 0 && f < FORMATIONS ? m_Slots[f][s].m_Type : 0;
}

uint32_t SPlayerCombat::GetCombatUnitID(int32_t s, int32_t f) const
{
    return s >= 0 && s < SLOTS && f >= 0 && f < FORMATIONS ? m_Slots[f][s].m_UnitId : 0;
}

int32_t SPlayerCombat::CalcCombatVal(int32_t f) const
{
    // Creatures join formations with the combat part's matrix changes; until then none adds.
    (void)f;
    return 0;
}

void SPlayerCombat::ReqStep()
{
    const SPlayer* p = SGetPlayerByIndex(m_Owner);
    SLMap* map = p ? p->GetMap() : nullptr;
    if (!map)
        return;
    const SCombatMgr& combat = map->GetCombatMgr();
    SC2SRPCCallerDef call("ReqProcGame");
    // The call goes out only if the three values were pushed.
    if (call.PushVal(static_cast<int>(combat.GetResult()), static_cast<int>(combat.GetCurStep()),
                     combat.GetIdentifySum()))
        call.DoCall(true, -1, true);
}

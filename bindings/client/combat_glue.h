// Script functions of the combat manager and its units whose script name or body departs from a
// native member; each is named after its script name, which the "invalid 'self'" error names.
// Truth values come back as 1 or 0.
#pragma once

#include <algorithm>
#include <cstdint>
#include <list>

#include "base/logic_math.h"
#include "client/logic/combat/combat_arranger.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_unit.h"

// The manager's selection part, as scripts hold it.
using SCombatSeled = std::list<SCombatUnit*>;

// --- SCombatMgr: set-up ---
// Only the truth value comes back; the new character's id stays native.
inline int DefRefPlayerUnitCombat(SCombatMgr* self, SPlayer* player, SCombatArranger* arranger, int row)
{
    return self->DefRefPlayerUnitCombat(player, arranger, row) != 0 ? 1 : 0;
}

// Skills of group 2 join only beside a group-1 skill of the same position.
inline void RefSpeNpc(SCombatMgr* self, SCombatArranger* arranger, unsigned int templateId, int level, const char* name,
                      unsigned int fightSoul, int colour, int attackLow, int attackHigh, int breakV, int explode,
                      int defenceLow, int defenceHigh, int breakResist, int explodeResist, int lifeLimit,
                      unsigned int g0a, unsigned int g0b, unsigned int g0c, unsigned int g0d, unsigned int g1a,
                      unsigned int g1b, unsigned int g1c, unsigned int g2a, unsigned int g2b, unsigned int g2c,
                      const char* script, int row, int ignoreResist, int decDamage)
{
    SCombatMgr::SSpeNpcArgs a;
    a.Name = name;
    a.FightSoul = static_cast<int32_t>(fightSoul);
    a.Color = colour;
    a.B1 = attackLow;
    a.B2 = attackHigh;
    a.B9 = breakV;
    a.B5 = explode;
    a.B3 = defenceLow;
    a.B4 = defenceHigh;
    a.B10 = breakResist;
    a.B6 = explodeResist;
    a.LifeLimit = lifeLimit;
    const unsigned int g0[] = {g0a, g0b, g0c, g0d};
    const unsigned int g1[] = {g1a, g1b, g1c};
    const unsigned int g2[] = {g2a, g2b, g2c};
    for (int i = 0; i < 4; ++i)
        a.Group0[i] = static_cast<int32_t>(g0[i]);
    for (int i = 0; i < 3; ++i) {
        a.Group1[i] = static_cast<int32_t>(g1[i]);
        a.Group2[i] = static_cast<int32_t>(g2[i]);
    }
    a.Script = script;
    a.Row = row;
    a.B7 = ignoreResist;
    a.B8 = decDamage;
    self->RefSpeNpc(arranger, static_cast<int32_t>(templateId), level, a);
}

// Reads through the block the "SPBYTE" belongs to, never more than that block holds: nil, an
// address that is no live block's, an empty block or a length below 1 reads nothing.
inline int RefPlayerCombatData(SCombatMgr* self, SPBYTE* data, int length, SCombatArranger* arranger,
                               unsigned int asPlayer, unsigned int build, unsigned int keepAI)
{
    if (!data)
        return 0;
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (length <= 0 || !SCombatUnitBinaryData::FindReadable(data, bytes, size))
        return 1;
    self->RefPlayerCombatData(bytes, std::min(size, static_cast<uint32_t>(length)), arranger,
                              static_cast<int32_t>(asPlayer), static_cast<int32_t>(build),
                              static_cast<int32_t>(keepAI));
    return 1;
}

// --- SCombatMgr: the running combat ---
inline SCombatSeled* GetSelUtility(SCombatMgr* self) { return &self->GetSelUtility(); }
inline const char* GetUIEndScripts(SCombatMgr* self) { return self->GetUIEndScripts().c_str(); }
// A combat that reached its end counts as finished while it still holds its map.
inline int IsFinished(SCombatMgr* self)
{
    return self->IsNull() || self->GetState() == SCombatMgr::STATE_FINISHED ? 1 : 0;
}

// --- SCombatUnit ---
// The unit's own place; the script vector type adds no member to the native one.
inline SLogicVector* GetOrgPos(SCombatUnit* self)
{
    static_assert(sizeof(SLogicVector) == sizeof(SLogicVectorBase), "the script vector is the native one");
    return static_cast<SLogicVector*>(const_cast<SLogicVectorBase*>(&self->GetOrgPos()));
}

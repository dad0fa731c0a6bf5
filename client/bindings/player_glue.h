// Script functions of the character and player classes whose script name or body departs from a
// native member; each is named after its script name, which the "invalid 'self'" error names.
#pragma once

#include "client/logic/item/player_shop_parts.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/skill_hit.h"
#include "client/logic/player/local/player.h"

// The character's current combat unit, or null.
inline SCombatUnit* GetCurCombatUnit(SNpc* self) { return self->GetCombatUnit(); }

// The damage record the character's statuses filter right now, or null.
inline SDamagePreData* GetCurSkillFilterData(SNpc* self) { return SGetSkillFilterData(self->GetIndex()); }

// The logic map the character stands on, or null.
inline SLMap* GetMap(SNpc* self) { return SGetLMap(self->GetMapIndex()); }

inline SPlayerMovieDialog& GetPlayerDlgMovie(SPlayer* self) { return self->GetMovieDialog(); }

// The rule list of the crafting part: its functions read the local player's filtered rules, so
// one object stands for it.
inline SClientCompound* SClientCompoundList()
{
    static SClientCompound list;
    return &list;
}

inline SClientCompound* FilterRules(SPlayerCompound* self)
{
    self->FilterRules();
    return SClientCompoundList();
}

inline SClientCompound* GetFilterRules(SPlayerCompound*) { return SClientCompoundList(); }

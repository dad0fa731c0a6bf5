// The logic layer's implementations of the links between its modules, for the links table.
#pragma once

#include <cstdint>

class ISkillNpcLink;
class ISkillCombatLink;
class IMissleMapLink;
class INpcMissleLink;
class ICombatWorld;
class ICombatUnitLink;
struct SCfgListCreators;

ISkillNpcLink* SLogicSkillNpcLink();
ISkillCombatLink* SLogicSkillCombatLink();
IMissleMapLink* SLogicMissleMapLink();
INpcMissleLink* SLogicNpcMissleLink();
ICombatWorld* SLogicCombatWorld();
ICombatUnitLink* SLogicCombatUnitLink();
// The missiles' move-line lookup in the motion data: the index of a line name, -1 when unknown.
int32_t SLogicMissleMoveLine(const char* name);
// Puts the missile template table's creator, which looks its move lines up there, in the
// configuration creators.
void SFillMissleCfgCreator(SCfgListCreators& table);

// The logic layer's implementations of the links between its modules, for the links table.
#pragma once

class ISkillNpcLink;
class ISkillCombatLink;
class IMissleMapLink;
class INpcMissleLink;
class ICombatWorld;
class ICombatUnitLink;

ISkillNpcLink* SLogicSkillNpcLink();
ISkillCombatLink* SLogicSkillCombatLink();
IMissleMapLink* SLogicMissleMapLink();
INpcMissleLink* SLogicNpcMissleLink();
ICombatWorld* SLogicCombatWorld();
ICombatUnitLink* SLogicCombatUnitLink();
// The missiles' move-line lookup and the missile template table's creator.
void SLinkMissleParts();

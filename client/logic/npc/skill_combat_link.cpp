// The installed combat link of the skill hits.
#include "client/logic/npc/skill_combat_link.h"

#include "client/core/logic_links.h"

ISkillCombatLink& SGetSkillCombatLink() { return SGetLogicLink(&SLogicWorldLinks::pSkillCombat, "skill combat link"); }

// The installed skill link.
#include "client/logic/player/skill_link.h"

#include "client/core/logic_links.h"

ISkillNpcLink& SGetSkillNpcLink() { return SGetLogicLink(&SLogicWorldLinks::pSkillNpc, "skill npc link"); }

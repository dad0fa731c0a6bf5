// The installed combat link of the skill hits.
#include "client/logic/npc/skill_combat_link.h"

namespace {
ISkillCombatLink g_DefaultSkillCombatLink;
ISkillCombatLink* g_SkillCombatLink = nullptr;
}  // namespace

void SSetSkillCombatLink(ISkillCombatLink* link) { g_SkillCombatLink = link; }
ISkillCombatLink& SGetSkillCombatLink() { return g_SkillCombatLink ? *g_SkillCombatLink : g_DefaultSkillCombatLink; }

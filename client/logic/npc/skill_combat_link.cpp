// The installed combat link of the skill hits.
#include "client/logic/npc/skill_combat_link.h"

#include "client/core/logic_links.h"

namespace {
ISkillCombatLink* g_SkillCombatLink = nullptr;
}  // namespace

ISkillCombatLink* SSetSkillCombatLink(ISkillCombatLink* link)
{
    ISkillCombatLink* before = g_SkillCombatLink;
    g_SkillCombatLink = link;
    return before;
}

ISkillCombatLink& SGetSkillCombatLink()
{
    if (!g_SkillCombatLink)
        SMissingLogicLink("skill combat link");
    return *g_SkillCombatLink;
}

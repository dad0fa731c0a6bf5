// The installed skill link.
#include "client/logic/player/skill_link.h"

#include "client/core/logic_links.h"

namespace {
ISkillNpcLink* g_SkillLink = nullptr;
}  // namespace

ISkillNpcLink* SSetSkillNpcLink(ISkillNpcLink* link)
{
    ISkillNpcLink* before = g_SkillLink;
    g_SkillLink = link;
    return before;
}

ISkillNpcLink& SGetSkillNpcLink()
{
    if (!g_SkillLink)
        SMissingLogicLink("skill npc link");
    return *g_SkillLink;
}

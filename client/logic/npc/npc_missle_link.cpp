// The installed missile link of the characters' combat effects.
#include "client/logic/npc/npc_missle_link.h"

#include "client/core/logic_links.h"

namespace {
INpcMissleLink* g_NpcMissleLink = nullptr;
}  // namespace

INpcMissleLink* SSetNpcMissleLink(INpcMissleLink* link)
{
    INpcMissleLink* before = g_NpcMissleLink;
    g_NpcMissleLink = link;
    return before;
}

INpcMissleLink& SGetNpcMissleLink()
{
    if (!g_NpcMissleLink)
        SMissingLogicLink("npc missle link");
    return *g_NpcMissleLink;
}

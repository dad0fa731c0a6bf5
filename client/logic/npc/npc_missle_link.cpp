// The installed missile link of the characters' combat effects.
#include "client/logic/npc/npc_missle_link.h"

namespace {
INpcMissleLink g_DefaultNpcMissleLink;
INpcMissleLink* g_NpcMissleLink = nullptr;
}  // namespace

void SSetNpcMissleLink(INpcMissleLink* link) { g_NpcMissleLink = link; }
INpcMissleLink& SGetNpcMissleLink() { return g_NpcMissleLink ? *g_NpcMissleLink : g_DefaultNpcMissleLink; }

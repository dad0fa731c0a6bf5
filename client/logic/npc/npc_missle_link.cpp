// The installed missile link of the characters' combat effects.
#include "client/logic/npc/npc_missle_link.h"

#include "client/core/logic_links.h"

INpcMissleLink& SGetNpcMissleLink() { return SGetLogicLink(&SLogicWorldLinks::pNpcMissle, "npc missle link"); }

// The base of the tests' player control worlds: the world's own "none" answers (no local
// character, nothing on the map). Installed before each test where the table has no world.
#pragma once

#include "client/logic/player/player_ctr_world.h"
#include "tests/support/logic_link_bases.h"

namespace znvtest {

class PlayerCtrWorldBase : public IPlayerCtrWorld {};

}  // namespace znvtest

ZNV_LINK_BASE(IPlayerCtrWorld, PlayerCtrWorldBase, pPlayerCtrWorld);

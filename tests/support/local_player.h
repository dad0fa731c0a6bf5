// The local player for module tests: made in the player pool through a player module of its own
// and destroyed with the object. The characters, item lists, social parts and tasks reach it
// through the program's own links, which stand in the test program's table while it lives.
#pragma once

#include <cstdint>

#include "client/logic/npc/npc_player_link.h"
#include "client/logic/player_local/player.h"
#include "client/logic/player_local/player_set.h"
#include "tests/support/test_logic_links.h"

namespace znvtest {

// The player module's links of the program's table, in the test program's table while the object
// lives; what stood there before comes back.
class PlayerLinks {
public:
    PlayerLinks() : m_Before(TestLinks())
    {
        SLogicWorldLinks& links = TestLinks();
        links.pNpcPlayer = SLogicNpcPlayerLink();
        links.pItemListOwner = SLogicItemListOwner();
        links.pSocialPartOwner = SLogicSocialPartOwner();
        links.pfnNewroleFlagEx = &SOnNewroleFlagExChged;
    }
    ~PlayerLinks()
    {
        SLogicWorldLinks& links = TestLinks();
        links.pNpcPlayer = m_Before.pNpcPlayer;
        links.pItemListOwner = m_Before.pItemListOwner;
        links.pSocialPartOwner = m_Before.pSocialPartOwner;
        links.pfnNewroleFlagEx = m_Before.pfnNewroleFlagEx;
    }
    PlayerLinks(const PlayerLinks&) = delete;
    PlayerLinks& operator=(const PlayerLinks&) = delete;

private:
    const SLogicWorldLinks m_Before;
};

class LocalPlayer {
public:
    explicit LocalPlayer(uint32_t id = 7, const char* name = "Me") { m_Set.Create(id, name, nullptr); }
    ~LocalPlayer() = default;  // the module destroys its player
    LocalPlayer(const LocalPlayer&) = delete;
    LocalPlayer& operator=(const LocalPlayer&) = delete;

    SPlayer* operator->() const { return SGetLocalPlayer(); }
    SPlayer& operator*() const { return *SGetLocalPlayer(); }
    SPlayerSet& Set() { return m_Set; }

private:
    PlayerLinks m_Links;
    SPlayerSet m_Set;
};

}  // namespace znvtest

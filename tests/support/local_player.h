// The local player for module tests: made in the player pool through a player module of its own
// and destroyed with the object. The characters reach it through the program's link, which stands
// in the test program's table while the object lives.
#pragma once

#include <cstdint>
#include <utility>

#include "client/logic/player_local/player.h"
#include "client/logic/player_local/player_set.h"
#include "tests/support/test_logic_links.h"

namespace znvtest {

class LocalPlayer {
public:
    explicit LocalPlayer(uint32_t id = 7, const char* name = "Me")
        : m_LinkBefore(std::exchange(TestLinks().pNpcPlayer, SLogicNpcPlayerLink()))
    {
        m_Set.Create(id, name, nullptr);
    }
    // The module destroys its player.
    ~LocalPlayer() { TestLinks().pNpcPlayer = m_LinkBefore; }
    LocalPlayer(const LocalPlayer&) = delete;
    LocalPlayer& operator=(const LocalPlayer&) = delete;

    SPlayer* operator->() const { return SGetLocalPlayer(); }
    SPlayer& operator*() const { return *SGetLocalPlayer(); }
    SPlayerSet& Set() { return m_Set; }

private:
    INpcPlayerLink* m_LinkBefore;
    SPlayerSet m_Set;
};

}  // namespace znvtest

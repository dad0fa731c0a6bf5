// The local player for module tests: made in the player pool through a player module of its own
// and destroyed with the object.
#pragma once

#include <cstdint>

#include "client/logic/player_local/player.h"
#include "client/logic/player_local/player_set.h"

namespace znvtest {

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
    SPlayerSet m_Set;
};

}  // namespace znvtest

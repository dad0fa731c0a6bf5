// The local player: the role that logged in. Holds what the server tells about the role beyond its
// character; the player module creates it and makes it the local player.
#pragma once

#include <cstdint>

// Main thread only.
class SPlayer {
public:
    enum { NAME_BYTES = 17 };

    SPlayer();

    uint32_t GetPlayerId() const { return m_PlayerId; }
    void SetPlayerId(uint32_t id) { m_PlayerId = id; }
    // At most 16 characters.
    const char* GetName() const { return m_Name; }
    void SetName(const char* name);
    // Non-zero for a game-master account: the info sync sets it.
    uint32_t GetGMFlag() const { return m_GMFlag; }
    void SetGMFlag(uint32_t flag) { m_GMFlag = flag; }

private:
    uint32_t m_PlayerId = 0;
    char m_Name[NAME_BYTES];
    uint32_t m_GMFlag = 0;
};

// The local player, or null while none is in the game.
SPlayer* SGetLocalPlayer();
// Made the local player by the player module; null when it leaves.
void SSetLocalPlayer(SPlayer* player);

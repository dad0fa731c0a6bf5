// The local player.
#include "client/logic/player/player.h"

#include <cstring>

namespace {
// Holds the local player without owning it, null until set; SetName cuts names to 16 bytes and
// always terminates them.
SPlayer* g_LocalPlayer = nullptr;
}  // namespace

SPlayer::SPlayer() { m_Name[0] = 0; }

void SPlayer::SetName(const char* name)
{
    std::strncpy(m_Name, name ? name : "", NAME_BYTES - 1);
    m_Name[NAME_BYTES - 1] = 0;
}

SPlayer* SGetLocalPlayer() { return g_LocalPlayer; }
void SSetLocalPlayer(SPlayer* player) { g_LocalPlayer = player; }

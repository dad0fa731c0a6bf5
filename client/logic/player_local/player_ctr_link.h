// The player control's world (the local character, its map, ground objects and cut-scenes) for the
// control module below them in the layers.
#pragma once

#include <cstdint>

#include "base/logic_math.h"

// What the world needs of the social modules above it; null entries answer no.
struct SPlayerCtrSocialHooks {
    // The team member's record: its map and position.
    bool (*GetTeamMember)(uint32_t playerId, int32_t& mapId, SLogicVectorBase& pos) = nullptr;
    // The chat module's room request on channel 1.
    void (*ChatInRoom)(const char* text) = nullptr;
};

class IPlayerCtrWorld;

// For the logic world's table: made at the first call, with the social hooks of that call.
IPlayerCtrWorld* SLogicPlayerCtrWorld(const SPlayerCtrSocialHooks& social);

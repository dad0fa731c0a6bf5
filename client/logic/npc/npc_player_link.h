// What the characters need of the local player. The player module sits above the characters in
// the layers, so the player module installs its implementation here when it is made; the
// implementation answers for an absent local player itself.
#pragma once

#include <cstdint>

#include "base/logic_math.h"

// Main thread only.
class INpcPlayerLink {
public:
    virtual ~INpcPlayerLink() = default;
    // The player of the player index reports its changed combat value to the scripts.
    virtual void OnCombatValChanged(int32_t playerIndex) = 0;
    // Pool index of the local player's last dialogue partner; -1 for none.
    virtual int32_t GetLastDlgerIndex() = 0;
    // Bit 0 of the state flags of the player of the index; true when that player is not live.
    virtual bool IsPlayerFlagSet(int32_t playerIndex) = 0;
    // The NPC template whose name the task module wants shown; 0 for none.
    virtual int32_t GetNameShowTemplate() = 0;
    // The local player takes the character of the pool index as its own; answers the player's
    // id (0 without a local player).
    virtual uint32_t TakeCharacter(int32_t poolIndex) = 0;
    // The local player's character changed its level.
    virtual void OnLevelUp(int32_t level) = 0;
    // The character of the player id arrived on its map: the local player's arrival completes
    // when the id is its own.
    virtual void OnChgMapReady(uint32_t playerId) = 0;
    // The local player's character is teleported: its automatic actions stop. Answers whether
    // a movie plays for the move (the model then is not moved).
    virtual bool OnTransfer(int32_t movieId, int32_t hideControl) = 0;
    // The local player's character moved to pos (the player's step and watch-point events).
    virtual void OnMoved(const SLogicVectorBase& pos) = 0;
    // The local player's equipment viewer shows another player (by id, or by name when given)
    // on a preview node.
    // The character of the player index died.
    virtual void OnPlayerDeath(int32_t playerIndex) = 0;
    // The local player's character killed a character that counts for the player's kills.
    virtual void OnPlayerKill(int32_t victimIndex) = 0;
    virtual void ShowPlayerOnNode(int32_t node, uint32_t playerId, const char* name) = 0;
};

// The current logic world's link; none is a wiring fault that stops the client, naming it.
INpcPlayerLink& SGetNpcPlayerLink();

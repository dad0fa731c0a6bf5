// What the characters need of the logic maps. The maps sit above the characters in the layers,
// so the map module installs its implementation here; without one no map is valid, characters
// cannot be put on a map, and map-bound handle checks fail.
#pragma once

#include <cstdint>

#include "base/logic_math.h"

// Main thread only.
class INpcMapLink {
public:
    virtual ~INpcMapLink() = default;
    // mapIndex names a valid logic map of the map pool.
    virtual bool IsValidMap(int32_t mapIndex) = 0;
    // The grade a map passes to character creation.
    virtual int32_t GetGrade(int32_t mapIndex) = 0;
    // Puts the character on the map (its map index becomes mapIndex); false when refused.
    virtual bool AddNpc(int32_t mapIndex, int32_t npcIndex, const SLogicVectorBase& pos) = 0;
    // Takes the character off the map and runs its map-leave handling (map index -1).
    virtual void RemoveNpc(int32_t mapIndex, int32_t npcIndex) = 0;
    // After a move of a character that triggers traps: leaves and enters traps as the move says.
    virtual void CheckTrap(int32_t /*mapIndex*/, int32_t /*npcIndex*/, const SLogicVectorBase& /*from*/,
                           const SLogicVectorBase& /*to*/, bool /*walk*/)
    {}
};

// Null uninstalls. The link must outlive its installation.
void SSetNpcMapLink(INpcMapLink* link);
INpcMapLink* SGetNpcMapLink();
// False without a link.
bool SIsValidNpcMap(int32_t mapIndex);

// What the characters tell or ask of the modules above them (team, cut-scenes, the local player's
// items). Those sit above the characters in the layers: the logic world's "npc hooks", from its
// table. A hook left null does nothing (a question answers false).
#pragma once

#include <cstdint>

#include "base/logic_math.h"

class SCombatUnit;
class SItem;
class SNpc;

struct SNpcUpperHooks {
    // The team module: a member's character came, left or moved.
    void (*TeamMemberCame)(SNpc* npc) = nullptr;
    void (*TeamMemberLeft)(SNpc* npc) = nullptr;
    void (*TeamMemberMoved)(SNpc* npc) = nullptr;
    // The chat module shows a character's speech bubble (extra passed on) or hides it.
    void (*ShowSpeech)(SNpc* npc, const char* text, int32_t extra) = nullptr;
    void (*HideSpeech)(SNpc* npc) = nullptr;
    // A cut-scene plays, and one plays that hides the world's characters.
    bool (*MoviePlaying)() = nullptr;
    bool (*MovieHidesNpcs)() = nullptr;
    // The local player's item list refreshes its backpack size.
    void (*RefreshBackpackSize)() = nullptr;
    // The local control drops its automatic path.
    void (*ResetAutoPath)() = nullptr;
    // An item's attributes added to (or taken from) a character.
    void (*ItemAttrs)(const SItem* item, SNpc* npc, bool add) = nullptr;
    // The local player's dress attributes added to a character.
    void (*AddDressAttrs)(SNpc* npc) = nullptr;
    // The character playing the cut-scene role of that name; null without one.
    SNpc* (*FindMovieNpcRole)(const char* name) = nullptr;
    // The character of that id among the playing cut-scene's roles; null without one.
    SNpc* (*FindMovieNpcRoleById)(int32_t id) = nullptr;
    // The local control aims casts by the screen.
    bool (*IsScreenAiming)() = nullptr;
    // The local player's god viewer watches another character.
    bool (*IsGodViewing)() = nullptr;
    // The camera leaves the death view of the local player's character.
    void (*ResetDeathView)() = nullptr;
    // Turn combat: a fighter's character died; every other live fighter of both sides learns of a
    // death (status event 24).
    void (*CombatUnitDied)(SCombatUnit* unit, SNpc* npc) = nullptr;
    void (*CombatDeathSeen)(SCombatUnit* unit, SNpc* npc) = nullptr;
    // A fighter's character (null when it is gone), its formation slot (-1 outside the formation)
    // and whether it stands on its manager's own side.
    SNpc* (*CombatUnitNpc)(SCombatUnit* unit) = nullptr;
    int32_t (*CombatUnitMatrixPos)(SCombatUnit* unit) = nullptr;
    bool (*CombatUnitOnSelfSide)(SCombatUnit* unit) = nullptr;
    // The client map's combat manager counts a hit that landed on the fighter.
    void (*CombatUnitHit)(SCombatUnit* unit) = nullptr;
    // The fighter waits for its strategy.
    bool (*CombatUnitWaitsStrategy)(SCombatUnit* unit) = nullptr;
    // The cut-scene module loads a character's death movie at its position and facing and plays
    // it.
    void (*PlayDeathMovie)(int32_t movieId, const SLogicVectorBase& pos, int32_t dir) = nullptr;
    // The developer check of the combat data: a test combat on the client map's manager with the
    // local player's fighting character on side 1. Begin answers that character (null when no
    // test combat could be made); End tears the combat down and puts back what making it changed.
    SNpc* (*BeginCheckCombat)() = nullptr;
    void (*EndCheckCombat)() = nullptr;
};

// Main thread only.
const SNpcUpperHooks& SGetNpcUpperHooks();

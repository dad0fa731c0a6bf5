// What the task parts ask of the layers above them (the local player, chat, team); each hook may
// be null. The logic world's "task hooks", from its table.
#pragma once

#include <cstdint>

class SLMap;
class SNpc;
class SPlayerItemList;
class SPlayerTask;

struct STaskUpperHooks {
    // The local player's task part, or null without a local player.
    SPlayerTask* (*LocalPlayerTask)() = nullptr;
    // The local player's level and profession; false without a local player.
    bool (*LocalPlayerFacts)(int32_t& level, int32_t& prof) = nullptr;
    // The map and item list of the player of a pool index, or null.
    SLMap* (*PlayerMap)(int32_t playerIndex) = nullptr;
    SPlayerItemList* (*PlayerItemList)(int32_t playerIndex) = nullptr;
    // Before a fixed dialogue: false without a local player. Runs a pending automatic action
    // script (true in `handled`: the dialogue is not shown), marks the dialogue position, clears
    // the last dialogue partner when `npcRef` is 0 and gives the partner (or null).
    bool (*BeginFixedDialog)(uint32_t npcRef, bool& handled, SNpc*& partner) = nullptr;
    // The chat module's message router.
    void (*ShowSysMsg)(const char* text, int32_t tagA, int32_t tagB, const char* name, int32_t c, int32_t kind,
                       int32_t d) = nullptr;
    // The player is in a team whose state is 2.
    bool (*CanTeamReceive)() = nullptr;
};
const STaskUpperHooks& SGetTaskUpperHooks();

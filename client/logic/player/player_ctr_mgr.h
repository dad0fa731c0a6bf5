// The SClientPlayerCtrMgr game logic module (no server record category): the loading states the
// login road starts and ends, and showing the player after entering the game.
#pragma once

#include <cstdint>

#include "client/core/logic_module.h"

// Called while a loading wait blocks (the shell draws its loading screen); null for none.
using SLoadingTickFun = void (*)(void* arg);
void SSetLoadingTick(SLoadingTickFun fn, void* arg);
// Blocks for ms milliseconds, calling the loading tick and sleeping 1 ms between calls. Bounded
// also by the number of calls, so a stopped (test) clock cannot make it wait for ever.
void SWaitWithTick(uint32_t ms);

// Main thread only.
class SClientPlayerCtrMgr : public IClientLogicModule {
public:
    enum : uint32_t { LOADING_PLAYER = 0x80, LOADING_MAP = 0x2 };

    void OnExit() override;

    // Starts each loading state of the flags not started yet; 0x80 raises
    // "OnPlayerEvent"."StartLoad" and waits 200 ms with the loading tick.
    void StartLoading(uint32_t flags);
    // Ends the loading states of the flags (cleared in place): 0x80 raises
    // "OnPlayerEvent"."StopLoad", 2 raises "OnRepresentEvent"."EndLoadMap".
    void EndLoading(uint32_t& flags);
    // After entering the game: "OnPlayerEvent"."SetVisible" and the wait marker reset.
    void Show();

    uint32_t GetLoadingState() const { return m_Loading; }

private:
    uint32_t m_Loading = 0;
    int32_t m_WaitMarker = 0;
};

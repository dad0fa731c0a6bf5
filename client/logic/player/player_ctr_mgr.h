// The SClientPlayerCtrMgr game logic module (no server record category): the loading states the
// login road starts and ends, and showing the player after entering the game.
#pragma once

#include <cstdint>
#include <string>

#include "client/core/logic_module.h"
#include "system/time.h"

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
    // After entering the game: "OnPlayerEvent"."SetVisible" with (0, 1, login state past role
    // selection) and the wait marker reset.
    void ShowPlayerUI();
    // Stamps the end of loading (the server placed the player on a map already loaded).
    void MarkLoadEnd();
    // The server placed the local player: with wait, 400 ms of the loading tick, then the
    // end-of-loading stamp.
    void OnPlayerPlaced(int32_t wait, int32_t resetCamera);
    // SGetMilliSecondes of the last end-of-loading stamp; 0 before one.
    uint32_t GetLoadEndTime() const { return m_LoadEndTime; }
    // The player died: it follows nobody and walks no auto-path any more.
    void ClearFollow() {}

    uint32_t GetLoadingState() const { return m_Loading; }

    // Scene switching. Until scene switching is built these only keep the script statements
    // that are to run after the switch; no scene is loaded.
    void SwitchSceneNow(const char* /*name*/, const char* /*second*/, int32_t /*flag*/, int32_t /*flags*/) {}
    // Pumps frames until the scene is loaded (at most 60 s); true when it loaded.
    bool WaitSceneLoad(int32_t /*a*/, int32_t /*b*/) { return true; }
    void AppendAfterSwitchScript(const char* text)
    {
        if (text)
            m_AfterSwitchScript += text;
    }
    const std::string& GetAfterSwitchScript() const { return m_AfterSwitchScript; }
    void ReqDlySwitchScene(const char* /*name*/, int32_t /*a*/, int32_t /*b*/, int32_t /*c*/,
                           const char* /*music*/, int32_t /*d*/, int32_t /*e*/, const char* /*text*/, int32_t /*f*/)
    {}
    // Automatic walking.
    void ResetAutoPath() {}
    void StopGuide() {}
    // Whether a scene track chosen through the player control is playing.
    bool IsSceneMusicPlaying() const { return false; }
    // A ground object went away: it stops being the pick-up target.
    void OnObjRemoved(uint32_t /*objId*/) {}

    // Cut-scenes. Until the player control's views, sounds and delayed actions are built these
    // change nothing.
    void OnMovieLoad(int32_t /*movieId*/, int32_t /*flag*/) {}
    void StopForMovie() {}
    void ShowScreenEffect(int32_t /*on*/) {}
    void OnMovieUnloaded(int32_t /*flag*/, int32_t /*movieId*/) {}
    void RestoreView(int32_t /*a*/) {}
    void RestoreCombatView() {}
    void SetCombatView(int32_t /*scene*/, int32_t /*b*/) {}
    int32_t GetCombatScene() const { return 0; }
    void PlayAudio(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/, int32_t /*d*/, int32_t /*e*/) {}
    // Runs the delayed action of the kind after ms milliseconds.
    void AddDlyAction(int32_t /*kind*/, uint32_t /*ms*/) {}
    void ReqSwitchScene(const char* /*name*/, int32_t /*a*/, int32_t /*b*/, int32_t /*c*/, const char* /*music*/) {}
    void ReleaseHeldScene() {}

private:
    std::string m_AfterSwitchScript;
    uint32_t m_Loading = 0;
    int32_t m_WaitMarker = 0;
    uint32_t m_LoadEndTime = 0;
};

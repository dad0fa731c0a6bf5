// The SMovieSceneMgr game logic module (no server record category): the cut-scene player.
#pragma once

#include <cstdint>

#include "base/logic_math.h"
#include "client/core/logic_module.h"

class SNpc;

// One role of the loaded movie. Main thread only.
class SMovieRole {
public:
    virtual ~SMovieRole() = default;
    // The role's visibility switch; each role kind combines it with its keyframes.
    virtual void ForceVisible(int32_t visible, int32_t force) { m_ForceVisible = visible; }
    int32_t IsForceVisible() const { return m_ForceVisible; }

protected:
    int32_t m_ForceVisible = 1;
};

// The operations the login scene drives. Until the cut-scene player is built, no movie ever
// loads: nothing is held, no role is found and the timeline operations do nothing. Main thread
// only.
class SMovieSceneMgr : public IClientLogicModule {
public:
    // Movie id; scene-movie flag; anchor position and rotation; then the flags 0x002, 0x004, an
    // unused value, keep-camera, 0x008, reuse-scene, an unused value, fade, 0x080, show-player and
    // player-control. True when the movie was loaded.
    bool Load(int32_t movieId, int32_t sceneMovie, const SLogicVectorBase& anchorPos,
              const SLogicVectorBase& anchorRot, int32_t edge002, int32_t edge004, int32_t unused1,
              int32_t keepCamera, int32_t combatView008, int32_t reuseScene, int32_t unused2, int32_t fade,
              int32_t noNpcRoles080, int32_t showPlayer, int32_t playerControl)
    {
        return false;
    }
    void Play(int32_t flags) {}
    // Unloads the loaded movie.
    void Unload() {}
    // Queues a jump for the next tick.
    void Goto(int32_t frame, int32_t doOnly) {}
    // One timeline tick.
    void TimeTrigger20FPS() {}
    SMovieRole* FindRole(const char* name) { return nullptr; }
    // The live character of the named entity role, or null.
    SNpc* FindNpcRole(const char* name) { return nullptr; }
    // The loaded movie's id while loaded, else 0.
    int32_t GetCurProcessMovieId() const { return 0; }
    // 1 while a movie is loaded.
    int32_t IsProcess() const { return 0; }
};

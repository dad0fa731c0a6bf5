// Client scene state: which map the engine shows, its music, weather, fog and camera curves.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "client/core/engine_wrappers.h"

struct SPickResult;

// Remembers what the client asked the engine to show so that only changes reach the engine.
// A missing facade or audio system turns the affected calls into no-ops. Scene, map and track
// names of 64 bytes or more are refused (the engine keeps 63). Main thread only.
class SClientScene {
public:
    enum { kMaxNameLen = 63, kMaxPickUnits = 512 };

    // False for a missing, empty or over-long name or when the engine cannot open the map.
    bool LoadScene(const char* name);
    void UnloadScene();
    // Empty: the scene name.
    void SwitchMap(const char* name);
    void PreloadMap(const char* name);
    bool IsMapOpened(const char* name) const;
    // Empty name: back to the map music.
    void SetBgMusic(const char* name, int32_t loop, bool force);
    void SetSceneTrack(const char* name);
    void EnableMapMusic(int32_t on);
    void SetAmbientWeather(const char* weather);
    void LoadMapCurve(const char* curve);
    void UnLoadMapCurve(const char* curve);
    // Picks among the units of the node-to-unit map; true when a pick was made.
    bool PickSceneUnits(uint32_t mask, int32_t x, int32_t y, SPickResult* out, int32_t flag1, int32_t flag2,
                        const SLogicVectorBase* extra);

    // Music through the audio system; nothing for an empty name or without audio system.
    static void FadeTrack(const std::string& name, bool on);
    static void PlayTrack(const std::string& name, int32_t loop, bool fade, int32_t node, uint32_t c);
    static void FadeOutTrack(const std::string& name);

    SClientCamera& Camera() { return m_Camera; }
    const std::string& GetSceneName() const { return m_SceneName; }
    const std::string& GetMapName() const { return m_MapName; }
    const std::string& GetBgMusic() const { return m_BgMusic; }
    const std::string& GetSceneTrack() const { return m_SceneTrack; }
    int32_t IsMapMusicOn() const { return m_nMapMusicOn; }
    const std::set<std::string>& GetOpenedMaps() const { return m_OpenedMaps; }

private:
    SClientCamera m_Camera;
    std::string m_SceneName;
    std::string m_MapName;
    std::set<std::string> m_OpenedMaps;
    std::string m_BgMusic;
    std::string m_SceneTrack;
    int32_t m_nMapMusicOn = 1;
};

// The one scene object of the process.
SClientScene& SGetClientScene();

void SEnableSceneFog(int32_t on);
void SEnableScreenBlur(bool on);
// Calls OnPlayerEvent.SceneStartFadeIn or SceneStartFadeOut with the value in the client's
// script environment.
void SFireSceneFadeEvent(bool fadeIn, int32_t value);
// PickSceneUnits of the process scene.
bool SPickSceneUnits(uint32_t mask, int32_t x, int32_t y, SPickResult* out, int32_t flag1, int32_t flag2,
                     const SLogicVectorBase* extra);

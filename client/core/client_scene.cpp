// Client scene state: sends the engine only the scene, map and music calls that change something.
#include "client/core/client_scene.h"

#include <cstring>
#include <vector>

#include "client/core/client_graphic.h"
#include "client/core/represent_unit.h"
#include "engine/graphic/iaudio_system.h"
#include "script/script_call.h"

namespace {

// Every IncreaseSound call uses this length, so in SetBgMusic the old track fades out while the
// new one fades in over the same 1500 ms.
const int32_t kTrackFadeMs = 1500;
const int32_t kMapMusicStopMs = 2000;
const int32_t kMapMusicPlayMs = 3000;
const int32_t kMapMusicOption = 3;

bool IsEmpty(const char* name)
{
    return !name || !*name;
}

// Measures with strlen, so callers must rule out null first, as their || chains do. A name of 63
// characters passes and one of 64 is refused.
bool FitsName(const char* name)
{
    return std::strlen(name) <= SClientScene::kMaxNameLen;
}

}  // namespace

void SClientScene::FadeTrack(const std::string& name, bool on)
{
    IAudioSystem* audio = SGetClientAudioSystem();
    if (!audio || name.empty()) return;
    audio->IncreaseSound(name.c_str(), on ? 1.0f : 0.0f, kTrackFadeMs, true, -1);
}

// A node of -1 means the track belongs to no node and goes through PlaySound; c is passed on only
// for node sounds. Without fade the track starts at full volume at once.
void SClientScene::PlayTrack(const std::string& name, int32_t loop, bool fade, int32_t node, uint32_t c)
{
    IAudioSystem* audio = SGetClientAudioSystem();
    if (!audio || name.empty()) return;
    if (!fade) {
        if (node == -1)
            audio->PlaySound(name.c_str(), 1.0f, 1.0f, loop != 0, 0, -1, 0);
        else
            audio->PlayNodeSound(name.c_str(), 1.0f, loop != 0, node, 1, c);
        return;
    }
    // A faded track at a node is started there first; a volume rise alone would play nothing.
    if (node == -1)
        audio->PlaySound(name.c_str(), 0.1f, 1.0f, loop != 0, 0, -1, 0);
    else
        audio->PlayNodeSound(name.c_str(), 1.0f, loop != 0, node, 1, c);
    audio->IncreaseSound(name.c_str(), 1.0f, kTrackFadeMs, true, -1);
}

void SClientScene::FadeOutTrack(const std::string& name)
{
    FadeTrack(name, false);
}

bool SClientScene::LoadScene(const char* name)
{
    if (IsEmpty(name) || !FitsName(name)) return false;
    if (m_SceneName == name) return true;
    // Must run before m_SceneName is overwritten, because it closes and forgets the map under the
    // old name.
    UnloadScene();
    IGraphic* g = SGetClientGraphic();
    m_SceneName = name;
    m_Camera.ResetControlModel();
    // UnloadScene returns early when no scene is loaded, so a track set before the first scene is
    // dropped only here.
    m_SceneTrack.clear();
    // A map opened earlier by PreloadMap is already in the set and is taken over without a second
    // OpenMap call.
    if (m_OpenedMaps.count(m_SceneName) == 0) {
        if (g && !g->OpenMap(name)) return false;
        m_OpenedMaps.insert(m_SceneName);
    }
    m_nMapMusicOn = 1;
    return true;
}

void SClientScene::UnloadScene()
{
    if (m_SceneName.empty()) return;
    FadeTrack(m_BgMusic, false);
    FadeTrack(m_SceneTrack, false);
    m_SceneTrack.clear();
    if (IGraphic* g = SGetClientGraphic()) g->CloseMap(m_SceneName.c_str());
    // The shown map may have another name than the scene. Only a match is cleared, which lets a
    // later SwitchMap to that name reach the engine again.
    if (m_MapName == m_SceneName) m_MapName.clear();
    m_OpenedMaps.erase(m_SceneName);
    m_SceneName.clear();
    m_nMapMusicOn = 0;
}

void SClientScene::SwitchMap(const char* nameIn)
{
    IGraphic* g = SGetClientGraphic();
    if (!g) return;
    const std::string name = IsEmpty(nameIn) ? m_SceneName : std::string(nameIn);
    if (name.empty() || name.size() > kMaxNameLen || name == m_MapName) return;
    g->SwitchMap(name.c_str());
    m_MapName = name;
    SResetUnitPositions();
    // Closes each opened map except the one now shown: with a, b and c open, a switch to b leaves
    // only b. Since erase returns the next iterator, ++ is used only to step past the kept entry.
    for (auto it = m_OpenedMaps.begin(); it != m_OpenedMaps.end();) {
        if (*it == m_MapName) {
            ++it;
            continue;
        }
        g->CloseMap(it->c_str());
        it = m_OpenedMaps.erase(it);
    }
}

// The name stays in m_OpenedMaps until a SwitchMap to another map closes it or it is unloaded as
// the scene, so a preload made before an unrelated switch is lost.
void SClientScene::PreloadMap(const char* name)
{
    if (IsEmpty(name) || !FitsName(name) || m_OpenedMaps.count(name) != 0) return;
    IGraphic* g = SGetClientGraphic();
    if (!g) return;
    g->OpenMap(name);
    m_OpenedMaps.insert(name);
}

bool SClientScene::IsMapOpened(const char* name) const
{
    return name && m_OpenedMaps.count(name) != 0;
}

void SClientScene::EnableMapMusic(int32_t onIn)
{
    IGraphic* g = SGetClientGraphic();
    // Folds any nonzero value to 1, so a call with 2 after a call with 1 is not taken for a
    // change.
    const int32_t on = onIn ? 1 : 0;
    if (!g || on == m_nMapMusicOn) return;
    if (on) {
        if (!m_SceneTrack.empty()) {
            g->StopMapMusic(kMapMusicStopMs, kMapMusicOption);
            PlayTrack(m_SceneTrack, 1, true, -1, 0);
        } else {
            g->PlayMapMusic(kMapMusicPlayMs, kMapMusicOption);
        }
        g->DisableAmbientSound(0);
    } else {
        g->StopMapMusic(kMapMusicStopMs, kMapMusicOption);
        if (!m_SceneTrack.empty()) FadeOutTrack(m_SceneTrack);
        g->DisableAmbientSound(1);
    }
    m_nMapMusicOn = on;
}

// A name turns map music off first, which also fades out a scene track, and then replaces the old
// track. Asking again for the current name starts nothing unless force is set.
void SClientScene::SetBgMusic(const char* name, int32_t loop, bool force)
{
    if (IsEmpty(name)) {
        if (m_nMapMusicOn) return;
        EnableMapMusic(1);
        if (!m_BgMusic.empty()) {
            FadeTrack(m_BgMusic, false);
            m_BgMusic.clear();
        }
        return;
    }
    if (!FitsName(name)) return;
    if (m_nMapMusicOn) EnableMapMusic(0);
    if (m_BgMusic != name)
        FadeTrack(m_BgMusic, false);
    else if (!force)
        return;
    m_BgMusic = name;
    PlayTrack(m_BgMusic, loop, true, -1, 0);
}

void SClientScene::SetSceneTrack(const char* name)
{
    if (!name || !FitsName(name)) return;
    m_SceneTrack = name;
    // With the flag left at 1, EnableMapMusic(1) would see no change and the new track would not
    // start.
    m_nMapMusicOn = 0;
    SetBgMusic("", 1, true);
}

void SClientScene::SetAmbientWeather(const char* weather)
{
    if (IGraphic* g = SGetClientGraphic()) g->SetAmbientWeather(m_MapName.c_str(), weather);
}

void SClientScene::LoadMapCurve(const char* curve)
{
    IGraphic* g = SGetClientGraphic();
    if (!g || !curve || m_MapName == curve) return;
    g->LoadMapCurve(m_MapName.c_str(), curve);
}

void SClientScene::UnLoadMapCurve(const char* curve)
{
    IGraphic* g = SGetClientGraphic();
    if (!g || !curve || m_MapName == curve) return;
    g->UnLoadMapCurve(m_MapName.c_str(), curve);
}

bool SClientScene::PickSceneUnits(uint32_t mask, int32_t x, int32_t y, SPickResult* out, int32_t flag1,
                                  int32_t flag2, const SLogicVectorBase* extra)
{
    IGraphic* g = SGetClientGraphic();
    if (m_MapName.empty() || !g || !out) return false;
    // A false return leaves out untouched; from here on it is zeroed, so no field of an earlier
    // pick survives.
    std::memset(out, 0, sizeof(*out));
    std::vector<SNodeHandle> handles;
    handles.reserve(kMaxPickUnits);
    for (const auto& entry : SGetUnitNodeMap()) {
        const SRepresentUnit* unit = entry.second;
        // A unit whose engine object is not reported yet has nothing to pick.
        if ((static_cast<uint32_t>(unit->GetPickFlags()) & mask) == 0 || unit->GetHandle() == 0) continue;
        handles.push_back(unit->GetHandle());
        // Keeps the handle array within kMaxPickUnits; matching units later in the map are left
        // out of the pick.
        if (handles.size() == kMaxPickUnits) break;
    }
    // Any nonzero flag1 sets bit 0 and any nonzero flag2 sets bit 1, so flag1 = 5 with flag2 = 1
    // gives 3.
    const int32_t flags = (flag1 != 0 ? 1 : 0) | (flag2 != 0 ? 2 : 0);
    g->PickScene(out, m_MapName.c_str(), x, y, mask, flags, extra, handles.data(),
                 static_cast<int32_t>(handles.size()));
    return true;
}

SClientScene& SGetClientScene()
{
    static SClientScene s_Scene;
    return s_Scene;
}

void SEnableSceneFog(int32_t on)
{
    if (IGraphic* g = SGetClientGraphic()) g->EnableSceneFog(on);
}

void SEnableScreenBlur(bool on)
{
    IGraphic* g = SGetClientGraphic();
    if (!g) return;
    if (on)
        g->StartFuzzy();
    else
        g->StopFuzzy();
}

void SFireSceneFadeEvent(bool fadeIn, int32_t value)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env) return;
    SScriptCallHelper call(env, SScriptFuncPath("OnPlayerEvent", fadeIn ? "SceneStartFadeIn" : "SceneStartFadeOut"),
                           false);
    if (call.PushArg(static_cast<int>(value))) call.Call();
}

bool SPickSceneUnits(uint32_t mask, int32_t x, int32_t y, SPickResult* out, int32_t flag1, int32_t flag2,
                     const SLogicVectorBase* extra)
{
    return SGetClientScene().PickSceneUnits(mask, x, y, out, flag1, flag2, extra);
}

// The player control module: scene switching with its loading wait and scene music.
#include "client/logic/player/player_ctr_mgr.h"

#include <cstdio>
#include <ctime>
#include <sstream>

#include "client/core/client_cfg_data.h"
#include "client/core/client_communication.h"
#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/core/client_log.h"
#include "client/core/client_login_mgr.h"
#include "client/core/client_scene.h"
#include "client/core/client_settings.h"
#include "client/core/logic_links.h"
#include "client/core/logic_random.h"
#include "client/core/logic_world.h"
#include "client/core/startup_progress.h"
#include "client/core/tab_config.h"
#include "base/time_trigger.h"
#include "client/logic/player/player_ctr_world.h"
#include "engine/graphic/igraphic.h"
#include "script/script_call.h"
#include "system/thread.h"
#include "system/time.h"

namespace {

SClientPlayerCtrMgr* g_CallbackOwner = nullptr;

constexpr uint32_t kStartLoadWaitMs = 200;
constexpr uint32_t kPlacedWaitMs = 400;
constexpr uint32_t kLoadWaitCapMs = 59999;
constexpr uint32_t kLateStartLoadMs = 1000;
constexpr uint32_t kLoadEndDelayMs = 200;
constexpr uint32_t kDlySwitchMinMs = 30;
constexpr int32_t kLoginStatePastSelect = 4;
constexpr int32_t kAudioNameCol = 0;
constexpr int32_t kTinyVariant = 2;
// Rounds of a pumped wait are also counted: a stopped (test) clock must not wait for ever.
constexpr uint32_t kMaxWaitRounds = 60000;

void RaiseCtrEvent(const char* table, const char* name)
{
    SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath(table, name), false, nullptr, 0);
}

// The tick the application handed to the client core. False when there is none; result is the
// tick's answer.
bool CallLoadingTick(int& result)
{
    uint32_t arg = 0;
    if (SStartupProgressFunc fn = SGetStartupProgress(&arg)) {
        result = fn(arg);
        return true;
    }
    return false;
}

void OnGraphicCallBackTrampoline(int32_t code, int32_t, int32_t)
{
    if (g_CallbackOwner)
        g_CallbackOwner->OnGraphicCallBack(code);
}

const char* AudioName(int32_t id)
{
    ILogicCfg* cfg = SGetAudioCfg();
    auto* table = dynamic_cast<STabConfigHelper*>(cfg);
    if (!table)
        table = SGetCfgAsTab("AudioCfg");
    if (!table || id < 1 || id > table->GetRowNum())
        return "";
    const char* name = table->GetStr(id - 1, kAudioNameCol);
    return name ? name : "";
}

}  // namespace

uint32_t SWaitWithTick(uint32_t ms)
{
    // Every round sleeps at least 1 ms, so ms rounds are enough on a running clock; the count
    // also ends the wait on a stopped (test) clock.
    const uint32_t start = SGetMilliSecondes();
    uint32_t rounds = 0;
    for (; rounds < ms && SGetMilliSecondes() - start < ms; ++rounds) {
        int ignored = 0;
        CallLoadingTick(ignored);
        SSleepMs(1);
    }
    const uint32_t elapsed = SGetMilliSecondes() - start;
    if (elapsed < ms)
        SClientLog(kLogClient, "Timed wait ended at its round count before its time");
    return elapsed;
}

IPlayerCtrWorld& SGetPlayerCtrWorld()
{
    return SGetLogicLink(&SLogicWorldLinks::pPlayerCtrWorld, "player control world");
}

// ---- module ----

bool SClientPlayerCtrMgr::Init()
{
    // Without a core (module tests) there is no scheduler to register with.
    const bool triggers =
        SRegTimeTrigger(STTL_10FPS, [](void* self) { static_cast<SClientPlayerCtrMgr*>(self)->Tick10(); }, this) &&
        SRegTimeTrigger(
            STTL_24FPS, [](void* self) { static_cast<SClientPlayerCtrMgr*>(self)->Tick24(); }, this,
            [](void* self) { return static_cast<const SClientPlayerCtrMgr*>(self)->IsTick24Idle(); });
    if (!triggers && SGetClientCore())
        return false;
    if (IScriptEnv* env = SGetClientScriptEnv()) {
        if (!env->PushObject(SSCRIPTOBJARG{this, "SClientPlayerCtrMgr"}) || !env->SetByPath("G_PlayerCtrl"))
            return false;
    }
    ClearControlState();
    m_LoadFlags = 0;
    m_CtrlStyle = 0;
    m_CameraMode = CAMERA_NORMAL;
    m_CombatGroup = 0;
    m_CombatRow = static_cast<int32_t>((static_cast<uint32_t>(SLogicRand(12)) + SUnixTimeStamp()) % 12) + 1;
    m_CombatDirty = 1;
    SGetClientScene().Camera().SetControlModel(SClientCamera::kModelFree);
    g_CallbackOwner = this;
    if (IGraphic* g = SGetClientGraphic())
        g->SetGraphicCallBackFun(&OnGraphicCallBackTrampoline);
    return true;
}

void SClientPlayerCtrMgr::Unit()
{
    if (IGraphic* g = SGetClientGraphic())
        g->SetGraphicCallBackFun(nullptr);
    if (g_CallbackOwner == this)
        g_CallbackOwner = nullptr;
    DestroyDestMarker();
}

uint32_t SClientPlayerCtrMgr::GetMemUsed(std::ostringstream& out)
{
    out << "SClientPlayerCtrMgr:" << 7300 << "\n";
    return 7300;
}

void SClientPlayerCtrMgr::Tick10()
{
    CameraReturnStep();
    if (m_MapCameraDue) {
        m_MapCameraDue = false;
        ResetMapCamera(1);
    }
    if (m_ReqTime != 0 && SGetMilliSecondes() - m_ReqTime >= kDlySwitchMinMs) {
        DoSwitchScene();
        m_ReqTime = 0;
    }
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (!w.HasLocal() || w.IsDead())
        return;
    w.UpdateTargetSelEffect();
    RaiseCtrEvent("PlayerGuideEnv", "OnTime");
    const uint32_t now = SGetMilliSecondes();
    if (m_DlyKind != 0 && static_cast<int32_t>(now - m_DlyDue) >= 0) {
        const int32_t kind = m_DlyKind;
        m_DlyKind = 0;
        if (kind == 2)
            PlayAudio(m_DlySound, m_DlyLoop, 0, 0, 0);
        else
            PlaySceneMusic(m_DlyMusic.c_str(), m_DlyLoop, 1);
    }
    if (m_LoadEndTime != 0 && now - m_LoadEndTime > kLoadEndDelayMs) {
        m_LoadEndTime = 0;
        EndOfLoading();
    }
    HoldMoveStep();
    GuideStep();
    FocusStep();
}

// ---- loading flags ----

void SClientPlayerCtrMgr::ApplyLoadFlags(uint32_t flags)
{
    const uint32_t fresh = flags & ~m_LoadFlags;
    if (fresh & LOAD_STARTED) {
        RaiseCtrEvent("OnPlayerEvent", "StartLoad");
        SWaitWithTick(kStartLoadWaitMs);
        StopLoadingEffect();
        m_LoadFlags |= LOAD_STARTED;
    }
    if ((fresh & LOAD_EFFECT) && !(m_LoadFlags & LOAD_EFFECT))
        ShowLoadingEffect();
    if (fresh & LOAD_RECORD)
        m_LoadFlags |= LOAD_RECORD;
    if ((fresh & LOAD_FADE) && !(m_LoadFlags & LOAD_FADE)) {
        SFireSceneFadeEvent(true, 500);
        m_LoadFlags |= LOAD_FADE;
    }
    if (fresh & LOAD_SCREEN)
        m_LoadFlags |= LOAD_SCREEN;
}

void SClientPlayerCtrMgr::EndLoadFlags() { EndOfLoading(); }

void SClientPlayerCtrMgr::EndOfLoading()
{
    if (m_LoadFlags & LOAD_END_MAP) {
        RaiseCtrEvent("OnRepresentEvent", "EndLoadMap");
        m_LoadFlags &= ~LOAD_END_MAP;
    }
    if (m_LoadFlags & LOAD_STARTED) {
        RaiseCtrEvent("OnPlayerEvent", "StopLoad");
        m_LoadFlags &= ~LOAD_STARTED;
    }
    m_LoadFlags &= ~LOAD_SCREEN;
    if (m_LoadFlags & LOAD_EFFECT) {
        m_LoadEffect = -1;
        m_LoadFlags &= ~LOAD_EFFECT;
    }
    if (m_LoadFlags & LOAD_FADE) {
        SFireSceneFadeEvent(false, 1000);
        m_LoadFlags &= ~LOAD_FADE;
    }
}

void SClientPlayerCtrMgr::ShowLoadingEffect()
{
    if (m_LoadFlags & LOAD_EFFECT)
        return;
    StopLoadingEffect();
    IGraphic* g = SGetClientGraphic();
    const char* name = SGetPlayerCtrWorld().GetCommonName("CommonKeepEFName");
    if (!name)
        name = "";
    if (g && name[0]) {
        char path[96];
        std::snprintf(path, sizeof path, "%.63s.SEffect", name);
        g->ForceLoadResource(path);
        m_LoadEffect = SPlayCentredUiEffect(*g, name);
    }
    m_LoadFlags |= LOAD_EFFECT;
}

void SClientPlayerCtrMgr::StopLoadingEffect()
{
    if (m_LoadEffect != -1) {
        if (IGraphic* g = SGetClientGraphic())
            g->StopUiEffect(m_LoadEffect);
    }
    m_LoadEffect = -1;
}

void SClientPlayerCtrMgr::ShowPlayerUI()
{
    if (IScriptEnv* env = SGetClientScriptEnv()) {
        const SClientLogicWorld* world = SGetLogicWorld();
        const SClientLoginMgr* login = world ? world->m_pClientLoginMgr : nullptr;
        const int past = login && login->GetLoginState() > kLoginStatePastSelect ? 1 : 0;
        SScriptCallHelper call(env, SScriptFuncPath("OnPlayerEvent", "SetVisible"), false);
        if (call.IsFound() && call.PushArg(0u, 1, past))
            call.Call();
    }
    m_WaitMarker = 0;
}

void SClientPlayerCtrMgr::MarkLoadEnd() { m_LoadEndTime = SGetMilliSecondes(); }

void SClientPlayerCtrMgr::OnPlayerPlaced(int32_t wait, int32_t resetCamera)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (!w.HasLocal() || !w.HasMap()) {
        if (wait) {
            SWaitWithTick(kPlacedWaitMs);
            MarkLoadEnd();
        }
        return;
    }
    FacePathDir();
    m_ReportPos = SLogicVectorBase{-1, -1, -1};
    Stop();
    if (wait) {
        SWaitWithTick(kPlacedWaitMs);
        MarkLoadEnd();
    }
    if (resetCamera)
        ResetMapCamera(0);
}

// ---- switching ----

void SClientPlayerCtrMgr::SwitchSceneNow(const char* name, const char* /*second*/, int32_t /*a*/, int32_t flags)
{
    SClientScene& scene = SGetClientScene();
    const char* scn = name ? name : "";
    // A finger held on the map left points at a place of its picture; on the new map that spot is
    // ground nobody chose (beside a gate, often the gate back). The held walk ends with the old
    // scene, as a cut-scene's load ends it: the finger walks again once it is pressed anew. A scene
    // opened already (opened for a switch the server turned back at once, and never shown) is
    // a new map all the same.
    EndHoldMove();
    if (scene.IsMapOpened(scn))
        return;
    m_SwitchStart = SGetMilliSecondes();
    ApplyLoadFlags(static_cast<uint32_t>(flags));
    m_LoadFlags |= static_cast<uint32_t>(flags);
    m_ReqScene = scn;
    m_ReqMusic.clear();
    m_ReqMusicFlag = 0;
    // Set before the map opens: a single-threaded engine reports the load inside PreloadMap.
    m_Loading = 1;
    scene.PreloadMap(scn);
    // A map the engine did not open (no facade, a bad name) never reports its load.
    if (!scene.IsMapOpened(scn))
        m_Loading = 0;
    SEnablePingMeasure(0);
}

bool SClientPlayerCtrMgr::WaitSceneLoad(int32_t wait, int32_t stampEnd)
{
    if (wait && m_Loading) {
        const uint32_t begin = SGetMilliSecondes();
        const bool tiny = SGetTinyMode() == kTinyVariant;
        uint32_t rounds = 0;
        while (m_Loading) {
            const uint32_t now = SGetMilliSecondes();
            if (!tiny && now - begin > kLoadWaitCapMs) {
                SClientLog(kLogClient, "Scene load wait gave up after 59999 ms");
                break;
            }
            // A stopped clock would never reach the cap: the rounds bound the loop as well.
            if (++rounds > kMaxWaitRounds) {
                SClientLog(kLogClient, "Scene load wait gave up after its last round");
                break;
            }
            int result = 0;
            if (!CallLoadingTick(result) || result == 0 || SIsCoreExiting())
                break;
            if (SGetMilliSecondes() - m_SwitchStart > kLateStartLoadMs && !(m_LoadFlags & LOAD_STARTED) &&
                (m_LoadFlags & (LOAD_EFFECT | LOAD_FADE | LOAD_SCREEN))) {
                RaiseCtrEvent("OnPlayerEvent", "StartLoad");
                m_LoadFlags |= LOAD_STARTED;
                StopLoadingEffect();
                m_LoadFlags &= ~LOAD_EFFECT;
            }
            SSleepMs(1);
        }
    }
    if (stampEnd)
        m_LoadEndTime = SGetMilliSecondes();
    SEnablePingMeasure(1);
    return m_Loading == 0;
}

void SClientPlayerCtrMgr::OnGraphicCallBack(int32_t code)
{
    if (code != 1)
        return;
    if (IScriptEnv* env = SGetClientScriptEnv()) {
        SScriptCallHelper call(env, SScriptFuncPath("OnPlayerEvent", "ResLoadRateNotify"), false);
        if (call.IsFound() && call.PushArg(100))
            call.Call();
    }
    m_Loading = 0;
    // Units placed while the map loaded were placed without its navigation: place them again,
    // and let the camera find the local player there.
    SResetUnitPositions();
    ResetMapCamera(0);
}

void SClientPlayerCtrMgr::AppendSwitchScript(const char* text)
{
    if (!text)
        return;
    m_SwitchScript += ' ';
    m_SwitchScript += text;
}

void SClientPlayerCtrMgr::ReqSwitchScene(const char* name, int32_t, int32_t, int32_t, const char* weather)
{
    m_ReqScene = name ? name : "";
    m_ReqWeather = weather ? weather : "";
    m_ReqMusic.clear();
    m_ReqMusicFlag = 0;
    DoSwitchScene();
}

void SClientPlayerCtrMgr::ReqDlySwitchScene(const char* name, int32_t, int32_t, int32_t, const char* music, int32_t,
                                            int32_t musicFlag, const char* weather, int32_t hideAll)
{
    m_ReqTime = SGetMilliSecondes();
    // 0 is "no request": a clock standing at 0 still leaves one pending.
    if (m_ReqTime == 0)
        m_ReqTime = 1;
    m_ReqScene = name ? name : "";
    m_ReqMusic = music ? music : "";
    m_ReqWeather = weather ? weather : "";
    m_ReqMusicFlag = musicFlag;
    if (m_ReqHideAll == 0)
        m_ReqHideAll = hideAll;
}

void SClientPlayerCtrMgr::FlushDlySwitchScene()
{
    if (m_ReqTime != 0)
        DoSwitchScene();
}

void SClientPlayerCtrMgr::DoSwitchScene()
{
    SClientScene& scene = SGetClientScene();
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    // Copies: the script and the world calls below may start another request.
    const std::string name = m_ReqScene;
    if (!scene.GetSceneName().empty() && scene.GetSceneName() != name) {
        m_LoadFlags &= ~LOAD_EFFECT;
        ShowLoadingEffect();
    }
    w.PlaceLocalModel();
    scene.LoadScene(name.c_str());
    scene.SwitchMap(name.c_str());
    if (m_ReqMusicFlag)
        scene.SetSceneTrack(m_ReqMusic.c_str());
    if (!m_ReqWeather.empty())
        scene.SetAmbientWeather(m_ReqWeather.c_str());
    if (m_ReqHideAll && !w.MoviePlaying())
        w.HideAllNpcs();
    // Closing the old map took the followed character from the engine's view, and a walk that goes
    // on across the switch (a team mate followed through a gate) only ever turns follow curves of
    // its legs: without the map's camera the view stayed where the old map left it, over no ground
    // and picking none. A cut-scene keeps its own camera.
    if (!w.MovieHasCurrentId())
        ResetMapCamera(0);
    if (m_LoadFlags != 0) {
        m_LoadEndTime = 0;
        EndOfLoading();
    }
    const std::string script = m_SwitchScript;
    ClearRequest();
    if (!script.empty())
        SSDo(script.c_str());
}

void SClientPlayerCtrMgr::ClearRequest()
{
    m_ReqTime = 0;
    m_ReqScene.clear();
    m_ReqMusic.clear();
    m_ReqWeather.clear();
    m_ReqMusicFlag = 0;
    m_ReqHideAll = 0;
    m_SwitchScript.clear();
}

// ---- music and sounds ----

void SClientPlayerCtrMgr::PlaySceneMusic(const char* name, int32_t loop, int32_t restart)
{
    const char* n = name ? name : "";
    SGetClientScene().SetBgMusic(n, loop, restart != 0);
    m_MusicSet = n[0] ? 1 : 0;
}

void SClientPlayerCtrMgr::PlayAudio(int32_t id, int32_t loop, int32_t force, int32_t fade, int32_t extra)
{
    const char* name = AudioName(id);
    if (!name[0])
        return;
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    // What a film's end asks to play (its welcome) comes after its timeline stopped, while it is
    // still loaded: only a running timeline holds a sound back.
    if (w.MovieRuns() && !force && !(w.MovieKeepsLocalEffects() && !w.MovieHasEditor())) {
        SClientLog(kLogClient, "Sound %d not played: a film runs", static_cast<int>(id));
        return;
    }
    const int32_t node = w.HasLocal() ? w.GetLocalNode() : -1;
    SClientScene::PlayTrack(name, loop, fade != 0, node, static_cast<uint32_t>(extra));
}

void SClientPlayerCtrMgr::StopAudio(int32_t id)
{
    const char* name = AudioName(id);
    if (name[0])
        SClientScene::FadeOutTrack(name);
}

void SClientPlayerCtrMgr::SwitchMapAudio(int32_t id) { PlaySceneMusic(AudioName(id), 1, 1); }

void SClientPlayerCtrMgr::DlySwitchMapAudio(const char* name, int32_t loop, int32_t delayMs)
{
    m_DlyKind = 1;
    m_DlyMusic.assign(name ? name : "");
    if (m_DlyMusic.size() > 255)
        m_DlyMusic.resize(255);
    m_DlyLoop = loop;
    m_DlyDue = SGetMilliSecondes() + static_cast<uint32_t>(delayMs);
}

void SClientPlayerCtrMgr::DlyPlayAudio(int32_t id, int32_t loop, int32_t delayMs)
{
    m_DlyKind = 2;
    m_DlySound = id;
    m_DlyLoop = loop;
    m_DlyDue = SGetMilliSecondes() + static_cast<uint32_t>(delayMs);
}

const char* SClientPlayerCtrMgr::GetCurDesplayTime()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    std::snprintf(m_TimeText, sizeof m_TimeText, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return m_TimeText;
}

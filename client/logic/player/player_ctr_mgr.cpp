// Loading states of the player control module.
#include "client/logic/player/player_ctr_mgr.h"

#include "client/core/client_graphic.h"
#include "client/core/client_login_mgr.h"
#include "client/core/logic_world.h"
#include "script/script_call.h"
#include "system/thread.h"
#include "system/time.h"

namespace {

SLoadingTickFun g_LoadingTick = nullptr;
void* g_LoadingTickArg = nullptr;
constexpr uint32_t kStartLoadWaitMs = 200;
constexpr uint32_t kPlacedWaitMs = 400;
constexpr int32_t kLoginStatePastSelect = 4;

void RaiseEvent(const char* table, const char* name)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SScriptCallHelper call(env, SScriptFuncPath(table, name), false);
    if (call.IsFound())
        call.Call();
}

}  // namespace

void SSetLoadingTick(SLoadingTickFun fn, void* arg)
{
    g_LoadingTick = fn;
    g_LoadingTickArg = arg;
}

void SWaitWithTick(uint32_t ms)
{
    const uint32_t start = SGetMilliSecondes();
    for (uint32_t calls = 0; calls < ms && SGetMilliSecondes() - start < ms; ++calls) {
        if (g_LoadingTick)
            g_LoadingTick(g_LoadingTickArg);
        SSleepMs(1);
    }
}

void SClientPlayerCtrMgr::OnExit() { m_Loading = 0; }

void SClientPlayerCtrMgr::StartLoading(uint32_t flags)
{
    const uint32_t fresh = flags & ~m_Loading;
    if (fresh & LOADING_PLAYER) {
        RaiseEvent("OnPlayerEvent", "StartLoad");
        SWaitWithTick(kStartLoadWaitMs);
    }
    m_Loading |= fresh;
}

void SClientPlayerCtrMgr::EndLoading(uint32_t& flags)
{
    if (flags & LOADING_PLAYER) {
        RaiseEvent("OnPlayerEvent", "StopLoad");
        flags &= ~LOADING_PLAYER;
    }
    if (flags & LOADING_MAP)
        RaiseEvent("OnRepresentEvent", "EndLoadMap");
    m_Loading &= ~(LOADING_PLAYER | flags);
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

void SClientPlayerCtrMgr::OnPlayerPlaced(int32_t wait, int32_t /*resetCamera*/)
{
    // Facing the path, stopping and the camera reset come with the auto-path and the camera.
    if (wait) {
        SWaitWithTick(kPlacedWaitMs);
        MarkLoadEnd();
    }
}

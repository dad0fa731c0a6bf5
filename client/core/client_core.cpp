// The client core: start-up phase 1, the frame tick, the drop handling and the exit flows.
#include "client/core/client_core.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/compressor.h"
#include "client/core/c2s_rpc.h"
#include "client/core/client_graphic.h"
#include "client/core/client_log.h"
#include "client/core/client_login_mgr.h"
#include "client/core/client_settings.h"
#include "client/core/logic_random.h"
#include "client/core/represent_unit.h"
#include "client/core/startup_progress.h"
#include "engine/graphic/igraphic.h"
#include "script/script_call.h"
#include "system/time.h"

namespace {

// Not owned: SSetClientCore only stores the pointer, so whoever made the core must clear it before
// deleting the core. The free functions at the end of the file test it and answer 0, false or
// nothing while it is null.
SClientCore* g_pCore = nullptr;
// What a world without the layers above it (a test's module-less world) answers.
const SClientUpperHooks g_NoUpperHooks;
// Returned by reference when there are no links or no global data entry, so callers test the
// single hook they need and not the table.
const SLogicGlobalData g_NoGlobalData;

// Performance counters of the core.
constexpr uint32_t kStatClientScript = 1;
constexpr uint32_t kStatLogicBreathe = 2;
constexpr uint32_t kStatSvrMsg = 4;
// "OnCoreEvent"."Disconnect" argument of a drop during play.
constexpr int32_t kDisconnectEventCode = 15;

void HookRunClientScript(const char* text) { SSDo(text); }

void HookSetTimeDeltaDilation(float scale)
{
    if (IGraphic* g = SGetClientGraphic())
        g->SetTimeDeltaDilation(scale);
}

uint32_t HookScriptCallCount()
{
    IScriptEnv* env = SGetClientScriptEnv();
    return env ? env->GetCallCount() : 0;
}

// The facade draws no screen lines: the statistics' report goes into the log, a screen at a time.
void WriteStatLine(const char* text) { SClientLog(kLogClient, "Stat: %s", text); }

void HookSetStatScreenLine(int32_t id, const char* text)
{
    // Built at the first reported line and kept until the process ends, so cores created one after
    // another share it.
    static SEFStatScreen s_Screen(&WriteStatLine);
    s_Screen.SetLine(id, text);
}

// The core's own scheduler and statistics reach the script environment and the facade through these.
STimeTriggerHooks CoreTimeTriggerHooks()
{
    STimeTriggerHooks hooks;
    hooks.RunClientScript = &HookRunClientScript;
    hooks.SetTimeDeltaDilation = &HookSetTimeDeltaDilation;
    return hooks;
}

SEFStatHooks CoreStatHooks(const SLogicWorldLinks& links)
{
    // Starts from a copy of the world's hooks, or an empty set, and then replaces two entries. The
    // other hooks of the links stay in force and the caller's table is left unchanged.
    SEFStatHooks hooks = links.pStatHooks ? *links.pStatHooks : SEFStatHooks();
    hooks.GetClientScriptCallCount = &HookScriptCallCount;
    hooks.SetScreenLine = &HookSetStatScreenLine;
    return hooks;
}

void SetNodeCallback(SNodeCallbackFun fn)
{
    if (IGraphic* g = SGetClientGraphic())
        g->SetNodeCallback(fn);
}

}  // namespace

const SLogicGlobalData& SGetLogicGlobalData()
{
    // These are the links of the current world, which need not be the world inside the client
    // core.
    const SLogicWorldLinks* links = SGetLogicLinks();
    return links && links->pGlobalData ? *links->pGlobalData : g_NoGlobalData;
}

void SClientScriptLoger::Print(const char* text)
{
    if (text && text[0])
        SClientLog(kLogClient, "%s", text);
}

SClientCore::SClientCore(const SLogicWorldLinks& links)
    : m_World(links), m_CreateTime(SGetMilliSecondes()), m_TimeTrigger(CoreTimeTriggerHooks()), m_Stat(CoreStatHooks(links))
{
    // Published in the constructor body, when all members exist. While m_World was being
    // constructed, both globals still held their earlier values.
    SSetClientCfgData(&m_CfgData);
    SSetClientCommunication(&m_Communication);
}

SClientCore::SClientCore(const SLogicWorldLinks& links, SClientLogicWorld::SNoModules)
    : m_World(links, SClientLogicWorld::SNoModules{}),
      m_CreateTime(SGetMilliSecondes()),
      m_TimeTrigger(CoreTimeTriggerHooks()),
      m_Stat(CoreStatHooks(links))
{
    SSetClientCfgData(&m_CfgData);
    SSetClientCommunication(&m_Communication);
}

SClientCore::~SClientCore()
{
    // Each global is cleared only if it still points into this core, so destroying an old core
    // does not unregister a newer one.
    if (SGetClientCfgData() == &m_CfgData)
        SSetClientCfgData(nullptr);
    if (SGetClientCommunication() == &m_Communication)
        SSetClientCommunication(nullptr);
    if (SGetEFStatMgr() == &m_Stat)
        SSetEFStatMgr(nullptr);
    // Still set when the start-up failed before m_Started, because ShutdownCore then returns at
    // once. The world loses its pointer first, since m_World is destroyed only after this body and
    // must not keep a released environment.
    if (m_pScriptEnv) {
        m_World.SetScriptEnv(nullptr);
        if (SGetClientScriptEnv() == m_pScriptEnv)
            SSetClientScriptEnv(nullptr);
        m_pScriptEnv->Release();
        m_pScriptEnv = nullptr;
    }
}

// A false return after the environment was created leaves it in m_pScriptEnv; the destructor
// releases it.
bool SClientCore::CreateScriptEnv()
{
    m_pScriptEnv = SCreateScriptEnv("Client");
    if (!m_pScriptEnv) {
        SClientLog(kLogClient, "SCreateScriptEnv Failed");
        return false;
    }
    m_pScriptEnv->SetPrinter(&m_Printer);
    // World and global accessor get the environment before the packages are opened, so code run
    // while opening them can already reach it.
    m_World.SetScriptEnv(m_pScriptEnv);
    SSetClientScriptEnv(m_pScriptEnv);
    // The core's own world's table, whichever world is current.
    const SClientUpperHooks* upperHooks = m_World.GetLinks()->pUpper;
    const SClientUpperHooks& upper = upperHooks ? *upperHooks : g_NoUpperHooks;
    if (!upper.ClientAllOpen || !upper.ClientAllOpen(m_pScriptEnv->GetLuaState())) {
        SClientLog(kLogClient, "client_all_open Failed");
        return false;
    }
    // Each global takes two steps: the value is pushed, then SetByPath stores it under the name. A
    // failure of either step ends the start-up.
    if (!m_pScriptEnv->PushInt(1) || !m_pScriptEnv->SetByPath("ZNV_CLIENT"))
        return false;
    if (!m_pScriptEnv->PushString(SGetJailbroken() ? "IOSJB" : "IOS") || !m_pScriptEnv->SetByPath("ZNV_PLATFORM"))
        return false;
    return true;
}

bool SClientCore::InitCore()
{
    m_SecondsClock = SGetTime();
    if (!m_CfgData.Load()) {
        SClientLog(kLogClient, "Client core cfglist Failed");
        return false;
    }
    SSetEFStatMgr(&m_Stat);
    m_Stat.Init();
    // The nothrow form gives null instead of an exception, which is what the test below relies on.
    m_pCompressor.reset(new (std::nothrow) SMLZOCompressor());
    if (!m_pCompressor) {
        SClientLog(kLogClient, "Compressor init Failed");
        return false;
    }
    // The context lends raw pointers. The clock goes in by address, so each later write to
    // m_SecondsClock reaches the connection without another SetContext.
    SClientCommContext ctx;
    ctx.m_pScriptEnv = m_pScriptEnv;
    ctx.m_pCompressor = m_pCompressor.get();
    ctx.m_pWorld = &m_World;
    ctx.m_pSecondsClock = &m_SecondsClock;
    m_Communication.SetContext(ctx);
    if (!m_Communication.Init()) {
        SClientLog(kLogClient, "m_Communication init Failed");
        return false;
    }
    SCallStartupProgress();
    if (!m_World.Init()) {
        SClientLog(kLogClient, "Modules init Failed");
        return false;
    }
    SCallStartupProgress();
    m_TimeTrigger.Init();
    SetNodeCallback(&SRepresentUnitNotify);
    // Read again because loading the configuration and the modules may have taken seconds since
    // the first reading.
    m_SecondsClock = SGetTime();
    m_ExitWaiting = 0;
    // From here on ShutdownCore does its work. An InitCore that failed earlier leaves the flag at
    // 0, and cleaning up is left to the destructor.
    m_Started = 1;
    m_ShuttingDown = 0;
    // The logic seed is the first rand() after seeding with the clock, so two starts within the
    // same second get the same seed.
    std::srand(m_SecondsClock);
    SSetCurSeed(static_cast<uint32_t>(std::rand()));
    // A script that does not run is not fatal: its Init is skipped and the core still counts as
    // started.
    if (m_pScriptEnv && m_pScriptEnv->DoFile("./scripts/base/znv_logic_frame.lua")) {
        SEFStatTimer timer(kStatClientScript);
        CallLogicEnv("Init");
    }
    SCallStartupProgress();
    if (m_pScriptEnv)
        m_pScriptEnv->CollectGarbage(0xFFFFFFFFu);
    return true;
}

bool SClientCore::CallLogicEnv(const char* name)
{
    if (!m_pScriptEnv)
        return false;
    SScriptCallHelper call(m_pScriptEnv, SScriptFuncPath("G_LogicEnv", name), true);
    // A missing function gives false just like a failed call; the callers in this file ignore the
    // result.
    return call.IsFound() && call.Call();
}

void SClientCore::RaiseEvent(const char* table, const char* name)
{
    SCallScriptNames(m_pScriptEnv, SScriptFuncPath(table, name), false, nullptr, 0);
}

void SClientCore::RefreshSecondsClock() { m_SecondsClock = SGetTime(); }

void SClientCore::Tick()
{
    m_Stat.BeginFrame();
    {
        SEFStatTimer breathe(kStatLogicBreathe);
        // Refreshed before NetTick so that keep-alives are judged by this frame's second. The
        // triggers run after the network, and so see what the server's messages changed.
        m_SecondsClock = SGetTime();
        {
            SEFStatTimer svr(kStatSvrMsg);
            NetTick();
        }
        m_TimeTrigger.Update();
        std::srand(SGetTime());
    }
    m_Stat.EndFrame();
}

void SClientCore::NetTick()
{
    // True only in the pass that dropped the link, so the decisions below run once per drop.
    if (!m_Communication.Poll())
        return;
    SClientLoginMgr* login = m_World.m_pClientLoginMgr;
    const bool reconnect = login && login->ShouldReconnect();
    const int32_t state = login ? login->GetLoginState() : 0;
    // 0 means no exit was requested, so the drop came unasked. A reconnect, an idle login or a
    // change of server then leaves the world as it is; other states go on to ExitGame.
    if (m_ExitWaiting == 0) {
        if (reconnect) {
            login->OrderReconnect();
            return;
        }
        if (state == kLoginStateIdle || state == kLoginStateWaitAccount) {
            SClientLog(kLogTrace, "No oping disconnectd");
            return;
        }
        // State 1 without a reconnect means an exchange of server is under way.
        if (state == kLoginStateConnecting) {
            SClientLog(kLogTrace, "Exchging disconnectd");
            return;
        }
    }
    int32_t flag;
    // Decides whether scripts get the "Disconnect" event. Mode 2 raises it in every state.
    // Otherwise it needs a login that is neither idle nor about to reconnect: a drop in state 10
    // without reconnect gives 1, while mode 1 with an idle login gives 0.
    if (m_ExitWaiting == 2) {
        flag = 1;
    } else {
        const bool idle = state == kLoginStateIdle || state == kLoginStateWaitAccount;
        if (reconnect || idle) {
            char line[96];
            // The fixed text is 34 characters and two int32 values add at most 22, so the line
            // with its terminator fits in 57 of the 96 bytes.
            snprintf(line, sizeof(line), "No Msg out:m_ExitWating:%d LgState:%d\n", m_ExitWaiting, state);
            SClientLog(kLogTrace, "%s", line);
        }
        flag = !reconnect && !idle ? 1 : 0;
    }
    ExitGame(flag);
    m_ExitWaiting = 0;
}

// Leaves at once, without asking the server. The script events come first, while the world is
// still up; then the world exits, and the connection is let go last.
void SClientCore::ExitGame(int32_t disconnectEvent)
{
    {
        SEFStatTimer timer(kStatClientScript);
        RaiseEvent("OnLoginEvent", "ExitGame");
    }
    if (disconnectEvent && m_pScriptEnv) {
        SScriptCallHelper call(m_pScriptEnv, SScriptFuncPath("OnCoreEvent", "Disconnect"), false);
        if (call.PushArg(kDisconnectEventCode))
            call.Call();
    }
    m_World.OnExit();
    SClientLog(kLogClient, "ExcExit");
    m_Communication.SetConnection(nullptr);
    m_ExitWaiting = 0;
}

void SClientCore::SExit(int32_t mode)
{
    // Before the role list no logout request is sent; the game is left directly and without the
    // "Disconnect" event.
    if (SGetClientLoginState() < kLoginStateRoleList) {
        ExitGame(0);
        return;
    }
    // Only noted here. The world stays up until the link drops, and NetTick then reads the mode to
    // choose the event. With mode 0 that drop is handled like an unasked one and may lead to a
    // reconnect.
    m_ExitWaiting = mode;
    SC2SRPCCallerDef call("ReqLgout");
    call.DoCall(false, -1, true);
}

// Sends the request and changes nothing locally: m_ExitWaiting, the world and the connection stay
// as they are.
void SClientCore::SExit2Rolelist()
{
    SC2SRPCCallerDef call("ReqLgRoLs");
    call.DoCall(false, -1, true);
}

// Unlike ExitGame this keeps the connection and raises no "Disconnect". The leave reason is stored
// before OnExit, so it is already in place while the world exits.
void SClientCore::SExc2Rolelist()
{
    RaiseEvent("OnLoginEvent", "ExitGame");
    if (SClientLoginMgr* login = m_World.m_pClientLoginMgr)
        login->SetLeaveReason(SClientLoginMgr::LEAVE_ROLELIST);
    m_World.OnExit();
}

void SClientCore::ShutdownCore()
{
    if (!m_Started)
        return;
    // Set before "EndGame" is raised, so handlers asking SIsCoreExiting already get 1. The event
    // and the script's "Unit" both need the environment, which is released further down.
    m_ShuttingDown = 1;
    RaiseEvent("OnCoreEvent", "EndGame");
    m_World.Unit();
    CallLogicEnv("Unit");
    m_Communication.Reset();
    m_World.SetScriptEnv(nullptr);
    // An empty context takes the environment, compressor, world and clock away from the connection
    // before the first two are freed below.
    SClientCommContext ctx;
    m_Communication.SetContext(ctx);
    if (m_pScriptEnv) {
        if (SGetClientScriptEnv() == m_pScriptEnv)
            SSetClientScriptEnv(nullptr);
        m_pScriptEnv->Release();
        m_pScriptEnv = nullptr;
    }
    m_pCompressor.reset();
    m_CfgData.Unload();
    SetNodeCallback(nullptr);
}

// --- process-wide access ---

SClientCore* SGetClientCore() { return g_pCore; }
void SSetClientCore(SClientCore* core) { g_pCore = core; }

// Polls outside the frame and does not refresh the seconds clock. A long wait that needs
// keep-alives must also call RefreshSecondsClock, because they follow that clock.
void SClientNetTick()
{
    if (g_pCore)
        g_pCore->NetTick();
}

// The time of the last refresh, normally the start of the frame, so calls within one frame agree.
uint32_t SUnixTimeStamp() { return g_pCore ? g_pCore->GetSecondsClock() : 0; }

uint32_t SSvrUnixTimeStamp()
{
    const SLogicGlobalData& data = SGetLogicGlobalData();
    return data.SvrUnixTimeStamp ? data.SvrUnixTimeStamp() : 0;
}

bool SSDo(const char* text)
{
    IScriptEnv* env = SGetClientScriptEnv();
    return env && text && env->DoString(text);
}

// Stays 1 after ShutdownCore for as long as the core is registered; a new InitCore sets it back to
// 0.
int32_t SIsCoreExiting() { return g_pCore && g_pCore->IsShuttingDown() ? 1 : 0; }

void SExit(int32_t mode)
{
    if (g_pCore)
        g_pCore->SExit(mode);
}

// The immediate exit: no logout request and no wait for the link to drop, unlike SExit.
void SExcExit(int32_t disconnectEvent)
{
    if (g_pCore)
        g_pCore->SExcExit(disconnectEvent);
}

void SExit2Rolelist()
{
    if (g_pCore)
        g_pCore->SExit2Rolelist();
}

void SExc2Rolelist()
{
    if (g_pCore)
        g_pCore->SExc2Rolelist();
}

// False can mean that there is no core or that the trigger manager refused; the caller cannot tell
// which.
bool SRegTimeTrigger(uint32_t rate, STimeTriggerFunc fn, void* userData, STimeTriggerIdleFunc idle)
{
    return g_pCore && g_pCore->GetTimeTrigger().SRegTimeTrigger(rate, fn, userData, idle);
}

void SResetTimeTrigger(uint32_t rate, STimeTriggerFunc fn)
{
    if (g_pCore)
        g_pCore->GetTimeTrigger().SResetTimeTrigger(rate, fn);
}

void SChgTimeScale(float scale, int32_t durationMs)
{
    if (g_pCore)
        g_pCore->GetTimeTrigger().SChgTimeScale(scale, durationMs);
}

bool SRegScriptCallback(const char* text, uint32_t rate)
{
    return g_pCore && g_pCore->GetTimeTrigger().SRegScriptCallback(text, rate);
}

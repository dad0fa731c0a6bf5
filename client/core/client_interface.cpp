// The client interface: Init, the start phases, the per-frame entries and the teardown.
#include "client/core/client_interface.h"

#include <lua.hpp>

#include <new>
#include <string>

#include "base/logic_math.h"
#include "client/core/client_cfg_data.h"
#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/core/client_log.h"
#include "client/core/client_settings.h"
#include "client/core/logic_cfg.h"
#include "client/core/startup_progress.h"
#include "engine/core/inavigation.h"
#include "engine/graphic/igraphic.h"
#include "file/ini_file.h"
#include "script/script_dbg.h"
#include "script/script_env.h"
#include "system/transport.h"

namespace {

// Keeps its zeroes when "./version.ini" does not load.
SClientVersion g_Version;
IClient* g_pTransport = nullptr;
IScriptRemoteDbgSvr* g_pDbgSvr = nullptr;
IAudioSystem* g_pAudio = nullptr;
void* g_pHost = nullptr;
SClientProgressFun g_Progress = nullptr;
void* g_ProgressArg = nullptr;
std::string g_DeviceText;
INavigation** g_MapNav = nullptr;

// Transport sizes of the game connection.
constexpr uint32_t kSendRing = 40960;
constexpr uint32_t kRecvRing = 524288;
constexpr uint32_t kSlotCount = 3;

// The shell's callback takes a pointer argument; the core's progress hook a 32-bit one.
int ProgressTrampoline(uint32_t)
{
    // Answers 0 while no callback is set, so the hook can be called before and without a shell
    // callback.
    return g_Progress ? g_Progress(g_ProgressArg) : 0;
}

int CfgTickTrampoline(int32_t) { return ProgressTrampoline(0); }

void CallProgress()
{
    if (g_Progress)
        g_Progress(g_ProgressArg);
}

uint32_t IniUInt(SIniFile& ini, const char* key)
{
    // 0 is the default for a missing key; a negative value would wrap to a large unsigned one.
    return static_cast<uint32_t>(ini.GetInt("Version", key, 0));
}

}  // namespace

const SClientVersion& SGetClientVersion() { return g_Version; }
IClient* SGetClientTransport() { return g_pTransport; }
INavigation** SGetMapNavTable() { return g_MapNav; }

INavigation** SCreateMapNavTable()
{
    // Made once: a second call returns the same table. The trailing () sets the slots to null,
    // which SDestroyMapNavTable needs to tell filled slots from empty ones.
    if (!g_MapNav)
        g_MapNav = new (std::nothrow) INavigation*[MAP_NAV_TABLE_SIZE]();
    return g_MapNav;
}

void SDestroyMapNavTable()
{
    // A second call finds null and does nothing; delete[] accepts null as well.
    if (g_MapNav) {
        for (int i = 0; i < MAP_NAV_TABLE_SIZE; ++i)
            if (g_MapNav[i])
                g_MapNav[i]->Release();
    }
    delete[] g_MapNav;
    g_MapNav = nullptr;
}

IClientInterface* SCreateClientInterface(const SLogicWorldLinks& links)
{
    // The object starts with a count of 1, which belongs to the caller; null when the allocation
    // fails.
    return new (std::nothrow) SClientInterface(links);
}

int SClientInterface::AddRef() { return m_Ref.fetch_add(1) + 1; }

int SClientInterface::Release()
{
    // fetch_sub returns the value before the subtraction, so n is the new count and one caller
    // alone sees 0. The local copy is returned because the member is gone after the delete.
    const int n = m_Ref.fetch_sub(1) - 1;
    if (n == 0)
        delete this;
    return n;
}

int SClientInterface::GetRef() const { return m_Ref.load(); }

bool SClientInterface::Init(IGraphic* graphic, SLogicMath* math)
{
    SSetClientGraphic(graphic);
    // Kept from an earlier Init if it is still there; UnInit releases it.
    if (!g_pDbgSvr) {
        g_pDbgSvr = SCreateScriptRemoteDbgSvr();
        if (!g_pDbgSvr) {
            SClientLog(kLogClient, "Scripts Failed");
            return false;
        }
    }
    if (!math) {
        SClientLog(kLogClient, "g_MathUtility Init Failed");
        return false;
    }
    g_pMathUtility = math;
    return CreateCore();
}

bool SClientInterface::CreateCore()
{
    // One core at a time: a second Init without an UnInit in between ends here with false.
    if (SGetClientCore())
        return false;
    SClientCore* core = new (std::nothrow) SClientCore(m_Links);
    if (!core) {
        SClientLog(kLogClient, "Core new Failed");
        return false;
    }
    // Registered before its script environment is made, so that code run by CreateScriptEnv
    // already finds the core through SGetClientCore.
    SSetClientCore(core);
    return core->CreateScriptEnv();
}

bool SClientInterface::StartLogic(IAudioSystem* audio, void* host, SClientProgressFun progress, void* progressArg,
                                  SClientSecondFun second, int32_t phase, const char* text)
{
    // The pointers and callbacks are taken over here alone; a later call with phase 1 ignores
    // those arguments and works with what phase 0 stored.
    if (phase == 0 || phase == -1) {
        g_pAudio = audio;
        SSetClientAudioSystem(audio);
        g_pHost = host;
        g_Progress = progress;
        g_ProgressArg = progressArg;
        SSetStartupProgress(progress ? &ProgressTrampoline : nullptr, 0);
        SSetClientSecondFun(second);
        g_DeviceText = text ? text : "";
        if (!ConfigStep()) {
            SClientLog(kLogClient, "GlobalCfg Init Failed");
            return false;
        }
        if (!TransportStep()) {
            SClientLog(kLogClient, "NetWork Init Failed");
            return false;
        }
        if (!GlobalDataStep()) {
            SClientLog(kLogClient, "GlobalData Failed");
            return false;
        }
        CallProgress();
        if (phase == 0)
            return true;
        // Phase -1 falls through to the core start below in the same call.
        phase = 1;
    }
    if (phase == 1) {
        SClientCore* core = SGetClientCore();
        if (core && core->InitCore()) {
            // Set after InitCore succeeded; UnInit does nothing while it is 0.
            m_LogicStarted = 1;
            return true;
        }
        SClientLog(kLogClient, "InitCore Failed");
        return false;
    }
    return true;
}

const SClientUpperHooks& SClientInterface::Upper() const
{
    static const SClientUpperHooks s_None;
    // A default table replaces a missing one, so callers check the single hook and not the table.
    return m_Links.pUpper ? *m_Links.pUpper : s_None;
}

const SLogicGlobalData& SClientInterface::GlobalData() const
{
    static const SLogicGlobalData s_None;
    return m_Links.pGlobalData ? *m_Links.pGlobalData : s_None;
}

bool SClientInterface::ConfigStep()
{
    {
        SIniFile ini;
        if (ini.Load("./version.ini")) {
            g_Version.m_Major = IniUInt(ini, "MajorVersion");
            g_Version.m_Minor = IniUInt(ini, "MinorVersion");
            g_Version.m_Revision = IniUInt(ini, "RevisionVersion");
            g_Version.m_Build = IniUInt(ini, "BuildVersion");
        }
    }
    if (GlobalData().ResetStartTables)
        GlobalData().ResetStartTables();
    // A manager still registered means that the last configuration was not torn down; it is not
    // replaced.
    if (SGetLogicCfgMgr())
        return false;
    if (!m_Links.pCfgCreators) {
        SClientLog(kLogClient, "missing part: configuration creators");
        return false;
    }
    // A script environment for the loading alone: it is released below whether the load worked or
    // not. The failing returns above come before it exists.
    IScriptEnv* env = SCreateScriptEnv("CfgToolEnv");
    if (!env)
        return false;
    if (Upper().ClientCfgOpen)
        Upper().ClientCfgOpen(env->GetLuaState());
    SCfgLoadHooks hooks;
    // The registry reports through an output: the client channel's, its lines whole.
    static SLogChannelOutput s_CfgLog(kLogClient);
    hooks.pLog = &s_CfgLog;
    hooks.pfnTick = &CfgTickTrampoline;
    ILogicCfgMgr* mgr = SCreateLogicCfgMgr(hooks);
    // Registered before the lists load, so that code run during LoadAll can reach the manager
    // through SGetLogicCfgMgr.
    SSetLogicCfgMgr(mgr);
    bool ok = mgr && SRegisterClientCfgLists(mgr, *m_Links.pCfgCreators);
    if (ok) {
        CallProgress();
        // Runs between the registration of the lists and LoadAll, so whatever the script sets up
        // is in place when the tables are read.
        env->DoFile("./scripts/base/znv_logic_cfghook.lua");
        CallProgress();
        ok = mgr->LoadAll();
    }
    env->Release();
    return ok;
}

bool SClientInterface::TransportStep()
{
    SSetRecordLengthAny(131, 255);
    // A live transport is not replaced: the step fails until UnInit has released the old one.
    if (g_pTransport)
        return false;
    g_pTransport = SCreateClient();
    if (!g_pTransport) {
        SClientLog(kLogClient, "SCreateClient Init Failed");
        return false;
    }
    return g_pTransport->Init(kSendRing, kRecvRing, kSvrRecordMax, kSlotCount);
}

bool SClientInterface::GlobalDataStep()
{
    const SLogicGlobalData& data = GlobalData();
    // CreatePools is required and its absence fails the start, while ResetStartTables and
    // DestroyPools are optional.
    if (!data.CreatePools || !data.CreatePools(SGetTinyMode()))
        return false;
    return SCreateMapNavTable() != nullptr;
}

lua_State* SClientInterface::GetScriptEnv()
{
    // Null before Init has made the core and after UnInit has destroyed it.
    IScriptEnv* env = SGetClientCore() ? SGetClientCore()->GetScriptEnv() : nullptr;
    return env ? env->GetLuaState() : nullptr;
}

void SClientInterface::Update()
{
    if (SClientCore* core = SGetClientCore())
        core->Tick();
}

void SClientInterface::KeepAlive()
{
    SClientCore* core = SGetClientCore();
    if (!core)
        return;
    // No game tick here, unlike Update: the clock is refreshed, the receive time touched, and then
    // the link's own keep-alive runs.
    core->RefreshSecondsClock();
    core->m_Communication.TouchRecvTime();
    core->m_Communication.KeepAlive();
}

void SClientInterface::RefreshTime()
{
    if (SClientCore* core = SGetClientCore())
        core->RefreshSecondsClock();
}

int32_t SClientInterface::UnInit()
{
    // Also makes a second UnInit a no-op, since the flag is cleared at the end of the first.
    if (!m_LogicStarted)
        return 0;
    // The core goes first, while the pools, the navigation table, the transport and the
    // configuration it was started on still exist.
    if (SClientCore* core = SGetClientCore()) {
        core->ShutdownCore();
        delete core;
        SSetClientCore(nullptr);
    }
    if (g_pDbgSvr) {
        g_pDbgSvr->Release();
        g_pDbgSvr = nullptr;
    }
    if (GlobalData().DestroyPools)
        GlobalData().DestroyPools();
    SDestroyMapNavTable();
    if (g_pTransport) {
        g_pTransport->UnInit();
        g_pTransport->Release();
        g_pTransport = nullptr;
    }
    SResetRecordLengths();
    if (ILogicCfgMgr* mgr = SGetLogicCfgMgr()) {
        // Unloaded while still registered, then unregistered before the release, so
        // SGetLogicCfgMgr does not hand out a manager that may be gone.
        mgr->UnloadAll();
        SSetLogicCfgMgr(nullptr);
        mgr->Release();
    }
    // The math object belongs to the caller and may go away once the logic is down.
    if (g_pMathUtility) {
        g_pMathUtility->UnInit();
        g_pMathUtility = nullptr;
    }
    SSetClientGraphic(nullptr);
    m_LogicStarted = 0;
    return 0;
}

// The facade's power mode is the inactive switch: frames at least 75 ms apart while it is set.
void SClientInterface::SetInactive(int32_t flag)
{
    if (IGraphic* graphic = SGetClientGraphic())
        graphic->SetPowerMode(flag != 0 ? 1 : 0);
}

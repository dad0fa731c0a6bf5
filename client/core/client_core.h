// The client core object: the script environment "Client", the logic world, the game connection,
// the configuration data, the time triggers, the statistics, the LZO compressor and the seconds
// clock, with the flows that take the player out of the game world.
#pragma once

#include <cstdint>
#include <memory>

#include "base/ef_stat.h"
#include "base/time_trigger.h"
#include "client/core/client_cfg_data.h"
#include "client/core/client_communication.h"
#include "client/core/client_graphic.h"
#include "client/core/logic_world.h"
#include "script/script_env.h"

struct lua_State;
class SMLZOCompressor;

// What the core needs of the binding packages above it: the "bindings" entry of the logic world's
// table. Without them (no world, or a module-less world whose table lacks them) the packages fail
// to open ("client_all_open Failed").
struct SClientUpperHooks {
    // Opens the whole "Client" package in the state; 1 on success.
    int (*ClientAllOpen)(lua_State* L) = nullptr;
    // Opens the configuration helper package of "CfgToolEnv".
    int (*ClientCfgOpen)(lua_State* L) = nullptr;
};
// What the start phases and the core need of the logic modules: the pools of the global data
// step, the NPC start table and the player's server time; the "global data" entry of the logic
// world's table, filled by the logic layer that makes the world's modules. Without it (no world,
// or a module-less world whose table lacks it) the global data step fails.
struct SLogicGlobalData {
    // Resets the NPC subsystem's start table.
    void (*ResetStartTables)() = nullptr;
    // Creates the game object pools and the subsystem pools; false at the first failure.
    bool (*CreatePools)(int32_t variant) = nullptr;
    // Writes the leak lines and destroys every pool.
    void (*DestroyPools)() = nullptr;
    // The server's time in epoch seconds as the player module keeps it.
    uint32_t (*SvrUnixTimeStamp)() = nullptr;
};
// The current world's; every hook empty where there is none.
const SLogicGlobalData& SGetLogicGlobalData();

// Writes each non-empty piece of script output as one line to the client log.
class SClientScriptLoger : public IScriptPrinter {
public:
    void Print(const char* text) override;
};

// Main thread only. One per process; the client interface creates it.
class SClientCore {
public:
    // links: what the logic world is built from (kept by reference).
    explicit SClientCore(const SLogicWorldLinks& links);
    // A core whose world's modules its maker registers (tests, tools).
    SClientCore(const SLogicWorldLinks& links, SClientLogicWorld::SNoModules);
    ~SClientCore();
    SClientCore(const SClientCore&) = delete;
    SClientCore& operator=(const SClientCore&) = delete;

    bool CreateScriptEnv();
    // Phase 1 of the start-up.
    bool InitCore();
    void Tick();
    void NetTick();
    void ExitGame(int32_t disconnectEvent);
    void SExit(int32_t mode);
    void SExcExit(int32_t disconnectEvent) { ExitGame(disconnectEvent); }
    void SExit2Rolelist();
    void SExc2Rolelist();
    void ShutdownCore();

    IScriptEnv* GetScriptEnv() const { return m_pScriptEnv; }
    SClientLogicWorld& GetWorld() { return m_World; }
    SClientCfgData& GetCfgData() { return m_CfgData; }
    STimeTriggerMgr& GetTimeTrigger() { return m_TimeTrigger; }
    SEFStatMgr& GetStat() { return m_Stat; }
    uint32_t GetSecondsClock() const { return m_SecondsClock; }
    void RefreshSecondsClock();
    int32_t GetExitWaiting() const { return m_ExitWaiting; }
    bool IsShuttingDown() const { return m_ShuttingDown != 0; }
    bool IsStarted() const { return m_Started != 0; }

    SClientCommunication m_Communication;

private:
    void RaiseEvent(const char* table, const char* name);
    bool CallLogicEnv(const char* name);

    std::unique_ptr<SMLZOCompressor> m_pCompressor;
    IScriptEnv* m_pScriptEnv = nullptr;
    SClientLogicWorld m_World;
    SClientCfgData m_CfgData;
    uint32_t m_SecondsClock = 0;
    uint32_t m_CreateTime;
    STimeTriggerMgr m_TimeTrigger;
    SEFStatMgr m_Stat;
    int32_t m_ExitWaiting = 0;
    int32_t m_ShuttingDown = 0;
    int32_t m_Started = 0;
    SClientScriptLoger m_Printer;
};

// The one client core, or null; set by the client interface when it creates the core.
SClientCore* SGetClientCore();
void SSetClientCore(SClientCore* core);
// One pass of the core's network polling, for game logic that waits on the server; nothing
// without a core. Main thread only.
void SClientNetTick();

// SGetClientScriptEnv (client/core/client_graphic.h) answers the core's environment "Client": the
// core sets it when it creates the environment and clears it when it releases it.
uint32_t SUnixTimeStamp();
// The server's time as the player module keeps it (global data hook); 0 without one.
uint32_t SSvrUnixTimeStamp();
// Runs the text in the environment "Client"; false without a core or environment.
bool SSDo(const char* text);
int32_t SIsCoreExiting();

void SExit(int32_t mode);
void SExcExit(int32_t disconnectEvent);
void SExit2Rolelist();
void SExc2Rolelist();

// Forward to the core's time triggers; false or nothing without a core.
bool SRegTimeTrigger(uint32_t rate, STimeTriggerFunc fn, void* userData, STimeTriggerIdleFunc idle = nullptr);
void SResetTimeTrigger(uint32_t rate, STimeTriggerFunc fn);
void SChgTimeScale(float scale, int32_t durationMs);
bool SRegScriptCallback(const char* text, uint32_t rate);

// The client interface: the one entry through which the application shell creates, starts in two
// phases, ticks and keeps alive the game client.
#pragma once

#include <atomic>
#include <cstdint>

#include "client/core/logic_links.h"
#include "client/core/logic_random.h"
#include "engine/core/object.h"

class IGraphic;
class IAudioSystem;
class IClient;
class IScriptRemoteDbgSvr;
class SLogicMath;
struct lua_State;

// Called during long start-up work with its argument; the result is not used.
typedef int (*SClientProgressFun)(void* arg);

// Main thread only.
class IClientInterface : public IZenvor {
public:
    virtual bool Init(IGraphic* graphic, SLogicMath* math) = 0;
    // phase 0 (or -1: 0 then 1) builds the configuration, transport and global data; phase 1
    // starts the client core; other phases do nothing.
    virtual bool StartLogic(IAudioSystem* audio, void* host, SClientProgressFun progress, void* progressArg,
                            SClientSecondFun second, int32_t phase, const char* text) = 0;
    virtual lua_State* GetScriptEnv() = 0;
    virtual void Update() = 0;
    virtual void KeepAlive() = 0;
    virtual void RefreshTime() = 0;
    virtual int32_t UnInit() = 0;
    virtual void SetInactive(int32_t flag) = 0;

protected:
    ~IClientInterface() = default;
};

class SClientInterface final : public IClientInterface {
public:
    // Keeps the table by reference: it outlives the client.
    explicit SClientInterface(const SLogicWorldLinks& links) : m_Links(links) {}
    int AddRef() override;
    int Release() override;
    int GetRef() const override;
    bool Init(IGraphic* graphic, SLogicMath* math) override;
    bool StartLogic(IAudioSystem* audio, void* host, SClientProgressFun progress, void* progressArg,
                    SClientSecondFun second, int32_t phase, const char* text) override;
    lua_State* GetScriptEnv() override;
    void Update() override;
    void KeepAlive() override;
    void RefreshTime() override;
    int32_t UnInit() override;
    void SetInactive(int32_t flag) override;

    bool IsLogicStarted() const { return m_LogicStarted != 0; }

private:
    ~SClientInterface() = default;
    bool CreateCore();
    bool ConfigStep();
    bool TransportStep();
    bool GlobalDataStep();
    // The layers above, from the table the client was made with: its world is not made yet in the
    // first steps and gone when UnInit destroys the global data.
    const SClientUpperHooks& Upper() const;
    const SLogicGlobalData& GlobalData() const;

    const SLogicWorldLinks& m_Links;
    std::atomic<int32_t> m_Ref{1};
    int32_t m_LogicStarted = 0;
};

// The client whose logic world is built from the links table (kept by reference).
IClientInterface* SCreateClientInterface(const SLogicWorldLinks& links);

// Client version read from "./version.ini" at phase 0.
struct SClientVersion {
    uint32_t m_Major = 0, m_Minor = 0, m_Revision = 0, m_Build = 0;
};
const SClientVersion& SGetClientVersion();
class INavigation;

// Start-up values kept for the client.
IClient* SGetClientTransport();
// The navigation cache: one world per map template (entry id - 1, 1000 entries), filled by the
// logic maps, never replaced; each entry is released at teardown. Null before the global data step.
INavigation** SGetMapNavTable();
// Made by the global data step (all null), released entry by entry at teardown.
INavigation** SCreateMapNavTable();
void SDestroyMapNavTable();
enum { MAP_NAV_TABLE_SIZE = 1000 };


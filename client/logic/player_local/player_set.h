// The SPlayerSet game logic module (categories 4-22): creates and destroys the one local player,
// publishes it to the scripts as "Me", keeps the server's clock and eight data versions, runs the
// player's once-a-second tick and applies the server's player messages.
#pragma once

#include <cstdint>
#include <map>

#include "client/core/logic_module.h"

class SPlayer;
class SNpc;
class INpcPlayerLink;

// The characters' link to the local player, for the logic world's table.
INpcPlayerLink* SLogicNpcPlayerLink();

// Main thread only.
class SPlayerSet : public IClientLogicModule {
public:
    enum { DATA_VERSIONS = 8, FIRST_CATEGORY = 4, LAST_CATEGORY = 22 };

    SPlayerSet();
    ~SPlayerSet() override;

    bool Init() override;
    // Takes the player's character hooks away again.
    void Unit() override;
    // Records 4..22, decoded by their layouts.
    const SRecordSchema* GetRecordSchema() const override;
    void ProcessRecord(const SRecordValues& v) override;
    void OnExit() override;

    // False for id 0, an empty name, a known id or a full pool. feel: 33 bytes or null.
    bool Create(uint32_t id, const char* name, const uint8_t* feel);
    void Destroy(int32_t index);
    int32_t FindPlayerIdx(uint32_t id) const;
    SPlayer* FindPlayer(uint32_t id) const;
    SPlayer* FindPlayerByName(const char* name) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_Players.size()); }
    int32_t BeginInterator();
    int32_t NextIterator();

    // Data version i (0..7); 0 outside.
    int32_t GetCurDataVersion(int32_t i) const { return i >= 0 && i < DATA_VERSIONS ? m_DataVersions[i] : 0; }
    // The server's clock in unix seconds, the local clock before the first role-enter message.
    uint32_t GetSvrUnixTimeStamp() const;
    uint32_t GetSvrTime() const { return m_SvrTime; }
    int32_t GetCommonCDTime(int32_t, int32_t) const { return 0; }
    bool ReloadScripts();
    // Sets the character's base compound attributes from its level row.
    static void ApplyPlayerBaseAttr(SNpc* npc);

    void TimeTrigger1FPSInvoker();

private:
    typedef void (SPlayerSet::*Handler)(const SRecordValues& v);
    static const Handler s_Handlers[LAST_CATEGORY - FIRST_CATEGORY + 1];

    void ClearServerState();
    void SetMe(SPlayer* player);
    void CallSelf(const char* function);

    void OnRoleEnter(const SRecordValues& v);
    void OnDataVersions(const SRecordValues& v);
    void OnSyncInfo(const SRecordValues& v);
    void OnExp(const SRecordValues& v);
    void OnFatigue(const SRecordValues& v);
    void OnNothing(const SRecordValues&) {}
    void OnAccountResult(const SRecordValues& v);
    void OnExchange(const SRecordValues& v);
    void OnEnterMap(const SRecordValues& v);
    void OnTimerUpdate(const SRecordValues& v);
    void OnClearWorld(const SRecordValues& v);
    void OnDelayedAction(const SRecordValues& v);
    void OnScoreRank(const SRecordValues& v);
    void OnScorePercent(const SRecordValues& v);
    void OnAttr(const SRecordValues& v);
    void OnShortcuts(const SRecordValues& v);
    void OnDialogTarget(const SRecordValues& v);
    void OnWorldGifts(const SRecordValues& v);
    void OnStartGame(const SRecordValues& v);

    std::map<uint32_t, int32_t> m_Players;
    std::map<uint32_t, int32_t>::iterator m_Cursor;
    uint32_t m_SvrTime = 0;
    uint32_t m_SvrTimeStamp = 0;
    int32_t m_DataVersions[DATA_VERSIONS] = {};
};

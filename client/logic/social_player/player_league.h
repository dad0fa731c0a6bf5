// The local player's league part: whether the player is in a league, its position and the
// positions' rights, and the league title over the player's character.
#pragma once

#include <cstdint>

class SNpc;
struct SLeagueObj;

// What the league part needs from the layers above it: the logic world's "league hooks". Any hook
// may be null.
struct SPlayerLeagueHooks {
    // The league module's league object.
    SLeagueObj* (*LeagueObj)() = nullptr;
    // The character of the live player at that pool index, or null.
    SNpc* (*OwnerNpc)(int32_t owner) = nullptr;
    // The league chat channel comes and goes with the membership.
    void (*AddChannel)(uint32_t channel) = nullptr;
    void (*RmvChannel)(uint32_t channel) = nullptr;
    // The player's info sync hands the chat module its value; the chat module then rebuilds its
    // channel list.
    void (*SyncChatChannels)(int32_t value) = nullptr;
};

// Main thread only, like the player.
class SPlayerLeague {
public:
    enum : int32_t {
        LEAGUE_CHANNEL = 7,
        POSITION_NUM = 5,
        EVENT_KIND_NUM = 16,
        TITLE_LEADER_STRING = 2847,
        TITLE_STRING = 2846,
    };

    // Binds the owner and the league object; outside any league, position -1.
    void Init(int32_t owner);
    // Unbinds the league object (the player goes away).
    void Reset();
    int32_t GetOwner() const { return m_Owner; }

    void EnterLeague(uint32_t flag);
    void LeaveLeague();
    void SetPosPower(int32_t pos, int32_t power);
    void SetPosition(int32_t pos) { m_Position = pos; }
    void RefreshTitle(bool show);
    // A league event of the server (kind 0..15; others are ignored).
    void OnEvent(uint32_t kind, int32_t value);
    // The league state dropped to 0 (the league module's state rule).
    void OnStateDropped();

    bool IsInLeague() const { return m_InLeague != 0; }
    uint32_t GetInLeague() const { return m_InLeague; }
    int32_t GetSecondFlag() const { return m_SecondFlag; }
    int32_t GetThirdFlag() const { return m_ThirdFlag; }
    int32_t GetPosition() const { return m_Position; }
    // Rights of position 0..4; 0 outside.
    int32_t GetPosPower(int32_t pos) const;
    // Rights of the player's own position; 0 without one.
    int32_t GetMyPower() const { return GetPosPower(m_Position); }
    const SLeagueObj* GetLeagueObj() const { return m_LeagueObj; }

private:
    void ResetValues();

    uint32_t m_InLeague = 0;
    int32_t m_SecondFlag = 0;
    int32_t m_ThirdFlag = 0;
    int32_t m_PosPowers[POSITION_NUM] = {};
    int32_t m_Owner = -1;
    SLeagueObj* m_LeagueObj = nullptr;
    int32_t m_Position = -1;
    int32_t m_Further[2] = {};
    int32_t m_LastValue = -1;
};

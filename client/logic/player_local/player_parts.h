// The local player's small parts: experience, fatigue, the shortcut bar, the god viewer,
// invitation answers, the battle part and the creature viewer. Each holds its owner's pool index
// and reaches the player through the player pool, never through a pointer.
#pragma once

#include <cstdint>

#include "base/int_range.h"
#include "client/core/c2s_rpc.h"
#include "client/core/client_graphic.h"
#include "script/script_call.h"

class SPlayer;
class SRecordValues;

// The valid player of a pool index, or null.
SPlayer* SGetPlayerByIndex(int32_t index);

// Calls "OnPlayerEvent.<function>" with the arguments; nothing without the function.
template <class... A>
void SRaisePlayerEvent(const char* function, const A&... args)
{
    SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath("OnPlayerEvent", function), false, nullptr, 0, args...);
}

// Sends a named call with its values (ensure: the reliable queue); true when queued or sent.
template <class... A>
bool SPlayerRequest(bool ensure, const char* function, const A&... values)
{
    SC2SRPCCallerDef call(function);
    if (!call.PushVal(values...))
        return false;
    return call.DoCall(ensure, 10000, true);
}
inline bool SPlayerRequest(bool ensure, const char* function)
{
    SC2SRPCCallerDef call(function);
    return call.DoCall(ensure, 10000, true);
}

// Main thread only, like the player.
class SPlayerExp {
public:
    void Init(int32_t owner);
    void Reset() { m_Owner = -1; }

    // The experience a level asks for, by the owner's level tables; 0 without the row.
    int64_t GetLvMaxExp() const;
    int64_t GetSelLvMaxExp(int32_t level) const;
    // The next level's row exists and the level is below the maximum.
    bool IsLvAvailable() const;
    // The smaller of the level table's row count and "player_max_lv".
    int32_t GetMaxLv() const;
    int64_t GetExp() const { return m_Exp; }
    void SetExp(int64_t exp) { m_Exp = exp; }
    bool CanLevelUp() const;

    int32_t GetHistroy() const { return m_History; }
    int32_t GetHistryRank() const { return m_HistoryRank; }
    int32_t GetMaxHistryRank() const { return 0; }
    int32_t GetHistroySkillCntLimit() const { return 0; }
    int32_t GetHistroyCreatureLvLimit() const { return 0; }
    int32_t GetHistroyBodyVal() const { return 0; }
    int32_t GetHistroyStrengthVal() const { return 0; }
    int32_t GetHistroyIntelligenceVal() const { return 0; }
    int32_t GetHistroyEnduranceVal() const { return 0; }
    int32_t GetHistroySpiritVal() const { return 0; }
    int32_t GetHistroyUpLimit() const { return 0; }
    bool CanHistroyRankup() const { return false; }
    void ReqHistroyRankup() {}

private:
    // Level, profession and level table of the owner; false without a character.
    bool OwnerLevel(int32_t& level, int32_t& prof, int32_t& sub) const;

    int64_t m_Exp = 0;
    int32_t m_History = 0;
    int32_t m_HistoryRank = 1;
    int32_t m_Owner = -1;
};

class SPlayerFatigue {
public:
    void Init(int32_t owner);
    void Reset() { m_Owner = -1; }

    void SetFatigue(int32_t fatigue);
    // Category 8: fatigue, purchases made today and the recovery wait time.
    void OnFatigueSync(const SRecordValues& v);
    int32_t GetFatigue() const { return m_Fatigue; }
    int32_t GetTotal() const { return m_Fatigue > 0 ? m_Fatigue : 0; }
    // The level's fatigue limit plus the extra limit; 0 without a valid owner.
    int32_t GetCurGiveLimit() const;
    int32_t GetBuyLimit() const { return GetCurGiveLimit(); }
    // Scripts change the extra limit by any number: it saturates.
    void ModDeltaLimit(int32_t delta) { m_ExtraLimit = SSaturatedAdd(m_ExtraLimit, delta); }
    int32_t GetBuyedTimes() const { return m_Buyed; }
    void SetBuyedTimes(int32_t n) { m_Buyed = n; }
    int32_t GetLeftBuyTimes() const;
    // The price of the next purchase of the day; the last row beyond the table.
    int32_t Price() const;
    void Buy();

private:
    int32_t m_Owner = -1;
    int32_t m_Buyed = 0;
    int32_t m_ExtraLimit = 0;
    int32_t m_Fatigue = 0;
};

class SPlayerShortCut {
public:
    enum { SLOTS = 56, VALUES = 4, ENTRY_BYTES = 9, SYNC_BYTES = 1 + SLOTS * ENTRY_BYTES };

    void Init(int32_t owner) { m_Owner = owner; }
    void Reset() {}

    // Slots 0..55; others change nothing and send nothing.
    void SetShortCut(int32_t slot, int32_t type, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    void ClearShortcut(int32_t slot);
    int32_t GetShortcutCnt() const { return SLOTS; }
    int32_t GetShortcutType(int32_t slot) const;
    int32_t GetShortcutId(int32_t slot, int32_t j) const;
    // Category 19: every slot is replaced and reported, also the empty ones.
    void OnShortcutSync(const SRecordValues& v);

private:
    struct SSlot {
        int32_t m_Type;
        int32_t m_Value[VALUES];
    };
    SSlot m_Slots[SLOTS] = {};
    int32_t m_Owner = -1;
};

class SPlayerGodViewer {
public:
    void Init(int32_t owner);
    void Reset();

    // The camera watches the character of that id from the next tick on; the player's own
    // character is hidden meanwhile.
    void Focus(int32_t id);
    // Ends the watch: the role is seen again and the camera goes back to the map's view of it.
    void StopView();
    void TimeTrigger1FPS();
    bool IsActive() const { return m_Active != 0; }
    int32_t GetViewedIndex() const { return m_Index; }

private:
    // Shows the role again and forgets the watch; answers whether one was active.
    bool EndView();

    int32_t m_Active = 0;
    int32_t m_Id = 0;
    int32_t m_Index = 0;
    int32_t m_Owner = -1;
};

class SPlayerComInvite {
public:
    void Init(int32_t owner) { m_Owner = owner; }
    void Reset() {}
    void ReqRespons(uint32_t a, uint32_t b, uint32_t c);

private:
    int32_t m_Owner = -1;
};

class SPlayerBattleMan {
public:
    void Init(int32_t owner) { m_Owner = owner; }
    void Reset() { m_Owner = -1; }

private:
    int32_t m_Owner = -1;
};

// Requests to view another player's companion creature; sent only while a local player exists.
class SPlayerCreatureViewer {
public:
    void Init(int32_t owner) { m_Owner = owner; }
    void Reset() {}
    void ReqViewCreatureById(uint32_t playerId, uint32_t creatureId);
    void ReqViewCreatureByName(const char* name, uint32_t creatureId);
    void ReqViewCreatureByUUID(const char* uuid, const char* text);

private:
    int32_t m_Owner = -1;
};

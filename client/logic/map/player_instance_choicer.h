// SPlayerInstanceChoicer: the local player's part for instances. It keeps what the server reports
// of each instance level and group, the last clear's reward and the friends who can assist; it
// holds the instance-choice screen's selection, answers whether an instance may be entered and
// sends the instance requests. A member of the player, holding its pool index.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "client/logic/player/def_player_rwder.h"

class SRecordValues;
struct SRecordSchema;

// One friend who can assist; its 45-byte layout is also the wire layout of the clear message.
struct SAssistInfo {
    enum { WIRE_SIZE = 45, NAME_SIZE = 17 };
    int32_t Kind = 0;  // the list kind it arrived under
    int32_t Prof = 0;
    int32_t SkillID = 0;
    int32_t CombatVal = 0;
    int32_t FriendPoint = 0;
    int32_t AssistTimes = 0;
    int32_t bStranger = 0;
    char PlayerName[NAME_SIZE] = {};
};

struct SInstanceTemplateKey {
    uint32_t m_Map = 0;
    int32_t m_Level = 0;
    bool operator<(const SInstanceTemplateKey& o) const
    {
        return m_Map != o.m_Map ? m_Map < o.m_Map : m_Level < o.m_Level;
    }
};

// Main thread only, like the player.
class SPlayerInstanceChoicer {
public:
    enum { MESSAGES = 5, CLEAR_BLOCK = 4 + SDefPlayerRwder::IMAGE_SIZE };
    struct SInsRec {
        uint32_t m_DayCmpTimes = 0;
        uint8_t m_StarLv = 0;
        uint32_t m_TotalCmpTimes = 0;
        uint32_t m_DayBuyTimes = 0;
    };
    struct SGroupRec {
        uint16_t m_RwdFlag = 0;
        uint8_t m_Open = 0;
        uint16_t m_HeroResetTimes = 0;
    };

    void Init(int32_t playerIndex);
    void Reset();

    // A raw record of category 127 is decoded by the instance layouts, or refused with the line.
    void ProcessSvrMsg(const uint8_t* msg, uint32_t length);
    void ProcessRecord(const SRecordValues& v);

    int32_t GetPlayerIndex() const { return m_PlayerIndex; }

    // --- the choice screen ---
    bool CanChoice() const;
    void Open(uint32_t group);
    void Close();
    uint32_t GetCurSelGroup() const { return m_CurGroup; }
    // The chosen instance group; 0 none.
    uint32_t GetCurGroup() const { return m_CurGroup; }
    int32_t GetCurSelIdx() const { return m_CurSelIdx; }
    int32_t GetCurSelLv() const { return m_CurSelLv; }
    int32_t GetCurSelMode() const { return m_CurSelMode; }
    int32_t RecommendSelIdx() const { return 0; }
    int32_t GetChooseTime() const { return 0; }
    bool SelInstance(int32_t index);
    bool SelLv(int32_t level);
    bool SelMode(int32_t mode);
    void OnFailedCond(int32_t a, uint32_t b);

    // --- records ---
    bool HasEntered(uint32_t map, int32_t level) const;
    uint32_t GetStarLv(uint32_t map, int32_t level) const;
    uint32_t GetDayCmpTimes(uint32_t map, int32_t level) const;
    uint32_t GetTotalCmpTimes(uint32_t map, int32_t level) const;
    uint32_t GetDayBuyTimes(uint32_t map, int32_t level) const;
    int32_t GetEnterTimesLimit(uint32_t map, int32_t level) const;
    int32_t GetAvalbleTimes(uint32_t map, int32_t level) const;
    // 0 when the instance may be entered, else a non-zero code.
    int32_t CanEnter(uint32_t group, int32_t sub, int32_t level) const;
    int32_t GetFaildEnterCondMapId(uint32_t, int32_t) const { return 0; }
    int32_t GetFailedEnterCondLv(uint32_t, int32_t) const { return 0; }

    void RestartGetRelatedTask(uint32_t group, int32_t sub);
    uint32_t IterGetRelatedTask();
    int32_t GetRelatedTaskCnt() const { return static_cast<int32_t>(m_RelatedTasks.size()); }

    void MarkCanEnter(int32_t map) { m_MarkedMaps.insert(map); }
    void OnCanEnters() { m_MarkedMaps.clear(); }
    const std::set<int32_t>& GetMarkedMaps() const { return m_MarkedMaps; }
    void RestartIterChoiceMap();
    int32_t NextIterChoiceMap();

    SDefPlayerRwder* GetInstClearReward() { return &m_ClearRwd; }
    int32_t GetInstClearTotalScore() const { return m_ClearScore; }

    bool ChkHasGotStarReward(uint32_t group, int32_t kind) const;
    uint32_t GetGroupRwdFlag(uint32_t group) const;
    uint32_t ChkGroupIsOpen(uint32_t group) const;
    uint32_t GetHeroGroupResetTimes(uint32_t group) const;

    // --- friends who assist ---
    void BeginFrdAssistIter();
    // The next entry of the current list kind, or null at the end.
    const SAssistInfo* NextFrdAssistIter();
    void RemoveFrdAssist(const char* name);
    uint32_t GetAssistKind() const { return m_AssistKind; }
    size_t GetAssistCount() const { return m_Assists.size(); }
    int32_t GetSelfFrdPoint() const;
    static int32_t GetTemplateFrdPoint(int32_t relation);

    // --- requests ---
    void ReqSelLv(int32_t level);
    void ReqSelMode(int32_t mode);
    void ReqSelInstance(int32_t index);
    void ReqClose();
    void ReqEnter();
    void ReqCanEnter();
    void ReCreateInst();
    void ReqInstCooperate(uint32_t value);
    void ReqGetStarReward(uint32_t group, int32_t kind);
    void ReqEnterInstance(uint32_t group, int32_t sub, int32_t level, const char* text = "");
    void ReqAbandon();

private:
    void OnLevelRecord(const SRecordValues& v);
    void OnGroupRecord(const SRecordValues& v);
    void OnClearGift(const SRecordValues& v);
    void OnAssistList(const SRecordValues& v);
    void OnAssistEntry(const SRecordValues& v);
    const SInsRec* FindRec(uint32_t map, int32_t level) const;
    const SGroupRec* FindGroup(uint32_t group) const;
    bool OwnerValid() const;

    int32_t m_PlayerIndex = -1;
    uint32_t m_CurGroup = 0;
    int32_t m_CurSelIdx = -1;
    int32_t m_CurSelLv = 0;
    int32_t m_CurSelMode = 0;
    std::map<SInstanceTemplateKey, SInsRec> m_InsRecs;
    std::map<uint32_t, SGroupRec> m_GroupRecs;
    std::vector<uint32_t> m_RelatedTasks;
    size_t m_RelatedCursor = 0;
    std::set<int32_t> m_MarkedMaps;
    bool m_ChoiceMapStarted = false;
    int32_t m_ChoiceMapLast = 0;
    int32_t m_ClearScore = 0;
    SDefPlayerRwder m_ClearRwd;
    uint32_t m_AssistKind = 0;
    std::map<std::string, SAssistInfo> m_Assists;
    // The walk remembers the last name it gave, so entries removed meanwhile cannot break it.
    bool m_AssistIterStarted = false;
    bool m_AssistIterDone = true;
    std::string m_AssistLast;
};

// The instance records of category 127 (the map module's, handed to the chooser).
const SRecordSchema& SGetInstanceRecordSchema();

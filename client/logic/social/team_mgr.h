// The SClientTeamMgr game logic module (category 116): the player's team members, its own role
// and sub-groups, and the team and player search results.
#pragma once

#include <cstdint>
#include <map>

#include "client/core/logic_module.h"
#include "client/core/record_schema.h"

class SNpc;

// One team member as the client knows it.
struct SClientTeamMemberInfo {
    uint32_t PlayerId = 0;
    int32_t Level = 0;
    int32_t Prof = 0;
    int32_t Sex = 0;
    int32_t Attr = 0;
    char Name[17] = {};
    int32_t Role = 0;  // 2: captain
    int32_t LifePercent = 100;
    int32_t ManaPercent = 100;
    int32_t MapId = 0;
    int32_t MapLine = 0;  // 0 on an instance map
    int32_t PosX = -1;
    int32_t PosY = -1;
    int32_t PosZ = -1;
    int32_t State = 0;
    int32_t Param0 = -1;
    int32_t Param1 = -1;
    int32_t Param2 = 0;
    uint8_t Flags = 0;  // bit 0: follows the captain's line
    int32_t GroupId = 0;
    int32_t MarkIdx = 0;  // 1..5: a body effect on the member's character
};

struct SClientTeamSearchRet {
    uint32_t TeamKey = 0;
    int32_t A = 0;
    uint32_t B = 0;
    int32_t C = 0;
    uint32_t Zero = 0;
    char Text[64] = {};
    int32_t D = 0;
    int32_t E = 0;
    int32_t F = 0;
    int32_t G = 0;
    uint8_t ZeroByte = 0;
};

struct SClientTeamSearchDetailRet {
    char Name[17] = {};
    int32_t Value = 0;
    int32_t High = 0;
    int32_t Captain = 0;
};

struct SClientPlayerSearchRet {
    char Name[17] = {};
    int32_t A = 0;
    int32_t B = 0;
    char Name2[17] = {};
    uint32_t C = 0;
    uint32_t Rest[4] = {};
};

struct SClientTeamSearchMemInfoRet {
    uint32_t PlayerId = 0;
    int32_t Captain = 0;
};

// Main thread only.
class SClientTeamMgr : public IClientLogicModule {
public:
    enum { SUB_ID_COUNT = 12, MEMBER_ENTRY = 26, ROLE_CAPTAIN = 2 };
    typedef std::map<uint32_t, SClientTeamMemberInfo> MemberMap;

    bool Init() override;
    void Unit() override {}
    uint32_t GetMemUsed(std::ostringstream& out) override;
    const SRecordSchema* GetRecordSchema() const override;
    void ProcessRecord(const SRecordValues& v) override;
    void OnExit() override;

    SClientTeamMemberInfo* FindMember(uint32_t playerId);
    // The n-th member's character template and pool index (template from sex and profession and
    // index -1 when its character is unknown); 0 with template 0 and index -1 past the end.
    int32_t GetMemberNpcByIdx(int32_t n, int32_t* templateId, int32_t* index);
    // The character module's calls about team members' characters.
    void OnMembCome(SNpc* npc);
    void OnMembLeave(SNpc* npc);
    void OnMembMove(SNpc* npc);

    // Every 300 ms: the members whose characters are known take the characters' values.
    void Refresh();

    const MemberMap& GetMembers() const { return m_Members; }
    int32_t GetRole() const { return m_Role; }
    int32_t GetBigTeam() const { return m_BigTeam; }
    int32_t GetTeamParamA() const { return m_TeamParamA; }
    int32_t GetTeamParamB() const { return m_TeamParamB; }
    int32_t GetMinLevel() const { return m_MinLevel; }
    int32_t GetAvgLevel() const { return m_AvgLevel; }
    // The local player's own record's group; 0 without a local player, team or own record.
    int32_t OwnGroup() const;

    // The body effect of a mark, 0 for none.
    static int32_t MarkEffect(int32_t markIdx);

    int32_t m_Role = 0;

private:
    typedef void (SClientTeamMgr::*Handler)(const SRecordValues& v);

    void AddSteps(const SClientTeamMemberInfo& m, int32_t kind);
    void UpdateSteps(const SClientTeamMemberInfo& m);
    void GroupChangeSteps(const SClientTeamMemberInfo& m, int32_t oldGroup);
    void JoinSteps();
    void FollowCaptainLine();
    void Recompute();

    void OnMemberJoined(const SRecordValues& v);
    void OnSelfJoined(const SRecordValues& v);
    void OnMemberState(const SRecordValues& v);
    void OnTeamGamble(const SRecordValues& v);
    void OnTeamItem(const SRecordValues& v);
    // A temporary item from the record, handed to the script function at path.
    void RaiseItemEvent(const char* path, const SRecordValues& v);
    void OnGroupChanged(const SRecordValues& v);
    void OnInfoEdited(const SRecordValues& v);
    void OnTeamSearch(const SRecordValues& v);
    void OnDetailSearch(const SRecordValues& v);
    void OnPlayerSearch(const SRecordValues& v);
    void OnMemberList(const SRecordValues& v);
    void OnSpecialSearch(const SRecordValues& v);

    static void TimeTrigger3FPSInvoker(void* self);
    static const Handler s_Handlers[SUB_ID_COUNT];

    MemberMap m_Members;
    MemberMap::iterator m_MemberItr = m_Members.end();
    int32_t m_BigTeam = 0;
    int32_t m_TeamParamA = 0;
    int32_t m_TeamParamB = 2;
    int32_t m_MinLevel = 0x7FFFFFFF;
    int32_t m_AvgLevel = 0;
};

// The local player's friend list: friend groups and friend entries, every change checked with a
// numeric result code (0 for success).
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

// A friend's unique identifier as the server names it: 33 bytes, copied whole.
struct SLUUID {
    uint8_t m_Bytes[33] = {};
};
static_assert(sizeof(SLUUID) == 33, "SLUUID is 33 bytes");

// The part of a friend entry that scripts read.
struct SFriendRtInfo {
    uint32_t Online = 0;
    int32_t Prof = 0;
    int32_t Level = 0;
    uint8_t HeadFigure = 0;
    int32_t VipLv = 0;
    uint32_t MapTeamplateId = 0;
    uint32_t AppellationId = 0;
    uint32_t AppendRelation = 0;
    uint32_t IsBusy = 0;
    uint32_t IsContacter = 0;
    uint32_t LstPlayTime = 0;
    uint16_t TBowlCnt = 0;
    uint32_t Reserved[2] = {0, 0};
    uint16_t GivFatiCnt = 0;
    uint32_t CanRecFati = 0;
    uint32_t bRecFati = 0;
    uint32_t bRecedFati = 0;
    SLUUID FriendListUUID;
};

struct SFriendInfo {
    SFriendRtInfo Rt;
    uint32_t Blocked = 0;  // 1 while the entry is in group 2
    uint32_t GroupId = 0;
};

struct SFriendGroup {
    std::list<std::string> Members;  // insertion order
    uint32_t GroupId = 0;
    std::string Name;  // at most 10 characters
};

// Main thread only.
class SPlayerFriends {
public:
    enum { GROUP_FRIENDS = 1, GROUP_BLOCKED = 2, GROUP_RECENT = 3, GROUP_NAME_MAX = 10, MAX_GROUPS = 5 };

    SPlayerFriends();
    virtual ~SPlayerFriends() = default;

    virtual int32_t CanCreateGroup(const char* name);
    // id 0 asks for a new id.
    virtual int32_t CreateGroup(const char* name, uint32_t* outId, uint32_t id);
    virtual int32_t CanDestroyGroup(uint32_t id);
    virtual int32_t DestroyGroup(uint32_t id);
    virtual int32_t CanAddFriend(const char* name, uint32_t group);
    virtual int32_t AddFriend(const char* name, uint32_t group, int32_t* outExisted, const SFriendRtInfo* info);
    virtual int32_t ChgGroup(const char* name, uint32_t group);
    virtual int32_t CanRenameGroup(uint32_t id, const char* name);
    virtual int32_t RenameGroup(uint32_t id, const char* name);
    virtual int32_t CanRemoveFriend(const char* name);
    virtual int32_t RemoveFriend(const char* name);
    virtual int32_t CheckEntryA(const char* name);
    virtual int32_t CheckEntryB(const char* name);
    virtual int32_t CheckEntryC(const char* name);

    // None for an empty name.
    SFriendInfo* FindFriend(const char* name);
    // Whether chat from this name is refused.
    bool IsChatBlocked(const char* name);
    bool IsAppendRelation(const char* name, uint32_t mask);
    SFriendGroup* FindGroupByName(const char* name);
    SFriendGroup* FindGroup(uint32_t id);
    void Clear();

    uint32_t GetPreventUnFamiliar() const { return m_PreventUnFamiliar; }
    // Level, VIP level and profession of an entry; 0 without one.
    int32_t GetFrdLevel(const char* name);
    int32_t GetFrdVipLv(const char* name);
    int32_t GetFrdProf(const char* name);

protected:
    typedef std::map<std::string, SFriendInfo> SFriendMap;

    // The built-in group, made with its default name when missing.
    SFriendGroup& EnsureBuiltInGroup(uint32_t id);
    // Moves a position that points at `at` to the next entry.
    void StepPastEntry(SFriendMap::iterator at);

    SFriendMap m_Friends;
    SFriendMap::iterator m_Pos;
    SFriendMap::iterator m_Pos2;
    std::map<uint32_t, SFriendGroup> m_Groups;
    int32_t m_FriendLimit = 0;
    int32_t m_LastGroupId = -1000;
    // Nothing on the client changes it: refusing strangers is the server's setting.
    uint32_t m_PreventUnFamiliar = 0;
};

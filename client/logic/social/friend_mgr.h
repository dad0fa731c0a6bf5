// The SClientFriendMgr game logic module (category 117) over the local player's friend list:
// the server's friend messages, the friend requests, the pending requests to the player and the
// fatigue-gift counters; and the friend-limit table.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "client/core/logic_module.h"
#include "client/core/record_schema.h"
#include "client/core/tab_config.h"
#include "client/logic/social/player_friends.h"

// One pending friend request to the local player.
struct SFriendApplication {
    std::string Name;  // at most 16 characters
    uint16_t A = 0;
    uint16_t B = 0;
    uint32_t C = 0;
};

// Main thread only.
class SClientFriendMgr : public IClientLogicModule, public SPlayerFriends {
public:
    enum { ADD_KIND_FRIEND = 1, ADD_KIND_RECENT = 3, MAX_APPLICATIONS = 20, SUB_ID_COUNT = 12 };

    SClientFriendMgr();

    bool Init() override;
    void Unit() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;
    const SRecordSchema* GetRecordSchema() const override;
    void ProcessRecord(const SRecordValues& v) override;
    void OnExit() override;

    // The list's operations that tell the scripts.
    int32_t DestroyGroup(uint32_t id) override;
    // 1 without a local player or for the local player's own name; else the list's code.
    int32_t CanAddFriend(const char* name, uint32_t group) override;
    int32_t ChgGroup(const char* name, uint32_t group) override;
    int32_t RenameGroup(uint32_t id, const char* name) override;
    int32_t RemoveFriend(const char* name) override;

    // Requests: 1 when sent, else 0 after the notice of the refusal's code.
    int32_t ReqAddFrd(const char* name, uint32_t kind);
    int32_t ReqRmvFrd(const char* name);
    int32_t ReqGiveFatigue(const char* name);
    int32_t ReqReceiveFatigue(const char* name);
    int32_t ReqSearchRoleInfo(const char* name, int32_t n);
    // Buying friend places: refused with a system notice when the player's IB does not pay it.
    int32_t ReqBuyFriendLimit();
    int32_t ReplyReqAddFrd(uint32_t accept, const char* name, uint32_t group);

    // Script operations.
    int32_t CreateGroupById(uint32_t id, const char* name);
    bool HaveFrdInGroup(const char* name, uint32_t group);
    uint32_t GetFriendGroup(const char* groupName);
    int32_t GetFriendLimit() const { return m_FriendLimit; }
    void SetFriendLimit(int32_t n) { m_FriendLimit = n; }
    // Saturates at the ends of the signed 32-bit range (scripts add any number).
    void AddFriendLimit(int32_t n);
    // The table's limit for the player's level plus the bought places, saturated; 0 without a
    // local player.
    int32_t GetRealFriendLimit();
    // The friend-limit table's value for the level plus the places the VIP level may buy (only
    // the latter without a table value); 0 without a local player.
    int32_t GetRealTopFriendLimit();
    // The player settings' price of one bought place (both names) and how many one may buy.
    static int32_t GetLimitPrice();
    static int32_t GetBuyLimitPrice() { return GetLimitPrice(); }
    static int32_t GetBuyLimitCnt();
    int32_t GetFatigueCnt() const { return m_FatigueCnt; }
    // True without a local player or once today's gifts reach the VIP level's number.
    bool IsRecReachTop() const;
    void SetFatigueCnt(int32_t n) { m_FatigueCnt = n; }
    int32_t GetRealFriendNum();
    int32_t GetApplicationNum() const { return static_cast<int32_t>(m_Applications.size()); }
    bool HasApplication(const char* name) const;
    void DeleteMemApplication(const char* name);
    void OnReqAddFrd(const char* name, uint16_t a, uint16_t b, uint32_t c);
    void OnReplyAddSuc(const char* name, int32_t n);
    void OnSetPrevent(uint32_t n);
    void ChgFriendOnlineNotify(uint32_t n) { m_OnlineNotify = n; }
    void CleanData();
    const std::list<SFriendApplication>& GetApplications() const { return m_Applications; }

    // The notice of a friend result code.
    static void ReportFriendError(int32_t code);

private:
    typedef void (SClientFriendMgr::*Handler)(const SRecordValues& v);

    // 9 when group 1 holds as many names as the player may have; 1 without a local player.
    int32_t FriendRoomCheck();
    void FriendAdded(const char* name, uint32_t group, const SFriendRtInfo& info, int32_t flag);
    // The entry named in a message's 17-byte name field at offset 2; null for a short message.
    SFriendInfo* NamedFriend(const SRecordValues& v, std::string& name);

    void OnFullData(const SRecordValues& v);
    void OnFriendAddedMsg(const SRecordValues& v);
    void OnFriendState(const SRecordValues& v);
    void OnGiftCollected(const SRecordValues& v);
    void OnGiftSent(const SRecordValues& v);
    void OnNewGift(const SRecordValues& v);
    void OnDailyReset(const SRecordValues& v);
    void OnFriendLimit(const SRecordValues& v);
    void OnSearchResult(const SRecordValues& v);
    void OnApplications(const SRecordValues& v);
    void OnFatigueCount(const SRecordValues& v);

    static const Handler s_Handlers[SUB_ID_COUNT];

    uint32_t m_OnlineNotify = 1;
    uint32_t m_PreventSetting = 0;
    int32_t m_FatigueCnt = 0;
    std::list<SFriendApplication> m_Applications;  // newest first
};

// The friend limit by level: row n - 1 gives level n's limit.
class SFrdLimitCfg : public STabConfigHelper {
public:
    explicit SFrdLimitCfg(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
    // -1 for a missing row or cell.
    int32_t GetLimit(int32_t level) const { return level >= 1 && level <= GetRowNum() ? GetInt(level - 1, 1) : -1; }
};

// The creators of "frdlimitcfg" and "firstgift".
STabConfigCreator& SGetFrdLimitCreator();
STabConfigCreator& SGetFirstGiftCfgCreator();

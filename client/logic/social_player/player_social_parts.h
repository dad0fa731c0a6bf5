// The local player's social parts: its league standing (SPlayerLeague), daily sign-in
// (SPlayerSigngup), VIP and item-mall requests (SPlayerIBProvider), the owner-only part
// (SPlayerEmptyPart) and target and login rewards (SPlayerReward). Each is a member of the player
// and holds the owner's pool index; they sit below the player so that it can hold them, and reach
// their owner through the owner interface the player installs.
#pragma once

#include <cstdint>
#include <vector>

#include "client/core/record_schema.h"
#include "client/logic/social_player/player_league.h"

class SItem;

// What the social parts need of their owning player. Installed once by the player; without it
// no owner is live.
class ISocialPartOwner {
public:
    virtual ~ISocialPartOwner() = default;
    // A live player holds that pool index.
    virtual bool IsLive(int32_t owner) = 0;
    // Task value i (1..1024) of the owner; 0 otherwise.
    virtual int32_t GetTaskVal(int32_t owner, int32_t i) = 0;
    // How often the owner has done task id (1..4096); 0 otherwise.
    virtual int32_t GetTaskDoneCnt(int32_t owner, int32_t id) = 0;
    // Player attribute kind 0..23; 0 otherwise.
    virtual uint32_t GetAttr(int32_t owner, int32_t kind) = 0;
    // The VIP level of the owner's character, 0 without one.
    virtual int32_t GetVipLv(int32_t owner) = 0;
    // The owner index that the owner's empty part holds, -1 without the player.
    virtual int32_t GetEmptyPartOwner(int32_t owner) = 0;
};
// The current logic world's "social part owner"; null without one.
ISocialPartOwner* SGetSocialPartOwner();

// The month's sign-in record after the category and sub-id bytes: the sign-in times run to the
// record's end in whole entries.
inline constexpr SRecordField kSignupTimeFields[] = {SRecordFields::U32("time")};
inline constexpr SRecordLayout kSignupTime = SRecordLayoutOf(0, kSignupTimeFields);
inline constexpr SRecordField kSignupMonthFields[] = {
    SRecordFields::U32("month"), SRecordFields::U8("list"), SRecordFields::U8("success"),
    SRecordFields::List("times", kSignupTime, SRecordListCount::Whole)};
struct SSignupTime {
    static constexpr const auto& kFields = kSignupTimeFields;
    uint32_t time;
};
struct SSignupMonth {
    static constexpr const auto& kFields = kSignupMonthFields;
    uint32_t month, list, success;
    SRecordList times;
};

// The month's sign-in times as the server keeps them, and the sign-in reminder.
class SPlayerSigngup {
public:
    enum : int32_t { MAX_SIGNUPS = 31, APP_SIGNUP = 2, MONTH_MSG_HEAD = 8 };

    void Init(int32_t owner);
    void Reset() { Init(-1); }
    int32_t GetOwner() const { return m_Owner; }

    // The month message (category 125, sub-id 0); a record shorter than its head is refused.
    void OnMonthData(const SRecordValues& v);
    // Once a second from the player.
    void TimeTrigger1FPS();

    // Today's sign-in is open: the last sign-in was not on today's local date.
    bool IsSignupOpen() const;
    uint32_t GetLastSignupTime() const { return m_LastTime; }
    int32_t GetMonth() const { return m_Month; }
    uint32_t GetMonthVal() const { return m_MonthVal; }
    int32_t GetSignupCnt() const { return m_SignupCnt; }
    int32_t GetSignupTimeNum() const { return static_cast<int32_t>(m_Times.size()); }
    bool IsReminderShown() const { return m_ReminderShown != 0; }
    // The next update announces a member gift.
    void SetMemGiftNotice(int32_t on) { m_MemGiftNotice = on; }

private:
    int32_t m_Owner = -1;
    uint32_t m_LastTime = 0;
    std::vector<uint32_t> m_Lists[5];
    int32_t m_Counters[5] = {};
    int32_t m_Month = 0;
    uint32_t m_MonthVal = 0;
    std::vector<uint32_t> m_Times;
    int32_t m_SignupCnt = 0;
    int32_t m_ReminderShown = 0;
    int32_t m_MemGiftNotice = 0;
};

// VIP gifts, the first-recharge gift and its reminder, and the VIP-card and transfer requests.
class SPlayerIBProvider {
public:
    enum : int32_t { VIP_LEVELS = 8, VIP_GIFTS = 2, APP_FIRST_RECHARGE = 1 };

    void Init(int32_t owner);
    void Reset() { Init(-1); }
    int32_t GetOwner() const { return m_Owner; }
    // Once a second from the player: the first-recharge reminder.
    void TimeTrigger1FPS();
    bool IsReminderShown() const { return m_ReminderShown != 0; }

    // A display item of gift i (0..1) of VIP level 1..8; null for an empty cell or out of range.
    SItem* GetVipGift(int32_t level, int32_t i) const;
    // 0 not reachable, 1 may be asked for, 2 already received.
    int32_t GetVipGiftState(int32_t level) const;
    void ReqVipGift(int32_t level);
    int32_t GetVipScoreLine(int32_t level) const;
    bool HasFirstIBGift() const;
    bool CanFreetransLeague(uint32_t mask) const;
    void ReqDirectRcv(uint32_t taskId);
    void IBTrans(int32_t a, int32_t b, int32_t c, int32_t d);
    void Recharge() {}

private:
    int32_t m_ReminderShown = 0;
    int32_t m_Owner = -1;
};

class SPlayerEmptyPart {
public:
    void Init(int32_t owner) { m_Owner = owner; }
    void Reset() { m_Owner = -1; }
    int32_t GetOwner() const { return m_Owner; }

private:
    int32_t m_Owner = -1;
};

// Target and login rewards: what was received, and the two requests.
class SPlayerReward {
public:
    enum : int32_t { TASK_VAL_SIGNUPS = 3, TASK_VAL_LOGIN_REWARD = 7, MAX_TASK_ID = 4096 };

    void Init(int32_t owner) { m_Owner = owner; }
    void Reset() { m_Owner = -1; }
    int32_t GetOwner() const { return m_Owner; }

    int32_t GetSignupTimes() const;
    bool ChkHasRcvedTargetReward(int32_t n) const;
    void ReqRcvTargetReward(int32_t n);
    void ReqLoginReward();

private:
    bool OwnerLive() const;

    int32_t m_Owner = -1;
};

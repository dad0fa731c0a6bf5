// The player's sign-in, VIP and reward parts.
#include "client/logic/social_player/player_social_parts.h"

#include "base/ef_stat.h"
#include "base/int_range.h"
#include "client/core/c2s_rpc.h"
#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/core/client_log.h"
#include "client/core/logic_cfg.h"
#include "client/core/logic_world.h"
#include "client/core/record_schema.h"
#include "client/core/tab_config.h"
#include "client/logic/item/item_mgr.h"
#include "client/logic/task/task_mgr.h"
#include "script/script_call.h"
#include "system/time.h"

namespace {

// Columns of the VIP table and of the target reward and task tables read here.
constexpr int32_t kVipLvCol = 0;
constexpr int32_t kVipScoreCol = 1;
// Gift i of a level sits in column 2 + i.
constexpr int32_t kVipGiftCol0 = 2;
constexpr int32_t kTargetTaskIdCol = 3;
constexpr int32_t kTaskCategoryCol = 20;
constexpr int32_t kTaskCategoryActivity = 3;
// Player attribute kinds: state flags, new-role flags, received VIP gifts, item-mall total.
constexpr int32_t kAttrFlags = 1;
constexpr int32_t kAttrNewrole = 2;
constexpr int32_t kAttrVipGifts = 10;
constexpr int32_t kAttrIBTotal = 8;
// A mask, not a bit number: 16 is bit 4 of the state flags attribute.
constexpr uint32_t kFirstIBGiftBit = 16;
constexpr uint32_t kVCardDirectBit = 2;

// Does nothing without a script environment. The timer lives until the function ends and so spans
// the script call.
template <class... A>
void PartEvent(const char* path, const A&... args)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SEFStatTimer timer(1);
    SCallScriptPath(env, path, nullptr, 0, args...);
}

STaskMgr* TaskMgr()
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w ? w->m_pTaskMgr : nullptr;
}

SItem* DescItem(const char* text)
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w && w->m_pItemMgr && text && *text ? w->m_pItemMgr->GetDescItemByItemIdStr(text) : nullptr;
}

// Compares calendar dates, not elapsed time: two stamps a minute apart on either side of midnight
// count as different days.
bool SameLocalDate(uint32_t a, uint32_t b)
{
    SDateTime da, db;
    SToDataTime(a, &da);
    SToDataTime(b, &db);
    return da.Year == db.Year && da.Month == db.Month && da.Day == db.Day;
}

// Returns 0 when there is no owner interface or the owner is not live, so callers cannot tell that
// case from an attribute that is really 0.
uint32_t OwnerAttr(int32_t owner, int32_t kind)
{
    ISocialPartOwner* o = SGetSocialPartOwner();
    return o && o->IsLive(owner) ? o->GetAttr(owner, kind) : 0;
}

}  // namespace

ISocialPartOwner* SGetSocialPartOwner()
{
    const SLogicWorldLinks* links = SGetLogicLinks();
    return links ? links->pSocialPartOwner : nullptr;
}

// ---- SPlayerSigngup ----

void SPlayerSigngup::Init(int32_t owner)
{
    m_Owner = owner;
    // Time 0 falls on a date long past, so sign-in counts as open until a month record brings a
    // last sign-in time.
    m_LastTime = 0;
    SDateTime now;
    SToDataTime(SUnixTimeStamp(), &now);
    m_Month = now.Month;
    for (auto& l : m_Lists)
        l.clear();
    for (int32_t& c : m_Counters)
        c = 0;
    m_MonthVal = 0;
    m_Times.clear();
    m_SignupCnt = 0;
    m_ReminderShown = 0;
    m_MemGiftNotice = 0;
}

// Open means that the last known sign-in was not today. The answer is worked out on each call, so
// it turns true at midnight without a message.
bool SPlayerSigngup::IsSignupOpen() const { return !SameLocalDate(m_LastTime, SUnixTimeStamp()); }

void SPlayerSigngup::OnMonthData(const SRecordValues& v)
{
    const SSignupMonth r = SRecordAs<SSignupMonth>(v);
    m_MonthVal = r.month;
    m_Times.clear();
    // A missing end marker ends the list at the record's end.
    bool ended = false;
    // The callback cannot break off the iteration, so ended makes it ignore the remaining entries.
    // Times 100, 200, 0, 300 leave 100 and 200 in m_Times; reaching MAX_SIGNUPS ends the list the
    // same way.
    r.times.Each<SSignupTime>([this, &ended](const SSignupTime& e) {
        const uint32_t t = e.time;
        if (ended || t == 0 || m_Times.size() >= static_cast<size_t>(MAX_SIGNUPS)) {
            ended = true;
            return;
        }
        m_Times.push_back(t);
    });
    const uint32_t listFlag = r.list, success = r.success;
    // Without the list flag the month's times are still replaced, but the count and last sign-in
    // time stay, and with them the open state.
    if (listFlag) {
        m_SignupCnt = static_cast<int32_t>(m_Times.size());
        // The last entry is taken as the latest sign-in, which relies on the record's order. This
        // must precede the IsSignupOpen test below; an empty list keeps the earlier time.
        if (!m_Times.empty())
            m_LastTime = m_Times.back();
        if (success)
            PartEvent("OnPlayerEvent.OnSignupSuc");
        else if (IsSignupOpen())
            PartEvent("OnPlayerEvent.OnSignupAve");
    }
    PartEvent("OnPlayerEvent.OnSignupMonthData", m_MonthVal);
}

// The script hears of an open sign-in on every tick, while the task manager's entry is added or
// removed only when the state differs from m_ReminderShown.
void SPlayerSigngup::TimeTrigger1FPS()
{
    const bool open = IsSignupOpen();
    if (open)
        PartEvent("OnPlayerEvent.OnSignupAve");
    if ((open ? 1 : 0) != m_ReminderShown) {
        m_ReminderShown = open ? 1 : 0;
        if (STaskMgr* tasks = TaskMgr()) {
            if (open)
                tasks->AddApp(APP_SIGNUP, -1);
            else
                tasks->RmvApp(APP_SIGNUP);
        }
    }
    if (m_MemGiftNotice) {
        // Cleared before the script runs, so a notice raised during the call survives until the
        // next tick.
        m_MemGiftNotice = 0;
        PartEvent("OnPlayerEvent.OnNotifyMemGift");
    }
}

// ---- SPlayerIBProvider ----

void SPlayerIBProvider::Init(int32_t owner)
{
    m_ReminderShown = 0;
    m_Owner = owner;
}

void SPlayerIBProvider::TimeTrigger1FPS()
{
    // The reminder is wanted while the item-mall total is 0 or the first gift's flag is set. A
    // total of 500 with the flag clear removes it.
    const bool wanted =
        OwnerAttr(m_Owner, kAttrIBTotal) == 0 || (OwnerAttr(m_Owner, kAttrFlags) & kFirstIBGiftBit) != 0;
    if ((wanted ? 1 : 0) == m_ReminderShown)
        return;
    if (STaskMgr* tasks = TaskMgr()) {
        if (wanted)
            tasks->AddApp(APP_FIRST_RECHARGE, -1);
        else
            tasks->RmvApp(APP_FIRST_RECHARGE);
    }
    m_ReminderShown = wanted ? 1 : 0;
}

// Levels count from 1 and table rows from 0: level 3 with gift 1 reads row 2, column 3.
// Out-of-range arguments, a missing table or an empty cell give null.
SItem* SPlayerIBProvider::GetVipGift(int32_t level, int32_t i) const
{
    if (level < 1 || level > VIP_LEVELS || i < 0 || i >= VIP_GIFTS)
        return nullptr;
    const STabConfigHelper* table = SGetCfgAs<STabConfigHelper>("vipcfg");
    return table ? DescItem(table->GetStr(level - 1, kVipGiftCol0 + i)) : nullptr;
}

// 0: not reached or unknown, 1: can be claimed, 2: already received.
int32_t SPlayerIBProvider::GetVipGiftState(int32_t level) const
{
    if (level < 1 || level > VIP_LEVELS)
        return 0;
    const STabConfigHelper* table = SGetCfgAs<STabConfigHelper>("vipcfg");
    // A missing table gives -1, which the test below turns into state 0.
    const int32_t rowLv = table ? table->GetInt(level - 1, kVipLvCol) : -1;
    ISocialPartOwner* o = SGetSocialPartOwner();
    const int32_t vip = o && o->IsLive(m_Owner) ? o->GetVipLv(m_Owner) : 0;
    if (rowLv < 0 || vip < rowLv)
        return 0;
    // Bit level - 1 marks a received gift: for level 3 an attribute of 4 gives (4 >> 2) & 1 = 1,
    // hence state 2.
    return (OwnerAttr(m_Owner, kAttrVipGifts) >> (level - 1)) & 1u ? 2 : 1;
}

// Nothing is marked here when the request goes out; the state stays 1 until the received-gifts
// attribute changes.
void SPlayerIBProvider::ReqVipGift(int32_t level)
{
    if (GetVipGiftState(level) != 1)
        return;
    SC2SRPCCallerDef call("ReqVipGift");
    if (call.PushVal(level))
        call.DoCall(false, 10000, true);
}

int32_t SPlayerIBProvider::GetVipScoreLine(int32_t level) const
{
    if (level < 1 || level > VIP_LEVELS)
        return 0;
    const STabConfigHelper* table = SGetCfgAs<STabConfigHelper>("vipcfg");
    return table ? table->GetInt(level - 1, kVipScoreCol) : 0;
}

bool SPlayerIBProvider::HasFirstIBGift() const { return (OwnerAttr(m_Owner, kAttrFlags) & kFirstIBGiftBit) != 0; }

// One shared bit is enough; the mask need not be covered in full.
bool SPlayerIBProvider::CanFreetransLeague(uint32_t mask) const
{
    return (OwnerAttr(m_Owner, kAttrNewrole) & mask) != 0;
}

void SPlayerIBProvider::ReqDirectRcv(uint32_t taskId)
{
    const STabConfigHelper* tasks = SGetCfgAs<STabConfigHelper>("task");
    // The upper bound keeps the cast to int32_t in range. Task id 5 is looked up in row 4, and
    // only tasks of the activity category pass.
    if (!tasks || taskId == 0 || taskId > 0x7FFFFFFFu ||
        tasks->GetInt(static_cast<int32_t>(taskId) - 1, kTaskCategoryCol) != kTaskCategoryActivity)
        return;
    ISocialPartOwner* o = SGetSocialPartOwner();
    // The flag is read from the index GetEmptyPartOwner returns, not from m_Owner itself.
    const int32_t holder = o && o->IsLive(m_Owner) ? o->GetEmptyPartOwner(m_Owner) : -1;
    if ((OwnerAttr(holder, kAttrNewrole) & kVCardDirectBit) == 0)
        return;
    SC2SRPCCallerDef call("VCardRcvT");
    if (call.PushVal(taskId))
        call.DoCall(false, 10000, true);
}

// Passes the four values on unchecked; the request is dropped only if they cannot be pushed.
void SPlayerIBProvider::IBTrans(int32_t a, int32_t b, int32_t c, int32_t d)
{
    SC2SRPCCallerDef call("ReqFreeTrans");
    if (call.PushVal(a, b, c, d))
        call.DoCall(false, 10000, true);
}

// ---- SPlayerReward ----

bool SPlayerReward::OwnerLive() const
{
    ISocialPartOwner* o = SGetSocialPartOwner();
    return o && o->IsLive(m_Owner);
}

int32_t SPlayerReward::GetSignupTimes() const
{
    return OwnerLive() ? SGetSocialPartOwner()->GetTaskVal(m_Owner, TASK_VAL_SIGNUPS) : 0;
}

// A target reward counts as received once the task named in its table row has been done at least
// once.
bool SPlayerReward::ChkHasRcvedTargetReward(int32_t n) const
{
    if (!OwnerLive())
        return false;
    const STabConfigHelper* table = SGetCfgAs<STabConfigHelper>("TaskTargetReward");
    const int32_t taskId = table ? table->GetInt(SOneBasedIndex(n), kTargetTaskIdCol) : -1;
    // The lower bound also rejects the -1 of a missing table.
    return taskId >= 1 && taskId <= MAX_TASK_ID && SGetSocialPartOwner()->GetTaskDoneCnt(m_Owner, taskId) != 0;
}

// Sends n without asking ChkHasRcvedTargetReward; callers that want that check make it themselves.
void SPlayerReward::ReqRcvTargetReward(int32_t n)
{
    if (!OwnerLive())
        return;
    SC2SRPCCallerDef call("ReqTgtRwd");
    if (call.PushVal(n))
        call.DoCall(false, 10000, true);
}

void SPlayerReward::ReqLoginReward()
{
    // A login reward value of 0 means there is nothing to ask for, so no call is sent.
    if (!OwnerLive() || SGetSocialPartOwner()->GetTaskVal(m_Owner, TASK_VAL_LOGIN_REWARD) == 0)
        return;
    SC2SRPCCallerDef call("ReqLoginRwd");
    call.DoCall(false, 10000, true);
}

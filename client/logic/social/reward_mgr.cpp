// The reward tables module.
#include "client/logic/social/reward_mgr.h"

#include <sstream>

#include "base/int_range.h"
#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/core/logic_cfg.h"
#include "client/core/logic_world.h"
#include "client/logic/item/item_mgr.h"
#include "client/logic/social/social_cfg.h"
#include "script/script_env.h"

namespace {

// Lets scripts read the login reward and target reward tables and ask whether the month is ending.
// Init publishes the module object to the script environment, and the getters fetch their table by
// name on each call, so no table pointer is held in the module. When the target table is absent,
// its text getters give an empty string, the count gives 0 and the task id gives -1.
const STabConfigHelper* TargetTable() { return SGetCfgAs<STabConfigHelper>("TaskTargetReward"); }

const char* TargetText(int32_t n, int32_t col)
{
    const STabConfigHelper* t = TargetTable();
    return t ? t->GetStr(SOneBasedIndex(n), col) : "";
}

}  // namespace

bool SRewardMgr::Init()
{
    // The object is pushed first and then named by path; a failed push skips the naming and makes
    // Init fail.
    IScriptEnv* env = SGetClientScriptEnv();
    // A world without its script environment (tests) starts all the same.
    return !env || (env->PushObject(SSCRIPTOBJARG{this, "SRewardMgr"}) && env->SetByPath("RewardMgr"));
}

uint32_t SRewardMgr::GetMemUsed(std::ostringstream& out)
{
    out << "SRewardMgr:" << sizeof(*this) << "\n";
    return sizeof(*this);
}

SItem* SRewardMgr::GetLoginRewardItem(int32_t day, int32_t i)
{
    const STabConfigHelper* t = SGetCfgAs<STabConfigHelper>("TaskLoginReward");
    // Days count from 1 and items from 0: day 3, item 2 reads row 2, column COL_ITEM0 + 2. The
    // check on i keeps the sum from reaching a column outside the item block.
    const char* text = t && i >= 0 && i < LOGIN_REWARD_ITEMS ? t->GetStr(day - 1, SLoginRewardCfg::COL_ITEM0 + i) : "";
    SClientLogicWorld* w = SGetLogicWorld();
    return w && w->m_pItemMgr ? w->m_pItemMgr->GetDescItemByItemIdStr(text) : nullptr;
}

bool SRewardMgr::IsEndOfMonth(const SDateTime& today, uint32_t serverTime)
{
    SDateTime next;
    // 86400 seconds is one day: with a server time on January 31, next falls in February, and 1 !=
    // 2 gives true.
    SToDataTime(serverTime + 86400u, &next);
    return today.Month != next.Month;
}

bool SRewardMgr::ChkEndofMonth()
{
    SDateTime today;
    SGetDateTime(&today);
    return IsEndOfMonth(today, SSvrUnixTimeStamp());
}

int32_t SRewardMgr::GetTargetRewardTotalNum()
{
    const STabConfigHelper* t = TargetTable();
    return t ? t->GetRowNum() : 0;
}

int32_t SRewardMgr::GetTargetRewardTaskId(int32_t n)
{
    const STabConfigHelper* t = TargetTable();
    return t ? t->GetInt(SOneBasedIndex(n), STargetRewardCfg::COL_TASK_ID) : -1;
}

const char* SRewardMgr::GetTargetRewardIcon(int32_t n) { return TargetText(n, STargetRewardCfg::COL_ICON); }
const char* SRewardMgr::GetTargetRewardName(int32_t n) { return TargetText(n, STargetRewardCfg::COL_NAME); }
const char* SRewardMgr::GetTargetRewardDesc(int32_t n) { return TargetText(n, STargetRewardCfg::COL_FUNC_DESC); }
const char* SRewardMgr::GetTargetRewardCondition(int32_t n) { return TargetText(n, STargetRewardCfg::COL_CONDITION); }

// The SRewardMgr game logic module (no server record category): the login reward and target
// reward tables as the scripts read them.
#pragma once

#include <cstdint>

#include "client/core/logic_module.h"
#include "system/time.h"

class SItem;

// Main thread only.
class SRewardMgr : public IClientLogicModule {
public:
    enum : int32_t { LOGIN_REWARD_ITEMS = 5 };

    bool Init() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;

    int32_t GetLoginRewardItemMaxNum() const { return LOGIN_REWARD_ITEMS; }
    // The display item of item column i (0..4) of login day `day`; an index or day outside the
    // table looks up an empty text.
    SItem* GetLoginRewardItem(int32_t day, int32_t i);
    // Today (device) is the last day of the month by the server's clock.
    bool ChkEndofMonth();
    // Whether the month of `today` differs from the month of the server time one day later.
    static bool IsEndOfMonth(const SDateTime& today, uint32_t serverTime);

    int32_t GetTargetRewardTotalNum();
    int32_t GetTargetRewardTaskId(int32_t n);
    const char* GetTargetRewardIcon(int32_t n);
    const char* GetTargetRewardName(int32_t n);
    const char* GetTargetRewardDesc(int32_t n);
    const char* GetTargetRewardCondition(int32_t n);
};

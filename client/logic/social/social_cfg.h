// The social tables: login and target rewards, VIP levels, the assistant's shortcuts and the
// sign-in rules. Rows are 1-based ids (row = id - 1); the tables derive nothing after loading.
#pragma once

#include "client/core/tab_config.h"

class SLoginRewardCfg : public STabConfigHelper {
public:
    enum : int32_t { COL_DATE_CNT = 0, COL_ITEM0 = 1, ITEM_NUM = 5 };
    explicit SLoginRewardCfg(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
};
class SLoginRewardCfgCreator : public STabConfigCreatorT<SLoginRewardCfg> {
public:
    SLoginRewardCfgCreator();
};

class STargetRewardCfg : public STabConfigHelper {
public:
    enum : int32_t { COL_ORDER = 0, COL_NAME = 1, COL_ICON = 2, COL_TASK_ID = 3, COL_CONDITION = 4, COL_FUNC_DESC = 5 };
    explicit STargetRewardCfg(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
};
class STargetRewardCfgCreator : public STabConfigCreatorT<STargetRewardCfg> {
public:
    STargetRewardCfgCreator();
};

class SVIPCfg : public STabConfigHelper {
public:
    enum : int32_t { COL_LV = 0, COL_SCORE = 1, COL_GIFT0 = 2 };
    explicit SVIPCfg(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
};
class SVIPCfgCreator : public STabConfigCreatorT<SVIPCfg> {
public:
    SVIPCfgCreator();
};

class SAssistantCfg : public STabConfigHelper {
public:
    explicit SAssistantCfg(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
};
class SAssistantCfgCreator : public STabConfigCreatorT<SAssistantCfg> {
public:
    SAssistantCfgCreator();
};

// Declared for the scripts' sake; the client registers it under no name.
class SSignupRuleSet : public STabConfigHelper {
public:
    explicit SSignupRuleSet(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
};
class SSignupRuleSetCreator : public STabConfigCreatorT<SSignupRuleSet> {
public:
    SSignupRuleSetCreator();
};

// Puts the login reward, target reward, VIP and assistant tables' creators in the configuration
// creators under "TaskLoginReward", "TaskTargetReward", "vipcfg" and "AssistantCfg".
void SFillSocialCfgCreators(SCfgListCreators& table);

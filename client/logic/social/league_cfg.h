// The league tables and the league configuration.
#pragma once

#include <cstdint>

#include "client/core/ini_config.h"
#include "client/core/tab_config.h"

// League level table columns.
enum : int32_t {
    LEAGUELV_LV = 0,
    LEAGUELV_EXPEND_EXP = 1,
    LEAGUELV_MAX_MEM = 2,
    LEAGUELV_COLUMN_COUNT = 15,
};

// Registered as "LeagueLvCfg"; row = league level. Main thread only.
class SLeagueLvCfg : public STabConfigHelper {
public:
    explicit SLeagueLvCfg(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
    // The member limit of a league level; 0 for a level the table does not hold.
    int32_t GetMaxMem(int32_t level) const;
};

class SLeagueLvCfgCreator : public STabConfigCreatorT<SLeagueLvCfg> {
public:
    SLeagueLvCfgCreator();
};
SLeagueLvCfgCreator& SGetLeagueLvCfgCreator();
// The loaded league level table, or null.
SLeagueLvCfg* SGetLeagueLvTable();

// League task table columns.
enum : int32_t {
    LEAGUETASK_ID = 0,
    LEAGUETASK_TASKID = 1,
    LEAGUETASK_ENABLE = 2,
    LEAGUETASK_NAME = 3,
    LEAGUETASK_BUFFID = 4,
    LEAGUETASK_NAME_BYTES = 64,
};

// Registered as "LeagueTask"; row = league task id. Main thread only.
class SLeagueTaskSet : public STabConfigHelper {
public:
    explicit SLeagueTaskSet(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
    // "" for id 0 or an id past the table.
    const char* GetTaskName(int32_t id) const;
};

class SLeagueTaskSetCreator : public STabConfigCreatorT<SLeagueTaskSet> {
public:
    SLeagueTaskSetCreator();
};

// Registered as "LeagueBuild": the buildings' limits by level. Main thread only.
class SLeagueBuildSet : public STabConfigHelper {
public:
    explicit SLeagueBuildSet(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
};

class SLeagueBuildSetCreator : public STabConfigCreatorT<SLeagueBuildSet> {
public:
    SLeagueBuildSetCreator();
};

// Registered as "LeagueBuildUpgrade": what raising the league and its buildings costs. Main
// thread only.
class SLeagueBuildUpgradeSet : public STabConfigHelper {
public:
    explicit SLeagueBuildUpgradeSet(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
};

class SLeagueBuildUpgradeSetCreator : public STabConfigCreatorT<SLeagueBuildUpgradeSet> {
public:
    SLeagueBuildUpgradeSetCreator();
};

// Sections of the league configuration, in declaration order.
enum : int32_t {
    LEAGUECFG_COMMON = 0,
    LEAGUECFG_POSITION = 1,
    LEAGUECFG_ROLLPOINT = 2,
    LEAGUECFG_BOSS = 3,
    LEAGUECFG_WAR = 4,
    LEAGUECFG_WARTIME = 5,
    LEAGUECFG_WARS = 3,  // wars 0..2 of the war time section
};

// Registered as "LeagueCfg" ("./settings/task/leaguecfg.ini"). Main thread only.
class SLeagueCfg : public SIniConfigHelper {
public:
    explicit SLeagueCfg(const SIniConfigCreator& creator) : SIniConfigHelper(creator) {}

    // Today at war n's hour and minute (local time) when today is its weekday by the server's
    // clock; 0 on other days and for n outside 0..2.
    uint32_t GetBeginTimeStamp(int32_t n) const;
    // The server's clock lies inside war n's time today.
    bool IsEnterWarTime(int32_t n) const;
    int32_t GetWarLastTime() const { return GetInt(LEAGUECFG_WARTIME, 0); }

protected:
    ~SLeagueCfg() override = default;
};

class SLeagueCfgCreator : public SIniConfigCreatorT<SLeagueCfg> {
public:
    SLeagueCfgCreator();
};

SLeagueTaskSetCreator& SGetLeagueTaskSetCreator();
SLeagueBuildSetCreator& SGetLeagueBuildSetCreator();
SLeagueBuildUpgradeSetCreator& SGetLeagueBuildUpgradeSetCreator();
SLeagueCfgCreator& SGetLeagueCfgCreator();
// The loaded tables and configuration, or null.
SLeagueTaskSet* SGetLeagueTaskTable();
SLeagueCfg* SGetLeagueCfgObj();

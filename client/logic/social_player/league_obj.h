// The client's copy of the local player's league as the league module keeps it. It sits below the
// player so that the player's league part can read the names and position powers it shows.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "client/logic/player/compound_var.h"

// Indices of the league's base information (script constants league_una_level ..).
enum : int32_t {
    LEAGUE_BASE_LEVEL = 0,
    LEAGUE_BASE_MEM_CNT = 1,
    LEAGUE_BASE_MONEY = 2,
    LEAGUE_BASE_BUILD_FIRST = 3,  // roll-point activity, shop, house, store, prayer activity
    LEAGUE_BASE_BUILD_LAST = 7,
    LEAGUE_BASE_STATE = 8,
    LEAGUE_BASE_ONLINE = 9,
    LEAGUE_BASE_PROSPERITY = 10,
    LEAGUE_BASE_POPULARITY = 11,
    LEAGUE_BASE_RESOURCE = 12,
    LEAGUE_BASE_CUR_BUILD = 13,
    LEAGUE_BASE_CUR_PROGRESS = 14,
    LEAGUE_BASE_EXP = 15,
    LEAGUE_BASE_DISCUSS_SKILL = 16,
    LEAGUE_BASE_FREE_LAND = 17,
    LEAGUE_BASE_AUTO_JOIN = 18,
    LEAGUE_BASE_NUM = 19,
    LEAGUE_COMPOUND_NUM = 4,
    LEAGUE_POSITION_NUM = 5,
    LEAGUE_NAME_BYTES = 17,
    LEAGUE_POSNAME_BYTES = 9,
    LEAGUE_TEXT_BYTES = 256,
};

struct SLeagueSearchInfo {
    char LeagueName[LEAGUE_NAME_BYTES] = {};
    char SecondName[LEAGUE_NAME_BYTES] = {};
    int32_t ValueA = 0;
    int32_t ValueB = 0;
};

struct SLeagueMemInfo {
    char Name[LEAGUE_NAME_BYTES] = {};
    int32_t Val20 = 0;  // from 8 bits at wire offset 20
    int32_t Val17 = 0;  // from 16 bits at 17
    int32_t Val19 = 0;  // from 8 bits at 19
    int32_t Val23 = 0;
    int32_t Val27 = 0;
    char LastOnline[10] = {};
    bool Online = false;
};

struct SLeagueCoreMemInfo {
    char Name[LEAGUE_NAME_BYTES] = {};
    int32_t Vals[3] = {};  // from a 16-bit and two 8-bit wire values
};

struct SLeagueQuitMemInfo {
    char Name[LEAGUE_NAME_BYTES] = {};
    int32_t Val16 = 0;
    int32_t Val8 = 0;
    char Text[25] = {};
    char Date[21] = {};
};

struct SLeagueApplyInInfo {
    uint32_t Id = 0;
    char Name[LEAGUE_NAME_BYTES] = {};
    int32_t Val16 = 0;
    int32_t Val8 = 0;
    char Text[25] = {};
    char Date[21] = {};
};

struct SLeagueApplyLandInfo {
    uint32_t Id = 0;
    char Name[LEAGUE_NAME_BYTES] = {};
    int32_t Val16 = 0;
    int32_t Val8 = 0;
    int32_t ValA = 0;
    int32_t ValB = 0;
    char Text[21] = {};
};

struct SLeagueStatisticInfo {
    char Name[LEAGUE_NAME_BYTES] = {};
    int32_t Vals[5] = {};
};

struct SLeagueCourseInfo {
    char Time[21] = {};
    char Text[60] = {};
};

struct SLeagueLandAppPlyInfo {
    char Name[LEAGUE_NAME_BYTES] = {};
};

struct SLeagueTaskInfo {
    int32_t TaskId = 0;
    char TaskName[64] = {};
    int32_t Reserved1 = 0;
    int32_t Value17 = 0;  // set by the task value message
    int32_t Reserved2 = 0;
    int32_t State = 0;
    int32_t Value = 0;
};

struct SLeaguePosition {
    char Name[LEAGUE_POSNAME_BYTES] = {};
    int32_t Power = 0;
};

// Main thread only.
struct SLeagueObj {
    char LeagueName[LEAGUE_NAME_BYTES] = {};
    char SecondName[LEAGUE_NAME_BYTES] = {};
    int32_t BaseInfo[LEAGUE_BASE_NUM] = {};
    SCompoundVar Compound[LEAGUE_COMPOUND_NUM];
    char Bulletin[LEAGUE_TEXT_BYTES] = {};
    char Declaration[LEAGUE_TEXT_BYTES] = {};
    SLeaguePosition Positions[LEAGUE_POSITION_NUM];
    std::map<uint32_t, int32_t> SkillUpLmts;
    std::vector<SLeagueSearchInfo> SearchLs;
    std::vector<SLeagueMemInfo> MemLs;
    std::vector<SLeagueCoreMemInfo> CoreMemLs;
    std::vector<SLeagueQuitMemInfo> QuitMemLs;
    std::vector<SLeagueApplyInInfo> ApplyInLs;
    std::vector<SLeagueApplyLandInfo> ApplyLandLs;
    std::vector<SLeagueStatisticInfo> StatisticLs;
    std::vector<SLeagueTaskInfo> TaskLs;
    std::vector<SLeagueLandAppPlyInfo> LandAppPlyLs;
    std::vector<SLeagueCourseInfo> CourseLs;

    // The ten lists and the skill upgrade limits; the rest stays.
    void ClearLists()
    {
        SkillUpLmts.clear();
        SearchLs.clear();
        MemLs.clear();
        CoreMemLs.clear();
        QuitMemLs.clear();
        ApplyInLs.clear();
        ApplyLandLs.clear();
        StatisticLs.clear();
        TaskLs.clear();
        LandAppPlyLs.clear();
        CourseLs.clear();
    }
};

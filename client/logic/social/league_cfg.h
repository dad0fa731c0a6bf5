// The league tables.
#pragma once

#include <cstdint>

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

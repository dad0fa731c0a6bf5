// The instance tables: the instance choice table that groups instance maps into ordered groups
// of up to 20 sub maps, and the instance fight table (the numbered reward tables are the
// client data's derived blocks).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "client/core/tab_config.h"

class ILogicCfgMgr;

enum {
    INST_CHOICE_SUBS = 20,
    INST_CHOICE_MAPS = 1000,
};

// Instance choice columns; the sub-map block of ten columns repeats for s = 0..19.
enum : int32_t {
    ICH_GROUP_ID = 0,
    ICH_GROUP_ORDER = 1,
    ICH_GROUP_NAME = 2,
    ICH_GROUP_NORMAL_RWD = 3,
    ICH_GROUP_HERO_RWD = 4,
    ICH_GROUP_MAPID = 5,
    ICH_GROUP_DESC = 6,
    ICH_GROUP_IMAGE = 7,
    ICH_GROUP_MAPCOUNT = 8,
    ICH_SUB_FIRST = 9,
    ICH_SUB_STRIDE = 10,
    ICH_MAP_ID = 0,  // offsets inside a sub block
    ICH_MAP_FLAG = 1,
    ICH_MAP_ENTERPOS = 2,
    ICH_MAP_DESC = 3,
    ICH_MAP_HERO_DESC = 4,
    ICH_MAP_SUBIMAGE = 5,
    ICH_MAP_LVMASK = 6,
    ICH_MAP_BOSS_MODELID = 7,
    ICH_MAP_COND_TASKID = 8,
    ICH_COND_PRIORITY = 9,
    ICH_COLUMN_COUNT = ICH_SUB_FIRST + ICH_SUB_STRIDE * INST_CHOICE_SUBS,
};

// The column of a sub block's field for sub index s.
inline int32_t SInstChoiceSubCol(int32_t s, int32_t field) { return ICH_SUB_FIRST + ICH_SUB_STRIDE * s + field; }

// Registered as "InstanceChoice"; row id = group id. Main thread only.
class SInstanceChoice : public STabConfigHelper {
public:
    struct SGroupInfo {
        int32_t m_GroupId;
        int32_t m_Order;
    };

    explicit SInstanceChoice(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
    // The base load, then the per-map index, the sub map set and the display order.
    bool Load(ILogicCfg* earlier) override;

    void BeginIter() { m_Cursor = 0; }
    // The next group id in display order; 0 at the end.
    int32_t NextIter();
    // 0 for a map in no group and for ids outside 0..999.
    int32_t GetGroupId(int32_t mapId) const;
    int32_t GetGroupSubIdx(int32_t mapId) const;
    bool GetMapGroup(int32_t mapId, int32_t& group) const;
    // 0 for a group not in the order; the first group answers itself.
    int32_t GetPrevGroupId(int32_t groupId) const;
    int32_t GetFailedCond() const { return 0; }
    const std::set<int32_t>& GetSubMapIds() const { return m_SubMaps; }
    const std::vector<SGroupInfo>& GetGroups() const { return m_Groups; }

private:
    int32_t m_MapGroup[INST_CHOICE_MAPS] = {};
    int32_t m_MapSub[INST_CHOICE_MAPS] = {};
    std::set<int32_t> m_SubMaps;
    std::vector<SGroupInfo> m_Groups;
    size_t m_Cursor = 0;
    std::map<int32_t, size_t> m_GroupPos;
};

class SInstFightSet : public STabConfigHelper {
public:
    explicit SInstFightSet(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
};

class SInstanceChoiceCreator : public STabConfigCreatorT<SInstanceChoice> {
public:
    SInstanceChoiceCreator();
};
class SInstFightSetCreator : public STabConfigCreatorT<SInstFightSet> {
public:
    SInstFightSetCreator();
};
// The two static creators, for the start-up list.
SInstanceChoiceCreator& SGetInstanceChoiceCreator();
SInstFightSetCreator& SGetInstFightSetCreator();
// The loaded tables, or null.
SInstanceChoice* SGetInstanceChoiceTable();
// Row g - 1 of the instance choice table (unbound when missing), a field of it (0 when missing),
// and a field of its sub map s (0 outside the subs).
STabConfigQueryer SInstChoiceGroupRow(int32_t g);
int32_t SInstChoiceGroupInt(int32_t g, int32_t col);
int32_t SInstChoiceSubInt(int32_t g, int32_t s, int32_t field);
SInstFightSet* SGetInstFightTable();

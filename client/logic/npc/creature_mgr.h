// Companion creatures: the creature tables (creature.txt, creaturecfg.ini, creaturequality.txt)
// and the SCreatureMgr game logic module (category 124), which lists the creature kinds by type
// for the interface.
#pragma once

#include <cstdint>
#include <list>

#include "client/core/ini_config.h"
#include "client/core/logic_module.h"
#include "client/core/tab_config.h"

// creature.txt columns read natively.
enum : int32_t {
    CREATURE_ATTR_ID = 0,
    CREATURE_ATTR_SORT_IDX = 1,
    CREATURE_ATTR_NAME = 2,
    CREATURE_ATTR_SQUARE_ICON = 5,
    CREATURE_ATTR_NPC_MODEL_ID = 8,
    CREATURE_ATTR_TYPE = 9,
    CREATURE_ATTR_USE_TYPE = 10,
    CREATURE_ATTR_MIN_COLOR = 11,
    CREATURE_ATTR_COLUMN_COUNT = 45,
};

// creature_type_*: the three type lists.
enum { CREATURE_TYPE_ATK = 0, CREATURE_TYPE_DEFENCE = 1, CREATURE_TYPE_HEALTH = 2, CREATURE_TYPE_NUM = 3 };

class SCreatureTemplateSet : public STabConfigHelper {
public:
    explicit SCreatureTemplateSet(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
};

class SCreatureTemplateSetCreator : public STabConfigCreatorT<SCreatureTemplateSet> {
public:
    SCreatureTemplateSetCreator();
};

class SCreatureCfg : public SIniConfigHelper {
public:
    explicit SCreatureCfg(const SIniConfigCreator& creator) : SIniConfigHelper(creator) {}
};

class SCreatureCfgCreator : public SIniConfigCreatorT<SCreatureCfg> {
public:
    SCreatureCfgCreator();
};

class SCreatureQualityCfg : public STabConfigHelper {
public:
    explicit SCreatureQualityCfg(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
};

class SCreatureQualityCfgCreator : public STabConfigCreatorT<SCreatureQualityCfg> {
public:
    SCreatureQualityCfgCreator();
};

// The loaded creature table ("creature"), or null.
const SCreatureTemplateSet* SGetCreatureTemplateTable();

// Row id - 1 of creature.txt; unbound for 0, negative ids and ids past the last row.
class SCreatureTemplateQueryer : public STabConfigQueryer {
public:
    explicit SCreatureTemplateQueryer(int32_t templateId);
};

// Main thread only.
class SCreatureMgr : public IClientLogicModule {
public:
    struct SCreatureInfo {
        uint32_t m_TemplateId;
        int32_t m_MinColor;
        int32_t m_SortIdx;
    };
    typedef std::list<SCreatureInfo> SInfoList;

    SCreatureMgr();
    ~SCreatureMgr() override = default;

    // Publishes the module as "G_CreatureMgr" when the script environment exists; false when that
    // fails.
    bool Init() override;
    void Unit() override {}

    // Appends every listed row to its type list (a second call appends again), then sorts each
    // list by sort index, then colour as unsigned, keeping row order among equals.
    void BuildCfg();
    // "" when the id names no row.
    const char* GetSquareIcon(int32_t templateId) const;
    const char* GetCreatureName(int32_t templateId) const;
    // -1 when the id names no row.
    int32_t GetCreatureColor(int32_t templateId) const;
    // Lists 0..2; other indexes do nothing and answer 0.
    void BeginCreatureTmpIdIter(int32_t type);
    // The template id under the cursor, moving it on; 0 at the end.
    uint32_t NextCreatureTmpIdIter(int32_t type);
    int32_t GetAptitudeLvLimit() const { return 0; }
    int32_t GetTalentLvLimit() const { return 0; }
    int32_t GetRankLvLimit() const { return 0; }

    const SInfoList& GetList(int32_t type) const { return m_Lists[type]; }

private:
    SInfoList::const_iterator m_Cursors[CREATURE_TYPE_NUM];
    bool m_CursorSet[CREATURE_TYPE_NUM] = {};
    SInfoList m_Lists[CREATURE_TYPE_NUM];
};

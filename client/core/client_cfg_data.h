// The client configuration data: the readers of the client's named configurations, one accessor
// per table, and the derived per-map, per-profession and numbered blocks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "client/core/derived_cfg.h"
#include "client/core/logic_cfg.h"
#include "client/core/tab_config.h"

class SStringRes;
class SToolTxt;
class SRepresentStyle;
class SMultivalCfg;
class STextFilter;
class SNameGenCfg;

// Main thread only.
class SClientCfgData {
public:
    enum { CFG_COUNT = 64, MAP_COUNT = 1000, PROF_COUNT = 4, SKILL_NUMERIC_COUNT = 5, NAMEGEN_COUNT = 32 };

    SClientCfgData();
    ~SClientCfgData();
    SClientCfgData(const SClientCfgData&) = delete;
    SClientCfgData& operator=(const SClientCfgData&) = delete;

    // Fetches a reader of each of the 64 names from the process-wide registry, in order; the
    // first missing one is written to the system log and ends the load with false (the readers
    // fetched so far stay). Then builds the derived blocks.
    bool Load();
    // Releases every reader and empties the name map.
    void Unload();

    // The current configuration of slot `index` (0..63), or null.
    ILogicCfg* GetCfg(int index) const;
    // The reader fetched for a name (the 64 names), or null.
    ILogicCfgReader* FindReader(const char* name) const;

    static const char* GetCfgName(int index);

    // Derived blocks.
    STabConfigHelper* GetPlayerLvTable(int32_t prof) const;
    STabConfigHelper* GetSkillNumeric(int32_t index) const;
    ILogicCfg* GetMapBlock(int kind, int32_t mapId) const;  // kind: MAP_REVIVE.. MAP_SPAWN
    SNameGenCfg* GetNameGen(int32_t table) const;
    // Item template tables, shop tables, instance rewards, task reward items and crafting.
    SDerivedCfgBlocks& GetDerived() { return m_Derived; }

    enum { MAP_REVIVE, MAP_PATH, MAP_TRAP, MAP_SPAWN, MAP_KIND_COUNT };

private:
    void BuildDerived(const std::map<std::string, ILogicCfgReader*>& names);
    // Readers of numbered configurations the start script registered, kept for the blocks.
    ILogicCfgReader* TakeReader(const char* name);

    ILogicCfgReader* m_Readers[CFG_COUNT];
    ILogicCfgReader* m_PlayerLv[PROF_COUNT];
    ILogicCfgReader* m_SkillNumeric[SKILL_NUMERIC_COUNT];
    std::vector<ILogicCfgReader*> m_MapBlocks[MAP_KIND_COUNT];
    ILogicCfgReader* m_NameGen[NAMEGEN_COUNT];
    std::map<std::string, ILogicCfgReader*> m_NameMap;
    std::vector<ILogicCfgReader*> m_Extra;
    SDerivedCfgBlocks m_Derived;
};

// The configuration data of the one client core, or null while no core exists; the client core
// sets it when created and clears it when destroyed.
SClientCfgData* SGetClientCfgData();
void SSetClientCfgData(SClientCfgData* data);

// Registers the client's configuration lists 1 to 8 in order with the logic layer's creators,
// then the name tables; false at the first failed registration.
bool SRegisterClientCfgLists(ILogicCfgMgr* mgr, const SCfgListCreators& creators);
// Enters the client's configuration tables in the start-up lists (once; SRegisterCfgList and
// SGetCfgListNames do it first).
void SEnterClientCfgLists();

// Accessors: the configuration the reader holds, or null without configuration data.
SStringRes* SGetStringRes();
SToolTxt* SGetScriptRes();
SRepresentStyle* SGetRepresentStyle();
SMultivalCfg* SGetMultivalCfg();
STextFilter* SGetTextFilterCfg();
ILogicCfg* SGetPlayerCfg();
ILogicCfg* SGetMapTemplateSet();
ILogicCfg* SGetInstFightSet();
ILogicCfg* SGetMapPathSet();
ILogicCfg* SGetNpcCfg();
ILogicCfg* SGetNpcTemplateSet();
ILogicCfg* SGetNpcScaleCfg();
ILogicCfg* SGetSkillTemplateSet();
ILogicCfg* SGetMissleTemplateSet();
ILogicCfg* SGetMainSeriesRelationSet();
ILogicCfg* SGetProfSkillMainSeriesRelationSet();
ILogicCfg* SGetStatusTemplateSet();
ILogicCfg* SGetNpcResSet();
ILogicCfg* SGetPlayerFaceSet();
ILogicCfg* SGetChatImageSet();
ILogicCfg* SGetNpcDropSet();
ILogicCfg* SGetItemCfg();
ILogicCfg* SGetArmorSetCfg();
ILogicCfg* SGetLoginScenceCfg();
ILogicCfg* SGetNpcFigureSet();
ILogicCfg* SGetInstanceChoice();
ILogicCfg* SGetNpcMotionSet();
ILogicCfg* SGetTaskCfgSet();
ILogicCfg* SGetTaskSeriesCfg();
ILogicCfg* SGetNpcAniCfgSet();
ILogicCfg* SGetAudioCfg();
ILogicCfg* SGetRankListSet();
ILogicCfg* SGetSkillLvRtCfg();
ILogicCfg* SGetCreatureTemplateSet();
ILogicCfg* SGetCreatureQualityCfg();
ILogicCfg* SGetTaskValDescCfg();
ILogicCfg* SGetLeagueCfg();
ILogicCfg* SGetLeagueLvCfg();
ILogicCfg* SGetVIPCfg();
ILogicCfg* SGetFrdLimitCfg();
ILogicCfg* SGetMovieCfg();
ILogicCfg* SGetMovieDialogCfg();
ILogicCfg* SGetCameraCombatCfg();
ILogicCfg* SGetItemAppendCfg();
ILogicCfg* SGetItemAppendAttrCfg();
ILogicCfg* SGetItemAttrTypeCfg();
ILogicCfg* SGetLoginRewardCfg();
ILogicCfg* SGetTargetRewardCfg();
ILogicCfg* SGetFatigueLevelCfg();
ILogicCfg* SGetFatigueRecoveryCfg();
ILogicCfg* SGetFatigueConsumeIbCfg();
ILogicCfg* SGetBagSpaceCostCfg();
ILogicCfg* SGetAssistantCfg();
ILogicCfg* SGetResourceCfg();
ILogicCfg* SGetActivityCfg();
ILogicCfg* SGetGemTemplateCfg();

// Queryer of row id - 1 of "obj"; unbound for id 0 or a missing row.
STabConfigQueryer SGetObjTemplateQueryer(uint32_t id);
// Queryer of row level - 1 of the profession's level table (profession 0..3).
STabConfigQueryer SGetPlayerLvQueryer(int32_t prof, int32_t level);
// The profession's level table row count; 0 without one.
int32_t SGetPlayerMaxLv(int32_t prof);
// Skill numeric table 0..4; null otherwise.
STabConfigHelper* SGetSkillNumericCfg(int32_t index);
// Per-map tables by map id 1..1000; null otherwise.
ILogicCfg* SGetMapReviveCfg(int32_t mapId);
ILogicCfg* SGetMapPosPathCfg(int32_t mapId);
ILogicCfg* SGetMapTrapCfg(int32_t mapId);
ILogicCfg* SGetMapSpawnCfg(int32_t mapId);
// Name table "namegen<n>" for n in 1..32; null when it does not exist.
SNameGenCfg* SGetNameGenCfg(int32_t table);

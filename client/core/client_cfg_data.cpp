// The client configuration data: registration lists, readers of the 64 named configurations,
// derived blocks and the accessors.
#include "client/core/client_cfg_data.h"

#include <cctype>
#include <cstdio>
#include <memory>

#include "client/core/client_log.h"
#include "client/core/ini_config.h"
#include "client/core/login_scene.h"
#include "client/core/small_text_tables.h"
#include "client/core/string_res.h"
#include "client/core/text_filter.h"
#include "system/sysinfo.h"

namespace {

// The position of a name here is its slot index in m_Readers, and Load fetches in this order, so
// the name logged on failure is the earliest one missing. The unnamed enum below must list the
// same names in the same order. Swapping two entries in one of them would still compile but make
// accessors return another table's configuration.
const char* const kCfgNames[SClientCfgData::CFG_COUNT] = {
    "StringRes", "scriptres", "RepresentStyle", "MultiVal", "PlayerCfg", "MapTemplate", "InstFight", "PathSet",
    "NpcCfg", "NpcTemplate", "NpcScale", "SkillTemplate", "MissleTemplate", "MainSkill", "ProfSeriesSkill",
    "NpcStatus", "obj", "NpcRes", "PlayerFace", "ChatFace", "NpcDrop", "TextFilter", "ItemCfg", "armorset",
    "ItemInlay", "LoginScence", "NpcFigure", "InstanceChoice", "MotionCfg", "task", "TaskSeries", "Anicfgs",
    "AudioCfg", "RankColDes", "RankList", "SkillEnhance", "SkillRtCfg", "creature", "CreatureCfg",
    "CreatureQuality", "pointrank", "taskvaldesc", "LeagueCfg", "LeagueLvCfg", "vipcfg", "frdlimitcfg",
    "firstgift", "Rankwrd", "Movie", "MovieDialog", "CombatCameraCtrl", "ItemAppendCfg", "ItemAppendAttr",
    "ItemAttrType", "TaskLoginReward", "TaskTargetReward", "FatigueLevelValue", "FatigueRecoveryTime",
    "FatigueConsumeIb", "BagSpaceCost", "AssistantCfg", "ResourceCfg", "activitycfg", "SGemTemplateCfg"};

// Slot numbers of the accessors below (0-based positions in kCfgNames).
enum {
    // I_StringRes is 0 and each enumerator adds one, which makes I_COUNT equal to the number of
    // slots. For example I_PlayerCfg is 4, and kCfgNames[4] is "PlayerCfg".
    I_StringRes, I_scriptres, I_RepresentStyle, I_MultiVal, I_PlayerCfg, I_MapTemplate, I_InstFight, I_PathSet,
    I_NpcCfg, I_NpcTemplate, I_NpcScale, I_SkillTemplate, I_MissleTemplate, I_MainSkill, I_ProfSeriesSkill,
    I_NpcStatus, I_obj, I_NpcRes, I_PlayerFace, I_ChatFace, I_NpcDrop, I_TextFilter, I_ItemCfg, I_armorset,
    I_ItemInlay, I_LoginScence, I_NpcFigure, I_InstanceChoice, I_MotionCfg, I_task, I_TaskSeries, I_Anicfgs,
    I_AudioCfg, I_RankColDes, I_RankList, I_SkillEnhance, I_SkillRtCfg, I_creature, I_CreatureCfg,
    I_CreatureQuality, I_pointrank, I_taskvaldesc, I_LeagueCfg, I_LeagueLvCfg, I_vipcfg, I_frdlimitcfg,
    I_firstgift, I_Rankwrd, I_Movie, I_MovieDialog, I_CombatCameraCtrl, I_ItemAppendCfg, I_ItemAppendAttr,
    I_ItemAttrType, I_TaskLoginReward, I_TaskTargetReward, I_FatigueLevelValue, I_FatigueRecoveryTime,
    I_FatigueConsumeIb, I_BagSpaceCost, I_AssistantCfg, I_ResourceCfg, I_activitycfg, I_SGemTemplateCfg,
    I_COUNT
};
// Catches a name added to or dropped from the enum without changing CFG_COUNT. It compares counts,
// not order, so matching positions remain a matter of care.
static_assert(static_cast<int>(I_COUNT) == static_cast<int>(SClientCfgData::CFG_COUNT), "one slot per name");

// Borrowed pointer behind the free accessors of this file. They test it for null first, so they
// can be called before the data exists and after it is gone.
SClientCfgData* g_pCfgData = nullptr;

// Creators of the client core's own configurations.
SStringResCreator g_StringResCreator;
SToolTxtCreator g_ToolTxtCreator;
SRepresentStyleCreator g_RepresentStyleCreator;
SMultivalCfgCreator g_MultivalCreator;
STextFilterCreator g_TextFilterCreator;

SLoginScenceCfgCreator g_LoginScenceCreator;

// The registration lists. The tables of the logic modules are listed without a creator: the
// logic layer supplies theirs in the configuration creators of its table.
struct SListEntry {
    // Number of the registration list the entry belongs to, 1 to 8; SRegisterClientCfgLists walks
    // the lists in that order.
    int32_t m_List;
    const char* m_Name;
    int32_t m_Flag;
    ILogicCfgCreator* m_Creator;  // null: supplied by the logic layer
};

// Holds each of the 64 names of kCfgNames once, plus the four PlayerLv tables that BuildDerived
// fetches by a composed name. A name missing here and not registered elsewhere would make Load
// fail at its slot.
const SListEntry kLists[] = {
    {1, "StringRes", 0, &g_StringResCreator}, {1, "scriptres", 0, &g_ToolTxtCreator},
    {1, "RepresentStyle", 0, &g_RepresentStyleCreator}, {1, "MultiVal", 0, &g_MultivalCreator},
    {1, "ChatFace", 0, nullptr}, {1, "TextFilter", 0, &g_TextFilterCreator}, {1, "Movie", 0, nullptr},
    {1, "MovieDialog", 0, nullptr}, {1, "CombatCameraCtrl", 0, nullptr}, {1, "task", 0, nullptr},
    {1, "TaskSeries", 0, nullptr}, {1, "AudioCfg", 0, nullptr}, {1, "vipcfg", 0, nullptr},
    {1, "frdlimitcfg", 0, nullptr}, {1, "firstgift", 1, nullptr}, {1, "pointrank", 1, nullptr},
    {1, "TaskLoginReward", 1, nullptr}, {1, "TaskTargetReward", 1, nullptr}, {1, "AssistantCfg", 1, nullptr},
    {1, "activitycfg", 1, nullptr},
    {2, "PlayerCfg", 0, nullptr}, {2, "PlayerFace", 0, nullptr}, {2, "taskvaldesc", 0, nullptr},
    {2, "FatigueLevelValue", 1, nullptr}, {2, "FatigueRecoveryTime", 1, nullptr},
    {2, "FatigueConsumeIb", 1, nullptr},
    {3, "MapTemplate", 0, nullptr}, {3, "InstFight", 0, nullptr}, {3, "LoginScence", 0, &g_LoginScenceCreator},
    {3, "InstanceChoice", 0, nullptr}, {3, "PathSet", 0, nullptr}, {3, "RankColDes", 0, nullptr},
    {3, "RankList", 0, nullptr}, {3, "Rankwrd", 0, nullptr},
    {4, "PlayerLv00", 1, nullptr}, {4, "PlayerLv10", 1, nullptr}, {4, "PlayerLv20", 1, nullptr},
    {4, "PlayerLv30", 1, nullptr},
    {5, "SkillTemplate", 0, nullptr}, {5, "MainSkill", 0, nullptr}, {5, "ProfSeriesSkill", 0, nullptr},
    {5, "NpcStatus", 0, nullptr}, {5, "SkillEnhance", 0, nullptr}, {5, "SkillRtCfg", 0, nullptr},
    {6, "obj", 1, nullptr}, {6, "ItemCfg", 1, nullptr}, {6, "armorset", 1, nullptr}, {6, "ItemInlay", 1, nullptr},
    {6, "ItemAppendCfg", 1, nullptr}, {6, "ItemAppendAttr", 1, nullptr}, {6, "ItemAttrType", 1, nullptr},
    {6, "BagSpaceCost", 1, nullptr}, {6, "ResourceCfg", 1, nullptr}, {6, "SGemTemplateCfg", 1, nullptr},
    {7, "LeagueCfg", 1, nullptr}, {7, "LeagueLvCfg", 1, nullptr},
    {8, "NpcScale", 0, nullptr}, {8, "NpcTemplate", 0, nullptr}, {8, "NpcCfg", 1, nullptr},
    {8, "NpcDrop", 1, nullptr}, {8, "Anicfgs", 1, nullptr}, {8, "NpcFigure", 1, nullptr}, {8, "NpcRes", 1, nullptr},
    {8, "creature", 1, nullptr}, {8, "CreatureCfg", 1, nullptr}, {8, "CreatureQuality", 1, nullptr},
    {8, "MotionCfg", 1, nullptr}, {8, "MissleTemplate", 1, nullptr},
};

// Enters the start-up registrations once, at program start.
struct SClientCfgLists {
    // Owns the registration objects. They live as long as the static SClientCfgLists instance, not
    // just for the constructor's loop.
    std::vector<std::unique_ptr<SLogicCfgAutoReg>> m_Regs;

    SClientCfgLists() {
        // The order number runs on across the lists instead of restarting. List 1 has 20 entries
        // and takes 0 to 19, so "PlayerCfg", first of list 2, gets 20.
        int order = 0;
        for (const SListEntry& e : kLists)
            m_Regs.emplace_back(new SLogicCfgAutoReg(e.m_List, order++, e.m_Name, e.m_Creator, e.m_Flag));
    }
};

// Typed access to a slot. The dynamic_cast gives null both for an empty slot and for a
// configuration of another class, so callers need a single null check.
template <class T>
T* CfgAs(int index) {
    return g_pCfgData ? dynamic_cast<T*>(g_pCfgData->GetCfg(index)) : nullptr;
}

// Untyped counterpart of CfgAs, used by the accessors that hand out the plain ILogicCfg.
ILogicCfg* CfgAt(int index) { return g_pCfgData ? g_pCfgData->GetCfg(index) : nullptr; }

}  // namespace

// The function-local static makes repeated calls harmless: the constructor runs on the first call
// and later calls do nothing.
void SEnterClientCfgLists() {
    // Entered on first use, once.
    static SClientCfgLists s_Lists;
}

// Stops at the first failure and does not take back the lists registered before it. The name
// tables and derived configurations follow the eight lists, and the derived ones are tried only if
// the name tables succeeded.
bool SRegisterClientCfgLists(ILogicCfgMgr* mgr, const SCfgListCreators& creators) {
    if (!mgr) return false;
    for (int32_t list = 1; list <= 8; ++list)
        if (!SRegisterCfgList(mgr, list, creators)) return false;
    return SRegisterNameGenCfgs(mgr) && SRegisterDerivedCfgs(mgr);
}

SClientCfgData* SGetClientCfgData() { return g_pCfgData; }
void SSetClientCfgData(SClientCfgData* data) { g_pCfgData = data; }

// The raw pointer arrays have no initial value of their own, and Load and Unload release whatever
// non-null pointer they find, so they must be nulled here. The map vectors get their full 1000
// entries now because GetMapBlock checks the map id against MAP_COUNT and not against the vector's
// size.
SClientCfgData::SClientCfgData() {
    for (auto& r : m_Readers) r = nullptr;
    for (auto& r : m_PlayerLv) r = nullptr;
    for (auto& r : m_SkillNumeric) r = nullptr;
    for (auto& r : m_NameGen) r = nullptr;
    for (auto& v : m_MapBlocks) v.assign(MAP_COUNT, nullptr);
}

// The global pointer is cleared only if it still refers to this object, so destroying one instance
// does not detach another that was set in the meantime.
SClientCfgData::~SClientCfgData() {
    Unload();
    if (g_pCfgData == this) g_pCfgData = nullptr;
}

const char* SClientCfgData::GetCfgName(int index) {
    return index >= 0 && index < CFG_COUNT ? kCfgNames[index] : nullptr;
}

// Works in two passes: first every slot is filled, then the name map is renewed and the derived
// blocks are built. A failure in the first pass returns before the map and derived blocks are
// touched. Calling it again without Unload is allowed for: each replaced reader is released as its
// successor goes in.
bool SClientCfgData::Load() {
    ILogicCfgMgr* mgr = SGetLogicCfgMgr();
    for (int i = 0; i < CFG_COUNT; ++i) {
        ILogicCfgReader* reader = mgr ? mgr->GetReader(kCfgNames[i]) : nullptr;
        // A name that was never registered, or whose load failed, has no configuration.
        if (reader && !reader->GetCfg()) {
            // GetReader hands over a reference, so a reader without a configuration must be given
            // back before it is treated as missing.
            reader->Release();
            reader = nullptr;
        }
        if (!reader) {
            SClientLog(kLogSystem, "%s", kCfgNames[i]);
            return false;
        }
        // The slot takes over the reference from GetReader. The earlier reader is released only
        // once its replacement is known to be good, so a failed fetch leaves the old one in place.
        if (m_Readers[i]) m_Readers[i]->Release();
        m_Readers[i] = reader;
    }
    for (int i = 0; i < CFG_COUNT; ++i) {
        // The map holds a reference of its own beside the slot's, which is why Unload releases
        // both. It is taken before the map's old entry is released, so a reader that is the same
        // object as before cannot drop to zero references in between.
        m_Readers[i]->AddRef();
        auto it = m_NameMap.find(kCfgNames[i]);
        if (it != m_NameMap.end()) it->second->Release();
        m_NameMap[kCfgNames[i]] = m_Readers[i];
    }
    BuildDerived(m_NameMap);
    return true;
}

// Returns a borrowed pointer: the reference goes into m_Extra and is released by Unload. The block
// arrays that store the result must not release it themselves. Null means no registry, no reader
// or no loaded configuration, and none of these is an error here.
ILogicCfgReader* SClientCfgData::TakeReader(const char* name) {
    ILogicCfgMgr* mgr = SGetLogicCfgMgr();
    ILogicCfgReader* reader = mgr ? mgr->GetReader(name) : nullptr;
    if (!reader) return nullptr;
    if (!reader->GetCfg()) {
        reader->Release();
        return nullptr;
    }
    m_Extra.push_back(reader);
    return reader;
}

// Composes the numbered names and fetches a reader for each. Unlike the 64 names in Load, a
// missing one just leaves a null entry and does not fail the load. The parameter is unused; the
// work reads m_NameMap directly, so Load must have filled it first.
void SClientCfgData::BuildDerived(const std::map<std::string, ILogicCfgReader*>&) {
    char name[64];
    for (int p = 0; p < PROF_COUNT; ++p) {
        // The second digit is fixed at 0, which yields "PlayerLv00", "PlayerLv10", "PlayerLv20"
        // and "PlayerLv30", the names registered in list 4.
        std::snprintf(name, sizeof name, "PlayerLv%d%d", p, 0);
        m_PlayerLv[p] = TakeReader(name);
    }
    for (int i = 0; i < SKILL_NUMERIC_COUNT; ++i) {
        std::snprintf(name, sizeof name, "SkillNumeric_%d", i);
        m_SkillNumeric[i] = TakeReader(name);
    }
    // Indexed by map kind, so the order must match MAP_REVIVE, MAP_PATH, MAP_TRAP, MAP_SPAWN in
    // the header.
    static const char* const kMapFormats[MAP_KIND_COUNT] = {"MReve_%d", "MPath_%d", "MTrap_%d", "MSpawn_%d"};
    ILogicCfgMgr* mgr = SGetLogicCfgMgr();
    for (int k = 0; k < MAP_KIND_COUNT; ++k) {
        for (int m = 1; m <= MAP_COUNT; ++m) {
            std::snprintf(name, sizeof name, kMapFormats[k], m);
            // The creator check passes over unregistered names without asking for a reader, as 4
            // kinds times 1000 maps makes 4000 candidates. Map ids start at 1 and entries at 0:
            // "MTrap_37" lands in m_MapBlocks[2][36].
            if (mgr && mgr->GetCreator(name)) m_MapBlocks[k][m - 1] = TakeReader(name);
        }
    }
    for (int n = 1; n <= NAMEGEN_COUNT; ++n) {
        std::snprintf(name, sizeof name, "namegen%d", n);
        // Same creator check as for the maps, with the table number again shifted by one:
        // "namegen1" is entry 0.
        m_NameGen[n - 1] = (mgr && mgr->GetCreator(name)) ? TakeReader(name) : nullptr;
    }
    // Runs last and receives the complete name map along with the registry.
    m_Derived.Fetch(mgr, m_NameMap);
}

// The derived blocks are emptied first, while the readers they were fetched from are still held.
// Then go the map's references, the slots' references and the numbered readers. The object can be
// loaded again afterwards, and a second call finds nothing left to release.
void SClientCfgData::Unload() {
    m_Derived.Clear();
    for (auto& kv : m_NameMap) kv.second->Release();
    m_NameMap.clear();
    for (auto& r : m_Readers) {
        if (r) r->Release();
        r = nullptr;
    }
    for (ILogicCfgReader* r : m_Extra) r->Release();
    m_Extra.clear();
    // These arrays only borrow from m_Extra, whose references are already released, so they are
    // nulled without a further Release.
    for (auto& r : m_PlayerLv) r = nullptr;
    for (auto& r : m_SkillNumeric) r = nullptr;
    for (auto& r : m_NameGen) r = nullptr;
    for (auto& v : m_MapBlocks) v.assign(MAP_COUNT, nullptr);
}

// Asks the reader on each call and keeps no configuration pointer, so the result is whatever the
// reader holds at that moment.
ILogicCfg* SClientCfgData::GetCfg(int index) const {
    if (index < 0 || index >= CFG_COUNT || !m_Readers[index]) return nullptr;
    return m_Readers[index]->GetCfg();
}

// The result is borrowed; a caller that wants to keep it past Unload needs its own AddRef. The
// numbered readers such as "PlayerLv00" are not in this map.
ILogicCfgReader* SClientCfgData::FindReader(const char* name) const {
    if (!name) return nullptr;
    auto it = m_NameMap.find(name);
    return it == m_NameMap.end() ? nullptr : it->second;
}

// Null covers a profession outside 0 to 3, a table that was not fetched and a configuration that
// is not a tab table.
STabConfigHelper* SClientCfgData::GetPlayerLvTable(int32_t prof) const {
    if (prof < 0 || prof >= PROF_COUNT || !m_PlayerLv[prof]) return nullptr;
    return dynamic_cast<STabConfigHelper*>(m_PlayerLv[prof]->GetCfg());
}

STabConfigHelper* SClientCfgData::GetSkillNumeric(int32_t index) const {
    if (index < 0 || index >= SKILL_NUMERIC_COUNT || !m_SkillNumeric[index]) return nullptr;
    return dynamic_cast<STabConfigHelper*>(m_SkillNumeric[index]->GetCfg());
}

// Takes map ids from 1 and subtracts one for the vector, so id 1000 is the last valid one and
// reads entry 999. A map without a block of this kind gives null.
ILogicCfg* SClientCfgData::GetMapBlock(int kind, int32_t mapId) const {
    if (kind < 0 || kind >= MAP_KIND_COUNT || mapId < 1 || mapId > MAP_COUNT) return nullptr;
    ILogicCfgReader* r = m_MapBlocks[kind][static_cast<size_t>(mapId - 1)];
    return r ? r->GetCfg() : nullptr;
}

// Tables are numbered from 1 as in their names, so table 32 reads entry 31 and table 0 gives null.
SNameGenCfg* SClientCfgData::GetNameGen(int32_t table) const {
    if (table < 1 || table > NAMEGEN_COUNT || !m_NameGen[table - 1]) return nullptr;
    return dynamic_cast<SNameGenCfg*>(m_NameGen[table - 1]->GetCfg());
}

SStringRes* SGetStringRes() { return CfgAs<SStringRes>(I_StringRes); }
SToolTxt* SGetScriptRes() { return CfgAs<SToolTxt>(I_scriptres); }
SRepresentStyle* SGetRepresentStyle() { return CfgAs<SRepresentStyle>(I_RepresentStyle); }
SMultivalCfg* SGetMultivalCfg() { return CfgAs<SMultivalCfg>(I_MultiVal); }
STextFilter* SGetTextFilterCfg() { return CfgAs<STextFilter>(I_TextFilter); }

// Defines an accessor that returns the slot's configuration untyped. The getter and slot names may
// differ, as in SGetMainSeriesRelationSet for I_MainSkill, so the pairing below is what counts.
#define ZNV_CFG_ACCESSOR(Getter, Slot) \
    ILogicCfg* Getter() { return CfgAt(Slot); }
// Some slots, such as I_ItemInlay and I_Rankwrd, have no accessor in this list; their
// configurations are reached through GetCfg or FindReader.
ZNV_CFG_ACCESSOR(SGetPlayerCfg, I_PlayerCfg)
ZNV_CFG_ACCESSOR(SGetMapTemplateSet, I_MapTemplate)
ZNV_CFG_ACCESSOR(SGetInstFightSet, I_InstFight)
ZNV_CFG_ACCESSOR(SGetMapPathSet, I_PathSet)
ZNV_CFG_ACCESSOR(SGetNpcCfg, I_NpcCfg)
ZNV_CFG_ACCESSOR(SGetNpcTemplateSet, I_NpcTemplate)
ZNV_CFG_ACCESSOR(SGetNpcScaleCfg, I_NpcScale)
ZNV_CFG_ACCESSOR(SGetSkillTemplateSet, I_SkillTemplate)
ZNV_CFG_ACCESSOR(SGetMissleTemplateSet, I_MissleTemplate)
ZNV_CFG_ACCESSOR(SGetMainSeriesRelationSet, I_MainSkill)
ZNV_CFG_ACCESSOR(SGetProfSkillMainSeriesRelationSet, I_ProfSeriesSkill)
ZNV_CFG_ACCESSOR(SGetStatusTemplateSet, I_NpcStatus)
ZNV_CFG_ACCESSOR(SGetNpcResSet, I_NpcRes)
ZNV_CFG_ACCESSOR(SGetPlayerFaceSet, I_PlayerFace)
ZNV_CFG_ACCESSOR(SGetChatImageSet, I_ChatFace)
ZNV_CFG_ACCESSOR(SGetNpcDropSet, I_NpcDrop)
ZNV_CFG_ACCESSOR(SGetItemCfg, I_ItemCfg)
ZNV_CFG_ACCESSOR(SGetArmorSetCfg, I_armorset)
ZNV_CFG_ACCESSOR(SGetLoginScenceCfg, I_LoginScence)
ZNV_CFG_ACCESSOR(SGetNpcFigureSet, I_NpcFigure)
ZNV_CFG_ACCESSOR(SGetInstanceChoice, I_InstanceChoice)
ZNV_CFG_ACCESSOR(SGetNpcMotionSet, I_MotionCfg)
ZNV_CFG_ACCESSOR(SGetTaskCfgSet, I_task)
ZNV_CFG_ACCESSOR(SGetTaskSeriesCfg, I_TaskSeries)
ZNV_CFG_ACCESSOR(SGetNpcAniCfgSet, I_Anicfgs)
ZNV_CFG_ACCESSOR(SGetAudioCfg, I_AudioCfg)
ZNV_CFG_ACCESSOR(SGetRankListSet, I_RankList)
ZNV_CFG_ACCESSOR(SGetSkillLvRtCfg, I_SkillRtCfg)
ZNV_CFG_ACCESSOR(SGetCreatureTemplateSet, I_creature)
ZNV_CFG_ACCESSOR(SGetCreatureQualityCfg, I_CreatureQuality)
ZNV_CFG_ACCESSOR(SGetTaskValDescCfg, I_taskvaldesc)
ZNV_CFG_ACCESSOR(SGetLeagueCfg, I_LeagueCfg)
ZNV_CFG_ACCESSOR(SGetLeagueLvCfg, I_LeagueLvCfg)
ZNV_CFG_ACCESSOR(SGetVIPCfg, I_vipcfg)
ZNV_CFG_ACCESSOR(SGetFrdLimitCfg, I_frdlimitcfg)
ZNV_CFG_ACCESSOR(SGetMovieCfg, I_Movie)
ZNV_CFG_ACCESSOR(SGetMovieDialogCfg, I_MovieDialog)
ZNV_CFG_ACCESSOR(SGetCameraCombatCfg, I_CombatCameraCtrl)
ZNV_CFG_ACCESSOR(SGetItemAppendCfg, I_ItemAppendCfg)
ZNV_CFG_ACCESSOR(SGetItemAppendAttrCfg, I_ItemAppendAttr)
ZNV_CFG_ACCESSOR(SGetItemAttrTypeCfg, I_ItemAttrType)
ZNV_CFG_ACCESSOR(SGetLoginRewardCfg, I_TaskLoginReward)
ZNV_CFG_ACCESSOR(SGetTargetRewardCfg, I_TaskTargetReward)
ZNV_CFG_ACCESSOR(SGetFatigueLevelCfg, I_FatigueLevelValue)
ZNV_CFG_ACCESSOR(SGetFatigueRecoveryCfg, I_FatigueRecoveryTime)
ZNV_CFG_ACCESSOR(SGetFatigueConsumeIbCfg, I_FatigueConsumeIb)
ZNV_CFG_ACCESSOR(SGetBagSpaceCostCfg, I_BagSpaceCost)
ZNV_CFG_ACCESSOR(SGetAssistantCfg, I_AssistantCfg)
ZNV_CFG_ACCESSOR(SGetResourceCfg, I_ResourceCfg)
ZNV_CFG_ACCESSOR(SGetActivityCfg, I_activitycfg)
ZNV_CFG_ACCESSOR(SGetGemTemplateCfg, I_SGemTemplateCfg)

STabConfigQueryer SGetObjTemplateQueryer(uint32_t id) {
    // Starts unbound and is returned that way when the table is missing, so callers must check the
    // queryer before reading from it.
    STabConfigQueryer q;
    auto* table = CfgAs<STabConfigHelper>(I_obj);
    // Ids count from 1 and rows from 0: id 5 reads row 4. Id 0 is kept out because the subtraction
    // would wrap and ask for row -1.
    if (table && id != 0) table->GetQueryer(static_cast<int32_t>(id - 1), q);
    return q;
}

// Level 1 is row 0 of the profession's table. Without configuration data or a table for the
// profession the queryer comes back unbound.
STabConfigQueryer SGetPlayerLvQueryer(int32_t prof, int32_t level) {
    STabConfigQueryer q;
    STabConfigHelper* t = g_pCfgData ? g_pCfgData->GetPlayerLvTable(prof) : nullptr;
    if (t) t->GetQueryer(level - 1, q);
    return q;
}

// With one row per level starting at level 1, the row count is also the highest level: 80 rows
// give 80.
int32_t SGetPlayerMaxLv(int32_t prof) {
    STabConfigHelper* t = g_pCfgData ? g_pCfgData->GetPlayerLvTable(prof) : nullptr;
    return t ? t->GetRowNum() : 0;
}

// This and the map and name table getters below add only the null check on the global data; range
// checks are left to the class's methods.
STabConfigHelper* SGetSkillNumericCfg(int32_t index) { return g_pCfgData ? g_pCfgData->GetSkillNumeric(index) : nullptr; }
ILogicCfg* SGetMapReviveCfg(int32_t id) { return g_pCfgData ? g_pCfgData->GetMapBlock(SClientCfgData::MAP_REVIVE, id) : nullptr; }
ILogicCfg* SGetMapPosPathCfg(int32_t id) { return g_pCfgData ? g_pCfgData->GetMapBlock(SClientCfgData::MAP_PATH, id) : nullptr; }
ILogicCfg* SGetMapTrapCfg(int32_t id) { return g_pCfgData ? g_pCfgData->GetMapBlock(SClientCfgData::MAP_TRAP, id) : nullptr; }
ILogicCfg* SGetMapSpawnCfg(int32_t id) { return g_pCfgData ? g_pCfgData->GetMapBlock(SClientCfgData::MAP_SPAWN, id) : nullptr; }
SNameGenCfg* SGetNameGenCfg(int32_t table) { return g_pCfgData ? g_pCfgData->GetNameGen(table) : nullptr; }

// The map module: map switches, the map link graph, map and instance readers, NPC drop rewards.
#include "client/logic/map/map_set.h"

#include <lua.hpp>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "base/ef_stat.h"
#include "base/time_trigger.h"
#include "client/core/client_cfg_data.h"
#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/core/client_scene.h"
#include "client/core/logic_links.h"
#include "client/core/logic_random.h"
#include "client/core/logic_world.h"
#include "client/core/user_func_mgr.h"
#include "client/logic/map/instance_cfg.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/map/map_cfg.h"
#include "client/logic/map/player_instance_choicer.h"
#include "client/logic/map/map_item_pool.h"
#include "client/logic/map/map_template.h"
#include "client/logic/map/map_trap.h"
#include "client/logic/npc/npc_cfg.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "script/script_call.h"
#include "script/script_env.h"

namespace {

constexpr uint32_t kMapSetEventCounter = 1;
const char* const kMapSetScript = "./scripts/map/znv_mapset.lua";
constexpr int32_t kMapFlagShortcut = 1 << 9;
constexpr int32_t kNpcTypeDialog = 2;
constexpr int32_t kRewardRange = 20000;

// A plain event function of a script table (skipped when it does not exist).
template <class... A>
void RaiseEvent(const char* table, const char* function, const A&... args)
{
    SCallScriptNamesTimed(kMapSetEventCounter, SGetClientScriptEnv(), SScriptFuncPath(table, function), false, nullptr,
                          0, args...);
}

// A method of the module's own script table.
void CallSelf(const char* function)
{
    SCallScriptNamesTimed(kMapSetEventCounter, SGetClientScriptEnv(), SScriptFuncPath("G_MapSet", function), true,
                          nullptr, 0);
}

SClientPlayerCtrMgr* PlayerCtr()
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w ? w->m_pClientPlayerCtrMgr : nullptr;
}

STabConfigHelper* TemplateTable()
{
    if (auto* t = dynamic_cast<STabConfigHelper*>(SGetMapTemplateSet()))
        return t;
    return SGetCfgAsTab("MapTemplate");
}

STabConfigHelper* DropTable()
{
    if (auto* t = dynamic_cast<STabConfigHelper*>(SGetNpcDropSet()))
        return t;
    return SGetCfgAsTab("NpcDrop");
}

const char* GroupStr(int32_t g, int32_t col)
{
    STabConfigQueryer q = SInstChoiceGroupRow(g);
    return q.IsValid() ? q.GetStr(col) : "";
}

bool SubInRange(int32_t s) { return s >= 0 && s < INST_CHOICE_SUBS; }

const char* SubStr(int32_t g, int32_t s, int32_t field)
{
    return SubInRange(s) ? GroupStr(g, SInstChoiceSubCol(s, field)) : "";
}

void OnTick100(void* self) { static_cast<SMapSet*>(self)->TimeTrigger100FPS(); }
void OnTick20(void* self) { static_cast<SMapSet*>(self)->TimeTrigger20FPS(); }
bool IsTick100Idle(void* self) { return static_cast<const SMapSet*>(self)->IsLockStepIdle(); }
bool IsTick20Idle(void* self) { return static_cast<const SMapSet*>(self)->IsCombatIdle(); }
void OnTick1(void* self) { static_cast<SMapSet*>(self)->TimeTrigger1FPS(); }

// "%d,%d,%d,%d" into a template id; lowerDetail lowers the second number by one when positive.
SItemTemplateId ParseTemplateId(const char* text, bool lowerDetail)
{
    SItemTemplateId id;
    if (text)
        std::sscanf(text, "%d,%d,%d,%d", &id.m_Genre, &id.m_Detail, &id.m_Particular, &id.m_Level);
    if (lowerDetail && id.m_Detail > 0)
        --id.m_Detail;
    return id;
}

// One drop entry from its first column; item and creature ids are "%d,%d,%d,%d" texts.
bool AddItemEntry(const STabConfigHelper* t, int32_t row, int32_t col, SDefPlayerRwder* rwd)
{
    return rwd->AddItem(ParseTemplateId(t->GetStr(row, col), false), t->GetInt(row, col + 1));
}
bool AddResourceEntry(const STabConfigHelper* t, int32_t row, int32_t col, SDefPlayerRwder* rwd)
{
    return rwd->AddResource(t->GetInt(row, col), t->GetInt(row, col + 1));
}
bool AddCreatureEntry(const STabConfigHelper* t, int32_t row, int32_t col, SDefPlayerRwder* rwd)
{
    const SItemTemplateId id = ParseTemplateId(t->GetStr(row, col), true);
    SRwdCreature c;
    c.CreatureTmpId = static_cast<uint32_t>(id.m_Genre);
    c.Color = id.m_Detail;
    c.Level = id.m_Particular;
    c.Fourth = id.m_Level;
    c.Count = 1;
    return rwd->AddCreature(c);
}

// The drop kinds in draw order: their first column, entries, the width of an entry (its rate is
// the entry's last column), how one is added and the list it fills.
struct SDropKind {
    int32_t m_FirstCol;
    int32_t m_Entries;
    int32_t m_Width;
    bool (*m_Add)(const STabConfigHelper*, int32_t, int32_t, SDefPlayerRwder*);
    uint8_t SDefPlayerRwder::*m_Count;

    int32_t Col(int32_t i) const { return m_FirstCol + m_Width * i; }
    int32_t Rate(const STabConfigHelper* t, int32_t row, int32_t i) const { return t->GetInt(row, Col(i) + m_Width - 1); }
    bool Full(const SDefPlayerRwder* rwd) const { return rwd->*m_Count >= SDefPlayerRwder::MAX_ENTRIES; }
};
const SDropKind kDropKinds[] = {
    {NPCDROP_ITEM, 5, 3, &AddItemEntry, &SDefPlayerRwder::m_ItemCount},
    {NPCDROP_RESOURCE, 5, 3, &AddResourceEntry, &SDefPlayerRwder::m_ResourceCount},
    {NPCDROP_CREATURE, 2, 2, &AddCreatureEntry, &SDefPlayerRwder::m_CreatureCount},
};

// A cell of a map's revive or trap table; 0 when the map has none.
template <typename Table>
int32_t CellOf(const Table* table, int32_t row, int32_t column)
{
    return table ? table->GetIntAttr(row, column) : 0;
}

// The map in a pool slot, while it holds a loaded map.
SLMap* LoadedMap(int32_t index)
{
    SLMap* map = SGetLMap(index);
    return map && map->IsValid() ? map : nullptr;
}

}  // namespace

const SMapSetUpperHooks& SGetMapSetUpperHooks() { return SGetLogicHooks(&SLogicWorldLinks::pMapSetHooks); }

SMapSet::SMapSet() = default;
SMapSet::~SMapSet() = default;

// ---- module ----

bool SMapSet::Init()
{
    // A world without scripts or a core (tools, tests) runs without the map scripts and ticks.
    IScriptEnv* env = SGetClientScriptEnv();
    const bool core = SGetClientCore() != nullptr;
    if (env && (!env->PushObject(SSCRIPTOBJARG{this, "SMapSet"}) || !env->SetByPath("MapSet")))
        return false;
    if (!SRegTimeTrigger(STTL_20FPS, OnTick20, this, IsTick20Idle) && core)
        return false;
    if (env && !env->DoFile(kMapSetScript))
        return false;
    if ((!SRegTimeTrigger(STTL_100FPS, OnTick100, this, IsTick100Idle) || !SRegTimeTrigger(STTL_1FPS, OnTick1, this)) && core)
        return false;
    m_ClientMap = -1;
    m_MovieMap = -1;
    m_InstRwder.Clear();
    m_NpcRwder.Clear();
    m_ResultRwder.Clear();
    LoadMapLinks();
    CallSelf("Init");
    return true;
}

void SMapSet::Unit()
{
    m_MapLinks.clear();
    m_MapLinks.shrink_to_fit();
    m_ExtraTraps.clear();
    OnExit();
}

uint32_t SMapSet::GetMemUsed(std::ostringstream& out)
{
    uint64_t bytes = sizeof(*this);
    for (const auto& links : m_MapLinks)
        bytes += links.size() * (sizeof(int32_t) + sizeof(SLogicVector));
    if (SGetLMapPool())
        bytes += SGetLMapPool()->GetMemUsed();
    if (SGetMapItemPool())
        bytes += SGetMapItemPool()->GetMemUsed();
    out << "SMapSet:" << bytes << "\n";
    return static_cast<uint32_t>(bytes);
}

const SRecordSchema* SMapSet::GetRecordSchema() const { return &SGetInstanceRecordSchema(); }

void SMapSet::ProcessRecord(const SRecordValues& v)
{
    // Every record belongs to the local player's instance chooser.
    if (SGetMapSetUpperHooks().LocalPlayer && SGetMapSetUpperHooks().LocalPlayer() && SGetMapSetUpperHooks().InstanceMsg)
        SGetMapSetUpperHooks().InstanceMsg(v);
}

void SMapSet::OnExit()
{
    UnloadMovie();
    ReleaseClientMap();
    CallSelf("OnExit");
}

// ---- maps ----

void SMapSet::ReleaseMap(int32_t index)
{
    SMtFLArray<SLMap>* pool = SGetLMapPool();
    SLMap* map = SGetLMap(index);
    if (!pool || !map)
        return;
    map->Uninit();
    pool->Release(index);
}

void SMapSet::ReleaseClientMap()
{
    SLMap* map = GetClientMap();
    if (!map) {
        // A slot whose map never became live is still given back.
        if (SGetLMap(m_ClientMap))
            ReleaseMap(m_ClientMap);
        m_ClientMap = -1;
        return;
    }
    const int32_t index = m_ClientMap;
    RaiseEvent("OnMapEvent", "PreMapLoad");
    // A script may have released or replaced the map meanwhile.
    if (GetClientMap() == map) {
        SMapTemplateQueryer q(map->GetTemplateID());
        const int32_t func = q.GetInt(MAPT_LEAVE_RP_FUNC);
        SClientLogicWorld* w = SGetLogicWorld();
        if (func > 0 && w && w->m_pUserFuncMgr)
            w->m_pUserFuncMgr->CallObjPairFunc(func, map, "SLMap",
                                                SGetMapSetUpperHooks().LocalPlayer ? SGetMapSetUpperHooks().LocalPlayer() : nullptr, "SPlayer");
    }
    RaiseEvent("OnMapEvent", "RmvTabImage", 0);
    if (m_ClientMap == index) {
        ReleaseMap(index);
        m_ClientMap = -1;
    }
}

void SMapSet::ReloadCilent(int32_t templateId, const SLogicVectorBase& /*pos*/, int32_t instanceLevel,
                           int32_t instanceMode)
{
    const SLMap* old = GetClientMap();
    const int32_t prev = old ? old->GetTemplateID() : 0;
    SMapTemplateQueryer q(templateId);
    const std::string resName = q.GetStr(MAPT_RES_NAME);
    const std::string music = q.GetStr(MAPT_SWAP_MUSIC);
    if (SClientPlayerCtrMgr* ctr = PlayerCtr()) {
        ctr->SwitchSceneNow(resName.c_str(), nullptr, 1, 0);
        ctr->WaitSceneLoad(1, 0);
        ctr->AppendSwitchScript("OnMapEvent.SwitchMap();");
    }
    ReleaseClientMap();
    SMtFLArray<SLMap>* pool = SGetLMapPool();
    const int32_t index = pool ? pool->Require() : -1;
    m_ClientMap = index;
    SLMap* map = SGetLMap(index);
    if (!map) {
        m_ClientMap = -1;
        return;
    }
    // The switch goes on whatever the map's Init answers.
    map->Init(index, templateId, instanceLevel, instanceMode);
    // Past the global guard, whatever state the scripts keep it in.
    if (IScriptEnv* env = SGetClientScriptEnv()) {
        if (lua_State* L = env->GetLuaState()) {
            const int top = lua_gettop(L);
            lua_pushstring(L, "CurMap");
            if (env->PushObject(SSCRIPTOBJARG{map, "SLMap"}))
                lua_rawset(L, LUA_GLOBALSINDEX);
            lua_settop(L, top);
        }
    }
    if (SGetMapSetUpperHooks().IsMovieLoaded && SGetMapSetUpperHooks().IsMovieLoaded() && SGetMapSetUpperHooks().UnloadMovie)
        SGetMapSetUpperHooks().UnloadMovie();
    if (SLMap* live = GetClientMap()) {
        live->UpdateSpawner();
        if (!live->IsGamingInstance())
            if (SClientPlayerCtrMgr* ctr = PlayerCtr())
                ctr->ReqDlySwitchScene(resName.c_str(), 1, 1, 0, music.c_str(), 1, 1, "", 0);
    }
    FireMapReload(prev);
}

void SMapSet::FireMapReload(int32_t prevTemplateId)
{
    SLMap* map = GetClientMap();
    IScriptEnv* env = SGetClientScriptEnv();
    if (!map)
        return;
    const int32_t templateId = map->GetTemplateID();
    SMapTemplateQueryer prevRow(prevTemplateId);
    const int32_t prevType = prevRow.IsValid() ? prevRow.GetInt(MAPT_TYPE) : 0;
    m_NpcPos.clear();
    // NPCs with an introduction first, then the others, each in row order.
    std::vector<int32_t> npcs;
    const SMapSpawnCfg* spawns = SGetMapSpawnTable(templateId);
    for (int pass = 0; spawns && pass < 2; ++pass) {
        for (int32_t row = 1; row <= spawns->GetRowNum(); ++row) {
            if (spawns->GetIntAttr(row, MSPAWN_OBJTYPE) != 0)
                continue;
            const int32_t objId = spawns->GetIntAttr(row, MSPAWN_OBJID);
            SNpcTemplateQueryer npc(objId);
            if (!npc.IsValid() || npc.GetInt(NPCTA_TYPE) != kNpcTypeDialog)
                continue;
            const bool introduced = *npc.GetStr(NPCTA_INTRODUCE) != 0;
            if (introduced != (pass == 0))
                continue;
            m_NpcPos[objId] = SLogicVector(spawns->GetIntAttr(row, MSPAWN_X), spawns->GetIntAttr(row, MSPAWN_Y),
                                           spawns->GetIntAttr(row, MSPAWN_Z));
            npcs.push_back(objId);
        }
    }
    std::vector<int32_t> trapRows;
    if (const SMapTrapCfg* traps = SGetMapTrapTable(templateId))
        for (int32_t r = 1; r <= traps->GetRowNum(); ++r)
            if (traps->GetIntAttr(r, MTRAP_MAP_ID) != 0 || traps->GetIntAttr(r, MTRAP_INSCHOICE_ID) != 0 ||
                traps->GetIntAttr(r, MTRAP_STYLE) != -1)
                trapRows.push_back(r);
    if (env) {
        SEFStatTimer timer(kMapSetEventCounter);
        SScriptCallHelper call(env, SScriptFuncPath("OnMapEvent", "OnMapReload"), false);
        if (call.PushArg(map->GetResName()) && env->NewTable()) {
            for (size_t i = 0; i < npcs.size(); ++i)
                env->SetTabelField(-1, static_cast<int>(i + 1), npcs[i]);
            env->NewTable();
            for (size_t i = 0; i < trapRows.size(); ++i)
                env->SetTabelField(-1, static_cast<int>(i + 1), trapRows[i]);
            if (call.PushArg(static_cast<unsigned int>(prevTemplateId)))
                call.Call();
        }
    }
    RaiseEvent("OnMapEvent", "StopTimer", 0);
    RaiseEvent("OnMapEvent", "CloseVs");
    if (SClientPlayerCtrMgr* ctr = PlayerCtr()) {
        ctr->ResetAutoPath();
        ctr->StopGuide();
    }
    SMapTemplateQueryer newRow(templateId);
    const int32_t newFlags = newRow.GetInt(MAPT_FLAGS);
    const int32_t prevFlags = prevRow.IsValid() ? prevRow.GetInt(MAPT_FLAGS) : 0;
    if (prevTemplateId != templateId && ((newFlags ^ prevFlags) & kMapFlagShortcut))
        RaiseEvent("OnTaskEvent", "OnSwitchShortcut", static_cast<unsigned int>((newFlags & kMapFlagShortcut) ? 1 : 0));
    if (prevType == 1)
        RaiseEvent("OnInstanceEvent", "CancelRwd");
    RaiseEvent("OnPlayerEvent", "HideActivityMsg");
}

void SMapSet::ReloadMovie(int32_t templateId)
{
    UnloadMovie();
    if (!SMapTemplateQueryer(templateId).IsValid())
        return;
    SMtFLArray<SLMap>* pool = SGetLMapPool();
    const int32_t index = pool ? pool->Require() : -1;
    SLMap* map = SGetLMap(index);
    if (!map)
        return;
    m_MovieMap = index;
    map->Init(index, templateId, -1, 0);
}

void SMapSet::UnloadMovie()
{
    if (SGetLMap(m_MovieMap))
        ReleaseMap(m_MovieMap);
    m_MovieMap = -1;
}

SLMap* SMapSet::GetClientMap() const { return LoadedMap(m_ClientMap); }

SLMap* SMapSet::GetMovieMap() const { return LoadedMap(m_MovieMap); }

int32_t SMapSet::FindMapIdx(int32_t templateId) const
{
    const SLMap* map = GetClientMap();
    return SMapTemplateQueryer(templateId).IsValid() && map && map->GetTemplateID() == templateId ? m_ClientMap : -1;
}

SLMap* SMapSet::FindMap(int32_t templateId) const
{
    const int32_t index = FindMapIdx(templateId);
    return index < 0 ? nullptr : SGetLMap(index);
}

void SMapSet::RefreshMapAudio()
{
    if (SGetMapSetUpperHooks().IsMovieLoaded && SGetMapSetUpperHooks().IsMovieLoaded())
        return;
    if (SClientPlayerCtrMgr* ctr = PlayerCtr())
        if (ctr->IsSceneMusicPlaying())
            return;
    if (const SLMap* map = GetClientMap())
        if (map->GetType() != 0)
            return;
    SGetClientScene().SetBgMusic("", 0, false);
}

void SMapSet::LocalEfSwitch(const char* name) { SGetClientScene().SetAmbientWeather(name ? name : ""); }

bool SMapSet::ReloadScripts() { return SGetClientScriptEnv() != nullptr; }

bool SMapSet::FindLocalNpcPath(int32_t npcTemplateId, SLogicVectorBase& out) const
{
    auto it = m_NpcPos.find(npcTemplateId);
    if (it == m_NpcPos.end())
        return false;
    out = it->second;
    return true;
}

const SLogicVector* SMapSet::FindLocalNpcPos(int32_t npcTemplateId) const
{
    auto it = m_NpcPos.find(npcTemplateId);
    return it == m_NpcPos.end() ? nullptr : &it->second;
}

int32_t SMapSet::FindRevivePos(int32_t templateId, const char* name) const
{
    const SMapReviveCfg* t = SGetMapReviveTable(templateId);
    return t ? t->FindRevivePos(name) : 0;
}

int32_t SMapSet::GetRevPosX(int32_t t, int32_t id) const { return CellOf(SGetMapReviveTable(t), id, MREVE_X); }
int32_t SMapSet::GetRevPosY(int32_t t, int32_t id) const { return CellOf(SGetMapReviveTable(t), id, MREVE_Y); }
int32_t SMapSet::GetRevPosZ(int32_t t, int32_t id) const { return CellOf(SGetMapReviveTable(t), id, MREVE_Z); }

int32_t SMapSet::GetTrapPosX(int32_t t, int32_t trap) const { return CellOf(SGetMapTrapTable(t), trap, MTRAP_X); }
int32_t SMapSet::GetTrapPosY(int32_t t, int32_t trap) const { return CellOf(SGetMapTrapTable(t), trap, MTRAP_Y); }
int32_t SMapSet::GetTrapPosZ(int32_t t, int32_t trap) const { return CellOf(SGetMapTrapTable(t), trap, MTRAP_Z); }
int32_t SMapSet::GetTrapInstanceGroupId(int32_t t, int32_t trap) const
{
    return CellOf(SGetMapTrapTable(t), trap, MTRAP_INSCHOICE_ID);
}
int32_t SMapSet::GetTrapStyle(int32_t t, int32_t trap) const { return CellOf(SGetMapTrapTable(t), trap, MTRAP_STYLE); }

void SMapSet::AddExtraTrapData(int32_t templateId, uint32_t entryTrap, uint32_t exitTrap, const char* name)
{
    m_ExtraTraps[templateId].push_back(SMapExtraTrap{entryTrap, exitTrap, name ? name : ""});
}

const std::vector<SMapExtraTrap>* SMapSet::GetExtraTraps(int32_t templateId) const
{
    auto it = m_ExtraTraps.find(templateId);
    return it == m_ExtraTraps.end() ? nullptr : &it->second;
}

uint32_t SMapSet::GetMapEnterMapId(int32_t templateId) const
{
    auto it = m_EnterInfo.find(templateId);
    return it == m_EnterInfo.end() ? 0 : it->second.m_SrcMap;
}

const char* SMapSet::GetMapEnterDesc(int32_t templateId) const
{
    auto it = m_EnterInfo.find(templateId);
    if (it == m_EnterInfo.end() || !SubInRange(it->second.m_SubIdx))
        return "";
    return GroupStr(it->second.m_GroupId, SInstChoiceSubCol(it->second.m_SubIdx, ICH_MAP_DESC));
}

bool SMapSet::GetMapEnterInfo(int32_t templateId, SMapExtraInfo& out) const
{
    auto it = m_EnterInfo.find(templateId);
    if (it == m_EnterInfo.end())
        return false;
    out = it->second;
    return true;
}

// ---- link graph ----

void SMapSet::LoadMapLinks()
{
    m_MapLinks.clear();
    m_EnterInfo.clear();
    const STabConfigHelper* templates = TemplateTable();
    const int32_t rows = templates ? templates->GetRowNum() : 0;
    m_MapLinks.resize(static_cast<size_t>(rows));
    for (int32_t t = 1; t <= rows; ++t) {
        const SMapTrapCfg* traps = SGetMapTrapTable(t);
        for (int32_t r = 1; traps && r <= traps->GetRowNum(); ++r) {
            const int32_t d = traps->GetIntAttr(r, MTRAP_MAP_ID);
            const int32_t g = traps->GetIntAttr(r, MTRAP_INSCHOICE_ID);
            const SLogicVector pos(traps->GetIntAttr(r, MTRAP_X), traps->GetIntAttr(r, MTRAP_Y),
                                   traps->GetIntAttr(r, MTRAP_Z));
            auto& links = m_MapLinks[static_cast<size_t>(t - 1)];
            if (d != 0 && d != t) {
                links[d] = pos;
                m_EnterInfo[d] = SMapExtraInfo{static_cast<uint32_t>(t), pos.x, pos.y, pos.z, 0, 0};
            } else if (d == 0 && g != 0 && SInstChoiceGroupRow(g).IsValid()) {
                const int32_t count = SInstChoiceGroupInt(g, ICH_GROUP_MAPCOUNT);
                for (int32_t s = 0; s < count && s < INST_CHOICE_SUBS; ++s) {
                    const int32_t m = SInstChoiceGroupInt(g, SInstChoiceSubCol(s, ICH_MAP_ID));
                    if (m == 0)
                        continue;
                    links[m] = pos;
                    m_EnterInfo[m] = SMapExtraInfo{static_cast<uint32_t>(t), pos.x, pos.y, pos.z, g, s};
                }
            }
        }
    }
}

const std::map<int32_t, SLogicVector>* SMapSet::LinksOf(int32_t templateId) const
{
    if (templateId < 1 || templateId > static_cast<int32_t>(m_MapLinks.size()))
        return nullptr;
    return &m_MapLinks[static_cast<size_t>(templateId - 1)];
}

bool SMapSet::IsMapReachable(const std::vector<std::map<int32_t, SLogicVector>>& links, int32_t m, int32_t dest,
                             std::set<int32_t>& visited)
{
    if (m == dest)
        return true;
    if (!visited.insert(m).second)
        return false;
    if (m < 1 || m > static_cast<int32_t>(links.size()))
        return false;
    const auto& own = links[static_cast<size_t>(m - 1)];
    if (own.count(dest))
        return true;
    for (const auto& link : own)
        if (IsMapReachable(links, link.first, dest, visited))
            return true;
    return false;
}

bool SMapSet::FindMapExitPos(int32_t curMap, const SLogicVectorBase& curPos, int32_t destMap,
                             SLogicVectorBase& out) const
{
    if (curMap == destMap) {
        out = curPos;
        return true;
    }
    const auto* links = LinksOf(curMap);
    if (!SMapTemplateQueryer(destMap).IsValid() || !links)
        return false;
    auto direct = links->find(destMap);
    if (direct != links->end()) {
        out = direct->second;
        return true;
    }
    std::set<int32_t> visited{curMap};
    for (const auto& link : *links) {
        if (IsMapReachable(m_MapLinks, link.first, destMap, visited)) {
            out = link.second;
            return true;
        }
    }
    return false;
}

bool SMapSet::FindOpenMapExitPos(int32_t curMap, const SLogicVectorBase& curPos, int32_t& remembered,
                                 SLogicVectorBase& out) const
{
    if (curMap == remembered) {
        out = curPos;
        return true;
    }
    remembered = 0;
    const auto* links = LinksOf(curMap);
    if (!links)
        return false;
    for (const auto& link : *links) {
        SMapTemplateQueryer q(link.first);
        if (q.IsValid() && q.GetInt(MAPT_TYPE) == 0) {
            out = link.second;
            remembered = link.first;
            return true;
        }
    }
    return false;
}

// ---- map templates ----

const char* SMapSet::GetMapName(int32_t t) const
{
    SMapTemplateQueryer q(t);
    return q.IsValid() ? q.GetStr(MAPT_NAME) : "";
}

const char* SMapSet::GetMapDesc(int32_t t) const
{
    SMapTemplateQueryer q(t);
    return q.IsValid() ? q.GetStr(MAPT_DESC) : "";
}

int32_t SMapSet::GetMapType(int32_t t) const
{
    SMapTemplateQueryer q(t);
    return q.IsValid() ? q.GetInt(MAPT_TYPE) : 0;
}

int32_t SMapSet::GetFatigueCost(int32_t t, int32_t lv) const
{
    SMapTemplateQueryer q(t);
    return q.IsValid() && lv >= 0 && lv <= 2 ? q.GetInt(MAPT_INSTANCE_FATIGUE + lv) : 0;
}

int32_t SMapSet::GetMapCondRefreshType(int32_t t, int32_t lv) const
{
    // Each level's block of five starts with its time limit, then its type.
    SMapTemplateQueryer q(t);
    return q.IsValid() && lv >= 0 && lv <= 2 ? q.GetInt(MAPT_INSTANCE_LV + 5 * lv + 1) : 0;
}

int32_t SMapSet::GetInstParentTemplateId(int32_t t) const
{
    SMapTemplateQueryer q(t);
    if (!q.IsValid())
        return -1;
    const int32_t parent = q.GetInt(MAPT_PARENT_ID);
    return parent != 0 ? parent : t;
}

void* SMapSet::GetInstRewardItem(int32_t t, int32_t hero, int32_t i) const
{
    SMapTemplateQueryer q(t);
    if (!q.IsValid() || i < 0 || i >= 6 || !SGetMapSetUpperHooks().DescItem)
        return nullptr;
    return SGetMapSetUpperHooks().DescItem(q.GetStr(MAPT_INSTANCE_DROP_ITEM + 2 * i + (hero ? 1 : 0)));
}

int32_t SMapSet::BasicChkCanEnter(int32_t t, int32_t playerIndex, int32_t lv, int32_t mask) const
{
    SMapTemplateQueryer q(t);
    int32_t fatigue = 0;
    if (!q.IsValid() || lv > 2 || lv < 0 || !SGetMapSetUpperHooks().PlayerFacts || !SGetMapSetUpperHooks().PlayerFacts(playerIndex, fatigue))
        return ENTER_UNCHECKABLE;
    const int32_t task = q.GetInt(MAPT_INSTANCE_LV + 4);
    if (task != 0 && !(SGetMapSetUpperHooks().IsTaskProc && SGetMapSetUpperHooks().IsTaskProc(playerIndex, task)))
        return ENTER_PRECOND_TASK;
    if ((mask & ENTER_NO_FATIGUE) && fatigue < q.GetInt(MAPT_INSTANCE_FATIGUE + lv))
        return ENTER_NO_FATIGUE;
    return ENTER_OK;
}

// ---- instance groups ----

const char* SMapSet::GetInstanceGroupName(int32_t g) const { return GroupStr(g, ICH_GROUP_NAME); }
const char* SMapSet::GetInstanceGroupDesc(int32_t g) const { return GroupStr(g, ICH_GROUP_DESC); }
const char* SMapSet::GetInstanceGroupImage(int32_t g) const { return GroupStr(g, ICH_GROUP_IMAGE); }
int32_t SMapSet::GetInstacneGroupMapNum(int32_t g) const { return SInstChoiceGroupInt(g, ICH_GROUP_MAPCOUNT); }
int32_t SMapSet::GetInstacneGroupMapID(int32_t g) const { return SInstChoiceGroupInt(g, ICH_GROUP_MAPID); }

int32_t SMapSet::GetInstanceGroupMapSubId(int32_t g, int32_t s) const
{
    return SInstChoiceSubInt(g, s, ICH_MAP_ID);
}

const char* SMapSet::GetInstanceGroupMapSubFlag(int32_t g, int32_t s) const
{
    return SubStr(g, s, ICH_MAP_FLAG);
}

const char* SMapSet::GetInstanceGroupMapSubDesc(int32_t g, int32_t s, int32_t hero) const
{
    return SubStr(g, s, hero ? ICH_MAP_HERO_DESC : ICH_MAP_DESC);
}

const char* SMapSet::GetMapSubImage(int32_t g, int32_t s) const
{
    return SubStr(g, s, ICH_MAP_SUBIMAGE);
}

int32_t SMapSet::GetInstacneGroupBossID(int32_t g, int32_t s) const
{
    return SInstChoiceSubInt(g, s, ICH_MAP_BOSS_MODELID);
}

int32_t SMapSet::GetInstanceGroupMapSubPriority(int32_t g, int32_t s) const
{
    return SInstChoiceSubInt(g, s, ICH_COND_PRIORITY);
}

bool SMapSet::ChkIsHeroInst(int32_t g, int32_t s) const
{
    return (SInstChoiceSubInt(g, s, ICH_MAP_LVMASK) & 4) != 0;
}

bool SMapSet::IsInstanceGroupMapSubLvEnabled(int32_t g, int32_t /*s*/, int32_t lv) const
{
    return lv >= 0 && SInstChoiceGroupRow(g).IsValid();
}

int32_t SMapSet::GetInstGroupId(int32_t t) const
{
    const SInstanceChoice* c = SGetInstanceChoiceTable();
    return c ? c->GetGroupId(t) : 0;
}

int32_t SMapSet::GetInstSelId(int32_t t) const
{
    const SInstanceChoice* c = SGetInstanceChoiceTable();
    return c && c->GetGroupId(t) != 0 ? c->GetGroupSubIdx(t) : 0;
}

// ---- rewards ----

SDefPlayerRwder* SMapSet::GetInstRwder()
{
    m_InstRwder.Clear();
    return &m_InstRwder;
}

SDefPlayerRwder* SMapSet::GetNpcRwder()
{
    m_NpcRwder.Clear();
    return &m_NpcRwder;
}

SDefPlayerRwder* SMapSet::GetResultRwder()
{
    m_ResultRwder.Clear();
    return &m_ResultRwder;
}

void SMapSet::GetNpcCommonRwd(int32_t dropId, uint32_t* seed, SDefPlayerRwder* rwd)
{
    const STabConfigHelper* drops = DropTable();
    if (!rwd || !drops || dropId < 1 || dropId > drops->GetRowNum())
        return;
    const int32_t row = dropId - 1;
    rwd->m_Exp = drops->GetInt(row, NPCDROP_EXP);
    rwd->m_Money = drops->GetInt(row, NPCDROP_MONEY);
    rwd->m_Crystal = drops->GetInt(row, NPCDROP_CRYSTAL);
    const int32_t method = drops->GetInt(row, NPCDROP_METHORD);
    if (method == 1)
        GenItemMultiRwd(row, rwd, seed);
    else if (method == 0)
        GenItemJurgeRwd(row, rwd, seed);
}

bool SMapSet::CallShareUtility(const char* function, int32_t row, SDefPlayerRwder* rwd, uint32_t* seed)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return false;
    SScriptCallHelper call(env, SScriptFuncPath("ShareUtility", function), false);
    if (!call.IsFound())
        return false;
    if (call.PushArg(static_cast<unsigned int>(row), SSCRIPTOBJARG{seed, "SlPMapSeed"},
                     SSCRIPTOBJARG{rwd, "SDefPlayerRwder"}))
        call.Call();
    return true;
}

void SMapSet::GenItemMultiRwd(int32_t row, SDefPlayerRwder* rwd, uint32_t* seed)
{
    const STabConfigHelper* t = DropTable();
    if (!rwd || CallShareUtility("GenItemMultiRwd", row, rwd, seed) || !t)
        return;
    // Every entry has its own chance; a full list ends its kind without drawing.
    for (const SDropKind& kind : kDropKinds)
        for (int32_t i = 0; i < kind.m_Entries && !kind.Full(rwd); ++i)
            if (SLogicRandBySeed(kRewardRange, seed) < kind.Rate(t, row, i))
                kind.m_Add(t, row, kind.Col(i), rwd);
}

void SMapSet::GenItemJurgeRwd(int32_t row, SDefPlayerRwder* rwd, uint32_t* seed)
{
    const STabConfigHelper* t = DropTable();
    if (!rwd || CallShareUtility("GenItemJurgeRwd", row, rwd, seed) || !t)
        return;
    // One draw against the running sum of every rate; a hit on a full list goes on with the
    // next kind.
    const int32_t draw = SLogicRandBySeed(kRewardRange, seed);
    int32_t sum = 0;
    for (const SDropKind& kind : kDropKinds) {
        for (int32_t i = 0; i < kind.m_Entries; ++i) {
            sum += kind.Rate(t, row, i);
            if (draw < sum) {
                if (kind.Full(rwd))
                    break;
                kind.m_Add(t, row, kind.Col(i), rwd);
                return;
            }
        }
    }
}

// ---- time triggers ----

void SMapSet::TimeTrigger100FPS()
{
    if (SLMap* map = GetClientMap())
        map->GetGeometry().LockStep();
}

bool SMapSet::IsLockStepIdle() const
{
    SLMap* map = GetClientMap();
    return !map || !map->GetGeometry().IsLockRequested();
}

bool SMapSet::IsCombatIdle() const
{
    SLMap* map = GetClientMap();
    return !map || map->GetCombatMgr().IsIdle();
}

void SMapSet::TimeTrigger20FPS()
{
    if (SLMap* map = GetClientMap())
        map->UpdateCombat();
}

void SMapSet::TimeTrigger1FPS()
{
    if (SLMap* map = GetClientMap())
        map->Update();
    RefreshMapAudio();
    CallSelf("TimeTrigger1FPS");
}

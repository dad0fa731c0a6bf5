// The logic modules' pools of the global data step, the NPC start table and the player's server
// time, handed to the start phases and the core through the logic world's links.
#include "client/logic/world/logic_global_data.h"

#include <memory>

#include "base/mempool.h"
#include "client/core/client_core.h"
#include "client/core/client_log.h"
#include "client/logic/item/item_mgr.h"
#include "client/logic/item/obj_set.h"
#include "client/logic/world/logic_modules.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/map/map_item_pool.h"
#include "client/logic/npc/npc_pools.h"
#include "client/logic/player_local/player.h"
#include "client/logic/player_local/player_set.h"
#include "client/logic/player/skill_pool.h"

namespace {

// The game object pools of the client; element sizes follow the logic types once they carry
// their fields, so the pools are sized by count only here.
struct SObjectPool {
    const char* m_pszLeakText;
    int m_Count;
    int m_ElemSize;
    std::unique_ptr<SMtFLArrayBase> m_Pool;
};

SObjectPool g_Pools[] = {
    {"g_Missles Index leak : ", 10, 64, nullptr},
};
constexpr int kFurtherPoolElements = 12;
std::unique_ptr<SMtFLArrayBase> g_FurtherPool;

void SResetClientStartTables() { SResetNpcStartTable(); }

bool SCreateLogicPools(int32_t variant)
{
    for (int i = 0; i < static_cast<int>(sizeof(g_Pools) / sizeof(g_Pools[0])); ++i) {
        SObjectPool& p = g_Pools[i];
        if (p.m_Pool)
            return false;
        const int count = p.m_Count;
        p.m_Pool.reset(new (std::nothrow) SMtFLArrayBase());
        if (!p.m_Pool || !p.m_Pool->Init(p.m_ElemSize, count))
            return false;
    }
    if (!SCreateItemPool(variant) || !SCreateObjPool() || !SCreateLMapPool() || !SCreateMapItemPool() || !SCreateNpcPool() ||
        !SCreateSkillPool() || !SCreateStatusPool())
        return false;
    g_FurtherPool.reset(new (std::nothrow) SMtFLArrayBase());
    return g_FurtherPool && g_FurtherPool->Init(64, kFurtherPoolElements);
}

void ReportLeak(const char* text, int used)
{
    if (!used) return;
    SClientLog(kLogClient, "%s%d", text, used);
}

void SDestroyLogicPools()
{
    for (SObjectPool& p : g_Pools) {
        if (!p.m_Pool)
            continue;
        int used = 0;
        for (int i = 0; i < p.m_Pool->GetCount(); ++i)
            used += p.m_Pool->GetBlock(i) != nullptr;
        ReportLeak(p.m_pszLeakText, used);
        p.m_Pool.reset();
    }
    ReportLeak("gPlayers Index leak : ", SGetPlayerPool().GetUsedCount());
    if (SMtFLArray<SLMap>* maps = SGetLMapPool()) ReportLeak("gMaps Index leak : ", maps->GetUsedCount());
    if (SMtFLArray<SObj>* objs = SGetObjPool()) ReportLeak("g_Objs Index leak : ", objs->GetUsedCount());
    if (SMtFLArray<SItem>* items = SGetItemPool()) ReportLeak("g_Items Index leak : ", items->GetUsedCount());
    SDestroyItemPool();
    SDestroyObjPool();
    SDestroyLMapPool();
    SDestroyMapItemPool();
    SDestroyNpcPool();
    SDestroySkillPool();
    SDestroyStatusPool();
    g_FurtherPool.reset();
}

uint32_t SPlayerSvrUnixTimeStamp()
{
    const SPlayerSet* p = SGetPlayerSet();
    return p ? p->GetSvrUnixTimeStamp() : 0;
}

const SLogicGlobalData s_GlobalData = {&SResetClientStartTables, &SCreateLogicPools, &SDestroyLogicPools,
                                       &SPlayerSvrUnixTimeStamp};

}  // namespace

const SLogicGlobalData* SLogicGlobalDataHooks() { return &s_GlobalData; }

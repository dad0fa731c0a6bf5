// What the start phases need of the logic modules' pools: created in the global data step,
// checked for leaks and destroyed at teardown.
#include <memory>

#include "base/mempool.h"
#include "client/core/client_interface.h"
#include "client/core/client_log.h"
#include "client/logic/map/map_item_pool.h"
#include "client/logic/npc/npc_pools.h"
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
    {"gPlayers Index leak : ", 1, 64, nullptr},
    {"gMaps Index leak : ", 8, 64, nullptr},
    {"g_Items Index leak : ", 315, 64, nullptr},
    {"g_Objs Index leak : ", 6, 64, nullptr},
    {"g_Missles Index leak : ", 10, 64, nullptr},
};
constexpr int kItemPool = 2;
constexpr int kTinyVariant = 3;
constexpr int kTinyItemCount = 10;
constexpr int kFurtherPoolElements = 12;
std::unique_ptr<SMtFLArrayBase> g_FurtherPool;

}  // namespace

void SResetClientStartTables() { SResetNpcStartTable(); }

bool SCreateClientGlobalData(int32_t variant)
{
    for (int i = 0; i < static_cast<int>(sizeof(g_Pools) / sizeof(g_Pools[0])); ++i) {
        SObjectPool& p = g_Pools[i];
        if (p.m_Pool)
            return false;
        const int count = i == kItemPool && variant == kTinyVariant ? kTinyItemCount : p.m_Count;
        p.m_Pool.reset(new (std::nothrow) SMtFLArrayBase());
        if (!p.m_Pool || !p.m_Pool->Init(p.m_ElemSize, count))
            return false;
    }
    if (!SCreateMapItemPool() || !SCreateNpcPool() || !SCreateSkillPool() || !SCreateStatusPool())
        return false;
    g_FurtherPool.reset(new (std::nothrow) SMtFLArrayBase());
    return g_FurtherPool && g_FurtherPool->Init(64, kFurtherPoolElements);
}

void SDestroyClientGlobalData()
{
    for (SObjectPool& p : g_Pools) {
        if (!p.m_Pool)
            continue;
        int used = 0;
        for (int i = 0; i < p.m_Pool->GetCount(); ++i)
            used += p.m_Pool->GetBlock(i) != nullptr;
        if (used) {
            SGetClientLog() << p.m_pszLeakText << used;
            SGetClientLog().EndLine();
        }
        p.m_Pool.reset();
    }
    SDestroyMapItemPool();
    SDestroyNpcPool();
    SDestroySkillPool();
    SDestroyStatusPool();
    g_FurtherPool.reset();
}

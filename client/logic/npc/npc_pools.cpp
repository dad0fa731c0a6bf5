// The NPC subsystem's pools and start table.
#include "client/logic/npc/npc_pools.h"

#include <cstring>
#include <memory>

namespace {
struct SStatusPoolElem {
    int32_t m_Data[16];
};
std::unique_ptr<SMtFLArray<SNpc>> g_NpcPool;
std::unique_ptr<SMtFLArray<SStatusPoolElem>> g_StatusPool;
int32_t g_NpcStartTable[NPC_START_TABLE_BYTES / 4];
}  // namespace

bool SCreateNpcPool() {
    if (g_NpcPool) return false;
    auto pool = std::make_unique<SMtFLArray<SNpc>>();
    if (!pool->Init(NPC_POOL_ELEMENTS)) return false;
    g_NpcPool = std::move(pool);
    return true;
}
SMtFLArray<SNpc>* SGetNpcPool() { return g_NpcPool.get(); }
void SDestroyNpcPool() { g_NpcPool.reset(); }

bool SCreateStatusPool() {
    if (g_StatusPool) return false;
    auto pool = std::make_unique<SMtFLArray<SStatusPoolElem>>();
    if (!pool->Init(STATUS_POOL_ELEMENTS)) return false;
    g_StatusPool = std::move(pool);
    return true;
}
SMtFLArrayBase* SGetStatusPool() { return g_StatusPool.get(); }
void SDestroyStatusPool() { g_StatusPool.reset(); }

void SResetNpcStartTable() {
    std::memset(g_NpcStartTable, 0, sizeof(g_NpcStartTable));
    for (int i = 0; i < 32; ++i) g_NpcStartTable[i] = 43 + i;
}

int32_t SGetNpcStartTableEntry(int index) {
    if (index < 0 || index >= NPC_START_TABLE_BYTES / 4) return 0;
    return g_NpcStartTable[index];
}

SNpc* SGetLocalPlayerNpc() { return nullptr; }

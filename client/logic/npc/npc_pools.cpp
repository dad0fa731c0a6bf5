// The NPC subsystem's pools and start table.
#include "client/logic/npc/npc_pools.h"

#include <cstring>
#include <memory>

#include "client/logic/npc/npc_set.h"

namespace {
// One element is 64 bytes. Other modules reach the pool only through its base class, so this
// layout stays private here.
struct SStatusPoolElem {
    int32_t m_Data[16];
};
std::unique_ptr<SMtFLArray<SStatusPoolElem>> g_StatusPool;
SFLArray<int> g_NpcReserved;
int32_t g_NpcStartTable[NPC_START_TABLE_BYTES / 4];
}  // namespace

bool SCreateNpcPool(int32_t slots) { return !SGetNpcPool() && SNpcSet::InitNpcPool(g_NpcReserved, slots); }
void SDestroyNpcPool() { SNpcSet::UninitNpcPool(g_NpcReserved); }
SFLArray<int>& SGetNpcReservedList() { return g_NpcReserved; }

bool SCreateStatusPool() {
    if (g_StatusPool) return false;
    auto pool = std::make_unique<SMtFLArray<SStatusPoolElem>>();
    // The pool is built in a local pointer, so a failed Init leaves g_StatusPool empty and a later
    // call can try again.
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
    // 268 bytes make 67 entries, so 66 is the last index accepted. After a reset, entries 32 to 66
    // read 0 as well.
    if (index < 0 || index >= NPC_START_TABLE_BYTES / 4) return 0;
    return g_NpcStartTable[index];
}

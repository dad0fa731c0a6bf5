// The skill subsystem's global element pool.
#include "client/logic/player/skill_pool.h"

#include <memory>

namespace {
// Element of the pool: one skill effect instance (filled in with the skill subsystem).
struct SSkillPoolElem {
    int32_t m_Data[16];
};
std::unique_ptr<SMtFLArray<SSkillPoolElem>> g_SkillPool;
}  // namespace

bool SCreateSkillPool() {
    if (g_SkillPool) return false;
    auto pool = std::make_unique<SMtFLArray<SSkillPoolElem>>();
    if (!pool->Init(SKILL_POOL_ELEMENTS)) return false;
    g_SkillPool = std::move(pool);
    return true;
}

SMtFLArrayBase* SGetSkillPool() { return g_SkillPool.get(); }
void SDestroySkillPool() { g_SkillPool.reset(); }

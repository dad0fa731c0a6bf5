// The skill pool.
#include "client/logic/player/skill_pool.h"

#include <memory>

#include "client/logic/player/skill.h"

namespace {
// Owns the one skill pool and lends it out as raw pointers, which dangle once it is destroyed.
std::unique_ptr<SMtFLArray<SSkill>> g_SkillPool;
}  // namespace

bool SCreateSkillPool()
{
    if (g_SkillPool)
        return false;
    auto pool = std::make_unique<SMtFLArray<SSkill>>();
    if (!pool->Init(SKILL_POOL_ELEMENTS))
        return false;
    // Published only after Init succeeded, so the getters never return a half-made pool.
    g_SkillPool = std::move(pool);
    return true;
}

SMtFLArrayBase* SGetSkillPool() { return g_SkillPool.get(); }
SMtFLArray<SSkill>* SGetSkillArray() { return g_SkillPool.get(); }
void SDestroySkillPool() { g_SkillPool.reset(); }

// The pool every skill held by a character comes from, made in the client's global data step.
#pragma once

#include "base/mempool.h"

class SSkill;

enum { SKILL_POOL_ELEMENTS = 262144 };

// Creates the pool with SKILL_POOL_ELEMENTS elements; false when it exists or cannot be made.
bool SCreateSkillPool();
// The pool, or null before SCreateSkillPool.
SMtFLArrayBase* SGetSkillPool();
SMtFLArray<SSkill>* SGetSkillArray();
void SDestroySkillPool();

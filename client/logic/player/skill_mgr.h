// The SSkillMgr game logic module (categories 74-88).
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SSkillMgr : public IClientLogicModule {
};

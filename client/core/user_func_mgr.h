// The SUserFuncMgr game logic module (no server record category): loads the user function
// scripts into "UserFunc" and calls them by id for the skill, NPC and item code.
#pragma once

#include <cstdint>

#include "client/core/logic_module.h"

class SNpc;
class SSkill;

// Main thread only.
class SUserFuncMgr : public IClientLogicModule {
public:
    // Registers the module as "UserFuncMgr", runs "./scripts/userfunc/preload_c.lua", then the
    // numbered scripts of "./settings/nativefunc.txt" (their failures are ignored).
    bool Init() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;

    void CallNpcFunc(int32_t id, SNpc* npc);
    void CallNpcPairFunc(int32_t id, SNpc* npc, SNpc* other, int32_t a, int32_t b);
    // First result; 0 when there is none.
    int32_t CallIntFunc(int32_t id, int32_t a, int32_t b, int32_t c);
    void CallSkillFunc(int32_t id, SNpc* caster, SSkill* skill, SNpc* target);
    // First result; -1 when there is none.
    int32_t CallUIntFunc(int32_t id, uint32_t value);
    // Two objects of the named bound types (a map and a player on arrival).
    void CallObjPairFunc(int32_t id, void* a, const char* typeA, void* b, const char* typeB);
};

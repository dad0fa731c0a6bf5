#include "client/logic/player/skill_mgr.h"

int32_t SSkillMgr::s_CalcCounter = 0;
int32_t SSkillMgr::s_PrecalcCounter = 0;
SCombatUnit* SSkillMgr::s_ActingUnit = nullptr;

bool SSkillMgr::Init()
{
    ResetCombatScopes();
    return true;
}

void SSkillMgr::ResetCombatScopes()
{
    s_CalcCounter = 0;
    s_PrecalcCounter = 0;
    s_ActingUnit = nullptr;
}

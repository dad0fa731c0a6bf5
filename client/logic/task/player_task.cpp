// The player's task part: task values and the bag hooks.
#include "client/logic/task/player_task.h"

#include "client/core/client_graphic.h"
#include "script/script_call.h"

void SPlayerTask::Init(int32_t owner)
{
    m_Owner = owner;
    for (int32_t& v : m_Values)
        v = 0;
}

void SPlayerTask::Reset() { Init(-1); }

namespace {

SNewroleFlagExHook g_NewroleFlagExHook = nullptr;

}  // namespace

void SSetNewroleFlagExHook(SNewroleFlagExHook hook) { g_NewroleFlagExHook = hook; }

void SPlayerTask::ChgTaskVal(int32_t i, int32_t v)
{
    if (!IsValid(i))
        return;
    const bool changed = m_Values[i - 1] != v;
    m_Values[i - 1] = v;
    if (changed && i == TASK_VAL_NEWROLE_EX && g_NewroleFlagExHook)
        g_NewroleFlagExHook(m_Owner);
}

void SPlayerTask::OnBagChged()
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SScriptCallHelper call(env, SScriptFuncPath("TaskEnv", "OnBagChged"), false);
    call.Call();
}

void SPlayerTask::OnItemLost(const SItemTemplateId& /*id*/) {}

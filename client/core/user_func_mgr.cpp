// The user functions module: loading of "UserFunc" and the typed calls by id.
#include "client/core/user_func_mgr.h"

#include <lua.hpp>

#include <cstdio>
#include <sstream>

#include "client/core/client_graphic.h"
#include "file/tab_file.h"
#include "script/script_call.h"
#include "script/script_env.h"

namespace {

// Pushes UserFunc[id] and returns a helper bound to it (found only for a non-nil value).
struct SUserFuncCall {
    // Leaves two values on the Lua stack, with the function or nil on top, so callers can name it
    // by index -1. Without an environment m_pEnv stays null; callers must test it before building
    // a call helper.
    explicit SUserFuncCall(IScriptEnv* env, int32_t id) : m_pEnv(env)
    {
        if (!env)
            return;
        // Taken before anything is pushed, so restoring it also removes the table and whatever the
        // call left behind.
        m_Top = env->GetTop();
        lua_State* L = env->GetLuaState();
        lua_getglobal(L, "UserFunc");
        if (lua_istable(L, -1)) {
            lua_pushnumber(L, id);
            // The raw read bypasses metamethods, so an id without an entry gives plain nil.
            lua_rawget(L, -2);
        } else {
            // Keeps the stack the same shape when UserFunc is no table, so index -1 does not name
            // that other value.
            lua_pushnil(L);
        }
    }
    // Callers declare this object before their SScriptCallHelper, so the helper is destroyed first
    // and the stack is cut back after it.
    ~SUserFuncCall()
    {
        if (m_pEnv)
            m_pEnv->SetTop(m_Top);
    }
    IScriptEnv* m_pEnv;
    int m_Top = 0;
};

SSCRIPTOBJARG Obj(void* p, const char* type)
{
    SSCRIPTOBJARG a;
    a.m_pObject = p;
    a.m_pszType = type;
    return a;
}

}  // namespace

bool SUserFuncMgr::Init()
{
    // A world run without the environment "Client" (tools, tests) has nothing to load.
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return true;
    // The module is published before the scripts run, so they can reach it while they load.
    if (!env->PushObject(Obj(this, "SUserFuncMgr")) || !env->SetByPath("UserFuncMgr"))
        return false;
    if (!env->DoFile("./scripts/userfunc/preload_c.lua"))
        return false;
    STabRFile tab;
    if (tab.Load("./settings/nativefunc.txt")) {
        // Only the table's height matters, not its cells: 5 rows less the first 2 run 1_c.lua to
        // 3_c.lua. A table that does not load leaves Init successful.
        const int n = tab.GetHeight() - 2;
        char path[64];
        for (int i = 1; i <= n; ++i) {
            snprintf(path, sizeof(path), "./scripts/userfunc/%d_c.lua", i);
            env->DoFile(path);
        }
    }
    return true;
}

uint32_t SUserFuncMgr::GetMemUsed(std::ostringstream& out)
{
    out << "SUserFuncMgr:" << sizeof(*this) << "\n";
    return static_cast<uint32_t>(sizeof(*this));
}

void SUserFuncMgr::CallNpcFunc(int32_t id, SNpc* npc)
{
    SUserFuncCall f(SGetClientScriptEnv(), id);
    if (!f.m_pEnv)
        return;
    // Built while the function is still on top; once arguments are pushed, -1 would name the last
    // of them.
    SScriptCallHelper call(f.m_pEnv, -1, false);
    if (call.PushArg(Obj(npc, "SNpc")))
        call.Call();
}

void SUserFuncMgr::CallObjPairFunc(int32_t id, void* a, const char* typeA, void* b, const char* typeB)
{
    SUserFuncCall f(SGetClientScriptEnv(), id);
    if (!f.m_pEnv)
        return;
    SScriptCallHelper call(f.m_pEnv, -1, false);
    if (call.PushArg(Obj(a, typeA), Obj(b, typeB)))
        call.Call();
}

void SUserFuncMgr::CallNpcPairFunc(int32_t id, SNpc* npc, SNpc* other, int32_t a, int32_t b)
{
    SUserFuncCall f(SGetClientScriptEnv(), id);
    if (!f.m_pEnv)
        return;
    SScriptCallHelper call(f.m_pEnv, -1, false);
    if (call.PushArg(Obj(npc, "SNpc"), Obj(other, "SNpc"), a, b))
        call.Call();
}

int32_t SUserFuncMgr::CallIntFunc(int32_t id, int32_t a, int32_t b, int32_t c)
{
    SUserFuncCall f(SGetClientScriptEnv(), id);
    int value = 0;
    if (!f.m_pEnv)
        return value;
    SScriptCallHelper call(f.m_pEnv, -1, false);
    // A failed push or call leaves the initial 0; the reset covers a result read that failed after
    // touching value.
    if (call.PushArg(a, b, c) && call.Call() && !call.GetResultByIdx(0, value))
        value = 0;
    return value;
}

void SUserFuncMgr::CallSkillFunc(int32_t id, SNpc* caster, SSkill* skill, SNpc* target)
{
    SUserFuncCall f(SGetClientScriptEnv(), id);
    if (!f.m_pEnv)
        return;
    SScriptCallHelper call(f.m_pEnv, -1, false);
    if (call.PushArg(Obj(caster, "SNpc"), Obj(skill, "SSkill"), Obj(target, "SNpc")))
        call.Call();
}

int32_t SUserFuncMgr::CallUIntFunc(int32_t id, uint32_t value)
{
    SUserFuncCall f(SGetClientScriptEnv(), id);
    int result = -1;
    if (!f.m_pEnv)
        return result;
    SScriptCallHelper call(f.m_pEnv, -1, false);
    // Here all three failures end in -1, so a script's own 0 can be told from no result.
    if (!call.PushArg(value) || !call.Call() || !call.GetResultByIdx(0, result))
        result = -1;
    return result;
}

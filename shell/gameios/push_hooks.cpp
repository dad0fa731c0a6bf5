// The push environment record, its logger, the schedule step and the delegate hooks.
#include "shell/gameios/push_hooks.h"

#include <atomic>
#include <string>

#include "base/log.h"
#include "platform/notifications.h"
#include "script/script_call.h"
#include "shell/gameios/shell_log.h"
#include "system/filesys.h"

namespace {

// Set when the record is made (the logger writes through it during the first run) ...
std::atomic<SPushService*> g_pRecord{nullptr};
// ... and handed to the hooks once that run is over.
std::atomic<bool> g_Ready{false};

SPushLoger g_PushLoger;

void FreeRecord()
{
    g_Ready.store(false, std::memory_order_release);
    SPushService* old = g_pRecord.exchange(nullptr, std::memory_order_acq_rel);
    if (old && old->m_pEnv)
        old->m_pEnv->SetPrinter(nullptr);
    delete old;
}

void LogLine(SPushService* record, const char* text)
{
    if (record->m_pLog)
        SShellLog(*record->m_pLog, "%s", text);
}

}  // namespace

void SPushLoger::Print(const char* text)
{
    if (text == nullptr)
        return;
    // print() ends with a piece of its own for the line break; the log line ends it already.
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.empty())
        return;
    SPushService* record = g_pRecord.load(std::memory_order_acquire);
    if (record == nullptr || record->m_pLog == nullptr)
        return;
    SShellLog(*record->m_pLog, "%s", line.c_str());
}

void G_Push(IScriptEnv* env)
{
    // Without a script Schedule the look-up finds the bound method, which comes back here:
    // one step at a time ends that loop.
    static thread_local bool s_Running = false;
    if (env == nullptr || s_Running)
        return;
    s_Running = true;
    {
        SScriptCallHelper call(env, SScriptFuncPath("G_Push", "Schedule"), true);
        if (call.IsFound())
            call.Call();
    }
    s_Running = false;
}

SPushService* SGetPushEnv()
{
    return g_Ready.load(std::memory_order_acquire) ? g_pRecord.load(std::memory_order_acquire) : nullptr;
}

bool SStartPushEnv(const char* appDataPath)
{
    FreeRecord();
    SPushService::SetScheduleHook(&G_Push);

    SPushService* record = new SPushService();
    record->m_pEnv = SCreateScriptEnv("SPush", 1);
    if (IScriptEnv* env = record->m_pEnv) {
        SPushApiOpen(env->GetLuaState());
        SSCRIPTOBJARG obj;
        obj.m_pObject = record;
        obj.m_pszType = "SPushService";
        if (env->PushObject(obj) && env->SetByPath("G_Push") && env->PushInt(1))
            env->SetByPath("g_OSType");
    }
    g_pRecord.store(record, std::memory_order_release);

    IScriptEnv* env = record->m_pEnv;
    if (env && appDataPath && appDataPath[0] && SSetCurrentDir(appDataPath)) {
        if (record->m_pLog == nullptr) {
            record->m_pLog = new SLog("./push/sys.log", 1);
            env->SetPrinter(&g_PushLoger);
        }
        LogLine(record, "Service reloading..");
        const std::string script = std::string(appDataPath) + "/" + "push/pushstrategy.lua";
        env->DoFile(script.c_str());
        LogLine(record, "Service reload done..");
    }
    g_Ready.store(true, std::memory_order_release);
    return env != nullptr;
}

void SReleasePushEnv()
{
    FreeRecord();
}

void SPushOnEnterBackground()
{
    if (SPushService* record = SGetPushEnv())
        G_Push(record->m_pEnv);
}

void SPushOnBecomeActive()
{
    if (SGetPushEnv())
        plat::LocalNotifications::Instance().CancelAll();
}

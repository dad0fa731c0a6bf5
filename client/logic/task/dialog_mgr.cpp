// The NPC dialogue scripts.
#include "client/logic/task/dialog_mgr.h"

#include <cstdio>
#include <sstream>

#include "client/core/client_graphic.h"
#include "file/file_probe.h"
#include "script/script_env.h"

bool SClientDialogMgr::Init()
{
    // Without a script environment (tools, tests) there is nothing to load.
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return true;
    if (!env->DoFile("./scripts/dialogue/preload_c.lua"))
        return false;
    char path[64];
    // A handful of the numbers have a script: the folder is listed once, not probed per number.
    SFileProbe probe;
    for (int n = 1; n <= LAST_SCRIPT; ++n) {
        std::snprintf(path, sizeof path, "./scripts/dialogue/%d_c.lua", n);
        if (probe.MayExist(path))
            env->DoFile(path);
    }
    return true;
}

uint32_t SClientDialogMgr::GetMemUsed(std::ostringstream& out)
{
    out << "SClientDialogMgr:" << sizeof(*this) << "\n";
    return static_cast<uint32_t>(sizeof(*this));
}

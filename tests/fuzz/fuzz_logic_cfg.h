// Loading a logic table the way the client's configuration step does, for the table targets.
#pragma once

#include <cstdlib>

#include "client/core/logic_cfg.h"

namespace znvfuzz {

// A table made by its creator and loaded (over `earlier` when given), or null when the load
// refuses its file; its memory figure is read as the client reads it.
template <class TCfg = ILogicCfg>
TCfg* LoadCfg(ILogicCfgCreator& creator, ILogicCfg* earlier)
{
    ILogicCfg* cfg = creator.CreateCfg();
    if (cfg == nullptr)
        abort();
    cfg->Preload();
    if (!cfg->Load(earlier)) {
        cfg->Release();
        return nullptr;
    }
    (void)cfg->GetMemUsed();
    return static_cast<TCfg*>(cfg);
}

}  // namespace znvfuzz

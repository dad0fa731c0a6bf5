// Loading a logic table the way the client's configuration step does, for the table targets.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "client/core/logic_cfg.h"
#include "client/core/tab_config.h"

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

// A seed table's first two lines: its columns' names, then its flag row of zeros.
inline std::string TableHeaderRows(const STabConfigCreator& c)
{
    std::string s;
    const std::vector<STabConfigCol>& cols = c.GetCols();
    for (size_t i = 0; i < cols.size(); ++i)
        s += (i ? "\t" : "") + cols[i].m_Name;
    s += "\r\n";
    for (size_t i = 0; i < cols.size(); ++i)
        s += i ? "\t0" : "0";
    s += "\r\n";
    return s;
}

}  // namespace znvfuzz

// The UI manager's script links: which one a table lacks.
#include "ui/gameui/ui_script_links.h"

const char* SFindMissingUIScriptLink(const SUIScriptLinks& links)
{
    if (!links.CreateScriptModule) return "create script module";
    if (!links.DestroyScriptModule) return "destroy script module";
    if (!links.GetLuaState) return "script module state";
    if (!links.OpenGameUI) return "game ui package";
    if (!links.OpenSLayout) return "layout package";
    return nullptr;
}

// The logic world's table as the program fills it.
#include "shell/app/program_logic_links.h"

#include "bindings/client/upper_hooks.h"
#include "client/logic/world/logic_modules.h"

void SFillProgramLogicLinks(SLogicWorldLinks& links)
{
    SFillLogicWorldLinks(links);
    links.pUpper = SBindingUpperHooks();
}

// The UI manager's script links, filled once by the program.
#include "ui/gameui/ui_script_links.h"

namespace {

SUIScriptLinks& Links()
{
    static SUIScriptLinks s_Links;
    return s_Links;
}

}  // namespace

void SSetUIScriptLinks(const SUIScriptLinks& links) { Links() = links; }
const SUIScriptLinks& SGetUIScriptLinks() { return Links(); }

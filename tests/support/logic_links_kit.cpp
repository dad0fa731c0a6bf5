// The tests' logic world links, filled by the program's own filler (shell/app).
#include "shell/app/program_logic_links.h"
#include "tests/support/client_wiring_kit.h"

namespace znvtest {

const SLogicWorldLinks& LogicWorldLinks()
{
    static const SLogicWorldLinks s_Links = [] {
        SLogicWorldLinks links;
        SFillProgramLogicLinks(links);
        return links;
    }();
    return s_Links;
}

}  // namespace znvtest

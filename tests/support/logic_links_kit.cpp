// The tests' logic world links, filled with the program's modules, links and bindings.
#include "bindings/client/upper_hooks.h"
#include "client/logic/world/logic_modules.h"
#include "tests/support/client_wiring_kit.h"

namespace znvtest {

const SLogicWorldLinks& LogicWorldLinks()
{
    static const SLogicWorldLinks s_Links = [] {
        SLogicWorldLinks links;
        SFillLogicWorldLinks(links);
        links.pUpper = SBindingUpperHooks();
        return links;
    }();
    return s_Links;
}

}  // namespace znvtest

// The program's links of the logic world: its modules, the links between them and the bindings'
// hooks. The program's wiring and the tests' kit both fill the world's table here.
#pragma once

#include "client/core/logic_links.h"

// Every link but the client report, which uploads to the dump server: the program adds it, a
// test or tool that wants it names it itself.
void SFillProgramLogicLinks(SLogicWorldLinks& links);

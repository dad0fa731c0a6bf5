// The tests' one filling of the wiring tables, through the program's own fillers (shell/app), with
// the test's device (adapter) and audio system at the edges; the game connection is the test's own
// server.
#pragma once

#include "shell/gameios/client_wiring.h"

namespace znvtest {

// Binds every engine class as the program's wiring does (EngineGraphicParts calls it too; the
// library znv_test_engine_parts runs it before the first test of a program).
void RegisterEngineClasses();

// Every part of the facade's table; adapter and audio are the test's edges (null leaves the
// entry empty, so Init names it as missing).
SGraphicParts EngineGraphicParts(SAdapterCreator adapter, SAudioSystemCreator audio);
// The same with the real audio system (openal-soft on its null device in tests).
SGraphicParts EngineGraphicParts(SAdapterCreator adapter);

// The program's logic world links (library znv_test_logic_wiring); one table for the process,
// so a world may keep it by reference.
const SLogicWorldLinks& LogicWorldLinks();

}  // namespace znvtest

// The tests' one filling of the wiring tables: the program's own parts, with the test's device
// (adapter) and audio system at the edges; the game connection is the test's own server.
#pragma once

#include "shell/gameios/client_wiring.h"

namespace znvtest {

// Binds every engine class as the program's wiring does (EngineGraphicParts and InstallEngineParts
// call it too).
void RegisterEngineClasses();

// Every part of the facade's table; adapter and audio are the test's edges (null leaves the
// entry empty, so Init names it as missing).
SGraphicParts EngineGraphicParts(SAdapterCreator adapter, SAudioSystemCreator audio);
// The same with the real audio system (openal-soft on its null device in tests).
SGraphicParts EngineGraphicParts(SAdapterCreator adapter);

// For test programs that use the engine parts without starting the facade through a table: puts
// the effect, skeletal and world parts in as the facade's Init would (no device, UI renderer or
// audio system). Added to a test program with the library znv_test_engine_parts, which runs it
// before the first test.
void InstallEngineParts();

// The program's logic world links (library znv_test_logic_wiring); one table for the process,
// so a world may keep it by reference.
const SLogicWorldLinks& LogicWorldLinks();

}  // namespace znvtest

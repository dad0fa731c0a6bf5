// The tests' one filling of the wiring tables: the program's own parts, with the test's device
// (adapter) and audio system at the edges.
#pragma once

#include "client/gameios/client_wiring.h"

namespace znvtest {

// Every part of the facade's table; adapter and audio are the test's edges (null leaves the
// entry empty, so Init names it as missing).
SGraphicParts EngineGraphicParts(SAdapterCreator adapter, SAudioSystemCreator audio);
// The same with the real audio system (openal-soft on its null device in tests).
SGraphicParts EngineGraphicParts(SAdapterCreator adapter);

}  // namespace znvtest

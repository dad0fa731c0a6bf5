// The one place that says who provides each part of the client: fills the wiring tables for the
// program.
#pragma once

#include "shell/app/program_engine_parts.h"
#include "shell/app/program_logic_links.h"
#include "shell/gameios/client_wiring.h"

// The program's tables. headless: the device draws nothing (no GPU).
SClientWiring SProgramWiring(bool headless);

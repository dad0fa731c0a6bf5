// The one place that says who provides each part of the client: fills the wiring tables for the
// program.
#pragma once

#include "shell/gameios/client_wiring.h"

// Every engine class the program creates by name (the effect library's registration brings the
// skeletal, world, material and core classes), before the facade's loader thread runs.
void SRegisterProgramClasses();

// The engine parts above the facade (effects, skeletal, world) as the program fills them; the
// device, UI renderer and audio system are left as they are.
void SFillProgramEngineParts(SGraphicParts& parts);

// The program's tables. headless: the device draws nothing (no GPU).
SClientWiring SProgramWiring(bool headless);

// The program's engine parts: the classes it creates by name and the facade's table as the
// program fills it, with the device and the audio system given by the caller. The program's wiring
// and the tests' kit both fill the facade's table here, so a test starts the parts the program
// starts.
#pragma once

#include "engine/graphic/graphic_parts.h"

// Every engine class the program creates by name (the effect library's registration brings the
// skeletal, world, material and core classes), before the facade's loader thread runs.
void SRegisterProgramClasses();

// Registers the classes and fills every part of the facade's table: the given device (adapter)
// and audio system (null leaves the entry empty, so Init names it as missing), the UI renderer
// and the engine parts above the facade (effects, skeletal, world).
SGraphicParts SProgramGraphicParts(SAdapterCreator adapter, SAudioSystemCreator audio);

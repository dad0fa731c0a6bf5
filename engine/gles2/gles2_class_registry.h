// The renderer's class registration: the UI renderer's head-plate and floating-text textures.
#pragma once

// Binds the UI renderer's texture classes (and the material and engine-core ones). Idempotent;
// start-up only, before the facade's loader thread runs.
void SRegisterGles2Classes();

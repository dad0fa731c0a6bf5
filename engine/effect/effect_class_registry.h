// The effect library's class registration: the effect node, its trigger, the emitter base and every emitter kind.
#pragma once

// Binds the effect classes and every emitter kind (and the skeletal, world and lower ones).
// Idempotent; start-up only, before the facade's loader thread runs.
void SRegisterEffectClasses();

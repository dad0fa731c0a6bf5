// The sound system's class registration: the sound file resource and the sound-emitter node.
#pragma once

// Binds the sound file and sound-emitter node classes (and the engine-core ones). Idempotent;
// start-up only, before the facade's loader thread runs.
void SRegisterAudioClasses();

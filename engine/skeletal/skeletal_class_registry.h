// The skeletal library's class registration: meshes, configurations, animations, characters, triggers.
#pragma once

// Binds the skeletal classes and animation triggers (and the world's and lower ones). Idempotent;
// start-up only, before the facade's loader thread runs.
void SRegisterSkeletalClasses();

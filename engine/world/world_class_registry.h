// The world's class registration: maps, light maps, terrain, sky, fluid, static meshes and projectors.
#pragma once

// Binds the world's classes (and the material and engine-core classes below them). Idempotent;
// start-up only, before the facade's loader thread runs.
void SRegisterWorldClasses();

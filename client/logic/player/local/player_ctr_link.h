// Installs the player control's world (the local character, its map, ground objects and
// cut-scenes) for the control module below them in the layers.
#pragma once

// Main thread only; once at start-up.
void SInstallPlayerCtrWorld();

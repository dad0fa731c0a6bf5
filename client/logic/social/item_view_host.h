// Links the item viewer of the local player to the cache of viewed players.
#pragma once

// Installs the view host over the logic world's SClientViewUtilityMgr (once; a world without
// that module drops equipment views).
void SInstallItemViewHost();

// Links the item viewer of the local player to the cache of viewed players.
#pragma once

class IItemViewHost;

// The view host over the logic world's SClientViewUtilityMgr, for the world's table (a world
// without that module drops equipment views).
IItemViewHost* SLogicItemViewHost();

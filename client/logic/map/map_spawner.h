// The map's spawner: brings the characters of the map's spawn points onto the map and back
// after they are gone. Until the spawn rules are built it keeps its map and the enable switches
// of nothing, so a map without spawning behaves as a map whose spawn table is empty.
#pragma once

#include <cstdint>

// Main thread only.
class SMapSpawner {
public:
    void Init(int32_t mapIndex) { m_MapIndex = mapIndex; }
    void Reset() { m_MapIndex = -1; }
    // One step (once a second for the client map).
    void Update() {}
    void EnableSpawn(const char* /*name*/, bool /*enable*/, float /*a*/, float /*b*/) {}
    // A character of the spawn point (row, 1-based) left the map.
    void OnSpawnNpcGone(int32_t /*spawnIndex*/) {}
    int32_t GetMapIndex() const { return m_MapIndex; }

private:
    int32_t m_MapIndex = -1;
};

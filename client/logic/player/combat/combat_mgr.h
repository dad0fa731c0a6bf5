// The turn-combat environment each logic map embeds. Until the turn combat is built it holds
// its map and never runs a combat.
#pragma once

#include <cstdint>

// Main thread only.
class SCombatMgr {
public:
    // Prepares the environment for the map; false on failure.
    bool Init(int32_t mapIndex)
    {
        m_MapIndex = mapIndex;
        return true;
    }
    // End and clear a combat when the map is released.
    void Stop() {}
    void Reset() { m_MapIndex = -1; }
    // One step at 20 Hz.
    void Update() {}
    void SetUnitsVisible(bool /*visible*/) {}
    int32_t GetMapIndex() const { return m_MapIndex; }
    // The winning side, -1 while undecided.
    int32_t GetResult() const { return -1; }
    int32_t GetCurStep() const { return 0; }
    // The sum of the queued fighters' identities of the last scheduled round.
    uint32_t GetIdentifySum() const { return 0; }

private:
    int32_t m_MapIndex = -1;
};

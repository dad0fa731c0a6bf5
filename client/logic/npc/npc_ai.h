// The AI of a character: its decisions are stepped by the character's tick; here only what the
// server's messages tell it.
#pragma once

#include <cstdint>

// Main thread only. The AI's states, threat table and actions are not built yet: a revive
// changes nothing.
class SNpcAI {
public:
    void Init(int32_t owner) { m_Owner = owner; }
    // The character (re)appeared on its map.
    void OnRevive() {}
    int32_t GetOwner() const { return m_Owner; }

private:
    int32_t m_Owner = -1;
};

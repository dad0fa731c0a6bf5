// SPlayerInstanceChoicer: the local player's part for instances: the selected group, instance,
// level and mode of the instance-choice screen. A member of the player, holding its pool index.
// Until instance choice is built it holds the selection only.
#pragma once

#include <cstdint>

// Main thread only, like the player.
class SPlayerInstanceChoicer {
public:
    void Init(int32_t playerIndex)
    {
        m_PlayerIndex = playerIndex;
        m_CurGroup = 0;
        m_CurSelIdx = -1;
        m_CurSelLv = 0;
        m_CurSelMode = 0;
    }
    void Reset() { m_PlayerIndex = -1; }

    int32_t GetPlayerIndex() const { return m_PlayerIndex; }
    // The chosen instance group; 0 none.
    int32_t GetCurGroup() const { return m_CurGroup; }
    int32_t GetCurSelIdx() const { return m_CurSelIdx; }
    int32_t GetCurSelLv() const { return m_CurSelLv; }
    int32_t GetCurSelMode() const { return m_CurSelMode; }

private:
    int32_t m_PlayerIndex = -1;
    int32_t m_CurGroup = 0;
    int32_t m_CurSelIdx = -1;
    int32_t m_CurSelLv = 0;
    int32_t m_CurSelMode = 0;
};

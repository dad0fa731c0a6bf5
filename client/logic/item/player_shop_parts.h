// The local player's item-side parts: the open NPC shop (SPlayerBuySell), the viewer of other
// players' items (SPlayerItemViewer) and crafting (SPlayerCompound). Each is a member of the
// player and holds the owner's pool index. Until shops, the viewer and crafting are built they
// hold only their owner.
#pragma once

#include <cstdint>

// Main thread only, like the player.
class SPlayerBuySell {
public:
    void Init(int32_t owner) { m_Owner = owner; }
    void Reset() { m_Owner = -1; }
    int32_t GetOwner() const { return m_Owner; }

private:
    int32_t m_Owner = -1;
};

class SPlayerItemViewer {
public:
    void Init(int32_t owner) { m_Owner = owner; }
    void Reset() { m_Owner = -1; }
    // Once a second from the player: the expiry pass of the cached items.
    void TimeTrigger1FPS() {}
    int32_t GetOwner() const { return m_Owner; }

private:
    int32_t m_Owner = -1;
};

class SPlayerCompound {
public:
    void Init(int32_t owner) { m_Owner = owner; }
    void Reset() { m_Owner = -1; }
    int32_t GetOwner() const { return m_Owner; }

private:
    int32_t m_Owner = -1;
};

// The local player's social parts: its league standing (SPlayerLeague), daily sign-in
// (SPlayerSigngup), VIP and item-mall requests (SPlayerIBProvider), the owner-only part
// (SPlayerEmptyPart) and target and login rewards (SPlayerReward). Each is a member of the player
// and holds the owner's pool index; they sit below the player so that it can hold them. Until the
// league, sign-in, VIP and reward code is built they hold only their owner.
#pragma once

#include <cstdint>

// Main thread only, like the player.
class SPlayerLeague {
public:
    void Init(int32_t owner) { m_Owner = owner; }
    void Reset() { m_Owner = -1; }
    int32_t GetOwner() const { return m_Owner; }

private:
    int32_t m_Owner = -1;
};

class SPlayerSigngup {
public:
    void Init(int32_t owner) { m_Owner = owner; }
    void Reset() { m_Owner = -1; }
    // Once a second from the player.
    void TimeTrigger1FPS() {}
    int32_t GetOwner() const { return m_Owner; }

private:
    int32_t m_Owner = -1;
};

class SPlayerIBProvider {
public:
    void Init(int32_t owner) { m_Owner = owner; }
    void Reset() { m_Owner = -1; }
    // Once a second from the player.
    void TimeTrigger1FPS() {}
    int32_t GetOwner() const { return m_Owner; }

private:
    int32_t m_Owner = -1;
};

class SPlayerEmptyPart {
public:
    void Init(int32_t owner) { m_Owner = owner; }
    void Reset() { m_Owner = -1; }
    int32_t GetOwner() const { return m_Owner; }

private:
    int32_t m_Owner = -1;
};

class SPlayerReward {
public:
    void Init(int32_t owner) { m_Owner = owner; }
    void Reset() { m_Owner = -1; }
    int32_t GetOwner() const { return m_Owner; }

private:
    int32_t m_Owner = -1;
};

// A reference to a character: its id plus its pool index, validated before every use.
#pragma once

#include <cstdint>

// Plain 8-byte value; the empty handle is {0, -1}. Main thread only.
class SNpcHandle {
public:
    SNpcHandle() = default;
    SNpcHandle(int32_t id, int32_t poolIndex) : m_Id(id), m_Index(poolIndex) {}

    void Set(int32_t id, int32_t poolIndex)
    {
        m_Id = id;
        m_Index = poolIndex;
    }
    void Clear() { Set(0, -1); }
    bool IsEmpty() const { return m_Id == 0; }
    int32_t GetId() const { return m_Id; }
    int32_t GetIndex() const { return m_Index; }

    // The slot still holds the same live character, not pending removal, on that valid map.
    bool IsOnMap(int32_t mapIndex) const;
    // IsOnMap with the map of the live character at npcIndex (usually the caller's own index).
    bool IsOnMapOfNpc(int32_t npcIndex) const;

private:
    int32_t m_Id = 0;
    int32_t m_Index = -1;
};
static_assert(sizeof(SNpcHandle) == 8, "a handle is two 32-bit values");

// SMapRoute: the way points one character follows to a destination on its map, found through the
// map's navigation world, its revive points and stored paths, its traps and the extra trap pairs
// of the map module.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "base/logic_math.h"

struct SNpcCollideRecord;

// Main thread only.
class SMapRoute {
public:
    enum { MAX_POINTS = 256 };

    SMapRoute() = default;

    void Reset(int32_t owner);
    void Clear()
    {
        m_Count = 0;
        m_Cursor = 0;
    }
    void ClearCount() { m_Count = 0; }
    // True when at least one point was found.
    bool Build(const SLogicVectorBase& from, const SLogicVectorBase& to);
    bool IsOwnerValid() const;
    const SLogicVectorBase* GetPoint(int32_t i) const { return i >= 0 && i < m_Count ? &m_Points[i] : nullptr; }
    const SLogicVectorBase* GetLastPoint() const { return m_Count > 0 ? &m_Points[m_Count - 1] : nullptr; }
    bool NextPoint(SLogicVectorBase& out);
    // The point under the cursor, not compared with the count.
    bool PeekPoint(SLogicVectorBase& out) const;
    void StampTime();
    // Frames of 50 ms the owner needs for the whole route at speed (units per 1000 frames);
    // 0 for an empty route or a speed below 1.
    int32_t EstimateTime(int32_t speed) const;

    int32_t GetCount() const { return m_Count; }
    int32_t GetCursor() const { return m_Cursor; }
    int32_t GetOwner() const { return m_Owner; }
    uint32_t GetTimeStamp() const { return m_TimeStamp; }
    const std::string& GetDesc() const { return m_Desc; }

private:
    int32_t BuildSegment(const SLogicVectorBase& from, const SLogicVectorBase& to, SLogicVectorBase* out,
                         int32_t capacity, std::set<uint32_t>& used, SNpcCollideRecord* record, std::string* name);

    std::string m_Desc;
    SLogicVectorBase m_Points[MAX_POINTS] = {};
    uint32_t m_TimeStamp = 0;
    int32_t m_Count = 0;
    int32_t m_Cursor = 0;
    int32_t m_Owner = -1;
};

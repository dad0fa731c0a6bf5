// The threat table of a character's AI: records by key with a size cap and an age limit in slow
// AI ticks. Nothing adds records yet, so tables stay empty and sum to 0.
#pragma once

#include <cstdint>
#include <map>

struct SNpcThreatRec {
    int32_t m_Threat = 0;
    uint64_t m_LastTick = 0;
};

// Main thread only.
class SNpcThreat {
public:
    void Init(uint32_t sizeCap, uint32_t ageLimit)
    {
        m_Tick = 0;
        m_SizeCap = sizeCap;
        m_AgeLimit = ageLimit;
        m_Recs.clear();
    }
    void Clear() { m_Recs.clear(); }
    int32_t Sum() const
    {
        int32_t sum = 0;
        for (const auto& r : m_Recs)
            sum += r.second.m_Threat;
        return sum;
    }
    // Once a second: every third tick is left without a purge.
    void Tick()
    {
        ++m_Tick;
        if (m_Tick % 3 != 0)
            Purge();
    }
    void Purge()
    {
        if (m_Recs.size() <= m_SizeCap)
            return;
        for (auto it = m_Recs.begin(); it != m_Recs.end();) {
            if (it->second.m_LastTick + static_cast<uint64_t>(m_AgeLimit) < m_Tick)
                it = m_Recs.erase(it);
            else
                ++it;
        }
    }
    uint64_t GetTick() const { return m_Tick; }
    size_t GetCount() const { return m_Recs.size(); }
    // For the table's own tests and later threat sources.
    void SetRecord(uint32_t key, int32_t threat) { m_Recs[key] = SNpcThreatRec{threat, m_Tick}; }

private:
    std::map<uint32_t, SNpcThreatRec> m_Recs;
    uint64_t m_Tick = 0;
    uint32_t m_AgeLimit = 360;
    uint32_t m_SizeCap = 25;
};

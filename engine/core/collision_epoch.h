// A count that moves whenever anything the world line check consults changes: the navigation's
// collision objects, floor and readiness, and the scene nodes such a check can pick. A caller that
// asks the same line again may keep the last answer while the count stands still. Any thread.
#pragma once

#include <atomic>
#include <cstdint>

inline std::atomic<uint64_t>& SCollisionEpochCounter()
{
    static std::atomic<uint64_t> s_nEpoch{1};
    return s_nEpoch;
}

inline uint64_t SGetCollisionEpoch() { return SCollisionEpochCounter().load(std::memory_order_acquire); }

// Called after the change, so that a check that read the count before it is not kept.
inline void SBumpCollisionEpoch() { SCollisionEpochCounter().fetch_add(1, std::memory_order_acq_rel); }

// What a world line check's answer depends on besides its two points: the scene and navigation it
// consults and the epoch read before it ran. Equal stamps and equal points give equal answers.
struct SLineCheckStamp {
    const void* pScene = nullptr;
    const void* pNavigation = nullptr;
    uint64_t nEpoch = 0;

    bool operator==(const SLineCheckStamp& o) const
    {
        return pScene == o.pScene && pNavigation == o.pNavigation && nEpoch == o.nEpoch;
    }
};

// The frame loop's pace: the display link's rate while the game changes, its rests otherwise.
#include "shell/gameios/frame_pacer.h"

#include <algorithm>

#include "base/time_trigger.h"

uint32_t SFramePacer::DueIn(uint32_t now, uint64_t prompted, const STimeTriggerMgr* triggers, uint32_t otherDueIn)
{
    m_bResting = false;
    if (prompted != m_nPrompted) {
        // The game changed what is drawn. What only plays by itself (water, weather, an idle
        // motion) does not keep the rate.
        m_nPrompted = prompted;
        m_nSince = now;
        return 0;
    }
    if (now - m_nSince < m_nRestAfterMs) return 0;
    m_bResting = true;
    // A trigger with work runs on time (a fight's steps, a walk).
    uint32_t due = std::min(m_nBeatMs, otherDueIn);
    if (triggers) due = std::min(due, triggers->NextDueIn(m_nBeatMs));
    return due;
}

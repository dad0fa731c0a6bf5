// The frame loop's pace: the display link's rate while the game changes, its rests otherwise.
#include "shell/gameios/frame_pacer.h"

#include <algorithm>

#include "base/time_trigger.h"

uint32_t SFramePacer::DueIn(uint32_t now, uint64_t prompted, const STimeTriggerMgr* triggers, uint32_t otherDueIn,
                           uint64_t timedRedraws)
{
    m_bResting = false;
    // A timed redraw (a caret's blink) is seen here before the engine draws it: the frame it
    // prompts is the one thing that changed, and the link rests on. Only the latest counts.
    if (timedRedraws != m_nTimedRedraws) {
        m_nTimedRedraws = timedRedraws;
        m_nTimedFrames = 1;
    }
    if (prompted != m_nPrompted && m_nPrompted != ~uint64_t(0) && prompted - m_nPrompted <= m_nTimedFrames) {
        m_nTimedFrames -= prompted - m_nPrompted;
        m_nPrompted = prompted;
    }
    // The game changed what is drawn, or a fast trigger has work (a fight's steps, a walk): the
    // link keeps its rate, so the game's timers and the engine's callbacks meet what plays as
    // they do at every refresh. What only plays by itself (water, weather, an idle motion) does
    // not keep the rate.
    if (prompted != m_nPrompted || (triggers && triggers->NextDueIn(m_nBeatMs) != STimeTriggerMgr::kNoDue)) {
        m_nPrompted = prompted;
        m_nSince = now;
        return 0;
    }
    if (now - m_nSince < m_nRestAfterMs) return 0;
    m_bResting = true;
    return std::min(m_nBeatMs, otherDueIn);
}

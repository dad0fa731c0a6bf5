// When the frame loop's display link is next needed: at its rate while the game changes what is
// drawn, a fast time trigger has work or input comes, else at a slow beat.
#pragma once

#include <cstdint>

class STimeTriggerMgr;

// Main thread only.
class SFramePacer {
public:
    static constexpr uint32_t kNoDue = 0xffffffffu;

    // The link rests once restAfterMs passed without input, without a frame drawn for the game's
    // changes and without a trigger faster than the beat with work; resting, it is called at
    // least every beatMs.
    SFramePacer(uint32_t restAfterMs, uint32_t beatMs) : m_nRestAfterMs(restAfterMs), m_nBeatMs(beatMs) {}

    // Input came or the app returned: the link keeps its rate from now.
    void Wake(uint32_t now) { m_nSince = now; }
    // Milliseconds until the link is next needed (0: the next refresh). prompted counts the frames
    // the engine drew for the game's changes; a new one keeps the rate, and so does a trigger
    // faster than the beat with work (triggers may be null); slower ones catch up at the beat.
    // otherDueIn is other timed work (kNoDue: none).
    // timedRedraws counts the redraws the UI made on its own at a set time (a caret's blink): the
    // one frame each of them prompts lets the link rest on; the next is due in otherDueIn.
    uint32_t DueIn(uint32_t now, uint64_t prompted, const STimeTriggerMgr* triggers, uint32_t otherDueIn,
                   uint64_t timedRedraws = 0);
    // Whether the last answer let the link rest.
    bool IsResting() const { return m_bResting; }

private:
    uint32_t m_nRestAfterMs;
    uint32_t m_nBeatMs;
    uint64_t m_nPrompted = ~uint64_t(0);
    uint64_t m_nTimedRedraws = 0;
    // Frames still to come for the latest timed redraw (its one UI frame draws once at most).
    uint64_t m_nTimedFrames = 0;
    uint32_t m_nSince = 0;
    bool m_bResting = false;
};

// Logic performance statistics: scoped counters, per-frame peaks and a screen-line report.
#pragma once

#include <cstdint>
#include <map>
#include <string>

constexpr uint32_t kEFStatCounterNum = 128;
// Counters 0..8 have names and are reported; the others are counted only.
constexpr uint32_t kEFStatNamedNum = 9;
// The report's screen lines: counter i on kEFStatLineCounters + i, then the longest frame and the
// script call rate of each five-second window.
constexpr int32_t kEFStatLineCounters = 1000;
constexpr int32_t kEFStatLineMaxFrame = 8000;
constexpr int32_t kEFStatLineScriptRate = 8001;

// What the statistics need of the layers above them, given by the owner of the statistics object
// (the client core) when it makes it; every pointer may stay null and is then skipped. Main
// thread only.
struct SEFStatHooks {
    // The protected-call count of the script environment "Client" (IScriptEnv::GetCallCount).
    // Null: the script call rate counts nothing.
    uint32_t (*GetClientScriptCallCount)() = nullptr;
    // Writes a report line to the facade's screen-line operation (IGraphic::SetScreenLine).
    // Null: the report is computed and dropped.
    void (*SetScreenLine)(int32_t lineId, const char* text) = nullptr;

    // SCTest's view of the local player's character, passed around as an opaque pointer.
    // The local player's SNpc (SGetLocalPlayerNpc), or null before it exists. Null hook: SCTest
    // does nothing.
    void* (*GetLocalPlayerNpc)() = nullptr;
    // SNpc::ForceStand.
    void (*ForceStand)(void* npc) = nullptr;
    // SNpcSkillList::GetNormSkillId of SNpc::GetSkillList.
    int32_t (*GetNormSkillId)(void* npc) = nullptr;
    // SNpc::StartCast(skillId, a, b, c).
    void (*StartCast)(void* npc, int32_t skillId, int32_t a, int32_t b, int32_t c) = nullptr;
    // SNpcRepresent::PlayAni(action, mode, loops, rate, part, a, b) on the character's representation.
    void (*PlayAni)(void* npc, int32_t action, int32_t mode, int32_t loops, float rate, int32_t part, int32_t a,
                    int32_t b) = nullptr;
    // The representation's action speed factor.
    void (*SetActionSpeedFactor)(void* npc, float factor) = nullptr;
};

// Switches the statistics on (non-zero) or off (0, the start value). Callable from scripts.
void SChgGlobalEFStatMod(int32_t value);
bool SIsEFStatOn();

class SEFStatMgr;
// The statistics object the timers add to (the client core's); null: timers count nothing.
void SSetEFStatMgr(SEFStatMgr* mgr);
SEFStatMgr* SGetEFStatMgr();

// Measures its own lifetime and adds it, in microseconds, to a counter while statistics are on.
// A timer that began while statistics were off counts nothing. Main thread only.
class SEFStatTimer {
public:
    explicit SEFStatTimer(uint32_t index);
    ~SEFStatTimer();
    SEFStatTimer(const SEFStatTimer&) = delete;
    SEFStatTimer& operator=(const SEFStatTimer&) = delete;

private:
    uint64_t m_Start;  // only the low 32 bits are used: the microsecond clock wraps there
    uint32_t m_Index;
    bool m_Started;
};

struct SEFStatFigures {
    int64_t max;
    int64_t total;
    int64_t count;
};

// Per-frame counters, worst frames per counter, the longest logic frame and the script call
// rate, reported as screen lines. Main thread only.
class SEFStatMgr {
public:
    // Keeps a copy of the hooks.
    explicit SEFStatMgr(const SEFStatHooks& hooks = SEFStatHooks());

    void Init();
    void BeginFrame();
    // While statistics are on: keeps peaks and rates, writes the report, clears the counters.
    void EndFrame();

    // Adds one measured span (microseconds) to a counter; indices above 127 are ignored.
    void AddSpan(uint32_t index, int64_t spanUs);

    // Views for diagnostics and tests.
    const SEFStatFigures& GetCounter(uint32_t index) const { return m_Counters[index % kEFStatCounterNum]; }
    const SEFStatFigures& GetPeak(uint32_t index) const { return m_Peaks[index % kEFStatCounterNum]; }
    uint32_t GetMaxFrame() const { return m_MaxFrame; }
    uint32_t GetPeakWindowStart() const { return m_PeakWindowStart; }
    const SEFStatHooks& GetHooks() const { return m_Hooks; }

private:
    void ClearCounters();
    void ClearPeaks();
    void ScreenLine(int32_t id, const char* text) const;

    SEFStatHooks m_Hooks;
    SEFStatFigures m_Counters[kEFStatCounterNum];
    SEFStatFigures m_Peaks[kEFStatCounterNum];
    uint32_t m_MaxFrame;
    uint32_t m_FrameStart;
    uint32_t m_PeakWindowStart;
    uint32_t m_ScriptWindowStart;
    int32_t m_LastScriptCalls;
    int32_t m_ScriptCalls;
};

// The report as a screen shows it, for a program that draws no screen lines: keeps the latest
// text of every line and hands the whole screen, line by line in id order, to `write` once per
// script-rate window, after that frame's counter lines (while statistics are on, a screen at the
// first report and then every five seconds). Main thread only.
class SEFStatScreen {
public:
    explicit SEFStatScreen(void (*write)(const char* text)) : m_pfnWrite(write) {}
    // The statistics' screen-line hook (SEFStatHooks::SetScreenLine) forwards here.
    void SetLine(int32_t id, const char* text);

private:
    std::map<int32_t, std::string> m_Lines;
    bool m_bDue = false;
    void (*m_pfnWrite)(const char* text);
};

// Script test hook, through the hooks of the statistics object (SGetEFStatMgr; none: nothing):
// when the local player exists, stands its character, starts its normal skill, plays action 44
// endlessly and sets the action speed to 1.6 (once per call). The argument is not used.
void SCTest(uint32_t n);

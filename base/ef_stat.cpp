// Logic performance statistics: counters, peaks, frame and script-rate windows, and the test hook.
#include "base/ef_stat.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "system/time.h"

namespace {

// Gathers timed spans per counter during a frame and turns them into report lines. A timer's
// destructor passes its span to the registered manager; EndFrame then updates the longest frame,
// the script rate and the peaks, clears the counters and sends the lines through the hooks. The
// on/off switch and the manager pointer are shared globals without locking. BeginFrame must run
// before the work that EndFrame is to measure.
constexpr uint32_t kWindowMs = 5001;

// The position is the counter index, so the order must match the indices given to the timers.
const char* const kCounterNames[kEFStatNamedNum] = {
    "client_ctr",   "client_script", "client_logicbreathe", "client_rpc",    "client_svrmsg",
    "client_combat", "client_chat",  "client_movie",        "client_motion",
};

int32_t g_StatOn = 0;
SEFStatMgr* g_Mgr = nullptr;

// The microsecond clock of the timers: the millisecond clock times 1000, wrapping at 2^32.
uint32_t NowUs() { return SGetMilliSecondes() * 1000u; }

}  // namespace

void SChgGlobalEFStatMod(int32_t value) { g_StatOn = value; }
bool SIsEFStatOn() { return g_StatOn != 0; }

// The pointer is not owned; it must be reset before the manager is destroyed, because timers and
// SCTest dereference it.
void SSetEFStatMgr(SEFStatMgr* mgr) { g_Mgr = mgr; }
SEFStatMgr* SGetEFStatMgr() { return g_Mgr; }

void SEFStatMgr::ScreenLine(int32_t id, const char* text) const {
    if (m_Hooks.SetScreenLine) m_Hooks.SetScreenLine(id, text);
}

// ---- SEFStatTimer ----

SEFStatTimer::SEFStatTimer(uint32_t index) : m_Start(0), m_Index(index), m_Started(SIsEFStatOn()) {
    if (m_Started) m_Start = NowUs();
}

SEFStatTimer::~SEFStatTimer() {
    if (!m_Started || !SIsEFStatOn()) return;
    // The clock wraps about every 71.6 minutes. A start of 4294967000 and an end of 704 give a
    // negative span, which is dropped instead of being added.
    int64_t span = static_cast<int64_t>(NowUs()) - static_cast<int64_t>(m_Start & 0xFFFFFFFFu);
    if (span < 0) {
        printf("Huge counter!!%" PRId64 "\n", span);
        fflush(stdout);
        return;
    }
    if (g_Mgr) g_Mgr->AddSpan(m_Index, span);
}

// ---- SEFStatMgr ----

SEFStatMgr::SEFStatMgr(const SEFStatHooks& hooks)
    : m_Hooks(hooks),
      m_MaxFrame(0),
      m_FrameStart(SGetMilliSecondes()),
      m_PeakWindowStart(0),
      m_ScriptWindowStart(0),
      m_LastScriptCalls(0),
      m_ScriptCalls(0) {
    ClearCounters();
    ClearPeaks();
}

void SEFStatMgr::ClearCounters() { memset(m_Counters, 0, sizeof(m_Counters)); }
void SEFStatMgr::ClearPeaks() { memset(m_Peaks, 0, sizeof(m_Peaks)); }

// Peaks, their window and the script call figures are kept.
void SEFStatMgr::Init() {
    ClearCounters();
    m_FrameStart = SGetMilliSecondes();
    m_MaxFrame = 0;
    m_ScriptWindowStart = 0;
}

void SEFStatMgr::BeginFrame() { m_FrameStart = SGetMilliSecondes(); }

void SEFStatMgr::AddSpan(uint32_t index, int64_t spanUs) {
    if (index >= kEFStatCounterNum) return;
    SEFStatFigures& c = m_Counters[index];
    c.count += 1;
    c.total += spanUs;
    if (spanUs > c.max) c.max = spanUs;
}

void SEFStatMgr::EndFrame() {
    if (!SIsEFStatOn()) return;
    const uint32_t now = SGetMilliSecondes();
    char line[64];

    uint32_t frame = now - m_FrameStart;
    if (frame > m_MaxFrame) m_MaxFrame = frame;

    // A new peak below restarts this window, so peaks stay on screen until 5001 ms pass without a
    // rise. Clearing comes before the comparison, so the current frame seeds the new peaks.
    if (now - m_PeakWindowStart >= kWindowMs) {
        ClearPeaks();
        m_PeakWindowStart = now;
        snprintf(line, sizeof(line), "MaxLogicFrame:%d\n", static_cast<int32_t>(m_MaxFrame));
        ScreenLine(kEFStatLineMaxFrame, line);
        m_MaxFrame = 0;
    }

    // Adds the calls made since the previous frame: a last count of 100 and a new one of 130 add
    // 30.
    if (m_Hooks.GetClientScriptCallCount) {
        int32_t n = static_cast<int32_t>(m_Hooks.GetClientScriptCallCount());
        // Differences in unsigned arithmetic: the call count may wrap.
        m_ScriptCalls = static_cast<int32_t>(static_cast<uint32_t>(m_ScriptCalls) + static_cast<uint32_t>(n) -
                                             static_cast<uint32_t>(m_LastScriptCalls));
        m_LastScriptCalls = n;
    }

    if (now - m_ScriptWindowStart >= kWindowMs) {
        // The window is taken as five seconds: 250 calls print 50.
        snprintf(line, sizeof(line), "ScriptCall Per seconds:%d\n",
                 static_cast<int32_t>(static_cast<uint32_t>(m_ScriptCalls) / 5u));
        ScreenLine(kEFStatLineScriptRate, line);
        m_ScriptCalls = 0;
        m_ScriptWindowStart = now;
    }

    bool changed = false;
    for (uint32_t i = 0; i < kEFStatNamedNum; ++i) {
        const SEFStatFigures& c = m_Counters[i];
        SEFStatFigures& p = m_Peaks[i];
        // Spans come from a millisecond clock, so short ones often total 0; the call count then
        // decides which frame is kept.
        if (c.total > p.total || (c.total == 0 && p.total == 0 && c.count > p.count)) {
            p = c;
            changed = true;
        }
    }
    if (changed) m_PeakWindowStart = now;

    ClearCounters();

    // Every named line is sent each frame, changed or not; SEFStatScreen relies on the last one to
    // end the report.
    for (uint32_t i = 0; i < kEFStatNamedNum; ++i) {
        const SEFStatFigures& p = m_Peaks[i];
        std::ostringstream text;
        text << kCounterNames[i] << ":" << "T:" << static_cast<float>(p.total) / 1000.0f << "M:"
             << static_cast<float>(p.max) / 1000.0f << "T: " << p.count;
        ScreenLine(kEFStatLineCounters + static_cast<int32_t>(i), text.str().c_str());
    }
}

// ---- SEFStatScreen ----

void SEFStatScreen::SetLine(int32_t id, const char* text) {
    std::string& line = m_Lines[id];
    line = text ? text : "";
    while (!line.empty() && line.back() == '\n') line.pop_back();
    if (id == kEFStatLineScriptRate) m_bDue = true;
    // The last counter line ends a frame's report.
    if (id != kEFStatLineCounters + static_cast<int32_t>(kEFStatNamedNum) - 1 || !m_bDue) return;
    m_bDue = false;
    if (!m_pfnWrite) return;
    for (const auto& entry : m_Lines) m_pfnWrite(entry.second.c_str());
}

// ---- test hook ----

void SCTest(uint32_t n) {
    if (!g_Mgr) return;
    const SEFStatHooks& hooks = g_Mgr->GetHooks();
    if (!hooks.GetLocalPlayerNpc) return;
    void* npc = hooks.GetLocalPlayerNpc();
    if (!npc) return;
    if (hooks.ForceStand) hooks.ForceStand(npc);
    if (hooks.StartCast) {
        int32_t skill = hooks.GetNormSkillId ? hooks.GetNormSkillId(npc) : 0;
        hooks.StartCast(npc, skill, 0, 0, 0);
    }
    if (hooks.PlayAni) hooks.PlayAni(npc, 44, 1, -1, 1.0f, 2, 0, 0);
    if (hooks.SetActionSpeedFactor) hooks.SetActionSpeedFactor(npc, 1.6f);
}

// The main thread's run loop: timers, work posted from other threads, display links, nested runs.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {

// How a run waits for its next deadline.
// Real: sleeps on a condition variable until the deadline or until work is posted; a
//   display link then paces at its frame rate (60 Hz).
// Virtual: moves the test clock (SAdvanceTestMilliSecondes of system/time.h) straight to the
//   next deadline instead of sleeping; the test clock must be set (SSetTestMilliSecondes).
//   Tests use it with Step/RunOnce so that timers and frames run deterministically.
enum class ClockMode { Real, Virtual };

// Time base of every deadline: SGetMilliSecondes (so the test clock drives it). Differences
// are taken as signed 32-bit values, so the clock may wrap.
//
// Thread rules: a loop belongs to the thread that constructed it ("loop thread"). Perform and
// Stop may be called from any thread; everything else on the loop thread only. Callbacks run
// on the loop thread and may add or cancel timers and links, and may run the loop again
// (nested runs, as a modal alert does): a repeating timer keeps firing inside a nested run.
class RunLoop {
public:
    using Id = uint32_t;
    static constexpr uint32_t kForever = 0xffffffffu;

    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The process-wide main loop, bound to the thread of the first call (the main thread:
    // plat::ApplicationMain makes that call first).
    static RunLoop& Main();

    bool IsLoopThread() const;
    void SetClockMode(ClockMode mode) { m_Mode = mode; }
    ClockMode GetClockMode() const { return m_Mode; }

    // A timer that fires intervalMs after now and, when repeating, every intervalMs after that
    // (a repeating interval of 0 counts as 1 ms). A repeating timer that fell behind skips the
    // missed fires instead of running them in a burst. Loop thread only.
    Id AddTimer(uint32_t intervalMs, bool repeats, std::function<void()> fn);
    // Cancels a timer or display link; unknown ids are ignored; safe inside its own callback.
    void Cancel(Id id);

    // A display link: calls fn once per screen refresh (framesPerSecond, 60 by default),
    // first at the next pass of the loop, then at base + k*1000/fps ms. At most one call per
    // pass; frames missed while the loop was busy are skipped. Loop thread only.
    Id AddDisplayLink(std::function<void()> fn, uint32_t framesPerSecond = 60);
    // A paused link is not called; unpausing resumes at the next refresh after now.
    void SetPaused(Id link, bool paused);
    // Lets a link rest while its owner has nothing to do. After each call of the link the loop
    // asks dueIn for the milliseconds until the owner's next work (0: the next refresh;
    // kForever: none until woken); the link's next call is the first refresh at or after that
    // time. Work posted with Perform and WakeLink end the rest at the next refresh, so input and
    // network data are never left waiting for a timed due. Null: every refresh. Loop thread only.
    void SetLinkDue(Id link, std::function<uint32_t()> dueIn);
    // A resting link is called at the next refresh (input arrived). Loop thread only.
    void WakeLink(Id link);
    // True while the link waits for a due time later than its next refresh, or for a wake.
    bool IsResting(Id link) const;

    // A poll function called once at every pass (window events); a waiting run passes at least
    // every everyMs. Loop thread only.
    Id AddSource(std::function<void()> poll, uint32_t everyMs = 10);

    // Queues fn to run on the loop thread, after everything queued before it (first in,
    // first out across nested runs). Any thread; wakes a waiting run.
    void Perform(std::function<void()> fn);

    // One pass without waiting: work queued before the pass, sources, timers that are due,
    // display links that are due. Returns the number of callbacks run (sources not counted).
    // Loop thread only.
    int RunOnce();
    // Virtual mode: moves the clock to the earliest deadline (when it lies ahead), then
    // RunOnce. Real mode: RunOnce. Returns the number of callbacks run. Loop thread only.
    int Step();

    // Runs passes until Stop is called for this run (innermost first), waiting between passes
    // by the clock mode. Loop thread only.
    void Run();
    // Runs passes until done() answers true (checked before the first pass and after each)
    // or timeoutMs passed (by SGetMilliSecondes; kForever: no limit) or Stop was called for
    // this run. True when done() answered true.
    bool RunUntil(const std::function<bool()>& done, uint32_t timeoutMs = kForever);
    // Runs for the given time (returns after it passed or on Stop).
    void RunFor(uint32_t ms);
    // Stops the innermost active Run/RunUntil/RunFor; nothing when none runs. Any thread.
    void Stop();
    // Number of runs active on the loop thread (0 outside any run, 2 inside a nested one).
    int Depth() const;

    // Milliseconds from now to the earliest timer or link deadline (0 when one is due),
    // or kForever when there is none. Loop thread only.
    uint32_t NextDeadlineIn() const;

private:
    enum class Kind { Timer, Link, Source };
    struct Entry {
        Kind kind;
        std::shared_ptr<std::function<void()>> fn;
        uint32_t due = 0;       // next fire time (timers, links)
        uint32_t interval = 0;  // timers
        bool repeats = false;
        uint32_t fps = 60;      // links
        uint32_t base = 0;      // links: time of frame 0
        uint64_t frame = 0;     // links: index of the next frame
        bool paused = false;
        // Links: the owner's due query, and whether the link waits past its next refresh
        // (resting) or for a wake only (restForever).
        std::shared_ptr<std::function<uint32_t()>> dueIn{};
        bool resting = false;
        bool restForever = false;
    };
    struct Level {
        bool stop = false;
    };

    Id NewId() { return ++m_LastId; }
    // A link's next call at the frame-th refresh after its base.
    static void SetLinkFrame(Entry& e, uint64_t frame);
    void AdvanceLink(Entry& e, uint32_t now);
    // After a call: asks the link's due query and moves its next call to the first refresh at
    // or after the answer.
    void RestLink(Entry& e, uint32_t now);
    // Ends a link's rest: its next call is the next refresh after now.
    void EndRest(Entry& e, uint32_t now);
    // Waits until the next deadline (bounded by untilMs when limited), a post or a stop.
    void Wait(bool limited, uint32_t untilMs, const Level& level);

    pthread_t m_Thread;
    ClockMode m_Mode = ClockMode::Real;
    Id m_LastId = 0;
    std::map<Id, Entry> m_Entries;

    mutable std::mutex m_Mutex;  // guards m_Queue and m_Levels
    std::condition_variable m_Wake;
    std::deque<std::function<void()>> m_Queue;
    std::vector<Level*> m_Levels;
};

// RunLoop::Main().Perform(fn). Any thread.
void PerformOnMain(std::function<void()> fn);

}  // namespace plat

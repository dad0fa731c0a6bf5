// The run loop: timers, posted work, display links and nested runs on one thread.
#include "platform/run_loop.h"

#include <algorithm>
#include <chrono>

#include "system/time.h"

namespace plat {

namespace {

// Signed distance from a to b on the wrapping millisecond clock.
inline int32_t Diff(uint32_t b, uint32_t a) { return static_cast<int32_t>(b - a); }
inline bool Reached(uint32_t now, uint32_t due) { return Diff(now, due) >= 0; }

}  // namespace

RunLoop::RunLoop() : m_Thread(pthread_self()) {}

RunLoop::~RunLoop() = default;

RunLoop& RunLoop::Main() {
    static RunLoop loop;
    return loop;
}

bool RunLoop::IsLoopThread() const { return pthread_equal(pthread_self(), m_Thread) != 0; }

RunLoop::Id RunLoop::AddTimer(uint32_t intervalMs, bool repeats, std::function<void()> fn) {
    Entry e{Kind::Timer, std::make_shared<std::function<void()>>(std::move(fn))};
    e.interval = (repeats && intervalMs == 0) ? 1 : intervalMs;
    e.repeats = repeats;
    e.due = SGetMilliSecondes() + e.interval;
    Id id = NewId();
    m_Entries.emplace(id, std::move(e));
    return id;
}

void RunLoop::Cancel(Id id) { m_Entries.erase(id); }

RunLoop::Id RunLoop::AddDisplayLink(std::function<void()> fn, uint32_t framesPerSecond) {
    Entry e{Kind::Link, std::make_shared<std::function<void()>>(std::move(fn))};
    e.fps = framesPerSecond ? framesPerSecond : 60;
    e.base = SGetMilliSecondes();
    e.frame = 0;
    e.due = e.base;
    Id id = NewId();
    m_Entries.emplace(id, std::move(e));
    return id;
}

void RunLoop::SetPaused(Id link, bool paused) {
    auto it = m_Entries.find(link);
    if (it == m_Entries.end() || it->second.kind != Kind::Link) return;
    Entry& e = it->second;
    if (e.paused == paused) return;
    e.paused = paused;
    if (!paused) {
        // Resume at the next refresh after now.
        uint32_t now = SGetMilliSecondes();
        e.base = now;
        e.frame = 1;
        e.due = now + 1000 / e.fps;
    }
}

void RunLoop::SetLinkDue(Id link, std::function<uint32_t()> dueIn) {
    auto it = m_Entries.find(link);
    if (it == m_Entries.end() || it->second.kind != Kind::Link) return;
    Entry& e = it->second;
    e.dueIn = dueIn ? std::make_shared<std::function<uint32_t()>>(std::move(dueIn)) : nullptr;
    if (!e.dueIn) EndRest(e, SGetMilliSecondes());
}

void RunLoop::WakeLink(Id link) {
    auto it = m_Entries.find(link);
    if (it != m_Entries.end() && it->second.kind == Kind::Link) EndRest(it->second, SGetMilliSecondes());
}

bool RunLoop::IsResting(Id link) const {
    auto it = m_Entries.find(link);
    return it != m_Entries.end() && it->second.kind == Kind::Link && (it->second.resting || it->second.restForever);
}

void RunLoop::EndRest(Entry& e, uint32_t now) {
    if (!e.resting && !e.restForever) return;
    e.resting = e.restForever = false;
    // The next refresh after now, on the link's own grid.
    SetLinkFrame(e, (static_cast<uint64_t>(now - e.base) * e.fps) / 1000u + 1);
    while (Reached(now, e.due)) SetLinkFrame(e, e.frame + 1);
}

void RunLoop::RestLink(Entry& e, uint32_t now) {
    e.resting = e.restForever = false;
    if (!e.dueIn) return;
    const std::shared_ptr<std::function<uint32_t()>> query = e.dueIn;
    const uint32_t in = (*query)();
    if (in == 0) return;
    if (in == kForever) {
        e.restForever = true;
        return;
    }
    // The first refresh at or after the due time; a due before the next refresh changes nothing.
    const uint32_t target = now + in;
    if (Reached(e.due, target)) return;
    SetLinkFrame(e, e.frame + static_cast<uint64_t>(Diff(target, e.due)) * e.fps / 1000u);
    while (!Reached(e.due, target)) SetLinkFrame(e, e.frame + 1);
    e.resting = true;
}

RunLoop::Id RunLoop::AddSource(std::function<void()> poll, uint32_t everyMs) {
    Entry e{Kind::Source, std::make_shared<std::function<void()>>(std::move(poll))};
    e.interval = everyMs == 0 ? 1 : everyMs;
    Id id = NewId();
    m_Entries.emplace(id, std::move(e));
    return id;
}

void RunLoop::Perform(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Queue.push_back(std::move(fn));
    }
    m_Wake.notify_all();
}

void RunLoop::SetLinkFrame(Entry& e, uint64_t frame) {
    e.frame = frame;
    e.due = e.base + static_cast<uint32_t>((frame * 1000u) / e.fps);
}

void RunLoop::AdvanceLink(Entry& e, uint32_t now) {
    // Next frame strictly after now; missed frames are skipped.
    do {
        SetLinkFrame(e, e.frame + 1);
    } while (Reached(now, e.due));
}

int RunLoop::RunOnce() {
    int ran = 0;

    // Work queued before this pass, one item at a time so that a nested run started by an
    // item takes the following items first and the order stays first in, first out.
    size_t count;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        count = m_Queue.size();
    }
    for (size_t i = 0; i < count; ++i) {
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Queue.empty()) break;
            fn = std::move(m_Queue.front());
            m_Queue.pop_front();
        }
        if (fn) fn();
        ++ran;
    }
    // Posted work (input, network data, another thread's news) ends the links' rest.
    if (ran > 0) {
        const uint32_t nowW = SGetMilliSecondes();
        for (auto& kv : m_Entries)
            if (kv.second.kind == Kind::Link) EndRest(kv.second, nowW);
    }

    // Most passes of an idle loop find nothing due: they leave before building the lists.
    uint32_t now = SGetMilliSecondes();
    bool anyDue = false;
    for (auto& kv : m_Entries) {
        const Entry& e = kv.second;
        if (e.kind == Kind::Source || (Reached(now, e.due) && !(e.kind == Kind::Link && (e.paused || e.restForever)))) {
            anyDue = true;
            break;
        }
    }
    if (!anyDue) return ran;

    // Sources, then due timers (earliest first, ties in creation order), then due links.
    std::vector<Id> sources;
    std::vector<std::pair<uint32_t, Id>> timers;
    std::vector<Id> links;
    for (auto& kv : m_Entries) {
        const Entry& e = kv.second;
        if (e.kind == Kind::Source) sources.push_back(kv.first);
        else if (e.kind == Kind::Timer && Reached(now, e.due)) timers.emplace_back(e.due - now, kv.first);
        else if (e.kind == Kind::Link && !e.paused && !e.restForever && Reached(now, e.due))
            links.push_back(kv.first);
    }
    // Sort by how far past due (larger unsigned wrap of due - now means earlier), then id.
    std::sort(timers.begin(), timers.end(), [](const std::pair<uint32_t, Id>& a, const std::pair<uint32_t, Id>& b) {
        int32_t da = static_cast<int32_t>(a.first), db = static_cast<int32_t>(b.first);
        return da != db ? da < db : a.second < b.second;
    });

    // Sources are polled at every pass and not counted: a run with only a source still
    // waits between passes instead of spinning.
    for (Id id : sources) {
        auto it = m_Entries.find(id);
        if (it == m_Entries.end()) continue;
        std::shared_ptr<std::function<void()>> fn = it->second.fn;
        (*fn)();
    }
    for (auto& t : timers) {
        auto it = m_Entries.find(t.second);
        if (it == m_Entries.end()) continue;
        Entry& e = it->second;
        uint32_t nowT = SGetMilliSecondes();
        if (!Reached(nowT, e.due)) continue;  // rescheduled by a nested pass
        // Reschedule (or drop) before the call: the callback may run the loop again.
        std::shared_ptr<std::function<void()>> fn = e.fn;
        if (e.repeats) {
            e.due += e.interval;
            if (Reached(nowT, e.due)) e.due = nowT + e.interval;
        } else {
            m_Entries.erase(it);
        }
        (*fn)();
        ++ran;
    }
    for (Id id : links) {
        auto it = m_Entries.find(id);
        if (it == m_Entries.end() || it->second.paused || it->second.restForever) continue;
        Entry& e = it->second;
        uint32_t nowL = SGetMilliSecondes();
        if (!Reached(nowL, e.due)) continue;
        AdvanceLink(e, nowL);
        std::shared_ptr<std::function<void()>> fn = e.fn;
        (*fn)();
        ++ran;
        // The call may have cancelled the link or run the loop again: look it up anew.
        auto after = m_Entries.find(id);
        if (after != m_Entries.end()) RestLink(after->second, SGetMilliSecondes());
    }
    return ran;
}

uint32_t RunLoop::NextDeadlineIn() const {
    uint32_t now = SGetMilliSecondes();
    bool any = false;
    int32_t best = 0;
    for (auto& kv : m_Entries) {
        const Entry& e = kv.second;
        if (e.kind == Kind::Source || (e.kind == Kind::Link && (e.paused || e.restForever))) continue;
        int32_t d = Diff(e.due, now);
        if (!any || d < best) best = d;
        any = true;
    }
    if (!any) return kForever;
    return best <= 0 ? 0 : static_cast<uint32_t>(best);
}

int RunLoop::Step() {
    if (m_Mode == ClockMode::Virtual) {
        uint32_t in = NextDeadlineIn();
        if (in != kForever && in > 0) SAdvanceTestMilliSecondes(in);
    }
    return RunOnce();
}

void RunLoop::Wait(bool limited, uint32_t untilMs, const Level& level) {
    uint32_t in = NextDeadlineIn();
    if (limited) {
        int32_t left = Diff(untilMs, SGetMilliSecondes());
        uint32_t l = left <= 0 ? 0 : static_cast<uint32_t>(left);
        if (l < in) in = l;
    }
    // Sources are polled at least as often as the most eager of them asks.
    for (auto& kv : m_Entries)
        if (kv.second.kind == Kind::Source && in > kv.second.interval) in = kv.second.interval;
    if (in == 0) return;

    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Queue.empty() || level.stop) return;
    }
    if (m_Mode == ClockMode::Virtual && in != kForever) {
        uint32_t before = SGetMilliSecondes();
        SAdvanceTestMilliSecondes(in);
        if (SGetMilliSecondes() != before) return;
        // The test clock is not set: fall back to waiting for real.
    }
    std::unique_lock<std::mutex> lock(m_Mutex);
    auto ready = [&] { return !m_Queue.empty() || level.stop; };
    if (in == kForever) m_Wake.wait(lock, ready);
    else m_Wake.wait_for(lock, std::chrono::milliseconds(in), ready);
}

bool RunLoop::RunUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
    Level level;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Levels.push_back(&level);
    }
    const bool limited = timeoutMs != kForever;
    const uint32_t until = SGetMilliSecondes() + (limited ? timeoutMs : 0);
    bool result = false;
    for (;;) {
        if (done && done()) {
            result = true;
            break;
        }
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (level.stop) break;
        }
        if (limited && Reached(SGetMilliSecondes(), until)) break;
        if (RunOnce() == 0) Wait(limited, until, level);
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Levels.erase(std::find(m_Levels.begin(), m_Levels.end(), &level));
    }
    return result;
}

void RunLoop::Run() { RunUntil(nullptr, kForever); }

void RunLoop::RunFor(uint32_t ms) { RunUntil(nullptr, ms); }

void RunLoop::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Levels.empty()) return;
        m_Levels.back()->stop = true;
    }
    m_Wake.notify_all();
}

int RunLoop::Depth() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return static_cast<int>(m_Levels.size());
}

void PerformOnMain(std::function<void()> fn) { RunLoop::Main().Perform(std::move(fn)); }

}  // namespace plat

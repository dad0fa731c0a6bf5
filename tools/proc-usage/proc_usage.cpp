// Reading a process's CPU time and context switches from /proc, for the idle measurement.
#include "tools/proc-usage/proc_usage.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace znvtools {

namespace {

bool ReadText(const std::string& path, std::string* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    // Streamed to the end because /proc files report a size of 0. An empty file still returns
    // true, so the parsers have to reject empty text.
    s << in.rdbuf();
    *out = s.str();
    return true;
}

bool SwitchLine(const std::string& text, const char* key, uint64_t* out)
{
    const size_t at = text.find(key);
    if (at == std::string::npos) return false;
    const char* p = text.c_str() + at + std::char_traits<char>::length(key);
    char* end = nullptr;
    const unsigned long long v = std::strtoull(p, &end, 10);
    // No digits after the key (strtoull skips the blanks first) counts as a missing line, and *out
    // keeps its value.
    if (end == p) return false;
    *out = v;
    return true;
}

}  // namespace

bool ParseProcStat(const std::string& text, ProcCpu* out)
{
    // For "42 (a) b) S 1" the search from the end leaves " S 1", where the first ')' would leave "
    // b) S 1" and shift each field by one.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream in(text.substr(close + 1));
    // After the name: state (field 3) ... utime is field 14, stime field 15.
    std::string field;
    for (int i = 3; i <= 13; ++i)
        if (!(in >> field)) return false;
    unsigned long long u = 0, s = 0;
    // Eleven words have been dropped by now, so these two are fields 14 and 15. *out is written
    // only once both have parsed.
    if (!(in >> u >> s)) return false;
    out->utime = u;
    out->stime = s;
    return true;
}

bool ParseSwitches(const std::string& text, ThreadSwitches* out)
{
    // The leading newline ties the key to a line start; without it the first search could match
    // inside "nonvoluntary_ctxt_switches:". When only the second line is missing, voluntary has
    // already been written although the result is false.
    return SwitchLine(text, "\nvoluntary_ctxt_switches:", &out->voluntary) &&
           SwitchLine(text, "\nnonvoluntary_ctxt_switches:", &out->involuntary);
}

bool ParseSchedstat(const std::string& text, uint64_t* runNs)
{
    const char* p = text.c_str();
    char* end = nullptr;
    const unsigned long long v = std::strtoull(p, &end, 10);
    if (end == p) return false;
    *runNs = v;
    return true;
}

bool ReadProcCpu(int pid, ProcCpu* out)
{
    std::string text;
    return ReadText("/proc/" + std::to_string(pid) + "/stat", &text) && ParseProcStat(text, out);
}

std::vector<ThreadSwitches> ReadThreadSwitches(int pid)
{
    std::vector<ThreadSwitches> threads;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d) return threads;
    while (dirent* e = readdir(d)) {
        const int tid = std::atoi(e->d_name);
        // atoi gives 0 for "." and "..", which drops them here.
        if (tid <= 0) continue;
        ThreadSwitches t;
        t.tid = tid;
        std::string status, comm, stat, sched;
        // A thread may end between readdir and these reads. Without its status it is left out; the
        // other files are optional: no stat leaves cpu at zero, and no schedstat leaves hasRunNs
        // false, which sends Compare back to clock ticks for the process total.
        if (!ReadText(dir + "/" + e->d_name + "/status", &status) || !ParseSwitches(status, &t)) continue;
        if (ReadText(dir + "/" + e->d_name + "/stat", &stat)) ParseProcStat(stat, &t.cpu);
        if (ReadText(dir + "/" + e->d_name + "/schedstat", &sched)) t.hasRunNs = ParseSchedstat(sched, &t.runNs);
        if (ReadText(dir + "/" + e->d_name + "/comm", &comm)) {
            while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\r')) comm.pop_back();
            t.name = comm;
        }
        threads.push_back(t);
    }
    closedir(d);
    // readdir promises no order; sorting by tid keeps the report's lines in the same order from
    // run to run.
    std::sort(threads.begin(), threads.end(), [](const ThreadSwitches& a, const ThreadSwitches& b) { return a.tid < b.tid; });
    return threads;
}

// Works out the process total from ticks first, then each thread's differences, and at the end
// replaces the total with the threads' nanoseconds if they cover the same set of threads.
UsageReport Compare(const ProcCpu& cpu0, const std::vector<ThreadSwitches>& sw0, const ProcCpu& cpu1,
                    const std::vector<ThreadSwitches>& sw1, double seconds, long ticksPerSecond)
{
    UsageReport r;
    r.seconds = seconds;
    const uint64_t t0 = cpu0.utime + cpu0.stime;
    const uint64_t t1 = cpu1.utime + cpu1.stime;
    // The counters are unsigned: a smaller end value would wrap to a huge number, so it counts as
    // 0. The thread differences below are guarded likewise.
    const uint64_t ticks = t1 >= t0 ? t1 - t0 : 0;
    r.cpuMs = ticksPerSecond > 0 ? 1000.0 * static_cast<double>(ticks) / static_cast<double>(ticksPerSecond) : 0;
    // Percent is cpuMs / (1000 * seconds) * 100. At 100 ticks per second, 250 ticks are 2500 ms,
    // and over 20 s that is 12.5 %. Several busy threads can take it above 100.
    r.corePercent = seconds > 0 ? r.cpuMs / (10.0 * seconds) : 0;
    // The maps hold pointers into sw0 and sw1, so neither vector may change while they are in use.
    std::map<int, const ThreadSwitches*> before, after;
    for (const auto& t : sw0) before[t.tid] = &t;
    for (const auto& t : sw1) after[t.tid] = &t;
    // The threads' nanoseconds add up to the process's time only when the same threads are there.
    bool exact = !sw1.empty();
    // Threads {1, 2} becoming {1, 3} is not exact, as the time of 2 is lost; {1} becoming {1, 3}
    // is, since 3 counts from 0.
    for (const auto& t : sw0) exact = exact && t.hasRunNs && after.count(t.tid);
    for (const auto& t : sw1) exact = exact && t.hasRunNs;
    uint64_t wakes = 0, preempted = 0, runNs = 0;
    for (const auto& t : sw1) {
        // A thread born inside the window counts from 0.
        auto it = before.find(t.tid);
        const uint64_t v0 = it != before.end() ? it->second->voluntary : 0;
        const uint64_t i0 = it != before.end() ? it->second->involuntary : 0;
        const uint64_t v = t.voluntary >= v0 ? t.voluntary - v0 : 0;
        wakes += v;
        preempted += t.involuntary >= i0 ? t.involuntary - i0 : 0;
        const uint64_t c0 = it != before.end() ? it->second->cpu.utime + it->second->cpu.stime : 0;
        const uint64_t c1 = t.cpu.utime + t.cpu.stime;
        double cpuMs = ticksPerSecond > 0 && c1 >= c0
                           ? 1000.0 * static_cast<double>(c1 - c0) / static_cast<double>(ticksPerSecond)
                           : 0;
        // A thread seen at the start without nanoseconds has no baseline: subtracting 0 would
        // charge its whole life to this window, so it keeps the tick figure.
        if (t.hasRunNs && (it == before.end() || it->second->hasRunNs)) {
            const uint64_t n0 = it != before.end() ? it->second->runNs : 0;
            const uint64_t n = t.runNs >= n0 ? t.runNs - n0 : 0;
            runNs += n;
            cpuMs = static_cast<double>(n) / 1e6;
        }
        r.threads.push_back({t.tid, t.name, seconds > 0 ? static_cast<double>(v) / seconds : 0, cpuMs});
    }
    if (exact) {
        // Finer than ticks for a nearly idle process: 30,000,000 ns are 30 ms, or 0.15 % over 20
        // s.
        r.cpuMs = static_cast<double>(runNs) / 1e6;
        r.corePercent = seconds > 0 ? r.cpuMs / (10.0 * seconds) : 0;
    }
    r.wakeupsPerSecond = seconds > 0 ? static_cast<double>(wakes) / seconds : 0;
    r.involuntaryPerSecond = seconds > 0 ? static_cast<double>(preempted) / seconds : 0;
    return r;
}

std::string FormatReport(const UsageReport& r)
{
    char line[256];
    std::string out;
    snprintf(line, sizeof line, "cpu: %.2f %% of one core over %.1f s (%.1f ms of CPU)\n", r.corePercent, r.seconds,
             r.cpuMs);
    out += line;
    snprintf(line, sizeof line, "wake-ups: %.1f per second (voluntary context switches), preemptions %.1f per second\n",
             r.wakeupsPerSecond, r.involuntaryPerSecond);
    out += line;
    for (const auto& t : r.threads) {
        // %-16s pads a short name to line up the columns but does not cut a long one; snprintf
        // ends the line at 255 characters at most.
        snprintf(line, sizeof line, "  thread %d %-16s %7.1f wake-ups/s %7.1f ms of CPU\n", t.tid, t.name.c_str(),
                 t.wakeupsPerSecond, t.cpuMs);
        out += line;
    }
    return out;
}

}  // namespace znvtools

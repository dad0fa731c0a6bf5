// Reading a process's CPU time and context switches from /proc, for the idle measurement.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace znvtools {

// CPU time of a process in clock ticks, from the 14th and 15th fields of /proc/<pid>/stat.
struct ProcCpu {
    uint64_t utime = 0;
    uint64_t stime = 0;
};

// Context switches of one thread, from /proc/<pid>/task/<tid>/status. A voluntary switch is the
// thread going to sleep (each is followed by one wake-up); an involuntary one is preemption.
struct ThreadSwitches {
    int tid = 0;
    std::string name;
    uint64_t voluntary = 0;
    uint64_t involuntary = 0;
    // The thread's own CPU time (its stat file), in clock ticks.
    ProcCpu cpu;
    // Its time on a CPU in nanoseconds (the first field of its schedstat file), where the kernel
    // keeps one: a tick is 10 ms, a fifth of an idle client's CPU time in a second.
    uint64_t runNs = 0;
    bool hasRunNs = false;
};

// Parses the text of a stat file. The command name in parentheses may hold blanks and
// parentheses: the fields are counted after its last ')'. False when the text is malformed.
bool ParseProcStat(const std::string& text, ProcCpu* out);
// Parses the two "..._ctxt_switches:" lines of a status file. False when either is missing.
bool ParseSwitches(const std::string& text, ThreadSwitches* out);
// Parses the first field of a schedstat file. False when it is missing.
bool ParseSchedstat(const std::string& text, uint64_t* runNs);

bool ReadProcCpu(int pid, ProcCpu* out);
// Every thread of the process that still exists; empty when the process is gone.
std::vector<ThreadSwitches> ReadThreadSwitches(int pid);

// The result over one window: CPU share of one core and wake-ups per second, with the threads'
// own counts (threads that ended inside the window are not counted). The CPU times are the
// threads' nanoseconds where every thread has them and none ended inside the window, else the
// process's clock ticks (which keep the time of ended threads).
struct UsageReport {
    double seconds = 0;
    double cpuMs = 0;
    double corePercent = 0;
    double wakeupsPerSecond = 0;
    double involuntaryPerSecond = 0;
    struct Thread {
        int tid;
        std::string name;
        double wakeupsPerSecond;
        double cpuMs;
    };
    std::vector<Thread> threads;
};

UsageReport Compare(const ProcCpu& cpu0, const std::vector<ThreadSwitches>& sw0, const ProcCpu& cpu1,
                    const std::vector<ThreadSwitches>& sw1, double seconds, long ticksPerSecond);
std::string FormatReport(const UsageReport& r);

}  // namespace znvtools

// proc-usage: how much CPU a running process uses and how often its threads wake, over a window.
// Usage: proc-usage [--seconds N] PID
// Reads /proc/PID/stat (user and system time), every thread's voluntary context switches and its
// time on a CPU (schedstat) at the start and the end of the window, and prints the share of one
// core and wake-ups per second.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tools/proc-usage/proc_usage.h"

int main(int argc, char** argv)
{
    double seconds = 20;
    int pid = 0;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (!strcmp(argv[i], "-h") || !strcmp(argv[i], "--help")) {
            printf("usage: proc-usage [--seconds N] PID\n");
            return 0;
        } else {
            pid = std::atoi(argv[i]);
        }
    }
    if (pid <= 0 || seconds <= 0) {
        fprintf(stderr, "usage: proc-usage [--seconds N] PID\n");
        return 2;
    }
    znvtools::ProcCpu cpu0, cpu1;
    if (!znvtools::ReadProcCpu(pid, &cpu0)) {
        fprintf(stderr, "proc-usage: no process %d\n", pid);
        return 1;
    }
    const auto sw0 = znvtools::ReadThreadSwitches(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const auto sw1 = znvtools::ReadThreadSwitches(pid);
    if (!znvtools::ReadProcCpu(pid, &cpu1)) {
        fprintf(stderr, "proc-usage: process %d ended inside the window\n", pid);
        return 1;
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto report = znvtools::Compare(cpu0, sw0, cpu1, sw1, took, sysconf(_SC_CLK_TCK));
    fputs(znvtools::FormatReport(report).c_str(), stdout);
    return 0;
}

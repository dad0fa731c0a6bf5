// The calling thread's CPU time, for benchmarks that time two pieces of work in turn: other work on
// a shared machine does not count.
#pragma once

#include <ctime>

inline double SBenchThreadMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

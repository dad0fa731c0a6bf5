// The idle measurement's /proc readers: field counting past odd command names, switch counts,
// and the comparison of two snapshots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "tools/proc-usage/proc_usage.h"

namespace {

using znvtools::ProcCpu;
using znvtools::ThreadSwitches;

// After the last ")" the state letter is item 0, so utime is item 11 and stime item 12. In the
// first row that gives 250 and 75.
TEST(ProcUsage, StatFieldsAreCountedAfterTheLastParenthesis)
{
    // The two failing rows cover different faults: one has no parentheses to count from, the other
    // closes its name but ends long before utime.
    const struct {
        const char* text;
        bool ok;
        uint64_t utime, stime;
    } cases[] = {
        {"42 (zenvor-client) S 1 42 42 0 -1 4194304 100 0 0 0 250 75 0 0 20 0 9 0 5 0", true, 250, 75},
        // A name with blanks and a ") " of its own must not shift the fields.
        {"42 (a) b (c) R 1 42 42 0 -1 4194304 100 0 0 0 7 3 0 0 20 0", true, 7, 3},
        {"42 zenvor-client S 1", false, 0, 0},
        {"42 (short) S 1 2 3", false, 0, 0},
    };
    for (const auto& c : cases) {
        ProcCpu cpu;
        EXPECT_EQ(znvtools::ParseProcStat(c.text, &cpu), c.ok) << c.text;
        // The times are compared only on success, so the test promises nothing about what a failed
        // parse leaves in cpu.
        if (c.ok) {
            EXPECT_EQ(cpu.utime, c.utime) << c.text;
            EXPECT_EQ(cpu.stime, c.stime) << c.text;
        }
    }
}

TEST(ProcUsage, SwitchCountsAndTheirAbsence)
{
    ThreadSwitches t;
    EXPECT_TRUE(znvtools::ParseSwitches("Name:\tx\nvoluntary_ctxt_switches:\t120\nnonvoluntary_ctxt_switches:\t4\n", &t));
    EXPECT_EQ(t.voluntary, 120u);
    EXPECT_EQ(t.involuntary, 4u);
    // Both counters are required; a text with the voluntary line alone is refused rather than read
    // as zero involuntary switches.
    EXPECT_FALSE(znvtools::ParseSwitches("Name:\tx\nvoluntary_ctxt_switches:\t120\n", &t));
}

TEST(ProcUsage, CompareCountsNewThreadsFromZeroAndGivesTheCoreShare)
{
    ProcCpu a{100, 50}, b{110, 60};  // 20 ticks
    // Thread 2 exists only before and gets no row in the result. Thread 3 exists only after, so
    // its whole count of 40 falls inside the window.
    std::vector<ThreadSwitches> before = {{1, "main", 1000, 5, {}}, {2, "gone", 70, 0, {}}};
    std::vector<ThreadSwitches> after = {{1, "main", 1200, 7, {}}, {3, "new", 40, 1, {}}};
    const auto r = znvtools::Compare(a, before, b, after, 20.0, 100);
    // 20 ticks at 100 per second are 200 ms, which is 1 % of the 20 s window.
    EXPECT_DOUBLE_EQ(r.cpuMs, 200.0);
    EXPECT_DOUBLE_EQ(r.corePercent, 1.0);
    // Only voluntary switches count as wakeups: 200 from main and 40 from the new thread make 12
    // per second. The involuntary ones, 2 and 1, stay out.
    EXPECT_DOUBLE_EQ(r.wakeupsPerSecond, (200.0 + 40.0) / 20.0);
    ASSERT_EQ(r.threads.size(), 2u);
    EXPECT_NE(znvtools::FormatReport(r).find("1.00 % of one core"), std::string::npos);
}

TEST(ProcUsage, SchedstatGivesTheRunTimeInNanoseconds)
{
    uint64_t ns = 7;
    EXPECT_TRUE(znvtools::ParseSchedstat("123456789 4000 12\n", &ns));
    EXPECT_EQ(ns, 123456789u);
    EXPECT_FALSE(znvtools::ParseSchedstat("", &ns));
    EXPECT_FALSE(znvtools::ParseSchedstat("x 1 2", &ns));
    // The failed parses above must leave the earlier value in place.
    EXPECT_EQ(ns, 123456789u);
}

// The threads' nanoseconds count where the same threads are there at both ends; a thread that
// ended inside the window took its time with it, and the process's ticks count instead.
TEST(ProcUsage, CompareTakesTheThreadsNanosecondsWhileNoThreadEnded)
{
    ProcCpu a{100, 50}, b{110, 60};  // 20 ticks: 200 ms
    auto thread = [](int tid, const char* name, uint64_t runNs, bool hasRunNs = true) {
        ThreadSwitches t{tid, name, 0, 0, {}};
        t.runNs = runNs;
        t.hasRunNs = hasRunNs;
        return t;
    };
    // In the first row main ran 128.5 - 5 = 123.5 ms and the newborn audio thread 64.25 ms from
    // zero, together 187.75. In the second the total falls back to the ticks' 200 ms, yet main
    // keeps its own 123.5.
    const struct {
        const char* what;
        std::vector<ThreadSwitches> before, after;
        double cpuMs, mainMs;
    } cases[] = {
        {"same threads, one born inside", {thread(1, "main", 5000000)},
         {thread(1, "main", 128500000), thread(2, "audio", 64250000)}, 187.75, 123.5},
        {"a thread ended", {thread(1, "main", 5000000), thread(3, "gone", 1000)}, {thread(1, "main", 128500000)},
         200.0, 123.5},
        {"no nanoseconds at the end", {thread(1, "main", 5000000)}, {thread(1, "main", 0, false)}, 200.0, 0.0},
    };
    for (const auto& c : cases) {
        const auto r = znvtools::Compare(a, c.before, b, c.after, 20.0, 100);
        EXPECT_DOUBLE_EQ(r.cpuMs, c.cpuMs) << c.what;
        // The window is 20000 ms, so the percentage is cpuMs / 20000 * 100, or cpuMs / 200.
        EXPECT_DOUBLE_EQ(r.corePercent, c.cpuMs / 200.0) << c.what;
        // A fatal check, because threads[0] is read next.
        ASSERT_FALSE(r.threads.empty()) << c.what;
        EXPECT_DOUBLE_EQ(r.threads[0].cpuMs, c.mainMs) << c.what;
    }
}

TEST(ProcUsage, ReadsThisProcess)
{
    ProcCpu cpu;
    EXPECT_TRUE(znvtools::ReadProcCpu(getpid(), &cpu));
    const auto threads = znvtools::ReadThreadSwitches(getpid());
    ASSERT_FALSE(threads.empty());
    // On Linux the main thread's tid equals the pid, and it is expected as the first entry.
    EXPECT_EQ(threads[0].tid, getpid());
    // This holds only where the kernel offers run times for threads.
    EXPECT_TRUE(threads[0].hasRunNs);
    EXPECT_FALSE(znvtools::ReadProcCpu(-1, &cpu));
}

}  // namespace

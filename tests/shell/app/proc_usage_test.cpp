// The idle measurement's /proc readers: field counting past odd command names, switch counts,
// and the comparison of two snapshots.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tools/proc-usage/proc_usage.h"

namespace {

using znvtools::ProcCpu;
using znvtools::ThreadSwitches;

TEST(ProcUsage, StatFieldsAreCountedAfterTheLastParenthesis)
{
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
    EXPECT_FALSE(znvtools::ParseSwitches("Name:\tx\nvoluntary_ctxt_switches:\t120\n", &t));
}

TEST(ProcUsage, CompareCountsNewThreadsFromZeroAndGivesTheCoreShare)
{
    ProcCpu a{100, 50}, b{110, 60};  // 20 ticks
    std::vector<ThreadSwitches> before = {{1, "main", 1000, 5, {}}, {2, "gone", 70, 0, {}}};
    std::vector<ThreadSwitches> after = {{1, "main", 1200, 7, {}}, {3, "new", 40, 1, {}}};
    const auto r = znvtools::Compare(a, before, b, after, 20.0, 100);
    EXPECT_DOUBLE_EQ(r.cpuMs, 200.0);
    EXPECT_DOUBLE_EQ(r.corePercent, 1.0);
    EXPECT_DOUBLE_EQ(r.wakeupsPerSecond, (200.0 + 40.0) / 20.0);
    ASSERT_EQ(r.threads.size(), 2u);
    EXPECT_NE(znvtools::FormatReport(r).find("1.00 % of one core"), std::string::npos);
}

TEST(ProcUsage, ReadsThisProcess)
{
    ProcCpu cpu;
    EXPECT_TRUE(znvtools::ReadProcCpu(getpid(), &cpu));
    const auto threads = znvtools::ReadThreadSwitches(getpid());
    ASSERT_FALSE(threads.empty());
    EXPECT_EQ(threads[0].tid, getpid());
    EXPECT_FALSE(znvtools::ReadProcCpu(-1, &cpu));
}

}  // namespace

/*
 * Checks that a false ZNV_ASSERT ends the process and that the last line names the file, the
 * condition, the rule and any values given. Two helpers hold the assertions, and the death tests
 * break them in a child process whose stderr is matched against a pattern. A sink that prints to
 * stderr makes the logging route visible to that match.
 */
#include "base/assert.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "base/log_sink.h"

namespace {

int Checked(int* p) {
    ZNV_ASSERT(p != nullptr, "callers pass a value");
    return *p;
}

int At(int i, int n) {
    ZNV_ASSERT(i >= 0 && i < n, "an index inside the table", "i=%d n=%d", i, n);
    return i;
}

// Marks what reaches it, so the dying process shows the line went through the sink.
class MarkingSink final : public ILogSink {
public:
    void WriteLine(const char* channel, SLogLevel level, const char* text) override {
        std::fprintf(stderr, "sink[%s,%d]: %s\n", channel, static_cast<int>(level), text);
        std::fflush(stderr);
    }
    void WriteLineTo(SOutput&, const char* channel, SLogLevel level, const char* text) override
    {
        WriteLine(channel, level, text);
    }
};

TEST(AssertDeathTest, ABrokenRuleStopsTheProgramNamingItsCheck) {
    int v = 7;
    EXPECT_EQ(Checked(&v), 7);
    EXPECT_DEATH(Checked(nullptr), "assert_test\\.cpp:[0-9]+: check failed: p != nullptr \\(callers pass a value\\)");
}

TEST(AssertDeathTest, TheLineCarriesTheValuesGiven) {
    EXPECT_EQ(At(2, 3), 2);
    EXPECT_DEATH(At(3, 3), "check failed: i >= 0 && i < n \\(an index inside the table\\): i=3 n=3");
    EXPECT_DEATH(At(-1, 3), "i=-1 n=3");
}

TEST(AssertDeathTest, TheLineGoesThroughTheSinkAsAnErrorOfTheTraceChannel) {
    // The sink is installed inside the dying statement, so the parent process keeps its own sink
    // for later tests.
    EXPECT_DEATH(
        {
            static MarkingSink sink;
            SSetLogSink(&sink);
            At(5, 1);
        },
        "sink\\[trace,2\\]: .*check failed: .*i=5 n=1");
}

}  // namespace

// Tests of the allocation-size profile and its report.
#include <gtest/gtest.h>

#include <string>

#include "base/mempool.h"
#include "base/output.h"
#include "tests/support/temp_dir.h"

namespace {

// The three rows come out in the order of their counts 1, 2, 3, while the sizes 32, 8, 16 follow
// no order of their own, so sorting by size would fail. The total is 3*16 + 32 + 2*8 = 96.
const char kReport[] =
    "------------------ Mem Profile -----------------------\n"
    "Total:96\n"
    "MemSize\tAllocTimes\n"
    "32\t1\n"
    "8\t2\n"
    "16\t3\n"
    "------------------ End -------------------------------\n"
    "\n";

class MemProfileTest : public ::testing::Test {
protected:
    // Tests also call this directly to refill a profile that a report has just emptied, so the
    // same kReport applies again.
    void SetUp() override {
        for (int i = 0; i < 3; ++i) profile.Record(16);
        profile.Record(32);
        profile.Record(8);
        profile.Record(8);
    }
    SMemProfile profile;
    znvtest::TempDir dir;
};

TEST_F(MemProfileTest, ReportListsSizesByAscendingCount) {
    EXPECT_EQ(profile.GetTotal(), 96u);
    ASSERT_TRUE(profile.WriteReport(dir / "r.log"));
    EXPECT_EQ(znvtest::ReadFile(dir / "r.log"), kReport);
    // Writing again truncates rather than appends.
    ASSERT_TRUE(profile.WriteReport(dir / "r.log"));
    EXPECT_EQ(znvtest::ReadFile(dir / "r.log"), kReport);
}

TEST_F(MemProfileTest, ReportAndClearWritesOnlyWhenEnabledAndAlwaysEmpties) {
    // Taken before the first report because it is used again later: the name must survive
    // clearing.
    const std::string name = profile.GetReportFileName();
    EXPECT_EQ(name.substr(name.size() - 4), ".log");
    EXPECT_TRUE(profile.ReportAndClear(dir.path()));
    EXPECT_FALSE(znvtest::FileExists(dir / name));
    EXPECT_EQ(profile.GetTotal(), 0u);
    EXPECT_TRUE(profile.GetEntries().empty());

    SetUp();
    profile.SetEnabled(true);
    EXPECT_TRUE(profile.ReportAndClear(dir.path()));
    EXPECT_EQ(znvtest::ReadFile(dir / name), kReport);
    EXPECT_EQ(profile.GetTotal(), 0u);

    SetUp();
    // The folder does not exist, so the write fails, yet the records are dropped all the same.
    EXPECT_FALSE(profile.ReportAndClear(dir / "missing/folder"));
    EXPECT_EQ(profile.GetTotal(), 0u);
}

TEST(MemProfile, EachRecordNamesItsOwnReport) {
    SMemProfile a, b;
    EXPECT_NE(a.GetReportFileName(), b.GetReportFileName());
}

}  // namespace

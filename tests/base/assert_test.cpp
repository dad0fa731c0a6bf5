#include "base/assert.h"

#include <gtest/gtest.h>

namespace {

int Checked(int* p) {
    ZNV_ASSERT(p != nullptr, "callers pass a value");
    return *p;
}

TEST(AssertDeathTest, ABrokenRuleStopsTheProgramNamingItsCheck) {
    int v = 7;
    EXPECT_EQ(Checked(&v), 7);
    EXPECT_DEATH(Checked(nullptr), "assert_test\\.cpp:[0-9]+: check failed: p != nullptr \\(callers pass a value\\)");
}

}  // namespace

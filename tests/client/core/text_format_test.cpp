// Type-safe filling of data texts: conversions take the given arguments by their own type.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "client/core/text_format.h"

TEST(TextFormat, FillsOnlyAsManyConversionsAsArguments) {
    EXPECT_EQ("a 5 b", SFormatText("a %d b", 5));
    EXPECT_EQ("x=hi y=%s", SFormatText("x=%s y=%s", "hi"));  // the stray %s stays as written
    EXPECT_EQ("%d%s", SFormatText("%d%s"));
    EXPECT_EQ("100%", SFormatText("%d%%", 100));
    EXPECT_EQ("  7|07", SFormatText("%3d|%02ld", 7, 7));
    EXPECT_EQ("name 12", SFormatText("%d %s", "name", 12));  // type mismatch converts, never reads raw
    EXPECT_EQ("%n", SFormatText("%n", 1));
    EXPECT_EQ("1.50", SFormatText("%.2f", 1.5));
    EXPECT_EQ("ff", SFormatText("%x", 255u));
    EXPECT_EQ("", SFormatTextArgs(nullptr, nullptr, 0));
}

// A number with a fraction given to an integer conversion is cut toward zero and held inside the
// integer's range; one that is no number gives 0.
TEST(TextFormat, FloatsGivenToIntegerConversionsStayInRange) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* format;
        double value;
        const char* expected;
    } cases[] = {
        {"%d", 2.75, "2"},
        {"%d", -2.75, "-2"},
        {"%d", std::numeric_limits<double>::quiet_NaN(), "0"},
        {"%d", inf, "9223372036854775807"},
        {"%i", -inf, "-9223372036854775808"},
        {"%d", 1e300, "9223372036854775807"},
        {"%d", -1e300, "-9223372036854775808"},
        {"%x", 1e300, "7fffffffffffffff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.value));
        EXPECT_EQ(c.expected, SFormatText(c.format, c.value));
    }
}

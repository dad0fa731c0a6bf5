// Type-safe filling of data texts: conversions take the given arguments by their own type.
#include <gtest/gtest.h>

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

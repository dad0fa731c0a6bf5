// Tests of SRegexp: caseless dot-all matching, group extraction and the find-all loop.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/regexp.h"

namespace {

using Strings = std::vector<std::string>;

// Drives the expression object through the IRegexp interface, from compiling to matching to
// collecting text. Make hands the factory's raw pointer to a unique_ptr, so the object ends with
// the test. Strings come back through a vector owned by the test, which is cleared between calls
// so that a comparison sees one call's output.
std::unique_ptr<IRegexp> Make(const char* pattern) { return std::unique_ptr<IRegexp>(SCreateRegexp(pattern)); }

TEST(Regexp, MatchIsCaselessAndDotAll)
{
    auto re = Make("abc");
    EXPECT_TRUE(re->Match("xxABCyy"));
    EXPECT_FALSE(re->Match("xxAByy"));
    EXPECT_FALSE(re->Match(""));
    EXPECT_TRUE(Make("a.b")->Match("a\nb"));
}

TEST(Regexp, InvalidPatternNeverMatches)
{
    // The unclosed group fails to compile, yet the factory still returns an object, so callers can
    // use the result without a null check.
    auto re = Make("(abc");
    ASSERT_NE(re, nullptr);
    EXPECT_FALSE(re->Match("abc"));
    Strings out;
    EXPECT_FALSE(re->MatchGroups("abc", &out));
    re->MatchAll("abc", &out);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(Make(nullptr)->Match("x"));
}

TEST(Regexp, CompileReplacesThePattern)
{
    auto re = Make("abc");
    EXPECT_TRUE(re->Compile("xyz"));
    EXPECT_FALSE(re->Match("abc"));
    EXPECT_TRUE(re->Match("XYZ"));
    EXPECT_FALSE(re->Compile("["));
    EXPECT_FALSE(re->Match("XYZ"));
}

TEST(Regexp, MatchGroupsSkipsEmptyAndUnsetGroups)
{
    auto re = Make("(a+)(b)?");
    Strings out;
    // The whole match "aa" comes first, then group 1, also "aa". Group 2 is unset because "C" is
    // no "b", so it adds nothing.
    EXPECT_TRUE(re->MatchGroups("xxaaC", &out));
    EXPECT_EQ(out, (Strings{"aa", "aa"}));

    out.clear();
    EXPECT_TRUE(Make("(x*)(y)")->MatchGroups("y", &out));
    EXPECT_EQ(out, (Strings{"y", "y"}));  // group 1 matched empty text

    out.clear();
    EXPECT_FALSE(re->MatchGroups("ccc", &out));
    EXPECT_TRUE(out.empty());
}

TEST(Regexp, MatchAllCollectsSuccessiveMatches)
{
    struct Case {
        const char* pattern;
        const char* text;
        Strings expected;
    };
    // Unlike MatchGroups, MatchAll leaves out the whole match and keeps empty groups, so callers
    // can count on a fixed number of strings per match.
    const Case cases[] = {
        {"<(\\w+)=(\\w*)>", "<a=1><B=><c=3>", {"a", "1", "B", "", "c", "3"}},
        {"abc", "abcabc", {}},                    // no groups: nothing
        {"(\\d+)", "no digits", {}},
        // An empty last group at the search start would repeat forever.
        {"(x*)", "abc", {""}},
        {"(a)(x*)", "aaa", {"a", "", "a", "", "a", ""}},
    };
    for (const Case& c : cases) {
        Strings out;
        Make(c.pattern)->MatchAll(c.text, &out);
        EXPECT_EQ(out, c.expected) << c.pattern << " on " << c.text;
    }
}

TEST(Regexp, MatchLimitEndsCatastrophicBacktracking)
{
    // Forty letters can be split into runs in 2^39 ways, and the "c" makes them all fail.
    auto re = Make("(a+)+b");
    std::string text = std::string(40, 'a') + "cb";  // the required "b" is present
    EXPECT_FALSE(re->Match(text.c_str()));
    Strings out;
    EXPECT_FALSE(re->MatchGroups(text.c_str(), &out));
}

}  // namespace

// Text filter: GBK-aware search, masking, category checks and the role-name rules.
#include <gtest/gtest.h>

#include <string>

#include "client/core/text_filter.h"
#include "tests/support/temp_dir.h"

namespace {

// A filter with an explicit list of entries; released at the end of the test.
struct FilterHolder {
    STextFilter* f = new STextFilter("");
    ~FilterHolder() { f->Release(); }
    STextFilter* operator->() { return f; }
};

}  // namespace

TEST(TextFilter, FindTextStepsOverDoubleByteCharacters) {
    // "\xB0\xA1" is one GBK character; "\xA1\xB0" must not be found across two characters.
    EXPECT_EQ(nullptr, STextFilterFindText("\xB0\xA1\xB0\xA1", "\xA1\xB0"));
    const char* t = "a\xB0\xA1" "bad";
    EXPECT_EQ(t + 3, STextFilterFindText(t, "bad"));
    EXPECT_EQ(t, STextFilterFindText(t, ""));
    EXPECT_EQ(nullptr, STextFilterFindText("", ""));
    EXPECT_EQ(nullptr, STextFilterFindText(nullptr, "x"));
}

TEST(TextFilter, CategoriesAndSpaces) {
    FilterHolder h;
    h->AddEntry(0, "bad", 0);
    h->AddEntry(0, "evil", 1);
    h->AddEntry(1, "^ab+c$", 1);
    h->AddEntry(0, "ignored", 5);
    EXPECT_EQ(1, h->GetWordCount(0));
    EXPECT_EQ(1, h->GetWordCount(1));
    EXPECT_EQ(1, h->GetRegexpCount(1));
    EXPECT_EQ(0, h->GetWordCount(2));

    EXPECT_EQ(0, h->IsTextPass("so b a d", 0));  // spaces are removed first
    EXPECT_EQ(1, h->IsTextPass("so evil", 0));
    EXPECT_EQ(0, h->IsTextPass("so evil", 1));
    EXPECT_EQ(0, h->IsTextPass("abbbc", 1));
    EXPECT_EQ(1, h->IsTextPass("ignored", 0));
    EXPECT_EQ(0, h->IsTextPass("anything", 3));
    EXPECT_EQ(1, h->IsTextPass("", 3));
    EXPECT_EQ(1, h->IsTextPass(nullptr, 0));
}

TEST(TextFilter, FilterTextMasksAtMostTenPlacesPerWord) {
    FilterHolder h;
    h->AddEntry(0, "ab", 0);
    h->AddEntry(0, "zz", 2);
    std::string text;
    for (int i = 0; i < 12; ++i) text += "ab.";
    EXPECT_EQ(0, h->FilterText(&text[0], '*'));
    std::string want;
    for (int i = 0; i < 10; ++i) want += "**.";
    want += "ab.ab.";
    EXPECT_EQ(want, text);

    char spaced[] = "a b zz";
    EXPECT_EQ(1, h->FilterText(spaced, '*'));
    EXPECT_STREQ("a b zz", spaced);  // spaces are kept, so nothing is masked
    char empty[] = "";
    EXPECT_EQ(0, h->FilterText(empty, '*'));
}

TEST(TextFilter, NameRules) {
    FilterHolder h;
    h->AddEntry(0, "bad", 0);
    h->AddEntry(0, "gm", 1);
    struct Case {
        const char* name;
        int pass;
    } cases[] = {
        {"abcdefghABCDEFGH", 1},
        {"abc_def", 0},        // underscore
        {"abc def", 0},        // space
        {"\xB0\xA1\xB0\xA1", 1},  // two GBK characters
        {"\x81\x5C" "ab", 0},  // valid character whose second byte is a backslash
        {"\x81\x7C" "ab", 0},  // ... or a vertical bar
        {"xbadx", 0},          // category 0 word
        {"xgmx", 0},           // category 1 word
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.pass, h->IsNamePass(c.name)) << c.name;
    EXPECT_EQ(0, h->IsNamePass(nullptr));
}

TEST(TextFilter, LoadsTheTableAndDropsUnknownCategories) {
    znvtest::TempDir dir;
    std::string path = dir / "textfilter.txt";
    znvtest::WriteFile(path,
                       "kind\tword\tcategory\r\n0\t0\t0\r\n0\tbad\t0\r\n1\tfo+\t2\r\n0\tskip\t5\r\n0\tname\t1\r\n");
    STextFilter* f = new STextFilter(path.c_str());
    ASSERT_TRUE(f->Load(nullptr));
    EXPECT_EQ(1, f->GetWordCount(0));
    EXPECT_EQ(1, f->GetRegexpCount(2));
    EXPECT_EQ(1, f->GetWordCount(1));
    EXPECT_EQ(0, f->IsTextPass("foooo", 2));
    f->Release();

    STextFilter* missing = new STextFilter((dir / "none.txt").c_str());
    EXPECT_FALSE(missing->Load(nullptr));
    missing->Release();
}

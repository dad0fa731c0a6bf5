// Tests of the toolkit String: hashes, encodings, copy-on-write, ranges and their errors.
#include "zgui/string.h"

#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

using ZGUI::String;
using ZGUI::utf32;
using ZGUI::utf8;

namespace {

// Checks the toolkit String, which holds UTF-32 code points, derives its UTF-8 form and hash from
// them, and behaves as a value when copied. Comparing two whole Strings goes by hash, while ranges
// and C strings are compared exactly. Tests that need the log or the code page use this fixture
// and its running System; the others are plain tests under the suite name String, because
// GoogleTest does not allow both kinds in one suite.
class StringTest : public zgui_test::SystemFixture {};

// Gives the UTF-8 form for comparison. It is read as a C string, so text after a zero code point
// would be missing.
std::string bytes(const String& s) { return std::string(s.c_str()); }

TEST(String, NameHashes) {
    // Each byte is added to 31 times the hash so far: "ab" is 97 * 31 + 98 = 3105. Empty texts
    // give 0 however they were made.
    struct Case {
        String text;
        uint32_t hash;
    } cases[] = {
        {String(), 0},
        {String(""), 0},
        {String("a"), 97},
        {String("ab"), 3105},
        {String("abc").substr(1, 0), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text.get_hash_val(), c.hash) << c.text;
    // A substring that starts at the length is empty and equals a default string.
    EXPECT_EQ(String().compare(String("abc").substr(3)), 0);
}

TEST(String, HashIsOverUtf8BytesWhateverTheSource) {
    const utf8 e9[] = {0xC3, 0xA9, 0};
    // From plain chars each char becomes one code point, so 0xE9 is stored as it is. The utf8
    // constructor decodes the two bytes to the same code point.
    String fromChars("\xE9");
    String fromUtf8(e9);
    ASSERT_EQ(fromChars.length(), 1u);
    EXPECT_EQ(fromChars[0], 0xE9u);
    EXPECT_EQ(bytes(fromChars), "\xC3\xA9");
    ASSERT_EQ(fromUtf8.length(), 1u);
    EXPECT_EQ(fromUtf8[0], 0xE9u);
    EXPECT_EQ(fromChars.get_hash_val(), fromUtf8.get_hash_val());
    // The hash runs over the encoded bytes 0xC3 and 0xA9, that is 195 * 31 + 169 = 6214, and not
    // over the code point 0xE9.
    EXPECT_EQ(fromChars.get_hash_val(), 0xC3u * 31 + 0xA9u);
}

// Looks found by a renderer's C text: the hash the String of that text would have.
TEST(String, HashOfCTextIsTheHashOfItsString) {
    // Chars above 0x7F matter here: hashOf has to hash their two-byte UTF-8 form, not the raw
    // char, or it would disagree with the String.
    for (const char* text : {"", "a", "Enabled", "WithFrameDisabledBackground", "\xE9", "a\x80z\xFF"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(String::hashOf(text), String(text).get_hash_val());
    }
    EXPECT_EQ(String::hashOf(nullptr), 0u);
}

TEST(String, CollidingTextsAreEqualButRangesTellThemApart) {
    // Both hash to 2112: 65 * 31 + 97 and 66 * 31 + 66.
    String a("Aa"), b("BB");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_EQ(a.compare(b), 0);
    // The range form looks at the code points, so it is the one to use where a collision must not
    // count as equal.
    EXPECT_NE(a.compare(0, a.length(), b), 0);
    EXPECT_FALSE(a == "BB");  // text against a C string is exact
    EXPECT_TRUE(a == "Aa");
}

TEST(String, LessThanIsAStrictWeakOrderOverFarApartHashes) {
    // Hash differences of these wrap around 32 bits; std::map must still find every key.
    std::map<String, int> m;
    const char* keys[] = {"a", "zzzzzzzzzzzz", "DefaultWindow", "Window", "x", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF"};
    int i = 0;
    for (const char* k : keys) m[String(k)] = i++;
    i = 0;
    // The second pass expects each key to give back its own number. A key that was lost would make
    // at() throw, and two merged keys would give a wrong number.
    for (const char* k : keys) EXPECT_EQ(m.at(String(k)), i++) << k;
}

TEST(String, CopiesAreUntouchedByEditsToEitherSide) {
    const String original("hello world");
    // Reading the hash before any copy is made lets the test notice an edit that disturbs the
    // original's hash as well as its text.
    const uint32_t hash = original.get_hash_val();
    struct Edit {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers and the edits
        // fit in a table.
        void (*apply)(String&);
    } edits[] = {
        {"erase", [](String& s) { s.erase(0, 3); }},
        {"clear", [](String& s) { s.clear(); }},
        {"resize down", [](String& s) { s.resize(2); }},
        {"resize up", [](String& s) { s.resize(20, 'x'); }},
        {"append", [](String& s) { s.append(String("!")); }},
        {"insert", [](String& s) { s.insert(0, 2, 'y'); }},
        {"replace", [](String& s) { s.replace(0, 5, String("HELLO")); }},
        {"reserve", [](String& s) { s.reserve(50); }},
    };
    for (const Edit& e : edits) {
        // A fresh copy for each edit, so that every edit starts from the unedited text.
        String copy(original);
        e.apply(copy);
        EXPECT_EQ(bytes(original), "hello world") << e.name;
        EXPECT_EQ(original.get_hash_val(), hash) << e.name;
        // And the other way round: editing the source string's holder leaves a copy alone.
        String holder(original);
        String copy2(holder);
        e.apply(holder);
        EXPECT_EQ(bytes(copy2), "hello world") << e.name;
    }
}

TEST(String, EraseOnAnUnsharedStringKeepsTheRightCodePoints) {
    String s("hello world");
    EXPECT_STREQ(s.c_str(), "hello world");  // a UTF-8 copy exists before the edit
    // Removes "llo", the three code points from index 2. The tail has to move down, and the UTF-8
    // copy made above must not be served again.
    s.erase(2, 3);
    EXPECT_EQ(bytes(s), "he world");
    EXPECT_STREQ(s.c_str(), "he world");
    EXPECT_EQ(s.get_hash_val(), String("he world").get_hash_val());
    s.erase(0, 3);
    EXPECT_EQ(bytes(s), "world");
    // A count of npos means up to the end.
    s.erase(0, String::npos);
    EXPECT_TRUE(s.empty());
}

TEST(String, HashIsRecomputedAfterAChange) {
    String s("a");
    EXPECT_EQ(s.get_hash_val(), 97u);
    // The hash was already asked for once, so a value remembered from "a" would show up here as
    // 97.
    s.append("b", 1);
    EXPECT_EQ(s.get_hash_val(), 3105u);
    s.erase(1);
    EXPECT_EQ(s.get_hash_val(), 97u);
}

TEST(String, AssignForms) {
    String s;
    s.assign(3, 'x');
    EXPECT_EQ(bytes(s), "xxx");
    EXPECT_EQ(s.length(), 3u);
    EXPECT_EQ(s.get_hash_val(), String("xxx").get_hash_val());

    // Units of 16 bits are taken over one by one. The surrogate pair is not joined into one code
    // point, hence a length of 2.
    const unsigned short surrogates[] = {0xD83D, 0xDE00};
    s.assign(surrogates, 2);
    ASSERT_EQ(s.length(), 2u);
    EXPECT_EQ(s[0], 0xD83Du);
    EXPECT_EQ(s[1], 0xDE00u);

    // The numbers are start and count within the source, so index 2 and three chars give "cde".
    s.assign(std::string("abcdef"), 2, 3);
    EXPECT_EQ(bytes(s), "cde");
    s.assign(String("abcdef"), 4);
    EXPECT_EQ(bytes(s), "ef");
    s.assign("abc", 0);
    EXPECT_TRUE(s.empty());
    // Compare the 64 bytes that a five-letter string reports in the next test: an emptied one
    // counts almost nothing.
    EXPECT_EQ(s.getMemoryUsage(), 4u);
}

TEST(String, CapacityAndMemory) {
    String s("hello");
    // Capacity leaves out the terminator, which the memory figure below includes.
    EXPECT_EQ(s.capacity(), 5u);
    EXPECT_EQ(String().capacity(), 0u);
    const uint32_t before = s.getMemoryUsage();
    // Five code points and a terminator at four bytes each come on top of a fixed 40.
    EXPECT_EQ(before, 40u + 4 * 6);
    s.c_str();
    // The first c_str() call builds the UTF-8 form, five bytes and a terminator, which stays with
    // the string and counts from then on.
    EXPECT_EQ(s.getMemoryUsage(), before + 6);
    s.reserve(10);
    EXPECT_EQ(s.capacity(), 10u);
    EXPECT_EQ(bytes(s), "hello");
}

TEST(String, ReplaceInsertAppend) {
    String s("abc");
    s.replace(0, 3, String("xyz"), 0, 3);
    EXPECT_EQ(bytes(s), "xyz");
    // Takes two code points of the source from index 1, "23", and puts them in front of "y".
    s.insert(1, String("12345"), 1, 2);
    EXPECT_EQ(bytes(s), "x23yz");
    s.append(std::string("--"), 1);
    EXPECT_EQ(bytes(s), "x23yz-");
    // With npos as the count, everything after "x" is replaced, whatever its length.
    s.replace(1, String::npos, String("!"));
    EXPECT_EQ(bytes(s), "x!");
    String empty;
    const String other("shared");
    empty.append(other);
    EXPECT_EQ(empty.compare(other), 0);
    EXPECT_EQ(bytes(String("a") + String("b") + "c" + utf32('d')), "abcd");
    EXPECT_EQ(bytes("<" + String("x")), "<x");
}

TEST(String, Finds) {
    const String s("abcabc");
    // Rows pair a result with the index expected. An empty text is found at the start index as
    // long as that lies inside the string, but find at index 6, the length, gives npos, unlike
    // std::string. Backwards, a start beyond the end is brought down to the length, so 99 gives 6.
    struct Case {
        String::size_type got, want;
    } cases[] = {
        {s.find(String("bc")), 1},
        {s.find(String("bc"), 2), 4},
        {s.find(String(""), 2), 2},
        {s.find(String(""), 6), String::npos},
        {s.find(String("zz")), String::npos},
        {s.rfind(String("bc")), 4},
        {s.rfind(String("bc"), 3), 1},
        {s.rfind(String(""), 3), 3},
        {s.rfind(String(""), 99), 6},
        {String("a").rfind(String("abc")), String::npos},
        {s.find_first_of(String("cx")), 2},
        {s.find_first_not_of(String("ab")), 2},
        {s.find_last_of(String("a")), 3},
        {s.find_last_not_of(String("c")), 4},
        {String().find_last_of(String("a")), String::npos},
        {s.find("ca", 0, 2), 2},
    };
    // The rows have no names, so a failure prints the index of the row.
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << i;
}

TEST(String, RangeComparisons) {
    const String s("abc");
    const utf8 abd[] = {'a', 'b', 'd', 0};
    EXPECT_EQ(s.compare(0, 3, "abc", 3), 0);
    // The first differing code point decides, and the results with a char count are exactly -1, 0
    // or 1.
    EXPECT_EQ(s.compare(0, 3, "abd", 3), -1);
    EXPECT_EQ(s.compare(0, 3, "ab", 2), 1);
    // The range "ab" matches the start of "abc" but is shorter, and the shorter one counts as
    // less.
    EXPECT_EQ(s.compare(0, 2, "abc", 3), -1);
    EXPECT_EQ(s.compare(0, 3, abd, 3), -1);
    EXPECT_EQ(s.compare(1, 2, String("bc")), 0);
    EXPECT_LT(s.compare(abd), 0);
}

TEST(String, Utf8Decoding) {
    // A four-byte sequence counts once and the count of what follows stays right.
    const utf8 text[] = {0xF0, 0x9F, 0x98, 0x80, 'a', 0xE4, 0xBD, 0xA0, 0};
    // Sequences of four, one and three bytes fill the 8 bytes and make 3 code points.
    EXPECT_EQ(String::encoded_size(text, 8), 3u);
    String s(text);
    ASSERT_EQ(s.length(), 3u);
    EXPECT_EQ(s[0], 0x1F600u);
    EXPECT_EQ(s[1], utf32('a'));
    EXPECT_EQ(s[2], 0x4F60u);
    // Encoding the code points again has to give back the very same bytes.
    EXPECT_EQ(bytes(s), std::string(reinterpret_cast<const char*>(text)));
    // A sequence cut off by the byte count still decodes within the bytes given.
    String cut(text, 2);
    // Two bytes of a four-byte sequence still count as one code point. Its value is left
    // unchecked.
    EXPECT_EQ(cut.length(), 1u);
}

TEST_F(StringTest, ErrorsAreLoggedAndLeaveTheStringUnchanged) {
    String s("abc");
    // The same string passes through every row, so a refused call that changed it would show in
    // that row and the ones after it.
    struct Case {
        const char* name;
        void (*apply)(String&);
        const char* message;
    } cases[] = {
        {"erase past end", [](String& t) { t.erase(4, String::npos); }, "Index is out of range for ZGUI::String"},
        {"insert past end", [](String& t) { t.insert(4, 1, 'x'); }, "Index is out of range for ZGUI::String"},
        {"assign npos", [](String& t) { t.assign(String::npos, 'x'); }, "Code point count can not be 'npos'"},
        {"utf8 npos", [](String& t) { t.assign(reinterpret_cast<const utf8*>("x"), String::npos); },
         "Length for utf8 encoded string can not be 'npos'"},
        {"char npos", [](String& t) { t.append("x", String::npos); }, "Length for char array can not be 'npos'"},
        {"std::string idx", [](String& t) { t.assign(std::string("ab"), 3); },
         "Index is out of range for std::string object"},
        {"string idx", [](String& t) { t.assign(String("ab"), 3); }, "Index is out of range for ZGUI::String object"},
        {"too big", [](String& t) { t.append(String::max_length, 'x'); }, "Resulting ZGUI::String would be too big"},
    };
    for (const Case& c : cases) {
        d_log->clear();
        c.apply(s);
        EXPECT_EQ(bytes(s), "abc") << c.name;
        // Requires a single message per refused call, and makes sure that there is one before it
        // is read.
        ASSERT_EQ(d_log->lines().size(), 1u) << c.name;
        EXPECT_EQ(d_log->lines()[0].first, std::string("Zenvor GameUI ") + c.message) << c.name;
    }
    d_log->clear();
    s.erase(3, String::npos);  // at the length: nothing to do and nothing to say
    EXPECT_EQ(bytes(s), "abc");
    EXPECT_TRUE(d_log->lines().empty());
    // Index 4 lies past the end of three code points, so substr logs the error and returns an
    // empty string.
    EXPECT_TRUE(s.substr(4).empty());
    EXPECT_TRUE(d_log->contains("Index is out of range for this ZGUI::String"));
    // A start past the end also gives 0, which a caller cannot tell from equal ranges.
    EXPECT_EQ(s.compare(9, 1, String("a")), 0);
}

TEST(String, FastLessCompareIsShorterFirst) {
    String::FastLessCompare less;
    // Length is compared before content, so "zz" comes ahead of "aaa". This is not alphabetical
    // order.
    EXPECT_TRUE(less(String("zz"), String("aaa")));
    EXPECT_FALSE(less(String("aaa"), String("zz")));
    EXPECT_TRUE(less(String("ab"), String("ac")));
    // Equal texts must not be less than each other, which an ordered container relies on.
    EXPECT_FALSE(less(String("ab"), String("ab")));
}

TEST(String, StreamsUtf8) {
    std::ostringstream out;
    // The stream gets the UTF-8 bytes, two for this single code point.
    out << String("\xE9");
    EXPECT_EQ(out.str(), "\xC3\xA9");
}

TEST_F(StringTest, CodePageRoundTrip) {
    // Both conversions read the code page from the running System, so this test needs the fixture.
    d_system->d_codePage = "gbk";
    // The result is copied into a std::string at once, because the next conversion reuses the
    // buffer it points to.
    EXPECT_EQ(std::string(String::ansiToUtf8("\xC4\xE3\xBA\xC3")), "\xE4\xBD\xA0\xE5\xA5\xBD");
    const utf8 nihao[] = {0xE4, 0xBD, 0xA0, 0xE5, 0xA5, 0xBD, 0};
    EXPECT_EQ(std::string(String(nihao).toAnsi()), "\xC4\xE3\xBA\xC3");
    // A long text grows the shared buffer.
    std::string longText(500, 'a');
    EXPECT_EQ(std::string(String::ansiToUtf8(longText.c_str())), longText);
    d_system->d_codePage = "no-such-code-page";
    // A code page that the system does not know gives an empty text, even for plain ASCII input.
    EXPECT_EQ(std::string(String::ansiToUtf8("abc")), "");
}

}  // namespace

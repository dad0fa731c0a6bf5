// INI files: name hash, line and section rules, key order, saving and loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "file/ini_file.h"
#include "tests/support/temp_dir.h"

using znvtest::ReadFile;
using znvtest::WriteFile;

namespace {

// Checks INI text on its way in and out: Parse or Load fills the sections, the getters find values
// by section and key name, and ToText or Save writes them back in kept order. Section names are
// held in brackets, and callers may pass them with or without. Walking the sections starts with
// RestartIterSec, after which NextIterSec gives one name per call and an empty string at the end.
// Names are matched by hash, so the last test looks for two names that clash.
TEST(IniHash, KnownValues)
{
    EXPECT_EQ(SIniHash("abc"), 0xEDCD2E32u);
    EXPECT_EQ(SIniHash(""), 0x12345678u);
    // Bytes of 0x80 and above count as negative, so they must not hash like their unsigned value.
    EXPECT_NE(SIniHash("\xE4"), SIniHash("\x64"));
}

TEST(IniParse, KeyBeforeAnySectionIsInMain)
{
    SIniCtrl ini;
    // With no header before it, the key goes to a section made under the name [MAIN].
    ini.Parse("a=1");
    EXPECT_EQ(ini.GetSecNum(), 1);
    EXPECT_STREQ(ini.GetStr("MAIN", "a"), "1");
    EXPECT_STREQ(ini.GetStr("[MAIN]", "a"), "1");
    ini.RestartIterSec();
    EXPECT_STREQ(ini.NextIterSec(), "[MAIN]");
    EXPECT_STREQ(ini.NextIterSec(), "");
}

TEST(IniParse, BlanksLeaveHeadersAndKeyNamesButNotValues)
{
    SIniCtrl ini;
    // The header becomes [Game] and the key DumpURL, but the value keeps its leading blank.
    ini.Parse("[ Game ]\r\nDump URL = x\r\n");
    EXPECT_TRUE(ini.IsSecExist("Game"));
    EXPECT_TRUE(ini.IsSecExist("[Game]"));
    EXPECT_STREQ(ini.GetStr("Game", "DumpURL"), " x");
    // Blanks are removed when parsing, not from the caller's key, so the spelling used in the file
    // does not find the entry.
    EXPECT_STREQ(ini.GetStr("Game", "Dump URL", "none"), "none");
}

TEST(IniParse, LineRules)
{
    struct Case {
        const char* text;
        const char* section;
        const char* key;
        const char* value;  // null: the key must be missing
    };
    // The first '=' splits the line, so later ones belong to the value. '#' and ';' start a
    // comment only as the very first byte; one blank before '#' makes it an ordinary key. Text
    // after the closing bracket joins the section name, and a CR alone ends a line.
    const Case cases[] = {
        {"k=a=b#c", "MAIN", "k", "a=b#c"},
        {"#x=1", "MAIN", "#x", nullptr},
        {";x=1", "MAIN", ";x", nullptr},
        {" #x=1", "MAIN", "#x", "1"},
        {"[S] tail\r\nk=v", "[S]tail", "k", "v"},
        {"[A]\rk=1\r\n\r\n[B]\r\nk=2", "B", "k", "2"},
        {"[A]\rk=1\r\n\r\n[B]\r\nk=2", "A", "k", "1"},
        {"nokey\r\nk=v", "MAIN", "nokey", nullptr},
    };
    for (const Case& c : cases) {
        SIniCtrl ini;
        ini.Parse(c.text);
        // The null default tells a missing key apart from one that has a value.
        const char* got = ini.GetStr(c.section, c.key, nullptr);
        if (c.value)
            EXPECT_STREQ(got, c.value) << c.text;
        else
            EXPECT_EQ(got, nullptr) << c.text;
    }
}

TEST(IniParse, LfAloneDoesNotEndALine)
{
    SIniCtrl ini;
    ini.Parse("[A]\nk=v\n");
    EXPECT_FALSE(ini.IsSecExist("A"));
    EXPECT_EQ(ini.GetSecNum(), 0);  // one header line, no keys

    ini.Parse("k=v\nj=w");
    // The LF stays inside the value, and "j=w" does not become a key of its own.
    EXPECT_STREQ(ini.GetStr("MAIN", "k"), "v\nj=w");
}

TEST(IniParse, OverlongLinesAreSkippedAndHeadersCut)
{
    const std::string longValue(2045, 'v');  // "k=" + 2045 bytes = 2047 bytes: skipped
    const std::string fits(2044, 'v');       // 2046 bytes: kept
    SIniCtrl ini;
    // The key after the skipped line is still found, so an overlong line costs nothing but itself.
    // The long header is cut to 127 bytes, the opening bracket and 126 letters, and loses its
    // closing bracket.
    ini.Parse(("k=" + longValue + "\r\nj=" + fits + "\r\n[" + std::string(300, 's') + "]\r\nx=1").c_str());
    EXPECT_EQ(ini.GetStr("MAIN", "k", nullptr), nullptr);
    EXPECT_EQ(std::string(ini.GetStr("MAIN", "j")), fits);
    const std::string cut = "[" + std::string(126, 's');
    EXPECT_STREQ(ini.GetStr(cut.c_str(), "x"), "1");
}

TEST(IniParse, HeaderWithoutKeysLeavesNoSection)
{
    SIniCtrl ini;
    ini.Parse("[Empty]\r\n[Full]\r\na=1\r\n");
    EXPECT_EQ(ini.GetSecNum(), 1);
    EXPECT_FALSE(ini.IsSecExist("Empty"));
    EXPECT_FALSE(ini.IsSecExist(""));
    EXPECT_FALSE(ini.IsSecExist(nullptr));
}

TEST(IniParse, RepeatedKeyKeepsFirstPlaceAndLastValue)
{
    SIniCtrl ini;
    // The second a= changes the value in the first one's place, and the second [S] adds d to the
    // existing section instead of making a new one after [T].
    ini.Parse("[S]\r\na=1\r\nb=2\r\na=3\r\n[T]\r\nc=4\r\n[S]\r\nd=5\r\n");
    std::string text;
    ini.ToText(text);
    EXPECT_EQ(text, "[S]\r\na=3\r\nb=2\r\nd=5\r\n[T]\r\nc=4\r\n");
}

TEST(IniValues, EmptyValueAndNumbers)
{
    SIniCtrl ini;
    ini.Parse("[S]\r\ne=\r\nn= -12x\r\nf=2.5\r\nbig=99999999999\r\n");
    char buf[8] = "zzz";
    // An empty value counts as present when copied to a buffer, while the form that returns a
    // pointer gives the default for it.
    EXPECT_TRUE(ini.GetStr("S", "e", "def", buf, sizeof(buf)));
    EXPECT_STREQ(buf, "");
    EXPECT_STREQ(ini.GetStr("S", "e", "def"), "def");
    int v = 7;
    // An empty value reads as the number 0 with a true result; the default 5 is for a missing key.
    EXPECT_TRUE(ini.GetInt("S", "e", 5, v));
    EXPECT_EQ(v, 0);
    EXPECT_EQ(ini.GetInt("S", "e", 5), 0);
    EXPECT_EQ(ini.GetInt("S", "missing", 5), 5);
    // A false result still stores the default in v.
    EXPECT_FALSE(ini.GetInt("S", "missing", 5, v));
    EXPECT_EQ(v, 5);
    // The leading blank is passed over and the number ends at the 'x'. The next value is too large
    // for an int and stops at its maximum.
    EXPECT_EQ(ini.GetInt("S", "n", 0), -12);
    EXPECT_EQ(ini.GetInt("S", "big", 0), 2147483647);
    float f = 0;
    EXPECT_TRUE(ini.GetFloat("S", "f", 1.0f, f));
    EXPECT_FLOAT_EQ(f, 2.5f);

    // Native GetStr: cut into the buffer; the default only when one is given.
    EXPECT_TRUE(ini.GetStr("S", "f", nullptr, buf, 3));
    EXPECT_STREQ(buf, "2.");
    // With no default given, a missing key leaves the buffer as the call before filled it.
    EXPECT_FALSE(ini.GetStr("S", "missing", nullptr, buf, sizeof(buf)));
    EXPECT_STREQ(buf, "2.");
    EXPECT_FALSE(ini.GetStr("S", "missing", "dflt", buf, sizeof(buf)));
    EXPECT_STREQ(buf, "dflt");
    EXPECT_FALSE(ini.GetStr("S", "f", "d", nullptr, 4));
}

TEST(IniWrite, WriteRemoveAndSave)
{
    znvtest::TempDir dir;
    SIniFile ini;
    ini.WriteVal("A", "k", "v");
    ini.WriteVal("B", "gone", 12);
    EXPECT_EQ(ini.GetInt("B", "gone", 0), 12);
    // Removing the last key leaves section B in place, so Save writes its bare header, unlike
    // parsing, where a header without keys leaves no section. Removing unknown names changes
    // nothing.
    ini.RemoveKey("B", "gone");
    ini.RemoveKey("Nope", "gone");
    ini.RemoveSec("Nope");
    const std::string path = dir / "out.ini";
    ASSERT_TRUE(ini.Save(path.c_str()));
    EXPECT_EQ(ReadFile(path), "[A]\r\nk=v\r\n[B]\r\n");

    ini.RemoveSec("A");
    EXPECT_EQ(ini.GetSecNum(), 1);
    ini.RestartIterSec();
    EXPECT_STREQ(ini.NextIterSec(), "[B]");
    EXPECT_STREQ(ini.NextIterSec(), "");
}

TEST(IniWrite, OverlongCallerTextIsRefused)
{
    SIniCtrl ini;
    const std::string big(4096, 'x');
    // 4096 bytes are refused and 4095 are kept. The refused write does not create the section
    // either.
    ini.WriteVal("S", "k", big.c_str());
    EXPECT_EQ(ini.GetSecNum(), 0);
    const std::string fits(4095, 'x');
    ini.WriteVal("S", "k", fits.c_str());
    EXPECT_EQ(std::string(ini.GetStr("S", "k")), fits);
    // A caller's section name is cut to 127 bytes of its bracketed form.
    const std::string longSec(200, 'n');
    ini.WriteVal(longSec.c_str(), "k", "1");
    // The lookup cuts the name in the same way as the write, so the full long name still finds the
    // section.
    EXPECT_EQ(ini.GetInt(longSec.c_str(), "k", 0), 1);
    ini.RestartIterSec();
    // Steps over [S], which was written first.
    ini.NextIterSec();
    EXPECT_EQ(strlen(ini.NextIterSec()), 127u);
}

TEST(IniFile, LoadReplacesAndMissingFileKeepsContent)
{
    znvtest::TempDir dir;
    WriteFile(dir / "a.ini", "[A]\r\nx=1\r\n");
    WriteFile(dir / "b.ini", "[B]\r\ny=2\r\n");
    SIniFile ini;
    EXPECT_FALSE(ini.Load(nullptr));
    ASSERT_TRUE(ini.Load((dir / "a.ini").c_str()));
    ASSERT_TRUE(ini.Load((dir / "b.ini").c_str()));
    EXPECT_FALSE(ini.IsSecExist("A"));
    EXPECT_EQ(ini.GetInt("B", "y", 0), 2);
    // A failed load leaves the earlier content in place, whereas a successful one drops it, as
    // section A showed.
    EXPECT_FALSE(ini.Load((dir / "missing.ini").c_str()));
    EXPECT_EQ(ini.GetInt("B", "y", 0), 2);
}

// Names that share a hash denote one entry; the clash is reported, and the first name is kept.
TEST(IniHash, ClashingNamesShareOneEntry)
{
    // Two printable three-letter names with one hash, found by sorting all of them.
    std::string first, second;
    struct Entry {
        uint32_t hash;
        std::string name;
    };
    std::vector<Entry> entries;
    for (int a = 33; a < 127 && first.empty(); ++a)
        for (int b = 33; b < 127 && first.empty(); ++b)
            for (int c = 33; c < 127 && first.empty(); ++c) {
                const std::string name{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
                // A name containing '=' would be split at that sign when parsed and so could not
                // be a key.
                if (name.find('=') != std::string::npos)
                    continue;
                entries.push_back({SIniHash(name.c_str()), name});
            }
    // Sorting puts equal hashes side by side, so one pass over neighbours finds a clash without
    // comparing all pairs.
    std::sort(entries.begin(), entries.end(), [](const Entry& l, const Entry& r) { return l.hash < r.hash; });
    for (size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].hash == entries[i - 1].hash) {
            first = entries[i - 1].name;
            second = entries[i].name;
            break;
        }
    }
    if (first.empty())
        GTEST_SKIP() << "no clash among three-character names";
    SIniCtrl ini;
    // Capturing starts right before Parse, because the clash is reported while the second name is
    // being added.
    testing::internal::CaptureStderr();
    ini.Parse((first + "=1\r\n" + second + "=2\r\n").c_str());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("hash clash"), std::string::npos) << log;
    EXPECT_NE(log.find(second), std::string::npos) << log;
    EXPECT_STREQ(ini.GetStr("MAIN", first.c_str()), "2");
    std::string text;
    ini.ToText(text);
    // One entry remains, with the first name and the second line's value.
    EXPECT_EQ(text, "[MAIN]\r\n" + first + "=2\r\n");
}

}  // namespace

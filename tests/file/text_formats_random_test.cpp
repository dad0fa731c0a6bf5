// Seeded random and truncated input for the INI, table and XML loaders: refused or parsed, never a crash.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "base/output.h"
#include "file/ini_file.h"
#include "file/tab_file.h"
#include "file/xml_config.h"
#include "file/xml_element.h"
#include "tests/support/temp_dir.h"

using znvtest::WriteFile;

namespace {

// Bytes drawn mostly from the characters each format gives meaning to.
std::string RandomText(std::mt19937& rng, size_t maxLen)
{
    static const char kAlphabet[] = "\t\r\n =[]#;<>/\"'!?-aZ09\x80\xff&;.:";
    std::uniform_int_distribution<size_t> len(0, maxLen);
    std::uniform_int_distribution<int> pick(0, 9);
    // Both bounds are inclusive and sizeof counts the terminating NUL, so the last real character
    // is at sizeof - 2.
    std::uniform_int_distribution<size_t> sym(0, sizeof(kAlphabet) - 2);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string s(len(rng), 0);
    for (char& c : s)
        c = pick(rng) < 8 ? kAlphabet[sym(rng)] : static_cast<char>(byte(rng));
    return s;
}

// Flips, drops and duplicates a few bytes of a valid text.
std::string Mutate(std::mt19937& rng, std::string s)
{
    std::uniform_int_distribution<int> edits(1, 8);
    std::uniform_int_distribution<int> byte(0, 255);
    // Deletions can empty the string, and then size() - 1 below would wrap around, so the loop
    // stops early.
    for (int n = edits(rng); n > 0 && !s.empty(); --n) {
        // Built anew in each pass because the previous edit may have changed the length.
        std::uniform_int_distribution<size_t> at(0, s.size() - 1);
        const size_t i = at(rng);
        switch (byte(rng) % 3) {
        case 0: s[i] = static_cast<char>(byte(rng)); break;
        case 1: s.erase(i, 1); break;
        // Inserts a copy of up to five bytes in front of themselves; near the end substr returns
        // fewer.
        default: s.insert(i, s.substr(i, 5)); break;
        }
    }
    return s;
}

// The seed is fixed and every test gets a fresh fixture, so each one sees the same inputs on every
// run, in whatever order the tests run.
struct RandomInput : ::testing::Test {
    znvtest::TempDir dir;
    std::mt19937 rng{20240611u};

    // Every prefix of the sample, the sample mutated, and random texts.
    template <typename Fn>
    void ForEachInput(const std::string& sample, int rounds, Fn fn)
    {
        // The bounds take in both the empty text and the whole sample.
        for (size_t cut = 0; cut <= sample.size(); ++cut)
            fn(sample.substr(0, cut));
        for (int i = 0; i < rounds; ++i) {
            // An ASSERT failing inside fn returns from that one call only, so the remaining inputs
            // still run.
            fn(Mutate(rng, sample));
            fn(RandomText(rng, 600));
        }
    }

    // Every input overwrites the same file, so a test must finish with one before it puts the
    // next.
    std::string Put(const std::string& bytes)
    {
        const std::string path = dir / "input";
        WriteFile(path, bytes);
        return path;
    }
};

TEST_F(RandomInput, Ini)
{
    const std::string sample = "top=1\r\n[ Game ]\r\nDump URL = x\r\n#c\r\n;c\r\n[Other]\r\nk=a=b\r\nn=-12\r\n";
    // Shared by all inputs, so loading into an object already in use is tested too.
    SIniFile ini;
    ForEachInput(sample, 400, [&](const std::string& bytes) {
        ASSERT_TRUE(ini.Load(Put(bytes).c_str()));
        // Room for 15 characters, so longer values go through the cut copy.
        char buf[16];
        int v = 0;
        float f = 0;
        ini.RestartIterSec();
        // The iterator signals its end with an empty name, not a null pointer.
        for (const char* sec = ini.NextIterSec(); sec[0]; sec = ini.NextIterSec()) {
            ini.GetStr(sec, "k", "d", buf, sizeof(buf));
            ini.GetInt(sec, "n", 0, v);
            ini.GetFloat(sec, "DumpURL", 0.0f, f);
        }
        for (const SINISECTION& sec : ini.GetSections())
            for (const SINIKEY& key : sec.m_Keys)
                ASSERT_NE(ini.GetStr(sec.m_Name, key.m_Name, nullptr, buf, sizeof(buf)), false);
        // The written form need not read back the same (a key named "#x" becomes a comment),
        // but it must parse.
        std::string text;
        ini.ToText(text);
        SIniCtrl again;
        ASSERT_TRUE(again.Parse(text.c_str()));
    });
}

TEST_F(RandomInput, Tab)
{
    const std::string sample = "Id\tName Text\tLevel\r\n1\t1\t1\r\n7\thello world\t-3\r\n8\t\t\r\n\r\n9\tx";
    ForEachInput(sample, 400, [&](const std::string& bytes) {
        const std::string path = Put(bytes);
        STabFile rw;
        ASSERT_TRUE(rw.Load(path.c_str()));
        STabRFile ro;
        ASSERT_TRUE(ro.Load(path.c_str()));
        ASSERT_TRUE(ro.Load(path.c_str()));  // a second parse appends under the same width
        // The second load appends the same rows again, so the height must be exactly twice that of
        // the table loaded once.
        ASSERT_EQ(ro.GetHeight(), 2 * rw.GetHeight());
        char buf[8];
        // Both loops start at 0 and end one past the last index, so each edge is crossed. The
        // editable table has half as many rows and is asked for many it lacks.
        for (int r = 0; r <= ro.GetHeight() + 1; ++r) {
            for (int c = 0; c <= ro.GetWidth() + 1; ++c) {
                int v = 0;
                float f = 0;
                ro.GetStr(r, c, "d", buf, sizeof(buf));
                ro.GetInt(r, c, 0, v);
                ro.GetFloat(r, c, 0.0f, f);
                ro.GetStrLen(r, c);
                rw.GetStr(r, c);
                rw.GetInt(r, c, 0);
            }
        }
        ro.FindCol("Level");
        std::string text;
        rw.ToText(text);
        STabCtrl again;
        again.Parse(text.c_str());
        // The text is written at row 1's width, so parsing it again must give that width back.
        ASSERT_EQ(again.GetWidth(), rw.GetWidth());
    });
}

TEST_F(RandomInput, Xml)
{
    // Covers a UTF-8 byte order mark, a declaration, a comment, both quote styles, entities and
    // CDATA, so the prefixes also end inside each of these.
    const std::string sample =
        "\xEF\xBB\xBF<?xml version=\"1.0\"?><Root><!-- c --><Section Name=\"S\"><Key Name=\"a\" Value=\"1\"/>"
        "<Key Name='b' Value='&amp;&lt;x'/><![CDATA[<x>]]></Section><Section Name=\"T\">t</Section></Root>";
    SXMLDoc doc;
    SStrOutput log;
    ForEachInput(sample, 400, [&](const std::string& bytes) {
        const std::string path = Put(bytes);
        SXMLElem elem;
        // The log outlives the round; old messages would break the next check, which demands that
        // a failed load writes a message and a successful one writes none.
        log.Clear();
        const bool ok = doc.LoadFile(path.c_str(), &elem, &log);
        ASSERT_EQ(ok, log.GetString().empty()) << log.GetString();
        // Done after failed loads as well: searching whatever the element then holds must not
        // crash.
        doc.SetRoot(&elem);
        doc.FindFirst("Key");
        doc.FindFirstByAttr("Section", "Name", "S");

        SXMLConfigs cfg;
        // The configuration loader must accept and refuse exactly the same inputs as the document
        // loader.
        ASSERT_EQ(cfg.Load(path.c_str(), false), ok);
        std::map<std::string, std::string> values;
        cfg.GetSection("S", values);
        cfg.GetUInt("S", "a");
        cfg.GetStr("S", "b");
    });
}

}  // namespace

// Tab configuration tables: layout, cells, reloads over an earlier copy, queryers, helpers.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "client/core/tab_config.h"
#include "tests/client/core/cfg_test_util.h"

using cfgtest::CfgFixture;
using cfgtest::TabText;

namespace {

class TabConfigTest : public CfgFixture {
protected:
    // Fixes the fixture's template to the plain table type, so the tests need no template
    // argument.
    STabConfigHelper* LoadAs(const char* name, STabConfigCreator& creator) { return CfgFixture::LoadAs<STabConfigHelper>(name, creator); }
};

TEST_F(TabConfigTest, ThreeColumnsGiveRowSize15)
{
    // The first line names the columns and the second holds their flags, so four lines of text
    // give two rows.
    STabConfigCreator c(Write("t.txt", TabText({{"a", "b", "c"}, {"0", "0", "0"}, {"1", "x", "2.5"}, {"2", "y", "3"}}))
                            .c_str());
    c.DecColInt("a");
    c.DecColStr("b", 64);
    c.DecColFloat("c");
    ASSERT_EQ(c.GetCols().size(), 3u);
    EXPECT_EQ(c.GetRowSize(), 15);
    // Every column takes 5 bytes whatever its type, even the string declared with 64, so the
    // offsets are 0, 5 and 10. The types are numbered 0, 1 and 2 for int, string and float,
    // matching the order of declaration here.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(c.GetCols()[k].m_Offset, 5 * k);
        EXPECT_EQ(c.GetCols()[k].m_Size, 5);
        EXPECT_EQ(c.GetCols()[k].m_Type, k);
    }
    STabConfigHelper* t = LoadAs("T", c);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetRowNum(), 2);
    // Two rows of 15 bytes. The text of the strings is not counted.
    EXPECT_EQ(t->GetMemUsed(), 30u);
    EXPECT_EQ(t->GetInt(1, 0), 2);
    EXPECT_STREQ(t->GetStr(0, 1), "x");
    EXPECT_FLOAT_EQ(t->GetFloat(0, 2), 2.5f);
}

TEST_F(TabConfigTest, CellRules)
{
    // Columns in another order than declared, an extra column, a name with a space inside.
    const std::string text = TabText({
        {"extra", "str col", "num", "f"},
        {"0", "0", "0", "0"},
        {"z", "hello world", "42", "1.5"},
        {"z", "", "", ""},
        {"z", "s", "abc", "x"},
        {"z", "t", " -7q", "-2"},
    });
    // Columns are matched by name, not by position, and "strcol" finds the heading "str col"
    // because the space is dropped. The last three names are not in the file, yet the load still
    // succeeds.
    STabConfigCreator c(Write("cells.txt", text).c_str(),
                        {STabInt("num"), STabStr("strcol"), STabFloat("f"), STabInt("absent"), STabStr("nostr"),
                         STabFloat("nofloat")});
    STabConfigHelper* t = LoadAs("Cells", c);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetRowNum(), 4);
    // An empty int cell reads -1 but letters read 0. The cell " -7q" gives -7: the leading space
    // is skipped and reading stops at the first character that is no digit.
    struct Case {
        int row;
        int32_t num;
        const char* str;
        float f;
    } cases[] = {
        {0, 42, "hello world", 1.5f},
        {1, -1, "", 0.0f},   // empty cells
        {2, 0, "s", 0.0f},   // letters read 0
        {3, -7, "t", -2.0f}, // sign and digits
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.row);
        EXPECT_EQ(t->GetInt(k.row, 0), k.num);
        EXPECT_STREQ(t->GetStr(k.row, 1), k.str);
        EXPECT_FLOAT_EQ(t->GetFloat(k.row, 2), k.f);
        // A declared column that the file lacks reads like an empty cell of its type.
        EXPECT_EQ(t->GetInt(k.row, 3), -1);
        EXPECT_STREQ(t->GetStr(k.row, 4), "");
        EXPECT_FLOAT_EQ(t->GetFloat(k.row, 5), 0.0f);
    }
}

TEST_F(TabConfigTest, AccessorsRefuseWrongTypesAndRanges)
{
    STabConfigCreator c(Write("r.txt", TabText({{"i", "s"}, {"0", "0"}, {"5", "v"}})).c_str(),
                        {STabInt("i"), STabStr("s")});
    STabConfigHelper* t = LoadAs("R", c);
    ASSERT_NE(t, nullptr);
    // A read with the wrong type gives the same default as an empty cell, so a caller cannot tell
    // a refused read from a stored -1.
    EXPECT_EQ(t->GetInt(0, 1), -1);
    EXPECT_STREQ(t->GetStr(0, 0), "");
    EXPECT_FLOAT_EQ(t->GetFloat(0, 0), 0.0f);
    EXPECT_EQ(t->GetInt(1, 0), -1);
    EXPECT_EQ(t->GetInt(-1, 0), -1);
    EXPECT_EQ(t->GetInt(0, 2), -1);
    EXPECT_EQ(t->GetInt(0, -1), -1);
    // Only the first write hits an int cell. The other two aim at a string column and at a missing
    // row, and must change nothing.
    t->SetInt(0, 0, 9);
    t->SetInt(0, 1, 9);
    t->SetInt(3, 0, 9);
    EXPECT_EQ(t->GetInt(0, 0), 9);
    EXPECT_STREQ(t->GetStr(0, 1), "v");

    // A column declared after the load is not part of the loaded rows.
    c.DecColInt("late");
    EXPECT_EQ(t->GetInt(0, 2), -1);
}

TEST_F(TabConfigTest, QueryerBindsExistingRowsOnly)
{
    STabConfigCreator c(Write("q.txt", TabText({{"i", "s"}, {"0", "0"}, {"1", "a"}, {"2", "b"}})).c_str(),
                        {STabInt("i"), STabStr("s")});
    STabConfigHelper* t = LoadAs("Q", c);
    ASSERT_NE(t, nullptr);
    STabConfigQueryer q;
    // An unbound queryer can be read and gives the defaults of each type.
    EXPECT_FALSE(q.IsValid());
    EXPECT_EQ(q.GetInt(0), -1);
    EXPECT_STREQ(q.GetStr(1), "");
    // A refused row leaves the queryer unbound. Index 2 is just past the two rows.
    EXPECT_FALSE(t->GetQueryer(2, q));
    EXPECT_FALSE(t->GetQueryer(-1, q));
    EXPECT_FALSE(q.IsValid());
    ASSERT_TRUE(t->GetQueryer(1, q));
    EXPECT_TRUE(q.IsValid());
    // The queryer is now bound to row 1, so the argument is the column alone. Wrong types and
    // columns out of range give the same defaults as in the table itself.
    EXPECT_EQ(q.GetInt(0), 2);
    EXPECT_STREQ(q.GetStr(1), "b");
    EXPECT_EQ(q.GetInt(1), -1);
    EXPECT_STREQ(q.GetStr(0), "");
    EXPECT_EQ(q.GetInt(2), -1);
    EXPECT_EQ(q.GetInt(-1), -1);
}

TEST_F(TabConfigTest, TwoLinesGiveNoRowsAndShorterFilesFail)
{
    STabConfigCreator two(Write("two.txt", TabText({{"i"}, {"0"}})).c_str(), {STabInt("i")});
    STabConfigHelper* t = LoadAs("Two", two);
    ASSERT_NE(t, nullptr);
    // The names and flags alone make a valid table with no rows, so a row count of 0 is not a sign
    // of failure.
    EXPECT_EQ(t->GetRowNum(), 0);
    STabConfigQueryer q;
    EXPECT_FALSE(t->GetQueryer(0, q));

    for (const char* text : {"", "i\r\n"}) {
        SCOPED_TRACE(text);
        STabConfigCreator one(Write("one.txt", text).c_str(), {STabInt("i")});
        // Made by hand and not through the manager, so the result of Load itself can be checked.
        // Preload has to come before Load, and the test releases what it created.
        STabConfigHelper* table = dynamic_cast<STabConfigHelper*>(one.CreateCfg());
        table->Preload();
        EXPECT_FALSE(table->Load(nullptr));
        table->Release();
    }
    // No rows and nothing declared.
    STabConfigCreator none(Write("none.txt", TabText({{"i"}, {"0"}})).c_str());
    ILogicCfg* cfg = none.CreateCfg();
    cfg->Preload();
    // The text is the same as in "two.txt" above. Only the lack of declared columns makes this
    // load fail.
    EXPECT_FALSE(cfg->Load(nullptr));
    cfg->Release();
}

TEST_F(TabConfigTest, LongStringsStayWholeUpToThePoolLimit)
{
    const std::string hundred(100, 'h');
    const std::string huge(3000, 'g');
    STabConfigCreator c(Write("s.txt", TabText({{"s"}, {"0"}, {hundred}, {huge}})).c_str());
    c.DecColStr("s", 64);
    STabConfigHelper* t = LoadAs("S", c);
    ASSERT_NE(t, nullptr);
    // The declared length of 64 does not cut the text: all 100 characters are kept. The limit
    // shows only with the 3000 characters below, of which 2047 remain.
    EXPECT_EQ(std::string(t->GetStr(0, 0)), hundred);
    EXPECT_EQ(std::string(t->GetStr(1, 0)), std::string(2047, 'g'));
}

// Ten rows, then twelve: column "keep" is flagged 0, "take" 1, "other" 2 (anything but 1 keeps).
TEST_F(TabConfigTest, ReloadOverEarlierCopyFollowsTheFlags)
{
    // Builds a table whose numbers are base + row and whose names are s + row, so each cell tells
    // which file it came from.
    auto make = [](int rows, int base, const char* s) {
        std::vector<std::vector<std::string>> lines = {{"keep", "take", "other", "name"}, {"0", "1", "2", "0"}};
        for (int i = 0; i < rows; ++i)
            lines.push_back({std::to_string(base + i), std::to_string(base + i), std::to_string(base + i),
                             s + std::to_string(i)});
        return TabText(lines);
    };
    const std::string path = Write("reload.txt", make(10, 100, "old"));
    STabConfigCreator c(path.c_str(), {STabInt("keep"), STabInt("take"), STabInt("other"), STabStr("name")});
    STabConfigHelper* first = LoadAs("Reload", c);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->GetRowNum(), 10);

    // The same path is written again, so the creator needs no change and the next load finds an
    // earlier copy.
    Write("reload.txt", make(12, 500, "new"));
    STabConfigHelper* second = LoadAs("Reload", c);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    ASSERT_EQ(second->GetRowNum(), 12);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        // Only rows 0 to 9 exist in the earlier copy. Row 3 reads 103, 503, 103 and "old3", since
        // its name column is flagged 0 as well. Row 10 has nothing to keep and reads 510
        // throughout, with "new10".
        const bool kept = i < 10;
        EXPECT_EQ(second->GetInt(i, 0), kept ? 100 + i : 500 + i);
        EXPECT_EQ(second->GetInt(i, 1), 500 + i);
        EXPECT_EQ(second->GetInt(i, 2), kept ? 100 + i : 500 + i);
        EXPECT_EQ(std::string(second->GetStr(i, 3)), (kept ? "old" : "new") + std::to_string(i));
    }
}

TEST_F(TabConfigTest, FailedReloadKeepsTheLoadedTable)
{
    const std::string path = Write("keep.txt", TabText({{"i"}, {"1"}, {"3"}}));
    STabConfigCreator c(path.c_str(), {STabInt("i")});
    STabConfigHelper* first = LoadAs("Keep", c);
    ASSERT_NE(first, nullptr);
    Write("keep.txt", "i");  // one line only
    // The refused reload must leave the very same object registered, with its cells intact, and
    // write exactly one log line.
    EXPECT_FALSE(m_Mgr->LoadAll());
    EXPECT_EQ(Log(), "Keep Cfg Load Failed\n");
    EXPECT_EQ(Current("Keep"), first);
    EXPECT_EQ(first->GetInt(0, 0), 3);
}

// An owner's table: a derived class that builds its own data after the base load.
class SSumTable : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The base load has to run first, because the row count and cells are read from its result.
    // Returning false for a negative sum refuses the whole table, just as a bad file would.
    bool Load(ILogicCfg* earlier) override
    {
        if (!STabConfigHelper::Load(earlier))
            return false;
        m_Sum = 0;
        for (int i = 0; i < GetRowNum(); ++i)
            m_Sum += GetInt(i, 0);
        return m_Sum >= 0;
    }
    int m_Sum = 0;
};

// Has no path yet; the test sets one before the table is loaded.
STabConfigCreatorT<SSumTable> g_SumCreator("", {STabInt("v")});

TEST_F(TabConfigTest, DerivedTablesBuildTheirOwnData)
{
    g_SumCreator.SetFilePath(Write("sum.txt", TabText({{"v"}, {"0"}, {"4"}, {"5"}})).c_str());
    // The cast succeeds only if the creator made the derived type and not the plain helper.
    auto* t = dynamic_cast<SSumTable*>(LoadAs("Sum", g_SumCreator));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_Sum, 9);
    Write("sum.txt", TabText({{"v"}, {"1"}, {"-20"}}));
    // The file itself is well formed, but its sum of -20 is refused by the derived Load, so the
    // table with the sum 9 stays current.
    EXPECT_FALSE(m_Mgr->LoadAll());
    EXPECT_EQ(Current("Sum"), t);
}

TEST_F(TabConfigTest, ScriptHelpers)
{
    STabConfigCreator* c = SCreateAutoDelTabCfgCreator(Write("h.txt", TabText({{"i"}, {"0"}, {"8"}})).c_str());
    ASSERT_NE(c, nullptr);
    c->DecColInt("i");
    // DoCreate makes and loads the table in one step, without a registered name. For the missing
    // file below it gives null and logs the path in place of a name.
    STabConfigHelper* made = c->DoCreate();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetInt(0, 0), 8);
    c->SetFilePath((m_Dir / "nothing.txt").c_str());
    EXPECT_EQ(c->DoCreate(), nullptr);
    EXPECT_EQ(Log(), m_Dir / "nothing.txt Cfg Load Failed\n");

    ASSERT_TRUE(m_Mgr->RegisterCfg("H", c, 0));
    // An entry may be registered without a creator. The look-up then gives null, the same as for a
    // name that is not registered.
    ASSERT_TRUE(m_Mgr->RegisterCfg("Other", nullptr, 0));
    EXPECT_EQ(SGetCreatorAsTab("H"), c);
    EXPECT_EQ(SGetCreatorAsTab("Other"), nullptr);
    EXPECT_EQ(SGetCreatorAsTab("none"), nullptr);
    // The path was set to a missing file above and has to point at the good one again before the
    // load.
    c->SetFilePath((m_Dir / "h.txt").c_str());
    m_Mgr->UnregisterCfg("Other");
    ASSERT_TRUE(m_Mgr->LoadAll());
    STabConfigHelper* got = SGetCfgAsTab("H");
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got, Current("H"));
    EXPECT_EQ(SGetCfgAsTab("none"), nullptr);
    // The reader taken for the look-up is given back, so a reload is not held up.
    EXPECT_EQ(Item("H")->m_ReaderCount.load(), 0);
    EXPECT_TRUE(m_Mgr->LoadAll());
}

TEST_F(TabConfigTest, NoRegistryNoHelpers)
{
    // Without the registry the helpers give null, and DoCreate does so even though its file is
    // good.
    SSetLogicCfgMgr(nullptr);
    EXPECT_EQ(SCreateAutoDelTabCfgCreator("x"), nullptr);
    EXPECT_EQ(SGetCfgAsTab("x"), nullptr);
    STabConfigCreator c(Write("n.txt", TabText({{"i"}, {"0"}, {"1"}})).c_str(), {STabInt("i")});
    EXPECT_EQ(c.DoCreate(), nullptr);
}

namespace {

// Every cell of every row and column of a table, as text, for before/after comparisons.
std::vector<std::string> Cells(const STabConfigHelper* t, int cols)
{
    std::vector<std::string> out;
    // Both loops run one step past each end, so the defaults given for bad rows and columns are
    // exercised and compared too. A table with one row and 5 columns gives 3 * 7 = 21 entries.
    for (int r = -1; r <= t->GetRowNum(); ++r)
        for (int k = -1; k <= cols; ++k)
            out.push_back(std::to_string(t->GetInt(r, k)) + "|" + t->GetStr(r, k) + "|" +
                          std::to_string(t->GetFloat(r, k)));
    return out;
}

// Each log message ends with a line break, so the count of breaks is the count of messages.
size_t Lines(const std::string& log)
{
    size_t n = 0;
    for (char ch : log)
        n += ch == '\n';
    return n;
}

}  // namespace

// Random bytes as a registered table file, reloaded every round: a load either replaces the
// stored table, or is refused with one log line and leaves the stored table as it was.
TEST_F(TabConfigTest, RandomFilesNeverCrash)
{
    // The fixed seed gives the same files on every run, so a failing round can be repeated.
    std::mt19937 rng(20240517);
    // Tabs and line breaks are frequent so that the bytes often form cells and lines. Two bytes
    // above 0x7F are mixed in.
    const char alphabet[] = "ab1-\t\t\r\r\n \x80\xff";
    STabConfigCreator c((m_Dir / "rand.txt").c_str(),
                        {STabInt("a"), STabStr("b"), STabFloat("1"), STabStr(""), STabInt("ab")});
    // Starts from a good table, so that even a refusal in the first round has something to keep.
    Write("rand.txt", "a\tb\t1\tab\r\n0\t0\t0\t0\r\n7\tseven\t1.5\t8\r\n");
    const STabConfigHelper* stored = LoadAs("Rand", c);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->GetRowNum(), 1);
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        std::string text;
        const size_t len = rng() % 400;
        // About one byte in eight is drawn from all 256 values, zero included. The others come
        // from the alphabet, without its terminating zero.
        for (size_t i = 0; i < len; ++i)
            text += (rng() % 8 == 0) ? static_cast<char>(rng() & 0xFF) : alphabet[rng() % (sizeof alphabet - 1)];
        Write("rand.txt", text);
        // The cells are copied as text before the load, since a refused load must leave the
        // contents alone and not just the pointer.
        const std::vector<std::string> before = Cells(stored, 5);
        const size_t linesBefore = Lines(Log());
        if (m_Mgr->LoadAll()) {
            // After a successful load the earlier table is no longer the current one, so the
            // pointer must be fetched again before the next round reads from it.
            stored = dynamic_cast<STabConfigHelper*>(Current("Rand"));
            ASSERT_NE(stored, nullptr);
            (void)Cells(stored, 5);
            EXPECT_EQ(Lines(Log()), linesBefore);
        } else {
            ++refused;
            EXPECT_EQ(Current("Rand"), stored);
            EXPECT_EQ(Cells(stored, 5), before);
            ASSERT_EQ(Lines(Log()), linesBefore + 1);
            EXPECT_EQ(Log().substr(Log().size() - std::string("Rand Cfg Load Failed\n").size()),
                      "Rand Cfg Load Failed\n");
        }
    }
    // Without this check the test would also pass if every file were accepted and the refusal
    // branch never ran.
    EXPECT_GT(refused, 0);  // the damage reached the refusal path
}

}  // namespace

// Tab-separated tables: line and cell rules, 1-based access, the fixed read-only width, saving.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "file/tab_file.h"
#include "tests/support/memory_limit.h"
#include "tests/support/temp_dir.h"

using znvtest::ReadFile;
using znvtest::WriteFile;

namespace {

std::string Cell(const STabCtrl& t, int row, int col)
{
    const char* s = t.GetStr(row, col);
    return s ? s : "<none>";
}

std::string Cell(const STabReadCtrl& t, int row, int col)
{
    char buf[256];
    return t.GetStr(row, col, "<none>", buf, sizeof(buf)) ? buf : std::string("<default>") + buf;
}

// CR ends a line and takes a directly following LF with it; a lone LF is ordinary text. A line end
// at the very end of the text adds no row, so "a\rb\r\n\r\n" has three rows: a, b and an empty
// one. Width is the cell count of row 1, which makes "a\t\t" three cells wide.
TEST(TabParse, LineEndsAndShapes)
{
    struct Case {
        const char* text;
        int height;
        int width;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"a\tb\r\nc\td\r\n", 2, 2},
        {"a\tb\r\nc\td", 2, 2},
        {"a\tb\nc\td\n", 1, 3},
        {"a\r\rb", 3, 1},
        {"a\rb\r\n\r\n", 3, 1},
        {"a\t\t", 1, 3},
    };
    for (const Case& c : cases) {
        STabCtrl rw;
        rw.Parse(c.text);
        EXPECT_EQ(rw.GetHeight(), c.height) << c.text;
        EXPECT_EQ(rw.GetWidth(), c.width) << c.text;
        STabReadCtrl ro;
        ro.Parse(c.text);
        EXPECT_EQ(ro.GetHeight(), c.height) << c.text;
        EXPECT_EQ(ro.GetWidth(), c.width) << c.text;
    }
}

TEST(TabParse, LfStaysInsideTheCell)
{
    STabCtrl t;
    t.Parse("a\tb\nc\td\n");
    // Only the tabs split this text: a, then b-LF-c, then d-LF, all in one row.
    EXPECT_EQ(Cell(t, 1, 2), "b\nc");
    EXPECT_EQ(Cell(t, 1, 3), "d\n");
}

TEST(TabParse, EmptyLineIsOneEmptyCell)
{
    STabCtrl t;
    t.Parse("a\r\rb");
    EXPECT_EQ(Cell(t, 2, 1), "");
    EXPECT_EQ(Cell(t, 2, 2), "<none>");
    // Both variables start with other values to show that an empty cell returns false yet still
    // sets the text to "" and the size to 0.
    const char* text = "x";
    int size = 9;
    EXPECT_FALSE(t.GetStr(2, 1, text, &size));
    EXPECT_STREQ(text, "");
    EXPECT_EQ(size, 0);
}

// Blanks are removed from row 1 only, where the column names stand. FindCol compares with the
// stripped name and does not strip its argument, so "Max Level " finds nothing.
TEST(TabParse, FirstRowLosesBlanksOtherRowsKeepThem)
{
    STabCtrl t;
    t.Parse("Max Level \tb\r\nMax Level \tb\r\n");
    EXPECT_EQ(Cell(t, 1, 1), "MaxLevel");
    EXPECT_EQ(Cell(t, 2, 1), "Max Level ");
    STabReadCtrl r;
    r.Parse("Max Level \tb\r\nMax Level \tb\r\n");
    EXPECT_EQ(r.FindCol("MaxLevel"), 1);
    EXPECT_EQ(r.FindCol("Max Level "), -1);
    EXPECT_EQ(r.FindCol("b"), 2);
    EXPECT_EQ(Cell(r, 2, 1), "Max Level ");
}

// Many names looked up at once give what each one's own lookup gives: the first of repeated
// names, -1 for a name the first row lacks, an empty cell matched by nothing but an empty name.
TEST(TabParse, ColumnsLookedUpTogetherAreThoseLookedUpOneByOne)
{
    const std::vector<const char*> texts = {"id\tname\tlevel\tname\t\tMaxLevel\tb\r\n0\t0\r\n", "only\r\n", "",
                                            "z\ty\tx\tw\tz\r\n"};
    // "nam" and "names" differ from "name" only in length, which catches a lookup that compares
    // just a prefix; the null name must also get the same answer both ways.
    const std::vector<const char*> names = {"name", "id", "MaxLevel", "level", "b", "missing", "", "z", "w", "x",
                                            "nam", "names", nullptr};
    for (const char* text : texts) {
        STabReadCtrl r;
        r.Parse(text);
        // Filled with 99, which no lookup here returns, so a slot that FindCols skips shows up.
        std::vector<int32_t> together(names.size(), 99);
        r.FindCols(names.data(), names.size(), together.data());
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(together[i], r.FindCol(names[i])) << text << " / " << (names[i] ? names[i] : "(null)");
    }
    STabReadCtrl r;
    r.Parse(texts[0]);
    std::vector<int32_t> cols(3);
    const char* const asked[] = {"name", "level", "b"};
    r.FindCols(asked, 3, cols.data());
    // Fixed numbers, so the two lookups cannot agree on a wrong answer: "name" is in columns 2 and
    // 4 and the first wins, and the empty fifth cell still counts, which puts "b" in column 7.
    EXPECT_EQ(cols, (std::vector<int32_t>{2, 3, 7}));
}

// Long lines of short and empty cells, so cells start and end anywhere in the parsers' 16-byte
// steps; both tables must give the plain split of every line.
TEST(TabParse, ManyCellsOfEveryLengthMatchThePlainSplit)
{
    std::mt19937 rng(11);
    std::vector<std::vector<std::string>> lines;
    std::string text;
    for (int r = 0; r < 40; ++r) {
        std::vector<std::string> cells(1 + rng() % 30);
        for (size_t c = 0; c < cells.size(); ++c) {
            // Lengths run from 0 to 19, on both sides of a 16-byte step. The letter changes from
            // cell to cell, so text taken from a neighbour is noticed, and there are no blanks for
            // row 1 to lose.
            cells[c].assign(rng() % 20, static_cast<char>('a' + (r + c) % 26));
            text += (c ? "\t" : "") + cells[c];
        }
        text += "\r\n";
        lines.push_back(cells);
    }
    STabCtrl rw;
    rw.Parse(text.c_str());
    STabReadCtrl ro;
    ro.Parse(text.c_str());
    ASSERT_EQ(rw.GetHeight(), 40);
    ASSERT_EQ(ro.GetHeight(), 40);
    ASSERT_EQ(ro.GetWidth(), static_cast<int>(lines[0].size()));
    for (int r = 1; r <= 40; ++r) {
        const std::vector<std::string>& cells = lines[static_cast<size_t>(r - 1)];
        // Goes one column past the row's last cell to check that the editable table ends there.
        for (int c = 1; c <= static_cast<int>(cells.size()) + 1; ++c) {
            const bool present = c <= static_cast<int>(cells.size());
            const std::string want = present ? cells[static_cast<size_t>(c - 1)] : "<none>";
            EXPECT_EQ(Cell(rw, r, c), want) << r << "," << c;
            int size = 0;
            const char* text = nullptr;
            if (present && !want.empty()) {
                ASSERT_TRUE(rw.GetStr(r, c, text, &size));
                // The reported size includes the terminating NUL, so a three-letter cell gives 4.
                EXPECT_EQ(size, static_cast<int>(want.size()) + 1);
            }
            if (c <= ro.GetWidth()) {
                // Within the width, a cell the row lacks and a cell that is empty look the same in
                // the read-only table: both yield the default.
                EXPECT_EQ(Cell(ro, r, c), present && !want.empty() ? want : "<default><none>") << r << "," << c;
            }
        }
    }
}

TEST(TabAccess, RowsAndColumnsCountFromOne)
{
    STabCtrl t;
    t.Parse("a\tb\r\nc\td");
    EXPECT_EQ(Cell(t, 1, 1), "a");
    EXPECT_EQ(Cell(t, 2, 2), "d");
    // Row 0, column 0, one past the height, one past the width, and both negative.
    for (auto rc : {std::make_pair(0, 1), std::make_pair(1, 0), std::make_pair(3, 1), std::make_pair(1, 3),
                    std::make_pair(-1, -1)})
        EXPECT_EQ(t.GetStr(rc.first, rc.second), nullptr);

    STabReadCtrl r;
    r.Parse("a\tb\r\nc\td");
    EXPECT_EQ(Cell(r, 1, 1), "a");
    EXPECT_EQ(Cell(r, 2, 2), "d");
    const char* text = "keep";
    EXPECT_FALSE(r.GetCell(0, 1, text));
    EXPECT_FALSE(r.GetCell(1, 3, text));
    // Outside the table GetCell leaves the caller's pointer alone, unlike an empty cell inside it,
    // which sets the pointer to "".
    EXPECT_STREQ(text, "keep");
}

// Numbers are read from the front of the cell: " -7x" gives -7, "x" gives 0 and still counts as
// found, and a value too large stops at 2147483647. With the empty text the header's line end
// closes the input, so row 2 does not exist and the default 99 comes back.
TEST(TabAccess, Numbers)
{
    struct Case {
        const char* cell;
        int value;
        bool found;
    };
    const Case cases[] = {{"42", 42, true}, {"", 99, false}, {"x", 0, true}, {" -7x", -7, true},
                          {"99999999999", 2147483647, true}};
    for (const Case& c : cases) {
        STabReadCtrl r;
        r.Parse((std::string("h\r\n") + c.cell).c_str());
        int v = 12345;
        EXPECT_EQ(r.GetInt(2, 1, 99, v), c.found) << c.cell;
        EXPECT_EQ(v, c.value) << c.cell;
        STabCtrl t;
        t.Parse((std::string("h\r\n") + c.cell).c_str());
        EXPECT_EQ(t.GetInt(2, 1, 99), c.value) << c.cell;
    }
    STabReadCtrl r;
    r.Parse("f\r\n2.5");
    float f = 0;
    EXPECT_TRUE(r.GetFloat(2, 1, 1.0f, f));
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_FALSE(r.GetFloat(3, 1, 1.0f, f));
    EXPECT_FLOAT_EQ(f, 1.0f);
    int v = 0;
    // The column is looked up by its name in row 1; "2.5" read as an integer stops at the point
    // and gives 2.
    EXPECT_TRUE(r.GetInt(2, "f", 0, v));
    EXPECT_EQ(v, 2);
    EXPECT_FALSE(r.GetInt(2, "nope", 8, v));
    EXPECT_EQ(v, 8);
}

// Row 1 fixes the width at 3. Row 2 has two cells, so its third reads as missing with length 0;
// the fourth cell of row 3 is dropped.
TEST(TabRead, WidthCutsAndPads)
{
    STabReadCtrl r;
    r.Parse("a\tb\tc\r\n1\t2\r\n1\t2\t3\t4\r\n");
    EXPECT_EQ(r.GetWidth(), 3);
    EXPECT_EQ(Cell(r, 2, 3), "<default><none>");
    EXPECT_EQ(r.GetStrLen(2, 3), 0);
    EXPECT_EQ(Cell(r, 3, 3), "3");
    EXPECT_EQ(Cell(r, 3, 4), "<default><none>");
    EXPECT_EQ(r.GetStrLen(3, 2), 1);
}

// 32767 tabs and 4096 line ends (36 KB): the rows after the wide first line hold one cell each
// and must not cost the full width apiece (1 GiB in all).
TEST(TabRead, WideFirstLineDoesNotWidenEveryRow)
{
    // The tabs make 32768 empty cells, and the first CR ends that row; each of the other 4095 CRs
    // ends an empty row, 4096 rows in total.
    const std::string text = std::string(32767, '\t') + std::string(4096, '\r');
    // 4096 rows of 32768 eight-byte pointers would take 1 GiB, far over the 64 MiB allowed here.
    EXPECT_TRUE(znvtest::UnderMemoryLimit(64u << 20, [&text] {
        STabReadCtrl r;
        r.Parse(text.c_str());
        const char* cell = nullptr;
        return r.GetWidth() == 32768 && r.GetHeight() == 4096 && r.GetStrLen(4096, 32768) == 0 &&
               !r.GetCell(4096, 1, cell) && cell != nullptr && *cell == 0 && !r.GetCell(1, 32768, cell);
    }));
}

// The width is taken from the first parse only: a wider later text must not grow the rows past
// the row blocks sized for the first width.
TEST(TabRead, WidthIsFixedByTheFirstParse)
{
    STabReadCtrl r;
    r.Parse("a\tb\r\n");
    std::string wide;
    for (int i = 0; i < 600; ++i)
        wide += "x\t";
    wide += "end\r\n";
    // Each parse adds one row whose 601 cells are cut to two, so the height goes from 1 to 6.
    for (int i = 0; i < 5; ++i)
        r.Parse(wide.c_str());
    EXPECT_EQ(r.GetWidth(), 2);
    EXPECT_EQ(r.GetHeight(), 6);
    EXPECT_EQ(Cell(r, 6, 2), "x");
    EXPECT_EQ(Cell(r, 6, 3), "<default><none>");
}

TEST(TabRead, ShortBufferCutsTheCopy)
{
    STabReadCtrl r;
    r.Parse("abcdef");
    char buf[4];
    EXPECT_TRUE(r.GetStr(1, 1, "", buf, sizeof(buf)));
    // Four bytes hold three characters and the NUL; the default text is cut in the same way.
    EXPECT_STREQ(buf, "abc");
    EXPECT_FALSE(r.GetStr(2, 1, "zzzzzz", buf, sizeof(buf)));
    EXPECT_STREQ(buf, "zzz");
    int size = 0;
    const char* text = nullptr;
    EXPECT_TRUE(r.GetCell(1, 1, text, &size));
    EXPECT_EQ(size, 7);
}

// Writing to row 3 creates rows 1 and 2 without cells and fills row 3 up to column 2, so (3, 1) is
// empty while (1, 1) is absent. Width comes from row 1 and stays 0, and at width 0 a save succeeds
// but writes nothing, not even line ends.
TEST(TabWrite, WriteValGrowsRowsAndCells)
{
    znvtest::TempDir dir;
    STabFile t;
    EXPECT_FALSE(t.WriteVal(0, 1, "x"));
    EXPECT_FALSE(t.WriteVal(1, 0, "x"));
    EXPECT_TRUE(t.WriteVal(3, 2, "v"));
    EXPECT_EQ(t.GetHeight(), 3);
    EXPECT_EQ(t.GetWidth(), 0);
    EXPECT_EQ(Cell(t, 3, 1), "");
    EXPECT_EQ(Cell(t, 3, 2), "v");
    EXPECT_EQ(Cell(t, 1, 1), "<none>");
    const std::string path = dir / "empty.txt";
    ASSERT_TRUE(t.Save(path.c_str()));
    EXPECT_TRUE(znvtest::FileExists(path));
    EXPECT_EQ(ReadFile(path), "");
}

// The fourth argument is the length, with -1 meaning the whole string; the last lets the table
// grow. The size follows the length passed in, plus one for the NUL: "ab" with length 10 reports
// 11, though its text still ends after two characters. Text of 40000 characters and a null pointer
// are refused.
TEST(TabWrite, SetStrLengthAndGrowFlag)
{
    STabCtrl t;
    t.Parse("a\tb");
    EXPECT_FALSE(t.SetStr(1, 3, "c", -1, false));
    EXPECT_FALSE(t.SetStr(2, 1, "c", -1, false));
    EXPECT_TRUE(t.SetStr(1, 2, "hello", 3, false));
    const char* text = nullptr;
    int size = 0;
    EXPECT_TRUE(t.GetStr(1, 2, text, &size));
    EXPECT_STREQ(text, "hel");
    EXPECT_EQ(size, 4);
    EXPECT_TRUE(t.SetStr(1, 1, "ab", 10, false));
    EXPECT_TRUE(t.GetStr(1, 1, text, &size));
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(size, 11);
    EXPECT_FALSE(t.SetStr(1, 1, std::string(40000, 'x').c_str(), -1, true));
    EXPECT_FALSE(t.SetStr(1, 1, nullptr, -1, true));
}

// An insert needs an existing row to refer to, so an empty table refuses it. The rows go from a,
// to a and a new row, to new, a, new; removing row 2 then takes out a.
TEST(TabWrite, InsertAndRemoveRows)
{
    STabCtrl t;
    EXPECT_FALSE(t.InsertRowAfter(1));
    EXPECT_FALSE(t.InsertBefore(1));
    EXPECT_FALSE(t.RemoveRow(1));
    t.Parse("a");
    EXPECT_TRUE(t.InsertRowAfter(1));
    EXPECT_EQ(t.GetHeight(), 2);
    EXPECT_TRUE(t.InsertBefore(1));
    EXPECT_EQ(t.GetHeight(), 3);
    EXPECT_EQ(Cell(t, 2, 1), "a");
    EXPECT_TRUE(t.RemoveRow(2));
    EXPECT_EQ(t.GetHeight(), 2);
    EXPECT_EQ(Cell(t, 1, 1), "<none>");
    EXPECT_FALSE(t.RemoveRow(3));
}

TEST(TabFile, SaveWritesRowOneWidthWithCrLf)
{
    znvtest::TempDir dir;
    STabFile t;
    t.Parse("a\tb\tc\r\nx\r\n1\t2\t3\t4\t5");
    const std::string path = dir / "t.txt";
    ASSERT_TRUE(t.Save(path.c_str()));
    // Saving uses row 1's width for every row: x gains two tabs, the cells 4 and 5 are lost, and
    // the last line gets the CR LF it lacked.
    EXPECT_EQ(ReadFile(path), "a\tb\tc\r\nx\t\t\r\n1\t2\t3\r\n");
}

// The second file's first line becomes row 2, so it is data and keeps its blanks. The failed loads
// before it add no rows, which the height of 2 confirms.
TEST(TabFile, LoadAppendsAndKeepsSpacesOfTheSecondFile)
{
    znvtest::TempDir dir;
    WriteFile(dir / "a.txt", "A B\tc\r\n");
    WriteFile(dir / "b.txt", "D E\tf\r\n");
    STabFile t;
    EXPECT_FALSE(t.Load(nullptr));
    EXPECT_FALSE(t.Load((dir / "missing.txt").c_str()));
    ASSERT_TRUE(t.Load((dir / "a.txt").c_str()));
    ASSERT_TRUE(t.Load((dir / "b.txt").c_str()));
    EXPECT_EQ(t.GetHeight(), 2);
    EXPECT_EQ(Cell(t, 1, 1), "AB");
    EXPECT_EQ(Cell(t, 2, 1), "D E");

    STabRFile r;
    EXPECT_FALSE(r.Load((dir / "missing.txt").c_str()));
    ASSERT_TRUE(r.Load((dir / "a.txt").c_str()));
    EXPECT_EQ(r.FindCol("AB"), 1);
}

TEST(TabFile, NulEndsTheText)
{
    znvtest::TempDir dir;
    // The explicit length of 11 is needed because a plain literal would end at the NUL. Reading
    // stops after c, so neither d nor the line with e appears.
    WriteFile(dir / "n.txt", std::string("a\tb\r\nc\0d\r\ne", 11));
    STabRFile r;
    ASSERT_TRUE(r.Load((dir / "n.txt").c_str()));
    EXPECT_EQ(r.GetHeight(), 2);
    EXPECT_EQ(Cell(r, 2, 1), "c");
}

// The characters beyond STAB_LINE_MAX are dropped and not carried into a further row, so "last" is
// still row 3.
TEST(TabParse, OverlongLineIsCutAtTheLineLimit)
{
    std::string text = "h\r\n" + std::string(40000, 'x') + "\r\nlast";
    STabCtrl t;
    t.Parse(text.c_str());
    ASSERT_EQ(t.GetHeight(), 3);
    EXPECT_EQ(strlen(t.GetStr(2, 1)), static_cast<size_t>(STAB_LINE_MAX));
    EXPECT_EQ(Cell(t, 3, 1), "last");
    STabReadCtrl r;
    r.Parse(text.c_str());
    EXPECT_EQ(r.GetStrLen(2, 1), STAB_LINE_MAX);
}

}  // namespace

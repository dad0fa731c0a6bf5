// Tests of the timestamped line log: line form, flushing, open modes and concurrent writers.
#include "base/log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using znvtest::ReadFile;
using znvtest::TempDir;
using znvtest::WriteFile;

// True when line is a "yyyy-mm-dd hh:mm:ss" stamp followed by exactly rest.
bool IsStampedLine(const std::string& line, const std::string& rest)
{
    // In the pattern a d stands for any digit, and each other character must match itself.
    const char shape[] = "dddd-dd-dd dd:dd:dd";
    const std::size_t n = sizeof(shape) - 1;
    // The length is checked first because compare throws when its start lies past the end.
    // Comparing up to npos makes the tail match exactly, so extra text after rest fails.
    if (line.size() < n || line.compare(n, std::string::npos, rest) != 0)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        bool digit = line[i] >= '0' && line[i] <= '9';
        if (shape[i] == 'd' ? !digit : line[i] != shape[i])
            return false;
    }
    return true;
}

// A final newline does not add an empty entry, so the size is the number of lines written.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class LogTest : public ::testing::Test {
protected:
    // Must stay declared before m_Path, whose initialiser uses it; members are initialised in
    // order of declaration.
    TempDir m_Dir;
    std::string m_Path = m_Dir / "test.log";
};

TEST_F(LogTest, LineHasStampArrowAndTextAndIsFlushedAtOnce)
{
    SLog log(m_Path.c_str(), 1);
    log << "hello " << 42;
    log.EndLine(0);
    // Read back while the log is still open: the line must already be in the file.
    std::string text = ReadFile(m_Path);
    EXPECT_TRUE(IsStampedLine(text, " -> hello 42\n")) << text;

    log << "more";
    // EndLine(1) writes 19 spaces where the stamp would be, so the arrows of continued lines stay
    // aligned.
    log.EndLine(1);
    std::vector<std::string> lines = Lines(ReadFile(m_Path));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(std::string(19, ' ') + " -> more", lines[1]);
}

TEST_F(LogTest, FormatWritesOneCompleteLine)
{
    SLog log(m_Path.c_str(), 1);
    log.Format("value %d", 5);
    std::string text = ReadFile(m_Path);
    EXPECT_TRUE(IsStampedLine(text, " -> value 5\n")) << text;
    // Format ends its own line, so no pending text may remain to run into the next one.
    EXPECT_EQ("", log.GetString());
}

TEST_F(LogTest, PendingPiecesAndNulTerminatedStrings)
{
    SLog log(m_Path.c_str(), 1);
    // Out discards its text, so neither call leaves a trace in the pending line.
    log.Out("dropped");
    log.Out(std::string("dropped"));
    // The string is cut at its NUL, leaving ab. A single char is written as its number, so ' '
    // becomes 32, while the string " " stays a space. The float gets six decimals.
    log << std::string("ab\0cd", 5) << ' ' << " " << 1.5f << " " << -3LL;
    EXPECT_EQ("ab32 1.500000 -3", log.GetString());
    EXPECT_EQ("", ReadFile(m_Path));  // nothing written before EndLine
    log.EndLine(0);
    std::vector<std::string> lines = Lines(ReadFile(m_Path));
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(" -> ab32 1.500000 -3", lines[0].substr(19));
}

TEST_F(LogTest, AppendOrTruncateOnOpen)
{
    WriteFile(m_Path, "old line\n");
    {
        // The inner scope closes the log before the file is read. Mode 0 keeps the old content,
        // mode 1 empties the file on opening even if nothing is written.
        SLog log(m_Path.c_str(), 0);
        log << "new";
        log.EndLine(1);
    }
    EXPECT_EQ("old line\n" + std::string(19, ' ') + " -> new\n", ReadFile(m_Path));
    {
        SLog log(m_Path.c_str(), 1);
    }
    EXPECT_EQ("", ReadFile(m_Path));
}

TEST_F(LogTest, ReopenClosesAndOpensAnotherFile)
{
    SLog log(m_Path.c_str(), 1);
    EXPECT_TRUE(log.IsOpen());
    // An empty path fails, but the old file has been closed by then, so the following line is lost
    // and does not land in it.
    EXPECT_FALSE(log.Reopen("", 0));
    log << "lost";
    log.EndLine(1);
    EXPECT_EQ("", ReadFile(m_Path));

    std::string other = m_Dir / "other.log";
    EXPECT_TRUE(log.Reopen(other.c_str(), 0));
    log << "here";
    log.EndLine(1);
    EXPECT_EQ(std::string(19, ' ') + " -> here\n", ReadFile(other));
}

TEST_F(LogTest, UnopenableFileLosesLinesQuietly)
{
    std::string bad = m_Dir / "missing/dir/x.log";
    SLog log(bad.c_str(), 0);
    EXPECT_FALSE(log.IsOpen());
    log.Format("x %d", 1);
    // The pending text is cleared even with no file open, so a log that cannot write does not keep
    // growing.
    EXPECT_EQ("", log.GetString());

    SLog none;
    none << "x";
    none.EndLine(0);
    EXPECT_FALSE(none.IsOpen());
}

// Two threads share one log. The lines may interleave in any order, but none may be split or lost.
TEST_F(LogTest, ConcurrentFormatLinesStayWhole)
{
    SLog log(m_Path.c_str(), 1);
    const int kLines = 200;
    auto writer = [&log](int id) {
        for (int i = 0; i < kLines; ++i)
            log.Format("thread %d line %d end", id, i);
    };
    std::thread a(writer, 1);
    std::thread b(writer, 2);
    a.join();
    b.join();
    std::vector<std::string> lines = Lines(ReadFile(m_Path));
    ASSERT_EQ(2u * kLines, lines.size());
    // Holds the next line number expected from each thread, indexed by id; entry 0 is unused.
    std::vector<int> next(3, 0);
    for (const std::string& l : lines) {
        // Each thread's lines arrive whole and in its own order.
        int id = l.size() > 30 ? l[30] - '0' : 0;
        // The id is at position 30: 19 characters of stamp and 11 of " -> thread ". The check is
        // fatal because id indexes next below.
        ASSERT_TRUE(id == 1 || id == 2) << l;
        std::string want = " -> thread " + std::to_string(id) + " line " + std::to_string(next[id]++) + " end";
        EXPECT_TRUE(IsStampedLine(l, want)) << l;
    }
}

}  // namespace

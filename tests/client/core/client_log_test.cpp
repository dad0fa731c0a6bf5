// Tests of the client log's front: its three channels share one output, and lines stay whole.
#include "client/core/client_log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/log_sink.h"

namespace {

// Drives the client log through a string output and through a sink that records lines, then
// compares the text that arrives. Without a sink, client, trace and NPC lines end up in the output
// given to SSetClientLog, each closed by a newline; a sink receives each line together with its
// channel name. Both pointers are shared by the whole process and aim at objects on a test's
// stack, so the fixture's teardown sets them back to null after every test.
struct SRecordingSink : ILogSink {
    void WriteLine(const char* channel, SLogLevel, const char* text) override
    {
        lines.push_back(std::string(channel) + ": " + text);
    }
    void WriteLineTo(SOutput&, const char* channel, SLogLevel level, const char* text) override
    {
        WriteLine(channel, level, text);
    }
    std::vector<std::string> lines;
};

class ClientLogTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        SSetLogSink(nullptr);
        SSetClientLog(nullptr);
    }
};

TEST_F(ClientLogTest, ClientTraceAndNpcLinesGoToTheOutputGiven)
{
    SStrOutput out;
    SSetClientLog(&out);
    SClientLog(kLogClient, "Connection counter:%d", 3);
    SClientLog(kLogClient, "StartLogin");
    // This call and the trace calls with "" and nullptr leave no trace, not even a blank line:
    // seven calls give four lines in the expected text.
    SClientLog(kLogClient, "%s", "");
    STraceLog("No oping disconnectd");
    STraceLog("");
    STraceLog(nullptr);
    SClientLog(kLogNpc, "NpcDebug: %s", "x");
    EXPECT_EQ("Connection counter:3\nStartLogin\nNo oping disconnectd\nNpcDebug: x\n", out.GetString());

    SSetClientLog(nullptr);
    SClientLog(kLogClient, "dropped");
    EXPECT_EQ("Connection counter:3\nStartLogin\nNo oping disconnectd\nNpcDebug: x\n", out.GetString());
}

TEST_F(ClientLogTest, ASinkSeesEachLineUnderItsChannel)
{
    SRecordingSink sink;
    SSetLogSink(&sink);
    SClientLog(kLogClient, "gPlayers Index leak : %d", 2);
    STraceLog("Exchging disconnectd");
    SClientLog(kLogSystem, "%s", "cfg_name");
    EXPECT_EQ((std::vector<std::string>{"client: gPlayers Index leak : 2", "trace: Exchging disconnectd",
                                        "system: cfg_name"}),
              sink.lines);
}

// A line longer than the front's own buffer reaches the sink whole; outside text with a
// conversion in it stays text.
TEST_F(ClientLogTest, LongLinesAndOutsideTextArriveAsWritten)
{
    SRecordingSink sink;
    SSetLogSink(&sink);
    const std::string dump(3000, 'x');
    SClientLog(kLogClient, "CombatUnitID:%d %s", 7, dump.c_str());
    // The text goes in as an argument of "%s". Used as the format itself, its %s and %n would
    // reach for arguments nobody passed.
    SClientLog(kLogClient, "%s", "100% %s %n");
    ASSERT_EQ(2u, sink.lines.size());
    EXPECT_EQ("client: CombatUnitID:7 " + dump, sink.lines[0]);
    EXPECT_EQ("client: 100% %s %n", sink.lines[1]);
}

// Each line is formatted whole before it reaches the sink, so two threads never share one.
TEST_F(ClientLogTest, PiecesFromTwoThreadsStayInTheirOwnLines)
{
    SStrOutput out;
    SSetClientLog(&out);
    auto writer = [](const char* who) {
        for (int i = 0; i < 200; ++i) {
            SClientLog(kLogClient, "%s:%d", who, i);
        }
    };
    std::thread a(writer, "a"), b(writer, "b");
    a.join();
    b.join();
    std::istringstream in(out.GetString());
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        // The shortest valid line is "a:0", three characters. Checking the length first keeps the
        // index accesses and the search from position 2 within the line.
        ASSERT_GE(line.size(), 3u) << line;
        ASSERT_TRUE(line[0] == 'a' || line[0] == 'b') << line;
        ASSERT_EQ(':', line[1]) << line;
        // After the colon only digits may follow, so a mixed line such as "a:1b:2" fails at its
        // second letter.
        ASSERT_EQ(std::string::npos, line.find_first_not_of("0123456789", 2)) << line;
    }
    EXPECT_EQ(400, lines);
}

}  // namespace

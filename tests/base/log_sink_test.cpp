// Tests of the log channels: the default sink's routing and a replacing sink.
#include "base/log_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps each line as channel/level/text, with the level as its number, so one string comparison
// checks all three. Lines sent to an output of their own are recorded the same way and the output
// is left unwritten, which lets a test see that a replacing sink decides alone where text goes.
struct SRecordingSink : ILogSink {
    void WriteLine(const char* channel, SLogLevel level, const char* text) override
    {
        lines.push_back(std::string(channel) + "/" + std::to_string(static_cast<int>(level)) + "/" + text);
    }
    void WriteLineTo(SOutput&, const char* channel, SLogLevel level, const char* text) override
    {
        WriteLine(channel, level, text);
    }
    std::vector<std::string> lines;
};

class LogSinkTest : public ::testing::Test {
protected:
    // The sink and the outputs are shared by the whole process and point to locals of a test body.
    // They are cleared here so that the next test does not write through a dangling pointer.
    void TearDown() override
    {
        SSetLogSink(nullptr);
        for (const char* channel : {kLogClient, kLogTrace, kLogNpc, kLogGraphic, kLogUi, kLogToolkit, kLogRichText})
            SSetLogOutput(channel, nullptr);
    }
};

TEST_F(LogSinkTest, DefaultSinkWritesEachChannelToItsOwnOutput)
{
    SStrOutput client, graphic;
    SSetLogOutput(kLogClient, &client);
    SSetLogOutput(kLogGraphic, &graphic);
    EXPECT_EQ(&client, SGetLogOutput(kLogClient));

    // Five calls, but only two lines may arrive. No output, an unknown channel, a null channel and
    // a null text are each dropped without an error, and the last would otherwise add a line to
    // client.
    SLogLine(kLogClient, SLogLevel::Info, "StartLogin");
    SLogLine(kLogGraphic, SLogLevel::Error, "Zenvor Graphic x");
    SLogLine(kLogUi, SLogLevel::Info, "no output: dropped");
    SLogLine("nosuch", SLogLevel::Info, "unknown channel: dropped");
    SLogLine(nullptr, SLogLevel::Info, "null channel: dropped");
    SLogLine(kLogClient, SLogLevel::Info, nullptr);

    EXPECT_EQ("StartLogin\n", client.GetString());
    EXPECT_EQ("Zenvor Graphic x\n", graphic.GetString());
    EXPECT_EQ(nullptr, SGetLogOutput("nosuch"));
}

TEST_F(LogSinkTest, ReplacingSinkSeesChannelLevelAndTextAndTheDefaultComesBack)
{
    SStrOutput client;
    SSetLogOutput(kLogClient, &client);
    SRecordingSink sink;
    SSetLogSink(&sink);
    EXPECT_EQ(&sink, &SGetLogSink());

    // While the other sink is installed, the outputs registered for the default sink get nothing,
    // which is why client is still empty after a line on its own channel.
    SLogLine(kLogToolkit, SLogLevel::Error, "Zenvor GameUI boom");
    SLogLine(kLogClient, SLogLevel::Warning, "a");
    EXPECT_EQ((std::vector<std::string>{"toolkit/2/Zenvor GameUI boom", "client/1/a"}), sink.lines);
    EXPECT_EQ("", client.GetString());

    // Null brings back the default sink, and the output registered before the swap still works
    // without being set again.
    SSetLogSink(nullptr);
    SLogLine(kLogClient, SLogLevel::Info, "b");
    EXPECT_EQ("b\n", client.GetString());
}

TEST_F(LogSinkTest, ChannelOutputHandsOneWholeLinePerEndLine)
{
    SRecordingSink sink;
    SSetLogSink(&sink);
    SLogChannelOutput out(kLogNpc, SLogLevel::Warning);
    // Pieces collect in the front's own buffer, and the sink sees nothing until EndLine passes
    // them on as one line with the front's channel and level.
    out << "gPlayers Index leak : " << 3;
    EXPECT_TRUE(sink.lines.empty());
    out.EndLine();
    out << "second";
    out.EndLine();
    EXPECT_EQ((std::vector<std::string>{"npc/1/gPlayers Index leak : 3", "npc/1/second"}), sink.lines);
    // EndLine must empty the buffer, or the second line would begin with the text of the first.
    EXPECT_EQ("", out.GetString());
}

// An output that is itself a channel's front: the default sink writes through it without locking
// itself out.
TEST_F(LogSinkTest, OutputMayBeAnotherChannelsFront)
{
    SStrOutput client;
    SLogChannelOutput npcFront(kLogClient);
    SSetLogOutput(kLogClient, &client);
    SSetLogOutput(kLogNpc, &npcFront);
    // The line enters on npc, the default sink writes it to npcFront, and the front's EndLine
    // enters the sink again for client. A non-recursive lock held during the write would deadlock
    // here.
    SLogLine(kLogNpc, SLogLevel::Info, "NpcDebug: x");
    EXPECT_EQ("NpcDebug: x\n", client.GetString());
}

// Turning the echo off must not affect the channel's registered output, which still receives the
// line.
TEST_F(LogSinkTest, EchoCanBeSwitchedPerChannel)
{
    SStrOutput trace;
    SSetLogOutput(kLogTrace, &trace);
    SSetLogEcho(kLogTrace, false);
    SLogLine(kLogTrace, SLogLevel::Info, "No oping disconnectd");
    // Switched back by hand because TearDown resets only the sink and the outputs.
    SSetLogEcho(kLogTrace, true);
    EXPECT_EQ("No oping disconnectd\n", trace.GetString());
}

TEST_F(LogSinkTest, SystemChannelReachesTheSystemLogOnly)
{
    SStrOutput client;
    SSetLogOutput(kLogClient, &client);
    ::testing::internal::CaptureStderr();
    // Stderr is captured around this one call, so the comparison also proves that nothing is added
    // to the text but the newline.
    SLogLine(kLogSystem, SLogLevel::Info, "App delegete done");
    EXPECT_EQ("App delegete done\n", ::testing::internal::GetCapturedStderr());
    EXPECT_EQ("", client.GetString());
}

// The caller passes the output itself, so the line arrives without any output being registered for
// the channel. A null text is dropped here too.
TEST_F(LogSinkTest, AnOwnedFilesLineGoesThroughTheSinkToThatFile)
{
    SStrOutput updateLog;
    SLogLineTo(updateLog, kLogUpdate, SLogLevel::Info, "Start update.");
    SLogLineTo(updateLog, kLogUpdate, SLogLevel::Info, nullptr);
    EXPECT_EQ("Start update.\n", updateLog.GetString());

    // A sink that keeps no files sees it as a line of the channel.
    SRecordingSink sink;
    SSetLogSink(&sink);
    SLogLineTo(updateLog, kLogUpdate, SLogLevel::Error, "Update failed.");
    // Fatal, since the next line reads element 0.
    ASSERT_EQ(1u, sink.lines.size());
    EXPECT_EQ("update/2/Update failed.", sink.lines[0]);
    EXPECT_EQ("Start update.\n", updateLog.GetString());
}

}  // namespace

// The UI log: line format, the cut, silence before an output and literal script/toolkit text.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "base/output.h"
#include "tests/support/zgui_test_kit.h"
#include "ui/gameui/services/ui_logger.h"
#include "zgui/system.h"

namespace {

// The message of the only line written, with the stamp checked and removed.
std::string MessageOf(const std::string& text)
{
    std::smatch m;
    static const std::regex kLine(R"(^< \d{4}-([1-9]|1[0-2])-([1-9]|[12]\d|3[01]) \| (\d|1\d|2[0-3]):([1-5]?\d):([1-6]?\d) \| > ([^\n]*)\n\0?$)");
    const std::string plain(text.c_str(), text.size());
    if (!std::regex_match(plain, m, kLine)) return "<bad line: " + plain + ">";
    return m[6].str();
}

TEST(UiLogger, NothingIsWrittenBeforeAnOutputIsSet)
{
    zgui_test::LoggerStandIn parked;
    SUILogger log;
    log.WriteLog("early %d", 1);
    log.WriteText("early");
    EXPECT_EQ(log.HasWritten(), 0);
    SStrOutput out;
    log.SetOutput(&out);
    EXPECT_EQ(out.GetString(), "");
    log.WriteLog("now %d", 2);
    EXPECT_EQ(MessageOf(out.GetString()), "now 2");
    EXPECT_EQ(log.HasWritten(), 1);
}

TEST(UiLogger, LongMessagesAreCutTo2046Characters)
{
    zgui_test::LoggerStandIn parked;
    SUILogger log;
    SStrOutput out;
    log.SetOutput(&out);
    const std::string text(3000, 'x');
    log.WriteLog("%s", text.c_str());
    EXPECT_EQ(MessageOf(out.GetString()), text.substr(0, 2046));
    out.Clear();
    log.WriteText(text.c_str());
    EXPECT_EQ(MessageOf(out.GetString()), text.substr(0, 2046));
}

TEST(UiLogger, TimingWritesTheProcessClock)
{
    zgui_test::LoggerStandIn parked;
    SUILogger log;
    SStrOutput out;
    log.SetOutput(&out);
    log.Timing();
    EXPECT_TRUE(std::regex_match(MessageOf(out.GetString()), std::regex("time: \\d+")));
}

// Script and toolkit text is never a format: a directive without an argument is written as is.
TEST(UiLogger, ScriptAndToolkitTextIsWrittenLiterally)
{
    SUILogger* log = GetUiLogger();
    SStrOutput out;
    log->SetOutput(&out);
    log->WriteText("100%s done %n");
    EXPECT_EQ(MessageOf(out.GetString()), "100%s done %n");

    // Before the toolkit system exists its messages are dropped.
    out.Clear();
    log->logEvent(ZGUI::String("toolkit %s"), 2);
    EXPECT_EQ(out.GetString(), "");

    ZGUI::System& system = ZGUI::System::create(nullptr, nullptr);
    system.setLogSink(log);
    system.logEvent("100%s done");
    EXPECT_EQ(MessageOf(out.GetString()), "Zenvor GameUI 100%s done");
    ZGUI::System::destroy();
    log->SetOutput(nullptr);
}

// The UI layer's front: the UI channel stamped through the UI log, the toolkit channel through
// the toolkit's logger while its system exists, outside text as an argument stays text.
TEST(UiLogger, TheLayersFrontWritesEachChannelWhereItGoes)
{
    SUILogger* log = GetUiLogger();
    SStrOutput out;
    log->SetOutput(&out);
    SUiLog(kLogUi, "page %u of %u: %s", 3u, 2u, "100%s");
    EXPECT_EQ(MessageOf(out.GetString()), "page 3 of 2: 100%s");

    out.Clear();
    SUiLog(kLogToolkit, "no system yet");
    EXPECT_EQ(out.GetString(), "");
    ZGUI::System& system = ZGUI::System::create(nullptr, nullptr);
    system.setLogSink(log);
    SUiLog(kLogToolkit, "STable::SetColumnNum: refused the column count '%s'. ", "x%d");
    EXPECT_EQ(MessageOf(out.GetString()), "Zenvor GameUI STable::SetColumnNum: refused the column count 'x%d'. ");
    ZGUI::System::destroy();
    log->SetOutput(nullptr);
}

TEST(UiLoggerDeathTest, AChannelOfAnotherLayerStops)
{
    EXPECT_DEATH(SUiLog(kLogClient, "x"), "the UI writes to its own channels\\): channel \"client\"");
}

}  // namespace

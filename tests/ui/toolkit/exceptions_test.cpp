// Tests of the exceptions, the singleton rule and the System's log helpers.
#include "zgui/exceptions.h"
#include "zgui/event_set.h"

#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

using namespace ZGUI;

namespace {

class ExceptionTest : public zgui_test::SystemFixture {};

TEST_F(ExceptionTest, DescriptionIsLoggedWhenBuilt) {
    InvalidRequestException e("M", "F", 131);
    // The text holds the class, file, line and message, and ends with a line break that is part of
    // both what() and the log entry.
    const std::string expected = "ZGUI::InvalidRequestException in file F(131) : M\n";
    EXPECT_EQ(std::string(e.what()), expected);
    // Building the exception writes the entry. Nothing is thrown here.
    ASSERT_EQ(d_log->lines().size(), 1u);
    EXPECT_EQ(d_log->lines()[0].first, expected);
    EXPECT_EQ(d_log->lines()[0].second, 2u);
}

TEST_F(ExceptionTest, SubclassNames) {
    // The member is the base class by value, so each subclass is sliced when copied in. The name
    // must therefore be data in the base, not the result of an override.
    struct Case {
        Exception e;
        const char* name;
    } cases[] = {
        {GenericException("m", "f", 1), "ZGUI::GenericException"},
        {UnknownObjectException("m", "f", 1), "ZGUI::UnknownObjectException"},
        {AlreadyExistsException("m", "f", 1), "ZGUI::AlreadyExistsException"},
        {NullObjectException("m", "f", 1), "ZGUI::NullObjectException"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.e.getName(), c.name);
}

TEST_F(ExceptionTest, SystemLogHelpers) {
    d_log->clear();
    d_system->logEvent("x");
    ASSERT_EQ(d_log->lines().size(), 1u);
    EXPECT_EQ(d_log->lines()[0].first, "Zenvor GameUI x");
    EXPECT_EQ(d_log->lines()[0].second, 2u);
    d_log->clear();
    // Both limits lie outside the range: 4 and -1 fail and return 1, 3 passes and returns 0. The
    // two failures log the message, hence the count of 2.
    EXPECT_EQ(d_system->checkRange(-1, 4, 4, "msg"), 1);
    EXPECT_EQ(d_system->checkRange(-1, 4, -1, "msg"), 1);
    EXPECT_EQ(d_system->checkRange(-1, 4, 3, "msg"), 0);
    EXPECT_EQ(d_log->count("msg"), 2u);
    // The first number lands in the highest byte.
    EXPECT_EQ(System::combineNumbers(1, 2, 3, 4), 0x01020304u);
    // Without a sink, an event is dropped quietly.
    d_system->setLogSink(nullptr);
    d_system->logEvent("dropped");
    EXPECT_EQ(d_log->count("dropped"), 0u);
}

TEST(SingletonDeathTest, SecondInstanceStopsTheProgram) {
    // The report names the header the check is in and a real line of it.
    EXPECT_DEATH(
        {
            GlobalEventSet a;
            GlobalEventSet b;
        },
        "ui/toolkit/include/zgui/[A-Za-z_]+\\.h:[1-9][0-9]*: check failed: !ms_Singleton");
    // Each block runs in a child process, so the instances made there do not reach the other
    // tests.
    EXPECT_DEATH(
        {
            zgui_test::CapturingLogger a;
            zgui_test::CapturingLogger b;
        },
        "!ms_Singleton");
}

}  // namespace

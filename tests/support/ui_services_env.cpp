// For every test program that reaches the game's UI: the UI log is made before the first test, as
// the program makes it before any toolkit object (it stays the toolkit's logger for the rest of
// the process; a test's own logger parks it with zgui_test::LoggerStandIn), and each test starts
// with the UI services as at process start. A test that leaves the toolkit System up is named,
// since the next test to make one stops the program.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/ui_services_kit.h"
#include "zgui/system.h"

namespace {

class SUiServicesEachTest final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { znvtest::ResetUiServices(); }
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        if (ZGUI::System::getSingletonPtr())
            std::fprintf(stderr, "%s.%s left the toolkit System up\n", test.test_suite_name(), test.name());
    }
};

class SUiServicesEnvironment final : public ::testing::Environment {
public:
    SUiServicesEnvironment()
    {
        ::testing::UnitTest::GetInstance()->listeners().Append(new SUiServicesEachTest);
    }
    void SetUp() override { GetUiLogger(); }
};

::testing::Environment* const s_UiServices = ::testing::AddGlobalTestEnvironment(new SUiServicesEnvironment);

}  // namespace

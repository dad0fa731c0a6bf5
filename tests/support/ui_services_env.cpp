// For every test program that reaches the game's UI: the UI log is made before the first test, as
// the program makes it before any toolkit object (it stays the toolkit's logger for the rest of
// the process; a test's own logger parks it with zgui_test::LoggerStandIn), and each test starts
// with the UI services as at process start and ends in the working folder it started in (the
// launcher and the start-up hand-over enter the data folder, which the test then deletes). A test
// that leaves the toolkit System up is named, since the next test to make one stops the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/ui_services_kit.h"
#include "zgui/system.h"

namespace {

class SUiServicesEachTest final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        znvtest::ResetUiServices();
        char cwd[4096];
        m_Cwd = getcwd(cwd, sizeof cwd) ? cwd : "";
    }
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        if (!m_Cwd.empty() && chdir(m_Cwd.c_str()) != 0)
            std::fprintf(stderr, "%s.%s: cannot return to %s\n", test.test_suite_name(), test.name(), m_Cwd.c_str());
        if (ZGUI::System::getSingletonPtr())
            std::fprintf(stderr, "%s.%s left the toolkit System up\n", test.test_suite_name(), test.name());
    }

private:
    std::string m_Cwd;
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

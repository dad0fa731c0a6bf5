// Puts the logic layer's links, tables and hooks in before the first test of a program whose
// tests use them as the program's wiring leaves them; the test program's table starts as the
// program's.
#include <gtest/gtest.h>

#include "tests/support/client_wiring_kit.h"
#include "tests/support/test_logic_links.h"

namespace {

class SLogicLinks final : public ::testing::Environment {
public:
    void SetUp() override { znvtest::TestLinks() = znvtest::LogicWorldLinks(); }
};

::testing::Environment* const s_LogicLinks = ::testing::AddGlobalTestEnvironment(new SLogicLinks);

}  // namespace

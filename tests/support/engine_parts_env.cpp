// Puts the engine parts in before the first test of a program whose tests use them without
// handing the facade a table.
#include <gtest/gtest.h>

#include "tests/support/client_wiring_kit.h"

namespace {

class SEngineParts final : public ::testing::Environment {
public:
    void SetUp() override { znvtest::InstallEngineParts(); }
};

::testing::Environment* const s_EngineParts = ::testing::AddGlobalTestEnvironment(new SEngineParts);

}  // namespace

// Binds the engine classes before the first test of a program whose tests use the engine parts
// without starting a facade (a part reached through a facade needs a started one).
#include <gtest/gtest.h>

#include "tests/support/client_wiring_kit.h"

namespace {

class SEngineParts final : public ::testing::Environment {
public:
    void SetUp() override { znvtest::RegisterEngineClasses(); }
};

::testing::Environment* const s_EngineParts = ::testing::AddGlobalTestEnvironment(new SEngineParts);

}  // namespace

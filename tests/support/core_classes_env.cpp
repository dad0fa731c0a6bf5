// Binds the engine-core classes before the first test, as the facade's start-up does, for test
// programs that create them by name without a facade.
#include <gtest/gtest.h>

#include "engine/core/object.h"

namespace {

class SCoreClasses final : public ::testing::Environment {
public:
    void SetUp() override { SRegisterEngineCoreClasses(); }
};

::testing::Environment* const s_CoreClasses = ::testing::AddGlobalTestEnvironment(new SCoreClasses);

}  // namespace

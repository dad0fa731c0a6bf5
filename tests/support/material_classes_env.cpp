// Binds the material and engine-core classes before the first test, as the facade's start-up
// does, for test programs that create them by name without starting a facade.
#include <gtest/gtest.h>

#include "engine/graphic/material.h"

namespace {

class SMaterialClasses final : public ::testing::Environment {
public:
    void SetUp() override { SRegisterMaterialClasses(); }
};

::testing::Environment* const s_MaterialClasses = ::testing::AddGlobalTestEnvironment(new SMaterialClasses);

}  // namespace

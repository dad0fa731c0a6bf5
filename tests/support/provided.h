// Tests that need something of the machine (OpenAL's null device, a font, SDL's dummy video
// driver) skip with the reason when it is missing and the program runs on its own. Under CTest
// every test carries ZNV_ENVIRONMENT_PROVIDED (cmake/ZnvTargets.cmake), since scripts/install-deps
// provides all of these: there the same case fails instead of passing unseen.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#define ZNV_REQUIRE_PROVIDED(available, what)                                                     \
    do {                                                                                          \
        if (!(available)) {                                                                       \
            if (std::getenv("ZNV_ENVIRONMENT_PROVIDED"))                                          \
                FAIL() << (what) << " is missing, though this environment provides it";           \
            else                                                                                  \
                GTEST_SKIP() << (what) << " is missing";                                          \
        }                                                                                         \
    } while (0)

// The main of every test program: the environment a test needs, then GoogleTest.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Silent audio device and software GL unless the caller chose others, so a plain `ctest` in
    // any build folder behaves as scripts/test does.
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

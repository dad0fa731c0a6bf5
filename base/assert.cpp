#include "base/assert.h"

#include <cstdio>
#include <cstdlib>

void SAssertFailed(const char* expr, const char* why, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s (%s)\n", file, line, expr, why ? why : "");
    std::fflush(stderr);
    std::abort();
}

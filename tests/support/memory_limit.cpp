// Address-space limit for a forked child running test code.
#include "tests/support/memory_limit.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The flag is a compile-time constant, with GCC's macros tried first and Clang's __has_feature
// after them; a compiler with neither gets false.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Bytes of address space in use, from /proc/self/statm (its first field, in pages).
std::size_t AddressSpaceInUse()
{
    unsigned long pages = 0;
    if (FILE* f = fopen("/proc/self/statm", "r")) {
        if (fscanf(f, "%lu", &pages) != 1)
            pages = 0;
        fclose(f);
    }
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

namespace znvtest {

bool UnderMemoryLimit(std::size_t extra, const std::function<bool()>& body)
{
    if (kSanitized)
        return body();
    // Buffered output is written before the fork, otherwise the child would inherit a copy and
    // could print it a second time.
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // The usage is measured in the child: 5000 pages of 4096 bytes plus an extra of 1000000
        // give a cap of 21480000 bytes.
        const rlim_t cap = static_cast<rlim_t>(AddressSpaceInUse() + extra);
        struct rlimit limit {cap, cap};
        const bool ok = setrlimit(RLIMIT_AS, &limit) == 0 && body();
        // _exit skips the parent's exit handlers and static destructors, which must not run twice.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    // A child killed by a signal, such as an abort on an uncaught bad_alloc, counts as false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace znvtest

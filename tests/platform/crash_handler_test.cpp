// Crash handler tests: a forked child installs the handler and crashes; the parent reads the dump.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crash_handler.h"
#include "tests/support/child_wait.h"
#include "tests/support/temp_dir.h"

namespace {

// Reads four bytes, lowest first. A read past the end gives a marker value instead of touching
// memory outside the string, so a truncated dump shows up as a failed comparison.
uint32_t U32(const std::string& d, size_t off)
{
    if (off + 4 > d.size())
        return 0xdeadbeef;
    uint32_t v = 0;
    // Goes from the highest byte down: 01 82 00 00 gives 0x8201.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(d[off + size_t(i)]);
    return v;
}

uint64_t U64(const std::string& d, size_t off) { return U32(d, off) | (uint64_t(U32(d, off + 4)) << 32); }

struct Stream {
    uint32_t size = 0;
    uint32_t rva = 0;
    bool found = false;
};

// Walks the directory, whose entry count is at byte 8 and whose offset is at byte 12. Each entry
// is 12 bytes: type, size, offset of the data. The loop does not stop at a match, so the last
// entry of a type wins. The header must be known to be there before this is called.
Stream FindStream(const std::string& d, uint32_t type)
{
    Stream s;
    uint32_t count = U32(d, 8), dir = U32(d, 12);
    for (uint32_t i = 0; i < count; ++i) {
        size_t e = dir + 12 * size_t(i);
        if (U32(d, e) == type) {
            s.size = U32(d, e + 4);
            s.rva = U32(d, e + 8);
            // Found means the data lies wholly inside the file. The sum is taken in 64 bits
            // because two large 32-bit values would wrap and look small.
            s.found = s.rva + uint64_t(s.size) <= d.size();
        }
    }
    return s;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces its sanitizers with these macros, Clang through __has_feature. That query sits in
// an inner #if because a preprocessor without it could not parse the expression.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A global, because the callback runs inside the signal handler and should not look up the
// environment there.
const char* g_Marker = nullptr;

// Signal-safe: records the callback's arguments in the marker file.
bool RecordCallback(const char* dumpDir, const char* id, void* context, bool succeeded)
{
    int fd = open(g_Marker, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        ssize_t ignored = write(fd, id, strlen(id));
        // The status follows the id directly, three bytes for success and seven for failure, so
        // the file's length alone tells the two apart.
        ignored = write(fd, succeeded ? " ok" : " failed", succeeded ? 3 : 7);
        (void)ignored;
        close(fd);
    }
    return true;
}

volatile int* g_Null = nullptr;
// Volatile, so the values are read at run time: the compiler can neither fold the division by zero
// nor assume that Recurse's exit is never taken.
volatile int g_Zero = 0;
volatile int g_One = 1;

// Runs until the stack is used up, as g_Zero stays 0 in that child. Each frame holds at least 4096
// bytes, so an 8 MiB stack lasts for fewer than 2048 calls. Reading pad after the inner call keeps
// it from becoming a tail call, which would reuse one frame.
int Recurse(int depth)
{
    if (g_Zero == 12345)
        return 0;
    volatile char pad[4096];
    pad[0] = char(depth);
    return Recurse(depth + 1) + pad[0];
}

// The number of a value travels to the child in ZNV_CRASH_CHILD, for example 5 for StackOverflow.
// Parent and child are the same program, so the order may change freely.
enum class Crash { NullWrite, Abort, DivideByZero, Trap, Bus, StackOverflow };

// The faults are the point here: keep the undefined-behaviour checker from reporting them first.
__attribute__((no_sanitize("undefined"))) void CrashNow(Crash how)
{
    switch (how) {
    case Crash::NullWrite: *g_Null = 1; break;
    case Crash::Abort: abort();
    case Crash::DivideByZero: g_Zero = g_One / g_Zero; break;
    case Crash::Trap: __builtin_trap();
    // Sent as a signal instead of provoked by a bad access, so no fault address is expected for
    // this case.
    case Crash::Bus: raise(SIGBUS); break;
    case Crash::StackOverflow: g_Zero = Recurse(0); break;
    }
}

// The crashing child is this program started again, which crashes before its tests begin: a fork
// of the test program carries the locks its other threads held (the sanitizers' allocator among
// them), and a child that takes one of those never ends.
struct CrashChild {
    // Runs during static initialization, before main. Without the variable it returns and the
    // tests run as usual; with it, each path ends the process. The parent tells the outcomes apart
    // by exit code: 3 for no handler, 4 for a crash that came back, and 10 to 13 for the traced
    // run.
    CrashChild() {
        const char* how = std::getenv("ZNV_CRASH_CHILD");
        if (!how) return;
        if (std::strcmp(how, "traced") == 0) {
            // Makes the parent, the test program, this process's tracer. Code 12 reports that the
            // system refused, which the parent treats as a skip and not as a failure.
            if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(12);
            if (!plat::IsDebuggerAttached()) _exit(11);
            // Here success means that installing was refused: 10 is the expected result, 13 says a
            // handler went in despite the tracer.
            _exit(plat::InstallCrashHandlerAtLaunch(std::getenv("ZNV_CRASH_DIR"), nullptr, nullptr) ? 13 : 10);
        }
        // The crashes are deliberate, so they should write no core files.
        struct rlimit none {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        // Set before the handler is installed, because RecordCallback opens this path.
        g_Marker = std::getenv("ZNV_CRASH_MARKER");
        if (!plat::InstallCrashHandler(std::getenv("ZNV_CRASH_DIR"), RecordCallback, nullptr)) _exit(3);
        CrashNow(Crash(std::atoi(how)));
        _exit(4);
    }
} g_CrashChild;

// Starts this program again with the given variables added to its environment; 0 when it failed.
pid_t SpawnChild(std::vector<std::string> vars) {
    // Holds bare pointers into environ and vars, so both must stay unchanged until posix_spawn
    // returns. Inherited ZNV_CRASH_ variables are left out, or an old value could be found ahead
    // of the new one.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "ZNV_CRASH_", 10) != 0) env.push_back(*e);
    for (std::string& v : vars) env.push_back(&v[0]);
    env.push_back(nullptr);
    // Names the running program whatever path it was started by. No test arguments are passed on,
    // as the child never gets to the tests.
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    pid_t pid = 0;
    // posix_spawn returns an error number, not -1, and pid can't be relied on after a failure.
    return posix_spawn(&pid, self, nullptr, nullptr, argv, env.data()) == 0 ? pid : 0;
}

struct CrashCase {
    const char* name;
    Crash how;
    int signal;
};

class CrashHandlerTest : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashHandlerTest, ChildCrashLeavesMinidump)
{
    const CrashCase& c = GetParam();
    if (kSanitized && c.how == Crash::StackOverflow)
        GTEST_SKIP() << "the address sanitizer owns stack overflows";
    znvtest::TempDir tmp;
    const std::string dumpDir = tmp / "dmp";
    const std::string marker = tmp / "marker";
    ASSERT_EQ(mkdir(dumpDir.c_str(), 0700), 0);

    pid_t pid = SpawnChild({"ZNV_CRASH_CHILD=" + std::to_string(int(c.how)), "ZNV_CRASH_DIR=" + dumpDir,
                            "ZNV_CRASH_MARKER=" + marker});
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_TRUE(znvtest::WaitChild(pid, &status)) << "the crashing child never ended";
    // Codes 3 and 4 are CrashChild's own, so the dump checks below would mean nothing.
    ASSERT_FALSE(WIFEXITED(status) && (WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 4))
        << "no handler or no crash: " << WEXITSTATUS(status);
    if (kSanitized && WIFEXITED(status)) {
        // The sanitizer's handler was there first: it gets the signal back after the dump.
        EXPECT_NE(WEXITSTATUS(status), 0);
    } else {
        // The handler must not swallow the crash: after the dump the process still dies of the
        // original signal.
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        EXPECT_EQ(WTERMSIG(status), c.signal);
    }

    // The callback got the id of the file that is there.
    std::string note = znvtest::ReadFile(marker);
    // The 3 is the length of " ok"; a failed dump leaves four more bytes and stops the test here.
    ASSERT_EQ(note.size(), plat::kMinidumpIdLength + 3) << note;
    EXPECT_EQ(note.substr(plat::kMinidumpIdLength), " ok");
    const std::string id = note.substr(0, plat::kMinidumpIdLength);
    EXPECT_EQ(id[8], '-');
    // In the text form of a UUID this digit is the version, 4 for a random one.
    EXPECT_EQ(id[14], '4');
    std::string d = znvtest::ReadFile(dumpDir + "/" + id + ".dmp");
    // The header must be complete before FindStream trusts the count and offset in it.
    ASSERT_GE(d.size(), 32u);
    EXPECT_EQ(d.substr(0, 4), "MDMP");
    // Just the low half is compared; the upper half may hold anything.
    EXPECT_EQ(U32(d, 4) & 0xffff, 0xa793u);

    Stream sys = FindStream(d, 7);
    ASSERT_TRUE(sys.found);
    EXPECT_EQ(sys.size, 56u);
    EXPECT_EQ(U32(d, sys.rva + 20), 0x8201u);  // Linux
    EXPECT_GE(uint8_t(d[sys.rva + 6]), 1);      // processors

    Stream exc = FindStream(d, 6);
    ASSERT_TRUE(exc.found);
    EXPECT_EQ(U32(d, exc.rva + 8), uint32_t(c.signal));
    // In this case the faulting address is known beforehand: the write goes through a null
    // pointer.
    if (c.how == Crash::NullWrite) {
        EXPECT_EQ(U64(d, exc.rva + 24), 0u);
    }

    Stream threads = FindStream(d, 3);
    ASSERT_TRUE(threads.found);
    ASSERT_EQ(U32(d, threads.rva), 1u);
    // The thread list starts with a four-byte count, so the first entry is at +4; the added 4 in
    // the offsets below is the same count.
    EXPECT_EQ(U32(d, threads.rva + 4), U32(d, exc.rva));  // same thread id
    uint32_t stackSize = U32(d, threads.rva + 4 + 32), stackRva = U32(d, threads.rva + 4 + 36);
    EXPECT_GT(stackSize, 0u);
    EXPECT_LE(uint64_t(stackRva) + stackSize, d.size());
#if defined(__x86_64__)
    uint32_t ctxSize = U32(d, threads.rva + 4 + 40), ctxRva = U32(d, threads.rva + 4 + 44);
    ASSERT_EQ(ctxSize, 1232u);
    ASSERT_LE(uint64_t(ctxRva) + ctxSize, d.size());
    EXPECT_EQ(U32(d, ctxRva + 0x30), 0x0010000fu);
    // The recorded stack starts at the stack pointer (past the guard page after an overflow).
    uint64_t rsp = U64(d, ctxRva + 0x98), start = U64(d, threads.rva + 4 + 24);
    EXPECT_GE(start, rsp);
    // A stack pointer that ran into the guard area can't be read from, so the recorded stack may
    // begin higher, but by no more than 256 pages of 4096 bytes, or 1 MiB.
    EXPECT_LE(start - rsp, 256u * 4096u);
    EXPECT_NE(U64(d, ctxRva + 0xf8), 0u);  // program counter
#endif
    EXPECT_TRUE(FindStream(d, 5).found);
    Stream maps = FindStream(d, 0x47670009);
    ASSERT_TRUE(maps.found);
    EXPECT_GT(maps.size, 0u);
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashHandlerTest,
                         ::testing::Values(CrashCase{"NullWrite", Crash::NullWrite, SIGSEGV},
                                           CrashCase{"Abort", Crash::Abort, SIGABRT},
                                           CrashCase{"DivideByZero", Crash::DivideByZero, SIGFPE},
                                           CrashCase{"Trap", Crash::Trap, SIGILL},
                                           CrashCase{"Bus", Crash::Bus, SIGBUS},
                                           CrashCase{"StackOverflow", Crash::StackOverflow, SIGSEGV}),
                         [](const ::testing::TestParamInfo<CrashCase>& info) { return info.param.name; });

TEST(CrashHandler, InstallRules)
{
    znvtest::TempDir tmp;
    EXPECT_FALSE(plat::InstallCrashHandler("", nullptr, nullptr));
    // One character over the limit, the shortest path that is too long.
    EXPECT_FALSE(plat::InstallCrashHandler(std::string(plat::kMaxDumpDirLength + 1, 'a').c_str(), nullptr, nullptr));
    EXPECT_FALSE(plat::IsCrashHandlerInstalled());

    struct sigaction before {};
    // With no new action given, this only reads the current one, to be compared after the
    // uninstall.
    sigaction(SIGSEGV, nullptr, &before);
    // Unlike InstallCrashHandler, this takes the parent folder and makes dmp inside it.
    ASSERT_TRUE(plat::InstallCrashHandlerAtLaunch(tmp.path().c_str(), nullptr, nullptr));
    EXPECT_TRUE(plat::IsCrashHandlerInstalled());
    EXPECT_TRUE(znvtest::FileExists(tmp / "dmp"));
    EXPECT_FALSE(plat::InstallCrashHandler(tmp.path().c_str(), nullptr, nullptr));  // one per process
    plat::UninstallCrashHandler();
    EXPECT_FALSE(plat::IsCrashHandlerInstalled());
    struct sigaction after {};
    sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(reinterpret_cast<void*>(after.sa_sigaction), reinterpret_cast<void*>(before.sa_sigaction));
}

// Under a tracer nothing is installed and no dump folder is made.
TEST(CrashHandler, NotInstalledWhileTraced)
{
    // Holds only if the test program itself is not being debugged, so this test fails when run
    // under a debugger.
    EXPECT_FALSE(plat::IsDebuggerAttached());
    znvtest::TempDir tmp;
    pid_t pid = SpawnChild({"ZNV_CRASH_CHILD=traced", "ZNV_CRASH_DIR=" + tmp.path()});
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_TRUE(znvtest::WaitChild(pid, &status)) << "the traced child never ended";
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 12)
        GTEST_SKIP() << "tracing is not allowed here";
    EXPECT_EQ(WEXITSTATUS(status), 10);
    EXPECT_FALSE(znvtest::FileExists(tmp / "dmp"));
}

}  // namespace

// The main of every test program: the environment a test needs, then GoogleTest.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_wait.h"

extern char** environ;

namespace {

// A program that stalls is ended by the runner's time limit with nothing said of where it stood.
// Shortly before that limit (ZNV_TEST_STALL_SECONDS after the start, set by scripts/test) the
// watch names the running test and, where gdb is installed, where each thread stands: lines
// beginning "test watchdog:", which scripts/test repeats at its end.
class StallWatch {
public:
    // Made once and never freed: the watch thread may wake while the program is ending.
    static void Start(int seconds) {
        StallWatch* watch = new StallWatch(seconds);
        testing::UnitTest::GetInstance()->listeners().Append(new Forward(*watch));
        std::thread([watch] { watch->Watch(); }).detach();
    }

private:
    using Clock = std::chrono::steady_clock;

    // The listener list deletes what it holds at the program's end; the watch stays.
    class Forward : public testing::EmptyTestEventListener {
    public:
        explicit Forward(StallWatch& watch) : m_Watch(watch) {}
        void OnTestStart(const testing::TestInfo& test) override { m_Watch.OnTestStart(test); }
        void OnTestEnd(const testing::TestInfo& test) override { m_Watch.OnTestEnd(test); }

    private:
        StallWatch& m_Watch;
    };

    explicit StallWatch(int seconds) : m_Limit(seconds), m_Start(Clock::now()) {}

    void OnTestStart(const testing::TestInfo& test) {
        std::lock_guard<std::mutex> hold(m_Mutex);
        m_Test = std::string(test.test_suite_name()) + "." + test.name();
        m_TestStart = Clock::now();
    }
    void OnTestEnd(const testing::TestInfo&) {
        std::lock_guard<std::mutex> hold(m_Mutex);
        m_Test.clear();
    }

    void Watch() {
        std::this_thread::sleep_until(m_Start + std::chrono::seconds(m_Limit));
        std::string test;
        long ran = 0;
        {
            std::lock_guard<std::mutex> hold(m_Mutex);
            test = m_Test;
            ran = long(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - m_TestStart).count());
        }
        std::ostringstream out;
        out << "test watchdog: " << ReadLine("/proc/self/comm") << " has run " << m_Limit << " s; ";
        if (test.empty()) out << "no test is running\n";
        else out << test << " has run " << ran << " s\n";
        ListThreads(out);
        // Said before gdb starts: reading a large program's lines can outlast the runner's limit.
        Say(out);
        Backtraces(out);
        Say(out);
    }

    static void Say(std::ostringstream& out) {
        const std::string text = out.str();
        fputs(text.c_str(), stderr);
        fflush(stderr);
        out.str("");
    }

    static std::string ReadLine(const std::string& path) {
        std::ifstream in(path);
        std::string line;
        std::getline(in, line);
        return line;
    }

    // What each thread waits in, from the kernel: no tool needed.
    static void ListThreads(std::ostringstream& out) {
        const std::string self = std::to_string(gettid());
        DIR* dir = opendir("/proc/self/task");
        if (!dir) return;
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.' || e->d_name == self) continue;
            const std::string base = std::string("/proc/self/task/") + e->d_name;
            std::string stat = ReadLine(base + "/stat");
            const size_t close = stat.rfind(')');
            const char state = close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
            out << "test watchdog: thread " << e->d_name << " " << ReadLine(base + "/comm") << " " << state
                << " in " << ReadLine(base + "/wchan") << "\n";
        }
        closedir(dir);
    }

    static std::string FindGdb() {
        const char* path = std::getenv("PATH");
        std::istringstream dirs(path ? path : "/usr/bin:/bin");
        std::string d;
        while (std::getline(dirs, d, ':')) {
            const std::string candidate = d + "/gdb";
            if (!d.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        return "";
    }

    // Each thread's innermost frames with a source line, one line a thread.
    static void Backtraces(std::ostringstream& out) {
        const std::string gdb = FindGdb();
        if (gdb.empty()) return;
        prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
        char name[] = "/tmp/znv-stall-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) return;
        const std::string pid = std::to_string(getpid());
        std::vector<std::string> args = {gdb, "--batch", "-nx", "-p", pid, "-ex", "thread apply all bt 40"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, fd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&files, fd, STDERR_FILENO);
        pid_t child = 0;
        const bool started = posix_spawn(&child, gdb.c_str(), &files, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&files);
        close(fd);
        if (started) {
            // gdb stops this process while it reads it; a minute is plenty on any machine.
            int status = 0;
            znvtest::WaitChild(child, &status, std::chrono::seconds(60));
            Summarize(name, out);
        }
        unlink(name);
    }

    // A frame of our own code: the C library's sources are named "./nptl/...", "../sysdeps/..."
    // or bare, the compilers' and the test framework's lie under /usr; ours keep their folders
    // (as the compiler was given them, or made whole).
    static bool OwnSource(const std::string& where) {
        auto starts = [&](const char* p) { return where.compare(0, std::strlen(p), p) == 0; };
        return where.find('/') != std::string::npos && !starts("/usr/") && !starts("./") && !starts("../sysdeps/") &&
               where.find("/include/") == std::string::npos && where.find("gtest") == std::string::npos &&
               where.find("gmock") == std::string::npos;
    }

    // Per thread: the innermost frame, where it waits, then the innermost frames of our own code.
    static void Summarize(const char* file, std::ostringstream& out) {
        const std::string self = std::to_string(gettid());
        std::ifstream in(file);
        std::string line, thread, frames;
        int depth = 0, ours = 0;
        auto flush = [&] {
            if (!thread.empty() && thread != "thread " + self)
                out << "test watchdog: " << thread << ":" << (frames.empty() ? " (no source lines)" : frames) << "\n";
            thread.clear();
            frames.clear();
            depth = ours = 0;
        };
        while (std::getline(in, line)) {
            if (line.compare(0, 7, "Thread ") == 0) {
                flush();
                const size_t lwp = line.find("(LWP ");
                thread = lwp == std::string::npos ? line.substr(0, 10) : "thread " + line.substr(lwp + 5, line.find(')', lwp) - lwp - 5);
                continue;
            }
            if (line.empty() || line[0] != '#') continue;
            const int frame = depth++;
            const size_t at = line.rfind(" at ");
            if (at == std::string::npos) continue;
            std::string where = line.substr(at + 4);
            const bool own = OwnSource(where);
            if (frame > 0 && (!own || ours >= 4)) continue;
            if (own) ++ours;
            // "#3  0x... in Name (args) at file:line" or "#3  Name (args) at file:line"
            size_t from = line.find(" in ");
            from = from == std::string::npos || from > at ? line.find_first_not_of(' ', line.find(' ')) : from + 4;
            const size_t paren = line.find(" (", from);
            std::string fn = line.substr(from, (paren == std::string::npos || paren > at ? at : paren) - from);
            const size_t params = fn.find('(', 1);
            const bool call = params != std::string::npos && params >= 8 && fn.compare(params - 8, 8, "operator") == 0;
            if (params != std::string::npos && !call) fn.resize(params);
            if (fn.size() > 70) fn = fn.substr(0, 67) + "...";
            const size_t slash = where.rfind('/');
            if (slash != std::string::npos) where = where.substr(slash + 1);
            frames += (frames.empty() ? " " : " < ") + fn + " " + where;
        }
        flush();
    }

    const int m_Limit;
    const Clock::time_point m_Start;
    std::mutex m_Mutex;
    std::string m_Test;
    Clock::time_point m_TestStart;
};

}  // namespace

int main(int argc, char** argv) {
    // Silent audio device and software GL unless the caller chose others, so a plain `ctest` in
    // any build folder behaves as scripts/test does.
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    testing::InitGoogleMock(&argc, argv);
    if (const char* stall = std::getenv("ZNV_TEST_STALL_SECONDS")) {
        const int seconds = std::atoi(stall);
        if (seconds > 0) StallWatch::Start(seconds);
    }
    return RUN_ALL_TESTS();
}

// Waiting for a process a test started, with a guard.
#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

namespace znvtest {

// Waits for the child to end; one that outlasts the guard is killed, so a fault in it fails the
// test instead of holding the program until the runner's limit. True when it ended by itself.
inline bool WaitChild(pid_t pid, int* status, std::chrono::seconds guard = std::chrono::seconds(120)) {
    const auto limit = std::chrono::steady_clock::now() + guard;
    for (;;) {
        const pid_t got = waitpid(pid, status, WNOHANG);
        if (got == pid) return true;
        if (got < 0) return false;
        if (std::chrono::steady_clock::now() > limit) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    waitpid(pid, status, 0);
    return false;
}

}  // namespace znvtest

// voice-server: the loopback voice service on 127.0.0.1 until SIGINT or SIGTERM.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tools/voice-server/voice_server.h"

namespace {

// Written by the signal handler and polled by main; volatile sig_atomic_t is a type that a handler
// may portably write.
volatile std::sig_atomic_t g_Quit = 0;

void OnSignal(int) { g_Quit = 1; }

int Usage()
{
    std::fprintf(stderr,
                 "usage: voice-server [--port N] [--upload-status CODE] [--delay MS] [--close]\n"
                 "  --port 0 (default) picks a free port; the port is printed as \"port N\".\n");
    return 2;
}

// Accepts v only if the whole string is a decimal number within lo..hi. *out is written even on
// failure, so callers must check the result before using it.
bool Number(const char* v, long lo, long hi, long* out)
{
    char* end = nullptr;
    *out = std::strtol(v, &end, 10);
    // The *v test rejects an empty string and !*end rejects trailing text such as "80x". An
    // overflowing number is clamped by strtol and then fails the range check.
    return *v && !*end && *out >= lo && *out <= hi;
}

}  // namespace

int main(int argc, char** argv)
{
    znvtools::LocalVoiceServer server;
    long port = 0, value = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--close") {
            server.SetClose(true);
            continue;
        }
        // Past this point an option needs a value, which the next argument supplies.
        if (i + 1 >= argc)
            return Usage();
        const char* v = argv[++i];
        // The branch is empty because Number has already stored the port; a bad value falls
        // through to Usage.
        if (a == "--port" && Number(v, 0, 65535, &port)) {
        } else if (a == "--upload-status" && Number(v, 100, 599, &value)) {
            server.SetUploadStatus(static_cast<int>(value));
        } else if (a == "--delay" && Number(v, 0, 600000, &value)) {
            server.SetDelay(static_cast<int>(value));
        } else {
            return Usage();
        }
    }
    server.SetLog([](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    });
    if (!server.Start(static_cast<uint16_t>(port))) {
        std::fprintf(stderr, "voice-server: cannot listen on 127.0.0.1:%ld\n", port);
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Printed after Start succeeds, and flushed so that a parent reading through a pipe sees it at
    // once.
    std::printf("port %u\n", static_cast<unsigned>(server.Port()));
    std::fflush(stdout);
    while (!g_Quit)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.Stop();
    return 0;
}

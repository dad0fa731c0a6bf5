// local-http-server: serves a folder on 127.0.0.1 until SIGINT or SIGTERM.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tools/local-http-server/local_http_server.h"

namespace {

// The handler does nothing but set this flag, since little else is allowed inside a signal
// handler; volatile makes the loop in main read it anew on each pass.
volatile std::sig_atomic_t g_Quit = 0;

void OnSignal(int) { g_Quit = 1; }

int Usage()
{
    std::fprintf(stderr,
                 "usage: local-http-server --root DIR [--port N] [--log FILE] [--config FILE]\n"
                 "  --port 0 (default) picks a free port; the port is printed as \"port N\".\n"
                 "  config lines: status PATH CODE [TIMES] | delay PATH MS | stall PATH BYTES MS [TIMES] | "
                 "norange PATH | close PATH\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string root, log, config;
    long port = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Each option needs a value, so a lone last word, --help among them, ends in the usage
        // text and exit code 2.
        if (i + 1 >= argc)
            return Usage();
        const char* v = argv[++i];
        if (a == "--root") {
            root = v;
        } else if (a == "--log") {
            log = v;
        } else if (a == "--config") {
            config = v;
        } else if (a == "--port") {
            char* end = nullptr;
            port = std::strtol(v, &end, 10);
            // An empty value fails on *v and "80x" on *end; a number too big for long is clamped
            // by strtol and then fails the range test.
            if (!*v || *end || port < 0 || port > 65535)
                return Usage();
        } else {
            return Usage();
        }
    }
    if (root.empty())
        return Usage();
    znvtools::LocalHttpServer server(root);
    if (!log.empty() && !server.SetLogFile(log)) {
        std::fprintf(stderr, "local-http-server: cannot open log %s\n", log.c_str());
        return 1;
    }
    std::string error;
    if (!config.empty() && !server.LoadConfig(config, &error)) {
        std::fprintf(stderr, "local-http-server: %s\n", error.c_str());
        return 1;
    }
    if (!server.Start(static_cast<uint16_t>(port))) {
        std::fprintf(stderr, "local-http-server: cannot listen on 127.0.0.1:%ld\n", port);
        return 1;
    }
    // Installed before the port line is printed, so a caller that has read that line can signal at
    // once and still get the orderly Stop below.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // With --port 0 the number exists only after Start, hence Port() and not the parsed value.
    std::printf("port %u\n", static_cast<unsigned>(server.Port()));
    // Into a pipe stdout is block-buffered: without the flush a waiting parent would not see the
    // port while the loop runs.
    std::fflush(stdout);
    while (!g_Quit)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.Stop();
    return 0;
}

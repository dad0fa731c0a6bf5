// fake-game-server: a loopback game server for local runs; prints every record a client sends.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tools/fake-game-server/fake_game_server.h"

namespace {

volatile std::sig_atomic_t g_Quit = 0;

void OnSignal(int) { g_Quit = 1; }

void Usage()
{
    fprintf(stderr, "usage: fake-game-server [--port N] [--no-ack] [--no-echo]\n");
}

}  // namespace

int main(int argc, char** argv)
{
    uint16_t port = 0;
    bool ack = true, echo = true;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--port") && i + 1 < argc) {
            const long v = strtol(argv[++i], nullptr, 10);
            if (v < 0 || v > 65535) {
                Usage();
                return 2;
            }
            port = static_cast<uint16_t>(v);
        } else if (!strcmp(argv[i], "--no-ack")) {
            ack = false;
        } else if (!strcmp(argv[i], "--no-echo")) {
            echo = false;
        } else {
            Usage();
            return 2;
        }
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    SFakeGameServer server;
    server.SetAutoAck(ack);
    server.SetAutoEcho(echo);
    server.SetOnRecord([](const SFakeRecord& rec) {
        printf("%s\n", SFakeDescribe(rec).c_str());
        fflush(stdout);
    });
    if (!server.Start(port)) {
        fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    printf("listening on 127.0.0.1:%u\n", server.GetPort());
    fflush(stdout);
    while (!g_Quit)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.Stop();
    return 0;
}

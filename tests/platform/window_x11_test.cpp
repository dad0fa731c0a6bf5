// The desktop window on a real X server (Xvfb, started by the test): destroyed by another client.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/application.h"
#include "platform/window.h"
#include "platform/window_x11.h"
#include "tests/support/provided.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define ZNV_LEAK_CHECKED 1
#endif
#endif

// Last: Xlib's macros (None, Bool, Status) would reach the headers above.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

// An X server of the test's own on a free display, gone with the object.
class OwnXServer {
public:
    OwnXServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        m_Pid = fork();
        if (m_Pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            // -noreset: the server resets when its last client leaves (the probe below), and a
            // connection made while it resets on a busy machine fails.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0",
                   "1280x800x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The server writes its display number once it takes connections.
        char buffer[32] = {};
        ssize_t n = 0;
        // Up to its line's end: a signal the program's other tests use can cut a read short.
        size_t got = 0;
        while (m_Pid > 0 && got < sizeof buffer - 1 && (got == 0 || buffer[got - 1] != '\n')) {
            n = read(fds[0], buffer + got, sizeof buffer - 1 - got);
            if (n > 0) got += size_t(n);
            else if (n == 0 || errno != EINTR) break;
        }
        close(fds[0]);
        if (got == 0 || buffer[0] < '0' || buffer[0] > '9') return;
        // Named once it listens; still, a busy machine can leave the first connection refused.
        const std::string name = ":" + std::to_string(std::atoi(buffer));
        for (int attempt = 0; attempt < 200 && m_Display.empty(); ++attempt) {
            if (::Display* probe = XOpenDisplay(name.c_str())) {
                XCloseDisplay(probe);
                m_Display = name;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }
    ~OwnXServer() {
        if (m_Pid > 0) {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    const std::string& Display() const { return m_Display; }

private:
    pid_t m_Pid = -1;
    std::string m_Display;
};

// Another client destroys the window while the game draws into it: the program ends as when the
// window is closed, instead of Xlib ending the process from inside a draw.
TEST(DesktopWindowOnX, DestroyedFromOutsideEndsTheProgramAsAClose) {
    OwnXServer server;
    ZNV_REQUIRE_PROVIDED(!server.Display().empty(), "Xvfb");
    // The program's other tests find the display as they left it.
    const char* was = std::getenv("DISPLAY");
    const std::string before = was ? was : "";
    struct Restore {
        const std::string& display;
        bool had;
        ~Restore() { had ? setenv("DISPLAY", display.c_str(), 1) : unsetenv("DISPLAY"); }
    } restore{before, was != nullptr};
    setenv("DISPLAY", server.Display().c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");

#if defined(ZNV_LEAK_CHECKED)
    // What SDL keeps of a window destroyed under it goes with the process, which ends there.
    __lsan_disable();
#endif
    plat::RunLoop loop;
    plat::GameView view(2.0f);
    view.InitWithFrame({0, 0, 568, 320});
    std::unique_ptr<plat::DesktopWindow> window = plat::DesktopWindow::Open(view, loop, plat::Settings());
    ASSERT_NE(window, nullptr) << plat::DesktopWindow::LastError() << " on " << server.Display();
    plat::Frame f;
    f.width = 64;
    f.height = 36;
    f.rgba.assign(size_t(f.width) * f.height * 4, 200);
    view.Layer().Deliver(f);
    loop.RunOnce();

    SDL_Window* shown = nullptr;
    for (Uint32 id = 1; !shown && id < 64; ++id) shown = SDL_GetWindowFromID(id);
    ASSERT_NE(shown, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(shown, &info)) << SDL_GetError();
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);

    ::Display* other = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, info.info.x11.window);
    XSync(other, False);
    XCloseDisplay(other);

    // The game goes on drawing until the window's poll has seen the destroy.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!plat::DestroyedFromOutside() && std::chrono::steady_clock::now() < limit) {
        view.Layer().Deliver(f);
        loop.RunOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(plat::DestroyedFromOutside());
    view.Layer().Deliver(f);
    loop.RunOnce();
    EXPECT_TRUE(plat::Application::Instance().IsTerminated());
    // Closing what is left of the window fails quietly too.
    window.reset();
#if defined(ZNV_LEAK_CHECKED)
    __lsan_enable();
#endif
}

}  // namespace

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
#include <vector>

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

// What the window hands the game view of the touches, one line a touch.
struct X11Touches : plat::GameViewHandler {
    std::vector<std::string> log;
    void OnTouches(plat::TouchPhase phase, const std::vector<plat::Touch>& t) override {
        static const char* const names[] = {"began", "moved", "ended", "cancelled"};
        for (const plat::Touch& one : t)
            log.push_back(std::string(names[static_cast<int>(phase)]) + " " + std::to_string(one.px) + "," +
                          std::to_string(one.py));
    }
};

// The left button pressed or released on the window, as the server hands it on.
void SendLeftButton(::Display* other, ::Window window, bool press, int x, int y) {
    XEvent e{};
    e.xbutton.type = press ? ButtonPress : ButtonRelease;
    e.xbutton.display = other;
    e.xbutton.window = window;
    e.xbutton.root = DefaultRootWindow(other);
    e.xbutton.time = CurrentTime;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.state = press ? 0 : Button1Mask;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    XSendEvent(other, window, False, press ? ButtonPressMask : ButtonReleaseMask, &e);
    XSync(other, False);
}

// A press held while the window is minimised (unmapped) never hears its release, which goes to
// whatever lies under the pointer: the touch is cancelled where the finger was, and once the window
// is back the next press is a touch again (SDL, still counting the button held, took it for a
// repeat of the first and said nothing of it).
TEST(DesktopWindowOnX, APressHeldAsTheWindowIsUnmappedIsCancelledAndTheNextPressTouches) {
    OwnXServer server;
    ZNV_REQUIRE_PROVIDED(!server.Display().empty(), "Xvfb");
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

    plat::RunLoop loop;
    plat::GameView view(2.0f);
    view.InitWithFrame({0, 0, 568, 320});
    X11Touches hands;
    view.SetHandler(&hands);
    std::unique_ptr<plat::DesktopWindow> window = plat::DesktopWindow::Open(view, loop, plat::Settings());
    ASSERT_NE(window, nullptr) << plat::DesktopWindow::LastError() << " on " << server.Display();
    SDL_Window* shown = nullptr;
    for (Uint32 id = 1; !shown && id < 64; ++id) shown = SDL_GetWindowFromID(id);
    ASSERT_NE(shown, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(shown, &info)) << SDL_GetError();
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    const ::Window xwindow = info.info.x11.window;
    ::Display* other = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(other, nullptr);
    struct Close {
        ::Display* d;
        ~Close() { XCloseDisplay(d); }
    } close{other};

    // The window's poll, until the view has heard `lines` touches (bounded for a window that
    // never hears them).
    const auto pollUntil = [&](size_t lines) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (hands.log.size() < lines && std::chrono::steady_clock::now() < limit) {
            loop.RunOnce();
            if (hands.log.size() < lines) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return hands.log.size() >= lines;
    };
    // Shown and focused first: a window the server has not shown yet takes no button, and SDL drops
    // a press that comes with the focus, as the click that only gives it.
    struct ClickThrough {
        ClickThrough() { SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1"); }
        ~ClickThrough() { SDL_ResetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH); }
    } clickThrough;
    const auto mapped = [&] {
        XWindowAttributes a{};
        return XGetWindowAttributes(other, xwindow, &a) && a.map_state == IsViewable &&
               (SDL_GetWindowFlags(shown) & SDL_WINDOW_INPUT_FOCUS) && SDL_GetMouseFocus() == shown;
    };
    for (int i = 0; i < 6000 && !mapped(); ++i) {
        loop.RunOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(mapped());

    // The pointer moved over the window first: SDL places a button where it last saw the pointer.
    const auto pointTo = [&](int x, int y) {
        XWarpPointer(other, 0, xwindow, 0, 0, 0, 0, x, y);
        XSync(other, False);
        int at[2] = {-1, -1};
        for (int i = 0; i < 6000 && (at[0] != x || at[1] != y); ++i) {
            loop.RunOnce();
            SDL_GetMouseState(&at[0], &at[1]);
            if (at[0] != x || at[1] != y) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return at[0] == x && at[1] == y;
    };
    ASSERT_TRUE(pointTo(100, 60));
    SendLeftButton(other, xwindow, true, 100, 60);
    ASSERT_TRUE(pollUntil(1));
    XUnmapWindow(other, xwindow);
    XSync(other, False);
    ASSERT_TRUE(pollUntil(2)) << "the held press outlived its window";
    XMapWindow(other, xwindow);
    XSync(other, False);
    // The focus back, as a window manager gives it to a window restored.
    for (int i = 0; i < 6000; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(other, xwindow, &a) && a.map_state == IsViewable) break;
        loop.RunOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    XSetInputFocus(other, xwindow, RevertToParent, CurrentTime);
    XSync(other, False);
    for (int i = 0; i < 6000 && !mapped(); ++i) {
        loop.RunOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(mapped());
    ASSERT_TRUE(pointTo(300, 200));
    SendLeftButton(other, xwindow, true, 300, 200);
    ASSERT_TRUE(pollUntil(3)) << "the press after the window came back touched nothing";
    SendLeftButton(other, xwindow, false, 300, 200);
    ASSERT_TRUE(pollUntil(4));
    const std::vector<std::string> want = {"began 100,60", "cancelled 100,60", "began 300,200", "ended 300,200"};
    EXPECT_EQ(hands.log, want);
    window.reset();
}

}  // namespace

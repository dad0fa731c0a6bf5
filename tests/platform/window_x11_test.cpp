// The desktop window on a real X server (Xvfb, started by the test): destroyed by another client.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <dlfcn.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/application.h"
#include "platform/window.h"
#include "platform/window_x11.h"
#include "tests/support/child_wait.h"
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
        // A server that never gets so far is given up after a minute, not waited for forever.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_Pid > 0 && got < sizeof buffer - 1 && (got == 0 || buffer[got - 1] != '\n')) {
            pollfd ready{fds[0], POLLIN, 0};
            if (poll(&ready, 1, 100) == 0) {
                if (std::chrono::steady_clock::now() > limit) break;
                continue;
            }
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
            int status = 0;
            znvtest::WaitChild(m_Pid, &status, std::chrono::seconds(60));
        }
    }
    const std::string& Display() const { return m_Display; }

private:
    pid_t m_Pid = -1;
    std::string m_Display;
};

// The program's display is the server's for the object's time, with no other video driver or
// Wayland display in the way; the program's other tests find it as they left it.
class OnDisplay {
public:
    explicit OnDisplay(const std::string& display) {
        const char* was = std::getenv("DISPLAY");
        m_Had = was != nullptr;
        m_Before = was ? was : "";
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
    }
    ~OnDisplay() { m_Had ? setenv("DISPLAY", m_Before.c_str(), 1) : unsetenv("DISPLAY"); }
    OnDisplay(const OnDisplay&) = delete;
    OnDisplay& operator=(const OnDisplay&) = delete;

private:
    bool m_Had = false;
    std::string m_Before;
};

// Another client destroys the window while the game draws into it: the program ends as when the
// window is closed, instead of Xlib ending the process from inside a draw.
TEST(DesktopWindowOnX, DestroyedFromOutsideEndsTheProgramAsAClose) {
    OwnXServer server;
    ZNV_REQUIRE_PROVIDED(!server.Display().empty(), "Xvfb");
    OnDisplay on(server.Display());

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

// A window shown leaves no memory that no one holds: SDL's video on X opens a link to the session
// bus, whose library keeps a block of its own until its shutdown, which SDL never calls. The client
// ends with its window shown, and the leak check of the sanitizer build found that block there
// ("1032 bytes leaked"): every drawn client of that build ended failing. The check runs with the
// suppressions the tests and the local runs read (tests/lsan_suppressions.txt).
TEST(DesktopWindowOnX, AShownWindowLeavesNoMemoryNoOneHolds) {
    OwnXServer server;
    ZNV_REQUIRE_PROVIDED(!server.Display().empty(), "Xvfb");
    OnDisplay on(server.Display());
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
#if defined(ZNV_LEAK_CHECKED)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the shown window left memory no one holds";
    // Mesa's driver, loaded for the window's renderer, stays loaded to the process's end, as in the
    // client (which ends with its window shown): unloaded with the window, what it allocated would
    // look lost at the exit's check.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so")) dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD);
            return 0;
        },
        nullptr);
#endif
    window.reset();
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

// The desktop window on a server of the test's own, without a window manager: the test's second
// connection does what a window manager and a hand would (maps, unmaps and focuses the window,
// moves the pointer, presses the left button), and the window's poll runs until the view heard it.
class DesktopTouchesOnX : public ::testing::Test {
protected:
    void SetUp() override {
        ZNV_REQUIRE_PROVIDED(!m_Server.Display().empty(), "Xvfb");
        m_OnDisplay.emplace(m_Server.Display());
        m_View.InitWithFrame({0, 0, 568, 320});
        m_View.SetHandler(&m_Hands);
#if defined(ZNV_LEAK_CHECKED)
        // SDL's video on X opens its session bus link, which it keeps until SDL itself quits.
        __lsan_disable();
        m_LeaksUnchecked = true;
#endif
        m_Window = plat::DesktopWindow::Open(m_View, m_Loop, plat::Settings());
        ASSERT_NE(m_Window, nullptr) << plat::DesktopWindow::LastError() << " on " << m_Server.Display();
        for (Uint32 id = 1; !m_Shown && id < 64; ++id) m_Shown = SDL_GetWindowFromID(id);
        ASSERT_NE(m_Shown, nullptr);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(m_Shown, &info)) << SDL_GetError();
        ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
        m_XWindow = info.info.x11.window;
        m_Other = XOpenDisplay(m_Server.Display().c_str());
        ASSERT_NE(m_Other, nullptr);
        ASSERT_TRUE(PollUntil([&] { return Viewable(); })) << "the window was never shown";
    }
    void TearDown() override {
        m_Window.reset();
        if (m_Other) XCloseDisplay(m_Other);
#if defined(ZNV_LEAK_CHECKED)
        if (m_LeaksUnchecked) __lsan_enable();
#endif
        m_OnDisplay.reset();
    }

    // The window's poll until `done` holds, bounded for a window that never gets there.
    template <class Done>
    bool PollUntil(Done done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            m_Loop.RunOnce();
            if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    bool Heard(size_t lines) {
        return PollUntil([&] { return m_Hands.log.size() >= lines; });
    }
    bool Viewable() {
        XWindowAttributes a{};
        return XGetWindowAttributes(m_Other, m_XWindow, &a) && a.map_state == IsViewable;
    }
    bool Focused() { return (SDL_GetWindowFlags(m_Shown) & SDL_WINDOW_INPUT_FOCUS) != 0; }
    void Focus(::Window to) {
        XSetInputFocus(m_Other, to, RevertToParent, CurrentTime);
        XSync(m_Other, False);
    }
    // The pointer moved over the window: SDL places a button where it last saw the pointer.
    bool PointTo(int x, int y) {
        XWarpPointer(m_Other, 0, m_XWindow, 0, 0, 0, 0, x, y);
        XSync(m_Other, False);
        return PollUntil([&] {
            int at[2] = {-1, -1};
            SDL_GetMouseState(&at[0], &at[1]);
            return at[0] == x && at[1] == y && SDL_GetMouseFocus() == m_Shown;
        });
    }
    // The left button pressed or released on the window, as the server hands it on.
    void LeftButton(bool press, int x, int y, bool sync = true) {
        XEvent e{};
        e.xbutton.type = press ? ButtonPress : ButtonRelease;
        e.xbutton.display = m_Other;
        e.xbutton.window = m_XWindow;
        e.xbutton.root = DefaultRootWindow(m_Other);
        e.xbutton.time = CurrentTime;
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.state = press ? 0 : Button1Mask;
        e.xbutton.button = Button1;
        e.xbutton.same_screen = True;
        XSendEvent(m_Other, m_XWindow, False, press ? ButtonPressMask : ButtonReleaseMask, &e);
        if (sync) XSync(m_Other, False);
    }

    OwnXServer m_Server;
    bool m_LeaksUnchecked = false;
    std::optional<OnDisplay> m_OnDisplay;
    plat::RunLoop m_Loop;
    plat::GameView m_View{2.0f};
    X11Touches m_Hands;
    std::unique_ptr<plat::DesktopWindow> m_Window;
    SDL_Window* m_Shown = nullptr;
    ::Window m_XWindow = 0;
    ::Display* m_Other = nullptr;
};

// A press held while the window is minimised (unmapped) never hears its release, which goes to
// whatever lies under the pointer: the touch is cancelled where the finger was, and once the window
// is back the next press is a touch again (SDL, still counting the button held, took it for a
// repeat of the first and said nothing of it).
TEST_F(DesktopTouchesOnX, APressHeldAsTheWindowIsUnmappedIsCancelledAndTheNextPressTouches) {
    Focus(m_XWindow);
    ASSERT_TRUE(PollUntil([&] { return Focused(); }));
    ASSERT_TRUE(PointTo(100, 60));
    LeftButton(true, 100, 60);
    ASSERT_TRUE(Heard(1));
    XUnmapWindow(m_Other, m_XWindow);
    XSync(m_Other, False);
    ASSERT_TRUE(Heard(2)) << "the held press outlived its window";
    XMapWindow(m_Other, m_XWindow);
    XSync(m_Other, False);
    ASSERT_TRUE(PollUntil([&] { return Viewable(); }));
    // The focus back, as a window manager gives it to a window restored.
    Focus(m_XWindow);
    ASSERT_TRUE(PollUntil([&] { return Focused(); }));
    ASSERT_TRUE(PointTo(300, 200));
    LeftButton(true, 300, 200);
    ASSERT_TRUE(Heard(3)) << "the press after the window came back touched nothing";
    LeftButton(false, 300, 200);
    ASSERT_TRUE(Heard(4));
    const std::vector<std::string> want = {"began 100,60", "cancelled 100,60", "began 300,200", "ended 300,200"};
    EXPECT_EQ(m_Hands.log, want);
}

// The click that brings the window to the front (its focus comes with the press, as a window
// manager gives it) is a tap like any other: SDL dropped it, and with two clients side by side
// every first tap in the other window did nothing.
TEST_F(DesktopTouchesOnX, TheClickThatFocusesTheWindowTouches) {
    Focus(DefaultRootWindow(m_Other));
    ASSERT_TRUE(PollUntil([&] { return !Focused(); }));
    ASSERT_TRUE(PointTo(200, 120));
    // The focus and the press reach the window together, and its poll takes both at once.
    XSetInputFocus(m_Other, m_XWindow, RevertToParent, CurrentTime);
    LeftButton(true, 200, 120, false);
    XSync(m_Other, False);
    ASSERT_TRUE(Heard(1)) << "the press that gave the focus touched nothing";
    LeftButton(false, 200, 120);
    ASSERT_TRUE(Heard(2));
    EXPECT_TRUE(Focused());
    EXPECT_EQ(m_Hands.log, (std::vector<std::string>{"began 200,120", "ended 200,120"}));
}

}  // namespace

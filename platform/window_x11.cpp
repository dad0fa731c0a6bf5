// Kept apart from the window itself: Xlib's headers define macros (None, Bool, Status) that would
// reach everything else the window includes.
#include "platform/window_x11.h"

#include <SDL2/SDL_syswm.h>

#include <atomic>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace plat {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

std::atomic<unsigned long> g_Watched{0};
std::atomic<Display*> g_Display{nullptr};
std::atomic<bool> g_Gone{false};
XErrorHandler g_Previous = nullptr;

// Any window failure on the watched window's connection: SDL asks after the window and its parent
// (some requests name neither), and that connection holds no other window of ours.
int OnXError(Display* display, XErrorEvent* e) {
    if (g_Watched.load(std::memory_order_acquire) != 0 && display == g_Display &&
        (e->error_code == BadWindow || e->error_code == BadDrawable)) {
        g_Gone.store(true, std::memory_order_release);
        return 0;
    }
    return g_Previous ? g_Previous(display, e) : 0;
}

}  // namespace

void WatchForOutsideDestroy(SDL_Window* window) {
    // A new window starts shown, whatever became of the last.
    g_Gone.store(false, std::memory_order_release);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    // Left in place once the window closes: SDL's video, as it ends, puts back the handler it found,
    // and the next window's video installs its own again.
    const XErrorHandler found = XSetErrorHandler(&OnXError);
    if (found != &OnXError) g_Previous = found;
    g_Display.store(info.info.x11.display, std::memory_order_release);
    g_Watched.store(info.info.x11.window, std::memory_order_release);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void NoteWindowSystemEvent(const SDL_SysWMmsg* msg) {
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return;
    const XEvent& e = msg->msg.x11.event;
    if (e.type == DestroyNotify && e.xdestroywindow.window == g_Watched.load(std::memory_order_acquire))
        g_Gone.store(true, std::memory_order_release);
}

bool DestroyedFromOutside() { return g_Gone.load(std::memory_order_acquire); }

void ForgetHeldButton(SDL_Window* window) {
    int x = 0, y = 0;
    if (!window || !(SDL_GetMouseState(&x, &y) & SDL_BUTTON_LMASK)) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    XEvent e{};
    e.xbutton.type = ButtonRelease;
    e.xbutton.display = display;
    e.xbutton.window = info.info.x11.window;
    e.xbutton.root = DefaultRootWindow(display);
    e.xbutton.time = CurrentTime;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.state = Button1Mask;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    XSendEvent(display, info.info.x11.window, False, ButtonReleaseMask, &e);
    XFlush(display);
}

void SyncWindowSystem() {
    if (Display* display = g_Display.load(std::memory_order_acquire)) XSync(display, False);
}

void SettleBeforeVideoQuits() {
    // SDL puts Xlib's own handler back as its video ends, before the display's last round trip:
    // the failures of the window's teardown are taken here, while ours is in place.
    SyncWindowSystem();
    g_Watched.store(0, std::memory_order_release);
    g_Display.store(nullptr, std::memory_order_release);
}

#else

void WatchForOutsideDestroy(SDL_Window*) {}
void NoteWindowSystemEvent(const SDL_SysWMmsg*) {}
bool DestroyedFromOutside() { return false; }
void ForgetHeldButton(SDL_Window*) {}
void SyncWindowSystem() {}
void SettleBeforeVideoQuits() {}

#endif

}  // namespace plat

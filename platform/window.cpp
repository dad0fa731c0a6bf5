// The SDL2 desktop window over the game view.
#include "platform/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/alert.h"
#include "platform/application.h"
#include "platform/picture_shrink.h"
#include "platform/window_x11.h"
#include "system/time.h"

namespace plat {

struct DesktopWindow::Impl {
    GameView* view = nullptr;
    RunLoop* loop = nullptr;
    RunLoop::Id source = 0;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int texW = 0, texH = 0;
    // A window smaller than the picture shows it shrunk by averaging: SDL's own scaling picks
    // single pixels, and a letter's thin stem fades or vanishes ("New role" read "New ro le").
    Frame shown;
    SDL_Texture* small = nullptr;
    int smallW = 0, smallH = 0;
    std::vector<uint8_t> shrunk;
    // The window's size as the events taken in so far tell it: a click queued before a resize was
    // made on the picture at the size before (SDL's own size is already the new one).
    int winW = 0, winH = 0;
    float scale = 1.0f;
    bool mouseDown = false;
    float touchX = 0, touchY = 0;  // where the finger was last given to the view, in view points
    bool sized = false;  // the window has its size: the person's, or the first frame's
    bool redraw = false;  // the window changed size or lost its picture: the last frame is shown again

    std::mutex mutex;  // guards pending (written on the presenting thread)
    Frame pending;
    bool hasPending = false;

    void Poll();
    void Show();
    void Present();
    // Where the game's picture stands in the window: scaled to fit with its aspect kept, bars at
    // the sides or above and below.
    SDL_FRect Picture() const;
    // Window pixels to view points, below the keyboard offset; false outside the picture (the
    // point is then moved onto its edge).
    bool ToView(int wx, int wy, float* x, float* y) const;
    // A view point in the window's own coordinates, as the mouse gives them.
    void ToWindow(float x, float y, int* wx, int* wy) const;
    void Touch(TouchPhase phase, int wx, int wy);
    // The system takes a held finger: the window lost the keyboard's focus or was hidden or
    // minimised. The release then goes to another window or nowhere, and the walk, drag or turn
    // the press began would go on under the bare pointer until the next click.
    void CancelTouch();
    void Key(const SDL_KeyboardEvent& key);
    void Resized(int ww, int wh);
};

SDL_FRect DesktopWindow::Impl::Picture() const {
    int ww = winW, wh = winH;
    if (ww <= 0 || wh <= 0) SDL_GetWindowSize(window, &ww, &wh);
    ww = ww > 0 ? ww : 1;
    wh = wh > 0 ? wh : 1;
    const Rect b = view->GetBounds();
    if (b.width <= 0 || b.height <= 0) return SDL_FRect{0, 0, static_cast<float>(ww), static_cast<float>(wh)};
    const float fit = std::min(static_cast<float>(ww) / b.width, static_cast<float>(wh) / b.height);
    const float w = b.width * fit, h = b.height * fit;
    return SDL_FRect{(static_cast<float>(ww) - w) / 2, (static_cast<float>(wh) - h) / 2, w, h};
}

void DesktopWindow::Impl::ToWindow(float x, float y, int* wx, int* wy) const {
    const Rect b = view->GetBounds();
    const SDL_FRect p = Picture();
    *wx = b.width > 0 ? static_cast<int>(std::lround(p.x + x * p.w / b.width)) : 0;
    *wy = b.height > 0 ? static_cast<int>(std::lround(p.y + (y - view->KeyboardOffset()) * p.h / b.height)) : 0;
}

bool DesktopWindow::Impl::ToView(int wx, int wy, float* x, float* y) const {
    const Rect b = view->GetBounds();
    const SDL_FRect p = Picture();
    const float u = (static_cast<float>(wx) - p.x) / p.w, v = (static_cast<float>(wy) - p.y) / p.h;
    const bool inside = u >= 0 && u < 1 && v >= 0 && v < 1;
    *x = b.width * std::min(std::max(u, 0.0f), 1.0f);
    *y = b.height * std::min(std::max(v, 0.0f), 1.0f) + view->KeyboardOffset();
    return inside;
}

void DesktopWindow::Impl::Touch(TouchPhase phase, int wx, int wy) {
    float x = 0, y = 0;
    ToView(wx, wy, &x, &y);
    touchX = x;
    touchY = y;
    view->InjectTouch(phase, 1, x, y);
}

void DesktopWindow::Impl::CancelTouch() {
    if (!mouseDown) return;
    mouseDown = false;
    // It ends where the finger last was: the pointer may be over another window by now.
    view->InjectTouch(TouchPhase::Cancelled, 1, touchX, touchY);
    // SDL still counts the button as held, and would swallow the next press as a repeat of it.
    ForgetHeldButton(window);
}

void DesktopWindow::Impl::Key(const SDL_KeyboardEvent& key) {
    switch (key.keysym.sym) {
    case SDLK_BACKSPACE:
        view->InjectDeleteBackward();
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        view->InjectReturnKey();
        break;
    case SDLK_TAB:
        // A device's hardware keyboard types Tab as a tab character; SDL gives it no text.
        view->InjectText("\t");
        break;
    case SDLK_ESCAPE:
        // The device keyboard's own hide key.
        view->ResignFirstResponder();
        break;
    // The editing keys by the UI's scan codes; each auto-repeat moves once more.
    case SDLK_LEFT:
        view->InjectEditKey(0xCB);
        break;
    case SDLK_RIGHT:
        view->InjectEditKey(0xCD);
        break;
    // A box of many lines moves its caret a line or a page.
    case SDLK_UP:
        view->InjectEditKey(0xC8);
        break;
    case SDLK_DOWN:
        view->InjectEditKey(0xD0);
        break;
    case SDLK_PAGEUP:
        view->InjectEditKey(0xC9);
        break;
    case SDLK_PAGEDOWN:
        view->InjectEditKey(0xD1);
        break;
    case SDLK_HOME:
        view->InjectEditKey(0xC7);
        break;
    case SDLK_END:
        view->InjectEditKey(0xCF);
        break;
    case SDLK_DELETE:
        view->InjectEditKey(0xD3);
        break;
    case SDLK_LSHIFT:
        view->InjectModifierKey(42, true);
        break;
    case SDLK_RSHIFT:
        view->InjectModifierKey(54, true);
        break;
    default:
        break;
    }
}

void DesktopWindow::Impl::Resized(int ww, int wh) {
    winW = ww;
    winH = wh;
    // The game keeps its display size, as a device's screen does: the picture scales into the
    // window instead, so no panel shrinks under text that keeps its size.
    sized = true;
    redraw = true;
}

void DesktopWindow::Impl::Poll() {
    if (DestroyedFromOutside()) {
        // Nothing can be shown any more: the program ends as when the window is closed.
        Application::Instance().Terminate();
        return;
    }
    // The frame handed over is shown before the events are taken. A present waits for the display
    // server, which a busy machine keeps for up to seconds; after the events it stood between a
    // tap and the game's frame that answers it, so the tap's change missed the render thread's
    // next frame and showed a whole frame after the tap's sound.
    Show();
    // Every event queued before this moment is taken in below.
    SNoteInputTaken();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            Application::Instance().Terminate();
            break;
        case SDL_WINDOWEVENT:
            // Before the background: the touch ends while the game still takes input.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_HIDDEN ||
                e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                CancelTouch();
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) Application::Instance().EnterBackground();
            else if (e.window.event == SDL_WINDOWEVENT_RESTORED) Application::Instance().EnterForeground();
            else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Resized(e.window.data1, e.window.data2);
            // A window shown again or uncovered lost what it showed: a resting game sends no new
            // frame for up to a second, so the last one is shown again at once.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                e.window.event == SDL_WINDOWEVENT_RESTORED)
                redraw = true;
            break;
        case SDL_MOUSEWHEEL: {
            int steps = e.wheel.y;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
            float x = 0, y = 0;
            if (ToView(e.wheel.mouseX, e.wheel.mouseY, &x, &y)) view->InjectWheel(x, y, steps);
            break;
        }
        case SDL_MOUSEBUTTONDOWN: {
            // A press on the bars beside the picture touches nothing.
            float x = 0, y = 0;
            if (e.button.button == SDL_BUTTON_LEFT && ToView(e.button.x, e.button.y, &x, &y)) {
                mouseDown = true;
                Touch(TouchPhase::Began, e.button.x, e.button.y);
            }
            break;
        }
        case SDL_MOUSEMOTION:
            if (mouseDown) Touch(TouchPhase::Moved, e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && mouseDown) {
                mouseDown = false;
                Touch(TouchPhase::Ended, e.button.x, e.button.y);
            }
            break;
        case SDL_TEXTINPUT:
            view->InjectText(e.text.text);
            break;
        case SDL_KEYDOWN:
            Key(e.key);
            break;
        case SDL_KEYUP:
            // Only Shift's release means anything: the other keys act as they go down.
            if (e.key.keysym.sym == SDLK_LSHIFT) view->InjectModifierKey(42, false);
            else if (e.key.keysym.sym == SDLK_RSHIFT) view->InjectModifierKey(54, false);
            break;
        case SDL_SYSWMEVENT:
            NoteWindowSystemEvent(e.syswm.msg);
            break;
        default:
            break;
        }
    }
    if (DestroyedFromOutside()) {
        Application::Instance().Terminate();
        return;
    }
    // A window resized, shown again or uncovered shows its last frame again at once.
    if (redraw && texture) Present();
}

void DesktopWindow::Impl::Show() {
    Frame f;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (hasPending) f = std::move(pending);
        hasPending = false;
    }
    if (f.width <= 0 || f.height <= 0) {
        // A resting game draws no new frame: the last one is shown again at the window's size.
        if (!redraw || !texture) return;
        Present();
        return;
    }
    if (!texture || texW != f.width || texH != f.height) {
        if (texture) SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, f.width, f.height);
        texW = f.width;
        texH = f.height;
        // Later frames follow the window's size, never the other way round.
        if (!sized) {
            winW = static_cast<int>(f.width * scale);
            winH = static_cast<int>(f.height * scale);
            SDL_SetWindowSize(window, winW, winH);
        }
        sized = true;
    }
    if (!texture) return;
    SDL_UpdateTexture(texture, nullptr, f.rgba.data(), f.width * 4);
    shown = std::move(f);
    Present();
}

void DesktopWindow::Impl::Present() {
    redraw = false;
    const Rect b = view->GetBounds();
    const SDL_FRect p = Picture();
    const float shift = b.height > 0 ? static_cast<float>(view->KeyboardOffset()) * p.h / b.height : 0;
    const SDL_Rect dst{static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y - shift)),
                       static_cast<int>(std::lround(p.w)), static_cast<int>(std::lround(p.h))};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_Texture* picture = texture;
    const bool shrinks = dst.w > 0 && dst.h > 0 && (dst.w < texW || dst.h < texH) && shown.width == texW &&
                         shown.height == texH && !shown.rgba.empty();
    if (shrinks) {
        if (!small || smallW != dst.w || smallH != dst.h) {
            if (small) SDL_DestroyTexture(small);
            small = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, dst.w, dst.h);
            smallW = dst.w;
            smallH = dst.h;
        }
        if (small) {
            ShrinkPicture(shown.rgba.data(), shown.width, shown.height, dst.w, dst.h, &shrunk);
            SDL_UpdateTexture(small, nullptr, shrunk.data(), dst.w * 4);
            picture = small;
        }
    }
    SDL_RenderCopy(renderer, picture, nullptr, &dst);
    SDL_RenderPresent(renderer);
}

namespace {

std::string g_LastWindowError;
DesktopWindow* g_pCurrent = nullptr;

// SDL's reason, kept before the subsystem goes.
std::unique_ptr<DesktopWindow> Failed(bool videoUp) {
    const char* error = SDL_GetError();
    g_LastWindowError = error && *error ? error : "no reason given";
    if (videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
}


}  // namespace

std::string DesktopWindow::LastError() { return g_LastWindowError; }

DesktopWindow* DesktopWindow::Current() { return g_pCurrent; }

void DesktopWindow::Touch(TouchPhase phase, uint64_t, float x, float y) {
    Impl& w = *m_Impl;
    SDL_Event e{};
    int wx = 0, wy = 0;
    w.ToWindow(x, y, &wx, &wy);
    if (phase == TouchPhase::Moved) {
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(w.window);
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = wx;
        e.motion.y = wy;
    } else {
        e.type = phase == TouchPhase::Began ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(w.window);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = phase == TouchPhase::Began ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = wx;
        e.button.y = wy;
    }
    SDL_PushEvent(&e);
}

void DesktopWindow::Text(const std::string& utf8) {
    Impl& w = *m_Impl;
    // An event holds 31 bytes: the text goes in pieces that end on a character's boundary.
    size_t at = 0;
    while (at < utf8.size()) {
        size_t n = std::min(utf8.size() - at, sizeof(SDL_TextInputEvent::text) - 1);
        while (at + n < utf8.size() && n > 0 && (static_cast<unsigned char>(utf8[at + n]) & 0xC0) == 0x80) --n;
        if (n == 0) break;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(w.window);
        std::memcpy(e.text.text, utf8.data() + at, n);
        SDL_PushEvent(&e);
        at += n;
    }
}

void DesktopWindow::Key(const std::string& name) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(m_Impl->window);
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = name == "return"      ? SDLK_RETURN
                       : name == "backspace" ? SDLK_BACKSPACE
                       : name == "tab"       ? SDLK_TAB
                                             : SDLK_ESCAPE;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
    SDL_PushEvent(&e);
}

void DesktopWindow::Resize(int pixelWidth, int pixelHeight) {
    Impl& w = *m_Impl;
    const int ww = static_cast<int>(pixelWidth * w.scale), wh = static_cast<int>(pixelHeight * w.scale);
    SDL_SetWindowSize(w.window, ww, wh);
    // What a window manager reports after the person's drag; a second report of one size is nothing.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(w.window);
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = ww;
    e.window.data2 = wh;
    SDL_PushEvent(&e);
}

void DesktopWindow::Wheel(float x, float y, int steps) {
    Impl& w = *m_Impl;
    int wx = 0, wy = 0;
    w.ToWindow(x, y, &wx, &wy);
    // The pointer goes there first, as a person's hand moves the mouse before turning the wheel.
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = SDL_GetWindowID(w.window);
    move.motion.x = wx;
    move.motion.y = wy;
    SDL_PushEvent(&move);
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = SDL_GetWindowID(w.window);
    e.wheel.y = steps;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = wx;
    e.wheel.mouseY = wy;
    SDL_PushEvent(&e);
}

namespace {
// "left" or "right": the window takes that half of the display, shrunk (its aspect kept) when it
// is wider, so that two clients stand side by side; anything else leaves it centred.
void PlaceOnSide(const std::string& side, int& x, int& y, int& w, int& h) {
    if (side != "left" && side != "right") return;
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(0, &area) != 0 && SDL_GetDisplayBounds(0, &area) != 0) return;
    const int half = area.w / 2;
    if (half <= 0 || w <= 0 || h <= 0) return;
    if (w > half) {
        h = static_cast<int>(static_cast<long long>(h) * half / w);
        w = half;
    }
    if (h > area.h && area.h > 0) {
        w = static_cast<int>(static_cast<long long>(w) * area.h / h);
        h = area.h;
    }
    x = area.x + (side == "left" ? 0 : half) + (half - w) / 2;
    y = area.y + (area.h - h) / 2;
}
}  // namespace

bool DesktopWindow::Wanted(const Settings& settings) { return settings.GetBool("ZNV_WINDOW", false); }

std::unique_ptr<DesktopWindow> DesktopWindow::Open(GameView& view, RunLoop& loop, const Settings& settings) {
    // A tap on the game's window while another has the focus is the finger's tap too: SDL drops the
    // click that brings its window to the front, so every first tap after the person worked in
    // another window (the other client's, beside it) did nothing.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Failed(false);
    // Without a display SDL falls back to drivers that show nothing; tests ask for them by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) && !(asked && *asked)) {
        SDL_SetError("no display to show a window on (SDL has only its %s driver)", driver);
        return Failed(true);
    }
    auto impl = std::make_unique<Impl>();
    impl->view = &view;
    impl->loop = &loop;
    // Checked as a double, before a float could overflow: a window from a twentieth of the
    // picture to eight times it.
    const double scale = settings.GetDouble("ZNV_WINDOW_SCALE", 1.0);
    impl->scale = scale > 0.05 && scale <= 8 ? static_cast<float>(scale) : 1.0f;
    Rect b = view.GetBounds();
    int w = static_cast<int>((b.width > 0 ? b.width * view.ScreenScale() : 1136) * impl->scale);
    int h = static_cast<int>((b.height > 0 ? b.height * view.ScreenScale() : 640) * impl->scale);
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    const int viewW = w, viewH = h;
    PlaceOnSide(settings.GetString("ZNV_WINDOW_SIDE", ""), x, y, w, h);
    impl->window = SDL_CreateWindow("znv", x, y, w, h, SDL_WINDOW_RESIZABLE);
    if (!impl->window) return Failed(true);
    // A window shrunk into its half has its size: the first frame must not grow it back over the
    // other half.
    impl->sized = w != viewW || h != viewH;
    SDL_GetWindowSize(impl->window, &impl->winW, &impl->winH);
    impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer) {
        SDL_DestroyWindow(impl->window);
        return Failed(true);
    }
    // After the renderer: making it can give the window a new X window.
    WatchForOutsideDestroy(impl->window);
    // SDL turns keys into text only while its text input is on, as it stands when the keys are
    // read: off while no box had the keyboard, the letters typed right after the click that gives
    // a box the keyboard were lost before the next poll could turn it on (a slow frame makes that
    // gap long). It stays on; the view drops text while no box has the keyboard.
    SDL_StartTextInput();
    Impl* raw = impl.get();
    if (settings.GetString("ZNV_INPUT_SCRIPT", "").empty() || settings.GetBool("ZNV_INPUT_THROUGH_WINDOW", false))
        view.SetKeyboardHeight(0);
    view.Layer().SetPresentListener([raw](const Frame& f) {
        std::lock_guard<std::mutex> lock(raw->mutex);
        raw->pending = f;
        raw->hasPending = true;
    });
    raw->source = loop.AddSource([raw] { raw->Poll(); });
    SDL_Window* win = raw->window;
    Alerts::Instance().SetPresenter([win](const AlertRequest& r, std::function<void(int)> answer) {
        std::vector<SDL_MessageBoxButtonData> buttons;
        for (size_t i = 0; i < r.buttons.size(); ++i)
            buttons.push_back(SDL_MessageBoxButtonData{0, static_cast<int>(i), r.buttons[i].c_str()});
        SDL_MessageBoxData data{SDL_MESSAGEBOX_INFORMATION, win, r.title.c_str(), r.message.c_str(),
                                static_cast<int>(buttons.size()), buttons.data(), nullptr};
        int hit = 0;
        if (SDL_ShowMessageBox(&data, &hit) != 0) hit = 0;
        answer(hit);
    });
    std::unique_ptr<DesktopWindow> window(new DesktopWindow(std::move(impl)));
    g_pCurrent = window.get();
    return window;
}

DesktopWindow::DesktopWindow(std::unique_ptr<Impl> impl) : m_Impl(std::move(impl)) {}

DesktopWindow::~DesktopWindow() {
    if (g_pCurrent == this) g_pCurrent = nullptr;
    Alerts::Instance().SetPresenter(nullptr);
    m_Impl->view->Layer().SetPresentListener(nullptr);
    m_Impl->loop->Cancel(m_Impl->source);
    if (m_Impl->texture) SDL_DestroyTexture(m_Impl->texture);
    if (m_Impl->small) SDL_DestroyTexture(m_Impl->small);
    SDL_DestroyRenderer(m_Impl->renderer);
    if (DestroyedFromOutside()) {
        // SDL hides a window it thinks shown before destroying it, and waits for the server to say
        // it is hidden, which a destroyed window never is. The server's notices of the destroy
        // tell SDL it is hidden; without them what is left of it goes with the process.
        SyncWindowSystem();
        SDL_PumpEvents();
        if (SDL_GetWindowFlags(m_Impl->window) & SDL_WINDOW_SHOWN) {
            SettleBeforeVideoQuits();
            return;
        }
    }
    SDL_DestroyWindow(m_Impl->window);
    SettleBeforeVideoQuits();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace plat

// Desktop window smoke test on SDL's dummy video driver (no display needed).
#include "platform/window.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/alert.h"
#include "platform/application.h"
#include "system/time.h"
#include "tests/support/provided.h"

namespace {

// What the window hands the game view, one line per call.
struct Hands : plat::GameViewHandler {
    std::vector<std::string> log;
    std::vector<plat::Touch> touches;
    // Called as each touch or wheel turn reaches the game, before it is handled.
    std::function<void()> onInput;
    void OnTouches(plat::TouchPhase phase, const std::vector<plat::Touch>& t) override {
        static const char* const names[] = {"began", "moved", "ended", "cancelled"};
        if (onInput) onInput();
        for (const plat::Touch& one : t) {
            log.push_back(std::string(names[static_cast<int>(phase)]) + " " + std::to_string(one.id) + " " +
                          std::to_string(one.px) + "," + std::to_string(one.py));
            touches.push_back(one);
        }
    }
    void OnInsertText(const std::string& text) override { log.push_back("text " + text); }
    void OnDeleteBackward() override { log.push_back("delete"); }
    void OnEditKey(int scanCode) override { log.push_back("edit key " + std::to_string(scanCode)); }
    void OnModifierKey(int scanCode, bool down) override {
        log.push_back("shift " + std::to_string(scanCode) + (down ? " down" : " up"));
    }
    void OnKeyboardWillShow(int h) override { log.push_back("keyboard up " + std::to_string(h)); }
    void OnKeyboardWillHide() override { log.push_back("keyboard down"); }
    void OnMouseWheel(const plat::Touch& at, int steps) override {
        if (onInput) onInput();
        log.push_back("wheel " + std::to_string(steps) + " at " + std::to_string(at.px) + "," + std::to_string(at.py));
    }
    void OnViewResized(int w, int h) override { log.push_back("resized " + std::to_string(w) + "x" + std::to_string(h)); }
};

// A window on SDL's dummy driver over a 568 x 320 point view at scale 2 (1136 x 640 pixels, the
// window's size), driven by events put on SDL's own queue.
class DesktopInput : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        view.InitWithFrame({0, 0, 568, 320});
        view.SetContentScaleFactor(2.0f);
        view.SetHandler(&hands);
    }
    bool Open(const plat::Settings& settings = plat::Settings()) {
        window = plat::DesktopWindow::Open(view, loop, settings);
        return window != nullptr;
    }
    // The opened window that draws through a renderer (the one the player sees).
    static SDL_Window* RenderedWindow() {
        for (Uint32 id = 1; id < 10000; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id))
                if (SDL_GetRenderer(w)) return w;
        return nullptr;
    }
    // Puts the events on the queue and lets the window's poll take them.
    void Push(std::vector<SDL_Event> events) {
        for (SDL_Event& e : events) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        loop.RunOnce();
    }
    static SDL_Event Button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event Motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    static SDL_Event Text(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, text, sizeof e.text.text - 1);
        return e;
    }
    static SDL_Event Key(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        return e;
    }
    static SDL_Event Window(Uint8 what, int a = 0, int b = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        e.window.data1 = a;
        e.window.data2 = b;
        return e;
    }

    plat::RunLoop loop;
    plat::GameView view{2.0f, 162};
    Hands hands;
    std::unique_ptr<plat::DesktopWindow> window;
};

// A desktop with no display: SDL's fallback shows nothing, so there is no window, and it says why.
TEST(DesktopWindow, NoDisplayNoWindow) {
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    plat::RunLoop loop;
    plat::GameView view(2.0f);
    view.InitWithFrame({0, 0, 568, 320});
    EXPECT_EQ(plat::DesktopWindow::Open(view, loop, plat::Settings()), nullptr);
    EXPECT_FALSE(plat::DesktopWindow::LastError().empty());
}

TEST_F(DesktopInput, TheLeftButtonIsOneFingerOtherButtonsAndFreeMovesAreNothing) {
    ZNV_REQUIRE_PROVIDED(Open(), "SDL's dummy video driver");
    Push({Motion(10, 10), Button(SDL_MOUSEBUTTONDOWN, 300, 200, SDL_BUTTON_RIGHT),
          Button(SDL_MOUSEBUTTONDOWN, 642, 234), Motion(700, 250), Button(SDL_MOUSEBUTTONUP, 701, 251),
          Motion(720, 260), Button(SDL_MOUSEBUTTONUP, 720, 260)});
    const std::vector<std::string> want = {"began 1 642,234", "moved 1 700,250", "ended 1 701,251"};
    EXPECT_EQ(hands.log, want);
    ASSERT_EQ(hands.touches.size(), 3u);
    EXPECT_FLOAT_EQ(hands.touches[0].x, 321.0f);
    EXPECT_FLOAT_EQ(hands.touches[0].y, 117.0f);
}

// A press held when the window loses the focus, is hidden or minimised is the system's to take:
// its release goes to another window or nowhere, so the touch is cancelled where the finger last
// was. The pointer's moves and the stray release after it touch nothing; the next press is a touch
// of its own. Each step is a poll of its own, as a hand's are.
TEST_F(DesktopInput, APressHeldWhenTheWindowLosesFocusOrHidesIsCancelledWhereTheFingerWas) {
    ZNV_REQUIRE_PROVIDED(Open(), "SDL's dummy video driver");
    const struct {
        const char* what;
        std::vector<Uint8> taken;  // what the window system tells, in one poll
        std::vector<Uint8> back;   // and once the person comes back
    } cases[] = {
        {"another window raised", {SDL_WINDOWEVENT_FOCUS_LOST}, {SDL_WINDOWEVENT_FOCUS_GAINED}},
        {"hidden", {SDL_WINDOWEVENT_HIDDEN}, {SDL_WINDOWEVENT_SHOWN}},
        {"minimised",
         {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_LOST},
         {SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_FOCUS_GAINED}},
    };
    for (const auto& c : cases) {
        hands.log.clear();
        Push({Button(SDL_MOUSEBUTTONDOWN, 642, 234)});
        Push({Motion(660, 240)});
        Push({Motion(700, 250)});
        std::vector<SDL_Event> taken, back;
        for (Uint8 e : c.taken) taken.push_back(Window(e));
        for (Uint8 e : c.back) back.push_back(Window(e));
        Push(taken);
        Push({Motion(900, 100)});
        Push(back);
        Push({Motion(400, 300)});
        Push({Button(SDL_MOUSEBUTTONUP, 400, 300)});
        Push({Motion(420, 310)});
        Push({Button(SDL_MOUSEBUTTONDOWN, 100, 100)});
        Push({Button(SDL_MOUSEBUTTONUP, 100, 100)});
        const std::vector<std::string> want = {"began 1 642,234", "moved 1 660,240", "moved 1 700,250",
                                               "cancelled 1 700,250", "began 1 100,100", "ended 1 100,100"};
        EXPECT_EQ(hands.log, want) << c.what;
    }
    // Without a finger down the focus comes and goes and nothing is touched.
    hands.log.clear();
    Push({Window(SDL_WINDOWEVENT_FOCUS_LOST)});
    Push({Window(SDL_WINDOWEVENT_FOCUS_GAINED), Motion(500, 300)});
    EXPECT_TRUE(hands.log.empty());
}

// The toolkit judges a held finger as far as input was taken in: each poll marks that moment
// before it hands on what was queued.
TEST_F(DesktopInput, APollMarksWhenInputWasTakenIn) {
    ZNV_REQUIRE_PROVIDED(Open(), "SDL's dummy video driver");
    SClearInputTaken();
    uint32_t taken = 0;
    ASSERT_FALSE(SGetInputTakenTime(&taken));
    const uint32_t before = SGetMilliSecondes();
    Push({Button(SDL_MOUSEBUTTONDOWN, 642, 234)});
    EXPECT_EQ(hands.log, std::vector<std::string>{"began 1 642,234"});
    ASSERT_TRUE(SGetInputTakenTime(&taken));
    EXPECT_GE(int32_t(taken - before), 0);
    EXPECT_GE(int32_t(SGetMilliSecondes() - taken), 0);
    SClearInputTaken();
}

TEST_F(DesktopInput, KeysTypeIntoTheFocusedBoxAndEscapeTakesTheKeyboardDown) {
    ZNV_REQUIRE_PROVIDED(Open(), "SDL's dummy video driver");
    EXPECT_EQ(view.KeyboardHeight(), 0) << "a desktop keyboard covers nothing";
    Push({Text("lost"), Key(SDLK_RETURN)});
    EXPECT_TRUE(hands.log.empty()) << "no box asked for the keyboard";

    view.BecomeFirstResponder(plat::KeyboardType::Default);
    loop.RunOnce();  // the window starts taking text
    Push({Text("h\xc3\xa9"), Key(SDLK_BACKSPACE), Text("llo"), Key(SDLK_RETURN), Key(SDLK_KP_ENTER), Key(SDLK_a),
          Key(SDLK_ESCAPE), Text("after")});
    const std::vector<std::string> want = {"keyboard up 0", "text h\xc3\xa9", "delete", "text llo", "text \n",
                                           "text \n", "keyboard down"};
    EXPECT_EQ(hands.log, want);
    EXPECT_FALSE(view.IsFirstResponder());
    EXPECT_EQ(view.KeyboardOffset(), 0);
}

// Tab is typed as a device's hardware keyboard types it, once a press, held or not.
TEST_F(DesktopInput, TabIsTypedAsATabCharacterWhileABoxHasTheKeyboard) {
    ZNV_REQUIRE_PROVIDED(Open(), "SDL's dummy video driver");
    Push({Key(SDLK_TAB)});
    EXPECT_TRUE(hands.log.empty()) << "no box asked for the keyboard";
    view.BecomeFirstResponder(plat::KeyboardType::Default);
    loop.RunOnce();
    SDL_Event up = Key(SDLK_TAB);
    up.type = SDL_KEYUP;
    Push({Key(SDLK_TAB)});
    Push({up});
    Push({Text("x")});
    const std::vector<std::string> want = {"keyboard up 0", "text \t", "text x"};
    EXPECT_EQ(hands.log, want);
}

// The arrows, the page keys, Home, End and Delete reach a box that has the keyboard as the UI's scan
// codes, once a press and once more at each auto-repeat; their release and other keys are nothing.
TEST_F(DesktopInput, EditingKeysReachTheBoxAsTheirScanCodes) {
    ZNV_REQUIRE_PROVIDED(Open(), "SDL's dummy video driver");
    Push({Key(SDLK_LEFT), Key(SDLK_DELETE)});
    EXPECT_TRUE(hands.log.empty()) << "no box asked for the keyboard";
    view.BecomeFirstResponder(plat::KeyboardType::Default);
    loop.RunOnce();
    hands.log.clear();
    const struct {
        SDL_Keycode key;
        const char* heard;
    } keys[] = {{SDLK_LEFT, "edit key 203"}, {SDLK_RIGHT, "edit key 205"}, {SDLK_HOME, "edit key 199"},
                {SDLK_END, "edit key 207"},  {SDLK_DELETE, "edit key 211"}, {SDLK_UP, "edit key 200"},
                {SDLK_DOWN, "edit key 208"}, {SDLK_PAGEUP, "edit key 201"}, {SDLK_PAGEDOWN, "edit key 209"}};
    for (const auto& k : keys) {
        hands.log.clear();
        SDL_Event repeat = Key(k.key), up = Key(k.key);
        repeat.key.repeat = 1;
        up.type = SDL_KEYUP;
        Push({Key(k.key)});
        Push({repeat});
        Push({up});
        EXPECT_EQ(hands.log, (std::vector<std::string>{k.heard, k.heard})) << k.heard;
    }
    hands.log.clear();
    Push({Key(SDLK_INSERT), Key(SDLK_F1)});
    EXPECT_TRUE(hands.log.empty());
}

// Shift reaches a box that has the keyboard as the UI's scan code, its press once however long it
// is held and its release in a poll of its own, so that the arrows between choose text. A release
// comes through also after the keyboard went down, or the UI would hold Shift for good; one whose
// press went nowhere is nothing.
TEST_F(DesktopInput, ShiftGoesDownAndUpAsItsScanCodeAndItsReleaseIsNeverKeptBack) {
    ZNV_REQUIRE_PROVIDED(Open(), "SDL's dummy video driver");
    auto up = [](SDL_Keycode key) {
        SDL_Event e = Key(key);
        e.type = SDL_KEYUP;
        return e;
    };
    auto repeat = [](SDL_Keycode key) {
        SDL_Event e = Key(key);
        e.key.repeat = 1;
        return e;
    };
    Push({Key(SDLK_LSHIFT)});
    Push({up(SDLK_LSHIFT)});
    EXPECT_TRUE(hands.log.empty()) << "no box asked for the keyboard";
    view.BecomeFirstResponder(plat::KeyboardType::Default);
    loop.RunOnce();
    const struct {
        const char* what;
        std::vector<std::vector<SDL_Event>> polls;
        std::vector<std::string> heard;
    } cases[] = {
        {"left Shift held over the arrows",
         {{Key(SDLK_LSHIFT)}, {repeat(SDLK_LSHIFT)}, {Key(SDLK_LEFT)}, {Key(SDLK_LEFT)}, {up(SDLK_LSHIFT)}, {Key(SDLK_LEFT)}},
         {"shift 42 down", "edit key 203", "edit key 203", "shift 42 up", "edit key 203"}},
        {"right Shift", {{Key(SDLK_RSHIFT)}, {Key(SDLK_END)}, {up(SDLK_RSHIFT)}},
         {"shift 54 down", "edit key 207", "shift 54 up"}},
        {"both, let go in the other order",
         {{Key(SDLK_LSHIFT)}, {Key(SDLK_RSHIFT)}, {up(SDLK_LSHIFT)}, {up(SDLK_RSHIFT)}},
         {"shift 42 down", "shift 54 down", "shift 42 up", "shift 54 up"}},
        {"a release whose press went nowhere", {{up(SDLK_RSHIFT)}, {up(SDLK_LSHIFT)}}, {}},
        {"held while the keyboard goes down", {{Key(SDLK_LSHIFT)}, {Key(SDLK_ESCAPE)}, {up(SDLK_LSHIFT)}},
         {"shift 42 down", "keyboard down", "shift 42 up"}},
    };
    for (const auto& c : cases) {
        hands.log.clear();
        for (const std::vector<SDL_Event>& poll : c.polls) Push(poll);
        EXPECT_EQ(hands.log, c.heard) << c.what;
    }
}

// A click gives a box the keyboard (the UI asks for it at the touch's end, as the game does) and
// the person types at once: the letters queued behind the click reach the box, also after a box
// had the keyboard and let it go, whose end once turned SDL's text off until a poll later.
TEST_F(DesktopInput, LettersTypedRightAfterTheClickThatGivesABoxTheKeyboardReachIt) {
    struct AsksOnRelease : Hands {
        plat::GameView* view = nullptr;
        void OnTouches(plat::TouchPhase phase, const std::vector<plat::Touch>& t) override {
            Hands::OnTouches(phase, t);
            if (phase == plat::TouchPhase::Ended) view->BecomeFirstResponder(plat::KeyboardType::Default);
        }
    } asks;
    asks.view = &view;
    view.SetHandler(&asks);
    ZNV_REQUIRE_PROVIDED(Open(), "SDL's dummy video driver");
    view.BecomeFirstResponder(plat::KeyboardType::Default);
    loop.RunOnce();
    view.ResignFirstResponder();
    loop.RunOnce();
    // SDL reads the keys a person types into text as its text input stands when it reads them.
    EXPECT_TRUE(SDL_IsTextInputActive()) << "keys typed now would give no text";
    Push({Button(SDL_MOUSEBUTTONDOWN, 300, 200)});
    asks.log.clear();
    // The release and the letters in one poll, as a busy machine takes them.
    SDL_Event release = Button(SDL_MOUSEBUTTONUP, 300, 200), letters = Text("hi");
    SDL_PushEvent(&release);
    SDL_PushEvent(&letters);
    loop.RunOnce();
    const std::vector<std::string> want = {"ended 1 300,200", "keyboard up 0", "text hi"};
    EXPECT_EQ(asks.log, want);
}

TEST_F(DesktopInput, AnInputScriptKeepsTheDevicesKeyboardHeight) {
    plat::Settings settings;
    settings.Set("ZNV_INPUT_SCRIPT", "session.input");
    ZNV_REQUIRE_PROVIDED(Open(settings), "SDL's dummy video driver");
    EXPECT_EQ(view.KeyboardHeight(), 162);
}

TEST_F(DesktopInput, TheWheelTurnsAtThePointer) {
    ZNV_REQUIRE_PROVIDED(Open(), "SDL's dummy video driver");
    SDL_Event up{}, down{}, still{};
    up.type = down.type = still.type = SDL_MOUSEWHEEL;
    up.wheel.y = 2;
    up.wheel.mouseX = 100;
    up.wheel.mouseY = 50;
    down.wheel.y = 1;
    down.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    down.wheel.mouseX = 1135;
    down.wheel.mouseY = 639;
    still.wheel.x = 3;
    Push({up, down, still});
    const std::vector<std::string> want = {"wheel 2 at 100,50", "wheel -1 at 1135,639"};
    EXPECT_EQ(hands.log, want);
}

// The game keeps its display size in a resized window: its picture fits the window with its
// aspect kept, and a click lands on the picture where it was made; the bars take nothing.
TEST_F(DesktopInput, AResizedWindowScalesThePictureAndTouchesMapBackOntoIt) {
    ZNV_REQUIRE_PROVIDED(Open(), "SDL's dummy video driver");
    const struct {
        const char* name;
        int w, h;            // the window
        int x, y;            // a click on the picture
        const char* began;   // where the view takes it, in pixels
        int barX, barY;      // a click on a bar (-1: none)
    } cases[] = {
        {"narrower: bars above and below", 568, 640, 284, 220, "began 1 568,120", 284, 100},
        {"wider: bars at the sides", 2272, 640, 1210, 234, "began 1 642,234", 300, 234},
        {"the same aspect, smaller", 960, 540, 480, 270, "began 1 568,320", -1, -1},
    };
    for (const auto& c : cases) {
        hands.log.clear();
        // The size a window manager gives, and its report once more: the second changes nothing.
        window->Resize(c.w, c.h);
        Push({Window(SDL_WINDOWEVENT_SIZE_CHANGED, c.w, c.h)});
        EXPECT_FLOAT_EQ(view.GetBounds().width, 568.0f) << c.name;
        EXPECT_FLOAT_EQ(view.GetBounds().height, 320.0f) << c.name;
        EXPECT_EQ(view.Layer().PixelWidth(), 1136) << c.name;
        std::vector<SDL_Event> clicks;
        if (c.barX >= 0) {
            clicks.push_back(Button(SDL_MOUSEBUTTONDOWN, c.barX, c.barY));
            clicks.push_back(Button(SDL_MOUSEBUTTONUP, c.barX, c.barY));
        }
        clicks.push_back(Button(SDL_MOUSEBUTTONDOWN, c.x, c.y));
        clicks.push_back(Button(SDL_MOUSEBUTTONUP, c.x, c.y));
        Push(clicks);
        ASSERT_EQ(hands.log.size(), 2u) << c.name;
        EXPECT_EQ(hands.log[0], c.began) << c.name;
    }
    // A drag that leaves the picture stays on its edge.
    hands.log.clear();
    window->Resize(568, 640);
    Push({Button(SDL_MOUSEBUTTONDOWN, 284, 220), Motion(284, 600), Button(SDL_MOUSEBUTTONUP, 700, 600)});
    EXPECT_EQ(hands.log, (std::vector<std::string>{"began 1 568,120", "moved 1 568,640", "ended 1 1136,640"}));
}

// A click made just before the window was resized lands where it was made: SDL already holds the
// new size when the poll takes the click in, ahead of the resize's report.
TEST_F(DesktopInput, AClickQueuedBeforeAResizeLandsWhereItWasMade) {
    ZNV_REQUIRE_PROVIDED(Open(), "SDL's dummy video driver");
    SDL_Event down = Button(SDL_MOUSEBUTTONDOWN, 100, 100), up = Button(SDL_MOUSEBUTTONUP, 100, 100);
    ASSERT_EQ(SDL_PushEvent(&down), 1);
    ASSERT_EQ(SDL_PushEvent(&up), 1);
    window->Resize(568, 320);
    loop.RunOnce();
    ASSERT_EQ(hands.log.size(), 2u);
    EXPECT_EQ(hands.log[0], "began 1 100,100");
    // After the report, clicks map onto the smaller picture.
    hands.log.clear();
    Push({Button(SDL_MOUSEBUTTONDOWN, 100, 100), Button(SDL_MOUSEBUTTONUP, 100, 100)});
    ASSERT_EQ(hands.log.size(), 2u);
    EXPECT_EQ(hands.log[0], "began 1 200,200");
}

// An input script played through the window: its finger, text, keys and resize come back from
// SDL's queue as the person's would, at the points the script named.
TEST_F(DesktopInput, WhatTheWindowPostsComesBackThroughItsQueue) {
    ZNV_REQUIRE_PROVIDED(Open(), "SDL's dummy video driver");
    EXPECT_EQ(plat::DesktopWindow::Current(), window.get());
    window->Touch(plat::TouchPhase::Began, 5, 321, 117);
    window->Touch(plat::TouchPhase::Moved, 5, 330, 120);
    window->Touch(plat::TouchPhase::Ended, 5, 330, 120);
    view.BecomeFirstResponder(plat::KeyboardType::Default);
    window->Text("hello world, typed into the chat box at once");
    window->Key("backspace");
    window->Key("return");
    window->Key("escape");
    loop.RunOnce();
    // The window takes its new size at once: the events before it were taken at the old one; the
    // game keeps its size, and the script's points land where they did on the scaled picture.
    window->Resize(568, 640);
    loop.RunOnce();
    window->Touch(plat::TouchPhase::Began, 6, 321, 117);
    window->Touch(plat::TouchPhase::Ended, 6, 321, 117);
    loop.RunOnce();
    const std::vector<std::string> want = {
        "keyboard up 0", "began 1 642,234", "moved 1 660,240", "ended 1 660,240",
        "text hello world, typed into the cha", "text t box at once", "delete", "text \n", "keyboard down",
        "began 1 642,234", "ended 1 642,234"};
    EXPECT_EQ(hands.log, want);
    window.reset();
    EXPECT_EQ(plat::DesktopWindow::Current(), nullptr);
}

TEST_F(DesktopInput, ClosingTheWindowEndsTheApplication) {
    ZNV_REQUIRE_PROVIDED(Open(), "SDL's dummy video driver");
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push({quit});
    EXPECT_TRUE(plat::Application::Instance().IsTerminated());
}

TEST(DesktopWindow, OffUnlessAskedFor) {
    plat::Settings s;
    EXPECT_FALSE(plat::DesktopWindow::Wanted(s));
    s.Set("ZNV_WINDOW", "1");
    EXPECT_TRUE(plat::DesktopWindow::Wanted(s));
}

// Two clients' windows open side by side, each in its half of the display and shrunk to fit it
// with the picture's aspect, and stay so once the game's first frame, at its display size, is
// shown in them; without a side the window is centred at the view's size.
TEST_F(DesktopInput, TwoWindowsOpenSideBySide) {
    SDL_Rect left{}, right{}, area{};
    for (const char* side : {"left", "right", ""}) {
        plat::Settings s;
        s.Set("ZNV_WINDOW_SIDE", side);
        ASSERT_TRUE(Open(s)) << plat::DesktopWindow::LastError();
        // The one open window: ids grow with every window made.
        SDL_Window* w = nullptr;
        for (Uint32 id = 1; !w && id < 64; ++id) w = SDL_GetWindowFromID(id);
        ASSERT_NE(w, nullptr);
        SDL_Rect r{};
        SDL_GetWindowPosition(w, &r.x, &r.y);
        SDL_GetWindowSize(w, &r.w, &r.h);
        ASSERT_EQ(SDL_GetDisplayBounds(0, &area), 0) << SDL_GetError();
        plat::Frame f;
        f.width = 1136;
        f.height = 640;
        f.rgba.assign(size_t(f.width) * f.height * 4, 255);
        view.Layer().Deliver(f);
        loop.RunOnce();
        SDL_Rect shown{};
        SDL_GetWindowSize(w, &shown.w, &shown.h);
        EXPECT_EQ(shown.w, r.w) << side;
        EXPECT_EQ(shown.h, r.h) << side;
        if (std::strcmp(side, "left") == 0) left = r;
        else if (std::strcmp(side, "right") == 0) right = r;
        else EXPECT_EQ(r.w, 1136);
        window.reset();
    }
    EXPECT_LE(left.x + left.w, right.x);
    EXPECT_GE(left.x, area.x);
    EXPECT_LE(right.x + right.w, area.x + area.w);
    EXPECT_EQ(left.w, right.w);
    EXPECT_NEAR(left.w * 640, left.h * 1136, 1136);
}

// In a window smaller than the picture, a letter's thin stem shows at its weight wherever it falls
// (SDL's own scaling picks single pixels: a stem of two pixels faded to a trace or vanished).
TEST_F(DesktopInput, ASmallerWindowShowsThinStemsAtTheirWeight) {
    ZNV_REQUIRE_PROVIDED(Open(), "SDL's dummy video driver");
    SDL_Window* shown = RenderedWindow();
    ZNV_REQUIRE_PROVIDED(shown != nullptr, "the window's renderer");
    window->Resize(480, 270);
    Push({Window(SDL_WINDOWEVENT_SIZE_CHANGED, 480, 270)});
    // Stems two pixels wide, a pixel further right each, down the picture's rows of 40.
    plat::Frame f;
    f.width = 1136;
    f.height = 640;
    f.rgba.assign(size_t(1136) * 640 * 4, 0);
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 1136; ++x) {
            const int phase = y / 40;
            const bool stem = x % 64 == phase || x % 64 == phase + 1;
            for (int c = 0; c < 3; ++c) f.rgba[(size_t(y) * 1136 + x) * 4 + c] = stem ? 255 : 0;
            f.rgba[(size_t(y) * 1136 + x) * 4 + 3] = 255;
        }
    view.Layer().Deliver(f);
    loop.RunOnce();
    std::vector<uint32_t> pixels(480 * 270);
    ASSERT_EQ(SDL_RenderReadPixels(SDL_GetRenderer(shown), nullptr, SDL_PIXELFORMAT_ABGR8888, pixels.data(), 480 * 4), 0)
        << SDL_GetError();
    // Each band of rows: every stem's brightest window pixel in it.
    for (int band = 0; band < 16; ++band) {
        const int y = (band * 40 + 20) * 270 / 640;
        int faintest = 255;
        for (int stem = 1; stem < 16; ++stem) {
            int brightest = 0;
            for (int x = (stem * 64 - 8) * 480 / 1136; x < (stem * 64 + 24) * 480 / 1136; ++x)
                brightest = std::max(brightest, int(pixels[size_t(y) * 480 + x] & 0xFF));
            faintest = std::min(faintest, brightest);
        }
        EXPECT_GE(faintest, 100) << "stems falling " << band << " pixels into their step";
    }
}

// A window hidden and shown again, or uncovered, has lost its picture; the game, resting, sends
// no new frame, so the window shows its last one again as soon as it hears of it.
TEST_F(DesktopInput, AWindowShownAgainOrUncoveredShowsItsLastFrameAtOnce) {
    ZNV_REQUIRE_PROVIDED(Open(), "SDL's dummy video driver");
    SDL_Window* shown = RenderedWindow();
    ZNV_REQUIRE_PROVIDED(shown != nullptr, "the window's renderer");
    SDL_Renderer* r = SDL_GetRenderer(shown);
    plat::Frame f;
    f.width = 1136;
    f.height = 640;
    f.rgba.assign(size_t(1136) * 640 * 4, 0);
    for (size_t i = 0; i < f.rgba.size(); i += 4) {
        f.rgba[i + 1] = 200;  // green
        f.rgba[i + 3] = 255;
    }
    view.Layer().Deliver(f);
    loop.RunOnce();
    const auto middle = [r] {
        uint32_t px = 0;
        const SDL_Rect at{568, 320, 1, 1};
        EXPECT_EQ(SDL_RenderReadPixels(r, &at, SDL_PIXELFORMAT_ABGR8888, &px, 4), 0) << SDL_GetError();
        return (px >> 8) & 0xFF;
    };
    ASSERT_EQ(middle(), 200u);
    const struct {
        const char* what;
        std::vector<Uint8> events;
    } cases[] = {{"hidden and shown", {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN}},
                 {"covered and uncovered", {SDL_WINDOWEVENT_EXPOSED}},
                 {"minimised and restored", {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED}}};
    for (const auto& c : cases) {
        // What the display shows of the window is gone.
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        ASSERT_EQ(middle(), 0u);
        std::vector<SDL_Event> events;
        for (Uint8 e : c.events) events.push_back(Window(e));
        Push(events);
        EXPECT_EQ(middle(), 200u) << c.what;
    }
}

// A frame the render thread handed over and a hand's input waiting at one poll: the frame is
// shown first. Its present waits for the display server, which a busy machine keeps for up to
// seconds; shown after the input, it stood between a tap and the game's frame that answers it, and
// the tap's change missed the render thread's next frame (the Bag's picture came a whole frame
// after its sound). Each input is a poll of its own, as a hand's are.
TEST_F(DesktopInput, AFrameHandedOverIsShownBeforeTheInputWaitingWithItReachesTheGame) {
    ZNV_REQUIRE_PROVIDED(Open(), "SDL's dummy video driver");
    SDL_Window* shown = RenderedWindow();
    ZNV_REQUIRE_PROVIDED(shown != nullptr, "the window's renderer");
    SDL_Renderer* r = SDL_GetRenderer(shown);
    // The green of the window's middle pixel, as the window shows it.
    const auto middle = [r] {
        uint32_t px = 0;
        const SDL_Rect at{568, 320, 1, 1};
        EXPECT_EQ(SDL_RenderReadPixels(r, &at, SDL_PIXELFORMAT_ABGR8888, &px, 4), 0) << SDL_GetError();
        return (px >> 8) & 0xFF;
    };
    std::vector<uint32_t> seen;  // the middle's green as each input reached the game
    hands.onInput = [&] { seen.push_back(middle()); };
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    wheel.wheel.mouseX = 568;
    wheel.wheel.mouseY = 320;
    const struct {
        const char* what;
        std::vector<SDL_Event> input;
    } cases[] = {{"a press", {Button(SDL_MOUSEBUTTONDOWN, 568, 320)}},
                 {"the held finger moved", {Motion(580, 330)}},
                 {"its release", {Button(SDL_MOUSEBUTTONUP, 580, 330)}},
                 {"a turn of the wheel", {wheel}}};
    uint32_t green = 20;
    for (const auto& c : cases) {
        green += 40;
        plat::Frame f;
        f.width = 1136;
        f.height = 640;
        f.rgba.assign(size_t(1136) * 640 * 4, 0);
        for (size_t i = 0; i < f.rgba.size(); i += 4) {
            f.rgba[i + 1] = static_cast<uint8_t>(green);
            f.rgba[i + 3] = 255;
        }
        view.Layer().Deliver(f);
        seen.clear();
        Push(c.input);
        EXPECT_EQ(seen, std::vector<uint32_t>{green}) << c.what;
        EXPECT_EQ(middle(), green) << c.what;
    }
    hands.onInput = nullptr;
}

TEST(DesktopWindow, OpensOnTheDummyDriverAndShowsFrames) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    plat::RunLoop loop;
    plat::GameView view(2.0f);
    view.InitWithFrame({0, 0, 568, 320});
    auto window = plat::DesktopWindow::Open(view, loop, plat::Settings());
    ZNV_REQUIRE_PROVIDED(window != nullptr, "SDL's dummy video driver");
    plat::Frame f;
    f.width = 4;
    f.height = 2;
    f.rgba.assign(4 * 2 * 4, 255);
    view.Layer().Deliver(f);
    EXPECT_EQ(loop.RunOnce(), 0);  // the window's poll source shows the frame; sources are not counted
    window.reset();
    // Closing the window hands alerts back to the policy.
    plat::Alerts::Instance().Reset();
    EXPECT_EQ(plat::ModalAlert({"T", "", {"OK"}}, loop), 0);
}

}  // namespace

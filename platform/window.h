// The optional desktop window: shows presented frames and turns mouse and keys into input.
#pragma once

#include <memory>
#include <string>

#include "platform/input_script.h"
#include "platform/run_loop.h"
#include "platform/settings.h"
#include "platform/view.h"

namespace plat {

// Opened only when asked for (setting ZNV_WINDOW=1); headless is the default and what CI
// uses. The window shows the frames presented on the game view's layer (moved up by the
// view's keyboard offset), stretched over the window. The left mouse button is one finger
// (touch id 1, pressed, moved and released in view points); the wheel turns at the pointer.
// While the view is first responder, typed text goes to InjectText, Backspace to
// InjectDeleteBackward, Return to the Return key, Tab types a tab character (as a device's
// hardware keyboard does) and Escape takes the keyboard down. A desktop
// keyboard covers nothing: the view's keyboard height becomes 0, so the picture never moves
// (unless an input script plays straight into the view, which keeps the device's height: setting
// ZNV_INPUT_SCRIPT without ZNV_INPUT_THROUGH_WINDOW). The person
// resizes the window: the game keeps its display size, as a device's screen does, and its
// picture scales into the window with its aspect kept (black bars beside it); the pointer is
// mapped back onto the picture, and a press on the bars touches nothing. A press still held when
// the window loses the focus, is hidden or is minimised is cancelled where the finger last was, as
// a device's system cancels the touches it takes: its release goes elsewhere. The click that brings
// the window to the front touches as any other does. Closing the window terminates the
// application; minimising sends it to the background and restoring brings it back. Alerts are
// shown as message boxes while the window exists. Setting ZNV_WINDOW_SCALE (1.0; above 0.05 and
// at most 8, else 1) scales the window against the view's pixel size; ZNV_WINDOW_SIDE ("left" or
// "right") opens it in that half of the display, shrunk to fit it, where two clients play side by
// side. Main thread only.
class DesktopWindow : public InputTarget {
public:
    static bool Wanted(const Settings& settings = Settings::Process());
    // Null when SDL cannot open a window (no display); LastError then says why.
    static std::unique_ptr<DesktopWindow> Open(GameView& view, RunLoop& loop = RunLoop::Main(),
                                               const Settings& settings = Settings::Process());
    static std::string LastError();
    // The open window, or null.
    static DesktopWindow* Current();
    ~DesktopWindow() override;

    // InputTarget: events on SDL's queue as the mouse and the keyboard make them (the left
    // button, text typed, keys), and the window's new size as the person's resize gives it; the
    // window's poll takes them at the main loop's next pass.
    void Touch(TouchPhase phase, uint64_t id, float x, float y) override;
    void Text(const std::string& utf8) override;
    void Key(const std::string& name) override;
    void Resize(int pixelWidth, int pixelHeight) override;
    void Wheel(float x, float y, int steps) override;
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

private:
    struct Impl;
    explicit DesktopWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_Impl;
};

}  // namespace plat

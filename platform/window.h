// The optional desktop window: shows presented frames and turns mouse and keys into input.
#pragma once

#include <memory>

#include "platform/run_loop.h"
#include "platform/settings.h"
#include "platform/view.h"

namespace plat {

// Opened only when asked for (setting ZNV_WINDOW=1); headless is the default and what CI
// uses. The window shows the frames presented on the game view's layer (moved up by the
// view's keyboard offset), turns the left mouse button into one touch (id 1) in view points,
// typed text into InjectText, Backspace into InjectDeleteBackward and Return into the Return
// key while the view is first responder; closing the window terminates the application;
// minimising sends it to the background and restoring brings it back. Alerts are shown as
// message boxes while the window exists. Setting ZNV_WINDOW_SCALE (1.0) scales the window
// against the frame's pixel size. Main thread only.
class DesktopWindow {
public:
    static bool Wanted(const Settings& settings = Settings::Process());
    // Null when SDL cannot open a window (no display); the app then runs headless.
    static std::unique_ptr<DesktopWindow> Open(GameView& view, RunLoop& loop = RunLoop::Main(),
                                               const Settings& settings = Settings::Process());
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

private:
    struct Impl;
    explicit DesktopWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_Impl;
};

}  // namespace plat

// Logging and window lookups shared by the look model's sources.
#pragma once

#include "zgui/ZGUIString.h"

namespace ZGUI {

class Window;

// Through the UI system's log, only while the system exists.
void themeLog(const String& message);

// The window itself for an empty suffix, else the window named after it plus the suffix
// (the window manager logs a miss).
Window* themeTargetWindow(const Window& wnd, const String& suffix);

}  // namespace ZGUI

// Logging and window lookups shared by the look model's sources.
#pragma once

#include "zgui/string.h"

namespace ZGUI {

class Window;
class Image;
struct ImageHashId;

// Through the UI system's log, only while the system exists.
void themeLog(const String& message);

// The window itself for an empty suffix, else the window named after it plus the suffix
// (the window manager logs a miss).
Window* themeTargetWindow(const Window& wnd, const String& suffix);

// The image an image reference names, or null when its imageset or image is not loaded.
const Image* themeResolveImage(const ImageHashId& id);
// "set:<imageset> image:<image>", or the empty text for no image.
String themeImageToText(const Image* image);

}  // namespace ZGUI

// Small helpers the toolkit's sources share.
#pragma once

#include <cstdio>

#include "zgui/renderer.h"
#include "zgui/string.h"
#include "zgui/system.h"

namespace ZGUI {

class Imageset;

namespace ToolkitShared {

// Through the UI system's log, only while the system exists.
inline void logMessage(const String& message)
{
    if (System* system = System::getSingletonPtr()) system->logEvent(message);
}

// Whether a pixmap font maps glyphs from the imageset (one log line when so): the imageset and its
// images stay while it does.
bool heldByPixmapFonts(const Imageset& set);

inline String decimal(long long value)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%lld", value);
    return String(buf);
}

inline bool isElement(const String& element, const char* name) { return element.compare(name) == 0; }

inline Renderer* systemRenderer()
{
    System* sys = System::getSingletonPtr();
    return sys ? sys->getRenderer() : nullptr;
}

// The renderer's display, or 0 × 0 without a system or renderer.
inline Size displaySize()
{
    Renderer* renderer = systemRenderer();
    return renderer ? renderer->getDisplaySize() : Size(0, 0);
}

inline const String& emptyString()
{
    static const String empty;
    return empty;
}

}  // namespace ToolkitShared
}  // namespace ZGUI

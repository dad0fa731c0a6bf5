// Small helpers the toolkit's sources share.
#pragma once

#include <cstdio>

#include "zgui/renderer.h"
#include "zgui/string.h"
#include "zgui/system.h"

namespace ZGUI {
namespace ToolkitShared {

// Through the UI system's log, only while the system exists.
inline void logMessage(const String& message)
{
    if (System* system = System::getSingletonPtr()) system->logEvent(message);
}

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

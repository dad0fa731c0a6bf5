// The window renderer module of the standard look renderers: one registerer per renderer class,
// each adding the renderer's factory under its "Theme/" type name when asked. The game's own
// module derives from it and appends its renderers after these.
#pragma once

#include "zgui/window_renderer.h"

namespace ZGUI {

class ThemeWRModule : public WindowRendererModule {
public:
    // The 25 standard registerers, "Theme/Button" first and "Theme/Tree" last.
    ThemeWRModule();
    // Deletes every registerer still listed; a derived module that deletes its own first sets
    // their entries to null. The factories stay with the manager.
    ~ThemeWRModule() override;

    ThemeWRModule(const ThemeWRModule&) = delete;
    ThemeWRModule& operator=(const ThemeWRModule&) = delete;

    static const uint StandardRendererCount = 25;
};

}  // namespace ZGUI

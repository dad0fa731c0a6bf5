// SFalModule: the game's window-renderer module. It registers the toolkit's standard "Theme/"
// renderers and, after them, the "Theme/" renderers of the game window types, one registerer each,
// appended in its constructor. Main thread only.
#pragma once

#include "zgui/theme/theme_wr_module.h"

namespace ZGUI {

class SFalModule : public ThemeWRModule {
public:
    // Made on first use; the UI manager hands it to the toolkit system.
    static SFalModule& Instance();

    SFalModule();
    ~SFalModule() override = default;
};

}  // namespace ZGUI

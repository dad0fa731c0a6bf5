// The script face of the UI system, the window and layout-data managers and the window's
// animation members where it differs from the native members: the System's inline reads, its
// name form of the default tooltip, the package's own system-key test, the window registry walk,
// the stream type of layout writing and the do-nothing moving-around pivot.
#pragma once

#include <ostream>

#include "bindings/ui/zgui/window_glue.h"
#include "bindings/ui/zgui/zgui_iterators.h"
#include "zgui/coord_converter.h"
#include "zgui/elements/tooltip.h"
#include "zgui/property_helper.h"
#include "zgui/sound_player.h"
#include "zgui/system.h"
#include "zgui/window.h"
#include "zgui/window_data_manager.h"
#include "zgui/window_manager.h"

namespace ZGUI {

// The stream that layout writing takes; scripts cannot make one.
typedef std::ostream OutStream;

// System

// The System's own size: a script that changes it changes the System's value, without its event.
inline Size& zguiLua_getMultiClickToleranceAreaSize(System* self)
{
    return const_cast<Size&>(self->getMultiClickToleranceAreaSize());
}
inline bool zguiLua_System_isSystemKeyDown(const System* self, int key)
{
    return (self->getSystemKeys() & static_cast<uint>(key)) != 0;
}
// The name the System gives the default tooltip it creates from a window type.
extern const char* const kSystemTooltipName;
// Both forms first destroy a default tooltip that the name form created.
void zguiLua_setDefaultTooltip(System* self, Tooltip* tooltip);
// An empty or unknown type, or one that makes no tooltip, leaves no default tooltip.
void zguiLua_setDefaultTooltip(System* self, const String& type);

// WindowManager

inline WindowIterator zguiLua_getWindowIterator(const WindowManager*) { return WindowIterator(); }

// Window

inline void zguiLua_setMovingAroundPivot(Window* self, float x, float y) { self->setMovingAroundPivot(Vector2(x, y)); }

}  // namespace ZGUI

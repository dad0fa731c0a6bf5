// The window glue that needs more than an inline call: the protected raise, the tree dump and
// the references a freed window takes along.
#include "bindings/ui/zgui/window_glue.h"

#include <algorithm>
#include <fstream>

#include "script/tolua_custom.h"

namespace ZGUI {

namespace {

// Reaches the protected raise of any window.
struct WindowRaiser : Window {
    static bool raise(Window& w, bool clicked) { return (w.*(&WindowRaiser::moveToFront_impl))(clicked); }
};

// A dump deeper than this only adds tabs; a script number must not size the indentation.
const unsigned kMaxTreeDepth = 64;

}  // namespace

void zguiLua_forgetReference(lua_State* L, const void* object, const char* type) { znv_tolua_forget(L, object, type); }

namespace {

void forgetBoth(lua_State* L, const void* object, const char* type, const char* const_type)
{
    zguiLua_forgetReference(L, object, type);
    zguiLua_forgetReference(L, object, const_type);
}

}  // namespace

void zguiLua_moveToFront(Window* self, bool clicked) { WindowRaiser::raise(*self, clicked); }

void zguiLua_GetWindowTree(const Window* self, unsigned int depth)
{
    std::ofstream out("WindowTree.xml", std::ios::out | std::ios::app);
    if (out) self->GetWindowTree(out, std::min(depth, kMaxTreeDepth));
}

void zguiLua_dropWindowReferences(lua_State* L, const Window* window)
{
    if (!L || !window) return;
    forgetBoth(L, window, "ZGUI::Window", "const ZGUI::Window");
    forgetBoth(L, &window->getArea(), "ZGUI::URect", "const ZGUI::URect");
    // The area's members a script reads from it (its min corner and that corner's members are
    // the position's own).
    forgetBoth(L, &window->getArea().d_max, "ZGUI::UVector2", "const ZGUI::UVector2");
    forgetBoth(L, &window->getArea().d_max.d_x, "ZGUI::UDim", "const ZGUI::UDim");
    forgetBoth(L, &window->getArea().d_max.d_y, "ZGUI::UDim", "const ZGUI::UDim");
    forgetBoth(L, &window->getPosition(), "ZGUI::UVector2", "const ZGUI::UVector2");
    forgetBoth(L, &window->getXPosition(), "ZGUI::UDim", "const ZGUI::UDim");
    forgetBoth(L, &window->getYPosition(), "ZGUI::UDim", "const ZGUI::UDim");
    forgetBoth(L, &window->getRotation(), "ZGUI::Vector3", "const ZGUI::Vector3");
}

}  // namespace ZGUI

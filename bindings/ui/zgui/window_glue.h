// The script face of event sets, connections and windows where it differs from the native
// members: script subscriptions, the connection handle, const forms of tree walks, the number
// forms of the area setters, the cursor constants, and the references a dying window takes along.
#pragma once

#include <lua.hpp>

#include "bindings/ui/lua_script_module.h"
#include "bindings/ui/zgui/zgui_iterators.h"
#include "zgui/event_set.h"
#include "zgui/imageset_manager.h"
#include "zgui/mouse_cursor.h"
#include "zgui/window.h"
#include "zgui/elements/drag_container.h"
#include "zgui/elements/tooltip.h"

namespace ZGUI {

// The handle a subscription gives a script: one reference to the bound slot.
typedef Event::Connection EventConnection;

// Event sets and connections

// The handler, then the self value and the error handler when given, are the values on top of
// the stack; the positions only say which of them are there.
inline EventConnection zguiLua_LuaFunctorSubscribeEvent(EventSet* self, lua_State* L, int id, int handler,
                                                        int self_value, int error_handler)
{
    return LuaFunctor::LuaFunctorSubscribeEvent(self, id, handler, self_value, error_handler, L);
}

inline EventIterator zguiLua_getEventIterator(const EventSet* self) { return EventIterator(*self); }

inline bool zguiLua_connected(const EventConnection* self) { return self->isValid() && (*self)->connected(); }
inline void zguiLua_disconnect(EventConnection* self)
{
    if (self->isValid()) (*self)->disconnect();
}

// Window: identity, state and tree

inline Window* zguiLua_getActiveChild(const Window* self) { return const_cast<Window*>(self)->getActiveChild(); }
inline const Window* zguiLua_getRootWindow(const Window* self)
{
    return const_cast<Window*>(self)->getRootWindow();
}
inline Window* zguiLua_getRootWindow(Window* self) { return self->getRootWindow(); }
void zguiLua_moveToFront(Window* self, bool clicked = false);
// Windows are never written out as layout XML from a script.
inline bool zguiLua_isWritingXMLAllowed(const Window*) { return false; }
inline void zguiLua_setWritingXMLAllowed(Window*, bool) {}
// Appends the subtree's dump to "WindowTree.xml" in the current folder.
void zguiLua_GetWindowTree(const Window* self, unsigned int depth);

// Window: text, tooltips and input

inline Tooltip* zguiLua_getTooltip(const Window* self) { return dynamic_cast<Tooltip*>(self->getTooltip()); }
// Only the two cursor constants: any other number leaves the cursor as it is.
inline void zguiLua_setMouseCursor(Window* self, int cursor)
{
    if (cursor == BlankMouseCursor || cursor == DefaultMouseCursor)
        self->setMouseCursor(MouseCursorKind(cursor));
}
inline void zguiLua_setMouseCursor(Window* self, const Image* image) { self->setMouseCursor(image); }
inline void zguiLua_setMouseCursor(Window* self, const String& imageset, const String& image)
{
    self->setMouseCursor(imageset, image);
}

// Window: area

inline void zguiLua_setPosition(Window* self, const UVector2& position) { self->setPosition(position); }
inline void zguiLua_setPosition(Window* self, float xs, float xo, float ys, float yo)
{
    self->setPosition(UVector2(UDim(xs, xo), UDim(ys, yo)));
}
inline void zguiLua_setXPosition(Window* self, const UDim& x) { self->setXPosition(x); }
inline void zguiLua_setXPosition(Window* self, float scale, float offset) { self->setXPosition(UDim(scale, offset)); }
inline void zguiLua_setYPosition(Window* self, const UDim& y) { self->setYPosition(y); }
inline void zguiLua_setYPosition(Window* self, float scale, float offset) { self->setYPosition(UDim(scale, offset)); }
inline void zguiLua_setWidth(Window* self, const UDim& width) { self->setWidth(width); }
inline void zguiLua_setWidth(Window* self, float scale, float offset) { self->setWidth(UDim(scale, offset)); }
inline void zguiLua_setHeight(Window* self, const UDim& height) { self->setHeight(height); }
inline void zguiLua_setHeight(Window* self, float scale, float offset) { self->setHeight(UDim(scale, offset)); }
inline Vector2 zguiLua_getAbsoluteSize(const Window* self)
{
    return Vector2(self->getAbsoluteWidth(), self->getAbsoluteHeight());
}
inline void zguiLua_setAbsolutePosition(Window* self, float x, float y) { self->setAbsolutePosition(Vector2(x, y)); }

// Clears the userdata that the type's box table holds for the object, and the entry: a later call
// through it raises the self error, and tolua++ pushes a fresh userdata for a new object at that
// address.
void zguiLua_forgetReference(lua_State* L, const void* object, const char* type);

// A freed window's userdata, and those of the members that getArea, getPosition, getXPosition,
// getYPosition and getRotation hand out, stop pointing at it: a later call raises the self error.
void zguiLua_dropWindowReferences(lua_State* L, const Window* window);

}  // namespace ZGUI

// Members of the value types that the toolkit classes lack: the copies into a target and the
// number forms of the unified rectangle's setters.
#pragma once

#include "zgui/u_dim.h"

namespace ZGUI {

inline void zguiLua_copyUDim(const UDim* self, UDim& target) { target = *self; }
inline void zguiLua_copyUVector2(const UVector2* self, UVector2& target) { target = *self; }
inline void zguiLua_copyURect(const URect* self, URect& target) { target = *self; }

inline void zguiLua_setPosition(URect* self, float xs, float xo, float ys, float yo)
{
    self->setPosition(UVector2(UDim(xs, xo), UDim(ys, yo)));
}
inline void zguiLua_setSize(URect* self, float xs, float xo, float ys, float yo)
{
    self->setSize(UVector2(UDim(xs, xo), UDim(ys, yo)));
}
inline void zguiLua_setWidth(URect* self, float scale, float offset) { self->setWidth(UDim(scale, offset)); }
inline void zguiLua_setHeight(URect* self, float scale, float offset) { self->setHeight(UDim(scale, offset)); }

}  // namespace ZGUI

// The script face of the standard widgets: the headers their member packages read, the item
// factories, the tree item's members whose script form differs from the native one, and the
// references a freed item takes along.
#pragma once

#include <lua.hpp>

#include "zgui/colour.h"
#include "zgui/elements/button_base.h"
#include "zgui/elements/checkbox.h"
#include "zgui/elements/combobox.h"
#include "zgui/elements/editbox.h"
#include "zgui/elements/listbox.h"
#include "zgui/elements/listbox_item.h"
#include "zgui/elements/progress_bar.h"
#include "zgui/elements/scrollbar.h"
#include "zgui/elements/tree.h"
#include "zgui/elements/tree_item.h"

namespace ZGUI {

class STableItem;
class STableLine;

// Items

// Lua never owns the item: a list it joins destroys it when it leaves with its auto-delete flag set.
inline ListboxTextItem* zguiLua_createListboxTextItem(const char* text, unsigned int id, void* data, bool disabled,
                                                     bool auto_delete)
{
    return new ListboxTextItem(text, id, data, disabled, auto_delete);
}

// Tree items come from the game's own creators; the script factory makes none.
inline TreeItem* zguiLua_createTreeItem(const char*, unsigned int, void*, bool, bool) { return nullptr; }

// The number form is an ARGB value used on all four corners.
inline void zguiLua_setTextColours(TreeItem* self, unsigned int argb) { self->setTextColours(colour(argb)); }
inline void zguiLua_setTextColours(TreeItem* self, colour col) { self->setTextColours(col); }
inline void zguiLua_setTextColours(TreeItem* self, colour top_left, colour top_right, colour bottom_left,
                                   colour bottom_right)
{
    self->setTextColours(top_left, top_right, bottom_left, bottom_right);
}
// A script hands the owner as any window; the item and its descendants take it.
inline void zguiLua_setOwnerWindow(TreeItem* self, const Window* owner)
{
    self->setOwnerWindow(const_cast<Window*>(owner));
}
// The item's own rectangle: a script that changes it changes the item.
inline Rect& zguiLua_getButtonLocation(TreeItem* self) { return const_cast<Rect&>(self->getButtonLocation()); }

// A freed item's userdata, and those of its text, tooltip text and button rectangle, stop
// pointing at it: a later call raises the self error.
void zguiLua_dropItemReferences(lua_State* L, const ListboxItem* item);
void zguiLua_dropItemReferences(lua_State* L, const TreeItem* item);
// The same for the game table's items of every kind and its lines.
void zguiLua_dropItemReferences(lua_State* L, const STableItem* item);
void zguiLua_dropItemReferences(lua_State* L, const STableLine* line);

}  // namespace ZGUI

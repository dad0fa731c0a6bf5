// The references a freed list, tree or table item (or table line) takes along.
#include "bindings/ui/zgui/widget_glue.h"

#include "bindings/ui/zgui/window_glue.h"

namespace ZGUI {

namespace {

// Cuts the script references to a list, tree or table item that is going away. Each
// zguiLua_dropItemReferences overload lists the addresses a script may hold for its kind, and this
// helper forgets each one under both the plain and the const type name, because entries are kept
// per type. The overloads read members through the item's getters, so they must run while it is
// still alive.
void forgetItemField(lua_State* L, const void* object, const char* type, const char* const_type)
{
    zguiLua_forgetReference(L, object, type);
    zguiLua_forgetReference(L, object, const_type);
}

}  // namespace

void zguiLua_dropItemReferences(lua_State* L, const ListboxItem* item)
{
    if (!L || !item) return;
    forgetItemField(L, item, "ZGUI::ListboxItem", "const ZGUI::ListboxItem");
    forgetItemField(L, &item->getText(), "ZGUI::String", "const ZGUI::String");
    forgetItemField(L, &item->getTooltipText(), "ZGUI::String", "const ZGUI::String");
}

void zguiLua_dropItemReferences(lua_State* L, const TreeItem* item)
{
    if (!L || !item) return;
    forgetItemField(L, item, "ZGUI::TreeItem", "const ZGUI::TreeItem");
    // The cast can change the address when the base does not sit at the start of the item.
    forgetItemField(L, static_cast<const TreeData*>(item), "ZGUI::TreeData", "const ZGUI::TreeData");
    forgetItemField(L, &item->getText(), "ZGUI::String", "const ZGUI::String");
    forgetItemField(L, &item->getTooltipText(), "ZGUI::String", "const ZGUI::String");
    forgetItemField(L, &item->getButtonLocation(), "ZGUI::Rect", "const ZGUI::Rect");
}

void zguiLua_dropItemReferences(lua_State* L, const STableItem* item)
{
    if (!L || !item) return;
    // Every item kind shares the base's cache.
    forgetItemField(L, item, "ZGUI::STableItem", "const ZGUI::STableItem");
}

void zguiLua_dropItemReferences(lua_State* L, const STableLine* line)
{
    if (!L || !line) return;
    // Clears only the line itself; its items need their own calls.
    forgetItemField(L, line, "ZGUI::STableLine", "const ZGUI::STableLine");
}

}  // namespace ZGUI

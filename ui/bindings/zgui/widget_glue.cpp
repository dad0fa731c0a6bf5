// The references a freed list or tree item takes along.
#include "ui/bindings/zgui/widget_glue.h"

#include <string>

#include "ui/bindings/zgui/window_glue.h"

namespace ZGUI {

namespace {

// References are kept by type name, so one object can be known under both its plain and its const
// name; both have to go.
void forgetBoth(lua_State* L, const void* object, const char* type)
{
    zguiLua_forgetReference(L, object, type);
    zguiLua_forgetReference(L, object, (std::string("const ") + type).c_str());
}

}  // namespace

// Must run while the item is still alive, because the addresses of its texts are read from it.
void zguiLua_dropItemReferences(lua_State* L, const ListboxItem* item)
{
    if (!L || !item) return;
    forgetBoth(L, item, "ZGUI::ListboxItem");
    forgetBoth(L, &item->getText(), "ZGUI::String");
    forgetBoth(L, &item->getTooltipText(), "ZGUI::String");
}

void zguiLua_dropItemReferences(lua_State* L, const TreeItem* item)
{
    if (!L || !item) return;
    forgetBoth(L, item, "ZGUI::TreeItem");
    // The cast comes before the pointer turns into void, because a base part can lie at a
    // different address than the item.
    forgetBoth(L, static_cast<const TreeData*>(item), "ZGUI::TreeData");
    forgetBoth(L, &item->getText(), "ZGUI::String");
    forgetBoth(L, &item->getTooltipText(), "ZGUI::String");
    forgetBoth(L, &item->getButtonLocation(), "ZGUI::Rect");
}

}  // namespace ZGUI

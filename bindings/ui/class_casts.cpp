// Casts between the UI's bound classes by the objects' C++ types. Each known class carries how
// its object becomes the root of its family and how the root becomes it, so that a cast finds
// the real object whatever class the script saw it as.
#include "bindings/ui/class_casts.h"

#include <cstring>

#include "script/tolua_custom.h"
#include "ui/gameui/widgets/anim_window.h"
#include "ui/gameui/widgets/animate.h"
#include "ui/gameui/widgets/blend_window.h"
#include "ui/gameui/widgets/center_aligned_text_item.h"
#include "ui/gameui/widgets/combo_box.h"
#include "ui/gameui/widgets/container_window.h"
#include "ui/gameui/widgets/date.h"
#include "ui/gameui/widgets/edit_box.h"
#include "ui/gameui/widgets/game_object.h"
#include "ui/gameui/widgets/lable.h"
#include "ui/gameui/widgets/loop_scroll_window.h"
#include "ui/gameui/widgets/multi_line_editor.h"
#include "ui/gameui/widgets/multi_progress_bar.h"
#include "ui/gameui/widgets/path_window.h"
#include "ui/gameui/widgets/progress_bar.h"
#include "ui/gameui/widgets/push_button.h"
#include "ui/gameui/widgets/switch_button.h"
#include "ui/gameui/widgets/table.h"
#include "ui/gameui/widgets/table_item.h"
#include "ui/gameui/widgets/tooltip.h"
#include "ui/gameui/widgets/tree.h"
#include "ui/gameui/widgets/video.h"
#include "zgui/event_args.h"
#include "zgui/widgets.h"

namespace {

using namespace ZGUI;

// One row of the cast table. A cast between two classes goes up through the source's toRoot and
// down through the target's fromRoot, so each class needs only its own two functions and not one
// for every pair.
struct CastClass {
    const char* name;    // without "ZGUI::"
    // Compared by address only. Two rows may be combined only when their tags are equal, since the
    // void pointer between the two steps means a Root of that family.
    const void* family;  // the root's tag
    // Expects a pointer that really is an object of the class; nothing can be checked through a
    // void pointer.
    void* (*toRoot)(void*);
    void* (*fromRoot)(void*);  // null when the root is no object of the class
};

// Each Root gets its own instantiation and so its own static variable, whose address serves as the
// family's identity. The value 0 is never read.
template <class Root>
const void* familyTag()
{
    static const char tag = 0;
    return &tag;
}

// Builds the row for T in the family of Root. The lambdas capture nothing, which lets them become
// plain function pointers. Root must have virtual functions for the dynamic_cast to compile.
template <class Root, class T>
CastClass cls(const char* name)
{
    // The pointer is first given back its type T and only then converted to Root. Going straight
    // from void to Root would skip the address shift that a base class may need under multiple
    // inheritance.
    return CastClass{name, familyTag<Root>(),
                     [](void* p) -> void* { return static_cast<Root*>(static_cast<T*>(p)); },
                     [](void* r) -> void* { return dynamic_cast<T*>(static_cast<Root*>(r)); }};
}

// A class missing here can't take part in a cast, as source or as target. Names must be unique,
// since the search stops at the first match, and the Root given must be a base of the class or the
// class itself.
const CastClass kClasses[] = {
    cls<Window, Window>("Window"),
    cls<Window, GUISheet>("GUISheet"),
    cls<Window, ButtonBase>("ButtonBase"),
    cls<Window, Checkbox>("Checkbox"),
    cls<Window, PushButton>("PushButton"),
    cls<Window, RadioButton>("RadioButton"),
    cls<Window, Scrollbar>("Scrollbar"),
    cls<Window, ProgressBar>("ProgressBar"),
    cls<Window, Editbox>("Editbox"),
    cls<Window, Listbox>("Listbox"),
    cls<Window, ComboDropList>("ComboDropList"),
    cls<Window, Combobox>("Combobox"),
    cls<Window, Tree>("Tree"),
    cls<Window, Tooltip>("Tooltip"),
    cls<Window, DragContainer>("DragContainer"),
    cls<Window, SAnimWindow>("SAnimWindow"),
    cls<Window, SAnimate>("SAnimate"),
    cls<Window, SBlendWindow>("SBlendWindow"),
    cls<Window, SComboBox>("SComboBox"),
    cls<Window, SDate>("SDate"),
    cls<Window, SEditBox>("SEditBox"),
    cls<Window, SMultiLineEditor>("SMultiLineEditor"),
    cls<Window, SLable>("SLable"),
    cls<Window, SGameObject>("SGameObject"),
    cls<Window, SProgressBar>("SProgressBar"),
    cls<Window, SMultiProgressBar>("SMultiProgressBar"),
    cls<Window, SPushButton>("SPushButton"),
    cls<Window, STable>("STable"),
    cls<Window, STooltip>("STooltip"),
    cls<Window, STree>("STree"),
    cls<Window, STabButton>("STabButton"),
    cls<Window, SVideo>("SVideo"),
    cls<Window, SContainerPage>("SContainerPage"),
    cls<Window, SContainerWindow>("SContainerWindow"),
    cls<Window, SContainerWindowEx>("SContainerWindowEx"),
    cls<Window, SLoopScrollWindow>("SLoopScrollWindow"),
    cls<Window, SPathWindow>("SPathWindow"),
    cls<Window, SSwitchButton>("SSwitchButton"),

    cls<EventArgs, EventArgs>("EventArgs"),
    cls<EventArgs, MouseCursorEventArgs>("MouseCursorEventArgs"),
    cls<EventArgs, WindowEventArgs>("WindowEventArgs"),
    cls<EventArgs, ActivationEventArgs>("ActivationEventArgs"),
    cls<EventArgs, HeaderSequenceEventArgs>("HeaderSequenceEventArgs"),
    cls<EventArgs, MouseEventArgs>("MouseEventArgs"),
    cls<EventArgs, KeyEventArgs>("KeyEventArgs"),
    cls<EventArgs, DragDropEventArgs>("DragDropEventArgs"),
    cls<EventArgs, TreeEventArgs>("TreeEventArgs"),
    cls<EventArgs, TimerEventArgs>("TimerEventArgs"),
    cls<EventArgs, JoystickEventArgs>("JoystickEventArgs"),
    cls<EventArgs, JoystickPOVDirectionEventArgs>("JoystickPOVDirectionEventArgs"),
    cls<EventArgs, JoystickAxisEventArgs>("JoystickAxisEventArgs"),
    cls<EventArgs, TouchEventArgs>("TouchEventArgs"),

    cls<ListboxItem, ListboxItem>("ListboxItem"),
    cls<ListboxItem, ListboxTextItem>("ListboxTextItem"),
    cls<ListboxItem, SComboBoxItem>("SComboBoxItem"),
    cls<ListboxItem, SCenterAlignedTextItem>("SCenterAlignedTextItem"),

    cls<TreeItem, TreeItem>("TreeItem"),
    cls<TreeItem, STreeItemBase>("STreeItemBase"),
    cls<TreeItem, STreeItem>("STreeItem"),
    cls<TreeItem, SMultiColumnItem>("SMultiColumnItem"),
    cls<TreeItem, SLayoutTreeItem>("SLayoutTreeItem"),
    cls<TreeItem, SCenterAlignedTreeItem>("SCenterAlignedTreeItem"),

    cls<STableItem, STableItem>("STableItem"),
    cls<STableItem, STableTextItemBase>("STableTextItemBase"),
    cls<STableItem, STableTextItem>("STableTextItem"),
    cls<STableItem, STableImageItem>("STableImageItem"),
    cls<STableItem, STableLayoutItem>("STableLayoutItem"),
    cls<STableItem, STableWindowItem>("STableWindowItem"),
};

// Turns a script type name into its row, or null when the name is null, lacks the "ZGUI::" prefix
// or isn't in the table.
const CastClass* find(const char* type)
{
    if (!type) return nullptr;
    // Both prefixes are 6 characters long, and const must go first: "const ZGUI::Tree" becomes
    // "ZGUI::Tree" and then "Tree", which is what the table holds.
    if (std::strncmp(type, "const ", 6) == 0) type += 6;
    if (std::strncmp(type, "ZGUI::", 6) != 0) return nullptr;
    type += 6;
    for (const CastClass& c : kClasses)
        if (std::strcmp(c.name, type) == 0) return &c;
    return nullptr;
}

// Returns -1 when the target class is unknown, 0 when the cast is refused and 1 when it succeeds.
// out is written only in the last case, so callers must look at the result first.
int checkCast(void* value, const char* from, const char* to, void** out)
{
    const CastClass* target = find(to);
    if (!target) return -1;
    // A light userdata or an object of another kind cannot be told apart from garbage.
    const CastClass* source = find(from);
    // This must come before any pointer is touched: a TreeItem read as a Window would make the
    // dynamic_cast work on the wrong kind of object. A cast from "ZGUI::TreeItem" to
    // "ZGUI::Window" therefore ends here with 0.
    if (!source || source->family != target->family) return 0;
    // An STree that the script holds as "ZGUI::Window" goes up to Window and comes down as STree.
    // The address may differ from value, so the caller has to use the one in out.
    void* object = target->fromRoot(source->toRoot(value));
    // Also covers a null value, which stays null through both steps.
    if (!object) return 0;
    *out = object;
    return 1;
}

}  // namespace

void zguiLua_addClassCasts(lua_State* L) { znv_tolua_addcastcheck(L, &checkCast); }

// Gives the table's names, without "ZGUI::", as an array that ends with a null pointer. The array
// is static and shared by all calls, so the caller must not free it.
const char* const* zguiLua_castClassNames()
{
    // The extra element is never filled and stays null as the end mark. The size follows the
    // table, so a new row needs no change here.
    static const char* s_Names[sizeof(kClasses) / sizeof(kClasses[0]) + 1] = {};
    // The first entry doubles as the sign that the array is filled, so later calls skip the
    // copying.
    if (!s_Names[0])
        for (size_t i = 0; i < sizeof(kClasses) / sizeof(kClasses[0]); ++i) s_Names[i] = kClasses[i].name;
    return s_Names;
}

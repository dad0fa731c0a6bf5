// Registration of the GameUI package: its type names, the modules GameUI, SLayout and ZGUI with
// their constants and class shells (bases and collectors), then the generated member packages,
// which fill the shells. Registering again on the same state keeps every entry, base and boxed
// object already there.
#include "bindings/ui/game_ui_packages.h"

#include <lua.hpp>
#include <tolua++.h>

#include <string>

#include "bindings/ui/class_casts.h"
#include "bindings/ui/zgui/class_lookup.h"
#include "zgui/vector.h"
#include "zgui/colour.h"

namespace {

// Builds the Lua side of the game UI from constant tables: type names, nested modules, class
// tables and numbers. tolua_GameUI_open drives it, and each open function pushes a module, runs
// the small helpers over the tables and pops the module again. The helpers take no target
// argument; they write into whatever table tolua has open on the Lua stack, so begin and end calls
// must stay paired. Type names come before classes, classes before the member packages, and the
// lookup cache last.
struct Constant {
    const char* name;
    // Kept as lua_Number so that one table type can hold both -1 and 4294967295, which a 32-bit
    // int could not.
    lua_Number value;
};

// Lua class name, type name and base type name ("" for none).
struct ClassShell {
    // The key in the module open at the time, so it need be unique only there: SContainerWindow
    // appears under GameUI and under ZGUI with two different types.
    const char* name;
    // The metatable name. It has to be spelled exactly as in kTypes, because tolua_usertype
    // creates the metatable from that list and tolua_cclass only looks it up.
    const char* type;
    // Also a metatable name, so it carries the "ZGUI::" prefix where the type has one.
    const char* base;
};

// Holds every type and base named by the shell tables, including "ZGUI::ListboxItem" and "Window",
// which get no class table here. A new shell needs its type added to this list too. The order
// within the list does not matter.
const char* const kTypes[] = {
    "ZGUI::STableTextItemBase", "ZGUI::Point", "ZGUI::Image", "ZGUI::STableLine", "ZGUI::Scrollbar",
    "SInputKeysNameMap", "ZGUI::Editbox", "ZGUI::TreeItem", "ZGUI::SLable", "ZGUI::Animate",
    "ZGUI::STooltip", "ZGUI::SMultiLineEditor", "ZGUI::SLoopScrollWindow", "ZGUI::STableColumn",
    "ZGUI::ButtonBase", "SUITranslator", "ZGUI::STabButton", "ZGUI::SMultiProgressBar",
    "ZGUI::SContainerWindowEx", "SUILableInfo", "ZGUI::STable", "ZGUI::SMultiColumnItem", "ZGUI::ProgressBar",
    "ZGUI::SEditBox", "SUITranslator::SItemType", "ZGUI::UVector2", "SLOElemInfo", "SContainerWindow",
    "SUILableParser", "SUIEffectCenter", "ZGUI::STableItem", "ZGUI::Combobox", "SUIAppController",
    "ZGUI::SBlendImageParam", "ZGUI::SCenterAlignedTreeItem", "ZGUI::SGameObject", "ZGUI::SDate",
    "ZGUI::STableImageItem", "IUiLogger", "ZGUI::SProgressBar", "ZGUI::STreeItemBase", "ZGUI::PushButton",
    "ZGUI::STree", "ZGUI::SBlendWindow", "ZGUI::SLayoutTreeItem", "ZGUI::SAnimWindow", "SUIGameConfigs",
    "ZGUI::SAnimate", "ZGUI::ListboxTextItem", "ZGUI::SPathWindow", "ZGUI::Vector2", "ZGUI::String", "Window",
    "ZGUI::colour", "ZGUI::Font", "SUIChatMsgCenter", "ZGUI::SBillBoard", "ZGUI::SSwitchButton",
    "ZGUI::SContainerWindow", "ZGUI::SContainerPage", "ZGUI::SVideo", "ZGUI::Window", "ZGUI::STreeItem",
    "ZGUI::Tree", "ZGUI::STableTextItem", "ZGUI::Size", "ZGUI::ListboxItem", "ZGUI::SPushButton", "ZGUI::URect",
    "ZGUI::ColourRect", "SDisplaySettings", "ZGUI::SCenterAlignedTextItem", "ZGUI::STableLayoutItem",
    "ZGUI::UDim", "ZGUI::Tooltip", "ZGUI::SComboBoxItem", "ZGUI::STableWindowItem", "ZGUI::SComboBox",
};
// The array takes its size from its rows, so a dropped or doubled row changes the count and stops
// the build. A misspelt name still passes.
static_assert(sizeof(kTypes) / sizeof(kTypes[0]) == 78, "the package declares 78 type names");

const Constant kQuality[] = {
    {"ZNV_SDQ_Extra", 0},
    {"ZNV_SDQ_High", 1},
    {"ZNV_SDQ_Normal", 2},
    {"ZNV_SDQ_Low", 3},
};

// 4294967295 is the largest unsigned 32-bit value. As a Lua number it does not equal -1, so a
// script has to compare an id with ZNV_INVALID_EFFECT_ID and not with -1.
const Constant kEffectTypes[] = {
    {"SUIET_None", -1}, {"SUIET_Flutter", 0}, {"SUIET_Immobile", 1}, {"SUIET_Once", 2}, {"SUIET_Window", 3},
    {"ZNV_INVALID_EFFECT_ID", 4294967295.0},
};

// No label type has 13.
const Constant kLableTypes[] = {
    {"SLT_None", -1},     {"SLT_Countenance", 0}, {"SLT_Item", 1},   {"SLT_Map", 2},       {"SLT_Npc", 3},
    {"SLT_Player", 4},    {"SLT_Position", 5},    {"SLT_Quest", 6},  {"SLT_Script", 7},    {"SLT_Skill", 8},
    {"SLT_Sound", 9},     {"SLT_ColorText", 10},  {"SLT_URL", 11},   {"SLT_Function", 12}, {"SLT_Num", 14},
};

// Three separate numberings share this table, so a value means something only within its name
// group: 1 is ZNV_Ui_Head_Left, ZNV_Attack_Type_RightFly and ZNV_Ui_Node_Type_Top alike. The
// attack types start at 1, the other two groups at 0.
const Constant kHeadsAndNodes[] = {
    {"ZNV_Ui_Head_Top", 0},          {"ZNV_Ui_Head_Left", 1},        {"ZNV_Ui_Head_Right", 2},
    {"ZNV_Ui_Head_LeftTop", 3},      {"ZNV_Ui_Head_RightTop", 4},    {"ZNV_Ui_Head_Center", 5},
    {"ZNV_Attack_Type_RightFly", 1}, {"ZNV_Attack_Type_LeftFly", 2}, {"ZNV_Attack_Type_Top", 3},
    {"ZNV_Attack_Type_TopPop", 4},   {"ZNV_Attack_Type_Strong", 5},  {"ZNV_Ui_Node_Type_Full", 0},
    {"ZNV_Ui_Node_Type_Top", 1},     {"ZNV_Ui_Node_Type_AlignTop", 2},
};

// These end up inside the GameUI.SContainerWindow class table, not in the module itself.
const Constant kMovingStates[] = {
    {"SMovingState_None", 0},
    {"SMovingState_Moving", 1},
    {"SMovingState_TopOrLeft", 2},
    {"SMovingState_BottomOrRight", 3},
};

// The game's event ids continue the toolkit's: the first equals EventUser.
const Constant kGameEvents[] = {
    {"SUIE_StartEdit", 170},           {"SUIE_EndEdit", 171},
    {"SUIE_EndAutoProgress", 172},     {"SUIE_ClearGameObject", 173},
    {"SUIE_CoolDownFinished", 174},    {"SUIE_EnableIME", 175},
    {"SUIE_DisableIME", 176},          {"SUIE_EffectDead", 177},
    {"SUIE_SelDate", 178},             {"SUIE_EditTreeItemFinished", 179},
    {"SUIE_RollTextFinished", 180},    {"SUIE_DragToEnding", 181},
    {"SUIE_DragToBeginning", 182},     {"SUIE_CaratXPositionChanged", 183},
    {"SUIE_CaratYPositionChanged", 184}, {"SUIE_ContainerChildDown", 185},
    {"SUIE_ContainerChildUp", 186},    {"SUIE_ContainerChildMove", 187},
};

// SOT_Material stands before SOT_Skill, as the scripts have always seen them.
const Constant kGameObjectConstants[] = {
    {"SOT_Idle", 0},     {"SOT_Buff", 1},        {"SOT_Item", 2},        {"SOT_MiniBuff", 3}, {"SOT_Material", 5},
    {"SOT_Skill", 4},    {"SOS_Normal", 0},      {"SOS_Hovered", 1},     {"SOS_Selected", 2}, {"SOS_Pushed", 3},
    {"SOS_Intonate", 4}, {"SOLS_Normal", 0},     {"SOLS_Buff", 1},       {"SOLS_Dot", 2},
};

// No tree item type has 3.
const Constant kTreeItemTypes[] = {
    {"ZNV_TreeItemType_Text", 0},
    {"ZNV_TreeItemType_MultiCol", 1},
    {"ZNV_TreeItemType_Layout", 2},
    {"ZNV_TreeItemType_Num", 4},
};

// No row names a base, so scripts see no inheritance here. SUIGameConfigs derives from
// IGameConfigs in C++, but that interface is not a registered type.
const ClassShell kServiceShells[] = {
    {"SDisplaySettings", "SDisplaySettings", ""},   {"SUIAppController", "SUIAppController", ""},
    {"SUIChatMsgCenter", "SUIChatMsgCenter", ""},   {"SUIGameConfigs", "SUIGameConfigs", ""},
    {"IUiLogger", "IUiLogger", ""},                 {"SInputKeysNameMap", "SInputKeysNameMap", ""},
    {"SUIEffectCenter", "SUIEffectCenter", ""},
};

// Separate from kServiceShells because openGameUI registers other constants and SUITranslator
// between the two.
const ClassShell kLableShells[] = {
    {"SUILableInfo", "SUILableInfo", ""},
    {"SUILableParser", "SUILableParser", ""},
};

// The toolkit's classes the game's widgets use, without entries: the toolkit package fills them.
const char* const kToolkitShells[] = {
    "Animate", "ButtonBase", "ColourRect", "colour", "Combobox", "Editbox", "Font", "ListboxTextItem",
    "Image", "Point", "ProgressBar", "PushButton", "Scrollbar", "Size", "String", "Tooltip",
    "TreeItem", "Tree", "UDim", "URect", "UVector2", "Vector2", "Window",
};

// The game's widget classes, in registration order.
const ClassShell kWidgetShells1[] = {
    {"SAnimWindow", "ZGUI::SAnimWindow", "ZGUI::Window"},
    {"SAnimate", "ZGUI::SAnimate", "ZGUI::Window"},
    {"SBillBoard", "ZGUI::SBillBoard", ""},
    {"SBlendImageParam", "ZGUI::SBlendImageParam", ""},
    {"SBlendWindow", "ZGUI::SBlendWindow", "ZGUI::Window"},
    {"SComboBoxItem", "ZGUI::SComboBoxItem", "ZGUI::ListboxTextItem"},
    {"SComboBox", "ZGUI::SComboBox", "ZGUI::Combobox"},
    {"SDate", "ZGUI::SDate", "ZGUI::Window"},
    {"SEditBox", "ZGUI::SEditBox", "ZGUI::Editbox"},
    {"SMultiLineEditor", "ZGUI::SMultiLineEditor", "ZGUI::SEditBox"},
};

// Stands alone because it carries constants, which a plain list of shells cannot hold; openZGUI
// registers it between the first two widget lists.
const ClassShell kGameObjectShell = {"SGameObject", "ZGUI::SGameObject", "ZGUI::Window"};

// A base has to stand above the rows derived from it, since tolua_cclass copies the ancestors the
// base has at that moment. STableItem, STableTextItemBase, STableTextItem in this order let a
// STableTextItem pass where a STableItem is expected.
const ClassShell kWidgetShells2[] = {
    {"SLable", "ZGUI::SLable", "ZGUI::Window"},
    {"SCenterAlignedTextItem", "ZGUI::SCenterAlignedTextItem", "ZGUI::ListboxItem"},
    {"SProgressBar", "ZGUI::SProgressBar", "ZGUI::ProgressBar"},
    {"SMultiProgressBar", "ZGUI::SMultiProgressBar", "ZGUI::SProgressBar"},
    {"SPushButton", "ZGUI::SPushButton", "ZGUI::PushButton"},
    {"STabButton", "ZGUI::STabButton", "ZGUI::ButtonBase"},
    {"STableItem", "ZGUI::STableItem", ""},
    {"STableTextItemBase", "ZGUI::STableTextItemBase", "ZGUI::STableItem"},
    {"STableTextItem", "ZGUI::STableTextItem", "ZGUI::STableTextItemBase"},
    {"STableImageItem", "ZGUI::STableImageItem", "ZGUI::STableItem"},
    {"STableLayoutItem", "ZGUI::STableLayoutItem", "ZGUI::STableItem"},
    {"STableWindowItem", "ZGUI::STableWindowItem", "ZGUI::STableItem"},
    {"STableColumn", "ZGUI::STableColumn", ""},
    {"STableLine", "ZGUI::STableLine", ""},
    {"STable", "ZGUI::STable", "ZGUI::Window"},
    {"STooltip", "ZGUI::STooltip", "ZGUI::Tooltip"},
};

// STreeItemBase comes first because four later rows name it as their base; SContainerWindowEx
// likewise follows SContainerWindow.
const ClassShell kWidgetShells3[] = {
    {"STreeItemBase", "ZGUI::STreeItemBase", "ZGUI::TreeItem"},
    {"STreeItem", "ZGUI::STreeItem", "ZGUI::STreeItemBase"},
    {"SMultiColumnItem", "ZGUI::SMultiColumnItem", "ZGUI::STreeItemBase"},
    {"STree", "ZGUI::STree", "ZGUI::Tree"},
    {"SLayoutTreeItem", "ZGUI::SLayoutTreeItem", "ZGUI::STreeItemBase"},
    {"SCenterAlignedTreeItem", "ZGUI::SCenterAlignedTreeItem", "ZGUI::STreeItemBase"},
    {"SVideo", "ZGUI::SVideo", "ZGUI::Window"},
    {"SContainerPage", "ZGUI::SContainerPage", "ZGUI::Window"},
    {"SContainerWindow", "ZGUI::SContainerWindow", "ZGUI::Window"},
    {"SContainerWindowEx", "ZGUI::SContainerWindowEx", "ZGUI::SContainerWindow"},
    {"SLoopScrollWindow", "ZGUI::SLoopScrollWindow", "ZGUI::Window"},
    {"SPathWindow", "ZGUI::SPathWindow", "ZGUI::Window"},
    {"SSwitchButton", "ZGUI::SSwitchButton", "ZGUI::ButtonBase"},
};

// The value types' collectors free the script's copy; nothing else to clean up.
template <class T>
int collectValue(lua_State* L)
{
    // The userdata arrives as an untyped pointer and the cast is unchecked, so a collector must be
    // registered only for the type it is instantiated with. With no argument the default null
    // comes back, and deleting null does nothing.
    delete static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

// N is deduced from the array, so no count has to be kept in step with the rows; a plain pointer
// would not compile.
template <size_t N>
void constants(lua_State* L, const Constant (&list)[N])
{
    // Writes into the table on top of the stack, so the caller must have a module or class open. A
    // name listed twice would keep the later value.
    for (const Constant& c : list) tolua_constant(L, c.name, c.value);
}

// Registers without a collector; the classes that need one are handled in openZGUI.
void shell(lua_State* L, const ClassShell& c) { tolua_cclass(L, c.name, c.type, c.base, nullptr); }

template <size_t N>
void shells(lua_State* L, const ClassShell (&list)[N])
{
    // Keeps the order of the rows, which the base classes depend on.
    for (const ClassShell& c : list) shell(L, c);
}

// A class shell holding constants only.
template <size_t N>
void shellWithConstants(lua_State* L, const ClassShell& c, const Constant (&list)[N])
{
    // The class table must exist before tolua_beginmodule can find it by name and open it.
    shell(L, c);
    tolua_beginmodule(L, c.name);
    // With the class open the numbers land in it, so a script reads ZGUI.SGameObject.SOT_Item and
    // not ZGUI.SOT_Item.
    constants(L, list);
    // Pops the class table; without this the next registration would go into the class instead of
    // the module.
    tolua_endmodule(L);
}

void openGameUI(lua_State* L)
{
    // The 1 marks a module that may have variables, which makes tolua install its get and set
    // hooks on it; SLayout and ZGUI pass 0.
    tolua_module(L, "GameUI", 1);
    tolua_beginmodule(L, "GameUI");
    constants(L, kQuality);
    shells(L, kServiceShells);
    constants(L, kEffectTypes);
    shell(L, {"SUITranslator", "SUITranslator", ""});
    // Opened as if it were a module so that the nested class is reached as
    // GameUI.SUITranslator.SItemType.
    tolua_beginmodule(L, "SUITranslator");
    shell(L, {"SItemType", "SUITranslator::SItemType", ""});
    tolua_endmodule(L);
    constants(L, kLableTypes);
    shells(L, kLableShells);
    constants(L, kHeadsAndNodes);
    // Not ZGUI.SContainerWindow: its base is the bare "Window" type, which has no class table.
    shellWithConstants(L, {"SContainerWindow", "SContainerWindow", "Window"}, kMovingStates);
    tolua_endmodule(L);
}

void openSLayout(lua_State* L)
{
    tolua_module(L, "SLayout", 0);
    tolua_beginmodule(L, "SLayout");
    // The type name has no module prefix: the module decides only where scripts find the class,
    // not what a boxed element is called.
    shell(L, {"SLOElemInfo", "SLOElemInfo", ""});
    tolua_endmodule(L);
}

void openZGUI(lua_State* L)
{
    tolua_module(L, "ZGUI", 0);
    tolua_beginmodule(L, "ZGUI");
    for (const char* name : kToolkitShells) {
        // Gives "ZGUI::Image" for "Image", which has to match a kTypes entry. The temporary string
        // may die after the call because Lua keeps its own copy.
        const std::string type = std::string("ZGUI::") + name;
        // Reset for each name, so the collector of "colour" does not carry over to the names after
        // it.
        lua_CFunction collector = nullptr;
        // Compared as std::string because == on two C strings would compare addresses.
        if (std::string(name) == "colour") collector = &collectValue<ZGUI::colour>;
        // Its delete is the counterpart of the new Vector2 that SWidgetGetPoint makes for a script
        // to own.
        if (std::string(name) == "Vector2") collector = &collectValue<ZGUI::Vector2>;
        tolua_cclass(L, name, type.c_str(), "", collector);
    }
    constants(L, kGameEvents);
    shells(L, kWidgetShells1);
    shellWithConstants(L, kGameObjectShell, kGameObjectConstants);
    shells(L, kWidgetShells2);
    constants(L, kTreeItemTypes);
    shells(L, kWidgetShells3);
    tolua_endmodule(L);
}

}  // namespace

// The package's entry point. Its steps build on each other, so a new one has to go after whatever
// it looks up.
int tolua_GameUI_open(lua_State* L)
{
    // Creates the registry tables that the later tolua calls read and write, so it has to come
    // first.
    tolua_open(L);
    zguiLua_addClassCasts(L);
    // Runs over the whole list before any class is made, so a shell can name any base.
    for (const char* type : kTypes) tolua_usertype(L, type);
    // A null name stands for the globals table, which makes GameUI, SLayout and ZGUI global names.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    openGameUI(L);
    openSLayout(L);
    openZGUI(L);
    tolua_endmodule(L);
    // The generated member packages, in this order; each fills shells declared above.
    for (lua_CFunction open : {&tolua_gameui_services_open,
                               &tolua_gameui_app_open,
                               &tolua_gameui_widgets1_open,
                               &tolua_gameui_widgets2_open}) open(L);
    // Every class of every package is in place: base-class members can be remembered now.
    zguiLua_cacheClassLookups(L);
    // The number of Lua results, as is usual for tolua open functions, not a success flag.
    return 1;
}

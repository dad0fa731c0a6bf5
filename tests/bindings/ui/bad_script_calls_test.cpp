// Bad calls a script can make on the toolkit and game UI packages: each gives its Lua error or nil,
// never a crash or a read or write through an object of another class.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <string>
#include <vector>

#include "tests/support/lua_case_kit.h"
#include "tests/bindings/ui/lua_binding_fixture.h"
#include "bindings/ui/class_casts.h"
#include "bindings/ui/game_ui_packages.h"
#include "ui/gameui/widgets/anim_window.h"
#include "ui/gameui/widgets/animate.h"
#include "ui/gameui/widgets/blend_window.h"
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
#include "ui/gameui/widgets/tooltip.h"
#include "ui/gameui/widgets/tree.h"
#include "ui/gameui/widgets/video.h"
#include "zgui/imageset_manager.h"
#include "zgui/system.h"
#include "zgui/widgets.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

namespace {

using znvtest::LuaCase;

// Both packages open; the global W is a plain window, PB a push button and MB a game multi-bar
// progress bar, each seen by scripts as a window; V is a vector.
class BadScriptCallsTest : public zgui_test::LuaBindingFixture {
protected:
    // Everything is pushed under the type name ZGUI::Window, even the button and the bar. Scripts
    // therefore start from the base class, and a test has to cast before it reaches a derived
    // member.
    void SetUp() override
    {
        LuaBindingFixture::SetUp();
        ASSERT_EQ(tolua_GameUI_open(L), 1);
        ZGUI::Window* w = ZGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "W");
        // Makes W the root of the window tree; the windows made below become its children.
        d_system->setGUISheet(w);
        tolua_pushusertype(L, w, "ZGUI::Window");
        lua_setglobal(L, "W");
        // The window manager creates windows by type name, so the factory for the game's bar has
        // to be registered before the loop asks for one.
        ZGUI::SRegisterTplWindowFactory<ZGUI::SMultiProgressBar>();
        for (const char* const* row : {kPushButton, kMultiBar}) {
            ZGUI::Window* child = ZGUI::WindowManager::getSingleton().createWindow(row[0], row[1]);
            // A fatal check, because the next lines would attach and push a null window.
            ASSERT_NE(child, nullptr) << row[0];
            w->addChildWindow(child);
            tolua_pushusertype(L, child, "ZGUI::Window");
            lua_setglobal(L, row[1]);
        }
        // run returns the error text of a script, so an empty string means that it succeeded.
        ASSERT_EQ(run("V = ZGUI.Vector2(1, 2)"), "");
    }

    // Each row holds the type name for the factory, then the name used both for the window and for
    // its Lua global.
    static constexpr const char* kPushButton[2] = {ZGUI::PushButton::WidgetTypeName, "PB"};
    static constexpr const char* kMultiBar[2] = {ZGUI::SMultiProgressBar::WidgetTypeName, "MB"};
};

TEST_F(BadScriptCallsTest, CastsToClassesNoPackageRegistersGiveNil)
{
    // The registry of a Lua state also holds metatables that tolua did not make, such as 'FILE*'
    // of the io library, so finding a table under a name does not prove that it is a bound class.
    // The sources vary in the same way: io.stdout is a userdata with a foreign metatable, and
    // newproxy() gives one with none. An unsuitable object or class name yields nil, while a type
    // argument that is a number or absent raises an error. A successful cast carries the type name
    // that was asked for.
    znvtest::LuaCheckCases(
        L, {
               {"slider", "return W:toSlider()", "nil", nullptr},
               {"frame window", "return ZGUI.toFrameWindow(W)", "nil", nullptr},
               {"thumb", "return W:toThumb()", "nil", nullptr},
               {"render queue args", "return ZGUI.toRenderQueueEventArgs(W)", "nil", nullptr},
               {"unknown name", "return tolua.cast(W, 'ZGUI::Nothing')", "nil", nullptr},
               {"registry entry that is no class", "return tolua.cast(W, 'FILE*')", "nil", nullptr},
               {"registered class", "return tolua.type(PB:toPushButton())", "ZGUI::PushButton", nullptr},
               {"game class", "return tolua.type(tolua.cast(MB, 'ZGUI::SProgressBar'))", "ZGUI::SProgressBar",
                nullptr},
               {"same object", "return PB:toButtonBase():getName()", "PB", nullptr},
               {"nil", "return tolua.cast(nil, 'ZGUI::Window')", "nil", nullptr},
               {"number", "return tolua.cast(5, 'ZGUI::Window')", "nil", nullptr},
               {"io file", "return tolua.cast(io.stdout, 'ZGUI::Window')", "nil", nullptr},
               {"proxy", "return tolua.cast(newproxy(), 'ZGUI::Window')", "nil", nullptr},
               {"type number", "return tolua.cast(W, 5)", nullptr,
                "bad argument #2 to 'cast' (string expected, got number)"},
               {"type missing", "return tolua.cast(W)", nullptr,
                "bad argument #2 to 'cast' (string expected, got no value)"},
           });
}

// One window of every bound window class, made by its own factory and handed to scripts as a
// plain window (as getWindow hands it): the global named after its class holds it.
class CrossCastTest : public BadScriptCallsTest {
protected:
    // Creates one window of class T and publishes it under luaClass, which serves as window name,
    // Lua global and key of the class table in the sweep. The name given must therefore match the
    // one the package binds. SMultiProgressBar passes through here after the base SetUp has
    // already registered its factory, so registering a class twice has to be harmless.
    template <class T>
    void Make(const char* luaClass)
    {
        ZGUI::SRegisterTplWindowFactory<T>();
        ZGUI::Window* w = ZGUI::WindowManager::getSingleton().createWindow(T::WidgetTypeName, luaClass);
        // On failure this leaves Make alone and SetUp goes on with the next class; GoogleTest then
        // skips the test body because of the fatal failure.
        ASSERT_NE(w, nullptr) << luaClass;
        ZGUI::WindowManager::getSingleton().getWindow("W")->addChildWindow(w);
        // The static type is lost on purpose: the casts have to find the real class from the
        // object, not from the name it was pushed with.
        tolua_pushusertype(L, w, "ZGUI::Window");
        lua_setglobal(L, luaClass);
        // Comes last, so the list names just the windows that were created and published.
        m_Made.push_back(luaClass);
    }

    void SetUp() override
    {
        BadScriptCallsTest::SetUp();
        Make<ZGUI::Checkbox>("Checkbox");
        Make<ZGUI::PushButton>("PushButton");
        Make<ZGUI::RadioButton>("RadioButton");
        Make<ZGUI::Scrollbar>("Scrollbar");
        Make<ZGUI::ProgressBar>("ProgressBar");
        Make<ZGUI::Editbox>("Editbox");
        Make<ZGUI::Listbox>("Listbox");
        Make<ZGUI::ComboDropList>("ComboDropList");
        Make<ZGUI::Combobox>("Combobox");
        Make<ZGUI::Tree>("Tree");
        Make<ZGUI::Tooltip>("Tooltip");
        Make<ZGUI::DragContainer>("DragContainer");
        Make<ZGUI::SAnimWindow>("SAnimWindow");
        Make<ZGUI::SAnimate>("SAnimate");
        Make<ZGUI::SBlendWindow>("SBlendWindow");
        Make<ZGUI::SComboBox>("SComboBox");
        Make<ZGUI::SDate>("SDate");
        Make<ZGUI::SEditBox>("SEditBox");
        Make<ZGUI::SMultiLineEditor>("SMultiLineEditor");
        Make<ZGUI::SLable>("SLable");
        Make<ZGUI::SGameObject>("SGameObject");
        Make<ZGUI::SProgressBar>("SProgressBar");
        Make<ZGUI::SMultiProgressBar>("SMultiProgressBar");
        Make<ZGUI::SPushButton>("SPushButton");
        Make<ZGUI::STable>("STable");
        Make<ZGUI::STooltip>("STooltip");
        Make<ZGUI::STree>("STree");
        Make<ZGUI::STabButton>("STabButton");
        Make<ZGUI::SVideo>("SVideo");
        Make<ZGUI::SContainerPage>("SContainerPage");
        Make<ZGUI::SContainerWindow>("SContainerWindow");
        Make<ZGUI::SContainerWindowEx>("SContainerWindowEx");
        Make<ZGUI::SLoopScrollWindow>("SLoopScrollWindow");
        Make<ZGUI::SPathWindow>("SPathWindow");
        Make<ZGUI::SSwitchButton>("SSwitchButton");
        // W, made from "DefaultWindow", stands in for this class, so no second window is created.
        // The sweep looks windows up by name in _G, which is why the next line also needs a global
        // called GUISheet.
        m_Made.push_back("GUISheet");
        ASSERT_EQ(run("GUISheet = W"), "");
    }

    // Names in order of creation, handed to Lua as MADE; each is a global window and also the name
    // of a class.
    std::vector<std::string> m_Made;
};

// Every window class cast to every class the packages bind: the cast gives an object exactly when
// the class is the window's own or one of its bases by the class tables, and what it gives is the
// same window. The pairs that differ are listed.
TEST_F(CrossCastTest, EveryWindowAsEveryBoundClass)
{
    // Builds a Lua array from the names. rawseti pops the string and stores it in the table below
    // it, and the index starts at 1 because ipairs does.
    lua_newtable(L);
    int i = 0;
    for (const std::string& made : m_Made) {
        lua_pushstring(L, made.c_str());
        lua_rawseti(L, -2, ++i);
    }
    lua_setglobal(L, "MADE");
    lua_newtable(L);
    i = 0;
    // The list of class names ends with a null pointer.
    for (const char* const* name = zguiLua_castClassNames(); *name; ++name) {
        lua_pushstring(L, *name);
        lua_rawseti(L, -2, ++i);
    }
    lua_setglobal(L, "KNOWN");
    // isa climbs from the class table of a window through its metatables, which are its base
    // classes, and this gives the expected answer for each cast. SPushButton as PushButton must
    // succeed, for example, and as Checkbox must give nil. Both the plain and the const type name
    // are tried, so a bound class adds two pairs for each window. Names are compared only for
    // Window and classes derived from it, since other classes need not have getName. A name in
    // KNOWN without a class table is skipped.
    ASSERT_EQ(run("local function class(n) return ZGUI[n] or GameUI[n] end "
                  "local function isa(n, t) "
                  "  local c, want = class(n), class(t) "
                  "  while c do if rawequal(c, want) then return true end c = getmetatable(c) end "
                  "  return false "
                  "end "
                  "WRONG, RIGHT, PAIRS = {}, 0, 0 "
                  "for _, n in ipairs(MADE) do "
                  "  local w = _G[n] "
                  "  for _, t in ipairs(KNOWN) do "
                  "    if class(t) then "
                  "      for _, prefix in ipairs({ 'ZGUI::', 'const ZGUI::' }) do "
                  "        PAIRS = PAIRS + 1 "
                  "        local o = tolua.cast(w, prefix .. t) "
                  "        local same = o ~= nil and (not isa(t, 'Window') or o:getName() == w:getName()) "
                  "        if (o ~= nil) ~= isa(n, t) or (o ~= nil and not same) then "
                  "          WRONG[#WRONG + 1] = n .. ' as ' .. prefix .. t "
                  "        elseif o then RIGHT = RIGHT + 1 end "
                  "      end "
                  "    end "
                  "  end "
                  "end"),
              "");
    // Joining the names makes a failure print the offending pairs instead of a bare count.
    EXPECT_EQ(eval("table.concat(WRONG, ', ')"), "");
    // Every bound class of a window, an event's arguments or an item is one the casts know.
    ASSERT_EQ(run("local known = {} for _, t in ipairs(KNOWN) do known[t] = true end "
                  "UNKNOWN = {} "
                  "for _, module in ipairs({ ZGUI, GameUI }) do "
                  "  for n, c in pairs(module) do "
                  "    if type(c) == 'table' and c ~= module and not known[n] then "
                  "      local b = getmetatable(c) "
                  "      while b do "
                  "        for _, root in ipairs({ 'Window', 'EventArgs', 'ListboxItem', 'TreeItem', 'STableItem' }) do "
                  "          if rawequal(b, ZGUI[root]) then UNKNOWN[#UNKNOWN + 1] = n end "
                  "        end "
                  "        b = getmetatable(b) "
                  "      end "
                  "    end "
                  "  end "
                  "end "
                  "table.sort(UNKNOWN)"),
              "");
    // The script above climbs from the parent of each class, so the root classes themselves are
    // not tested. A class under one of these roots that is absent from KNOWN would never have been
    // tried by the sweep, and its name shows up here.
    EXPECT_EQ(eval("table.concat(UNKNOWN, ', ')"), "");
    // 35 windows come from Make and one is the sheet.
    EXPECT_EQ(eval("#MADE"), "36");
    // Each window passes as itself and as Window at least.
    EXPECT_GE(std::stoi(eval("RIGHT")), 4 * 36);
    // The two prefixes times 36 windows times at least 50 bound classes make 3600 pairs. Without
    // this floor, an empty or shortened KNOWN list would let the check on WRONG pass with little
    // tested.
    EXPECT_GE(std::stoi(eval("PAIRS")), 2 * 36 * 50);
}

// The pairs of a sweep that crashed or never returned, and right casts that keep working.
TEST_F(CrossCastTest, WrongCastsGiveNilAndRightOnesWork)
{
    // A light userdata is the bare pointer, without the box and metatable that tolua puts around
    // an object. The address is that of a real window, so the cast must refuse it for its kind and
    // not for its value.
    lua_pushlightuserdata(L, ZGUI::WindowManager::getSingleton().getWindow("W"));
    lua_setglobal(L, "LIGHT");
    // The event is fired with MouseEventArgs made by the script, while the handler receives them
    // as plain event arguments. The casts must therefore find the real class: mouse and window
    // arguments succeed, key and touch arguments give nil. wheelChange is read inside the handler,
    // where the arguments certainly still exist. The 'and' keeps a failed cast from raising an
    // error there, so that it shows up in the table below as a wrong CLICK.
    ASSERT_EQ(run("W:subscribeEvent(ZGUI.EventMouseClick, function(e) "
                  "  AS_MOUSE = ZGUI.toMouseEventArgs(e) AS_KEY = ZGUI.toKeyEventArgs(e) "
                  "  AS_WINDOW = e:toWindowEventArgs() AS_TOUCH = e:toTouchEventArgs() "
                  "  CLICK = AS_MOUSE and AS_MOUSE.wheelChange end) "
                  "W:fireEvent(ZGUI.EventMouseClick, ZGUI.MouseEventArgs(W))"),
              "");
    // The cases share globals: TI and LI are created and given to their lists in one case and cast
    // in later ones, so that case has to stay ahead of them. The width case compares with half of
    // the window's pixel width because SetSingleWidth takes a fraction and GetSingleWidth returns
    // pixels. testClassName accepts a base class as well, so SMultiLineEditor answers to SEditBox
    // but not the other way round. The last case shows that a cast through a const type can be
    // undone.
    znvtest::LuaCheckCases(
        L, {
               {"plain window as a game combo box", "return tolua.cast(W, 'ZGUI::SComboBox')", "nil", nullptr},
               {"its text colour", "tolua.cast(W, 'ZGUI::SComboBox'):SetTextColor(1)", nullptr,
                "attempt to index a nil value"},
               {"combo box as a table", "return tolua.cast(SComboBox, 'ZGUI::STable')", "nil", nullptr},
               {"plain window as a frame animation", "return tolua.cast(W, 'ZGUI::SAnimate')", "nil", nullptr},
               {"plain window as a loop-scroll window", "return tolua.cast(W, 'ZGUI::SLoopScrollWindow')", "nil",
                nullptr},
               {"a game button as a toolkit class it is not", "return SPushButton:toCheckbox()", "nil", nullptr},
               {"a toolkit base as its game class", "return tolua.type(tolua.cast(SPushButton, 'ZGUI::PushButton'))",
                "ZGUI::PushButton", nullptr},
               {"a window as event arguments", "return ZGUI.toMouseEventArgs(W)", "nil", nullptr},
               {"event arguments as a window", "return tolua.cast(ZGUI.WindowEventArgs(W), 'ZGUI::Window')", "nil",
                nullptr},
               {"a vector as a window", "return tolua.cast(V, 'ZGUI::Window')", "nil", nullptr},
               {"a light userdata as a window", "return tolua.cast(LIGHT, 'ZGUI::Window')", "nil", nullptr},
               {"mouse arguments as mouse arguments", "return CLICK", "0", nullptr},
               {"mouse arguments as window arguments", "return AS_WINDOW ~= nil", "true", nullptr},
               {"mouse arguments as key or touch arguments", "return AS_KEY, AS_TOUCH", "nil,nil", nullptr},
               {"frame animation", "return tolua.cast(SAnimate, 'ZGUI::SAnimate'):GetFrameCount()", "0", nullptr},
               {"loop-scroll window",
                "local l = tolua.cast(SLoopScrollWindow, 'ZGUI::SLoopScrollWindow') l:SetCount(3) "
                "l:SetSingleWidth(0.5) return l:GetSingleWidth() == 0.5 * l:getPixelSize().width",
                "true", nullptr},
               {"a game edit box as the toolkit's", "return SEditBox:toEditbox():getName()", "SEditBox", nullptr},
               {"items kept by their lists",
                "TI = ZGUI.CreateSTreeItem('t') tolua.cast(Tree, 'ZGUI::Tree'):addItem(TI) "
                "LI = ZGUI.createListboxTextItem('l') tolua.cast(Listbox, 'ZGUI::Listbox'):addItem(LI) "
                "return tolua.type(TI), tolua.type(LI)",
                "ZGUI::STreeItem,ZGUI::ListboxTextItem", nullptr},
               {"a tree item as another game tree item", "return tolua.cast(TI, 'ZGUI::SMultiColumnItem')", "nil",
                nullptr},
               {"a tree item back from its base", "return tolua.cast(tolua.cast(TI, 'ZGUI::TreeItem'), "
                                                  "'ZGUI::STreeItem'):getText():c_str()",
                "t", nullptr},
               {"a list item as a game combo item", "return tolua.cast(LI, 'ZGUI::SComboBoxItem')", "nil", nullptr},
               {"a tree item as a list item", "return tolua.cast(TI, 'ZGUI::ListboxItem')", "nil", nullptr},
               {"a window as a table item", "return tolua.cast(W, 'ZGUI::STableTextItem')", "nil", nullptr},
               {"game widgets name their class",
                "return SComboBox:testClassName('SComboBox'), SEditBox:testClassName('SEditBox'), "
                "SMultiLineEditor:testClassName('SEditBox'), SMultiLineEditor:testClassName('SMultiLineEditor'), "
                "SEditBox:testClassName('SMultiLineEditor')",
                "true,true,true,true,false", nullptr},
               {"a read-only window made writable", "return tolua.cast(tolua.cast(PB, 'const ZGUI::Window'), "
                                                    "'ZGUI::PushButton'):getName()",
                "PB", nullptr},
           });
}

// The '.get' and '.set' tables of a class hold the raw accessor functions. Calling them directly
// lets a script pass any value as self, without the lookup that normally ties an accessor to its
// object, so each accessor has to check the type itself.
TEST_F(BadScriptCallsTest, MemberVariablesCheckTheirSelf)
{
    // An object of a derived class is accepted, while a base object is refused where a derived one
    // is needed. Writing z of a Vector3 through the Vector2 V would land behind the end of the
    // smaller object. The error text carries the name of the C++ member, so a script that used x
    // sees 'd_x'. V keeps x = 5 after the setter case, and its y is still 2 in the case that
    // follows.
    znvtest::LuaCheckCases(
        L, {
               {"own getter", "return V.x, ZGUI.Vector2['.get'].y(V)", "1,2", nullptr},
               {"own setter", "V.x = 5 return V.x", "5", nullptr},
               {"const object", "return tolua.cast(V, 'const ZGUI::Vector2').y", "2", nullptr},
               {"derived object", "return ZGUI.WindowEventArgs['.get'].window(ZGUI.MouseEventArgs(W)):getName()",
                "W", nullptr},
               {"window as event arguments", "ZGUI.MouseEventArgs['.set'].mouseKeys(W, 7)", nullptr,
                "invalid 'self' in accessing variable 'mouseKeys'"},
               {"window read as event arguments", "return ZGUI.MouseEventArgs['.get'].wheelChange(W)", nullptr,
                "invalid 'self' in accessing variable 'wheelChange'"},
               {"small value as a larger one", "ZGUI.Vector3['.set'].z(V, 3)", nullptr,
                "invalid 'self' in accessing variable 'd_z'"},
               {"base object as derived", "return ZGUI.MouseEventArgs['.get'].mouseKeys(ZGUI.WindowEventArgs(W))",
                nullptr, "invalid 'self' in accessing variable 'mouseKeys'"},
               {"number", "return ZGUI.Vector2['.get'].x(5)", nullptr, "invalid 'self' in accessing variable 'd_x'"},
               {"io file", "return ZGUI.Vector2['.get'].x(io.stdout)", nullptr,
                "invalid 'self' in accessing variable 'd_x'"},
               {"proxy", "ZGUI.Vector2['.set'].x(newproxy(), 1)", nullptr, "invalid 'self' in accessing variable 'd_x'"},
           });
}

TEST_F(BadScriptCallsTest, ScriptsAddMembersToClassTables)
{
    // Functions and values that a script puts into a class table are found through its objects and
    // through derived classes: baz is added to Window and called on a SMultiProgressBar. The cast
    // comes first because MB is known to scripts as a plain window and would not see members of
    // SProgressBar. The last case removes the foo that the first one added, so their order
    // matters.
    znvtest::LuaCheckCases(
        L, {
               {"derived game class", "function ZGUI.SProgressBar:foo() return 5 end return ZGUI.SProgressBar.foo()",
                "5", nullptr},
               {"reached from an object",
                "function ZGUI.SProgressBar:bar() return self:getName() end "
                "return tolua.cast(MB, 'ZGUI::SProgressBar'):bar()",
                "MB", nullptr},
               {"toolkit class", "ZGUI.PushButton.answer = 42 return ZGUI.PushButton.answer, PB:toPushButton().answer",
                "42,42", nullptr},
               {"base class seen by derived",
                "function ZGUI.Window:baz() return 'b' end return tolua.cast(MB, 'ZGUI::SMultiProgressBar'):baz()",
                "b", nullptr},
               {"replaced", "ZGUI.SProgressBar.foo = nil return ZGUI.SProgressBar.foo", "nil", nullptr},
           });
    // A class table is its objects' metatable: its collection event called by hand frees an owned
    // object once and leaves the reference reaching nothing.
    znvtest::LuaCheckCases(
        L, {
               {"collection of no object", "ZGUI.Vector2.__gc(5) ZGUI.Vector2.__gc(io.stdout) return 1", "1", nullptr},
               {"owned object collected by hand",
                "local v = ZGUI.Vector2(1, 2) ZGUI.Vector2.__gc(v) ZGUI.Vector2.__gc(v) collectgarbage() return v.x",
                nullptr, "invalid 'self' in accessing variable 'd_x'"},
               {"a window collected by hand lives on",
                "ZGUI.Window.__gc(W) return ZGUI.WindowManager:getSingleton():getWindow('W'):getName()", "W", nullptr},
           });
}

TEST_F(BadScriptCallsTest, ReferencesOutlivingTheirObjectsRaiseTheSelfError)
{
    // The imageset needs no pixels for this test, only a name and a size of 16 by 16, so the data
    // pointer is null.
    ZGUI::ImagesetManager::getSingleton().createFromMemory("Kept", nullptr, 16, 16, 1);
    // Left out of the window tree, so that it can be destroyed on its own without touching W.
    ZGUI::Window* w = ZGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "Dying");
    tolua_pushusertype(L, w, "ZGUI::Window");
    lua_setglobal(L, "D");
    // Collects references of three depths: the imageset, images that belong to it, and parts of a
    // window's area. MAX and MAXX point at the corner of the area and at a member of that corner,
    // so they have to become invalid together with the window although neither is the window
    // itself. 'full_image' is not defined by this script; the imageset has it already.
    ASSERT_EQ(run("S = ZGUI.ImagesetManager:getSingleton():get('Kept') "
                  "S:defineImage('dot', 0, 0, 2, 2) S:defineImage('other', 2, 2, 2, 2) "
                  "DOT = S:getImage('dot') OTHER = S:getImage('other') FULL = S:getImage('full_image') "
                  "MAX = D:getArea().max MAXX = D:getArea().max.x"),
              "");
    // Proves that the references worked before anything was destroyed, so the later errors come
    // from the destruction.
    EXPECT_EQ(eval("DOT:getName() .. OTHER:getName()"), "dotother");
    ASSERT_EQ(run("S:undefineImage('dot')"), "");
    // Destroying a window only moves it to the dead pool. The object is really freed when the pool
    // is cleaned, so both calls are needed before the references to D can be tested.
    ZGUI::WindowManager::getSingleton().destroyWindow(w);
    ZGUI::WindowManager::getSingleton().cleanDeadPool();
    // Removing 'dot' must invalidate that image alone; its neighbour in the same imageset stays
    // usable.
    EXPECT_EQ(eval("OTHER:getName()"), "other");
    // Takes the remaining image, the full image and the imageset itself with it, which is what
    // three of the cases below rely on.
    ZGUI::ImagesetManager::getSingleton().destroy("Kept");
    // Each reference still exists as a Lua value, but the object behind it is gone. Methods report
    // an invalid self in a function, and member variables report it in accessing a variable.
    znvtest::LuaCheckCases(
        L, {
               {"image undefined", "return DOT:getName()", nullptr, "invalid 'self' in function 'getName'"},
               {"image of a destroyed imageset", "return OTHER:getWidth()", nullptr,
                "invalid 'self' in function 'getWidth'"},
               {"full image", "return FULL:getImagesetName()", nullptr, "invalid 'self' in function 'getImagesetName'"},
               {"destroyed imageset", "return S:getName()", nullptr, "invalid 'self' in function 'getName'"},
               {"area corner of a destroyed window", "return MAX.x", nullptr,
                "invalid 'self' in accessing variable 'd_x'"},
               {"area member of a destroyed window", "return MAXX.scale", nullptr,
                "invalid 'self' in accessing variable 'd_scale'"},
           });
}

TEST_F(BadScriptCallsTest, EventArgumentsKeptPastTheirHandlerRaiseTheSelfError)
{
    // The handler keeps both the arguments and their cast in globals, and reads the window's name
    // while they are still valid. setAlpha makes the toolkit build the arguments itself, so they
    // end with the firing. N counts the calls and reaches 1 here.
    ASSERT_EQ(run("W:subscribeEvent(ZGUI.EventAlphaChanged, function(e) "
                  "  TYPE = tolua.type(e) NOPEER = tolua.getpeer(e) == nil N = (N or 0) + 1 "
                  "  KEPT = e KEPTW = ZGUI.toWindowEventArgs(e) NAME = KEPTW.window:getName() end) "
                  "W:setAlpha(0.5)"),
              "");
    // The order matters, because each firing overwrites KEPT and KEPTW. The second setAlpha raises
    // N to 2 and brings a different object, and the two error cases then use what that firing left
    // behind. In the last case the script creates the arguments and still holds them in 'a' after
    // fireEvent, so the same kept globals are readable: nothing ends the life of an object that
    // Lua owns.
    znvtest::LuaCheckCases(
        L, {
               {"inside the handler", "return NAME", "W", nullptr},
               {"the handler's arguments are a plain object of their class", "return TYPE, NOPEER",
                "const ZGUI::EventArgs,true", nullptr},
               {"every firing hands new arguments", "local old = KEPT W:setAlpha(0.25) return N, NAME, KEPT ~= old",
                "2,W,true", nullptr},
               {"the window kept", "return KEPTW.window", nullptr, "invalid 'self' in accessing variable 'window'"},
               {"the arguments kept", "return KEPT.handled", nullptr, "invalid 'self' in accessing variable 'handled'"},
               {"arguments the script made stay its own",
                "local a = ZGUI.WindowEventArgs(W) W:fireEvent(ZGUI.EventAlphaChanged, a) "
                "return a.window:getName(), KEPT == a, KEPTW.window:getName()",
                "W,true,W", nullptr},
           });
}

// Every bound function and member variable of every class, called with a self that is no object of
// its class (a value of another class, a file, a bare userdata, a number, a text, a table), raises
// a Lua error; the names of any that do not are listed (the string's npos is a static value that
// needs no self). The class tables' events and collectors
// (a class table is its objects' metatable) are called too: they may do nothing, but never read
// through what they are given.
TEST_F(BadScriptCallsTest, EveryBoundMemberRefusesAWrongSelf)
{
    // The values in WRONG_SELF are tried on each class, and the vector V joins them except for
    // Vector2, where it would be a correct self. Constructors are skipped since they take no
    // object, and so are functions written in Lua. Accessors get an extra 1 so that a setter has a
    // value to store. The pattern '%.[_.]' matches names such as 'Vector2.__gc', where a dot is
    // followed by an underscore or a second dot; these may return quietly. rawget keeps the
    // accessor tables of a base class from being walked again under each derived class.
    ASSERT_EQ(run("WRONG_SELF = { io.stdout, newproxy(), 5, 'x', {} } "
                  "CALLED, QUIET = 0, {} "
                  "local function try(name, f, self, ...) "
                  "  CALLED = CALLED + 1 "
                  "  local ok = pcall(f, self, ...) "
                  "  if ok and not name:find('%.[_.]') and name ~= 'String.getnpos' then "
                  "    QUIET[#QUIET + 1] = name .. '(' .. tostring(self) .. ')' "
                  "  end "
                  "end "
                  "for _, module in ipairs({ ZGUI, GameUI, SLayout }) do "
                  "  for cname, class in pairs(module) do "
                  "    if type(class) == 'table' and class ~= module and tolua.type(class) ~= 'table' then "
                  "      local others = { unpack(WRONG_SELF) } "
                  "      if class ~= ZGUI.Vector2 then others[#others + 1] = V end "
                  "      for name, f in pairs(class) do "
                  "        if type(f) == 'function' and debug.getinfo(f, 'S').what == 'C' and name ~= 'new' and "
                  "           name ~= 'new_local' and name ~= '.call' then "
                  "          for _, o in ipairs(others) do try(cname .. '.' .. name, f, o) end "
                  "        end "
                  "      end "
                  "      for _, kind in ipairs({ '.get', '.set' }) do "
                  "        for name, f in pairs(rawget(class, kind) or {}) do "
                  "          for _, o in ipairs(others) do try(cname .. kind .. name, f, o, 1) end "
                  "        end "
                  "      end "
                  "    end "
                  "  end "
                  "end"),
              "");
    // Guards against a walk that finds few or no classes, which would leave QUIET empty and let
    // the next check pass for nothing.
    EXPECT_GT(std::stoi(eval("CALLED")), 5000);
    // Lists each call that returned without an error, together with the self it was given.
    EXPECT_EQ(eval("table.concat(QUIET, ' ')"), "");
}

TEST_F(BadScriptCallsTest, TheSystemsOwnTooltipHandedBackStays)
{
    // Given a type name, the System creates the tooltip itself and owns it, which is the situation
    // the script call below depends on.
    d_system->setDefaultTooltip(ZGUI::String("ZGUI/Tooltip"));
    ZGUI::Tooltip* made = d_system->getDefaultTooltip();
    ASSERT_NE(made, nullptr);
    // Hands the System the very tooltip it already uses. If it destroyed its old tooltip before
    // taking the new one, it would be left pointing at a destroyed window.
    ASSERT_EQ(run("local s = ZGUI.System:getSingleton() s:setDefaultTooltip(s:getDefaultTooltip())"), "");
    // A tooltip destroyed by the call would still sit in the dead pool and look intact. Cleaning
    // the pool frees it, so the checks below cannot pass on a leftover.
    ZGUI::WindowManager::getSingleton().cleanDeadPool();
    EXPECT_EQ(d_system->getDefaultTooltip(), made);
    // Comparing pointers does not show that the object is alive, so its name is read through the
    // script as well.
    EXPECT_EQ(eval("ZGUI.System:getSingleton():getDefaultTooltip():getName()"), ZGUI::System::DefaultTooltipName);
    // The System still owns it and destroys it with the rest.
}

}  // namespace

// The toolkit package as the module's createBindings registers it: constants, key codes, event ids,
// class tables and the embedded helpers.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "tests/bindings/ui/lua_binding_fixture.h"

namespace {

using ZguiPackageTest = zgui_test::LuaBindingFixture;

// Checks what a script finds in the ZGUI table after registration: fixed numbers, class tables,
// base-class relations, cast functions and iterator helpers. Lua expressions go through eval,
// which returns their value as text, and statements go through run, which returns an error text
// that is empty on success. Scripts can depend on the numbers, so a shifted enum value shows up as
// a failed row. One test removes the module and registers it again in the same Lua state, so
// registration has to be repeatable.
TEST_F(ZguiPackageTest, ConstantsKeysAndEventIds)
{
    struct Case {
        const char* expr;
        const char* want;
    } cases[] = {
        {"ZGUI.EventUser", "170"},
        {"ZGUI.EventSized", "0"},
        {"ZGUI.EventTextChanged", "2"},
        {"ZGUI.EventAlphaChanged", "4"},
        {"ZGUI.EventMultiSelectModeChanged", "78"},
        {"ZGUI.EventMultiselectModeChanged", "83"},
        {"ZGUI.Key.Decimal", "83"},
        {"ZGUI.Key.OEM_102", "86"},
        {"ZGUI.Key.MediaSelect", "237"},
        {"ZGUI.Key.Escape", "1"},
        {"ZGUI.Key.Unlabeled", "151"},
        {"ZGUI.NoButton", "6"},
        {"ZGUI.Alt", "128"},
        {"ZGUI.DefaultMouseCursor", "-1"},
        {"ZGUI.TAFM_DOWN", "3"},
        {"ZGUI.HTF_WORDWRAP_JUSTIFIED", "7"},
        {"ZGUI.XREA_THROW", "2"},
        {"ZGUI.GT_Count", "4"},
        {"(function() local n = 0 for _ in pairs(ZGUI.Key) do n = n + 1 end return n end)()", "145"},
        {"(function() for k, v in pairs(ZGUI) do if k:match('^Event') and v == 3 then return k end end return nil end)()",
         "nil"},
        {"(function() local n = 0 for k, v in pairs(ZGUI) do if type(v) == 'number' and k:match('^Event') then "
         "n = n + 1 end end return n end)()",
         "170"},
    };
    // Two event names differ just in the case of one letter and have separate ids, 78 and 83. No
    // event has the value 3, which fits the count: 0 to 170 is 171 values, less one is 170. The
    // count filters on numbers because class tables such as EventArgs also start with "Event".
    for (const Case& c : cases) EXPECT_EQ(eval(c.expr), c.want) << c.expr;
}

TEST_F(ZguiPackageTest, ClassTablesAndBases)
{
    EXPECT_EQ(eval("type(ZGUI.Window)"), "table");
    EXPECT_EQ(eval("type(ZGUI.FileStream)"), "table");
    EXPECT_EQ(eval("(function() local n = 0 for _, c in ipairs({'Vector2', 'TouchEventArgs', 'ComboDropList', "
                   "'JoystickAxisEventArgs', 'GlobalEventSet', 'ListboxTextItem', 'TreeItem', 'OutStream'}) do "
                   "if type(ZGUI[c]) == 'table' then n = n + 1 end end return n end)()"),
              "8");
    // The System's table carries the event set's relation: the singleton passes as an EventSet.
    EXPECT_EQ(eval("tolua.type(ZGUI.System:getSingleton())"), "ZGUI::System");
    EXPECT_EQ(eval("tolua.cast(ZGUI.System:getSingleton(), 'ZGUI::EventSet') ~= nil"), "true");
}

TEST_F(ZguiPackageTest, PointIsAScriptOwnedVector2BeforeGameUI)
{
    EXPECT_EQ(eval("rawequal(ZGUI.Point, ZGUI.Vector2)"), "true");
    // Point is the same table as Vector2, so the object it constructs reports the Vector2 type.
    ASSERT_EQ(run("p = ZGUI.Point(1, 2)"), "");
    EXPECT_EQ(eval("tolua.type(p)"), "ZGUI::Vector2");
    EXPECT_EQ(eval("p.x + p.y"), "3");
    // Owned by Lua: releasing reports the ownership, which is then taken back for the collector.
    EXPECT_EQ(eval("tolua.releaseownership(p)"), "true");
    // Ownership must be taken back before the last reference goes, or the collector would not free
    // the object. The forced collection then runs its clean-up inside the test.
    ASSERT_EQ(run("tolua.takeownership(p) p = nil collectgarbage()"), "");
}

TEST_F(ZguiPackageTest, DestroyBindingsRemovesOnlyTheModule)
{
    ASSERT_EQ(run("keep = 1"), "");
    d_module->destroyBindings();
    EXPECT_EQ(eval("ZGUI"), "nil");
    EXPECT_EQ(eval("keep"), "1");
    // Registering again in the same state must restore nested tables and the Point alias too, not
    // just the ZGUI name.
    d_module->createBindings();
    EXPECT_EQ(eval("ZGUI.Key.MediaSelect"), "237");
    EXPECT_EQ(eval("rawequal(ZGUI.Point, ZGUI.Vector2)"), "true");
}

TEST_F(ZguiPackageTest, IteratorHelperVisitsEachEntryOnce)
{
    // Stands in for a toolkit iterator with the methods isAtEnd, key, value and next. Positions
    // count from 1, and the value is ten times the position.
    const char* fake =
        "function fakeIter(keys, pos)\n"
        "  return { pos = pos, isAtEnd = function(s) return s.pos > #keys end,\n"
        "           key = function(s) return keys[s.pos] end, value = function(s) return s.pos * 10 end,\n"
        "           next = function(s) s.pos = s.pos + 1 end }\n"
        "end\n";
    ASSERT_EQ(run(fake), "");
    // Starting at position 2 of three keys, the loop yields b with 20 and c with 30, so the helper
    // begins at the iterator's current place.
    ASSERT_EQ(run("seen = '' for k, v in ZGUI.EventIterator.iterator(fakeIter({'a', 'b', 'c'}, 2)) do "
                  "seen = seen .. k .. v .. ';' end"),
              "");
    EXPECT_EQ(eval("seen"), "b20;c30;");
    // Position 2 is already past the single key, so the loop body must not run at all.
    ASSERT_EQ(run("n = 0 for k in ZGUI.FontIterator.iterator(fakeIter({'a'}, 2)) do n = n + 1 end"), "");
    EXPECT_EQ(eval("n"), "0");
    EXPECT_EQ(eval("ZGUI.WindowIterator.iterator == ZGUI.iterator_impl"), "true");
}

TEST_F(ZguiPackageTest, CastHelpers)
{
    EXPECT_EQ(eval("type(ZGUI.toTimerEventArgs)"), "function");
    // This cast exists on ZGUI but not on the EventArgs table, unlike the touch cast checked next.
    EXPECT_EQ(eval("ZGUI.EventArgs.toTimerEventArgs"), "nil");
    EXPECT_EQ(eval("ZGUI.EventArgs.toTouchEventArgs == ZGUI.toTouchEventArgs"), "true");
    EXPECT_EQ(eval("ZGUI.Window.toEditbox == ZGUI.toEditbox"), "true");
    EXPECT_EQ(eval("type(ZGUI.toThumb)"), "function");
}

TEST_F(ZguiPackageTest, SystemRunsScriptStrings)
{
    // The string runs in the same Lua state as the test, so the global it sets is visible to the
    // next check.
    ASSERT_EQ(run("ZGUI.System:getSingleton():executeScriptString('ran = 5')"), "");
    EXPECT_EQ(eval("ran"), "5");
    EXPECT_NE(run("ZGUI.System.executeScriptString(nil, 'x')").find("invalid 'self' in function 'executeScriptString'"),
              std::string::npos);
}

}  // namespace

// The window class as scripts see it: identity, state and tree; text, fonts and input; alpha and
// geometry; properties and events; and references that outlive their window.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <string>

#include "tests/bindings/ui/lua_binding_fixture.h"
#include "zgui/imageset_manager.h"
#include "zgui/system.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

namespace {

// Both fields are text: eval takes an expression and its result is compared as a string. Rows that
// need statements wrap them in a function called on the spot.
struct WindowCase {
    const char* expr;
    const char* want;
};

// The layout A (400 x 200 pixels at the display's corner) holding B and C, in the globals A, B
// and C.
class ZguiWindowTest : public zgui_test::LuaBindingFixture {
protected:
    void SetUp() override
    {
        LuaBindingFixture::SetUp();
        ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
        d_a = wm.createWindow("DefaultWindow", "A");
        d_b = wm.createWindow("DefaultWindow", "B");
        d_c = wm.createWindow("DefaultWindow", "C");
        // Fixed pixel sizes make the geometry rows computable by hand. C gets no area here, so a
        // test that measures it must set one first.
        d_a->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(0, 400), ZGUI::UDim(0, 200));
        d_a->addChildWindow(d_b);
        d_a->addChildWindow(d_c);
        d_b->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(0, 50), ZGUI::UDim(0, 40));
        give("A", d_a);
        give("B", d_b);
        give("C", d_c);
    }
    // Binds a window to a global as a plain ZGUI::Window. The push gives the script a reference
    // without ownership, so the Lua collector does not delete the window.
    void give(const char* name, ZGUI::Window* w)
    {
        tolua_pushusertype(L, w, "ZGUI::Window");
        lua_setglobal(L, name);
    }
    // Each expression is evaluated in turn and may change the windows, so later rows see the
    // effects of earlier ones.
    void expectAll(const WindowCase* cases, size_t n)
    {
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(eval(cases[i].expr), cases[i].want) << cases[i].expr;
    }

    // These are plain pointers that the fixture does not delete. Once a window has been destroyed
    // and the dead pool cleaned, its pointer must not be used.
    ZGUI::Window* d_a = nullptr;
    ZGUI::Window* d_b = nullptr;
    ZGUI::Window* d_c = nullptr;
};

TEST_F(ZguiWindowTest, HierarchyAndState)
{
    // The name "5" lets isChild(5) show that a Lua number is accepted as a name. It also makes
    // three children, which the counts below rely on.
    ZGUI::Window* five = ZGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "5");
    d_a->addChildWindow(five);
    // Index 3 is one past the last child and gives nil, while -1 gives the first child, B. Adding
    // A to itself is ignored: the count stays at 3 and A has no parent. A user value of -1 reads
    // back as 0. The removal of C takes the count to 2, and C can be added again by name because
    // removal only detaches it.
    const WindowCase cases[] = {
        {"A:getName() .. A:getType()", "ADefaultWindow"},
        {"A:getChildCount()", "3"},
        {"A:getChildAtIdx(A:getChildCount())", "nil"},
        {"A:getChildAtIdx(-1):getName()", "B"},
        {"A:isChild(5)", "true"},
        {"A:isChild('C')", "true"},
        {"A:isChild(B)", "true"},
        {"B:isChild(A)", "false"},
        {"(function() A:addChildWindow(A) return A:getChildCount() .. tostring(A:getParent()) end)()", "3nil"},
        {"(function() B:setUserUInt(-1) return B:getUserUInt() end)()", "0"},
        {"(function() B:setUserUInt(7) return B:getUserUInt() end)()", "7"},
        {"(function() A:setWritingXMLAllowed(true) return A:isWritingXMLAllowed() end)()", "false"},
        {"B:getRootWindow():getName()", "A"},
        {"tolua.type(B:getRootWindow())", "ZGUI::Window"},
        {"B:isAncestor('A')", "true"},
        {"B:isAncestor(A)", "true"},
        {"B:getParent():getName()", "A"},
        {"A:getChild('C'):getName()", "C"},
        {"A:getChild('none')", "nil"},
        {"(function() A:removeChildWindowByName('C') return A:getChildCount() end)()", "2"},
        {"(function() A:addChildWindow('C') return A:isChild('C') end)()", "true"},
        {"(function() B:hide() return B:isVisible() end)()", "false"},
    };
    expectAll(cases, sizeof(cases) / sizeof(cases[0]));
    EXPECT_NE(run("A:isChild(true)").find("error in function 'isChild'."), std::string::npos);
}

TEST_F(ZguiWindowTest, TextFontsAndInput)
{
    // setText(nil) leaves the text alone, whereas an empty string clears it. Inserting X at index
    // 1 of ab gives aXb before the exclamation mark is appended. A font size of 300 reads back as
    // 44, and glyph type 4 leaves the type at 0. The repeat times are single-precision floats that
    // Lua prints as doubles, hence 0.30000001192093 rather than 0.3.
    const WindowCase cases[] = {
        {"(function() A:setText('abc') A:setText(nil) return A:getAnsiText() end)()", "abc"},
        {"(function() A:setText('') return A:getAnsiText() end)()", ""},
        {"(function() A:setText('ab') A:insertText('X', 1) A:appendText('!') return A:getAnsiText() end)()", "aXb!"},
        {"(function() A:setFontSize(300) return A:getFontSize() end)()", "44"},
        {"(function() A:setGlyphType(4) return A:getGlyphType() end)()", "0"},
        {"(function() A:setMouseCursor(0) return A:getMouseCursor() end)()", "nil"},
        {"(function() A:setMouseCursor(7) return A:getMouseCursor() end)()", "nil"},
        {"A:getAutoRepeatDelay()", "0.30000001192093"},
        {"A:getAutoRepeatRate()", "0.059999998658895"},
        {"A:isMouseAutoRepeatEnabled()", "false"},
        {"ZGUI.Window:getCaptureWindow()", "nil"},
        {"A:getTooltip()", "nil"},
    };
    expectAll(cases, sizeof(cases) / sizeof(cases[0]));
    // The refused glyph type raises no Lua error, so the log is checked for it.
    EXPECT_TRUE(d_log->contains("Window::setGlyphType: A"));
    // getCaptureWindow belongs to the class: calling it on ZGUI.Window works in the table above,
    // while calling it on an instance is an error.
    EXPECT_NE(run("A:getCaptureWindow()").find("error in function 'getCaptureWindow'."), std::string::npos);
}

TEST_F(ZguiWindowTest, MouseCursorDefaultIsTheSystemDefault)
{
    ZGUI::Imageset& set = ZGUI::ImagesetManager::getSingleton().createFromMemory("Cursors", nullptr, 8, 8, 1);
    set.defineImage("Arrow", ZGUI::Rect(0, 0, 4, 4), ZGUI::Vector2());
    const ZGUI::Image* arrow = set.getImage("Arrow");
    // A has no cursor of its own at this point, so the next check passes by falling back to this
    // default.
    d_system->setDefaultMouseCursor(arrow);
    EXPECT_EQ(eval("A:getMouseCursor():getName()"), "Arrow");
    // 0 means no cursor at all, even with a system default in place; -1 goes back to the default.
    // The two must stay distinct, so both are read from C++ as well.
    ASSERT_EQ(run("A:setMouseCursor(0)"), "");
    EXPECT_EQ(d_a->getMouseCursor(), nullptr);
    ASSERT_EQ(run("A:setMouseCursor(-1)"), "");
    EXPECT_EQ(d_a->getMouseCursor(), arrow);
    // The same named cursor is set on either side of a clear, so the last call has to take effect
    // although it repeats an earlier one.
    ASSERT_EQ(run("A:setMouseCursor('Cursors', 'Arrow') A:setMouseCursor(0) A:setMouseCursor('Cursors', 'Arrow')"), "");
    EXPECT_EQ(d_a->getMouseCursor(false), arrow);
}

TEST_F(ZguiWindowTest, AlphaAndGeometry)
{
    // Alpha is clamped to 0..1. Positions resolve against the 400-pixel parent: 0.5 * 400 - 10 =
    // 190. Setting an absolute x of 100 keeps the scale of 0.5 and adjusts the offset to 100 - 200
    // = -100. In the row with area and size, getArea gives a live view that shows the new offset
    // 1, while getSize gives a copy that still holds 20 after the width becomes 30.
    const WindowCase cases[] = {
        {"(function() A:setAlpha(1.5) return A:getAlpha() end)()", "1"},
        {"(function() A:setAlpha(-2) return A:getAlpha() end)()", "0"},
        {"(function() C:setArea(ZGUI.UDim(0, 0), ZGUI.UDim(0, 0), ZGUI.UDim(0, 20), ZGUI.UDim(0, 10)) "
         "C:setPosition(0.5, -10, 0, 20) local p = C:getAbsolutePosition() return p.x .. ',' .. p.y end)()",
         "190,20"},
        {"(function() local s = C:getAbsoluteSize() return tolua.type(s) .. s.x .. ',' .. s.y end)()", "ZGUI::Vector220,10"},
        {"(function() C:setXPosition(0.5, 0) C:setAbsoluteXPosition(100) local x = C:getXPosition() "
         "return x.scale .. ',' .. x.offset end)()",
         "0.5,-100"},
        {"(function() local area, size = C:getArea(), C:getSize() C:setPosition(0, 1, 0, 2) C:setWidth(0, 30) "
         "return area.min.x.offset .. ',' .. size.x.offset end)()",
         "1,20"},
        {"C:getClipRect(true) == C:getOuterRectClipper()", "true"},
        {"C:getClipRect() == C:getInnerRectClipper()", "true"},
        {"tolua.type(C:getArea())", "const ZGUI::URect"},
    };
    expectAll(cases, sizeof(cases) / sizeof(cases[0]));
    // A 200-pixel parent.
    d_a->setWidth(ZGUI::UDim(0, 200));
    // The scaled part follows the new width: 0.5 * 200 - 10 = 90, while y does not change.
    EXPECT_EQ(eval("(function() C:setPosition(0.5, -10, 0, 20) return C:getAbsoluteXPosition() .. ',' .. "
                   "C:getAbsoluteYPosition() end)()"),
              "90,20");
    EXPECT_NE(run("C:setPosition(nil)").find("error in function 'setPosition'."), std::string::npos);
}

TEST_F(ZguiWindowTest, PropertiesAndEvents)
{
    // An unknown property is not a script error in either direction: reading gives an empty
    // string, writing does nothing visible, and both leave a log entry.
    EXPECT_EQ(eval("A:getProperty('Nope')"), "");
    EXPECT_TRUE(d_log->contains("There is no Property named 'Nope' available in the get."));
    EXPECT_EQ(run("A:setProperty('Nope', '1')"), "");
    EXPECT_TRUE(d_log->contains("There is no Property named 'Nope' available in the set."));
    EXPECT_EQ(eval("(function() A:setProperty('Alpha', '0.25') return A:getProperty('Alpha') end)()"), "0.25");
    // The owner table passed to subscribeEvent must arrive as the handler's first argument;
    // otherwise the stored value is false instead of a name. The second firing happens while A is
    // muted and must add nothing, so got ends with one entry, "A".
    const char* script =
        "got = {} "
        "local owner = {} "
        "A:subscribeEvent(200, function(s, e) got[#got + 1] = (s == owner) and "
        "ZGUI.toWindowEventArgs(e).window:getName() end, owner) "
        "A:addEvent(200) "
        "A:fireEvent(200, ZGUI.WindowEventArgs(A)) "
        "A:setMutedState(true) "
        "A:fireEvent(200, ZGUI.WindowEventArgs(A)) "
        "A:setMutedState(false)";
    ASSERT_EQ(run(script), "");
    EXPECT_EQ(eval("#got .. got[1]"), "1A");
    EXPECT_EQ(eval("A:isEventPresent(201)"), "false");
    // One event is present at this point. The subscription to 202 comes later and would change the
    // count if it were moved above.
    EXPECT_EQ(eval("(function() local n = 0 for id in A:getEventIterator():iterator() do n = n + 1 end return n end)()"),
              "1");
    // By name: resolved at the first firing.
    ASSERT_EQ(run("function OnNamed(e) named = ZGUI.toWindowEventArgs(e).window:getID() end "
                  "A:subscribeEvent(202, 'OnNamed') A:fireEvent(202, ZGUI.WindowEventArgs(A))"),
              "");
    // The window's id is 0, whereas a handler that had not run would leave named as nil.
    EXPECT_EQ(eval("named"), "0");
    EXPECT_NE(run("A:fireEvent(200, nil)").find("error in function 'fireEvent'."), std::string::npos);
}

TEST_F(ZguiWindowTest, BadInputAndDeadWindows)
{
    EXPECT_NE(run("ZGUI.Window.getName(nil)").find("invalid 'self' in function 'getName'"), std::string::npos);
    EXPECT_NE(run("A:setAlpha('x')").find("error in function 'setAlpha'."), std::string::npos);
    // The references are taken while C is alive. area points into C itself, but const_root refers
    // to A, although it was reached through C, and so must outlast it.
    ASSERT_EQ(run("area = C:getArea() const_root = ZGUI.Window.getRootWindow(C)"), "");
    // A window first handed out as a derived class goes the same way.
    ZGUI::Window* sheet = ZGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "D");
    // D is pushed as ZGUI::GUISheet and not as ZGUI::Window, to check that references of another
    // type also become invalid with their window.
    tolua_pushusertype(L, sheet, "ZGUI::GUISheet");
    lua_setglobal(L, "D");
    ZGUI::WindowManager::getSingleton().destroyWindow(sheet);
    ZGUI::WindowManager::getSingleton().destroyWindow(d_c);
    // Until the dead pool is cleaned the window is still there.
    EXPECT_EQ(eval("C:getName()"), "C");
    // This is where the windows really go. Afterwards each stale reference must fail with an
    // invalid self, including area, which is a part of C and not a window.
    ZGUI::WindowManager::getSingleton().cleanDeadPool();
    EXPECT_NE(run("C:getName()").find("invalid 'self' in function 'getName'"), std::string::npos);
    EXPECT_NE(run("C:setAlpha(1)").find("invalid 'self' in function 'setAlpha'"), std::string::npos);
    EXPECT_NE(run("return area.min").find("invalid 'self' in accessing variable 'd_min'"), std::string::npos);
    EXPECT_NE(run("D:getName()").find("invalid 'self' in function 'getName'"), std::string::npos);
    // A window made afterwards gets a working reference, whatever its address.
    ZGUI::Window* again = ZGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "C2");
    // If the new window lands on the freed address of C or D, the earlier invalidation must not
    // carry over to it.
    give("C2", again);
    EXPECT_EQ(eval("C2:getName()"), "C2");
    EXPECT_EQ(eval("const_root:getName()"), "A");
}

}  // namespace

// The value types as scripts see them: geometry, unified dimensions and colours.
#include <gtest/gtest.h>

#include <string>

#include "tests/bindings/ui/lua_binding_fixture.h"

namespace {

using ZguiValuesTest = zgui_test::LuaBindingFixture;

// A row pairs Lua source with the text expected from it. The first two tests pass expr to eval and
// compare the whole result with want; BadArgumentsRaise passes it to run as a statement and looks
// for want inside the error text.
struct ValueCase {
    const char* expr;
    const char* want;
};

TEST_F(ZguiValuesTest, Geometry)
{
    // The globals box, uv and ur are shared by the rows below, and some of those rows change them.
    // An empty result from run means the chunk ran without error, and ASSERT stops here if it did
    // not, since most later rows would then fail for want of these globals.
    ASSERT_EQ(run("box = ZGUI.Rect(0, 0, 10, 10)\n"
                  "uv = ZGUI.UVector2(ZGUI.UDim(1, 2), ZGUI.UDim(3, 4))\n"
                  "ur = ZGUI.URect(ZGUI.UDim(0, 1), ZGUI.UDim(0, 2), ZGUI.UDim(0, 3), ZGUI.UDim(0, 4))"),
              "");
    // Order matters for ur: asAbsolute reads the initial 1, 2, 3, 4 before setSize moves the max
    // corner to min plus size (1 + 10 = 11, 2 + 20 = 22), then to 1 + 1 = 2. Right and bottom
    // edges are exclusive: x = 10 is outside box, and a rectangle that starts there gives an empty
    // intersection. A zero base or divisor yields 0, so UDim(1, 4) / UDim(0, 2) is 0,2. The
    // absolute value is scale times base plus offset: 0.5 * 200 + 10 = 110.
    const ValueCase cases[] = {
        {"ZGUI.Vector2().x == 0 and ZGUI.Vector2().y == 0", "true"},
        {"ZGUI.Vector3().z", "0"},
        {"ZGUI.Point(1, 2) == ZGUI.Vector2(1, 2)", "true"},
        {"(function() local r = ZGUI.Rect(1, 2, 3, 4) return r.left .. r.top .. r.right .. r.bottom end)()", "1234"},
        {"box:isPointInRect(ZGUI.Vector2(10, 5))", "false"},
        {"box:isPointInRect(ZGUI.Vector2(0, 0))", "true"},
        {"box:getIntersection(ZGUI.Rect(10, 0, 20, 10)) == ZGUI.Rect()", "true"},
        {"box:getIntersection(ZGUI.Rect(5, 5, 20, 20)) == ZGUI.Rect(5, 5, 10, 10)", "true"},
        {"box:getSize() == ZGUI.Size(10, 10)", "true"},
        {"rawequal(box:offset(ZGUI.Vector2(1, 1)), box)", "true"},
        {"ZGUI.Rect(0, 0, 50, 5):constrainSize(ZGUI.Size(20, 20), ZGUI.Size(10, 10)) == ZGUI.Rect(0, 0, 20, 10)",
         "true"},
        {"(ZGUI.Vector2(1, 2) + ZGUI.Vector2(3, 4)) == ZGUI.Vector2(4, 6)", "true"},
        {"(ZGUI.Vector2(1, 2) * ZGUI.Vector2(3, 4)).y", "8"},
        {"ZGUI.UDim(0.5, 10):asAbsolute(200)", "110"},
        {"ZGUI.UDim(0.5, 10):asRelative(0)", "0"},
        {"(function() local d = ZGUI.UDim(1, 4) / ZGUI.UDim(0, 2) return d.scale .. ',' .. d.offset end)()", "0,2"},
        {"(function() uv.x.scale = 9 return uv.x.scale end)()", "9"},
        {"ZGUI.UVector2(ZGUI.UDim(1, 2), ZGUI.UDim(3, 4)):asAbsolute(ZGUI.Size(10, 100)) == ZGUI.Vector2(12, 304)", "true"},
        {"(function() local t = ZGUI.UDim() ZGUI.UDim(2, 3):copySelf(t) return t == ZGUI.UDim(2, 3) end)()", "true"},
        {"ur:asAbsolute(ZGUI.Size(100, 100)) == ZGUI.Rect(1, 2, 3, 4)", "true"},
        {"(function() ur:setSize(0, 10, 0, 20) return ur.max.x.offset .. ',' .. ur.max.y.offset end)()", "11,22"},
        {"(function() ur:setSize(ZGUI.UVector2(ZGUI.UDim(0, 1), ZGUI.UDim(0, 1))) return ur.max.x.offset end)()",
         "2"},
        {"(function() ur:setWidth(0, 5) return ur:getWidth().offset end)()", "5"},
        {"rawequal(ur:getPosition(), ur:getPosition())", "true"},
        {"tolua.type(ur:getPosition())", "const ZGUI::UVector2"},
    };
    // EXPECT lets the remaining rows run after a failure, and the streamed expression tells which
    // row it was.
    for (const ValueCase& c : cases) EXPECT_EQ(eval(c.expr), c.want) << c.expr;
}

TEST_F(ZguiValuesTest, Colours)
{
    // Packing truncates: 0.5 * 255 = 127.5 becomes 127, so the second row is 0xFFFF7F00. Equality
    // fits the same steps, with 0.501 also giving 127 while 0.51 gives 130. The early getARGB
    // before set makes sure a packed value read once is not returned again after a change. setHSL
    // without an alpha puts alpha back to 1. Assigning top_left copies the colour, whereas reading
    // it gives a reference into the rectangle, hence red 1, green 1 and an untouched green of 0 in
    // c.
    const ValueCase cases[] = {
        {"ZGUI.colour():getARGB()", "4278190080"},
        {"ZGUI.colour(1, 0.5, 0, 1):getARGB()", "4294934272"},
        {"ZGUI.colour(0.5, 0, 0, 1) == ZGUI.colour(0.501, 0, 0, 1)", "true"},
        {"ZGUI.colour(0.5, 0, 0, 1) == ZGUI.colour(0.51, 0, 0, 1)", "false"},
        {"(function() local c = ZGUI.colour() c:getARGB() c:set(0, 0, 1, 1) return c:getARGB() end)()", "4278190335"},
        {"ZGUI.colour(1, 0, 0, 1):getHue()", "0"},
        {"math.abs(ZGUI.colour(0, 1, 0, 1):getHue() - 1 / 3) < 1e-6", "true"},
        {"math.abs(ZGUI.colour(0, 0, 1, 1):getHue() - 2 / 3) < 1e-6", "true"},
        {"(function() local c = ZGUI.colour(1, 1, 1, 0) c:setHSL(0.3, 0, 0.25) "
         "return c:getRed() .. c:getGreen() .. c:getBlue() .. c:getAlpha() end)()",
         "0.250.250.251"},
        {"ZGUI.colour:gradient(4278190080, 4294967295, 0)", "4278190080"},
        {"ZGUI.colour:gradient(4278190080, 4294967295, 1)", "4294967295"},
        {"(ZGUI.colour(0.25, 0, 0, 0.5) + ZGUI.colour(0.25, 0, 0, 0.5)):getRed()", "0.5"},
        {"(function() local cr = ZGUI.ColourRect() local c = ZGUI.colour(1, 0, 0, 1) cr.top_left = c c:setRed(0) "
         "cr.top_left:setGreen(1) return cr.top_left:getRed() .. cr.top_left:getGreen() .. c:getGreen() end)()",
         "110"},
        {"(function() local r = ZGUI.ColourRect(ZGUI.colour(1, 0, 0, 1), ZGUI.colour(), ZGUI.colour(), "
         "ZGUI.colour(0, 0, 1, 1)) return r:getColourAtPoint(0, 0) == r.top_left and "
         "r:getColourAtPoint(1, 1) == r.bottom_right end)()",
         "true"},
        {"ZGUI.ColourRect(ZGUI.colour(1, 0, 0, 1)):isMonochromatic()", "true"},
    };
    for (const ValueCase& c : cases) EXPECT_EQ(eval(c.expr), c.want) << c.expr;
}

// Bad calls become Lua errors that name the function; none reaches native code with a bad object.
TEST_F(ZguiValuesTest, BadArgumentsRaise)
{
    // Surplus arguments are refused just as wrong ones are, and a table with x and y fields does
    // not pass for a Vector2. A nil self has its own message, and so has a bad assignment to a
    // member, which does not name the member.
    const ValueCase cases[] = {
        {"return ZGUI.UDim(0.5, 10):asAbsolute('x')", "error in function 'asAbsolute'."},
        {"return ZGUI.UDim(1, 2):asAbsolute(1, 2)", "error in function 'asAbsolute'."},
        {"return ZGUI.UDim.asAbsolute(nil, 1)", "invalid 'self' in function 'asAbsolute'"},
        {"return ZGUI.Rect(0, 0, 1, 1):isPointInRect(nil)", "error in function 'isPointInRect'."},
        {"return ZGUI.Rect(0, 0, 1, 1):isPointInRect({x = 0, y = 0})", "error in function 'isPointInRect'."},
        {"ZGUI.ColourRect().top_left = 5", "invalid type in variable assignment."},
        {"ZGUI.ColourRect().top_left = nil", "invalid type in variable assignment."},
        {"ZGUI.UVector2().x = ZGUI.Vector2()", "invalid type in variable assignment."},
        {"return ZGUI.Vector2() + nil", "error in function '.add'."},
        {"return ZGUI.colour(1, 0, 0)", "error in function 'new'."},
    };
    // The streamed part is evaluated when the check fails, so a failing chunk is run a second time
    // to show its error.
    for (const ValueCase& c : cases) EXPECT_NE(run(c.expr).find(c.want), std::string::npos) << c.expr << ": " << run(c.expr);
}

TEST_F(ZguiValuesTest, ResultsByValueAreScriptOwned)
{
    // v is a result returned by value, u a member read out of an object; the checks below tell the
    // two apart by whether releaseownership finds something to release.
    ASSERT_EQ(run("v = ZGUI.Rect(0, 0, 2, 3):getSize() u = ZGUI.UVector2().x"), "");
    EXPECT_EQ(eval("tolua.releaseownership(v)"), "true");
    // The check above has just taken v away from the collector. Handing it back lets the
    // collection at the end free it; otherwise it would leak.
    ASSERT_EQ(run("tolua.takeownership(v)"), "");
    // A part read from its object is a reference the script does not own.
    EXPECT_EQ(eval("tolua.releaseownership(u)"), "false");
    // With both globals cleared, a full collection has to get through v and u without raising an
    // error.
    ASSERT_EQ(run("v = nil u = nil collectgarbage()"), "");
}

}  // namespace

// Coordinate conversions and property text conversions as scripts see them.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <string>

#include "tests/bindings/ui/lua_binding_fixture.h"
#include "zgui/imageset.h"
#include "zgui/imageset_manager.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

namespace {

// Checks, through Lua expressions, how property values turn into text and back and how window
// coordinates map to the screen and to other windows. SetUp builds a small window tree and an
// imageset with fixed pixel sizes, then publishes them as Lua globals. The tests list pairs of an
// expression and its expected text, which expectAll evaluates in order. Refused arguments are
// tested separately with run, which returns the error text, or an empty string when the chunk
// succeeds.
struct ConvertCase {
    const char* expr;
    const char* want;
};

// A (400 x 200 pixels at the display's corner) holding W (50 x 40 at 10, 20), in the globals A and
// W; PH and CC are the two classes; the imageset "Test" defines "Img".
class ZguiConvertTest : public zgui_test::LuaBindingFixture {
protected:
    void SetUp() override
    {
        LuaBindingFixture::SetUp();
        ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
        ZGUI::Window* a = wm.createWindow("DefaultWindow", "A");
        ZGUI::Window* w = wm.createWindow("DefaultWindow", "W");
        // The scale parts are all 0, so the areas are pure pixel offsets and the expected numbers
        // don't depend on the display size.
        a->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(0, 400), ZGUI::UDim(0, 200));
        a->addChildWindow(w);
        w->setArea(ZGUI::UDim(0, 10), ZGUI::UDim(0, 20), ZGUI::UDim(0, 50), ZGUI::UDim(0, 40));
        d_system->setGUISheet(a);
        ZGUI::Imageset& set = ZGUI::ImagesetManager::getSingleton().createFromMemory("Test", nullptr, 16, 16, 1);
        set.defineImage("Img", ZGUI::Rect(0, 0, 4, 4), ZGUI::Vector2());
        // The method names used below are looked up through these globals, so a failure here stops
        // the test before its body runs.
        ASSERT_EQ(run("A = ZGUI.WindowManager:getSingleton():getWindow('A') W = A:getChild('W') "
                      "PH = ZGUI.PropertyHelper CC = ZGUI.CoordConverter"),
                  "");
    }
    void expectAll(const ConvertCase* cases, size_t n)
    {
        // The expression is added to the failure message because each row shares this one check.
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(eval(cases[i].expr), cases[i].want) << cases[i].expr;
    }
};

TEST_F(ZguiConvertTest, PropertyTextForms)
{
    // Outside layout loading nothing is scaled, whatever the UI scale.
    d_system->d_systemScale = 2;
    // Colours are compared as ARGB integers: 4278190080 is 0xFF000000, opaque black, which empty
    // text gives. Six digits leave the alpha at zero, so 'FF0000' is 0x00FF0000, or 16711680. In a
    // colour rectangle one bare colour fills all corners, while 'tl:' sets only the top left and
    // the rest stay FF000000. Only lower-case 'true' among the inputs here reads as true, although
    // boolToString writes 'True'.
    const ConvertCase cases[] = {
        {"PH:stringToBool('TRUE')", "false"},
        {"PH:stringToBool('1')", "false"},
        {"PH:stringToBool('true')", "true"},
        {"PH:boolToString(true)", "True"},
        {"PH:stringToFloat(' 2.5')", "2.5"},
        {"PH:floatToString(0.1)", "0.1"},
        {"PH:stringToUint('7x')", "7"},
        {"PH:uintToString(-1)", "0"},
        {"PH:stringToColour(''):getARGB()", "4278190080"},
        {"PH:stringToColour('FF0000'):getARGB()", "16711680"},
        {"PH:colourToString(PH:stringToColour('ff336699'))", "FF336699"},
        {"PH:stringToColourRect('80112233').bottom_right:getARGB() == 0x80112233", "true"},
        {"PH:stringToColourRect('tl:80112233').top_right:getARGB()", "4278190080"},
        {"PH:colourRectToString(PH:stringToColourRect('tl:80112233'))",
         "tl:80112233 tr:FF000000 bl:FF000000 br:FF000000"},
        {"PH:rectToString(PH:stringToRect('l:1 t:2 r:3 b:4'))", "l:1 t:2 r:3 b:4"},
        {"PH:udimToString(ZGUI.UDim(0.5, 10))", "{0.5,10}"},
        {"PH:urectToString(PH:stringToURect('{ {0.5, 1}, {0,2}, {1,-3}, {0,4} }'))", "{{0.5,1},{0,2},{1,-3},{0,4}}"},
        {"PH:uvector2ToString(PH:stringToUVector2('{{1,2},{3,4}}'))", "{{1,2},{3,4}}"},
        {"PH:stringToUDim('{0.5,10}').offset", "10"},
        {"PH:sizeToString(PH:stringToSize('w:10 h:20'))", "w:10 h:20"},
        {"PH:pointToString(PH:stringToPoint('x:3 y:4'))", "x:3 y:4"},
        {"tolua.type(PH:stringToSize('w:1 h:2'))", "ZGUI::Size"},
        {"PH:stringToImage('set:Nope image:Img')", "nil"},
        {"PH:stringToImage('')", "nil"},
        {"PH:stringToImage('set:Test image:Img'):getName()", "Img"},
        {"PH:imageToString(PH:stringToImage('set:Test image:Img'))", "set:Test image:Img"},
        {"PH:imageToString(nil)", ""},
        {"PH:imageHashIdToImageString('s:1 i:2')", ""},
    };
    expectAll(cases, sizeof(cases) / sizeof(cases[0]));

    // The hash text is made by the same helper rather than written out, so the test checks the
    // round trip back to the image text without fixing the hash values.
    const ZGUI::String hashText =
        ZGUI::PropertyHelper::imageHashIdToHashString(ZGUI::PropertyHelper::stringToImageHashId("set:Test image:Img"));
    lua_pushstring(L, hashText.c_str());
    lua_setglobal(L, "hashText");
    EXPECT_EQ(eval("PH:imageHashIdToImageString(hashText)"), "set:Test image:Img");
    // A table is refused with an error; it does not count as false.
    EXPECT_NE(run("PH:stringToBool({})").find("error in function 'stringToBool'."), std::string::npos);
}

TEST_F(ZguiConvertTest, CoordinatesBetweenWindowsAndTheScreen)
{
    // A relative part is taken of W's own size, then the offset and W's position are added. For Y,
    // UDim(0.5, 1) gives 0.5 * 40 + 1 + 20 = 41; for X, UDim(0.5, 0) gives 0.5 * 50 + 10 = 35; the
    // URect's right edge gives 50 + 10 = 60. The screen-to-window rows subtract instead: 15 - 10 =
    // 5. From W to A, Y 5 becomes 25 because A sits at the screen's corner.
    const ConvertCase cases[] = {
        {"CC:windowToScreenX(W, 0)", "10"},
        {"CC:windowToScreenX(W, ZGUI.UDim(0, 0))", "10"},
        {"CC:windowToScreenY(W, ZGUI.UDim(0.5, 1))", "41"},
        {"CC:windowToScreen(W, ZGUI.UVector2(ZGUI.UDim(0.5, 0), ZGUI.UDim(0, 2))).x", "35"},
        {"CC:windowToScreen(W, ZGUI.Rect(1, 2, 3, 4)).left", "11"},
        {"CC:windowToScreen(W, ZGUI.URect(ZGUI.UVector2(ZGUI.UDim(0, 1), ZGUI.UDim(0, 2)), "
         "ZGUI.UVector2(ZGUI.UDim(1, 0), ZGUI.UDim(1, 0)))).right",
         "60"},
        {"(function() local v = CC:screenToWindow(W, CC:windowToScreen(W, ZGUI.Vector2(3, 4))) return v.x .. v.y "
         "end)()",
         "34"},
        {"CC:screenToWindowX(W, 15)", "5"},
        {"CC:screenToWindowY(W, 25)", "5"},
        {"CC:screenToWindow(W, ZGUI.Rect(20, 30, 40, 50)).top", "10"},
        {"CC:windowToWindowX(W, W, 5)", "5"},
        {"CC:windowToWindowY(W, A, 5)", "25"},
    };
    expectAll(cases, sizeof(cases) / sizeof(cases[0]));
    // A missing window is an argument error, not a conversion relative to the screen.
    EXPECT_NE(run("CC:windowToScreen(nil, ZGUI.Vector2(1, 2))").find("error in function 'windowToScreen'."),
              std::string::npos);
    // The coordinate may be a number or a UDim, as the rows above show; this text is neither.
    EXPECT_NE(run("CC:windowToScreenX(W, 'x')").find("error in function 'windowToScreenX'."), std::string::npos);
}

}  // namespace

// Fonts, images, imagesets and the imageset manager as scripts see them, and the iterators over
// the toolkit's collections.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <string>

#include "tests/bindings/ui/lua_binding_fixture.h"
#include "bindings/ui/zgui/zgui_iterators.h"
#include "zgui/font.h"
#include "zgui/event_ids.h"
#include "zgui/imageset_manager.h"
#include "zgui/window_manager.h"

namespace {

// Exercises fonts, imagesets, their manager and the collection iterators through Lua expressions.
// The fixture creates one imageset and one font, and its give method hands C++ iterators to
// scripts, which then own them. Tables of expressions and expected texts cover plain calls, while
// errors are matched against the text run returns. The later tests change or destroy a collection
// between script steps, so the order of their statements is part of what they check.
struct FontsCase {
    const char* expr;
    const char* want;
};

// The imageset "Test" (16 x 16 pixels), the font "Mono" in the global `font`, and globals M (the
// manager) and T (the imageset).
class ZguiFontsTest : public zgui_test::LuaBindingFixture {
protected:
    void SetUp() override
    {
        LuaBindingFixture::SetUp();
        // Called before the font is created, because Mono.font is loaded from the group 'fonts',
        // and a later test loads from 'imagesets'.
        zgui_test::useFixtureGroups();
        ZGUI::ImagesetManager::getSingleton().createFromMemory("Test", nullptr, 16, 16, 1);
        // Creating the font also puts an imageset named 'Mono' in the imageset manager; the
        // iterator test counts on finding it between 'Aa' and 'Test'.
        ZGUI::Font& mono = ZGUI::FontManager::getSingleton().create("Mono.font", "fonts");
        tolua_pushusertype(L, &mono, "ZGUI::Font");
        lua_setglobal(L, "font");
        ASSERT_EQ(run("M = ZGUI.ImagesetManager:getSingleton() T = M:get('Test')"), "");
    }
    // Hands a script-owned iterator to the global `name`.
    template <class I>
    void give(const char* name, const I& it, const char* type)
    {
        // The heap copy belongs to Lua once it is registered for collection, so nothing here
        // deletes it. Registration needs the value still on the stack, hence before lua_setglobal
        // pops it. The type name must match I, since tolua picks the methods and the collector by
        // that name.
        tolua_pushusertype(L, new I(it), type);
        tolua_register_gc(L, lua_gettop(L));
        lua_setglobal(L, name);
    }
};

TEST_F(ZguiFontsTest, FontsAndImagesets)
{
    // The rows share T and run in order, so the image count of 1 must be read before 'a', 'b' and
    // 'c' are defined. The four numbers of defineImage are left, top, width and height: 1, 2, 3, 4
    // gives right 1 + 3 = 4 and bottom 2 + 4 = 6, hence '1246'. 4294967296 is 2 to the power 32,
    // one more than 32 bits can hold, and must not wrap to codepoint 0. A start index of 7, past
    // the end of 'abc', comes back unchanged.
    const FontsCase cases[] = {
        {"font:isCodepointAvailable(0xFFFF)", "false"},
        {"font:isCodepointAvailable(4294967296)", "false"},
        {"font:getCharAtPixel('abc', 0, 12, 0, 1)", "0"},
        {"font:getCharAtPixel('abc', 2, 0, 12, 0, 1)", "2"},
        {"font:getCharAtPixel('abc', 7, 10, 12, 0, 1)", "7"},
        {"font:getFontHeight(12, 0) > 0", "true"},
        {"(function() ZGUI.Font:setDefaultResourceGroup(nil) return ZGUI.Font:getDefaultResourceGroup() end)()", ""},
        {"font:isPropertyPresent('NoSuchProperty')", "false"},
        {"font:getProperty('NoSuchProperty')", ""},
        {"T:getName()", "Test"},
        {"T:getImageCount()", "1"},
        {"M:get('nope')", "nil"},
        {"M:isDefined('nope')", "false"},
        {"rawequal(M:get('Test'), T)", "true"},
        {"(function() T:defineImage('a', 1, 2, 3, 4) local r = T:getImage('a'):getSourceTextureArea() "
         "return r.left .. r.top .. r.right .. r.bottom end)()",
         "1246"},
        {"T:getImageOffset('a') == ZGUI.Vector2(0, 0)", "true"},
        {"(function() T:defineImage('b', 1, 2, 3, 4, ZGUI.Vector2(5, 6)) return T:getImageOffsetY('b') end)()", "6"},
        {"(function() T:defineImage('c', ZGUI.Rect(0, 0, 2, 2), ZGUI.Vector2()) return T:getImageWidth('c') end)()",
         "2"},
        {"T:getImageSize('full_image') == ZGUI.Size(16, 16)", "true"},
        {"T:getImage('full_image'):getSize() == ZGUI.Size(16, 16)", "true"},
        {"T:getImage('full_image'):getImagesetName()", "Test"},
        {"T:getNativeResolution() == ZGUI.Size(16, 16)", "true"},
    };
    for (const FontsCase& c : cases) EXPECT_EQ(eval(c.expr), c.want) << c.expr;
}

TEST_F(ZguiFontsTest, MissingImagesAreLoggedAndFallBack)
{
    // Emptied so that the message found below can only come from the lookup that follows.
    d_log->clear();
    // The fallback is the full image, so the width is that of the whole 16-pixel imageset.
    EXPECT_EQ(eval("T:getImageWidth('missing')"), "16");
    EXPECT_TRUE(d_log->contains("Imageset::getImage - The Image named 'missing' could not be found in Imageset 'Test'."));
    // This removes the full image too, which leaves nothing to fall back on: the width becomes 0
    // and the image nil.
    ASSERT_EQ(run("T:undefineAllImages()"), "");
    EXPECT_EQ(eval("T:getImageWidth('missing')"), "0");
    EXPECT_EQ(eval("T:getImage('missing')"), "nil");
}

TEST_F(ZguiFontsTest, ManagerErrorsReachTheScript)
{
    // The size differs from that of the existing 'Test', yet the name alone makes the clash.
    std::string err = run("M:createFromMemory('Test', nil, 4, 4, false, ZGUI.XREA_THROW)");
    EXPECT_NE(err.find("Exception of type 'ZGUI::Exception' was thrown by function 'createFromMemory'\nMessage: "
                       "NamedXMLResourceManager::checkExistingObjectAction: an object of type 'Imageset' named "
                       "'Test' already exists in the collection."),
              std::string::npos)
        << err;
    // The imageset is named 'Basic', as the next error shows. This first load has to succeed for
    // the second to clash with it.
    ASSERT_EQ(run("M:create('Basic.imageset', 'imagesets')"), "");
    err = run("M:create('Basic.imageset', 'imagesets', ZGUI.XREA_THROW)");
    EXPECT_NE(err.find("Exception of type 'ZGUI::Exception' was thrown by function 'create'\nMessage: "
                       "NamedXMLResourceManager::checkExistingObjectAction: an object of type 'Imageset' named "
                       "'Basic' already exists"),
              std::string::npos)
        << err;
    // A number outside the known actions is raised as an error, not treated as the default action.
    err = run("M:create('Basic.imageset', 'imagesets', 7)");
    EXPECT_NE(err.find("Invalid ZGUI::XMLResourceExistsAction was specified."), std::string::npos) << err;
    err = run("M:create('Broken.imageset', 'imagesets')");
    EXPECT_NE(err.find("thrown by function 'create'"), std::string::npos) << err;
    // A script block too small for the pixels is refused before anything is read.
    err = run("M:createFromMemory('Small', io.stdout, 64, 64)");
    EXPECT_NE(err.find("the buffer is smaller than 64 x 64 pixels."), std::string::npos) << err;
    // The refused call must not leave a half-made imageset registered under its name.
    EXPECT_EQ(eval("M:isDefined('Small')"), "false");
    // Calling with a dot passes nil as self, which a colon call on an object can't do.
    EXPECT_NE(run("ZGUI.Imageset.getImageOffsetX(nil, 'a')").find("invalid 'self' in function 'getImageOffsetX'"),
              std::string::npos);
    EXPECT_NE(run("T:defineImage('x', 1, 2)").find("error in function 'defineImage'."), std::string::npos);
}

TEST_F(ZguiFontsTest, IteratorsWalkAndStayInside)
{
    // Makes the manager hold three imagesets, which the rows below rely on for their positions.
    ZGUI::ImagesetManager::getSingleton().createFromMemory("Aa", nullptr, 4, 4, 1);
    ZGUI::EventSet empty;
    give("none", ZGUI::EventIterator(empty), "ZGUI::EventIterator");
    // The expected keys can be worked out from the names: start at 0 and, for each character,
    // multiply by 31 and add its code, so 'Aa' gives 65 * 31 + 97 = 2112. Stepping past either end
    // leaves an iterator where it is, and next returns the iterator itself. Two iterators are
    // equal when they stand at the same place: two steps on from the start, or one back from the
    // end of three. Copies move independently of their source.
    const FontsCase cases[] = {
        {"none:isAtStart() and none:isAtEnd()", "true"},
        {"(function() local n = 0 for k in none:iterator() do n = n + 1 end return n end)()", "0"},
        {"none:key()", "nil"},
        {"none:value()", "nil"},
        {"rawequal(none:next(), none) and none:isAtEnd()", "true"},
        {"(function() local it = M:getIterator() local seen = {} for k, set in it:iterator() do "
         "seen[#seen + 1] = set:getName() .. '=' .. k end return table.concat(seen, ' ') .. ' ' .. "
         "tostring(it:isAtEnd()) end)()",
         "Aa=2112 Mono=2404099 Test=2603186 true"},
        {"(function() local it = M:getIterator() it:next() return it:isAtEnd(), it:key() end)()", "false"},
        {"(function() local it = M:getIterator() it:toEnd() return rawequal(it:next(), it) and it:isAtEnd() end)()",
         "true"},
        {"(function() local it = M:getIterator() it:toEnd() it:previous() return it:value():getName() end)()", "Test"},
        {"(function() local it = M:getIterator() it:previous() return it:isAtStart() end)()", "true"},
        {"(function() local a, b = M:getIterator(), M:getIterator() b:toEnd() b:previous() a:next() "
         "a:next() return a == b end)()",
         "true"},
        {"(function() local a = M:getIterator() local b = ZGUI.ImagesetIterator(a) b:next() "
         "return a:key() .. ' ' .. b:key() end)()",
         "2112 2404099"},
        {"(function() local a = M:getIterator() local b = ZGUI.ImagesetIterator:new_local(a) a:toEnd() "
         "return b:isAtStart() end)()",
         "true"},
    };
    for (const FontsCase& c : cases) {
        const std::string got = eval(c.expr);
        // Only the start of the result is compared, because one row returns a second value after
        // the one it checks. An empty expected text would therefore match anything.
        EXPECT_EQ(got.substr(0, std::string(c.want).size()), c.want) << c.expr << ": " << got;
    }
    EXPECT_NE(run("ZGUI.ImagesetIterator(nil)").find("error in function 'new'."), std::string::npos);
    // The error carries the name '__operator_increment', although scripts call the method next.
    EXPECT_NE(run("ZGUI.ImagesetIterator.next(nil)").find("invalid 'self' in function '__operator_increment'"),
              std::string::npos);
}

// Images leave and whole imagesets go while scripts hold iterators over them.
TEST_F(ZguiFontsTest, IteratorsSurviveChangesOfTheirCollection)
{
    ZGUI::Imageset& test = ZGUI::ImagesetManager::getSingleton().get("Test");
    test.defineImage("one", ZGUI::Rect(0, 0, 1, 1), ZGUI::Point());
    test.defineImage("two", ZGUI::Rect(0, 0, 2, 2), ZGUI::Point());
    give("images", ZGUI::ImageIterator(test), "ZGUI::ImageIterator");
    // The walk leaves the iterator at its end, so it is rewound for the value taken below.
    ASSERT_EQ(run("names = {} for k, image in images:iterator() do names[#names + 1] = image:getName() end "
                  "images:toStart()"),
              "");
    // This is neither alphabetical order nor order of definition: 'full_image' was there before
    // the other two.
    EXPECT_EQ(eval("table.concat(names, ',')"), "one,two,full_image");
    // A copy the script owns: changing the imageset leaves it as it was.
    ASSERT_EQ(run("first = images:value()"), "");
    // Releasing returns true only for an object the script owned, which shows that value() handed
    // over a copy. Ownership is taken back next so that the collector still frees it.
    EXPECT_EQ(eval("tolua.releaseownership(first)"), "true");
    ASSERT_EQ(run("tolua.takeownership(first)"), "");
    // Removes the very image the iterator stands on. The iterator then yields 'two', while the
    // script's copy keeps its name and width.
    test.undefineImage("one");
    EXPECT_EQ(eval("first:getName() .. ' ' .. first:getWidth()"), "one 1");
    EXPECT_EQ(eval("images:value():getName()"), "two");
    // The C++ reference `test` is dead from here on; only the script's iterator and copy are used
    // afterwards.
    ZGUI::ImagesetManager::getSingleton().destroy("Test");
    EXPECT_EQ(eval("images:isAtEnd()"), "true");
    EXPECT_EQ(eval("images:value()"), "nil");
    // The copy is collected after its imageset has gone, so freeing it must not depend on that
    // imageset.
    ASSERT_EQ(run("first = nil collectgarbage()"), "");
}

TEST_F(ZguiFontsTest, WindowFontAndPropertyMembers)
{
    give("fonts", ZGUI::FontIterator(), "ZGUI::FontIterator");
    EXPECT_EQ(eval("fonts:value():isCodepointAvailable(65)"), "true");
    // tolua gives the same Lua object for the same C++ pointer and type, so the iterator's font
    // and the global are identical, not just equal.
    EXPECT_EQ(eval("rawequal(fonts:value(), font)"), "true");
    give("windows", ZGUI::WindowIterator(), "ZGUI::WindowIterator");
    // No window exists yet, so this iterator starts out at its end.
    EXPECT_EQ(eval("windows:isAtEnd()"), "true");
    ZGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "Sheet");
    // The iterator sees the window made after it, by name.
    ASSERT_EQ(run("windows:toStart()"), "");
    EXPECT_EQ(eval("windows:key() .. ' ' .. tolua.type(windows:value())"), "Sheet ZGUI::Window");
    ZGUI::EventSet events;
    events.addEvent(ZGUI::EventShown);
    events.addEvent(ZGUI::EventSized);
    give("ev", ZGUI::EventIterator(events), "ZGUI::EventIterator");
    EXPECT_EQ(eval("(function() local s = '' for id, e in ev:iterator() do s = s .. id .. tolua.type(e) .. ';' end "
                   "return s end)()"),
              "0ZGUI::Event;8ZGUI::Event;");
    // The event set is a local that dies with the test body, before the Lua state is closed, so
    // the iterator over it is collected while the set still exists.
    ASSERT_EQ(run("ev = nil collectgarbage()"), "");
    // Checks only that the member is bound; it is not called.
    EXPECT_EQ(eval("type(ZGUI.Property.getHelp)"), "function");
}

}  // namespace

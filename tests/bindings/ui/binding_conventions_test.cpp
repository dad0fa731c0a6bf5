// The toolkit conventions on a probe package: saturating numbers, the overload error, the self
// check, String parameters as Lua strings and the translation of listed exceptions.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "script/tolua_custom.h"
#include "tests/bindings/ui/lua_binding_fixture.h"

int tolua_zgui_probe_open(lua_State* L);

namespace {

class BindingConventionsTest : public zgui_test::LuaBindingFixture {
protected:
    void SetUp() override
    {
        LuaBindingFixture::SetUp();
        ASSERT_EQ(tolua_zgui_probe_open(L), 1);
        ASSERT_EQ(run("p = ZGUI.BindingProbe()"), "");
    }
};

TEST_F(BindingConventionsTest, UnsignedNumbersSaturate)
{
    struct Case {
        const char* arg;
        const char* want;
    } cases[] = {
        {"-1", "0"}, {"2^32 + 5", "4294967295"}, {"0/0", "0"}, {"2.9", "2"}, {"'12'", "12"}, {"4294967295", "4294967295"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(std::string("p:take(") + c.arg + ")"), c.want) << c.arg;
}

TEST_F(BindingConventionsTest, BadCallsRaiseTheirTexts)
{
    struct Case {
        const char* chunk;
        const char* error;
    } cases[] = {
        // One argument too many: the first overload reports, not the self check.
        {"p:f(1, 2, 3)", "error in function 'f'."},
        {"ZGUI.BindingProbe.f(nil, 1, 2, 3)", "error in function 'f'."},
        {"ZGUI.BindingProbe.f(nil, 1)", "invalid 'self' in function 'f'"},
        {"ZGUI.BindingProbe.take(nil, 1)", "invalid 'self' in function 'take'"},
        {"p:take({})", "error in function 'take'."},
    };
    for (const Case& c : cases) EXPECT_NE(run(c.chunk).find(c.error), std::string::npos) << c.chunk << ": " << run(c.chunk);
    EXPECT_EQ(eval("p:f(1, 2)"), "3");
    EXPECT_EQ(eval("p:f(1.5)"), "1.5");
}

// The self check remembers the classes that passed it by their address, which names a class only
// while its state is open: closing any state that opened a package forgets them all, and the
// checks still refuse what they refused.
TEST_F(BindingConventionsTest, SelfChecksForgetTheClassesOfAClosedState)
{
    EXPECT_EQ(eval("p:f(1, 2)"), "3");
    const unsigned before = znv_tolua_closedstates().load();
    lua_State* other = luaL_newstate();
    luaL_openlibs(other);
    ASSERT_EQ(tolua_zgui_probe_open(other), 1);
    ASSERT_EQ(luaL_dostring(other, "local q = ZGUI.BindingProbe() return q:f(1, 2)"), 0);
    lua_close(other);
    EXPECT_EQ(znv_tolua_closedstates().load(), before + 1);
    EXPECT_EQ(eval("p:f(1, 2)"), "3");
    EXPECT_NE(run("ZGUI.BindingProbe.f(io.stdout, 1)").find("error in function 'f'."), std::string::npos);
    EXPECT_NE(run("ZGUI.BindingProbe.f(newproxy(true), 1)").find("error in function 'f'."), std::string::npos);
}

TEST_F(BindingConventionsTest, ListedExceptionsAreTranslated)
{
    struct Case {
        const char* chunk;
        std::string error;
    } cases[] = {
        {"p:fail('m')", "Exception of type 'ZGUI::Exception' was thrown by function 'fail'\nMessage: m"},
        {"p:failStd()", "Exception of type 'std::exception' was thrown by function 'failStd'\nMessage: std text"},
        {"p:failAny()", "Unknown exception thrown by function 'failAny'"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.chunk), c.error) << c.chunk;
    // A long message is cut to the buffer.
    const std::string error = run("p:fail(string.rep('x', 2000))");
    EXPECT_EQ(error.size(), 511u);
    EXPECT_EQ(error.rfind("Exception of type 'ZGUI::Exception' was thrown by function 'fail'\nMessage: xxx", 0), 0u);
    // An unlisted member's exception still becomes a Lua error.
    EXPECT_NE(run("p:unlisted()").find("not listed"), std::string::npos);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(BindingConventionsTest, StringAliasTakesAndGivesLuaStrings)
{
    // One code point per byte: a GBK pair is two code points each, not decoded.
    EXPECT_EQ(eval("p:size('ab')"), "2");
    EXPECT_EQ(eval("p:size('\\196\\227')"), "2");
    EXPECT_EQ(eval("p:size(nil)"), "0");
    EXPECT_EQ(eval("p:size(12)"), "2");
    EXPECT_EQ(eval("type(p:echo('abc'))"), "string");
    EXPECT_EQ(eval("p:echo('abc')"), "abc");
    EXPECT_EQ(eval("select('#', p:echo('abc'))"), "1");
}

}  // namespace

// The toolkit's script module on the program's Lua module: globals, named handlers, late-bound
// and closure subscriptions, and script strings as their own bytes.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "tests/support/lua_case_kit.h"
#include "tests/bindings/ui/lua_binding_fixture.h"
#include "zgui/event_set.h"

namespace {

using zgui_test::LuaBindingFixture;

class LuaScriptModuleTest : public LuaBindingFixture {
protected:
    void SetUp() override
    {
        LuaBindingFixture::SetUp();
        d_set = new ZGUI::EventSet();
        lua_pushlightuserdata(L, d_set);
        lua_pushcclosure(L, &subscribe, 1);
        lua_setglobal(L, "subscribe");
    }
    void TearDown() override
    {
        delete d_set;
        LuaBindingFixture::TearDown();
    }
    // subscribe(fn [, self]): the script form of a subscription to event 7 of the test set.
    static int subscribe(lua_State* L)
    {
        auto* set = static_cast<ZGUI::EventSet*>(lua_touserdata(L, lua_upvalueindex(1)));
        const int n = lua_gettop(L);
        ZGUI::LuaFunctor::LuaFunctorSubscribeEvent(set, 7, 1, n >= 2 ? 2 : LUA_NOREF, LUA_NOREF, L);
        return 0;
    }
    void fire()
    {
        ZGUI::EventArgs args;
        d_set->fireEvent(7, args);
    }

    ZGUI::EventSet* d_set = nullptr;
};

TEST_F(LuaScriptModuleTest, ModuleIdentifiesItself)
{
    EXPECT_STREQ(d_module->getIdentifierString().c_str(),
                 "ZGUI::LuaScriptModule - Official Lua based scripting module for ZGUI");
    EXPECT_EQ(d_module->getLuaState(), L);
}

TEST_F(LuaScriptModuleTest, GlobalsAnswerTheirNumberOrMinusOne)
{
    struct Case {
        const char* body;
        int want;
        const char* logged;  // "" for nothing
    } cases[] = {
        {"return '12'", 12, ""},
        {"return 3.9", 3, ""},
        {"return -2.5", -2, ""},
        {"return {}", -1, "Unable to get Lua global : 'f' return value as it's not a number"},
        {"error('boom')", -1, "Unable to evaluate Lua global: 'f\n\n"},
        {"error({})", -1, ""},
    };
    for (const Case& c : cases) {
        d_log->clear();
        ASSERT_EQ(run(std::string("function f() ") + c.body + " end"), "");
        EXPECT_EQ(d_system->executeScriptGlobal("f"), c.want) << c.body;
        if (*c.logged)
            EXPECT_TRUE(d_log->contains(c.logged)) << c.body;
        else
            EXPECT_TRUE(d_log->lines().empty()) << c.body;
        EXPECT_EQ(lua_gettop(L), 0);
    }
    EXPECT_EQ(d_system->executeScriptGlobal("missing"), -1);
    EXPECT_TRUE(d_log->contains("Unable to get Lua global: 'missing' as name not represent a global Lua function"));
}

TEST_F(LuaScriptModuleTest, NamedHandlersAreHandledUnlessTheyAnswerFalse)
{
    struct Case {
        const char* body;
        bool want;
    } cases[] = {
        {"", true}, {"return nil", true}, {"return 0", true}, {"return 'x'", true},
        {"return false", false}, {"return true", true}, {"error({})", true}, {"error('e')", true},
    };
    ZGUI::EventArgs args;
    for (const Case& c : cases) {
        d_log->clear();
        ASSERT_EQ(run(std::string("h = { on = function(e) seen = tolua.type(e) ") + c.body + " end }"), "");
        EXPECT_EQ(d_module->executeScriptedEventHandler("h.on", args), c.want) << c.body;
        EXPECT_EQ(eval("seen"), "const ZGUI::EventArgs");
        EXPECT_EQ(d_log->lines().empty(), std::string(c.body) != "error('e')") << c.body;
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

TEST_F(LuaScriptModuleTest, UnresolvedHandlerNamesSayWhichPartFailed)
{
    struct Case {
        const char* name;
        const char* logged;
    } cases[] = {
        {"t.u.v", "Unable to get the Lua event handler: 't.u.v' as part #2 (u) is not a table"},
        {"nope.f", "Unable to get the Lua event handler: 'nope.f' as first part is not a table"},
        {"t.x", "The Lua event handler: 't.x' does not represent a Lua function"},
        {"t..v", "Unable to get the Lua event handler: 't..v' as part #2 () is not a table"},
        {"plain", "The Lua event handler: 'plain' does not represent a Lua function"},
    };
    ASSERT_EQ(run("t = {}"), "");
    ZGUI::EventArgs args;
    for (const Case& c : cases) {
        d_log->clear();
        EXPECT_TRUE(d_module->executeScriptedEventHandler(c.name, args));
        EXPECT_TRUE(d_log->contains(c.logged)) << c.name;
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

TEST_F(LuaScriptModuleTest, LateBoundHandlerResolvesOnceOnFirstFire)
{
    d_set->subscribeScriptedEvent(7, "late.h");
    // Every lookup of a field of "late" passes through the counter.
    ASSERT_EQ(run("calls, lookups = 0, 0\n"
                  "local real = { h = function(e) calls = calls + 1 end }\n"
                  "late = setmetatable({}, { __index = function(_, k) lookups = lookups + 1 return real[k] end })"),
              "");
    for (int i = 0; i < 10000; ++i) fire();
    EXPECT_EQ(eval("calls"), "10000");
    EXPECT_EQ(eval("lookups"), "1");
    // A bound subscription keeps its function when the name is given another.
    ASSERT_EQ(run("late = { h = function() other = true end }"), "");
    fire();
    EXPECT_EQ(eval("other"), "nil");
}

TEST_F(LuaScriptModuleTest, ClosureWithSelfReceivesSelfFirst)
{
    ASSERT_EQ(run("obj = { name = 'me' }\n"
                  "subscribe(function(s, e) got_self, got_arg = s.name, tolua.type(e) return false end, obj)"),
              "");
    ZGUI::EventArgs args;
    d_set->fireEvent(7, args);
    EXPECT_EQ(eval("got_self"), "me");
    EXPECT_EQ(eval("got_arg"), "const ZGUI::EventArgs");
    EXPECT_EQ(args.handled, 0u);
    ASSERT_EQ(run("subscribe(function(e) plain = tolua.type(e) end)"), "");
    fire();
    EXPECT_EQ(eval("plain"), "const ZGUI::EventArgs");
}

// refire(): fires event 8 of the set (upvalue 1) with the arguments (upvalue 2) being handled now.
int RefireSameArguments(lua_State* L)
{
    auto* set = static_cast<ZGUI::EventSet*>(lua_touserdata(L, lua_upvalueindex(1)));
    set->fireEvent(8, *static_cast<ZGUI::EventArgs*>(lua_touserdata(L, lua_upvalueindex(2))));
    return 0;
}

// What a handler holds of its arguments is one object while the firing lasts: a cast of it, and a
// nested firing of the same arguments, hand back that object; it takes up what its class gained
// since an earlier firing, and once the firing ends nothing of it reaches the arguments, collected
// or not.
TEST_F(LuaScriptModuleTest, HandledArgumentsAreOneObjectUntilTheFiringEnds)
{
    ZGUI::WindowEventArgs args(nullptr);
    lua_pushlightuserdata(L, d_set);
    lua_pushlightuserdata(L, &args);
    lua_pushcclosure(L, &RefireSameArguments, 2);
    lua_setglobal(L, "refire");
    d_set->subscribeScriptedEvent(8, "Inner");
    ASSERT_EQ(run("function Inner(e) INNER = e INNER_TYPE = tolua.type(e) end "
                  "subscribe(function(e) "
                  "  SEEN = tostring(e) OUTER = e CAST = ZGUI.toWindowEventArgs(e) SAME = CAST == e "
                  "  CAST_TYPE = tolua.type(e) refire() INNER_SAME = INNER == e end)"),
              "");
    d_set->fireEvent(7, args);
    // The class gains an event after the first firing: the next firing's arguments have it.
    ASSERT_EQ(run("FIRST = OUTER rawset(debug.getregistry()['const ZGUI::EventArgs'], '__tostring', "
                  "function() return 'args' end)"),
              "");
    d_set->fireEvent(7, args);
    EXPECT_EQ(lua_gettop(L), 0);
    znvtest::LuaCheckCases(
        L, {
               {"a cast is the same object, of the cast's class", "return SAME, CAST_TYPE",
                "true,const ZGUI::WindowEventArgs", nullptr},
               {"a nested firing of the same arguments", "return INNER_SAME, INNER_TYPE",
                "true,const ZGUI::WindowEventArgs", nullptr},
               {"a class event added after the first firing", "return SEEN, FIRST ~= OUTER", "args,true", nullptr},
               {"the cast kept", "return CAST.window", nullptr, "invalid 'self' in accessing variable 'window'"},
               {"the nested firing's kept", "return INNER.handled", nullptr,
                "invalid 'self' in accessing variable 'handled'"},
               {"collected", "OUTER, CAST, INNER, FIRST = nil collectgarbage() collectgarbage() return 1", "1",
                nullptr},
           });
    EXPECT_EQ(args.handled, 4u);
}

// A nested firing of the arguments a handler was given, made from a native function (its own frame
// of the stack) without any cast, hands the same object on every level, two lenders deep too (a
// second set's arguments lent in between); each object stops reaching its arguments when the
// firing that lent it ends.
TEST_F(LuaScriptModuleTest, NestedFiringsOfUncastArgumentsHandTheLendersObject)
{
    ZGUI::EventArgs args;
    ZGUI::EventArgs other;
    ZGUI::EventSet second;
    lua_pushlightuserdata(L, d_set);
    lua_pushlightuserdata(L, &args);
    lua_pushcclosure(L, &RefireSameArguments, 2);
    lua_setglobal(L, "refire");
    lua_pushlightuserdata(L, &second);
    lua_pushlightuserdata(L, &other);
    lua_pushcclosure(L, &RefireSameArguments, 2);
    lua_setglobal(L, "fireOther");
    second.subscribeScriptedEvent(8, "Other");
    d_set->subscribeScriptedEvent(8, "Inner");
    ASSERT_EQ(run("function Inner(e) INNER = e INNER_N = (INNER_N or 0) + 1 end "
                  "function Other(e) OTHER = e refire() OTHER_SAME = INNER == OUTER end "
                  "subscribe(function(e) OUTER = e refire() SAME = INNER == e fireOther() "
                  "  DEEP_SAME = OTHER_SAME and OTHER ~= e end)"),
              "");
    d_set->fireEvent(7, args);
    EXPECT_EQ(lua_gettop(L), 0);
    znvtest::LuaCheckCases(
        L, {
               {"the nested handler got the lender's object", "return SAME, INNER_N", "true,2", nullptr},
               {"also under another set's lent arguments", "return DEEP_SAME", "true", nullptr},
               {"the outer object kept", "return OUTER.handled", nullptr,
                "invalid 'self' in accessing variable 'handled'"},
               {"the other arguments kept", "return OTHER.handled", nullptr,
                "invalid 'self' in accessing variable 'handled'"},
           });
    EXPECT_EQ(args.handled, 3u);
}

// The collector can run a finalizer while a firing makes its arguments' reference, on the thread
// that makes it. An event fired from there hands its handler arguments of their class, with no
// peer, that reach nothing once it returns, and the firing under way goes on unharmed.
TEST_F(LuaScriptModuleTest, EventsFiredByAFinalizerWhileArgumentsAreMadeGetTheirOwn)
{
    ZGUI::EventArgs args;
    ZGUI::EventArgs other;
    ZGUI::EventSet second;
    lua_pushlightuserdata(L, &second);
    lua_pushlightuserdata(L, &other);
    lua_pushcclosure(L, &RefireSameArguments, 2);
    lua_setglobal(L, "fireOther");
    second.subscribeScriptedEvent(8, "Other");
    ASSERT_EQ(run("function Other(e) OTHER = e OTHER_TYPE = tolua.type(e) OTHER_PEER = tolua.getpeer(e) "
                  "  OTHER_N = e.handled end "
                  "subscribe(function(e) OUTER = e OUTER_TYPE = tolua.type(e) OUTER_N = e.handled end) "
                  "P = newproxy(true) getmetatable(P).__gc = function() FINALIZED = true fireOther() end"),
              "");
    // A first firing makes what every firing reuses; then each allocation runs a whole collection,
    // and the proxy becomes garbage without one: the next allocation is the firing's reference.
    d_set->fireEvent(7, args);
    ASSERT_EQ(run("collectgarbage('setstepmul', 1e8) collectgarbage('setpause', 0) collectgarbage()"), "");
    lua_pushnil(L);
    lua_setglobal(L, "P");
    d_set->fireEvent(7, args);
    ASSERT_EQ(run("collectgarbage('setpause', 200) collectgarbage('setstepmul', 200)"), "");
    EXPECT_EQ(lua_gettop(L), 0);
    znvtest::LuaCheckCases(
        L, {
               {"the finalizer's event", "return FINALIZED, OTHER_TYPE, OTHER_PEER == nil, OTHER_N",
                "true,const ZGUI::EventArgs,true,0", nullptr},
               {"the firing under way", "return OUTER_TYPE, OUTER_N", "const ZGUI::EventArgs,1", nullptr},
               {"the finalizer's event's arguments kept", "return OTHER.handled", nullptr,
                "invalid 'self' in accessing variable 'handled'"},
               {"the arguments kept", "return OUTER.handled", nullptr,
                "invalid 'self' in accessing variable 'handled'"},
           });
    EXPECT_EQ(args.handled, 2u);
    EXPECT_EQ(other.handled, 1u);
}

// deeper(n): fills its own stack with n values, then fires event 7 of the set (upvalue 1) with new
// arguments, which stay alive until it returns.
int FireFromAFullStack(lua_State* L)
{
    auto* set = static_cast<ZGUI::EventSet*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int n = static_cast<int>(luaL_checkinteger(L, 1));
    luaL_checkstack(L, n, "test values");
    for (int i = 0; i < n; ++i) lua_pushinteger(L, i);
    ZGUI::EventArgs args;
    set->fireEvent(7, args);
    lua_pushinteger(L, lua_gettop(L));
    lua_pushinteger(L, static_cast<lua_Integer>(args.handled));
    return 2;
}

// Firings from a native function whose stack is full, and firings nested deeper than a thread's
// first room, each with arguments of their own: every handler gets its arguments, every firing
// leaves the stack as it found it, and each object stops reaching its arguments when its firing ends.
TEST_F(LuaScriptModuleTest, FiringsFromAFullStackAndDeeplyNestedReachTheirHandlers)
{
    lua_pushlightuserdata(L, d_set);
    lua_pushcclosure(L, &FireFromAFullStack, 1);
    lua_setglobal(L, "deeper");
    ASSERT_EQ(run("depth, kept = 0, {} "
                  "subscribe(function(e) depth = depth + 1 kept[depth] = e local d = depth "
                  "  if d < LEVELS then local top, handled = deeper(FILL) INNER_OK = INNER_OK and top == FILL + 1 "
                  "    and handled == 1 end "
                  "  LEVEL_OK = LEVEL_OK and e.handled == 0 and kept[d] == e end)"),
              "");
    znvtest::LuaCheckCases(
        L, {
               {"a full stack", "INNER_OK, LEVEL_OK, LEVELS, FILL = true, true, 1, 200 "
                                "return deeper(FILL)", "201,1", nullptr},
               {"nested deeper than a thread's first room", "depth, kept, LEVELS, FILL = 0, {}, 40, 3 "
                "return deeper(0)", "1,1", nullptr},
               {"each level", "return depth, INNER_OK, LEVEL_OK", "40,true,true", nullptr},
               {"kept at the deepest level", "return kept[40].handled", nullptr,
                "invalid 'self' in accessing variable 'handled'"},
               {"kept at the first level", "return kept[1].handled", nullptr,
                "invalid 'self' in accessing variable 'handled'"},
           });
}

// A named handler is looked up on every call, so a script that gives the name another function has
// that one called from the next event on.
TEST_F(LuaScriptModuleTest, NamedHandlerRedefinedIsCalledFromTheNextEventOn)
{
    ZGUI::EventArgs args;
    ASSERT_EQ(run("ui = { on = function(e) WHO = 'first' end }"), "");
    EXPECT_TRUE(d_module->executeScriptedEventHandler("ui.on", args));
    EXPECT_EQ(eval("WHO"), "first");
    ASSERT_EQ(run("ui.on = function(e) WHO = 'second' return false end"), "");
    EXPECT_FALSE(d_module->executeScriptedEventHandler("ui.on", args));
    EXPECT_EQ(eval("WHO"), "second");
    ASSERT_EQ(run("function plain(e) WHO = 'global' end"), "");
    EXPECT_TRUE(d_module->executeScriptedEventHandler("plain", args));
    ASSERT_EQ(run("function plain(e) WHO = 'global again' end"), "");
    EXPECT_TRUE(d_module->executeScriptedEventHandler("plain", args));
    EXPECT_EQ(eval("WHO"), "global again");
}

TEST_F(LuaScriptModuleTest, BadSubscriptionArgumentsRaiseLuaErrors)
{
    EXPECT_NE(run("subscribe(5)").find(
                  "bad function passed to subscribe function. must be a real function, or a string for late binding"),
              std::string::npos);
    EXPECT_NE(run("subscribe(nil, {})").find("bad function passed to subscribe function."), std::string::npos);
    // A handler that raises is logged and counts as handled.
    ASSERT_EQ(run("subscribe(function() error('inside') end)"), "");
    ZGUI::EventArgs args;
    d_set->fireEvent(7, args);
    EXPECT_EQ(args.handled, 1u);
    EXPECT_TRUE(d_log->contains("Unable to call Lua event handler:\n\n"));
    EXPECT_TRUE(d_log->contains("inside"));
}

TEST_F(LuaScriptModuleTest, ScriptStringsReachLuaByteForByte)
{
    // "你好" in GBK, which is no valid UTF-8.
    d_system->executeScriptString("s = '\xC4\xE3\xBA\xC3'");
    lua_getglobal(L, "s");
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s, len), "\xC4\xE3\xBA\xC3");
    lua_pop(L, 1);
    d_system->executeScriptString("this is not lua");
    EXPECT_TRUE(d_log->contains("Unable to execute Lua script string: 'this is not lua'\n\n"));
    d_log->clear();
    d_system->executeScriptString("error({})");
    EXPECT_TRUE(d_log->lines().empty());
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaScriptModuleTest, ScriptFilesComeFromTheDefaultGroupWhenNoneIsGiven)
{
    zgui_test::useFixtureGroups();
    ZGUI::ScriptModule::setDefaultResourceGroup("lua_scripts");
    d_system->executeScriptFile("missing_script.lua");  // the provider logs; an empty chunk runs
    ZGUI::ScriptModule::setDefaultResourceGroup("");
    EXPECT_FALSE(d_log->contains("Unable to execute Lua script file"));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaScriptModuleTest, ModuleOfItsOwnOpensTheStandardLibrariesButNoDebug)
{
    ZGUI::LuaScriptModule* own = ZGUI::LuaScriptModule::create(nullptr);
    ASSERT_NE(own, nullptr);
    lua_State* S = own->getLuaState();
    ASSERT_EQ(luaL_dostring(S, "ok = type(string.format) == 'function' and type(os.time) == 'function' and "
                               "type(io.open) == 'function' and type(table.insert) == 'function' and debug == nil"),
              0);
    lua_getglobal(S, "ok");
    EXPECT_TRUE(lua_toboolean(S, -1));
    ZGUI::LuaScriptModule::destroy(own);
    ZGUI::LuaScriptModule::destroy(nullptr);
}

}  // namespace

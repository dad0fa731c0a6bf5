// Event arguments, event sets and connections as scripts see them.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <string>

#include "tests/bindings/ui/lua_binding_fixture.h"
#include "zgui/event_set.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

namespace {

struct EventCase {
    const char* expr;
    const char* want;
};

// A window W, an event set S and the global event set G.
class ZguiEventsTest : public zgui_test::LuaBindingFixture {
protected:
    void SetUp() override
    {
        LuaBindingFixture::SetUp();
        ZGUI::Window* w = ZGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "W");
        tolua_pushusertype(L, w, "ZGUI::Window");
        lua_setglobal(L, "W");
        tolua_pushusertype(L, &d_set, "ZGUI::EventSet");
        lua_setglobal(L, "S");
        ASSERT_EQ(run("G = ZGUI.GlobalEventSet:getSingleton()"), "");
    }
    void TearDown() override
    {
        d_set.removeAllEvents();
        LuaBindingFixture::TearDown();
    }

    ZGUI::EventSet d_set;
};

TEST_F(ZguiEventsTest, ArgumentFields)
{
    const EventCase cases[] = {
        {"(function() local m = ZGUI.MouseEventArgs(W) return m.position.x .. m.position.y .. m.moveDelta.x .. m.handled end)()",
         "0000"},
        {"(function() local m = ZGUI.MouseEventArgs(W) m.button = -1 return m.button end)()", "4294967295"},
        {"(function() local k = ZGUI.KeyEventArgs(W) k.scancode = -1 return k.scancode end)()", "4294967295"},
        {"(function() local a = ZGUI.JoystickAxisEventArgs(W) return a.key .. a.axis .. a.power .. a.hodingState .. "
         "a.lastHodingState end)()",
         "-1-1000"},
        {"ZGUI.JoystickPOVDirectionEventArgs(W).direction", "-1"},
        {"(function() local t = ZGUI.TimerEventArgs(W, 3, 0.5) return t.id .. ',' .. t.elapsed end)()", "3,0.5"},
        {"(function() local h = ZGUI.HeaderSequenceEventArgs(W, 1, -1) return h.oldIdx .. ',' .. h.newIdx end)()", "1,0"},
        {"ZGUI.WindowEventArgs(W).window:getName()", "W"},
        {"ZGUI.ActivationEventArgs(W).otherWindow", "nil"},
        {"tolua.type(ZGUI.TouchEventArgs:new_local(W).previousposition)", "ZGUI::Vector2"},
        {"(function() local m = ZGUI.MouseEventArgs(W) m.position = ZGUI.Vector2(3, 4) return m.position.y end)()", "4"},
        {"ZGUI.toMouseEventArgs(ZGUI.MouseEventArgs(W)).button", "0"},
    };
    for (const EventCase& c : cases) EXPECT_EQ(eval(c.expr), c.want) << c.expr;
    EXPECT_NE(run("ZGUI.MouseEventArgs(W).position = nil").find("invalid type in variable assignment"),
              std::string::npos);
}

TEST_F(ZguiEventsTest, SubscribeFireAndMute)
{
    EXPECT_EQ(eval("S:isEventPresent(5)"), "false");
    EXPECT_NE(run("S:subscribeEvent(5)").find(
                  "bad function passed to subscribe function. must be a real function, or a string for late binding"),
              std::string::npos);
    const char* script =
        "calls = '' "
        "local owner = { tag = 'o' } "
        "conn = S:subscribeEvent(5, function(s, e) calls = calls .. s.tag end, owner) "
        "G:subscribeEvent(5, function(e) calls = calls .. 'g' end) "
        "S:fireEvent(5, ZGUI.EventArgs()) "
        "S:setMutedState(true) "
        "S:fireEvent(5, ZGUI.EventArgs()) "
        "S:setMutedState(false)";
    ASSERT_EQ(run(script), "");
    EXPECT_EQ(eval("calls"), "ogg");
    EXPECT_EQ(eval("S:isEventPresent(5)"), "true");
    EXPECT_EQ(eval("conn:connected()"), "true");
    // Dropping the connection object keeps the subscription; disconnecting ends it.
    ASSERT_EQ(run("local c = conn conn = nil collectgarbage() calls = '' S:fireEvent(5, ZGUI.EventArgs())"), "");
    EXPECT_EQ(eval("calls"), "og");
    ASSERT_EQ(run("c2 = S:subscribeEvent(6, function() end) c2:disconnect()"), "");
    EXPECT_EQ(eval("c2:connected()"), "false");
    // addEvent on a present id only logs; the subscriptions stay.
    ASSERT_EQ(run("S:addEvent(5) calls = '' S:fireEvent(5, ZGUI.EventArgs())"), "");
    EXPECT_EQ(eval("calls"), "og");
    EXPECT_TRUE(d_log->contains("An event id '5' already exists in the EventSet."));
    ASSERT_EQ(run("S:removeEvent(5)"), "");
    EXPECT_EQ(eval("S:isEventPresent(5)"), "false");
}

TEST_F(ZguiEventsTest, NameSubscriptions)
{
    // nil is the empty name: it fails at the first firing.
    ASSERT_EQ(run("S:subscribeEvent(7, nil) S:fireEvent(7, ZGUI.EventArgs())"), "");
    EXPECT_TRUE(d_log->contains("' does not represent a Lua function"));
    ASSERT_EQ(run("Handlers = { On = function(e) hit = (hit or 0) + 1 end } S:subscribeEvent(8, 'Handlers.On') "
                  "S:fireEvent(8, ZGUI.EventArgs())"),
              "");
    EXPECT_EQ(eval("hit"), "1");
    // A name with a self value takes the value form and binds the name late.
    ASSERT_EQ(run("function Late(s, e) lateSelf = s end S:subscribeEvent(9, 'Late', 42) S:fireEvent(9, ZGUI.EventArgs())"),
              "");
    EXPECT_EQ(eval("lateSelf"), "42");
    // Without a script module the name form raises the translated error.
    d_system->setScriptingModule(nullptr);
    const std::string error = run("S:subscribeEvent(10, 'Late')");
    d_system->setScriptingModule(d_module);
    EXPECT_NE(error.find("Exception of type 'ZGUI::InvalidRequestException' was thrown by function "
                         "'subscribeScriptedEvent'\nMessage: [EventSet::subscribeScriptedEvent] No scripting module "
                         "is available"),
              std::string::npos)
        << error;
}

// A handler can end its own subscription and others while the event fires: its own call still
// counts its result (a raise too), the ended ones are not called from then on, and the event fires
// on with those that remain. Removing the event ends them all.
TEST_F(ZguiEventsTest, HandlersEndSubscriptionsWhileTheEventFires)
{
    struct Case {
        const char* firstBody;  // the first handler's body after it ends its own subscription and the third's
        unsigned handled;
        const char* calls;
        bool logged;
    } cases[] = {
        {"return true", 2, "12", false},
        {"return false", 1, "12", false},
        {"error('after the end')", 2, "12", true},
    };
    for (const Case& c : cases) {
        d_log->clear();
        ASSERT_EQ(run(std::string("calls = '' "
                                  "first = S:subscribeEvent(9, function(s, e) calls = calls .. s first:disconnect() "
                                  "  third:disconnect() ") +
                      c.firstBody +
                      " end, '1', function(m) return 'handled: ' .. m end) "
                      "second = S:subscribeEvent(9, function(e) calls = calls .. '2' end) "
                      "third = S:subscribeEvent(9, function(e) calls = calls .. '3' end)"),
                  "");
        ZGUI::EventArgs args;
        d_set.fireEvent(9, args);
        EXPECT_EQ(args.handled, c.handled) << c.firstBody;
        EXPECT_EQ(eval("calls"), c.calls) << c.firstBody;
        EXPECT_EQ(d_log->contains("handled: test:1: after the end"), c.logged) << c.firstBody;
        EXPECT_EQ(eval("first:connected() or third:connected()"), "false");
        ZGUI::EventArgs again;
        d_set.fireEvent(9, again);
        EXPECT_EQ(again.handled, 1u);
        EXPECT_EQ(eval("calls"), std::string(c.calls) + "2");
        EXPECT_EQ(lua_gettop(L), 0);
        d_set.removeEvent(9);
    }
    // A handler that removes the event it is called for ends every subscription of it.
    ASSERT_EQ(run("calls = '' S:subscribeEvent(9, function(e) calls = calls .. 'r' S:removeEvent(9) end) "
                  "after = S:subscribeEvent(9, function(e) calls = calls .. 'a' end)"),
              "");
    ZGUI::EventArgs args;
    d_set.fireEvent(9, args);
    EXPECT_EQ(args.handled, 1u);
    EXPECT_EQ(eval("calls .. tostring(after:connected()) .. tostring(S:isEventPresent(9))"), "rfalsefalse");
    EXPECT_EQ(lua_gettop(L), 0);
}

// A coroutine's subscriptions outlive it: fired after it has ended and been collected, and while
// it waits, their handlers run.
TEST_F(ZguiEventsTest, SubscriptionsMadeInACoroutineOutliveIt)
{
    ASSERT_EQ(run("calls = '' "
                  "coroutine.wrap(function() S:subscribeEvent(3, function(e) calls = calls .. 'ended' end) end)() "
                  "waiting = coroutine.create(function() S:subscribeEvent(4, function(s, e) calls = calls .. s end, "
                  "  'waiting') coroutine.yield() end) "
                  "coroutine.resume(waiting) collectgarbage() collectgarbage()"),
              "");
    ZGUI::EventArgs args;
    d_set.fireEvent(3, args);
    d_set.fireEvent(4, args);
    EXPECT_EQ(args.handled, 2u);
    EXPECT_EQ(eval("calls .. coroutine.status(waiting)"), "endedwaitingsuspended");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ZguiEventsTest, IteratorAndBadCalls)
{
    ASSERT_EQ(run("S:addEvent(3) S:addEvent(1)"), "");
    EXPECT_EQ(eval("(function() local s = '' for id, e in S:getEventIterator():iterator() do s = s .. e:getId() end "
                   "return s end)()"),
              "13");
    EXPECT_NE(run("ZGUI.EventSet.getEventIterator(nil)").find("invalid 'self' in function 'zguiLua_getEventIterator'"),
              std::string::npos);
    EXPECT_NE(run("ZGUI.EventSet.subscribeEvent(nil, 1, function() end)")
                  .find("invalid 'self' in function 'LuaFunctorSubscribeEvent'"),
              std::string::npos);
    EXPECT_NE(run("ZGUI.EventSet.subscribeEvent(nil, 1, 'x')").find("invalid 'self' in function 'subscribeScriptedEvent'"),
              std::string::npos);
    // The arguments of a native firing reach a handler const: they cannot be fired again.
    ASSERT_EQ(run("S:subscribeEvent(2, function(e) refire = select(2, pcall(S.fireEvent, S, 2, e)) end)"), "");
    ZGUI::EventArgs args;
    d_set.fireEvent(2, args);
    EXPECT_NE(eval("refire").find("error in function 'fireEvent'."), std::string::npos) << eval("refire");
    EXPECT_NE(run("S:subscribeEvent('x', function() end)").find("error in function 'subscribeEvent'."), std::string::npos);
}

}  // namespace

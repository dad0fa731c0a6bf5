// The window's members that act over time as scripts see them: timers across pulses, automatic
// actions and their end events, UI effect records, sounds and the tab order.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <string>

#include "tests/bindings/ui/lua_binding_fixture.h"
#include "zgui/system.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

namespace {

// Drives windows through Lua calls and moves time forward by hand, checking that timers, moves,
// scaling, resizing and rotation advance with injected pulses. Tests run Lua text against windows
// published as globals, inject pulses where time must pass, then read the outcome through Lua or
// straight from the C++ windows. The helper run gives back an error text that is empty on success,
// while eval gives an expression's value as text, so numbers and booleans are compared as strings.
// Event handlers leave their traces in Lua globals, which later checks in the same test read.
struct MotionCase {
    const char* expr;
    const char* want;
};

// A visible sheet S (400 x 200 pixels) holding W and X, in the globals S, W and X.
class ZguiMotionTest : public zgui_test::LuaBindingFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because L and d_system, used further down, are
        // inherited from it.
        LuaBindingFixture::SetUp();
        ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
        d_sheet = wm.createWindow("DefaultWindow", "S");
        d_w = wm.createWindow("DefaultWindow", "W");
        d_x = wm.createWindow("DefaultWindow", "X");
        d_sheet->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(0, 400), ZGUI::UDim(0, 200));
        d_sheet->addChildWindow(d_w);
        d_sheet->addChildWindow(d_x);
        // Several checks rely on these offsets: W starts at left 10 and top 20. X gets no area
        // here, so a test that needs one sets it.
        d_w->setArea(ZGUI::UDim(0, 10), ZGUI::UDim(0, 20), ZGUI::UDim(0, 50), ZGUI::UDim(0, 40));
        d_system->setGUISheet(d_sheet);
        for (auto named : {std::make_pair("S", d_sheet), std::make_pair("W", d_w), std::make_pair("X", d_x)}) {
            // The push leaves the window on the Lua stack and lua_setglobal pops it, so the stack
            // is level after each turn. The push gives Lua no ownership of the window.
            tolua_pushusertype(L, named.second, "ZGUI::Window");
            lua_setglobal(L, named.first);
        }
    }
    // Sends separate pulses instead of one long one, because a deferred removal or a repeated
    // firing depends on how many pulses arrive and not just on their sum.
    void pulses(int count, float seconds)
    {
        for (int i = 0; i < count; ++i) d_system->injectTimePulse(seconds);
    }

    ZGUI::Window* d_sheet = nullptr;
    ZGUI::Window* d_w = nullptr;
    ZGUI::Window* d_x = nullptr;
};

// Removal is deferred: removeTimer leaves the timer listed and the next pulse drops it, so a
// script that asks right after removing still gets true.
TEST_F(ZguiMotionTest, ARemovedTimerStaysUntilTheNextPulse)
{
    ASSERT_EQ(run("fired = 0 W:subscribeEvent(ZGUI.EventTimer, function(a) fired = fired + 1 end) "
                  "W:setTimer(1, 0.5) W:removeTimer(1)"),
              "");
    EXPECT_EQ(eval("W:isTimerPresent(1)"), "true");
    pulses(1, 0.05f);
    EXPECT_EQ(eval("W:isTimerPresent(1)"), "false");
    // Twenty pulses of 0.06 make 1.2 seconds, over twice the 0.5 period, so a timer that had
    // survived would have raised the count above 0.
    pulses(20, 0.06f);
    EXPECT_EQ(eval("fired"), "0");
}

TEST_F(ZguiMotionTest, ATimerFiresWithItsIdAndAHandlerMayRemoveIt)
{
    ASSERT_EQ(run("ids = '' W:subscribeEvent(ZGUI.EventTimer, function(a) "
                  "  local t = ZGUI.toTimerEventArgs(a) ids = ids .. t.id "
                  "  if t.id == 2 then t.window:removeTimer(2) end end) "
                  "W:setTimer(1, 0.1) W:setTimer(2, 0.1)"),
              "");
    // The time sums are 0.06, 0.12, 0.18, 0.24 and 0.30. At 0.12 both timers fire, giving "12";
    // timer 1 then counts afresh and fires again at 0.24, giving "121", and 0.30 is too early for
    // a third firing.
    pulses(5, 0.06f);
    // Timer 1 fires when more than a tenth passed since its last firing; timer 2 once, then is
    // gone at the next pulse.
    EXPECT_EQ(eval("ids"), "121");
    EXPECT_EQ(eval("W:isTimerPresent(2)"), "false");
    ASSERT_EQ(run("W:removeAllTimer()"), "");
    pulses(1, 0.05f);
    EXPECT_EQ(eval("W:isTimerPresent(1)"), "false");
}

TEST_F(ZguiMotionTest, FreshValuesAndActionsThatEndAtOnce)
{
    // The rows share one W and run in order, so the fresh scale of 1 must be read before the row
    // that sets 1.5. Setters are wrapped in a function because eval takes a single expression.
    const MotionCase cases[] = {
        {"W:getAutoMovingTime()", "0.5"},
        {"W:getScalingSpeed()", "0"},
        {"W:getScale()", "1"},
        {"W:isAutoMoving()", "false"},
        {"W:isAutoAreaing()", "false"},
        {"W:isAlphaFading()", "false"},
        {"W:cancelAutoRotation()", "false"},
        {"(function() W:setScale(1.5) return W:getScale() end)()", "1.5"},
        {"(function() W:setAutoMovingTime(2) return W:getAutoMovingTime() end)()", "2"},
        {"(function() W:setScalingSpeed(3) return W:getScalingSpeed() end)()", "3"},
    };
    for (const MotionCase& c : cases) EXPECT_EQ(eval(c.expr), c.want) << c.expr;

    // A move to where the window stands ends during the call, with the default and any fifth number.
    ASSERT_EQ(run("ended = 0 W:subscribeEvent(ZGUI.EventAutoMovingFinished, function() ended = ended + 1 end) "
                  "W:startAutoMoving(0, 10, 0, 20) W:startAutoMoving(0, 10, 0, 20, 500) "
                  "W:startAutoXMoving(0, 10, 80, true)"),
              "");
    // No pulse was injected since the calls, so all three events were raised inside them, although
    // the moving time had been set to 2 above.
    EXPECT_EQ(eval("ended"), "3");
    EXPECT_EQ(eval("W:isAutoMoving()"), "false");

    // Nothing running: the stop members change nothing; moving around does nothing at all.
    ASSERT_EQ(run("W:stopAutoMoving() W:stopAutoArea() W:stopAutoToAndFro() W:cancelAutoMoving() "
                  "W:startMovingAround(3) W:setMovingAroundSpeed(2) W:setMovingAroundPivot(1, 2)"),
              "");
    EXPECT_FLOAT_EQ(d_w->getUnclippedOuterRect().d_left, 10);
    EXPECT_FLOAT_EQ(d_w->getUnclippedOuterRect().d_top, 20);
}

// Three windows act side by side. W's handlers count by event id, which would reveal a repeated
// event, while the handlers of X and S just set flags.
TEST_F(ZguiMotionTest, ActionsRunOverPulsesAndFireTheirEvents)
{
    ASSERT_EQ(run("got = {} "
                  "for _, id in ipairs({ZGUI.EventAutoMovingFinished, ZGUI.EventScalingFinished, "
                  "                     ZGUI.EventAutoAreaFinished, ZGUI.EventAutoRotationFinished}) do "
                  "  W:subscribeEvent(id, function() got[id] = (got[id] or 0) + 1 end) end "
                  "W:setConstantMove(true) W:setAutoMovingTime(0.2) W:startAutoXMoving(0, 110) "
                  "X:subscribeEvent(ZGUI.EventScalingFinished, function() got.x = true end) "
                  "X:startScaling(1.5, 4) "
                  "X:subscribeEvent(ZGUI.EventAutoAreaFinished, function() got.area = true end) "
                  "X:startAutoArea(0, 5, 0, 6, 0, 30, 0, 40, 0.1) "
                  "S:subscribeEvent(ZGUI.EventAutoRotationFinished, function() got.rot = true end) "
                  "S:startAutozZRotation(90, 0.1)"),
              "");
    EXPECT_EQ(eval("W:isAutoMoving()"), "true");
    EXPECT_EQ(eval("X:isAutoAreaing()"), "true");
    // A full second passes, well beyond the 0.2 move and the 0.1 area change and rotation. The
    // count of 1 below shows that pulses after the end do not raise the event again.
    pulses(20, 0.05f);
    EXPECT_EQ(eval("got[ZGUI.EventAutoMovingFinished]"), "1");
    EXPECT_FLOAT_EQ(d_w->getUnclippedOuterRect().d_left, 110);
    EXPECT_EQ(eval("got.x"), "true");
    EXPECT_EQ(eval("X:getScale()"), "1.5");
    EXPECT_EQ(eval("got.area"), "true");
    // The area values are pairs of scale and offset for left, top, width and height, so the right
    // edge is 5 + 30 = 35.
    EXPECT_FLOAT_EQ(d_x->getUnclippedOuterRect().d_right, 35);
    EXPECT_EQ(eval("got.rot"), "true");
    EXPECT_FLOAT_EQ(d_sheet->getRotation().d_z, 90);
}

TEST_F(ZguiMotionTest, UIEffectRecordsSoundsAndTabOrder)
{
    // Cutting the records from 3 to 1 keeps record 0 with its name. Index 2 is then out of range,
    // yet setting it raises nothing and still returns the name it was given.
    ASSERT_EQ(run("W:setUIEffectNumber(3) first = W:setUIEffect(0, 'spark') W:setUIEffectNumber(1) "
                  "missing = W:setUIEffect(2, 'smoke') "
                  "W:setUIEffectPosition(0, ZGUI.UVector2(ZGUI.UDim(0.5, 1), ZGUI.UDim(0, 2))) "
                  "W:setUIEffectScale(0, 2) W:setPlayUIEffectOnce(0, true) W:setPlayUIEffect(true) "
                  "W:stopUIEffect() W:stopAllUIEffect()"),
              "");
    EXPECT_EQ(eval("first .. missing"), "sparksmoke");
    ASSERT_EQ(d_w->getUIEffectNumber(), 1u);
    EXPECT_EQ(std::string(d_w->getUIEffect(0).c_str()), "spark");
    EXPECT_FLOAT_EQ(d_w->getUIEffectPosition(0).d_x.d_scale, 0.5f);
    EXPECT_FLOAT_EQ(d_w->getUIEffectScale(0), 2);
    EXPECT_TRUE(d_w->isPlayUIEffectOnce(0));
    // The position can also be given as four plain numbers, scale and offset for x and then for y,
    // so the 4 lands in the y offset.
    ASSERT_EQ(run("W:setUIEffectPosition(0, 0, 3, 0, 4)"), "");
    EXPECT_FLOAT_EQ(d_w->getUIEffectPosition(0).d_y.d_offset, 4);
    EXPECT_NE(run("W:setUIEffectPosition(0, nil)").find("error in function 'setUIEffectPosition'."),
              std::string::npos);

    EXPECT_EQ(eval("W:setClickedSound('click')"), "click");
    ASSERT_EQ(run("W:setShownSoundEffect(ZGUI.String('shown')) W:setHidenSoundEffect(ZGUI.String('hidden'))"), "");
    EXPECT_EQ(std::string(d_w->getClickedSound().c_str()), "click");
    EXPECT_EQ(std::string(d_w->getShownSoundEffect().c_str()), "shown");
    EXPECT_EQ(std::string(d_w->getHidenSoundEffect().c_str()), "hidden");
    // A plain string and nil name no sound object.
    for (const char* bad : {"W:setShownSoundEffect('s')", "W:setShownSoundEffect(nil)"})
        EXPECT_NE(run(bad).find("error in function 'setShownSoundEffect'."), std::string::npos) << bad;
    // The rejected calls left the earlier sound in place.
    EXPECT_EQ(std::string(d_w->getShownSoundEffect().c_str()), "shown");

    // Adding a window again moves it to the end: W, then W X, then X W. The sheet is not added to
    // its own order, so two entries remain with X first.
    ASSERT_EQ(run("S:addToTabOrder(W) S:addToTabOrder(X) S:addToTabOrder(W) S:addToTabOrder(S)"), "");
    ASSERT_EQ(d_sheet->getTabOrder().size(), 2u);
    EXPECT_EQ(d_sheet->getTabOrder()[0], d_x);
    EXPECT_EQ(eval("S:removeFromTabOrder('X')"), "X");
    // One entry is left here, so index 5 is past the end and is ignored without an error.
    ASSERT_EQ(run("S:removeFromTabOrderByIdx(5) S:removeFromTabOrder(W)"), "");
    EXPECT_TRUE(d_sheet->getTabOrder().empty());
}

}  // namespace

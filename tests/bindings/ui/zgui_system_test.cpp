// The UI system and the sound-player interface as scripts see them: click timing, the time sum,
// numbers, sounds, fonts and tooltips, shielding names, keys, and the errors of bad calls.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <string>

#include "tests/bindings/ui/lua_binding_fixture.h"
#include "zgui/elements/tooltip.h"
#include "zgui/font.h"
#include "zgui/input_event.h"
#include "zgui/sound_effect_manager.h"
#include "zgui/system.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

namespace {

// Checks the UI system through the script interface and compares its answers with the C++ state
// behind them. Small tables pair a Lua expression with its expected text, and many rows change the
// one System that the following rows read, so their order is part of the test. Sounds go to a
// recording player whose list of played names is inspected, and time passes through injected
// pulses. Calls with wrong arguments are expected to come back as Lua error texts.
struct SystemCase {
    const char* expr;
    const char* want;
};

// The System in the global `sys`, the recording sound player in `player`, and a visible sheet A
// (400 x 200 pixels) holding B and C.
class ZguiSystemTest : public zgui_test::LuaBindingFixture {
protected:
    void SetUp() override
    {
        // The base set-up must come first, since L, d_sound and the run helper used below are
        // inherited from it.
        LuaBindingFixture::SetUp();
        ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
        d_a = wm.createWindow("DefaultWindow", "A");
        d_a->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(0, 400), ZGUI::UDim(0, 200));
        d_a->addChildWindow(wm.createWindow("DefaultWindow", "B"));
        d_a->addChildWindow(wm.createWindow("DefaultWindow", "C"));
        tolua_pushusertype(L, d_sound, "ZGUI::SoundPlayer");
        lua_setglobal(L, "player");
        // A is created but not made the GUI sheet here, because a later row expects the System to
        // start without one.
        ASSERT_EQ(run("sys = ZGUI.System:getSingleton() A = ZGUI.WindowManager:getSingleton():getWindow('A')"), "");
    }
    // Evaluates the rows in array order on shared state. A mismatch is reported with its
    // expression and the remaining rows still run.
    void expectAll(const SystemCase* cases, size_t n)
    {
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(eval(cases[i].expr), cases[i].want) << cases[i].expr;
    }

    ZGUI::Window* d_a = nullptr;
};

TEST_F(ZguiSystemTest, TimingNumbersAndInlineState)
{
    // combineNumbers puts its arguments 24, 16, 8 and 0 bits up: 1, 2, 3, 4 give 16777216 + 131072
    // + 768 + 4 = 16909060. The last argument is not cut to a byte, as 2 and 256 give 512 + 256 =
    // 768. setGUISheet returns the previous sheet, so the first call gives nil and the second
    // gives A.
    const SystemCase cases[] = {
        {"rawequal(sys, ZGUI.System:getSingleton())", "true"},
        {"sys:getMultiClickTimeout()", "0.33"},
        {"sys:getSingleClickTimeout()", "0"},
        {"sys:combineNumbers(1, 2, 3, 4)", "16909060"},
        {"sys:combineNumbers(0, 0, 2, 256)", "768"},
        {"sys:combineNumbers(255, 16, 32, 64)", "4279246912"},
        {"sys:getSystemScale()", "1"},
        {"sys:getCurTimeElapsed()", "0"},
        {"sys:getGUISheet()", "nil"},
        {"sys:getKeyboardTargetWindow()", "nil"},
        {"sys:setGUISheet(A)", "nil"},
        {"sys:setGUISheet(A):getName()", "A"},
        {"(function() sys:signalRedraw() return sys:isRedrawRequested() end)()", "true"},
        {"(function() sys:renderGUI() return sys:isRedrawRequested() end)()", "false"},
        {"(function() sys:setMultiClickTimeout(0.5) return sys:getMultiClickTimeout() end)()", "0.5"},
        {"(function() sys:getMultiClickToleranceAreaSize().width = 7 return sys:getMultiClickToleranceAreaSize().width "
         "end)()",
         "7"},
        {"(function() sys:setShieldingEventWindow(A) local w = sys:getShieldingEventWindow():getName() "
         "sys:setShieldingEventWindow(nil) return w .. tostring(sys:getShieldingEventWindow()) end)()",
         "Anil"},
        {"sys:executeScriptGlobal('NoSuchFunction')", "-1"},
        {"(function() local b = A:getChild('B') b:hide() sys:showMenu(b, 10, 20) "
         "return tostring(b:isVisible()) .. b:getUnclippedOuterRect().left .. b:getUnclippedOuterRect().top end)()",
         "true1020"},
    };
    expectAll(cases, sizeof(cases) / sizeof(cases[0]));
    // The script wrote the width through the returned size object, so the System itself must hold
    // 7; a returned copy would have left it unchanged.
    EXPECT_FLOAT_EQ(d_system->getMultiClickToleranceAreaSize().d_width, 7);

    // The time sum follows the pulses, not the clock.
    for (int i = 0; i < 4; ++i) d_system->injectTimePulse(0.25f);
    // Four pulses of 0.25 add up to exactly 1 in binary floating point, so comparing the text is
    // reliable.
    EXPECT_EQ(eval("sys:getCurTimeElapsed()"), "1");

    // A script function's fractional result is cut, not rounded: 41.9 comes back as 41.
    ASSERT_EQ(run("function Answer() return 41.9 end"), "");
    EXPECT_EQ(eval("sys:executeScriptGlobal('Answer')"), "41");
    ASSERT_EQ(run("sys:executeScriptString(nil) sys:executeScriptString('ran = 1')"), "");
    EXPECT_EQ(eval("ran"), "1");
}

TEST_F(ZguiSystemTest, SoundsKeysAndShieldingNames)
{
    // Registers one name so that both paths can be compared. The unknown "zz" reaches the player
    // as an empty file name, "ok" as "ok.ogg", and playSound returns the name it was given in both
    // cases.
    ZGUI::SoundEffectManager::getSingleton().setSoundEffect("ok", "ok.ogg");
    EXPECT_EQ(eval("sys:playSound('zz')"), "zz");
    EXPECT_EQ(eval("sys:playSound('ok')"), "ok");
    // The size is asserted first because the next two lines index into the list.
    ASSERT_EQ(d_sound->d_played.size(), 2u);
    EXPECT_EQ(d_sound->d_played[0], "");
    EXPECT_EQ(d_sound->d_played[1], "ok.ogg");
    ASSERT_EQ(run("player:play(ZGUI.String('direct')) player:stop(ZGUI.String('direct')) "
                  "player:pause(ZGUI.String('direct'), true) player:setVolume(0.5)"),
              "");
    EXPECT_EQ(d_sound->d_played.back(), "direct");

    EXPECT_EQ(eval("sys:isSystemKeyDown(ZGUI.Shift)"), "false");
    d_system->injectKeyDown(ZGUI::Key::LeftShift);
    EXPECT_EQ(eval("sys:isSystemKeyDown(ZGUI.Shift)"), "true");
    EXPECT_EQ(eval("sys:isSystemKeyDown(ZGUI.Control)"), "false");
    // Equality, not a bit test, shows that the left shift key set the Shift flag and no other.
    EXPECT_EQ(eval("sys:getSystemKeys() == ZGUI.Shift"), "true");
    // Only 255 key trackers exist.
    ASSERT_EQ(run("sys:setDoubleKeyDownEnabled(254, true) sys:setDoubleKeyDownEnabled(255, true) "
                  "sys:setDoubleKeyDownEnabled(-1, true) sys:setDoubleKeyDownEnabled(1e12, true)"),
              "");

    // Passing true takes in the children, so adding A shields C. If A is already listed, adding it
    // again with true does not bring in its children, so B stays unshielded. Deleting A with true
    // removes B even though A itself is not listed.
    const SystemCase cases[] = {
        {"(function() sys:addToShieldingWindowList('A', true) return sys:isInShieldingWindowList('C') end)()", "true"},
        {"(function() sys:clearShieldingWindowList() sys:addToShieldingWindowList('A') "
         "sys:addToShieldingWindowList('A', true) return sys:isInShieldingWindowList('B') end)()",
         "false"},
        {"(function() sys:clearShieldingWindowList() sys:addToShieldingWindowList('B') "
         "sys:deleteFromShieldingWindowList('A', true) return sys:isInShieldingWindowList('B') end)()",
         "false"},
    };
    expectAll(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(ZguiSystemTest, DefaultFontAndTooltipForms)
{
    zgui_test::useFixtureGroups();
    ZGUI::Font& mono = ZGUI::FontManager::getSingleton().create("Mono.font", "fonts");
    tolua_pushusertype(L, &mono, "ZGUI::Font");
    lua_setglobal(L, "mono");
    ASSERT_EQ(run("changed = 0 sys:subscribeEvent(ZGUI.EventDefaultFontChanged, function() changed = changed + 1 end)"),
              "");
    // The default font can be given as an object, nil, a name or an empty string, and both nil and
    // the empty string clear it. Each of the four rows changes the font, so the last row must come
    // after them to read 4.
    const SystemCase cases[] = {
        {"(function() sys:setDefaultFont(mono) return rawequal(sys:getDefaultFont(), mono) end)()", "true"},
        {"(function() sys:setDefaultFont(nil) return sys:getDefaultFont() end)()", "nil"},
        {"(function() sys:setDefaultFont('Mono') return rawequal(sys:getDefaultFont(), mono) end)()", "true"},
        {"(function() sys:setDefaultFont('') return sys:getDefaultFont() end)()", "nil"},
        {"changed", "4"},
    };
    expectAll(cases, sizeof(cases) / sizeof(cases[0]));
    // An unknown name is a translated Lua error; the default font stays.
    ASSERT_EQ(run("sys:setDefaultFont(mono)"), "");
    // An rfind that starts at position 0 can match there and nowhere else, which makes the check
    // below a test of how the message begins.
    const std::string error = run("sys:setDefaultFont('nope')");
    EXPECT_EQ(error.rfind("Exception of type 'ZGUI::UnknownObjectException' was thrown by function 'setDefaultFont'\nMessage: ", 0), 0u)
        << error;
    EXPECT_EQ(d_system->getDefaultFont(), &mono);

    // The type form makes the System's own tooltip; nil and other forms drop it again.
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    // Given a window type, the System creates the tooltip itself under a fixed name. Clearing the
    // default must also destroy that window, so the checks look at both the pointer and the name
    // in the manager.
    ASSERT_EQ(run("sys:setDefaultTooltip('ZGUI/Tooltip')"), "");
    ASSERT_NE(d_system->getDefaultTooltip(), nullptr);
    EXPECT_EQ(eval("sys:getDefaultTooltip():getName()"), "ZGUI::System::default__auto_tooltip__");
    ASSERT_EQ(run("sys:setDefaultTooltip(nil)"), "");
    EXPECT_EQ(d_system->getDefaultTooltip(), nullptr);
    EXPECT_FALSE(wm.isWindowPresent("ZGUI::System::default__auto_tooltip__"));
    // This type can be created but is not a tooltip, so there must be neither a default tooltip
    // nor a leftover window under the fixed name.
    ASSERT_EQ(run("sys:setDefaultTooltip('DefaultWindow')"), "");
    EXPECT_EQ(d_system->getDefaultTooltip(), nullptr);
    EXPECT_FALSE(wm.isWindowPresent("ZGUI::System::default__auto_tooltip__"));
    // createWindow returns the base type, so the cast is needed to push the object as a Tooltip.
    ZGUI::Tooltip* own = dynamic_cast<ZGUI::Tooltip*>(wm.createWindow("ZGUI/Tooltip", "Own"));
    ASSERT_NE(own, nullptr);
    tolua_pushusertype(L, own, "ZGUI::Tooltip");
    lua_setglobal(L, "own");
    // Replacing the System's own tooltip with one from the script destroys the automatic one,
    // while the given one becomes the default.
    ASSERT_EQ(run("sys:setDefaultTooltip('ZGUI/Tooltip') sys:setDefaultTooltip(own)"), "");
    EXPECT_EQ(d_system->getDefaultTooltip(), own);
    EXPECT_FALSE(wm.isWindowPresent("ZGUI::System::default__auto_tooltip__"));
    // The name checks above already hold before this call, so they do not depend on the pool being
    // emptied.
    wm.cleanDeadPool();
}

TEST_F(ZguiSystemTest, BadCallsRaiseScriptErrors)
{
    struct Bad {
        const char* chunk;
        const char* text;
    };
    // The dot calls pass nil as self. Some of the messages name a zguiLua_ function instead of the
    // script method, so a test on the text must expect that name.
    const Bad bads[] = {
        {"sys:combineNumbers('a')", "error in function 'combineNumbers'."},
        {"player:play('x')", "error in function 'play'."},
        {"player:play(nil)", "error in function 'play'."},
        {"ZGUI.System.isSystemKeyDown(nil, 4)", "invalid 'self' in function 'zguiLua_System_isSystemKeyDown'"},
        {"ZGUI.System.getMultiClickToleranceAreaSize(nil)",
         "invalid 'self' in function 'getMultiClickToleranceAreaSize'"},
        {"ZGUI.System.getEventIterator(nil)", "invalid 'self' in function 'zguiLua_getEventIterator'"},
        {"ZGUI.System.setDefaultTooltip(nil, 'x')", "invalid 'self' in function 'setDefaultTooltip'"},
    };
    for (const Bad& b : bads) {
        const std::string error = run(b.chunk);
        EXPECT_NE(error.find(b.text), std::string::npos) << b.chunk << ": " << error;
    }
    // The System reaches its event-set members through its base.
    EXPECT_EQ(eval("tolua.type(sys:getEventIterator())"), "ZGUI::EventIterator");

    // A sound player that a script holds can be destroyed by it.
    tolua_pushusertype(L, new zgui_test::RecordingSoundPlayer(), "ZGUI::SoundPlayer");
    // The push gave Lua no ownership, so the collector would not free this player; the delete call
    // below does.
    lua_setglobal(L, "spare");
    EXPECT_EQ(run("spare:delete()"), "");
}

}  // namespace

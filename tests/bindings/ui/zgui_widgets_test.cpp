// Buttons, scrollbars, progress bars and edit boxes as scripts see them, reached through the
// window casts of the toolkit package.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <string>

#include "tests/bindings/ui/lua_binding_fixture.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

namespace {

// The chunk runs for its side effects, then expr is evaluated and compared with want. Rows of one
// table share the widgets and the global c, so a row often continues from the state the previous
// one left and cannot be moved freely.
struct WidgetCase {
    const char* chunk;  // run first; "" for none
    const char* expr;
    const char* want;
};

// A sheet W holding a progress bar P, a scrollbar S, an edit box E, a push button B and two radio
// buttons R1 and R2 of group 0; count(w, ids...) gives a table of how often each event fired.
class ZguiWidgetsTest : public zgui_test::LuaBindingFixture {
protected:
    void SetUp() override
    {
        LuaBindingFixture::SetUp();
        ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
        ZGUI::Window* sheet = wm.createWindow("DefaultWindow", "W");
        sheet->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(0, 400), ZGUI::UDim(0, 300));
        // Each row holds the window type, the name that also becomes the Lua global, and the cast
        // function that turns the plain window into its own class.
        const char* const widgets[][3] = {
            {"ZGUI/ProgressBar", "P", "toProgressBar"}, {"ZGUI/Scrollbar", "S", "toScrollbar"},
            {"ZGUI/Editbox", "E", "toEditbox"},         {"ZGUI/PushButton", "B", "toPushButton"},
            {"ZGUI/RadioButton", "R1", "toRadioButton"}, {"ZGUI/RadioButton", "R2", "toRadioButton"},
        };
        for (const auto& w : widgets) {
            ZGUI::Window* window = wm.createWindow(w[0], w[1]);
            sheet->addChildWindow(window);
            // The widget first goes in as a plain ZGUI::Window. The chunk below then replaces the
            // global with the cast result, for example P = ZGUI.toProgressBar(P), so that the
            // tests can call the derived methods. A fatal failure here keeps the test body from
            // running.
            tolua_pushusertype(L, window, "ZGUI::Window");
            lua_setglobal(L, w[1]);
            ASSERT_EQ(run(std::string(w[1]) + " = ZGUI." + w[2] + "(" + w[1] + ")"), "") << w[1];
        }
        // Each call to count makes a fresh table and adds new subscriptions. Earlier handlers stay
        // subscribed but count into their own old table, so assigning c again restarts the figures
        // at 0.
        ASSERT_EQ(run("function count(w, ...) "
                      "  local c = {} "
                      "  for _, id in ipairs({...}) do "
                      "    c[id] = 0 "
                      "    w:subscribeEvent(id, function(e) c[id] = c[id] + 1 end) "
                      "  end "
                      "  return c "
                      "end"),
                  "");
    }
    // The length is passed separately because the array arrives as a pointer. A failing chunk is
    // reported, yet its expression is still evaluated, so one fault may show up as two failures.
    void expectAll(const WidgetCase* cases, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(run(cases[i].chunk), "") << cases[i].chunk;
            EXPECT_EQ(eval(cases[i].expr), cases[i].want) << cases[i].chunk << " / " << cases[i].expr;
        }
    }
};

TEST_F(ZguiWidgetsTest, ProgressBar)
{
    // 110 is the id of the changed event and 111 that of the done event. Progress is clamped to
    // 0..1: 1.5 becomes 1 and fires both, and setting 2 afterwards changes nothing and fires
    // neither. Going to 0.995 and then stepping to 1 makes three changes and two completions,
    // hence "132". Setting the step size fires no change event, so "0.50" reads as a step of 0.5
    // and a count of 0.
    const WidgetCase cases[] = {
        {"c = count(P, ZGUI.EventProgressChanged, ZGUI.EventProgressDone) P:setProgress(1.5)",
         "P:getProgress() .. c[110] .. c[111]", "111"},
        {"P:setProgress(2)", "P:getProgress() .. c[110] .. c[111]", "111"},
        {"P:setProgress(0.995) P:step()", "P:getProgress() .. c[110] .. c[111]", "132"},
        {"P:adjustProgress(-5)", "P:getProgress()", "0"},
        {"c = count(P, ZGUI.EventProgressChanged) P:setStepSize(0.5)", "P:getStep() .. c[110]", "0.50"},
        {"P:step() P:step()", "P:getProgress() .. c[110]", "12"},
        {"", "P:getName() .. tolua.type(P)", "PZGUI::ProgressBar"},
    };
    expectAll(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(ZguiWidgetsTest, Scrollbar)
{
    // c[82] counts configuration changes and c[79] moves. The highest position is document size
    // minus page size, not below 0: with 100 and 120 the thumb stays at 0 and no move is counted,
    // and with a page of 10 a request for 500 ends at 90. The last two rows both start from alpha
    // 0.5, and the second repeats position 40 so that nothing moves.
    const WidgetCase cases[] = {
        {"c = count(S, ZGUI.EventScrollConfigChanged, ZGUI.EventScrollPositionChanged) "
         "S:setDocumentSize(100) S:setPageSize(120) S:setScrollPosition(50)",
         "S:getScrollPosition() .. ' ' .. c[82] .. c[79]", "0 20"},
        {"S:setStepSize(3) S:setOverlapSize(2)", "S:getStepSize() .. S:getOverlapSize() .. c[82]", "324"},
        {"S:setPageSize(10) S:setScrollPosition(-10)", "S:getScrollPosition() .. c[79]", "00"},
        {"S:setScrollPosition(500)", "S:getScrollPosition() .. ' ' .. c[79]", "90 1"},
        // The shade alpha rises on a move and falls on a call that moves nothing.
        {"S:setProperty('ScrollShadeAlpha', 'true') S:setAlpha(0.5) S:setScrollPosition(40)",
         "string.format('%.2f', S:getAlpha())", "0.60"},
        {"S:setAlpha(0.5) S:setScrollPosition(40)", "string.format('%.2f', S:getAlpha())", "0.40"},
    };
    expectAll(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(ZguiWidgetsTest, Editbox)
{
    // A reversed selection is put in order, so (8, 2) reads as start 2, end 8, length 6, with one
    // event. An end of 50 is cut to the text length, 10. With nothing selected, both indices
    // follow the carat, which is why moving it to 4 gives 4 and 4. Calling setReadOnly(true) twice
    // fires one event, and a maximum length of 3 shortens the text to 012.
    const WidgetCase cases[] = {
        {"E:setText('0123456789') c = count(E, ZGUI.EventTextSelectionChanged, ZGUI.EventCaratMoved) "
         "E:setSelection(8, 2)",
         "E:getSelectionStartIndex() .. E:getSelectionEndIndex() .. E:getSelectionLength() .. c[53]", "2861"},
        {"E:setSelection(2, 50)", "E:getSelectionEndIndex() .. ' ' .. c[53]", "10 2"},
        {"E:setSelection(0, 0) E:setCaratIndex(4)", "E:getSelectionStartIndex() .. E:getSelectionEndIndex() .. c[52]",
         "441"},
        {"E:setCaratIndex(-1)", "E:getCaratIndex()", "0"},
        {"E:setValidationString('[0-9]*')", "'<' .. E:getValidationString() .. '>' .. tostring(E:isTextValid())",
         "<.*>true"},
        {"c = count(E, ZGUI.EventReadOnlyModeChanged, ZGUI.EventMaskedRenderingModeChanged, "
         "ZGUI.EventMaskCodePointChanged, ZGUI.EventMaximumTextLengthChanged) "
         "E:setReadOnly(true) E:setReadOnly(true) E:setTextMasked(true) E:setMaskCodePoint(35) E:setMaxTextLength(3)",
         "tostring(E:isReadOnly()) .. tostring(E:isTextMasked()) .. E:getMaskCodePoint() .. E:getMaxTextLength() .. "
         "E:getAnsiText() .. c[45] .. c[46] .. c[47] .. c[49]",
         "truetrue3530121111"},
        {"", "E:hasInputFocus()", "false"},
    };
    expectAll(cases, sizeof(cases) / sizeof(cases[0]));
    // The script sees no error from setValidationString, and the pattern stays at .* in the row
    // above. The log entry is what shows that the request was refused.
    EXPECT_TRUE(d_log->contains("Editbox::setValidationString: Unable to set validation string because ZGUI was "
                                "compiled without regular expression support"));
}

TEST_F(ZguiWidgetsTest, Buttons)
{
    // Selecting R2 deselects R1 in the same group, so R1 has two state changes and R2 one, which
    // gives "21". A group id of 2.9 is truncated to 2, where no button is selected. R1 is then
    // selected in group 2, and moving it back to group 0 keeps it selected and deselects R2.
    const WidgetCase cases[] = {
        {"", "tostring(B:isPushed()) .. tostring(B:isHovering()) .. tostring(B:isSelected())", "falsefalsefalse"},
        {"B:setSelected(true)", "B:isSelected()", "true"},
        {"c1 = count(R1, ZGUI.EventSelectStateChanged) c2 = count(R2, ZGUI.EventSelectStateChanged) "
         "R1:setSelected(true) R2:setSelected(true)",
         "tostring(R1:isSelected()) .. tostring(R2:isSelected()) .. c1[112] .. c2[112]", "falsetrue21"},
        {"", "R1:getSelectedButtonInGroup():getName()", "R2"},
        {"R1:setGroupID(2.9)", "R1:getGroupID() .. tostring(R1:getSelectedButtonInGroup())", "2nil"},
        {"R1:setSelected(true) R1:setGroupID(0)", "tostring(R1:isSelected()) .. tostring(R2:isSelected())",
         "truefalse"},
    };
    expectAll(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(ZguiWidgetsTest, BadInput)
{
    // Methods are called through the class table here so that self can be given explicitly, first
    // as nil and then as an object of the wrong class.
    EXPECT_NE(run("ZGUI.ProgressBar.setProgress(nil, 1)").find("invalid 'self' in function 'setProgress'"),
              std::string::npos);
    EXPECT_NE(run("ZGUI.Editbox.setSelection(P, 1, 2)").find("argument #1 is 'ZGUI::ProgressBar'; 'ZGUI::Editbox' expected."),
              std::string::npos);
    EXPECT_NE(run("P:setProgress('x')").find("error in function 'setProgress'."), std::string::npos);
    EXPECT_NE(run("S:setScrollPosition()").find("error in function 'setScrollPosition'."), std::string::npos);
    // rawget looks in the class table itself and bypasses metatables, so an inherited constructor
    // could not affect the answer. Scripts have no new for progress bars.
    EXPECT_EQ(eval("rawget(ZGUI.ProgressBar, 'new')"), "nil");
}

}  // namespace

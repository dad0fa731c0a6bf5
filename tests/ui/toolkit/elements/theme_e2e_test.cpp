// The standard widgets end to end through their look renderers: a scheme maps every widget type
// to its "Theme/" renderer and a look, the System's renderer module supplies the renderers, a
// layout holds one of each; the windows pulse and draw, and input on them fires their events.
#include "zgui/event_ids.h"
#include "zgui/font.h"
#include "zgui/input_event.h"
#include "zgui/scheme.h"
#include "zgui/widgets.h"
#include "zgui/window_manager.h"
#include "zgui/theme/theme_wr_module.h"

#include "system/time.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zgui_look_kit.h"
#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using namespace ZGUI;

namespace {

// One row of the scheme written in SetUp: it becomes a ThemeMapping element that ties the layout's
// type name to a window class, a renderer and a look. SetUp puts "Theme/" in front of the
// renderer, so the prefix must not be repeated here.
struct E2eMapping {
    const char* type;      // "Std/..." in the layout
    const char* target;    // the widget's window type
    const char* renderer;  // without the "Theme/" prefix
    const char* look;
};

// Rows may share a renderer or a look: Checkbox and RadioButton both take ToggleButton with
// "Toggle", and the thumb is drawn as a button. A look named here has to be one that e2eLooks()
// defines. The types that looks use for their child parts, such as Std/Thumb or Std/ComboDropList,
// need a row as well, since the parts are created through the same mapping.
const E2eMapping e2eMappings[] = {
    {"Std/Button", "ZGUI/PushButton", "Button", "Button"},
    {"Std/Checkbox", "ZGUI/Checkbox", "ToggleButton", "Toggle"},
    {"Std/RadioButton", "ZGUI/RadioButton", "ToggleButton", "Toggle"},
    {"Std/SystemButton", "ZGUI/PushButton", "SystemButton", "Button"},
    {"Std/Default", "DefaultWindow", "Default", "Plain"},
    {"Std/Static", "DefaultWindow", "Static", "Plain"},
    {"Std/StaticImage", "DefaultWindow", "StaticImage", "Image"},
    {"Std/StaticText", "DefaultWindow", "StaticText", "Text"},
    {"Std/Editbox", "ZGUI/Editbox", "Editbox", "Edit"},
    {"Std/MultiLineEditbox", "ZGUI/MultiLineEditbox", "MultiLineEditbox", "Scrolled"},
    {"Std/FrameWindow", "ZGUI/FrameWindow", "FrameWindow", "Frame"},
    {"Std/Titlebar", "ZGUI/Titlebar", "Titlebar", "Empty"},
    {"Std/Tooltip", "ZGUI/Tooltip", "Tooltip", "Empty"},
    {"Std/Listbox", "ZGUI/Listbox", "Listbox", "List"},
    {"Std/ItemListbox", "ZGUI/ItemListbox", "ItemListbox", "List"},
    {"Std/ItemEntry", "ZGUI/ItemEntry", "ItemEntry", "Entry"},
    {"Std/Tree", "ZGUI/Tree", "Tree", "List"},
    {"Std/Menubar", "ZGUI/Menubar", "Menubar", "List"},
    {"Std/PopupMenu", "ZGUI/PopupMenu", "PopupMenu", "Empty"},
    {"Std/MenuItem", "ZGUI/MenuItem", "MenuItem", "Empty"},
    {"Std/Scrollbar", "ZGUI/Scrollbar", "Scrollbar", "Bar"},
    {"Std/Thumb", "ZGUI/Thumb", "Button", "Button"},
    {"Std/Slider", "ZGUI/Slider", "Slider", "Slider"},
    {"Std/ScrollablePane", "ZGUI/ScrollablePane", "ScrollablePane", "Scrolled"},
    {"Std/ProgressBar", "ZGUI/ProgressBar", "ProgressBar", "Progress"},
    {"Std/TabControl", "ZGUI/TabControl", "TabControl", "Tabs"},
    {"Std/TabButton", "ZGUI/TabButton", "TabButton", "Empty"},
    {"Std/Combobox", "ZGUI/Combobox", "Default", "Combo"},
    {"Std/ComboDropList", "ZGUI/ComboDropList", "Listbox", "List"},
    {"Std/Spinner", "ZGUI/Spinner", "Default", "Spin"},
    {"Std/GroupBox", "ZGUI/GroupBox", "Default", "Group"},
    {"Std/DragContainer", "DragContainer", "Default", "Plain"},
};

// Builds a look's child part. The suffix is appended to the owning window's name, which is how the
// tests address parts: the thumb of the window "Scroll" is "Scroll__auto_thumb__". Whatever is
// passed as inner follows the area inside the Child element, for example a property of the part.
std::string e2eChild(const char* type, const char* suffix, float x, float y, float w, float h,
                     const std::string& inner = std::string()) {
    return std::string("<Child type='") + type + "' nameSuffix='" + suffix + "'>" + zgui_test::lookAreaXml(x, y, w, h) +
           inner + "</Child>";
}

// A named area is a rectangle that a renderer or widget asks the look for by name, so the names
// passed in have to match what the widget code looks up.
std::string e2eArea(const char* name, float x, float y, float w, float h) {
    return std::string("<NamedArea name='") + name + "'>" + zgui_test::lookAreaXml(x, y, w, h) + "</NamedArea>";
}

// Builds the looks that the mapping table names, each with marker imagery for the listed states,
// so that a drawn state can be counted as a quad. Areas and child parts are in pixels and fit the
// window sizes of the layout in SetUp, for instance 100 by 100 for the scrolled widgets, 200 by
// 100 for the frame and 10 by 90 for the scrollbar. Resizing one side without the other shifts the
// positions the tests click on.
std::string e2eLooks() {
    using zgui_test::markedStatesLook;
    // Both bars fit a 100 by 100 window: the vertical one takes the right 10 pixels and the
    // horizontal one the bottom 10, each 90 long so that they leave the corner free and do not
    // overlap.
    const std::string bars = e2eChild("Std/Scrollbar", "__auto_vscrollbar__", 90, 0, 10, 90) +
                             e2eChild("Std/Scrollbar", "__auto_hscrollbar__", 0, 90, 90, 10);
    // Some looks carry geometry that later checks depend on. "Bar" has 10 pixel buttons at both
    // ends and a thumb track from 10 to 80, so a 10 pixel thumb can travel 60. "Edit" adds a caret
    // section one pixel wide, which shows up as a second quad when the box has focus. "Combo",
    // "Spin" and "Group" place their parts where the composed widget test clicks. Looks with an
    // empty state list draw no marker of their own.
    return markedStatesLook("Button", {"Normal", "Pushed", "PushedOff", "Disabled"}) +
           markedStatesLook("Toggle", {"Normal", "Pushed", "PushedOff", "Disabled", "SelectedNormal", "SelectedPushed",
                                       "SelectedPushedOff", "SelectedDisabled"}) +
           markedStatesLook("Plain", {"Enabled", "Disabled"}) +
           markedStatesLook("Image", {"Enabled", "Disabled", "WithFrameImage"}) +
           markedStatesLook("Text", {"Enabled", "Disabled"}, e2eArea("WithFrameTextRenderArea", 0, 0, 100, 20)) +
           markedStatesLook("Edit", {"Enabled", "ReadOnly", "Disabled"},
                            e2eArea("EditTextArea", 2, 2, 96, 16) +
                                "<ImagerySection name='Carat'><ImageryComponent>" +
                                zgui_test::lookAreaXml(0, 0, 1, 16) +
                                "<Image imageset='Look' image='Dot'/><HorzFormat type='Stretched'/>"
                                "<VertFormat type='Stretched'/></ImageryComponent></ImagerySection>") +
           markedStatesLook("Scrolled", {"Enabled", "Disabled"}, bars) +
           markedStatesLook("Frame", {"ActiveWithTitleWithFrame", "InactiveWithTitleWithFrame",
                                      "DisabledWithTitleWithFrame"},
                            e2eArea("ClientWithTitleWithFrame", 4, 20, 192, 76) +
                                e2eChild("Std/Titlebar", "__auto_titlebar__", 0, 0, 200, 20) +
                                e2eChild("Std/SystemButton", "__auto_closebutton__", 180, 2, 16, 16)) +
           markedStatesLook("Empty", {}) +
           markedStatesLook("List", {"Enabled", "Disabled"},
                            e2eArea("ItemRenderingArea", 0, 0, 90, 90) + e2eArea("ItemRenderArea", 0, 0, 90, 90) + bars) +
           markedStatesLook("Entry", {"Enabled", "Disabled", "SelectedEnabled", "SelectedDisabled"},
                            e2eArea("ContentSize", 0, 0, 80, 20)) +
           markedStatesLook("Bar", {"Enabled", "Disabled"},
                            e2eArea("ThumbTrackArea", 0, 10, 10, 70) + "<Property name='VerticalScrollbar' value='True'/>" +
                                e2eChild("Std/Thumb", "__auto_thumb__", 0, 10, 10, 10,
                                         "<Property name='VertFree' value='True'/>") +
                                e2eChild("Std/Button", "__auto_incbtn__", 0, 80, 10, 10) +
                                e2eChild("Std/Button", "__auto_decbtn__", 0, 0, 10, 10)) +
           markedStatesLook("Slider", {}, e2eChild("Std/Thumb", "__auto_thumb__", 0, 0, 10, 20)) +
           markedStatesLook("Progress", {"Enabled", "Disabled", "EnabledProgress", "DisabledProgress", "EnabledFront",
                                         "DisabledFront"},
                            e2eArea("ProgressArea", 0, 0, 200, 20)) +
           markedStatesLook("Combo", {"Enabled", "Disabled"},
                            e2eChild("Std/Editbox", "__auto_editbox__", 0, 0, 100, 20) +
                                e2eChild("Std/ComboDropList", "__auto_droplist__", 0, 20, 100, 60) +
                                e2eChild("Std/Button", "__auto_button__", 100, 0, 20, 20)) +
           markedStatesLook("Spin", {"Enabled", "Disabled"},
                            e2eChild("Std/Editbox", "__auto_editbox__", 0, 0, 80, 20) +
                                e2eChild("Std/Button", "__auto_incbtn__", 80, 0, 20, 10) +
                                e2eChild("Std/Button", "__auto_decbtn__", 80, 10, 20, 10)) +
           markedStatesLook("Group", {"Enabled", "Disabled"},
                            e2eChild("DefaultWindow", "__auto_contentpane__", 4, 16, 92, 80) +
                                e2eChild("DefaultWindow", "__auto_caption__", 4, 0, 92, 16)) +
           markedStatesLook("Tabs", {}, "<Property name='TabButtonType' value='Std/TabButton'/>" +
                                            e2eChild("DefaultWindow", "__auto_TabPane__", 0, 20, 200, 80) +
                                            e2eChild("DefaultWindow", "__auto_TabPane__Buttons", 0, 0, 200, 20));
}

// Builds a window placed in pixels, with every scale part zero. UnifiedAreaRect takes edges and
// not a size, so the right and bottom are computed: 10, 10, 100, 20 becomes
// {{0,10},{0,10},{0,110},{0,30}}. Coordinates are cut to whole pixels by the int conversion.
// Nested windows go in through inner, and their position counts from the parent.
std::string e2eWindow(const char* type, const char* name, float x, float y, float w, float h,
                      const std::string& inner = std::string()) {
    return std::string("<Window Type='") + type + "' Name='" + name + "'><Property Name='UnifiedAreaRect' Value='{{0," +
           std::to_string(int(x)) + "},{0," + std::to_string(int(y)) + "},{0," + std::to_string(int(x + w)) + "},{0," +
           std::to_string(int(y + h)) + "}}'/>" + inner + "</Window>";
}

// Loads looks, scheme and layout from files it writes itself, so the tests go through the same
// parsing and mapping as real data. Each test gets a fresh set of windows named without a prefix,
// under the 800 by 600 window "Root". The order in SetUp matters: clock and renderer module before
// the base fixture, resources before the scheme, and the scheme before the layout that uses its
// types.
class ThemeEndToEndTest : public zgui_test::WidgetFixture {
protected:
    void SetUp() override {
        // The clock is held at a fixed time before anything reads it, so the gap between two
        // clicks is exactly what a test advances it by.
        SSetTestMilliSecondes(100000);
        // Has to be set before the base SetUp runs, because the base brings up the system that
        // takes its renderers from this module.
        d_rendererModule = &d_module;
        WidgetFixture::SetUp();
        zgui_test::useFixtureGroups();
        d_system->setDefaultFont(&FontManager::getSingleton().create("Mono.font", "fonts"));
        DefaultResourceProvider& provider = zgui_test::defaultProvider();
        // All three resource groups point at the same temporary directory, so the files written
        // below are found whichever group a loader asks for.
        provider.setResourceGroupDirectory("schemes", d_dir.path().c_str());
        provider.setResourceGroupDirectory("layouts", d_dir.path().c_str());
        provider.setResourceGroupDirectory("looks", d_dir.path().c_str());
        // The one-pixel image "Dot" is used by the caret in the "Edit" look and by the layout's
        // StaticImage, so it is defined before either is loaded.
        zgui_test::lookImageset().defineImage("Dot", Rect(0, 0, 1, 1), Point(0, 0));
        znvtest::WriteFile(d_dir.path() + "/std.looknfeel", "<Theme>" + e2eLooks() + "</Theme>");
        // The look file and the renderer set are listed ahead of the mappings, which refer to both
        // by name.
        std::string scheme = "<GUIScheme Name='Std'><LookNFeel Filename='std.looknfeel' ResourceGroup='looks'/>"
                             "<WindowRendererSet Filename='Theme'/>";
        // The first row, for example, gives WindowType='Std/Button' TargetType='ZGUI/PushButton'
        // Renderer='Theme/Button' LookNFeel='Button'.
        for (const E2eMapping& m : e2eMappings)
            scheme += std::string("<ThemeMapping WindowType='") + m.type + "' TargetType='" + m.target +
                      "' Renderer='Theme/" + m.renderer + "' LookNFeel='" + m.look + "'/>";
        znvtest::WriteFile(d_dir.path() + "/std.scheme", scheme + "</GUIScheme>");
        // The windows below are direct children of Root unless nested through inner, so their
        // coordinates are also screen pixels. The tests inject input at literal positions taken
        // from these numbers, and moving a window here means changing those positions too.
        std::string layout = "<GUILayout><Window Type='DefaultWindow' Name='Root'>"
                             "<Property Name='UnifiedAreaRect' Value='{{0,0},{0,0},{0,800},{0,600}}'/>";
        layout += e2eWindow("Std/Button", "Button", 10, 10, 100, 20);
        layout += e2eWindow("Std/Checkbox", "Check", 10, 40, 100, 20);
        layout += e2eWindow("Std/RadioButton", "Radio", 10, 70, 100, 20);
        layout += e2eWindow("Std/Default", "Default", 10, 100, 100, 20);
        layout += e2eWindow("Std/Static", "Static", 10, 130, 100, 20);
        layout += e2eWindow("Std/StaticImage", "StaticImage", 10, 160, 100, 20,
                            "<Property Name='Image' Value='set:Look image:Dot'/>");
        layout += e2eWindow("Std/StaticText", "StaticText", 10, 190, 100, 20);
        layout += e2eWindow("Std/Editbox", "Edit", 10, 220, 100, 20);
        layout += e2eWindow("Std/MultiLineEditbox", "Multi", 10, 250, 100, 100);
        layout += e2eWindow("Std/ProgressBar", "Progress", 10, 360, 200, 20,
                            "<Property Name='CurrentProgress' Value='0.5'/>");
        layout += e2eWindow("Std/Slider", "Slider", 10, 390, 200, 20);
        layout += e2eWindow("Std/Scrollbar", "Scroll", 10, 420, 10, 90);
        layout += e2eWindow("Std/Tooltip", "Tip", 10, 520, 100, 20);
        layout += e2eWindow("Std/FrameWindow", "Frame", 250, 10, 200, 100);
        layout += e2eWindow("Std/Listbox", "List", 250, 120, 100, 100);
        layout += e2eWindow("Std/ItemListbox", "Items", 360, 120, 100, 100,
                            e2eWindow("Std/ItemEntry", "Entry", 0, 0, 80, 20));
        layout += e2eWindow("Std/Tree", "Tree", 470, 120, 100, 100);
        // The popup sits inside the menu item, which sits inside the menubar, so the three window
        // types are exercised in the nesting they are used in. The popup is not drawn while it is
        // closed.
        layout += e2eWindow("Std/Menubar", "Menu", 250, 230, 300, 20,
                            e2eWindow("Std/MenuItem", "MenuItem", 0, 0, 50, 20,
                                      e2eWindow("Std/PopupMenu", "Popup", 0, 20, 100, 60)));
        // The content is 300 by 300 in a pane of 100 by 100, large enough to need both scrollbars
        // once a test moves it into the pane's container.
        layout += e2eWindow("Std/ScrollablePane", "Pane", 250, 260, 100, 100,
                            e2eWindow("Std/Default", "Content", 0, 0, 300, 300));
        // The page becomes a tab of the control while the layout loads, and its Text property
        // gives the tab's caption.
        layout += e2eWindow("Std/TabControl", "Tabs", 360, 260, 200, 100,
                            e2eWindow("Std/Default", "Page", 0, 0, 200, 80, "<Property Name='Text' Value='Page'/>"));
        layout += e2eWindow("Std/Combobox", "Combo", 600, 10, 120, 80);
        layout += e2eWindow("Std/Spinner", "Spin", 600, 100, 100, 20);
        layout += e2eWindow("Std/GroupBox", "Group", 600, 130, 100, 100,
                            e2eWindow("Std/Default", "GroupItem", 0, 0, 50, 20));
        layout += e2eWindow("Std/DragContainer", "Drag", 600, 240, 50, 50);
        znvtest::WriteFile(d_dir.path() + "/std.layout", layout + "</Window></GUILayout>");

        // The scheme registers the "Std/" types, so loading the layout before it would leave the
        // window manager without a mapping for them.
        SchemeManager::getSingleton().create("std.scheme", "schemes");
        d_root = wm().loadWindowLayout("std.layout", "", "layouts");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // d_root without checking it again.
        ASSERT_NE(d_root, nullptr);
        d_system->setGUISheet(d_root);
    }
    // The clock is released last, so the teardown of the windows still runs on the fixed time.
    void TearDown() override {
        WidgetFixture::TearDown();
        SClearTestMilliSecondes();
    }
    // One turn of the game loop: the pulse updates the windows first, then rendering redraws what
    // changed. Tests call it after altering widgets so that layout and geometry are current when
    // they look. It does not advance the fixed millisecond clock, which SAdvanceTestMilliSecondes
    // moves separately.
    void frame() {
        d_system->injectTimePulse(0.02f);
        d_system->renderGUI();
    }

    // The base fixture holds a pointer to this module. GoogleTest runs TearDown before it destroys
    // the fixture's members, so the module is still there while the system goes down.
    ThemeWRModule d_module;
    znvtest::TempDir d_dir;
    Window* d_root = nullptr;
};

// Two frames are run so that problems showing up after the first draw reach the log as well.
TEST_F(ThemeEndToEndTest, EveryStandardWidgetLoadsPulsesAndDraws) {
    frame();
    frame();
    std::vector<std::string> errors;
    // Faults in looks or mappings are reported in the log and not by a failing call, so the lines
    // are searched for the wording of such messages. Those found are collected and printed
    // together, which shows a broken mapping in one run.
    for (const auto& line : d_log->lines())
        if (line.first.find("unknown") != std::string::npos ||
            line.first.find("null") != std::string::npos || line.first.find("There is no") != std::string::npos)
            errors.push_back(line.first);
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);

    std::map<std::string, size_t> quads;
    for (const char* name : {"Button", "Check", "Radio", "Default", "Static", "StaticImage", "StaticText", "Edit",
                             "Multi", "Progress", "Slider", "Scroll", "Scroll__auto_thumb__", "Tip", "Frame",
                             "Frame__auto_titlebar__", "Frame__auto_closebutton__", "List", "Items", "Entry", "Tree",
                             "Menu", "MenuItem", "Popup", "Pane", "Tabs", "Combo", "Combo__auto_editbox__",
                             "Combo__auto_droplist__", "Combo__auto_button__", "Spin", "Spin__auto_editbox__",
                             "Spin__auto_incbtn__", "Group", "Drag"}) {
        // Asserted before the lookup, because the next line dereferences the window. Names
        // containing "__auto_" check that the looks created their child parts.
        ASSERT_TRUE(wm().isWindowPresent(name)) << name;
        quads[name] = zgui_test::lookQuads(*wm().getWindow(name)).size();
    }
    // Quads per window: one per drawn marker state, plus the progress bar's middle; the renderers
    // that draw nothing and the combo box's list until it drops down leave none.
    const std::map<std::string, size_t> golden = {
        {"Button", 1}, {"Check", 1}, {"Default", 1}, {"Edit", 1}, {"Entry", 1}, {"Frame", 1},
        {"Frame__auto_closebutton__", 1}, {"Frame__auto_titlebar__", 0}, {"Items", 1}, {"List", 1}, {"Menu", 1},
        {"MenuItem", 0}, {"Multi", 0}, {"Pane", 0}, {"Popup", 0}, {"Progress", 3}, {"Radio", 1}, {"Scroll", 1},
        {"Scroll__auto_thumb__", 1}, {"Slider", 0}, {"Static", 1}, {"StaticImage", 2}, {"StaticText", 1}, {"Tabs", 0},
        {"Tip", 0}, {"Tree", 1}, {"Combo", 1}, {"Combo__auto_editbox__", 1}, {"Combo__auto_droplist__", 0},
        {"Combo__auto_button__", 1}, {"Spin", 1}, {"Spin__auto_editbox__", 1}, {"Spin__auto_incbtn__", 1},
        {"Group", 1}, {"Drag", 1}};
    // The maps are compared as a whole, so one failure prints the counts of all windows. A widget
    // added to the list of names needs an entry in golden too, or the maps differ.
    EXPECT_EQ(quads, golden);
}

// The injected positions are screen pixels that fall inside the layout's rectangles. Counting
// starts after the setup calls on the scrollbar, so only what follows can add to its counts.
TEST_F(ThemeEndToEndTest, InputOnTheWidgetsFiresTheirEvents) {
    frame();
    auto* scroll = static_cast<Scrollbar*>(wm().getWindow("Scroll"));
    // A document of 100 with a page of 10 leaves a scroll range of 90, which the expected position
    // after the thumb drag is worked out from.
    scroll->setDocumentSize(100);
    scroll->setPageSize(10);
    count(wm().getWindow("Button"), {EventClicked});
    count(wm().getWindow("Check"), {EventSelectStateChanged});
    count(wm().getWindow("Edit"), {EventTextChanged});
    count(scroll, {EventScrollPositionChanged, EventThumbTrackStarted});
    count(wm().getWindow("Slider"), {EventValueChanged});
    auto* list = static_cast<Listbox*>(wm().getWindow("List"));
    // Forty rows are more than the 100 pixel high list can show, which gives its vertical bar a
    // range to scroll when the wheel turns.
    for (int i = 0; i < 40; ++i) list->addItem(new ListboxTextItem("row"));
    // The same event is counted on a second scrollbar here. fired() is asked by event alone, so
    // the two sources add up, and the wheel check further down compares with a count taken just
    // before it.
    count(list->getVertScrollbar(), {EventScrollPositionChanged});
    frame();

    // Clicks a second apart: none is taken for a double click.
    auto click = [this](float x, float y) {
        SAdvanceTestMilliSecondes(1000);
        d_system->injectMousePosition(x, y);
        d_system->injectMouseButtonDown(LeftButton);
        d_system->injectMouseButtonUp(LeftButton);
    };
    // The button covers x 10 to 110 and y 10 to 30, so this lands in its middle. The checkbox
    // below it starts at y 40.
    click(50, 20);
    EXPECT_EQ(fired(EventClicked), 1);
    click(50, 50);
    EXPECT_EQ(fired(EventSelectStateChanged), 1);
    EXPECT_EQ(wm().getWindow("Check")->getProperty("Selected"), "True");

    // The click gives the edit box the focus, without which the injected characters would not
    // reach it. Each character changes the text once, hence two events.
    click(50, 230);
    d_system->injectChar('a');
    d_system->injectChar('b');
    EXPECT_EQ(fired(EventTextChanged), 2);
    EXPECT_EQ(wm().getWindow("Edit")->getText(), "ab");
    frame();
    // Focused: the caret is drawn beside the state.
    EXPECT_EQ(zgui_test::lookQuads(*wm().getWindow("Edit")).size(), 2u);

    // The thumb is placed in the track by the renderer; dragging it scrolls.
    Window* thumb = wm().getWindow("Scroll__auto_thumb__");
    const Rect t = thumb->getUnclippedOuterRect();
    // The scrollbar's top at 420 plus the 10 pixels where the look's thumb track begins.
    EXPECT_FLOAT_EQ(t.d_top, 430);
    SAdvanceTestMilliSecondes(1000);
    // The thumb is taken 5 pixels below its top and released 35 below the old top, so it moves by
    // 30 whatever point it was held at.
    d_system->injectMousePosition(15, t.d_top + 5);
    d_system->injectMouseButtonDown(LeftButton);
    moveTo(15, t.d_top + 35);
    d_system->injectMouseButtonUp(LeftButton);
    EXPECT_EQ(fired(EventThumbTrackStarted), 1);
    EXPECT_GE(fired(EventScrollPositionChanged), 1);
    // The track is 70 pixels and the thumb 10, leaving 60 to travel, while the document less its
    // page leaves 90 to scroll. Thirty pixels are half the way, so the position is 30 * 90 / 60 =
    // 45.
    EXPECT_NEAR(scroll->getScrollPosition(), 30 * 90 / 60.0f, 0.01f);

    // A click beside the slider's thumb steps the value.
    click(150, 400);
    EXPECT_EQ(fired(EventValueChanged), 1);

    // The wheel over the list scrolls its rows.
    const int before = fired(EventScrollPositionChanged);
    // The wheel goes to the window under the mouse, so the pointer is first put inside the list,
    // which covers 250 to 350 by 120 to 220. The list starts at its top, so a negative change is
    // the direction that can move it.
    d_system->injectMousePosition(300, 150);
    d_system->injectMouseWheelChange(-1);
    EXPECT_GT(fired(EventScrollPositionChanged), before);
    EXPECT_GT(list->getVertScrollbar()->getScrollPosition(), 0);

    // The pane's viewable area is its own less its bars: content larger than it shows both bars.
    // Windows added to the pane stay outside its content: the content goes into its content pane.
    EXPECT_FALSE(wm().getWindow("Pane__auto_vscrollbar__")->isVisible());
    // Adding the window to a new parent takes it away from the old one, so the content is no
    // longer a direct child of the pane afterwards.
    wm().getWindow("Pane__auto_container__")->addChildWindow(wm().getWindow("Content"));
    frame();
    EXPECT_TRUE(wm().getWindow("Pane__auto_vscrollbar__")->isVisible());
    EXPECT_TRUE(wm().getWindow("Pane__auto_hscrollbar__")->isVisible());

    // The layout's page became the tab control's tab, its button made through the renderer.
    auto* tabs = static_cast<TabControl*>(wm().getWindow("Tabs"));
    // Asserted, since the checks below take the button at index 0.
    ASSERT_EQ(tabs->getTabButtonCount(), 1u);
    EXPECT_EQ(wm().getWindow("Page")->getParent(), wm().getWindow("Tabs__auto_TabPane__"));
    EXPECT_EQ(tabs->getTabButtonAtIdx(0)->getType(), "Std/TabButton");
    // The button is created by the tab control from the look's TabButtonType property, so the
    // renderer name shows that this type went through the scheme's mapping as well.
    EXPECT_EQ(tabs->getTabButtonAtIdx(0)->getWindowRendererName(), "Theme/TabButton");
    frame();
    EXPECT_FALSE(d_log->contains("d_tabButtonType has not been set"));
}

// Clicks land on the child parts, while the events are counted on the owning widget. This shows
// that the combo box, spinner and group box pass on what their parts receive.
TEST_F(ThemeEndToEndTest, ComposedWidgetsTakeInputThroughTheirParts) {
    frame();
    auto* combo = static_cast<Combobox*>(wm().getWindow("Combo"));
    for (const char* t : {"one", "two", "three"}) combo->addItem(new ListboxTextItem(t));
    count(combo, {EventDropListDisplayed, EventListSelectionAccepted, EventDropListRemoved});
    auto* spin = static_cast<Spinner*>(wm().getWindow("Spin"));
    count(spin, {EventValueChanged});
    Window* group = wm().getWindow("Group");
    count(group, {EventMouseClick});
    auto* drag = static_cast<DragContainer*>(wm().getWindow("Drag"));
    // With sticky mode off, a press, a move and a release make up one whole drag. The test relies
    // on the release ending it.
    drag->setStickyModeEnabled(false);
    count(drag, {EventDragStarted, EventDragEnded});
    frame();

    auto click = [this](float x, float y) {
        // The clock moves a full second before each press, so consecutive clicks stay separate
        // single clicks.
        SAdvanceTestMilliSecondes(1000);
        d_system->injectMousePosition(x, y);
        d_system->injectMouseButtonDown(LeftButton);
        d_system->injectMouseButtonUp(LeftButton);
    };
    // The combo box's button opens its list; a click on the first row accepts it and closes it.
    EXPECT_FALSE(combo->isDropDownListVisible());
    // The combo box starts at 600, 10 and its look puts the button at 100, 0 with a size of 20 by
    // 20, so 710, 20 is the button's centre.
    click(710, 20);
    EXPECT_TRUE(combo->isDropDownListVisible());
    EXPECT_EQ(fired(EventDropListDisplayed), 1);
    frame();
    // The drop list begins 20 pixels below the combo box's top, at y 30, so y 32 falls in its
    // first row.
    click(620, 32);
    EXPECT_EQ(fired(EventListSelectionAccepted), 1);
    EXPECT_EQ(fired(EventDropListRemoved), 1);
    EXPECT_EQ(combo->getText(), "one");
    EXPECT_FALSE(combo->isDropDownListVisible());

    // The spinner's increase button steps its value, shown in its edit box.
    click(690, 105);
    // The look puts the increase button at 680 to 700 by 100 to 110 on screen, with the decrease
    // button directly below it. A click lower than y 110 would step the other way.
    EXPECT_EQ(fired(EventValueChanged), 1);
    EXPECT_EQ(spin->getCurrentValue(), 1.0);
    EXPECT_EQ(wm().getWindow("Spin__auto_editbox__")->getText(), "1");

    // The group box holds the layout's child in its content pane and takes clicks.
    EXPECT_EQ(wm().getWindow("GroupItem")->getParent(), wm().getWindow("Group__auto_contentpane__"));
    // The point is inside the group box but above its content pane, which the look starts 16
    // pixels down at y 146.
    click(650, 135);
    EXPECT_EQ(fired(EventMouseClick), 1);

    // The drag container is dragged past its threshold and dropped where nothing takes it.
    SAdvanceTestMilliSecondes(1000);
    d_system->injectMousePosition(610, 250);
    d_system->injectMouseButtonDown(LeftButton);
    // The pointer travels 30 pixels on both axes, more than the drag threshold. The drag state is
    // checked before the release, because the release ends it.
    moveTo(640, 280);
    EXPECT_TRUE(drag->isBeingDragged());
    d_system->injectMouseButtonUp(LeftButton);
    EXPECT_EQ(fired(EventDragStarted), 1);
    EXPECT_EQ(fired(EventDragEnded), 1);
    EXPECT_FALSE(drag->isBeingDragged());
}

// The pane's inner rect is its viewable area: as its bars come and go, the rect and the content's
// clip follow at once, whatever was asked of them before.
// Every property of a window by name with its value; names without `prefix`, also where a tab's
// button carries its page's name.
std::map<std::string, std::string> e2eWrittenProps(Window& w) {
    std::map<std::string, std::string> out;
    // The iterator belongs to the window and not to this function, so it is reset first; otherwise
    // the loop would go on from wherever an earlier walk had stopped. The walk ends when
    // nextProperty() returns null. Names are map keys, so the result does not depend on the order
    // of the properties.
    w.resetPropertyIterator();
    while (Property* p = w.nextProperty()) out[p->getName().c_str()] = w.getProperty(p->getName()).c_str();
    return out;
}

std::string e2eUnprefixed(const Window& w, const std::string& prefix) {
    std::string name = w.getName().c_str();
    // Strips the prefix at the front of the name only. A name shorter than the prefix simply
    // compares unequal and stays as it is.
    if (!prefix.empty() && name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
    // A tab button's name holds the page's name after "__auto_btn", so a prefixed copy carries the
    // prefix a second time in the middle: with "R_", "__auto_btnR_Page" turns into
    // "__auto_btnPage". The 10 below is the length of "__auto_btn", and erasing from there leaves
    // the marker itself in place.
    const size_t at = prefix.empty() ? std::string::npos : name.find("__auto_btn" + prefix);
    if (at != std::string::npos) name.erase(at + 10, prefix.size());
    return name;
}

// Walks the original and the reloaded tree side by side, comparing name, type, properties and
// children. The prefix is the one the copy was loaded with and is taken out of its names before
// comparing. The trace adds each window's name on the way down, so a failure shows the path to the
// window it came from.
void e2eCompareTrees(Window& want, Window& got, const std::string& prefix) {
    SCOPED_TRACE(want.getName().c_str());
    EXPECT_EQ(e2eUnprefixed(got, prefix), e2eUnprefixed(want, ""));
    EXPECT_EQ(got.getType(), want.getType());
    const auto wantProps = e2eWrittenProps(want);
    // Not const, because operator[] below inserts an entry for a property that the copy lacks.
    // Such a property then reads as an empty string and is compared as one.
    auto gotProps = e2eWrittenProps(got);
    for (const auto& [name, value] : wantProps) {
        // A window's text may name another window (a tab's button its page).
        std::string gotValue = gotProps[name];
        // The prefix is removed only where the original value does not start with it too, so a
        // text that really begins with those characters is still compared in full. "R_Page"
        // against "Page" is compared as "Page".
        if (gotValue.compare(0, prefix.size(), prefix) == 0 && value.compare(0, prefix.size(), prefix) != 0)
            gotValue.erase(0, prefix.size());
        // Pixel values the windows work out from scales written to the writer's six digits.
        char* gotEnd = nullptr;
        char* wantEnd = nullptr;
        // strtod leaves the end pointer at the first character it cannot use, so both values count
        // as numbers only if it stopped at the terminator. Empty strings are ruled out separately,
        // because there the pointer is at the terminator as well. "0.5" is compared with the
        // tolerance, while "{0,10}" or "True" is compared as text.
        const double g = std::strtod(gotValue.c_str(), &gotEnd), v = std::strtod(value.c_str(), &wantEnd);
        if (!value.empty() && !gotValue.empty() && *gotEnd == 0 && *wantEnd == 0) {
            EXPECT_NEAR(g, v, 1e-3) << name;
        } else {
            EXPECT_EQ(gotValue, value) << name;
        }
    }
    // Has to hold before the loop, which takes children of both windows by the same index. The
    // failed assertion leaves this call alone, so the callers still compare the remaining
    // siblings.
    ASSERT_EQ(got.getChildCount(), want.getChildCount());
    // Children are paired by position, so a reloaded layout that holds the same windows in another
    // order fails too.
    for (size_t i = 0; i < want.getChildCount(); ++i) e2eCompareTrees(*want.getChildAtIdx(i), *got.getChildAtIdx(i), prefix);
}

// A layout written from the loaded widgets reads back to the same windows with the same values:
// the tab control's page again as a tab with its button, the list's entry again in the list, the
// spinner's value, and the group's caption, which the group put into its content pane, addressed
// from the group.
TEST_F(ThemeEndToEndTest, AWrittenLayoutReadsBackToTheSameWidgets) {
    // The spinner and the caption are given values the layout file did not set, so finding them in
    // the copy shows that they came through the written text.
    static_cast<Spinner*>(wm().getWindow("Spin"))->setCurrentValue(7);
    ASSERT_EQ(wm().getWindow("Group__auto_caption__")->getParent(), wm().getWindow("Group__auto_contentpane__"));
    wm().getWindow("Group__auto_caption__")->setText("Caption");
    std::ostringstream out;
    wm().writeWindowLayoutToStream(*d_root, out);
    const std::string text = out.str();
    EXPECT_EQ(text.find("NameSuffix=\"\""), std::string::npos) << text;
    EXPECT_NE(text.find("NameSuffix=\"__auto_caption__\""), std::string::npos);
    EXPECT_EQ(text.find("__auto_btn"), std::string::npos) << "a tab's button is made again from its page";
    // Windows that their parents moved into an inner pane or list must be written in one place
    // only. Written twice, they would be created twice on reading.
    for (const char* once : {"Name=\"Page\"", "Name=\"Entry\"", "Name=\"GroupItem\"", "Name=\"Content\""}) {
        const size_t at = text.find(once);
        EXPECT_NE(at, std::string::npos) << once;
        // If the first search found nothing, at + 1 wraps round to 0 and this search finds nothing
        // either, so only the check above reports the missing window.
        EXPECT_EQ(text.find(once, at + 1), std::string::npos) << once;
    }
    // Written to the directory the "layouts" group points at, so it can be loaded by its file
    // name.
    znvtest::WriteFile(d_dir.path() + "/written.layout", text);
    // Cleared so that the search for "aborted" sees only what loading the copy reports.
    d_log->clear();
    // The originals still exist, and windows are looked up by name, so the copy is loaded with a
    // prefix that keeps the two sets apart.
    Window* copy = wm().loadWindowLayout("written.layout", "R_", "layouts");
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(d_log->contains("aborted")) << ::testing::PrintToString(d_log->lines());
    e2eCompareTrees(*d_root, *copy, "R_");
    auto* tabs = static_cast<TabControl*>(wm().getWindow("R_Tabs"));
    // The tree comparison covers names and properties; these checks ask the widgets themselves
    // whether they took their pages, entries and values back as their own.
    EXPECT_EQ(tabs->getTabButtonCount(), 1u);
    EXPECT_EQ(wm().getWindow("R_Page")->getParent(), wm().getWindow("R_Tabs__auto_TabPane__"));
    EXPECT_EQ(static_cast<ItemListbox*>(wm().getWindow("R_Items"))->getItemCount(), 1u);
    EXPECT_EQ(static_cast<Spinner*>(wm().getWindow("R_Spin"))->getCurrentValue(), 7);
    EXPECT_EQ(wm().getWindow("R_Spin")->getText(), wm().getWindow("Spin")->getText());
    EXPECT_EQ(wm().getWindow("R_Group__auto_caption__")->getText(), "Caption");
    // Written again, the copy gives the same text under its own names.
    std::ostringstream again;
    wm().writeWindowLayoutToStream(*copy, again);
    std::string copied = again.str();
    // Removes the prefix after each opening quote: erasing two characters from at + 1 turns
    // "R_Page" into "Page" and leaves the quote standing. Searching again from the same position
    // is fine, since that quote is no longer followed by the prefix.
    for (size_t at = copied.find("\"R_"); at != std::string::npos; at = copied.find("\"R_", at)) copied.erase(at + 1, 2);
    // Comparing the complete text also catches a changed order or a property written on one pass
    // and not on the other, which the comparison of trees could miss.
    EXPECT_EQ(copied, text);
}

TEST_F(ThemeEndToEndTest, ThePanesContentIsClippedWhereItsBarsBegin) {
    frame();
    Window* pane = wm().getWindow("Pane");
    Window* container = wm().getWindow("Pane__auto_container__");
    Window* content = wm().getWindow("Content");
    // The rectangle runs from the layout's position 250, 260 to that plus the size of 100 by 100,
    // as the content is not in the container yet.
    EXPECT_EQ(pane->getUnclippedInnerRect(), Rect(250, 260, 350, 360)) << "no bar yet";
    struct Case {
        const char* what;
        Window* holder;
        Rect view;
    };
    // The cases run in this order on the same windows: the first moves the content into the
    // container, the second moves it out to the root. With both bars, the right and bottom edges
    // each come in by the 10 pixels a bar takes, from 350 to 340 and from 360 to 350.
    const Case cases[] = {{"content larger than the pane: both bars", container, Rect(250, 260, 340, 350)},
                          {"the content taken out: no bar", d_root, Rect(250, 260, 350, 360)}};
    for (const Case& c : cases) {
        c.holder->addChildWindow(content);
        frame();
        EXPECT_EQ(pane->getUnclippedInnerRect(), c.view) << c.what;
        // The container's clip is checked along with the pane's rect, because a clip left over
        // from the previous case would cut off the content or let it draw over the bars.
        EXPECT_EQ(container->getInnerRectClipper(), c.view) << c.what;
    }
}

}  // namespace

// ---- the frame loop: only time pulses and System input drive what follows ---------------------

namespace {

// Adds frames of a chosen length for behaviour that depends on elapsed time, such as fading and
// blinking. Its frame() hides the base one; a call without an argument does the same as there.
class FrameLoopTest : public ThemeEndToEndTest {
protected:
    // The time that passes is the product of both arguments, though in steps: pulses(5, 0.05f)
    // makes a quarter of a second in five updates, each followed by a draw.
    void pulses(int n, float seconds) {
        for (int i = 0; i < n; ++i) frame(seconds);
    }
    void frame(float seconds = 0.02f) {
        d_system->injectTimePulse(seconds);
        d_system->renderGUI();
    }
};

// The tooltip text belongs to a row and not to the list, so this also covers the list handing the
// row's text to the tooltip. Hover and fade times are set here to make the steps below independent
// of the defaults.
TEST_F(FrameLoopTest, RowTooltipFadesInAfterItsHoverTime) {
    d_system->setDefaultTooltip("Std/Tooltip");
    auto* tip = d_system->getDefaultTooltip();
    ASSERT_NE(tip, nullptr);
    tip->setHoverTime(0.4f);
    tip->setFadeTime(0.2f);
    auto* list = static_cast<Listbox*>(wm().getWindow("List"));
    auto* row = new ListboxTextItem("row");
    row->setTooltipText("about the row");
    list->addItem(row);
    list->setItemTooltipsEnabled(true);
    frame();
    // The list begins at 250, 120, so this point lies in its first row. The short move that
    // follows stays in the same row.
    d_system->injectTouchDown(1, 260, 125);
    d_system->injectTouchMove(1, 262, 126, 0, 0);
    ASSERT_EQ(tip->getTargetWindow(), list);
    // Five steps make 0.25 s, still short of the hover time of 0.4 s.
    pulses(5, 0.05f);
    EXPECT_FALSE(tip->isVisible());
    // Four more steps bring the total to 0.45 s, just past the hover time, so the tooltip is
    // visible but may still be fading in.
    pulses(4, 0.05f);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->getText(), "about the row");
    // Another 0.25 s is longer than the whole fade of 0.2 s, so the alpha must have reached its
    // end value.
    pulses(5, 0.05f);
    EXPECT_FLOAT_EQ(tip->getAlpha(), 1.0f);
    d_system->injectTouchUp(1, 262, 126);
}

// The caret is seen through the number of quads: two while it is shown, for the state's marker and
// the caret, and one while it is blinked off.
TEST_F(FrameLoopTest, CaretBlinksFromTheRenderersUpdate) {
    Window* edit = wm().getWindow("Edit");
    edit->setProperty("BlinkCaret", "True");
    frame();
    SAdvanceTestMilliSecondes(1000);
    d_system->injectMousePosition(50, 230);
    d_system->injectMouseButtonDown(LeftButton);
    d_system->injectMouseButtonUp(LeftButton);
    // A very short step redraws the box with its new focus while hardly using up any of the blink
    // interval, so the sums below can start from about zero.
    frame(0.001f);
    ASSERT_EQ(zgui_test::lookQuads(*edit).size(), 2u);
    // Window work takes at most 0.066 s a pulse: 0.06 s steps flip the caret after 0.66 s.
    pulses(10, 0.06f);
    // Ten steps of 0.06 s and the first 0.001 s make 0.601 s, which is before the flip.
    EXPECT_EQ(zgui_test::lookQuads(*edit).size(), 2u);
    // Two more steps reach 0.721 s, past 0.66 s, so the caret goes off.
    pulses(2, 0.06f);
    EXPECT_EQ(zgui_test::lookQuads(*edit).size(), 1u);
    // Twelve steps are 0.72 s, enough for one more flip but not for two, so the caret is on again.
    pulses(12, 0.06f);
    EXPECT_EQ(zgui_test::lookQuads(*edit).size(), 2u);
}

// The same drags as with the mouse, made by touch. The expected scroll position is the same too,
// which shows that both kinds of input end up in the same widget handling.
TEST_F(FrameLoopTest, TouchDragsMoveAScrollbarThumbAndADragContainer) {
    frame();
    auto* scroll = static_cast<Scrollbar*>(wm().getWindow("Scroll"));
    scroll->setDocumentSize(100);
    scroll->setPageSize(10);
    count(scroll, {EventThumbTrackStarted, EventThumbTrackEnded});
    frame();
    // Read after a frame, since the renderer sets the thumb's place from the document and page
    // size given above.
    const Rect t = wm().getWindow("Scroll__auto_thumb__")->getUnclippedOuterRect();
    d_system->injectTouchDown(1, 15, t.d_top + 5);
    d_system->injectTouchMove(1, 15, t.d_top + 20, 0, 0);
    d_system->injectTouchMove(1, 15, t.d_top + 35, 0, 0);
    d_system->injectTouchUp(1, 15, t.d_top + 35);
    EXPECT_EQ(fired(EventThumbTrackStarted), 1);
    EXPECT_EQ(fired(EventThumbTrackEnded), 1);
    // The finger goes from 5 to 35 pixels below the thumb's old top, in two moves. As with the
    // mouse, those 30 of 60 pixels stand for 45 of the range of 90.
    EXPECT_NEAR(scroll->getScrollPosition(), 30 * 90 / 60.0f, 0.01f);

    auto* drag = static_cast<DragContainer*>(wm().getWindow("Drag"));
    drag->setStickyModeEnabled(false);
    count(drag, {EventDragStarted, EventDragEnded});
    d_system->injectTouchDown(2, 610, 250);
    // The move past the threshold starts the drag; the next one carries the container.
    d_system->injectTouchMove(2, 630, 270, 0, 0);
    d_system->injectTouchMove(2, 640, 280, 0, 0);
    EXPECT_TRUE(drag->isBeingDragged());
    // The finger went down 10 pixels right of the container's left edge at 600, and that distance
    // is kept: 640 less 10 is 630.
    EXPECT_FLOAT_EQ(drag->getUnclippedOuterRect().d_left, 630);
    d_system->injectTouchUp(2, 640, 280);
    EXPECT_EQ(fired(EventDragStarted), 1);
    EXPECT_EQ(fired(EventDragEnded), 1);
}

TEST_F(FrameLoopTest, ItemListEntriesSpanTheListsItemArea) {
    frame();
    // The layout makes the entry 80 wide, but the list stretches it to its item area, which the
    // look sets to 90, the width left beside the vertical bar.
    EXPECT_EQ(wm().getWindow("Entry")->getUnclippedOuterRect().getWidth(), 90);
    EXPECT_EQ(zgui_test::lookQuads(*wm().getWindow("Entry")).size(), 1u);
}

}  // namespace
namespace {

// A finger carries an item out of its cell, the item lifted onto the root as the game's bag does:
// every frame places and clips the item where the finger took it, though nothing of its look
// changed (its clip left behind in the cell hid it on the way), and draws it above the windows
// that came after its cell (a panel beside the bag hid it there).
TEST_F(FrameLoopTest, ADraggedItemIsDrawnWhereTheFingerTakesIt) {
    Window* cell = wm().createWindow("Std/Default", "Cell");
    // With the container 5 pixels inside the cell, the item starts at 105, 405 on screen and is 50
    // by 50. The expected positions below are measured from there.
    cell->setArea(UDim(0, 100), UDim(0, 400), UDim(0, 60), UDim(0, 60));
    d_root->addChildWindow(cell);
    auto* drag = static_cast<DragContainer*>(wm().createWindow("Std/DragContainer", "Carried"));
    drag->setArea(UDim(0, 5), UDim(0, 5), UDim(0, 50), UDim(0, 50));
    drag->setStickyModeEnabled(false);
    cell->addChildWindow(drag);
    Window* icon = wm().createWindow("Std/StaticImage", "Icon");
    icon->setArea(UDim(0, 0), UDim(0, 0), UDim(1, 0), UDim(1, 0));
    icon->setProperty("Image", "set:Look image:Dot");
    // Lets the touch go through the icon to the drag container beneath it, which is the window
    // that handles the drag.
    icon->setMousePassThroughEnabled(true);
    drag->addChildWindow(icon);
    // The item is lifted into a layer that lies below a later panel, as the bag's windows lie.
    Window* layer = wm().createWindow("Std/Default", "Layer");
    layer->setArea(UDim(0, 0), UDim(0, 0), UDim(1, 0), UDim(1, 0));
    // The layer covers the whole root and lies above the cell, so without this it would take the
    // touch meant for the item.
    layer->setMousePassThroughEnabled(true);
    d_root->addChildWindow(layer);
    Window* panel = wm().createWindow("Std/StaticImage", "Panel");
    // The panel covers 90 to 290 by 470 to 570, which the item enters with the second move, so the
    // order in which the two are drawn becomes visible.
    panel->setArea(UDim(0, 90), UDim(0, 470), UDim(0, 200), UDim(0, 100));
    panel->setProperty("Image", "set:Look image:Dot");
    panel->setMousePassThroughEnabled(true);
    d_root->addChildWindow(panel);
    drag->subscribeEvent(EventDragStarted, SubscriberSlot::fromFunctor([&](const EventArgs&) {
        // Taken before the item changes parents, because its area is relative to the parent and
        // would mean another place afterwards. The layer fills the root from 0, 0, so the screen
        // rectangle can be set as the new area directly and the item does not jump.
        const Rect r = drag->getUnclippedOuterRect();
        layer->addChildWindow(drag);
        drag->setArea(UDim(0, r.d_left), UDim(0, r.d_top), UDim(0, r.getWidth()), UDim(0, r.getHeight()));
        // The panel risen above the layer since, as a window a player touched rises.
        panel->moveToFront();
        return true;
    }));
    frame();
    // The finger goes down 15 pixels right of and below the item's corner at 105, 405. That offset
    // stays the same for the whole drag.
    d_system->injectTouchDown(3, 120, 420);
    frame();
    // From here the log holds just the frames of the drag, so the earlier draws do not mix into
    // the comparison at the end.
    d_renderer->d_drawLog.clear();
    // The first move starts the drag; the later ones carry the item, held where the finger went down.
    const struct {
        float x, y, left;
    } moves[] = {{125, 430, 105}, {150, 500, 135}, {160, 520, 145}};
    // The first move starts the drag and leaves the item at 105. After that its left edge is the
    // finger's x less the 15 pixels of the grip: 150 gives 135 and 160 gives 145.
    for (const auto& m : moves) {
        d_system->injectTouchMove(3, m.x, m.y, 0, 0);
        frame();
        ASSERT_TRUE(drag->isBeingDragged());
        const Rect at = icon->getUnclippedOuterRect();
        EXPECT_FLOAT_EQ(at.d_left, m.left);
        // The clip must match the icon's present rectangle after each move, not the cell's or that
        // of the move before. An old clip region would hide the icon although its position is
        // right.
        EXPECT_EQ(icon->getGeometryBuffer()->getClippingRegion(), at) << m.x << "," << m.y;
    }
    const auto& log = d_renderer->d_drawLog;
    // Gives the distance from the end of the log to the window's latest draw, so a smaller number
    // means drawn later, that is, on top. Searching from the back matters because the log spans
    // several frames.
    const auto drawn = [&](Window* w) {
        return std::find(log.rbegin(), log.rend(), w->getGeometryBuffer()) - log.rbegin();
    };
    // Both must have been drawn at all: for a buffer that is missing, the search from the back
    // would return the length of the log, and the comparison below would say nothing.
    ASSERT_NE(std::find(log.begin(), log.end(), icon->getGeometryBuffer()), log.end());
    ASSERT_NE(std::find(log.begin(), log.end(), panel->getGeometryBuffer()), log.end());
    EXPECT_LT(drawn(icon), drawn(panel)) << "the item is drawn after the panel";
    d_system->injectTouchUp(3, 160, 520);
}

}  // namespace

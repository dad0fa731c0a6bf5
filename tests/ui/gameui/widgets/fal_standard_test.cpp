// The game's renderer module on the standard widgets whose standard faces draw nothing: a scheme
// maps them to the "Theme/" names, the game's module supplies the faces, and each draws.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "system/time.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zgui_look_kit.h"
#include "tests/support/zgui_test_kit.h"
#include "ui/gameui/widgets/fal_module.h"
#include "zgui/event_ids.h"
#include "zgui/font.h"
#include "zgui/input_event.h"
#include "zgui/scheme.h"
#include "zgui/widgets.h"
#include "zgui/window_manager.h"

using namespace ZGUI;

namespace {

// A look, a scheme and a layout are generated as XML in a temporary directory, loaded through the
// toolkit's own loaders, and the resulting windows are checked by counting the quads they draw.
// The mapping table drives the scheme: each row ties an "Fs/" window type to a real widget type, a
// "Theme/" renderer and one of the generated looks. The looks must therefore name the "Fs/" types
// for their child parts, and the layout can load only once the scheme has made those types known.
// The single test then drives the slider by touch.
struct FsMapping {
    const char* type;
    const char* target;
    const char* renderer;
    const char* look;
};

// Looks are shared between rows, so a change to one reaches several widgets: "Plain" serves the
// default window, tooltip, slider and scrollbar. The thumb has no renderer name of its own here
// and uses "Button".
const FsMapping fsMappings[] = {
    {"Fs/Default", "DefaultWindow", "Default", "Plain"},
    {"Fs/Tooltip", "ZGUI/Tooltip", "Tooltip", "Plain"},
    {"Fs/Menubar", "ZGUI/Menubar", "Menubar", "List"},
    {"Fs/MenuItem", "ZGUI/MenuItem", "MenuItem", "Item"},
    {"Fs/TabControl", "ZGUI/TabControl", "TabControl", "Tabs"},
    {"Fs/TabButton", "ZGUI/TabButton", "TabButton", "Item"},
    {"Fs/Slider", "ZGUI/Slider", "Slider", "Plain"},
    {"Fs/Thumb", "ZGUI/Thumb", "Button", "Item"},
    {"Fs/Scrollbar", "ZGUI/Scrollbar", "Scrollbar", "Plain"},
    {"Fs/ScrollablePane", "ZGUI/ScrollablePane", "ScrollablePane", "Scrolled"},
    {"Fs/MultiLineEditbox", "ZGUI/MultiLineEditbox", "MultiLineEditbox", "Scrolled"},
};

std::string fsChild(const char* type, const char* suffix, float x, float y, float w, float h) {
    return std::string("<Child type='") + type + "' nameSuffix='" + suffix + "'>" + zgui_test::lookAreaXml(x, y, w, h) +
           "</Child>";
}

// The child name suffixes are fixed by the widgets, which find their parts by them; the test
// itself looks up "Slider__auto_thumb__". Areas are matched to the layout: the two bars leave a 10
// by 10 corner in a 100 by 100 window, and the tab strip of 20 plus the pane of 80 fill the tab
// control's height of 100.
std::string fsLooks() {
    using zgui_test::markedStatesLook;
    const std::string bars = fsChild("Fs/Scrollbar", "__auto_vscrollbar__", 90, 0, 10, 90) +
                             fsChild("Fs/Scrollbar", "__auto_hscrollbar__", 0, 90, 90, 10);
    return markedStatesLook("Plain", {"Enabled", "Disabled"},
                            fsChild("Fs/Thumb", "__auto_thumb__", 0, 0, 10, 20)) +
           markedStatesLook("Item", {"Normal", "Hover", "Selected", "Disabled"}) +
           markedStatesLook("Scrolled", {"Enabled", "Disabled"}, bars) +
           markedStatesLook("List", {"Enabled", "Disabled"},
                            "<NamedArea name='ItemRenderArea'>" + zgui_test::lookAreaXml(0, 0, 300, 20) +
                                "</NamedArea>") +
           markedStatesLook("Tabs", {}, "<Property name='TabButtonType' value='Fs/TabButton'/>" +
                                            fsChild("DefaultWindow", "__auto_TabPane__", 0, 20, 200, 80) +
                                            fsChild("DefaultWindow", "__auto_TabPane__Buttons", 0, 0, 200, 20));
}

// The pixmap test font has its glyphs at size 0.
std::string fsWindow(const char* type, const char* name, float x, float y, float w, float h,
                     const std::string& inner = std::string()) {
    // The area is written as edges, not as a size: x 10 with w 300 gives a right edge of 310.
    // Fractions are cut off by the int casts. Nested windows go in through inner, after the
    // properties.
    return std::string("<Window Type='") + type + "' Name='" + name + "'><Property Name='UnifiedAreaRect' Value='{{0," +
           std::to_string(int(x)) + "},{0," + std::to_string(int(y)) + "},{0," + std::to_string(int(x + w)) + "},{0," +
           std::to_string(int(y + h)) + "}}'/><Property Name='FontSize' Value='0'/>" + inner + "</Window>";
}

class FalStandardFacesTest : public zgui_test::WidgetFixture {
protected:
    void SetUp() override {
        // The clock is pinned before the base SetUp creates anything, and released only after the
        // base TearDown.
        SSetTestMilliSecondes(100000);
        // The renderer module is chosen ahead of the base SetUp, so that it is in place when the
        // fixture is built.
        d_rendererModule = &SFalModule::Instance();
        WidgetFixture::SetUp();
        zgui_test::useFixtureGroups();
        d_system->setDefaultFont(&FontManager::getSingleton().create("Mono.font", "fonts"));
        DefaultResourceProvider& provider = zgui_test::defaultProvider();
        // All three resource groups point to the same temporary directory, where the files below
        // are written.
        for (const char* group : {"schemes", "layouts", "looks"})
            provider.setResourceGroupDirectory(group, d_dir.path().c_str());
        zgui_test::lookImageset().defineImage("Dot", Rect(0, 0, 1, 1), Point(0, 0));
        znvtest::WriteFile(d_dir.path() + "/fs.looknfeel", "<Theme>" + fsLooks() + "</Theme>");
        std::string scheme = "<GUIScheme Name='Fs'><LookNFeel Filename='fs.looknfeel' ResourceGroup='looks'/>"
                             "<WindowRendererSet Filename='Theme'/>";
        // The thumb row, for example, becomes WindowType "Fs/Thumb", TargetType "ZGUI/Thumb",
        // Renderer "Theme/Button" and LookNFeel "Item".
        for (const FsMapping& m : fsMappings)
            scheme += std::string("<ThemeMapping WindowType='") + m.type + "' TargetType='" + m.target +
                      "' Renderer='Theme/" + m.renderer + "' LookNFeel='" + m.look + "'/>";
        znvtest::WriteFile(d_dir.path() + "/fs.scheme", scheme + "</GUIScheme>");
        std::string layout = "<GUILayout><Window Type='DefaultWindow' Name='Root'>"
                             "<Property Name='UnifiedAreaRect' Value='{{0,0},{0,0},{0,800},{0,600}}'/>";
        layout += fsWindow("Fs/Tooltip", "Tip", 10, 10, 100, 20, "<Property Name='Text' Value='Tip'/>");
        layout += fsWindow("Fs/Menubar", "Menu", 10, 40, 300, 20,
                           fsWindow("Fs/MenuItem", "MenuItem", 0, 0, 50, 20, "<Property Name='Text' Value='File'/>"));
        layout += fsWindow("Fs/TabControl", "Tabs", 10, 70, 200, 100,
                           fsWindow("Fs/Default", "Page", 0, 0, 200, 80, "<Property Name='Text' Value='Page'/>"));
        layout += fsWindow("Fs/Slider", "Slider", 10, 180, 200, 20);
        layout += fsWindow("Fs/ScrollablePane", "Pane", 10, 210, 100, 100);
        layout += fsWindow("Fs/MultiLineEditbox", "Multi", 120, 210, 100, 100,
                           "<Property Name='Text' Value='one&#10;two'/>");
        znvtest::WriteFile(d_dir.path() + "/fs.layout", layout + "</Window></GUILayout>");
        // The scheme pulls in the look file by name, so both must be on disk by now.
        SchemeManager::getSingleton().create("fs.scheme", "schemes");
        d_root = wm().loadWindowLayout("fs.layout", "", "layouts");
        // A fatal failure in SetUp keeps the test body from running on a null root.
        ASSERT_NE(d_root, nullptr);
        d_system->setGUISheet(d_root);
    }
    void TearDown() override {
        WidgetFixture::TearDown();
        SClearTestMilliSecondes();
    }
    void frame() {
        d_system->injectTimePulse(0.02f);
        d_system->renderGUI();
    }

    znvtest::TempDir d_dir;
    Window* d_root = nullptr;
};

TEST_F(FalStandardFacesTest, EveryFaceDrawsWhatTheStandardOneLeavesEmpty) {
    auto* tabs = static_cast<TabControl*>(wm().getWindow("Tabs"));
    tabs->addButtonForTabContent(wm().getWindow("Page"));
    ASSERT_EQ(tabs->getTabButtonCount(), 1u);
    Window* tabButton = tabs->getTabButtonAtIdx(0);
    // This button is made by the tab control, not by the layout, so it lacks the FontSize of 0
    // that fsWindow gives the others and its text would miss the test font's glyphs.
    tabButton->setFontSize(0);
    tabs->performChildWindowLayout();
    auto* slider = static_cast<Slider*>(wm().getWindow("Slider"));
    // The maximum comes first, so that 0.5 is the middle of the range.
    slider->setMaxValue(1);
    slider->setCurrentValue(0.5f);
    // Tooltips draw while they show: the hover time of a new one is 0.
    auto* tip = static_cast<Tooltip*>(wm().getWindow("Tip"));
    wm().getWindow("Menu")->setTooltipText("Tip");
    tip->setTargetWindow(wm().getWindow("Menu"));
    frame();
    frame();

    // Marked states draw one quad each; text one per glyph.
    std::map<std::string, size_t> quads;
    for (Window* w : {wm().getWindow("Tip"), wm().getWindow("MenuItem"), tabButton, wm().getWindow("Slider"),
                      wm().getWindow("Slider__auto_thumb__"), wm().getWindow("Pane"), wm().getWindow("Multi")})
        quads[w->getName().c_str()] = zgui_test::lookQuads(*w).size();
    // This check names the window that drew nothing before the exact counts are compared.
    for (const auto& q : quads) EXPECT_GT(q.second, 0u) << q.first;
    // Each count is one state quad plus the glyphs: "Tip" gives 1 + 3, "File" and "Page" 1 + 4,
    // and the two lines "one" and "two" 1 + 6. The slider, its thumb and the pane have no text.
    const std::map<std::string, size_t> golden = {
        {"Tip", 4},   {"MenuItem", 5},          {tabButton->getName().c_str(), 5},
        {"Slider", 1}, {"Slider__auto_thumb__", 1}, {"Pane", 1}, {"Multi", 7}};
    EXPECT_EQ(quads, golden);

    // The thumb sits at the value along the track, and a touch drag moves the value.
    const Rect thumb = wm().getWindow("Slider__auto_thumb__")->getUnclippedOuterRect();
    // The track is 200 wide and the thumb 10, which leaves 190 of travel; half of it is 95, added
    // to the slider's left edge at 10.
    EXPECT_FLOAT_EQ(thumb.d_left, 10 + 95);
    d_system->injectTouchDown(1, thumb.d_left + 5, thumb.d_top + 5);
    // The touch goes from 5 to 43 pixels into the thumb's old place, a drag of 38. That is 38 /
    // 190 = 0.2 of the range, taking the value from 0.5 to 0.7.
    d_system->injectTouchMove(1, thumb.d_left + 43, thumb.d_top + 5, 0, 0);
    d_system->injectTouchUp(1, thumb.d_left + 43, thumb.d_top + 5);
    EXPECT_NEAR(slider->getCurrentValue(), 0.7f, 0.01f);

    // The pane shows its content inside its whole area while it fits.
    auto* pane = static_cast<ScrollablePane*>(wm().getWindow("Pane"));
    // The layout gives the pane no content, so nothing can exceed its height and call up the
    // vertical bar.
    EXPECT_FALSE(pane->getVertScrollbar()->isVisible());
}

}  // namespace

// Tests of the standard renderer module and the look renderers of buttons, frame windows,
// tooltips, lists, trees, menus, scrollbars, sliders, panes, progress bars and tab controls.
#include "zgui/widget_look_feel.h"
#include "zgui/widgets.h"
#include "zgui/window_manager.h"
#include "zgui/theme/theme_button.h"
#include "zgui/theme/theme_frame_window.h"
#include "zgui/theme/theme_lists.h"
#include "zgui/theme/theme_menu.h"
#include "zgui/theme/theme_progress_bar.h"
#include "zgui/theme/theme_scrolling.h"
#include "zgui/theme/theme_tab_control.h"
#include "zgui/theme/theme_wr_module.h"

#include "system/time.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zgui_look_kit.h"
#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZGUI;

namespace {

// Names of look states in the order they are drawn. Tests compare whole vectors, so a missing,
// extra or reordered state fails as much as a wrong one.
typedef std::vector<std::string> TrStates;

// The module's registerers in their order.
class TrOpenModule : public ThemeWRModule {
public:
    // Reads the base class's d_registry and copies out the names, so the tests below can walk the
    // module's own list instead of repeating it by hand.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const WRFactoryRegisterer* r : d_registry) out.push_back(r->getTypeName());
        return out;
    }
};

class TrModuleTest : public zgui_test::SystemFixture {};

TEST_F(TrModuleTest, RegisteringAllAddsTheStandardFactoriesOnce) {
    TrOpenModule module;
    const std::vector<std::string> names = module.names();
    // An ASSERT, because front(), back() and index 23 below need a filled vector. With 25 names,
    // index 23 is the last but one.
    ASSERT_EQ(names.size(), 25u);
    EXPECT_EQ(names.front(), "Theme/Button");
    EXPECT_EQ(names[23], "Theme/ItemListbox");
    EXPECT_EQ(names.back(), "Theme/Tree");

    // Factories outlive a System: start from none of them.
    module.unregisterAllFactories();
    WindowRendererManager& wrm = WindowRendererManager::getSingleton();
    // Stops the test if a factory is left over. Otherwise the checks after registerAllFactories()
    // could pass without the call having added anything.
    for (const std::string& n : names) ASSERT_FALSE(wrm.isFactoryPresent(n.c_str())) << n;
    // Emptied here so that the check for an empty log covers the registration alone.
    d_log->clear();
    EXPECT_EQ(module.registerAllFactories(), 25u);
    for (const std::string& n : names) EXPECT_TRUE(wrm.isFactoryPresent(n.c_str())) << n;
    EXPECT_TRUE(d_log->lines().empty());

    // A second call finds the factories already present, returns the same 25 and logs nothing. The
    // result therefore counts the module's types, not the ones newly added.
    EXPECT_EQ(module.registerAllFactories(), 25u);
    EXPECT_TRUE(d_log->lines().empty());
}

TEST_F(TrModuleTest, SingleRegistrationsAndFactories) {
    TrOpenModule module;
    // The previous test may have left factories behind, and the checks that "Theme/Button" is
    // absent need a manager without them.
    module.unregisterAllFactories();
    WindowRendererManager& wrm = WindowRendererManager::getSingleton();
    module.registerFactory("Theme/Static");
    EXPECT_TRUE(wrm.isFactoryPresent("Theme/Static"));
    EXPECT_FALSE(wrm.isFactoryPresent("Theme/Button"));
    // Asking for an absent factory gives null and a log line rather than an exception, so callers
    // have to check the pointer.
    EXPECT_EQ(wrm.getFactory("Theme/Button"), nullptr);
    EXPECT_TRUE(d_log->contains("There is no WindowRendererFactory named 'Theme/Button' available"));

    // A name the module does not know is reported in the log and the call returns normally.
    module.registerFactory("Theme/Nothing");
    EXPECT_TRUE(d_log->contains("No factory for WindowRenderere type 'Theme/Nothing' in this module."));

    module.registerAllFactories();
    // Removes the factory through the manager, behind the module's back. The following
    // registerFactory() must add it again, so the module cannot rely on a note of its own that the
    // type was registered once.
    wrm.removeFactory("Theme/Button");
    EXPECT_FALSE(wrm.isFactoryPresent("Theme/Button"));
    module.registerFactory("Theme/Button");
    EXPECT_TRUE(wrm.isFactoryPresent("Theme/Button"));

    WindowRendererFactory* tree = wrm.getFactory("Theme/Tree");
    ASSERT_NE(tree, nullptr);
    // The renderer is created without any window attached. It has to go back to the factory that
    // made it, which is what destroy() below does.
    WindowRenderer* r = tree->create();
    // The cast checks the concrete class. The name check after it would also pass for another
    // class that was given this name.
    EXPECT_NE(dynamic_cast<ThemeTree*>(r), nullptr);
    EXPECT_EQ(r->getName(), "Theme/Tree");
    tree->destroy(r);
    // Destroying null must be accepted and do nothing harmful.
    tree->destroy(nullptr);
}

// ---- renderers on widgets --------------------------------------------------------------------

class TrRenderTest : public zgui_test::WidgetFixture {
protected:
    void SetUp() override {
        // The test time is set before the base fixture builds the system, so whatever reads the
        // time during set-up sees the fixed value. TearDown() goes the other way round: the system
        // is taken down first, then the time is cleared.
        SSetTestMilliSecondes(100000);
        WidgetFixture::SetUp();
        zgui_test::registerThemeRenderers();
        d_sheet = wm().createWindow("DefaultWindow", "Sheet");
        // The sheet lies at the origin with pure pixel sizes (scale 0), so the position of a
        // window placed on it is also its screen position. The expected rectangles and mouse
        // points below count on this.
        d_sheet->setArea(UDim(0, 0), UDim(0, 0), UDim(0, 800), UDim(0, 600));
        d_system->setGUISheet(d_sheet);
    }
    void TearDown() override {
        WidgetFixture::TearDown();
        SClearTestMilliSecondes();
    }
    // Places a window on the sheet, gives it the renderer and then, if one is named, the look.
    // With look left null the window has no look assigned here, which several tests use to check a
    // renderer's answer in that case or to set the look later.
    Window* make(const char* type, const char* name, const char* renderer, float x, float y, float w, float h,
                 const char* look = nullptr) {
        Window* win = place(type, name, d_sheet, x, y, w, h);
        win->setWindowRenderer(renderer);
        if (look) win->setLookNFeel(look);
        return win;
    }

    znvtest::TempDir d_dir;
    Window* d_sheet = nullptr;
};

const TrStates trButtonStates = {"Normal",         "Pushed",         "PushedOff",        "Disabled",
                                 "SelectedNormal", "SelectedPushed", "SelectedPushedOff"};
// Lacks PushedOff, Disabled and SelectedPushedOff, so a renderer that wants one of these has to
// fall back to another state.
const TrStates trBareButtonStates = {"Normal", "Pushed", "SelectedNormal", "SelectedPushed"};

TEST_F(TrRenderTest, ButtonStatesFollowPushHoverSelectionAndDisabling) {
    zgui_test::loadLooks(d_dir, zgui_test::markedStatesLook("Btn", trButtonStates));
    Window* b = make("ZGUI/PushButton", "B", "Theme/Button", 100, 100, 80, 20, "Btn");
    EXPECT_EQ(zgui_test::markedStatesDrawn(*b, trButtonStates), TrStates({"Normal"}));
    // The point (110, 110) is inside the button, which covers x 100 to 180 and y 100 to 120. The
    // look has no state for hovering, so Normal is still drawn.
    d_system->injectMousePosition(110, 110);
    EXPECT_EQ(zgui_test::markedStatesDrawn(*b, trButtonStates), TrStates({"Normal"}));
    d_system->injectMouseButtonDown(LeftButton);
    EXPECT_EQ(zgui_test::markedStatesDrawn(*b, trButtonStates), TrStates({"Pushed"}));
    // The pointer leaves while the mouse button is still down. The button stays pushed but is no
    // longer under the pointer, which is the PushedOff case.
    moveTo(400, 400);
    EXPECT_EQ(zgui_test::markedStatesDrawn(*b, trButtonStates), TrStates({"PushedOff"}));
    // Disabling wins over the push, which has not been released at this point.
    b->disable();
    EXPECT_EQ(zgui_test::markedStatesDrawn(*b, trButtonStates), TrStates({"Disabled"}));
}

TEST_F(TrRenderTest, SelectedButtonsDrawPushedOffOrTheirSelectedForms) {
    zgui_test::loadLooks(d_dir, zgui_test::markedStatesLook("Btn", trButtonStates) +
                                    zgui_test::markedStatesLook("BareBtn", trBareButtonStates));
    Window* push = make("ZGUI/PushButton", "P", "Theme/Button", 0, 0, 80, 20, "Btn");
    push->setProperty("Selected", "True");
    // The plain button renderer shows selection as PushedOff, although this look also offers the
    // Selected forms.
    EXPECT_EQ(zgui_test::markedStatesDrawn(*push, trButtonStates), TrStates({"PushedOff"}));
    push->setLookNFeel("BareBtn");
    // Without PushedOff the plain renderer falls back to Normal. It does not pick SelectedNormal,
    // which the bare look does have.
    EXPECT_EQ(zgui_test::markedStatesDrawn(*push, trBareButtonStates), TrStates({"Normal"}));

    Window* toggle = make("ZGUI/PushButton", "T", "Theme/ToggleButton", 0, 30, 80, 20, "Btn");
    toggle->setProperty("Selected", "True");
    // The toggle renderer does use the Selected forms, and here it prefers SelectedPushedOff to
    // SelectedNormal, as the look has both.
    EXPECT_EQ(zgui_test::markedStatesDrawn(*toggle, trButtonStates), TrStates({"SelectedPushedOff"}));
    toggle->setLookNFeel("BareBtn");
    EXPECT_EQ(zgui_test::markedStatesDrawn(*toggle, trBareButtonStates), TrStates({"SelectedNormal"}));
    // The bare look has no disabled state of any kind, so a disabled toggle keeps its selected
    // form, and falls to Normal once it is deselected.
    toggle->disable();
    EXPECT_EQ(zgui_test::markedStatesDrawn(*toggle, trBareButtonStates), TrStates({"SelectedNormal"}));
    toggle->setProperty("Selected", "False");
    EXPECT_EQ(zgui_test::markedStatesDrawn(*toggle, trBareButtonStates), TrStates({"Normal"}));

    // Title bars and tab buttons show only their children.
    Window* title = make("ZGUI/Titlebar", "Title", "Theme/Titlebar", 0, 60, 80, 20, "Btn");
    // The look defines all seven button states, so an empty result comes from the renderer and not
    // from a lack of imagery.
    EXPECT_TRUE(zgui_test::markedStatesDrawn(*title, trButtonStates).empty());
    Window* tab = make("ZGUI/TabButton", "Tab", "Theme/TabButton", 0, 90, 80, 20, "Btn");
    tab->setProperty("Selected", "True");
    EXPECT_TRUE(zgui_test::markedStatesDrawn(*tab, trButtonStates).empty());
    // Covers every draw above: none of the renderers complained of a missing look, including the
    // two that drew nothing.
    EXPECT_FALSE(d_log->contains("wlf is null"));
}

TEST_F(TrRenderTest, FrameWindowStateAndClientAreaNames) {
    // The state name is put together from three parts: Active, Inactive or Disabled, then the
    // title part, then the frame part. The window gets no title bar child here, hence NoTitle
    // throughout.
    const TrStates states = {"ActiveNoTitleWithFrame", "InactiveNoTitleWithFrame", "DisabledNoTitleWithFrame",
                             "InactiveNoTitleNoFrame"};
    zgui_test::loadLooks(d_dir, zgui_test::markedStatesLook("Frame", states,
                                                            "<NamedArea name='ClientNoTitleWithFrame'>" +
                                                                zgui_test::lookAreaXml(5, 6, 50, 40) +
                                                                "</NamedArea>"));
    FrameWindow* fw =
        static_cast<FrameWindow*>(make("ZGUI/FrameWindow", "F", "Theme/FrameWindow", 100, 50, 200, 100, "Frame"));
    EXPECT_EQ(zgui_test::markedStatesDrawn(*fw, states), TrStates({"InactiveNoTitleWithFrame"}));
    fw->activate();
    EXPECT_EQ(zgui_test::markedStatesDrawn(*fw, states), TrStates({"ActiveNoTitleWithFrame"}));
    // The named area starts at (5, 6) and is 50 by 40. With the window at (100, 50) this gives 105
    // to 155 across and 56 to 96 down, in screen pixels.
    EXPECT_EQ(fw->getWindowRenderer()->getUnclippedInnerRect(), Rect(105, 56, 155, 96));
    fw->disable();
    EXPECT_EQ(zgui_test::markedStatesDrawn(*fw, states), TrStates({"DisabledNoTitleWithFrame"}));
    fw->enable();
    // Without a frame the renderer asks for another client area, which this look does not define.
    // The log line about the missing name shows which area was asked for, so the returned
    // rectangle is ignored.
    fw->setFrameEnabled(false);
    d_log->clear();
    fw->getWindowRenderer()->getUnclippedInnerRect();
    EXPECT_TRUE(d_log->contains("ClientNoTitleNoFrame"));

    fw->setRollUpEnabled(true);
    fw->toggleRollUp();
    // Checked first, because the empty drawing and empty client area below are the answers for a
    // rolled-up window.
    ASSERT_TRUE(fw->isRolledUp());
    EXPECT_TRUE(zgui_test::markedStatesDrawn(*fw, states).empty());
    EXPECT_EQ(fw->getWindowRenderer()->getUnclippedInnerRect(), Rect(0, 0, 0, 0));
}

TEST_F(TrRenderTest, RenderersThatAnswerWithZero) {
    // The look offers an Enabled state and an ItemRenderArea to all the widgets below, so a
    // renderer that answers with nothing does so by its own choice.
    zgui_test::loadLooks(d_dir, zgui_test::markedStatesLook("Any", {"Enabled", "Disabled"},
                                                            "<NamedArea name='ItemRenderArea'>" +
                                                                zgui_test::lookAreaXml(2, 3, 40, 10) + "</NamedArea>"));
    // A tooltip without text has nothing to size itself to.
    Window* tip = make("ZGUI/Tooltip", "Tip", "Theme/Tooltip", 0, 0, 50, 20, "Any");
    EXPECT_EQ(static_cast<TooltipWindowRenderer*>(tip->getWindowRenderer())->getTextSize(), Size(0, 0));

    Window* item = make("ZGUI/MenuItem", "Item", "Theme/MenuItem", 0, 0, 50, 20, "Any");
    EXPECT_TRUE(zgui_test::markedStatesDrawn(*item, {"Enabled"}).empty());
    EXPECT_EQ(static_cast<ItemEntryWindowRenderer*>(item->getWindowRenderer())->getItemPixelSize(), Size(0, 0));
    Window* popup = make("ZGUI/PopupMenu", "Popup", "Theme/PopupMenu", 0, 0, 50, 20, "Any");
    EXPECT_TRUE(zgui_test::markedStatesDrawn(*popup, {"Enabled"}).empty());
    // The popup renderer answers with an empty area even though its look has an ItemRenderArea.
    // The menubar below reads that same area.
    EXPECT_EQ(static_cast<ItemListBaseWindowRenderer*>(popup->getWindowRenderer())->getItemRenderArea(),
              Rect(0, 0, 0, 0));

    Window* bar = make("ZGUI/Menubar", "Bar", "Theme/Menubar", 0, 0, 200, 20, "Any");
    bar->disable();
    EXPECT_EQ(zgui_test::markedStatesDrawn(*bar, {"Enabled", "Disabled"}), TrStates({"Disabled"}));
    // The area starts at (2, 3) and is 40 by 10, so it ends at (42, 13). The result is relative to
    // the bar.
    EXPECT_EQ(static_cast<ItemListBaseWindowRenderer*>(bar->getWindowRenderer())->getItemRenderArea(),
              Rect(2, 3, 42, 13));

    // The pane starts without a look, and its inner rectangle is then the whole window: (30, 40)
    // plus 100 each way.
    Window* pane = make("ZGUI/ScrollablePane", "Pane", "Theme/ScrollablePane", 30, 40, 100, 100);
    EXPECT_EQ(pane->getWindowRenderer()->getUnclippedInnerRect(), Rect(30, 40, 130, 140));
    pane->setLookNFeel("Any");
    // The pane's area less its visible bars (the look "Any" gives it none), on the screen.
    EXPECT_EQ(static_cast<ScrollablePaneWindowRenderer*>(pane->getWindowRenderer())->getViewableArea(),
              Rect(0, 0, 100, 100));
    // The viewable area above is relative to the pane, from (0, 0) to (100, 100). Moved by the
    // pane's position (30, 40) it gives this screen rectangle, the same as without a look.
    EXPECT_EQ(pane->getWindowRenderer()->getUnclippedInnerRect(), Rect(30, 40, 130, 140));
    EXPECT_TRUE(zgui_test::markedStatesDrawn(*pane, {"Enabled"}).empty());

    Window* tabs = make("ZGUI/TabControl", "Tabs", "Theme/TabControl", 0, 0, 200, 100);
    EXPECT_EQ(tabs->getProperty("TabButtonType"), "");
    const auto* tc = static_cast<const TabControlWindowRenderer*>(tabs->getWindowRenderer());
    d_log->clear();
    // With no button type set the renderer cannot tell what to create. It returns null and logs
    // the reason once, so callers must be ready for null.
    EXPECT_EQ(tc->createTabButton("Tabs__auto_btnA"), nullptr);
    EXPECT_EQ(d_log->count("ThemeTabControl::createTabButton - d_tabButtonType has not been set!"), 1u);
    tabs->setProperty("TabButtonType", "ZGUI/TabButton");
    Window* button = tc->createTabButton("Tabs__auto_btnB");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getType(), "ZGUI/TabButton");
}

// The plain tooltip shows its look and its text, and takes the text's size: a tooltip that drew
// nothing and sized itself to nothing would never be seen.
TEST_F(TrRenderTest, TooltipDrawsItsLookAndTextAndTakesTheTextsSize) {
    zgui_test::useFixtureGroups();
    Font& mono = FontManager::getSingleton().create("Mono.font", "fonts");
    zgui_test::loadLooks(d_dir, zgui_test::markedStatesLook("Tip", {"Enabled", "Disabled"}));
    auto* tip = static_cast<Tooltip*>(make("ZGUI/Tooltip", "Tip", "Theme/Tooltip", 0, 0, 50, 20, "Tip"));
    tip->setFont(&mono);
    tip->setFontSize(0);
    tip->setText("Hint");
    const Size text = static_cast<TooltipWindowRenderer*>(tip->getWindowRenderer())->getTextSize();
    // The expected width is asked from the font itself, so the test does not depend on the
    // measurements of one particular font.
    EXPECT_FLOAT_EQ(text.d_width, mono.getTextExtent("Hint", 0, 0));
    EXPECT_GT(text.d_height, 0);
    tip->sizeSelf();
    // Sizing replaces the 50 by 20 given at creation with exactly the text's size, without any
    // padding.
    EXPECT_EQ(tip->getPixelSize(), text);

    // The state's quad first, then one per glyph.
    EXPECT_EQ(zgui_test::markedStatesDrawn(*tip, {"Enabled", "Disabled"}), TrStates({"Enabled", "?", "?", "?", "?"}));
    tip->disable();
    EXPECT_EQ(zgui_test::markedStatesDrawn(*tip, {"Enabled", "Disabled"}).front(), "Disabled");
    // A look without the state still shows the text.
    zgui_test::loadLooks(d_dir, zgui_test::markedStatesLook("Bare", {}));
    tip->setLookNFeel("Bare");
    // Four quads are the four glyphs. No state quad comes before them, since the look "Bare"
    // defines no states.
    EXPECT_EQ(zgui_test::markedStatesDrawn(*tip, {"Enabled"}).size(), 4u);
}

TEST_F(TrRenderTest, MenuItemsLaidOutByTheStandardRendererHaveNoSize) {
    zgui_test::loadLooks(d_dir, zgui_test::markedStatesLook("Any", {"Enabled", "Disabled"},
                                                            "<NamedArea name='ItemRenderArea'>" +
                                                                zgui_test::lookAreaXml(5, 0, 200, 20) + "</NamedArea>"));
    auto* bar = static_cast<Menubar*>(make("ZGUI/Menubar", "Bar", "Theme/Menubar", 0, 0, 300, 20, "Any"));
    for (const char* name : {"First", "Second"}) {
        auto* item = static_cast<ItemEntry*>(wm().createWindow("ZGUI/MenuItem", name));
        // Renderer and look are set before the item joins the bar, so the bar finds them in place
        // when it lays its items out.
        item->setWindowRenderer("Theme/MenuItem");
        item->setLookNFeel("Any");
        bar->addChildWindow(item);
    }
    // Forces the layout, so the positions checked below are the ones the bar has worked out for
    // both items.
    bar->handleUpdatedItemData();
    for (const char* name : {"First", "Second"}) {
        Window* item = wm().getWindow(name);
        EXPECT_EQ(item->getPixelSize(), Size(0, 0)) << name;
    }
    // Only the bar's item spacing lies between them.
    EXPECT_FLOAT_EQ(wm().getWindow("First")->getPosition().d_x.d_offset, 5);
    // The first item starts at 5, the left edge of the bar's item area, and is 0 wide. The second
    // one therefore starts just one item spacing further on.
    EXPECT_FLOAT_EQ(wm().getWindow("Second")->getPosition().d_x.d_offset, 5 + bar->getItemSpacing());
}

// Renderers that accept any window but read a widget's state draw nothing of it on a window of
// another kind.
TEST_F(TrRenderTest, RenderersOnAPlainWindowDoNotTakeItForTheirWidget) {
    zgui_test::loadLooks(d_dir, zgui_test::markedStatesLook("Any", {"Enabled", "Disabled", "Normal"},
                                                            "<NamedArea name='ItemRenderingArea'>" +
                                                                zgui_test::lookAreaXml(0, 0, 10, 10) + "</NamedArea>"));
    for (const char* renderer : {"Theme/Button", "Theme/ToggleButton", "Theme/FrameWindow", "Theme/Tree"}) {
        SCOPED_TRACE(renderer);
        Window* w = make("DefaultWindow", renderer, renderer, 0, 0, 50, 50, "Any");
        WindowRenderer* wr = w->getWindowRenderer();
        // An ASSERT, because the calls below go through this pointer. It also shows that the
        // renderer could be set on a plain window at all.
        ASSERT_NE(wr, nullptr);
        ASSERT_EQ(wr->getWindow(), w);
        // The results of these calls are not compared with anything. The test is that a renderer
        // which wants a button, frame window or tree gets through each call when its window is
        // none of these.
        wr->render();
        wr->performChildWindowLayout();
        wr->getUnclippedInnerRect();
        w->destroy();
    }
}

// A vertical scrollbar 120 high whose track runs from y 10 to 110, with a 20 high thumb.
class TrScrollbarTest : public TrRenderTest {
protected:
    void SetUp() override {
        TrRenderTest::SetUp();
        zgui_test::loadLooks(d_dir, zgui_test::markedStatesLook("Sb", {"Enabled", "Disabled"},
                                                                "<NamedArea name='ThumbTrackArea'>" +
                                                                    zgui_test::lookAreaXml(3, 10, 14, 100) +
                                                                    "</NamedArea>"));
        d_bar = static_cast<Scrollbar*>(make("ZGUI/Scrollbar", "Sb", "Theme/Scrollbar", 100, 100, 20, 120, "Sb"));
        d_bar->setProperty("VerticalScrollbar", "True");
        // The thumb's name is the bar's name followed by a fixed suffix, so it must match for the
        // two to be connected. The thumb can move 80 pixels: 100 of track less its own 20.
        d_thumb = static_cast<Thumb*>(place("ZGUI/Thumb", "Sb__auto_thumb__", d_bar, 0, 0, 20, 20));
    }
    Scrollbar* d_bar = nullptr;
    Thumb* d_thumb = nullptr;
};

TEST_F(TrScrollbarTest, ThumbPlacementAndValueFollowTheTrack) {
    d_bar->setDocumentSize(100);
    d_bar->setPageSize(10);
    // A document of 100 with a page of 10 leaves 90 to scroll, so 45 is halfway. Half of the 80
    // pixels of travel is 40, and with the track starting at 10 the thumb's top belongs at 50.
    d_bar->setScrollPosition(45);
    d_bar->performChildWindowLayout();
    // The range limits the thumb's top edge, as a share of the bar's height of 120. It runs from
    // 10, where the track starts, to 90, which is the track's end at 110 less the thumb's 20.
    EXPECT_FLOAT_EQ(d_thumb->getVertRange().first, 10.0f / 120);
    EXPECT_FLOAT_EQ(d_thumb->getVertRange().second, 90.0f / 120);
    EXPECT_FLOAT_EQ(d_thumb->getPosition().d_y.d_scale, 50.0f / 120);
    EXPECT_FLOAT_EQ(d_thumb->getPosition().d_y.d_offset, 0);
    EXPECT_FLOAT_EQ(d_thumb->getPosition().d_x.d_offset, 3);

    const auto* wr = static_cast<const ScrollbarWindowRenderer*>(d_bar->getWindowRenderer());
    d_thumb->setPosition(UVector2(UDim(0, 3), UDim(50.0f / 120, 0)));
    // The way back from position to value: (50 - 10) / 80 of the travel is one half, and half of
    // 90 is 45. Layout and this method must stay inverses, or the value would jump when the thumb
    // is dragged.
    EXPECT_NEAR(wr->getValueFromThumb(), 45.0f, 1e-4);
    // On the thumb's top edge, above and below it (thumb at screen y 150..170).
    EXPECT_EQ(wr->getAdjustDirectionFromPoint(Vector2(110, 150)), 0);
    // The bar is at screen y 100 and the thumb 50 below its top, so 149 is the first pixel above
    // the thumb.
    EXPECT_EQ(wr->getAdjustDirectionFromPoint(Vector2(110, 149)), -1);
    EXPECT_EQ(wr->getAdjustDirectionFromPoint(Vector2(110, 171)), 1);

    // Nothing to scroll: the thumb sits at the top and stands for 0.
    d_bar->setDocumentSize(10);
    d_bar->performChildWindowLayout();
    EXPECT_FLOAT_EQ(d_thumb->getPosition().d_y.d_scale, 0);
    // Puts the thumb in mid-track by hand. Document and page are both 10, so there is no distance
    // to scroll and any thumb position has to read as 0.
    d_thumb->setPosition(UVector2(UDim(0, 3), UDim(50.0f / 120, 0)));
    EXPECT_EQ(wr->getValueFromThumb(), 0);
}

TEST_F(TrScrollbarTest, OrientationChangesWaitForTheNextLayout) {
    d_bar->setDocumentSize(100);
    d_bar->setPageSize(10);
    d_bar->performChildWindowLayout();
    // A copy taken before the change. The property reports the new orientation at once, while the
    // thumb stays where it was until the layout runs.
    const UVector2 before = d_thumb->getPosition();
    d_bar->setProperty("VerticalScrollbar", "False");
    EXPECT_EQ(d_bar->getProperty("VerticalScrollbar"), "False");
    EXPECT_EQ(d_thumb->getPosition(), before);
    d_bar->performChildWindowLayout();
    // Now horizontal, the bar takes the thumb's y from the top of the track area, a fixed 10
    // pixels, where the vertical layout had stored a share of the height.
    EXPECT_FLOAT_EQ(d_thumb->getPosition().d_y.d_offset, 10);
}

TEST_F(TrRenderTest, SliderDirectionFlipsWhenReversed) {
    Window* slider = make("ZGUI/Slider", "Sl", "Theme/Slider", 0, 0, 200, 20);
    // The thumb covers x 90 to 110 and y 0 to 20. The points below are to its right (150), to its
    // left (50) and on it (100).
    place("ZGUI/Thumb", "Sl__auto_thumb__", slider, 90, 0, 20, 20);
    const auto* wr = static_cast<const SliderWindowRenderer*>(slider->getWindowRenderer());
    EXPECT_EQ(wr->getAdjustDirectionFromPoint(Vector2(150, 10)), 1);
    EXPECT_EQ(wr->getAdjustDirectionFromPoint(Vector2(50, 10)), -1);
    EXPECT_EQ(wr->getAdjustDirectionFromPoint(Vector2(100, 10)), 0);
    slider->setProperty("ReversedDirection", "True");
    EXPECT_EQ(wr->getAdjustDirectionFromPoint(Vector2(150, 10)), -1);
    slider->setProperty("VerticalSlider", "True");
    slider->setProperty("ReversedDirection", "False");
    // A vertical slider grows upwards, so a point above the thumb means an increase. The point at
    // y -5 lies outside the slider, yet it is still compared with the thumb.
    EXPECT_EQ(wr->getAdjustDirectionFromPoint(Vector2(100, -5)), 1);
    EXPECT_EQ(wr->getValueFromThumb(), 0);
}

// One call of layoutFill and the edges expected from it. The three pairs are compared with the
// left cap, the middle and the right cap, in that order.
struct TrFillCase {
    float start, end, p, lw, rw;
    bool vertical, reversed;
    float l0, l1, m0, m1, r0, r1;
};

TEST(TrProgressFillTest, CapsShareTheFillWithTheMiddle) {
    // In the first row half of 200 is filled, so 0 to 100 is split into caps of 10 at the ends and
    // a middle from 10 to 90. In the third row just 10 pixels are filled, less than both caps
    // together, so each gets 5 and the middle is empty. Upright bars fill from the bottom unless
    // reversed: half of 100 is 50 to 100, and 0 to 50 when reversed. No progress gives six zeros.
    const TrFillCase cases[] = {
        {0, 200, 0.5f, 10, 10, false, false, 0, 10, 10, 90, 90, 100},
        {0, 200, 0.5f, 10, 10, false, true, 100, 110, 110, 190, 190, 200},
        {0, 200, 0.05f, 10, 10, false, false, 0, 5, 5, 5, 5, 10},
        {0, 100, 1.0f, 5, 5, true, false, 0, 5, 5, 95, 95, 100},
        {0, 100, 0.5f, 5, 5, true, false, 50, 55, 55, 95, 95, 100},
        {0, 100, 0.5f, 5, 5, true, true, 0, 5, 5, 45, 45, 50},
        {0, 200, 0.0f, 10, 10, false, false, 0, 0, 0, 0, 0, 0},
    };
    for (const TrFillCase& c : cases) {
        const ThemeProgressBar::FillLayout f =
            ThemeProgressBar::layoutFill(c.start, c.end, c.p, c.lw, c.rw, c.vertical, c.reversed);
        // Names the failing row, as the comparisons below print bare numbers that do not tell the
        // cases apart.
        SCOPED_TRACE(testing::Message() << "p " << c.p << " vertical " << c.vertical << " reversed " << c.reversed);
        EXPECT_FLOAT_EQ(f.lFrom, c.l0);
        EXPECT_FLOAT_EQ(f.lTo, c.l1);
        EXPECT_FLOAT_EQ(f.midFrom, c.m0);
        EXPECT_FLOAT_EQ(f.midTo, c.m1);
        EXPECT_FLOAT_EQ(f.rFrom, c.r0);
        EXPECT_FLOAT_EQ(f.rTo, c.r1);
    }
}

TEST_F(TrRenderTest, ProgressBarDrawsBaseCapsMiddleAndFront) {
    const std::string full = "<Area><Dim type='LeftEdge'><AbsoluteDim value='0'/></Dim>"
                             "<Dim type='TopEdge'><AbsoluteDim value='0'/></Dim>"
                             "<Dim type='RightEdge'><UnifiedDim scale='1' type='RightEdge'/></Dim>"
                             "<Dim type='BottomEdge'><UnifiedDim scale='1' type='BottomEdge'/></Dim></Area>";
    // The middle is one image stretched over its whole area, so its quad shows exactly where the
    // fill was put. Its states are not among the markers listed below, which is why they are
    // defined here.
    const std::string middle = "<ImagerySection name='Fill'><ImageryComponent>" + full +
                               "<Image imageset='Look' image='Dot'/><HorzFormat type='Stretched'/>"
                               "<VertFormat type='Stretched'/></ImageryComponent></ImagerySection>"
                               "<StateImagery name='EnabledProgress'><Layer><Section section='Fill'/></Layer>"
                               "</StateImagery><StateImagery name='DisabledProgress'><Layer><Section section='Fill'/>"
                               "</Layer></StateImagery>";
    zgui_test::loadLooks(d_dir, zgui_test::markedStatesLook(
                                    "Pb", {"Enabled", "Disabled", "EnabledFront", "DisabledFront"},
                                    "<NamedArea name='ProgressArea'>" + zgui_test::lookAreaXml(0, 0, 200, 20) +
                                        "</NamedArea>" + middle));
    ProgressBar* bar = static_cast<ProgressBar*>(make("ZGUI/ProgressBar", "Pb", "Theme/ProgressBar", 0, 0, 200, 20));
    bar->setLookNFeel("Pb");
    bar->setLeftWidth(10);
    bar->setRightWidth(10);
    bar->setProperty("ProgressL", "set:Look image:Dot");
    bar->setProperty("ProgressR", "set:Look image:Dot");
    bar->setProgress(0.5f);
    // Draws the bar and returns the left and right edge of each quad in drawing order. The call
    // with an empty state list is made for the drawing, and its result is dropped.
    auto quads = [&] {
        std::vector<std::pair<float, float>> out;
        zgui_test::markedStatesDrawn(*bar, {});
        for (const auto& q : zgui_test::lookQuads(*bar)) out.emplace_back(q.rect.d_left, q.rect.d_right);
        return out;
    };
    typedef std::vector<std::pair<float, float>> Spans;
    // Base marker, the two caps, the middle, the front marker.
    EXPECT_EQ(quads(), Spans({{0, 1}, {0, 10}, {90, 100}, {10, 90}, {20, 21}}));
    bar->setProperty("ReversedProgress", "True");
    EXPECT_EQ(quads(), Spans({{0, 1}, {100, 110}, {190, 200}, {110, 190}, {20, 21}}));
    bar->setProgress(0);
    // At zero progress neither the caps nor the middle add a quad, not even an empty one.
    EXPECT_EQ(quads(), Spans({{0, 1}, {20, 21}}));
    bar->disable();
    bar->setProgress(1);
    // The bar is still reversed, but a full bar covers 0 to 200 either way. Only the markers move,
    // to 10 and 30 for the disabled states.
    EXPECT_EQ(quads(), Spans({{10, 11}, {0, 10}, {190, 200}, {10, 190}, {30, 31}}));

    bar->enable();
    bar->setAlpha(0.5f);
    zgui_test::markedStatesDrawn(*bar, {});
    const std::vector<zgui_test::LookQuad> q = zgui_test::lookQuads(*bar);
    ASSERT_EQ(q.size(), 5u);
    // Quad 1 is the left cap, which comes from the ProgressL property and not from the look's
    // imagery. It has to fade with the window as well.
    EXPECT_FLOAT_EQ(q[1].topLeft.getAlpha(), 0.5f);
}

// ---- lists -----------------------------------------------------------------------------------

// A row 20 high that counts its draws.
class TrCountedRow : public ListboxItem {
public:
    TrCountedRow(int* draws) : ListboxItem("row"), d_draws(draws) {}
    // With rows 20 high, the 100 high list area shows five at a time. The width of 40 fits easily
    // into the area's 90.
    Size getPixelSize() const override { return Size(40, 20); }
    void draw(GeometryBuffer&, const Rect&, float, const Rect*, float, int) const override { ++*d_draws; }

private:
    // Points to the counter in the test, which the row does not own. It also lets the const draw()
    // count.
    int* d_draws;
};

TEST_F(TrRenderTest, AThousandRowListDrawsOnlyItsVisibleRows) {
    zgui_test::loadLooks(d_dir, zgui_test::markedStatesLook("Lb", {"Enabled", "Disabled"},
                                                            "<NamedArea name='ItemRenderingArea'>" +
                                                                zgui_test::lookAreaXml(0, 0, 90, 100) +
                                                                "</NamedArea>"));
    Listbox* lb = static_cast<Listbox*>(make("ZGUI/Listbox", "Lb", "Theme/Listbox", 0, 0, 100, 100, "Lb"));
    place("ZGUI/Scrollbar", "Lb__auto_vscrollbar__", lb, 90, 0, 10, 100);
    place("ZGUI/Scrollbar", "Lb__auto_hscrollbar__", lb, 0, 90, 90, 10);
    // Has to come after the two scrollbars are placed, because the list looks them up among its
    // children by name.
    lb->initialiseComponents();
    int draws = 0;
    for (int i = 0; i < 1000; ++i) lb->addItem(new TrCountedRow(&draws));
    // Calls the renderer directly, so the counter holds the draws of exactly one pass.
    lb->getWindowRenderer()->render();
    EXPECT_EQ(draws, 5);
    draws = 0;
    // Scrolled by 1000 pixels, the list starts exactly at the top edge of row 50 and shows rows 50
    // to 54. A position between two rows, such as 1010, would leave parts of six rows in view.
    lb->getVertScrollbar()->setScrollPosition(1000);
    lb->getWindowRenderer()->render();
    EXPECT_EQ(draws, 5);
}

TEST_F(TrRenderTest, ListAreasFollowTheShownScrollbars) {
    std::string areas;
    // The last name starts with "ItemRenderingArea" and the other two with "ItemRenderArea". The
    // list must therefore be able to find its area under either beginning.
    for (const char* n : {"ItemRenderArea", "ItemRenderAreaVScroll", "ItemRenderingAreaHVScroll"})
        areas += std::string("<NamedArea name='") + n + "'>" + zgui_test::lookAreaXml(0, 0, float(10 + areas.size() % 7), 10) +
                 "</NamedArea>";
    zgui_test::loadLooks(d_dir, zgui_test::markedStatesLook("Lb", {"Enabled"}, areas));
    const WidgetLookFeel& look = *WidgetLookManager::getSingleton().getWidgetLook("Lb");
    Listbox* lb = static_cast<Listbox*>(make("ZGUI/Listbox", "Lb", "Theme/Listbox", 0, 0, 100, 100, "Lb"));
    const auto* wr = static_cast<const ListboxWindowRenderer*>(lb->getWindowRenderer());
    // Without the bars the list has no area.
    d_log->clear();
    EXPECT_EQ(wr->getListRenderArea(), Rect(0, 0, 0, 0));
    EXPECT_TRUE(d_log->contains("ThemeListbox::getListRenderArea(void) const: vertScrollbar is null. "));
    Window* v = place("ZGUI/Scrollbar", "Lb__auto_vscrollbar__", lb, 90, 0, 10, 100);
    Window* h = place("ZGUI/Scrollbar", "Lb__auto_hscrollbar__", lb, 0, 90, 90, 10);
    // Takes the expected rectangle from the look itself, so each check below is about which named
    // area was chosen and not about its numbers.
    auto area = [&](const char* name) { return look.getNamedArea(name).getArea().getPixelRect(*lb); };
    v->hide();
    h->hide();
    EXPECT_EQ(wr->getListRenderArea(), area("ItemRenderArea"));
    v->show();
    EXPECT_EQ(wr->getListRenderArea(), area("ItemRenderAreaVScroll"));
    h->show();
    // With both bars shown, the look has no "ItemRenderAreaHVScroll", so the area is found under
    // the other beginning.
    EXPECT_EQ(wr->getListRenderArea(), area("ItemRenderingAreaHVScroll"));
    // The first flag stands for the horizontal bar and the second for the vertical one. Swapping
    // them in a call would pick the wrong area without any error.
    EXPECT_EQ(themeScrollAreaName("ItemRenderArea", true, false), "ItemRenderAreaHScroll");
}

TEST_F(TrRenderTest, ItemEntriesDrawSelectionOnlyWhenSelectable) {
    const TrStates states = {"Enabled", "Disabled", "SelectedEnabled", "SelectedDisabled"};
    zgui_test::loadLooks(d_dir, zgui_test::markedStatesLook("Entry", states,
                                                            "<NamedArea name='ContentSize'>" +
                                                                zgui_test::lookAreaXml(0, 0, 60, 18) + "</NamedArea>"));
    ItemEntry* e = static_cast<ItemEntry*>(make("ZGUI/ItemEntry", "E", "Theme/ItemEntry", 0, 0, 80, 20, "Entry"));
    // The item's size comes from the look's ContentSize area, 60 by 18, and not from the window's
    // own 80 by 20.
    EXPECT_EQ(e->getItemPixelSize(), Size(60, 18));
    // Selecting has no visible effect as long as the entry is not selectable.
    e->setSelected(true);
    EXPECT_EQ(zgui_test::markedStatesDrawn(*e, states), TrStates({"Enabled"}));
    e->setSelectable(true);
    // Selected again after it became selectable, so the test does not depend on whether the
    // earlier call was remembered.
    e->setSelected(true);
    EXPECT_EQ(zgui_test::markedStatesDrawn(*e, states), TrStates({"SelectedEnabled"}));
    e->disable();
    EXPECT_EQ(zgui_test::markedStatesDrawn(*e, states), TrStates({"SelectedDisabled"}));
}

TEST_F(TrRenderTest, TreesAndItemListsTakeTheirAreasFromTheLook) {
    zgui_test::loadLooks(d_dir, zgui_test::markedStatesLook("Lists", {"Enabled", "Disabled"},
                                                            "<NamedArea name='ItemRenderingArea'>" +
                                                                zgui_test::lookAreaXml(4, 4, 50, 50) +
                                                                "</NamedArea><NamedArea name='ItemRenderArea'>" +
                                                                zgui_test::lookAreaXml(2, 2, 30, 30) + "</NamedArea>"));
    Window* tree = make("ZGUI/Tree", "Tr", "Theme/Tree", 0, 0, 100, 100);
    d_log->clear();
    // Without a look the tree has no area to draw its items in, and the answer is an empty
    // rectangle.
    EXPECT_EQ(static_cast<ThemeTree*>(tree->getWindowRenderer())->getTreeRenderArea(), Rect(0, 0, 0, 0));
    tree->setLookNFeel("Lists");
    // The look has both area names with different sizes. The tree uses ItemRenderingArea: from (4,
    // 4), 50 each way, to (54, 54), relative to the tree.
    EXPECT_EQ(static_cast<ThemeTree*>(tree->getWindowRenderer())->getTreeRenderArea(), Rect(4, 4, 54, 54));
    EXPECT_EQ(zgui_test::markedStatesDrawn(*tree, {"Enabled", "Disabled"}), TrStates({"Enabled"}));
    EXPECT_EQ(static_cast<Tree*>(tree)->getTreeRenderArea(), Rect(4, 4, 54, 54));

    Window* list = make("ZGUI/ItemListbox", "Il", "Theme/ItemListbox", 100, 100, 100, 100);
    // Unlike the tree, an item list without a look falls back to its whole window, here in screen
    // pixels.
    EXPECT_EQ(list->getWindowRenderer()->getUnclippedInnerRect(), Rect(100, 100, 200, 200));
    list->setLookNFeel("Lists");
    // The item list reads ItemRenderArea, which runs from (2, 2) to (32, 32). Moved by the list's
    // position (100, 100) it becomes 102 to 132 on both axes.
    EXPECT_EQ(list->getWindowRenderer()->getUnclippedInnerRect(), Rect(102, 102, 132, 132));
}

}  // namespace

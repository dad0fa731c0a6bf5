// The game window pattern: a window type built as every game widget is, registered by table rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/zgui_test_kit.h"
#include "ui/gameui/widgets/fal_module.h"
#include "ui/gameui/widgets/game_window.h"
#include "zgui/property_helper.h"
#include "zgui/window_factory.h"
#include "zgui/window_manager.h"
#include "zgui/window_renderer.h"

namespace ZGUI {

// A game window with two properties, one of them named like a property of Window.
class SProbeWindow : public Window {
    // Names Window as the base whose properties are searched after this class's own. The class's
    // own table comes from Initializer, below.
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    // Must stay equal to the name in the factory and in the table rows. The tests register the
    // type both ways and expect the second to be a duplicate.
    static constexpr const char* WidgetTypeName = "ZGUI/SProbeWindow";
    SProbeWindow(const String& type, const String& name) : Window(type, name) {}
    int d_points = 3;
    String d_image;
    // A text no real alpha would give, so reading it back proves which "Alpha" answered.
    String d_fixed = "fixed";
};

// The last two arguments are the read and the write expression: w is the window and v the incoming
// text. The "3" repeats the initial value of d_points and has to change with it.
ZGUI_ELEMENT_PROPERTY(SProbeProperties, SPointCount, SProbeWindow, "PointCount", "points", "int", "3", true, false,
                      PropertyHelper::intToString(w->d_points), w->d_points = PropertyHelper::stringToInt(v))
ZGUI_ELEMENT_PROPERTY(SProbeProperties, SPointImg, SProbeWindow, "PointImg", "image", "image", "", true, false,
                      w->d_image, w->d_image = v)
// Shadows Window's "Alpha" for this class only.
ZGUI_ELEMENT_PROPERTY(SProbeProperties, SAlpha, SProbeWindow, "Alpha", "fixed", "float", "1", true, false,
                      w->d_fixed, w->d_fixed = v)

ClassPropertyTable& SProbeWindow::Initializer()
{
    // The table holds pointers to these entries, so they must live as long as it does. Being
    // static and built before the table, they are also destroyed after it.
    static SProbeProperties::SPointCount count;
    static SProbeProperties::SPointImg image;
    static SProbeProperties::SAlpha alpha;
    static ClassPropertyTable table{&count, &image, &alpha};
    return table;
}

class SProbeWindowFactory : public SGameWindowFactory<SProbeWindow> {
public:
    SProbeWindowFactory() : SGameWindowFactory<SProbeWindow>("ZGUI/SProbeWindow") {}
};

}  // namespace ZGUI

namespace {

using zgui_test::SystemFixture;

// Registered by address, so it has to outlive the registration; a global does.
ZGUI::SProbeWindowFactory g_ProbeFactory;
// The row of nulls marks the end of the table.
const ZGUI::SWindowFactoryRow kProbeRows[] = {{"ZGUI/SProbeWindow", &g_ProbeFactory}, {nullptr, nullptr}};

class GameWindowTest : public SystemFixture {};

TEST_F(GameWindowTest, RegisteredTypeCreatesItsClassAndFindsPropertiesThroughTheBase)
{
    ZGUI::SRegisterWindowFactoryRows(kProbeRows);
    ZGUI::SRegisterTplWindowFactory<ZGUI::SProbeWindow>();  // same type: a duplicate
    ZGUI::Window* w = ZGUI::WindowManager::getSingleton().createWindow("ZGUI/SProbeWindow", "probe");
    // The type string alone would not prove which class was built; the cast does.
    auto* probe = dynamic_cast<ZGUI::SProbeWindow*>(w);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(w->getType(), "ZGUI/SProbeWindow");
    w->setProperty("PointCount", "7");
    EXPECT_EQ(probe->d_points, 7);
    EXPECT_EQ(w->getProperty("PointCount"), "7");
    EXPECT_EQ(w->getProperty("Alpha"), "fixed");  // the class's own property comes first
    EXPECT_NE(w->findProperty("Visible"), nullptr);  // Window's, through the base
    EXPECT_EQ(w->findProperty("NoSuchProperty"), nullptr);

    // Iteration: this class's entries in ascending hash order, then the base's.
    w->resetPropertyIterator();
    std::vector<uint32_t> hashes;
    // Three is the number of entries in the probe's table. They come out by hash, whatever order
    // the table lists them in, so a new property needs this bound raised.
    for (int i = 0; i < 3; ++i) hashes.push_back(w->nextProperty()->getNameHash());
    EXPECT_TRUE(std::is_sorted(hashes.begin(), hashes.end()));
    size_t rest = 0;
    while (w->nextProperty()) ++rest;
    // Only a lower bound, so that Window may gain properties without breaking the test.
    EXPECT_GT(rest, 10u);
}

TEST_F(GameWindowTest, RegisteringTwiceLogsOneLinePerTypeAndMakesNoSecondFactory)
{
    ZGUI::SRegisterWindowFactoryRows(kProbeRows);
    // Taken after the first registration, so any growth later would come from the two duplicates.
    const size_t owned = ZGUI::WindowFactoryManager::ownedFactories().size();
    d_log->clear();
    ZGUI::SRegisterWindowFactoryRows(kProbeRows);
    ZGUI::SRegisterTplWindowFactory<ZGUI::SProbeWindow>();
    // One line comes from the rows and one from the template call.
    EXPECT_EQ(d_log->count("A WindowFactory for type 'ZGUI/SProbeWindow' is already registered."), 2u);
    EXPECT_EQ(ZGUI::WindowFactoryManager::ownedFactories().size(), owned);
    // The first registration wins: lookups still return the global factory.
    EXPECT_EQ(ZGUI::WindowFactoryManager::getSingleton().getFactory("ZGUI/SProbeWindow"), &g_ProbeFactory);
}

TEST_F(GameWindowTest, FactoryDestroysWhatItBuiltAndIgnoresNull)
{
    // Built by the factory directly, not through WindowManager, so the test itself must hand the
    // window back to the same factory.
    ZGUI::Window* w = g_ProbeFactory.createWindow("loose");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getName(), "loose");
    g_ProbeFactory.destroyWindow(w);
    g_ProbeFactory.destroyWindow(nullptr);
}

TEST_F(GameWindowTest, RendererModuleRegistersTheStandardThemeRenderers)
{
    // The standard ones, then the game's.
    const char* const game[] = {"Theme/Lable",          "Theme/GameObject", "Theme/MultiProgressBar",
                                "Theme/CommonWindow",   "Theme/LoopScrollWindow", "Theme/PathWindow",
                                "Theme/SwitchButton",   "Theme/Table",            "Theme/TableContainer",
                                "Theme/LayoutEditBox",  "Theme/Date",
                                // Paged containers.
                                "Theme/ContainerWindow",
                                // Engine-facing windows.
                                "Theme/AnimWindow", "Theme/Animate", "Theme/BlendWindow",
                                // Tooltips and trees.
                                "Theme/GameTooltip", "Theme/GameTooltipPage", "Theme/STree"};
    // The return value is the number of renderers registered: the standard ones plus the 18 names
    // above. A renderer added to the module must be added to the list too, or the sum no longer
    // matches.
    EXPECT_EQ(ZGUI::SFalModule::Instance().registerAllFactories(),
              ZGUI::uint(ZGUI::ThemeWRModule::StandardRendererCount) + ZGUI::uint(sizeof game / sizeof game[0]));
    EXPECT_TRUE(ZGUI::WindowRendererManager::getSingleton().isFactoryPresent("Theme/Default"));
    for (const char* name : game) EXPECT_TRUE(ZGUI::WindowRendererManager::getSingleton().isFactoryPresent(name)) << name;
    // Both calls must give the same object, since registrations are kept in that one module.
    EXPECT_EQ(&ZGUI::SFalModule::Instance(), &ZGUI::SFalModule::Instance());
}

}  // namespace
